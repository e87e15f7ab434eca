// The changes list of the Object Plus tool: newest first, revert as a recorded step, the changes
// as form-file text that a fresh form reads back, and one change copied with its path.
#include <algorithm>
#include <memory>

#include "ToolsFixture.h"
#include "rtl/Streaming.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionTypes.h"
#include "tools/ObjectInspector/VCL.NVKIVO.TI.ChangesList.h"
#include "tools/ObjectInspector/VCL.NVKIVO.TI.ObjectInspector.h"
#include "vcl/Application.h"
#include "vcl/Clipbrd.h"
#include "vcl/StdCtrls.h"

namespace tools_test {
namespace {

// Checks the list of property changes that the inspector tools gather, and what can be done with
// one of them. SetUp edits the label's caption, its font size and then the text of an edit box,
// and opens the list from the label's tool. Newest first, that makes index 0 the text, 1 the font
// size and 2 the caption, and the tests address changes by these numbers. A revert is a change
// itself: it enters at index 0 and moves the others down by one. Clipboard text goes to FClip
// during a test.
class ChangesListTest : public ToolsFixture {
protected:
    void SetUp() override {
        ToolsFixture::SetUp();
        Build();
        // The two functions, one to read and one to write, capture this fixture. TearDown
        // therefore has to put the old backend back, or the clipboard would call into a destroyed
        // object.
        FOld = Clipboard()->SetBackend({[this] { return FClip; }, [this](const std::string& A) { FClip = A; }});
        Label = static_cast<TLabel*>(HostComponent("Label1"));
        Tool = Tool_(Open(Label));
        Edit("Caption", "Cat Nap");
        Edit("Font.Size", "20");
        // A second tool on another component: its change must appear in the list opened from the
        // label's tool. Edit works on Tool only, so this update is written out.
        EditTool = Tool_(Open(HostComponent("Edit1")));
        ASSERT_TRUE(EditTool->OIProperties()->UpdateNodeValue(EditTool->OIProperties()->FindNode("Text"), "it's typed"));
        Tool->ChangesClick(nullptr);
    }
    void TearDown() override {
        Clipboard()->SetBackend(FOld);
        ToolsFixture::TearDown();
    }
    static TNVKIVOToolInstTObjectInspector* Tool_(TNVCVDetailTab* ATab) { return ToolsFixture::Tool<TNVKIVOToolInstTObjectInspector>(ATab); }
    void Edit(const std::string& APath, const std::string& AText) {
        ASSERT_TRUE(Tool->OIProperties()->UpdateNodeValue(Tool->OIProperties()->FindNode(APath), AText));
    }
    TNVKIVOChangesList* List() const { return Tool->ChangesList(); }

    TLabel* Label = nullptr;
    TNVKIVOToolInstTObjectInspector* Tool = nullptr;  // on Label1
    TNVKIVOToolInstTObjectInspector* EditTool = nullptr;
    std::string FClip;
    TClipboardBackend FOld;
};

TEST_F(ChangesListTest, NewestFirstWithPathPropertyValuesAndTime) {
    ASSERT_NE(List(), nullptr);
    ASSERT_NE(Tool->ToolBar()->ButtonByName("Changes"), nullptr);
    TTMSFNCTreeView* tv = List()->List();
    ASSERT_EQ(tv->Nodes()->Count(), 3);
    EXPECT_EQ(tv->Nodes()->Items(0)->Text(1), "Text");
    EXPECT_EQ(tv->Nodes()->Items(1)->Text(1), "Font \\ Size");
    EXPECT_EQ(tv->Nodes()->Items(2)->Text(1), "Caption");
    EXPECT_EQ(tv->Nodes()->Items(2)->Text(2), "Fox Jump Status");
    EXPECT_EQ(tv->Nodes()->Items(2)->Text(3), "Cat Nap");
    EXPECT_EQ(tv->Nodes()->Items(2)->Text(0), ItemOf(Label)->AppCompRestorePath());
    EXPECT_EQ(tv->Nodes()->Items(2)->Text(4).size(), 8u);  // hh:nn:ss
    List()->Window()->GetFormImage()->SaveToFile(TestOutputDir() + "/tools-changes-list.png");
}

TEST_F(ChangesListTest, RevertIsARecordedStep) {
    const int steps = Repository->Session()->Steps()->Count();
    ASSERT_TRUE(List()->Revert(2)) << Tool->StatusMessage();  // the caption
    EXPECT_EQ(Label->Caption(), "Fox Jump Status");
    ASSERT_EQ(Repository->Session()->Steps()->Count(), steps + 1);
    auto* step = As<TNVSSessionStepInspector>(Repository->Session()->Steps()->Items(steps));
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->PropertyName(), "Caption");
    // The revert is recorded as an ordinary edit, so its previous value is the edited text and its
    // new value the original one.
    EXPECT_EQ(step->PreviousValue(), "Cat Nap");
    EXPECT_EQ(step->PropertyValue(), "Fox Jump Status");
    // The step holds one screen difference for each entry of the repository's screen list.
    EXPECT_EQ(step->ScreenDiffs()->Count(), Repository->ScreenList()->Count());
    EXPECT_EQ(List()->List()->Nodes()->Count(), 4);  // the revert is listed too

