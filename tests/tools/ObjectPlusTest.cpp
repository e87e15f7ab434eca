// The Object Plus tool on the sample's main form: its pages, the Plus and TypInfo trees, the
// event values, edits recorded as session steps with their screenshots and analysis, edits that
// are refused, the export, and a component that goes while its page is open.
#include <memory>

#include "ToolsFixture.h"
#include "rtl/Streaming.h"
#include "session/VCL.NV.SupportSession.h"
#include "session/VCL.NV.SupportSessionDiff.h"
#include "session/VCL.NV.SupportSessionTypes.h"
#include "tools/ObjectInspector/VCL.NVKIVO.TI.ObjectInspector.h"
#include "vcl/Application.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Timer.h"
#include "vcl/StdCtrls.h"

namespace tools_test {
namespace {

// Build runs in SetUp, so the repository and the pane exist before a test body starts. Tests that
// create components later reload the repository before they open a tool.
class ObjectPlusTest : public ToolsFixture {
protected:
    void SetUp() override {
        // The base must run first: Build places the pane on the Layout and Window created there.
        ToolsFixture::SetUp();
        Build();
    }
    // Gives null when ItemOf finds no entry for the component. Each call appends a tab to Tabs, so
    // Tabs.back() is the tab of the tool opened last.
    TNVKIVOToolInstTObjectInspector* OpenTool(TComponent* AComponent) {
        TNVCVDetailTab* tab = Open(AComponent);
        return tab ? Tool<TNVKIVOToolInstTObjectInspector>(tab) : nullptr;
    }
    // The rows below the Plus tree's section with that text, as "Item|Detail".
    static std::vector<std::string> Rows(TTMSFNCTreeView* ATV, const std::string& ASection) {
        // A section that is absent and one without children both give an empty vector.
        std::vector<std::string> rows;
        ATV->IterateNodes([&](TTMSFNCTreeViewNode* ANode) {
            if (ANode->Text(0) != ASection) return true;
            for (int i = 0; i < ANode->GetChildCount(); ++i)
                rows.push_back(ANode->Nodes()->Items(i)->Text(0) + "|" + ANode->Nodes()->Items(i)->Text(1));
            // Ends the walk at the first node with that text, so a later section of the same name
            // is not collected.
            return false;
        });
        return rows;
    }
    // Only the top-level nodes count as sections; their order is kept, so a test can compare the
    // whole list.
    static std::vector<std::string> Sections(TTMSFNCTreeView* ATV) {
        std::vector<std::string> s;
        for (int i = 0; i < ATV->Nodes()->Count(); ++i) s.push_back(ATV->Nodes()->Items(i)->Text(0));
        return s;
    }
    std::vector<TNVSSessionStepInspector*> InspectorSteps() const {
        std::vector<TNVSSessionStepInspector*> steps;
        TNVSSessionStepList* list = Repository->Session()->Steps();
        for (int i = 0; i < list->Count(); ++i)
            if (auto* s = As<TNVSSessionStepInspector>(list->Items(i))) steps.push_back(s);
        return steps;
    }
    // APath separates nested properties with dots, as in "Font.Size". An unknown path records a
    // test failure and returns false, so a refusal test cannot pass just because the node is
    // missing.
    bool Edit(TNVKIVOToolInstTObjectInspector* ATool, const std::string& APath, const std::string& AText) {
        TTMSFNCObjectInspectorNode* node = ATool->OIProperties()->FindNode(APath);
        EXPECT_NE(node, nullptr) << APath;
        return node && ATool->OIProperties()->UpdateNodeValue(node, AText);
    }
};

TEST_F(ObjectPlusTest, PagesToolBarAndStatus) {
    auto* tool = OpenTool(HostComponent("Label1"));
    ASSERT_NE(tool, nullptr);
    // Stops here on another count, because the loops below index pages 0 to 3.
    ASSERT_EQ(tool->PageControl()->PageCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tool->PageControl()->Page(i)->Text(), (std::vector<std::string>{"Properties", "Events", "Plus", "TypInfo"})[i]);
    for (const char* button : {"Reload", "Export", "Changes"}) EXPECT_NE(tool->ToolBar()->ButtonByName(button), nullptr) << button;
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(tool->StatusMessage().rfind("Inspecting ", 0), 0u) << tool->StatusMessage();
    EXPECT_EQ(tool->OIProperties()->Columns()->Items(0)->Text(), "Name");
    EXPECT_EQ(tool->OIProperties()->Columns()->Items(1)->Text(), "Value");
    EXPECT_EQ(tool->OIEvents()->Mode(), oimEvents);
    Snapshot(Tabs.back().get(), "Object Plus", "tools-object-plus-properties.png");
    // Page 0 has its image from the call above, so the loop starts at 1. The page's text becomes
    // part of the file name, as in "tools-object-plus-Events.png".
    for (int i = 1; i < 4; ++i) {
        tool->PageControl()->SetActivePageIndex(i);
        Snapshot(Tabs.back().get(), "Object Plus", "tools-object-plus-" + tool->PageControl()->Page(i)->Text() + ".png");
    }
}

TEST_F(ObjectPlusTest, PlusTreeOfAFormAndOfANonVisualComponent) {
    auto* nameless = new TTimer(Host);  // an owned component without a name, last in the owner's list
    // The repository was built in SetUp, before this timer existed, so the form's root is read
    // again before the tool opens.
    Repository->ReloadRepoRoot(Repository->RootByName(Host->Name()));
    auto* form = OpenTool(Host);
    ASSERT_NE(form, nullptr);
    const std::vector<std::string> sections = Sections(form->TVPlus());
    // The last section's text ends with a blank; the lookup of the ancestry rows below has to
    // repeat it exactly.
    EXPECT_EQ(sections, (std::vector<std::string>{"Tag Data", "DPI Scale Info", "TObject Data", "Component Data",
                                                  "TSampleMainForm descends from "}));
    const std::vector<std::string> data = Rows(form->TVPlus(), "Component Data");
    EXPECT_EQ(data.front(), "Component Count|" + std::to_string(Host->ComponentCount()));
    bool listed = false;
    form->TVPlus()->IterateNodes([&](TTMSFNCTreeViewNode* ANode) {
        // A component without a name is listed by class and index in its owner: at index 7 the
        // text is "TTimer[7]".
        if (ANode->Text(0) == "TTimer[" + std::to_string(nameless->ComponentIndex()) + "]") listed = true;
        return !listed;
    });
    EXPECT_TRUE(listed);
    const std::vector<std::string> ancestry = Rows(form->TVPlus(), "TSampleMainForm descends from ");
    ASSERT_FALSE(ancestry.empty());
    // The ancestry starts at the direct base class, not at the form's own class, and goes up to
    // TObject. These rows have no detail, hence the bar at the end.
    EXPECT_EQ(ancestry.front(), "TForm|");
    EXPECT_EQ(ancestry.back(), "TObject|");

    auto* timer = OpenTool(HostComponent("Timer1"));
    ASSERT_NE(timer, nullptr);
    const std::vector<std::string> timerSections = Sections(timer->TVPlus());
    // A timer is not a control, so the section about scaling must be missing from its tree.
    EXPECT_EQ(std::count(timerSections.begin(), timerSections.end(), "DPI Scale Info"), 0);
    const std::vector<std::string> timerData = Rows(timer->TVPlus(), "Component Data");
    // A timer has an owner but no parent control, so the two differ and the row appears.
    EXPECT_NE(std::find(timerData.begin(), timerData.end(), "Owner <> Parent|"), timerData.end());
    const std::vector<std::string> label = Rows(OpenTool(HostComponent("Label1"))->TVPlus(), "Component Data");
    EXPECT_NE(std::find(label.begin(), label.end(), "Owner <> Parent|"), label.end());  // parent is a panel
}

TEST_F(ObjectPlusTest, TypInfoTreeAndPropertyPaths) {
    auto* tool = OpenTool(HostComponent("Label1"));
    TTMSFNCTreeViewNode* root = tool->TVTypInfo()->Nodes()->Items(0);
    EXPECT_EQ(root->Text(0), "Label1");
    EXPECT_EQ(root->Text(1), "TLabel");
    auto* label = HostComponent("Label1");
    // The argument is an object's hash code written as text. The inspected component is the root
    // of all paths, so its own path is empty.
    EXPECT_EQ(tool->PropertyPath(std::to_string(label->GetHashCode())), "");
    TObject* font = GetObjectProp(label, "Font");
    EXPECT_EQ(tool->PropertyPath(std::to_string(font->GetHashCode())), "Font \\ ");
    // A code that matches no object in the tree gives question marks instead of an empty path,
    // which would mean the component itself.
    EXPECT_EQ(tool->PropertyPath("123456789"), "??");
}

TEST_F(ObjectPlusTest, EventValues) {
    auto* tool = OpenTool(HostComponent("Edit1"));
    TTMSFNCObjectInspectorNode* change = tool->OIEvents()->FindNode("OnChange");
    ASSERT_NE(change, nullptr);
    // Edit1Change is one of seven names registered for the same empty method in SampleHost.cpp, so
    // the address of the function alone could not tell which name to show.
    EXPECT_EQ(change->Text(1), "TSampleMainForm.Edit1Change");
    TTMSFNCObjectInspectorNode* click = tool->OIEvents()->FindNode("OnClick");
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->Text(1), "-");
}

TEST_F(ObjectPlusTest, AnEditIsRecordedWithScreenshotsOfEveryFormAndItsAnalysis) {
    auto* label = static_cast<TLabel*>(HostComponent("Label1"));
    auto* tool = OpenTool(label);
    Host->Show();
    // Compared as a difference, so steps that the session already holds do not matter.
    const int before = Repository->Session()->Steps()->Count();
    ASSERT_TRUE(Edit(tool, "Caption", "Cat Nap"));
    EXPECT_EQ(label->Caption(), "Cat Nap");
    ASSERT_EQ(Repository->Session()->Steps()->Count(), before + 1);
    TNVSSessionStepInspector* step = tool->Recorder()->Step();
    ASSERT_NE(step, nullptr);
    // Copied by value, because the step itself goes with the repository in FinishSession; the
    // identifier is what finds it again in the stored session.
    const TGUID stepId = step->IDGUID();
    EXPECT_EQ(step->StepMessage(), "Object Inspector Modification");
    EXPECT_EQ(step->PropertyName(), "Caption");
    EXPECT_EQ(step->PreviousValue(), "Fox Jump Status");
    EXPECT_EQ(step->PropertyValue(), "Cat Nap");
    EXPECT_EQ(step->CompPath(), ItemOf(label)->AppCompPath());
    // One entry for each screen the repository knows, whether or not the edited component is on
    // it.
    ASSERT_EQ(step->ScreenDiffs()->Count(), Repository->ScreenList()->Count());

    // The label's rectangle in the form's image.
    TRect area = label->BoundsRect();
    // BoundsRect is relative to the parent, so the offset of each parent below the form is added.
    // A label at (8, 4) sized 100 by 13 in a panel at (10, 20) gives (18, 24) to (118, 37). The
    // walk stops at Host, whose own position on the screen is not part of the image.
    for (TControl* c = label->Parent(); c && c != Host; c = c->Parent()) area = Rect(area.Left + c->Left(), area.Top + c->Top(), area.Right + c->Left(), area.Bottom + c->Top());

    // Destroys the repository, the pane and the tabs, so tool and step must not be used from here
    // on. The label still lives, as Host stays until TearDown.
    const std::string archive = FinishSession();
    TNVSSession stored(archive, false);
    TNVSSessionStepInspector* read = nullptr;
    for (int i = 0; i < stored.Steps()->Count(); ++i)
        if (auto* s = As<TNVSSessionStepInspector>(stored.Steps()->Items(i)); s && s->IDGUID() == stepId) read = s;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->PreviousValue(), "Fox Jump Status");
    EXPECT_EQ(read->PropertyValue(), "Cat Nap");
    // The sample's form gives the one pair; the data module and the Window that holds the tool add
    // none.
    ASSERT_EQ(read->ScreenDiffs()->Count(), 1);
    TNVSSessionScreenDiff* diff = read->ScreenDiffs()->Items(0);
    EXPECT_FALSE(stored.BitmapByGuid(diff->BeforeGuid())->IsEmpty());
    EXPECT_FALSE(stored.BitmapByGuid(diff->AfterGuid())->IsEmpty());
    TNVStepDiffAnalysis* analysis = nullptr;
    ASSERT_TRUE(stored.StepDiffAnalysis(stepId, analysis));
    TNVSScreenDiffInfo* info = nullptr;
    ASSERT_TRUE(analysis->ScreenDiffInfo(diff->ScreenName(), info));
    stored.BitmapByGuid(diff->BeforeGuid())->SaveToFile(TestOutputDir() + "/tools-edit-before.png");
    stored.BitmapByGuid(diff->AfterGuid())->SaveToFile(TestOutputDir() + "/tools-edit-after.png");
    // An empty list would let the loop below pass without checking anything, so at least one
    // difference is required. The score is printed to help when none was found.
    ASSERT_TRUE(info->Diffs && !info->Diffs->empty()) << info->Score << " " << (info->Diffs ? 1 : 0);
    for (const TRectF& r : *info->Diffs) {
        // Two pixels of tolerance around the label's rectangle, for this edge, the top and the
        // bottom.
        EXPECT_GE(r.Left, area.Left - 2);
        EXPECT_GE(r.Top, area.Top - 2);
        EXPECT_LE(r.Bottom, area.Bottom + 2);
    }
}

