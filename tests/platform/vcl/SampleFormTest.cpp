/*
 * Builds the sample form in two ways, in code and from its form text, and holds both to the same
 * layout check, CheckSampleLayout. A third test writes the form built in code to text and checks
 * the copy read back from it. The form read from text is also operated through its short-cut, edit
 * and buttons to show that the handlers are bound. Screenshots go to the test output directory.
 */
#include <gtest/gtest.h>

#include "SampleLayout.h"
#include "TestSupport.h"
#include "rtl/Streaming.h"
#include "rtl/Streams.h"
#include "vcl/Application.h"
#include "vcl/ComCtrls.h"
#include "vcl/StdCtrls.h"

namespace {
// The form is painted into a bitmap and saved as PNG; fmCreate replaces a file left by an earlier
// run.
void SaveScreenshot(TForm* AForm, const std::string& AName) {
    std::unique_ptr<TBitmap> image = AForm->GetFormImage();
    TFileStream file(TestOutputDir() + "/" + AName, fmCreate);
    image->SaveToStream(&file);
}
}  // namespace

TEST(SampleForm, BuiltInCodeLaysOutByTheClassicRules) {
    TForm* form = BuildSampleFormInCode(Application);
    form->Show();
    Application->ProcessMessages();
    CheckSampleLayout(form);
    SaveScreenshot(form, "sample-code-label.png");
    auto* pages = Find<TPageControl>(form, "pcWorkSpace");
    pages->SetActivePageIndex(3);
    SaveScreenshot(form, "sample-code-framed.png");
    delete form;
}

TEST(SampleForm, ReadFromItsFormTextLaysOutTheSameAndBindsItsHandlers) {
    TSampleMainForm* form = nullptr;
    Application->CreateForm(form);  // OnCreate makes "Label" the current page
    form->Show();
    Application->ProcessMessages();
    CheckSampleLayout(form);
    SaveScreenshot(form, "sample-text-label.png");

    EXPECT_FALSE(Find<TControl>(form, "btnDeleteMemo")->Enabled());
    EXPECT_EQ(form->EditChanges, 0) << "reading the text is no change by the user";
    // Unlike reading the form text, setting the text from code does raise OnChange.
    Find<TEdit>(form, "Edit1")->SetText("changed");
    EXPECT_EQ(form->EditChanges, 1);

    // Alt+F1 runs Action1.
    auto* footer = Find<TMemo>(form, "memoRTCompFooter");
    EXPECT_EQ(footer->Lines()->Count(), 4);
    // This call also executes the action, which appends a fifth line to the four already there, at
    // index 4.
    EXPECT_TRUE(form->IsShortCut(32880));
    EXPECT_EQ(footer->Lines()->Strings(4), "Shutdown Stalled");

    // "Add Memo" puts a nameless memo in the client area of the "RT Comps" page.
    auto* pages = Find<TPageControl>(form, "pcWorkSpace");
    pages->SetActivePageIndex(2);
    Find<TButton>(form, "btnAddMemo")->Click();
    auto* page = Find<TWinControl>(form, "tsRunTimeComp");
    // The memo has no name to search for, but a newly added control is the last one of its parent.
    TControl* added = page->Controls(page->ControlCount() - 1);
    EXPECT_EQ(added->Name(), "");
    // The memo fills the page between the 41 pixels taken at the top and the 89 at the bottom.
    EXPECT_EQ(added->BoundsRect(), Bounds(0, 41, page->ClientWidth(), page->ClientHeight() - 41 - 89));
    SaveScreenshot(form, "sample-text-rtcomps.png");

    // The handler of the button inside the frame is the form's.
    pages->SetActivePageIndex(3);
    // The dotted path leads into the frame's own name scope.
    Find<TButton>(form, "FramedVCL1.Button1")->Click();
    auto* message = Find<TMemo>(form, "memoFramedMessage");
    // One line that was there before, one with the count, then one for each of the frame's six
    // components. These start at index 2, so index 5 is the fourth component and index 6 the
    // fifth.
    ASSERT_EQ(message->Lines()->Count(), 1 + 1 + 6);
    EXPECT_EQ(message->Lines()->Strings(1), "count = 6");
    EXPECT_EQ(message->Lines()->Strings(2).rfind("TGridPanel parent = ", 0), 0u);
    EXPECT_EQ(message->Lines()->Strings(5), "TSampleSubFramed parent = " + std::to_string(Find(form, "FramedVCL1.GridPanel1")->GetHashCode()));
    EXPECT_EQ(message->Lines()->Strings(6), "TActionList owner = " + std::to_string(Find(form, "FramedVCL1")->GetHashCode()));
    SaveScreenshot(form, "sample-text-framed.png");
    delete form;
}

TEST(SampleForm, WrittenTextReadsBackIntoTheSameForm) {
    TForm* form = BuildSampleFormInCode(nullptr);
    const std::string text = WriteComponentToText(form);
    EXPECT_NE(text.find("object pcWorkSpace: TPageControl"), std::string::npos);
    EXPECT_NE(text.find("ShortCut = 32880"), std::string::npos);
    // The original goes before the text is read, so the copy can't lean on its objects.
    delete form;
    auto* copy = dynamic_cast<TForm*>(CreateComponentFromText(text, nullptr));
    ASSERT_NE(copy, nullptr);
    copy->Show();
    CheckSampleLayout(copy);
    delete copy;
}