    // The caption's revert now stands at index 0, so the text moved to 1, the font size to 2 and
    // the original caption change to 3.
    ASSERT_TRUE(List()->Revert(2));  // the font size, now third
    // The newest change is this second revert, and its After text is the size that was restored.
    // Comparing with it keeps the form's original size out of the test.
    EXPECT_EQ(Label->Font()->Size(), static_cast<int>(std::stoi(List()->Changes()[0].After)));
    EXPECT_EQ(List()->Changes()[0].PropertyName, "Font \\ Size");

    // A change of a component that has gone since is not reverted.
    delete HostComponent("Edit1");
    const std::vector<TNVKIVOChange> changes = List()->Changes();
    // Two reverts stand in front by now, so the text change has moved from 0 to 2. Looking it up
    // by name spares the test that count.
    const int text = static_cast<int>(std::find_if(changes.begin(), changes.end(),
                                                   [](const TNVKIVOChange& C) { return C.PropertyName == "Text"; }) -
                                      changes.begin());
    EXPECT_FALSE(List()->Revert(text));
    EXPECT_NE(Tool->StatusMessage().find("no longer available"), std::string::npos) << Tool->StatusMessage();
}

TEST_F(ChangesListTest, FormTextReadBackIntoAFreshForm) {
    List()->CopyAsFormText();
    const std::string text = FClip;
    EXPECT_NE(text.find("Caption = 'Cat Nap'"), std::string::npos) << text;
    EXPECT_NE(text.find("Font.Size = 20"), std::string::npos) << text;
    // Form text doubles a quote inside a string, so it's typed becomes 'it''s typed' and has to
    // come back with a single quote.
    EXPECT_NE(text.find("Text = 'it''s typed'"), std::string::npos) << text;
    // This second instance was not edited here, so the edited values found below come from the
    // text that is read into it.
    auto fresh = std::unique_ptr<TSampleMainForm>(new TSampleMainForm(nullptr));
    fresh->AfterConstruction();
    ReadComponentFromText(text, fresh.get());
    auto* label = static_cast<TLabel*>(fresh->FindComponent("Label1"));
    EXPECT_EQ(label->Caption(), "Cat Nap");
    EXPECT_EQ(label->Font()->Size(), 20);
    EXPECT_EQ(static_cast<TEdit*>(fresh->FindComponent("Edit1"))->Text(), "it's typed");
}

TEST_F(ChangesListTest, CopyValueAndPath) {
    List()->CopyValue(2);
    // The copied text has two lines: the assignment as form text writes it, then the path of the
    // component.
    EXPECT_EQ(FClip, "Caption = 'Cat Nap'\n" + ItemOf(Label)->AppCompRestorePath());
    List()->CopyValue(1);
    // Everything before the first line break is the assignment. It names the property with a dot,
    // not with the backslash of the list.
    EXPECT_EQ(FClip.substr(0, FClip.find('\n')), "Font.Size = 20");
}

}  // namespace
}  // namespace tools_test
