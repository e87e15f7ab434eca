// A designed form with nested frames, read from its form-file text into the real controls, the
// way the sample application's forms are: pages, panels, a grid panel with its collections, frames
// inside frames, actions with short-cuts, string lists and handlers. The texts are the sample's
// own (forms/*.dfm, registered by the SampleLayout unit).
#include <gtest/gtest.h>

#include <memory>

#include "SampleLayout.h"
#include "TestSupport.h"
#include "rtl/Streaming.h"
#include "vcl/ActnList.h"
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

TEST(FormTextStreaming, DesignedFormWithNestedFramesReadsIntoTheControls) {
    std::unique_ptr<TSampleMainForm> form(new TSampleMainForm(nullptr));
    form->AfterConstruction();
    EXPECT_EQ(form->Name(), "frmKIVOVCL");
    EXPECT_EQ(form->Caption(), "KIVO VCL Sample");
    EXPECT_EQ(form->ClientWidth(), 635);
    EXPECT_EQ(form->ClientHeight(), 336);
    EXPECT_EQ(form->Font()->Name(), "Tahoma");
    EXPECT_EQ(form->Font()->Height(), -11);
    EXPECT_EQ(form->OnCreate.Name, "FormCreate");

    // OnCreate ran once everything was read: it makes "Label" the current page of five.
    auto* pages = Find<TPageControl>(form.get(), "pcWorkSpace");
    auto* tsFramed = Find<TTabSheet>(form.get(), "tsFramed");
    ASSERT_TRUE(pages && tsFramed);
    EXPECT_EQ(pages->ActivePage(), Find(form.get(), "tsLabel"));
    EXPECT_EQ(pages->PageCount(), 5);
    EXPECT_FALSE(Find<TControl>(form.get(), "btnDeleteMemo")->Enabled());
    auto* label = Find<TLabel>(form.get(), "Label1");
    auto* fox = Find<TPanel>(form.get(), "pnlFoxLabel");
    ASSERT_TRUE(label && fox);
    EXPECT_EQ(label->Parent(), fox);
    EXPECT_EQ(label->Font()->Height(), -32);
    auto* edit = Find<TEdit>(form.get(), "Edit1");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Text(), "The Quick Brown Fox Jumped over the lazy Moon");
    EXPECT_EQ(edit->OnChange.Name, "Edit1Change");
    EXPECT_EQ(form->EditChanges, 0) << "reading the text is no change by the user";
    auto* footer = Find<TMemo>(form.get(), "memoRTCompFooter");
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->Lines()->Count(), 4);
    EXPECT_EQ(footer->Lines()->Strings(1), "Refresh the tree in Sentro");
    auto* action1 = Find<TAction>(form.get(), "Action1");
    ASSERT_NE(action1, nullptr);
    EXPECT_EQ(action1->ShortCut(), 32880);
    EXPECT_EQ(action1->ActionList(), form->FindComponent("ActionList1"));

    // The frames own their components; the same names occur at every level.
    auto* frame = Find<TSampleFramed>(form.get(), "FramedVCL1");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Parent(), tsFramed);
    EXPECT_EQ(frame->ComponentCount(), 6);  // grid panel, button, label, sub-frame, action list, timer
    auto* frameButton = Find<TButton>(frame, "Button1");
    auto* subFrame = Find<TSampleSubFramed>(frame, "FrameSubFramedVCL1");
    ASSERT_TRUE(frameButton && subFrame);
    EXPECT_TRUE(subFrame->ComponentState().Contains(csInline));
    auto* subEdit = Find<TEdit>(subFrame, "Edit1");
    ASSERT_NE(subEdit, nullptr);
    EXPECT_NE(subEdit, edit);
    EXPECT_EQ(subEdit->Text(), "sub frame edit2");
    auto* grid = Find<TGridPanel>(frame, "GridPanel1");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->ControlCollection()->Count(), 3);
    EXPECT_EQ(grid->ControlCollection()->Items(2)->Control(), subFrame);
    EXPECT_EQ(grid->ControlCollection()->Items(2)->ColumnSpan(), 2);

    // The form's handler on the frame's button.
    EXPECT_EQ(frameButton->OnClick.Name, "FramedTestVCL1Button1Click");
    EXPECT_EQ(frameButton->OnClick.Data, form.get());

    for (TComponent* c : form->ComponentList()) {
        EXPECT_FALSE(c->ComponentState().Contains(csLoading)) << c->Name();
        EXPECT_FALSE(c->ComponentState().Contains(csReading)) << c->Name();
    }

    auto image = form->GetFormImage();
    image->SaveToFile(TestOutputDir() + "/form-text-streaming.png");
}

TEST(FormTextStreaming, DesignedFormWritesAndReadsBackTheSame) {
    std::unique_ptr<TSampleMainForm> form(new TSampleMainForm(nullptr));
    const std::string written = WriteComponentToText(form.get());
    EXPECT_TRUE(StartsText("inherited frmKIVOVCL: TSampleMainForm\r\n", written)) << written;
    EXPECT_NE(written.find("      inherited FramedVCL1: TSampleFramed\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("            OnClick = FramedTestVCL1Button1Click\r\n"), std::string::npos) << written;

    std::unique_ptr<TComponent> again(CreateComponentFromText(written, nullptr));
    EXPECT_EQ(WriteComponentToText(again.get()), written);
}