TEST_F(ObjectPlusTest, WhatIsRecordedForEachKindOfEdit) {
    struct TCase {
        const char* Component;
        const char* Path;
        const char* Text;
        // The result expected from Edit. When it is false no step may appear, and the two fields
        // after it are null and not read.
        bool Written;
        const char* PropertyName;
        const char* PropertyValue;
    };
    // The cases run in order on the same components, so the changes of one case are still there in
    // the next.
    const TCase cases[] = {
        {"Label1", "Caption", "  Fox Jump Status ", false, nullptr, nullptr},  // blanks only: nothing
        {"Label1", "Align", "alRight", true, "Align", "alRight"},               // an enumeration by name
        {"Label1", "Font.Size", "20", true, "Font \\ Size", "20"},               // a nested object's property
        {"Edit1", "Text", "typed", true, "Text", "typed"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Component) + "." + c.Path);
        // Opens a further tab for each case, also when the component had one before, so Recorder
        // belongs to the tool that makes this edit.
        auto* tool = OpenTool(HostComponent(c.Component));
        const int before = Repository->Session()->Steps()->Count();
        EXPECT_EQ(Edit(tool, c.Path, c.Text), c.Written);
        // Leaves before the comparisons below, which cannot take the null texts of this case.
        if (!c.Written) {
            EXPECT_EQ(Repository->Session()->Steps()->Count(), before);
            continue;
        }
        ASSERT_EQ(Repository->Session()->Steps()->Count(), before + 1);
        EXPECT_EQ(tool->Recorder()->Step()->PropertyName(), c.PropertyName);
        EXPECT_EQ(tool->Recorder()->Step()->PropertyValue(), c.PropertyValue);
    }
    // The padded text of the first case must not have reached the label either.
    EXPECT_EQ(static_cast<TLabel*>(HostComponent("Label1"))->Caption(), "Fox Jump Status");
}

TEST_F(ObjectPlusTest, EditsTheTypeInformationCannotSetAreRefusedOnTheStatusBar) {
    struct TCase {
        const char* Path;
        const char* Text;
        const char* Message;
    };
    const TCase cases[] = {
        {"Name", "1 not a name", "is not a valid component name"},  // the setter refuses
        {"Font", "Arial", "edited through its own properties"},     // an object without an editor
        {"Width", "wide", "not a valid"},                            // not a number
    };
    auto* label = static_cast<TLabel*>(HostComponent("Label1"));
    auto* tool = OpenTool(label);
    // The component's whole text is kept, so the comparison after the loop also notices a change
    // to a property that was not edited.
    const std::string text = WriteComponentToText(label);
    const int before = Repository->Session()->Steps()->Count();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_FALSE(Edit(tool, c.Path, c.Text));
        // Only a part of the message is compared, since the rest may name the value or the
        // component.
        EXPECT_NE(tool->StatusMessage().find(c.Message), std::string::npos) << tool->StatusMessage();
    }
    EXPECT_EQ(Repository->Session()->Steps()->Count(), before);
    EXPECT_EQ(WriteComponentToText(label), text);
    // A read-only property and a setter that refuses, on a component made for it.
    auto* probe = new TToolsProbe(Host);
    probe->SetName("probe");
    // Without this the repository does not list the probe yet, and OpenTool needs its entry.
    Repository->ReloadRepoRoot(Repository->RootByName(Host->Name()));
    auto* probeTool = OpenTool(probe);
    EXPECT_FALSE(Edit(probeTool, "Version", "2.0"));
    EXPECT_NE(probeTool->StatusMessage().find("Property Version is read-only"), std::string::npos) << probeTool->StatusMessage();
    EXPECT_FALSE(Edit(probeTool, "Limit", "11"));
    // Compared in full: the text of the exception thrown by SetLimit has to reach the status bar
    // unchanged.
    EXPECT_EQ(probeTool->StatusMessage(), "Limit must be between 0 and 10");
    // SetLimit throws before it assigns, so 11 leaves the initial 5 in place.
    EXPECT_EQ(probe->Limit(), 5);
    EXPECT_EQ(Repository->Session()->Steps()->Count(), before);
}

TEST_F(ObjectPlusTest, ThreeFormsGiveThreePairsInOneStep) {
    for (const char* name : {"frmSecond", "frmThird"}) {
        TForm* form = TForm::CreateNew(Application);
        form->SetName(name);
        form->SetBounds(0, 0, 200, 120);
        form->Show();
    }
    // The new forms are roots of their own, so reloading the sample form's root would not be
    // enough.
    Repository->ReloadRepository();
    auto* tool = OpenTool(HostComponent("Label1"));
    ASSERT_TRUE(Edit(tool, "Caption", "three"));
    TNVSSessionStepInspector* step = tool->Recorder()->Step();
    // The sample's form and the two created above.
    ASSERT_EQ(step->ScreenDiffs()->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(step->ScreenDiffs()->Items(i)->BeforeGuid().IsEmpty());
        EXPECT_FALSE(step->ScreenDiffs()->Items(i)->AfterGuid().IsEmpty());
    }
    // TearDown deletes only Window, Host and Module; these two belong to Application and would
    // otherwise remain for the next test.
    for (const char* name : {"frmSecond", "frmThird"}) delete Application->FindComponent(name);
}

TEST_F(ObjectPlusTest, ExportAddsTheTextAndThePlusTree) {
    auto* tool = OpenTool(HostComponent("Label1"));
    const int before = Repository->Session()->Steps()->Count();
    tool->ExportClick(nullptr);
    TNVSSessionStepList* steps = Repository->Session()->Steps();
    // One click adds two steps in a fixed order: with 4 steps before, the text is item 4 and the
    // tree is item 5.
    ASSERT_EQ(steps->Count(), before + 2);
    auto* text = As<TNVSSessionCompExport>(steps->Items(before));
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->StepMessage().find(" exported to text"), std::string::npos);
    EXPECT_NE(text->TxtExport().find("object Label1: TLabel"), std::string::npos);
    auto* tree = As<TNVSSessionStepInfoTree>(steps->Items(before + 1));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->StepMessage().rfind("Export Plus : ", 0), 0u);
    TStream* stream = nullptr;
    ASSERT_TRUE(Repository->Session()->InfoStreamByHeader(tree->InfoStreamHeader(), stream));
    // The caller owns the stream it receives, so it is released here even when the check below
    // fails.
    std::unique_ptr<TStream> hold(stream);
    EXPECT_GT(stream->Size(), 0);
}

TEST_F(ObjectPlusTest, AComponentDestroyedWhileItsPageIsOpen) {
    auto* edit = HostComponent("Edit1");
    auto* tool = OpenTool(edit);
    // The tab and its tool stay open on a component that is gone; the pointer must not be used
    // after this.
    delete edit;
    tool->ReloadClick(nullptr);
    EXPECT_EQ(tool->StatusMessage(), " Component is no longer available");
    // These two clicks have no result to compare: they must return although there is nothing left
    // to export or inspect.
    tool->ExportClick(nullptr);
    tool->InspectClick(nullptr);
    EXPECT_EQ(tool->OIProperties()->NodeCount(), 0);
}

TEST_F(ObjectPlusTest, AFrameInsideAFrame) {
    auto* framed = Host->FindComponent("FramedVCL1");
    ASSERT_NE(framed, nullptr);
    auto* sub = framed->FindComponent("FrameSubFramedVCL1");
    ASSERT_NE(sub, nullptr);
    // The form has a Label1 too, so this one is reached owner by owner, through both frames.
    auto* label = static_cast<TLabel*>(sub->FindComponent("Label1"));
    ASSERT_NE(label, nullptr);
    auto* tool = OpenTool(label);
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(Edit(tool, "Caption", "deep"));
    EXPECT_EQ(label->Caption(), "deep");
    // The inner frame's name in the path is what tells this label from the form's Label1.
    EXPECT_NE(tool->Recorder()->Step()->CompPath().find("FrameSubFramedVCL1"), std::string::npos);
}

}  // namespace
}  // namespace tools_test
