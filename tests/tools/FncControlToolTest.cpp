// The FNC control tool on a host form carrying controls of the UI pack: its sections, the
// settings saved to and loaded from a file through the check boxes, and the tree's export.
#include <memory>

#include "ToolsFixture.h"
#include "fnc/TMSFNCEdit.h"
#include "fnc/TMSFNCUtils.h"
#include "rtl/IOUtils.h"
#include "session/VCL.NV.SupportSession.h"
#include "tools/FNCControl/VCL.NVKIVO.TI.FNCControl.h"
#include "vcl/Application.h"

namespace tools_test {
namespace {

// Runs the tool against controls on a form of its own and answers its file dialogs from DialogPath
// and DialogConfirms, recording each request.
class FncControlToolTest : public ToolsFixture {
protected:
    void SetUp() override {
        ToolsFixture::SetUp();
        // The host form is created and shown before Build, so that its controls are there when the
        // inspector's objects are made.
        FncHost = new TfrmFncHost(Application);
        FncHost->AfterConstruction();
        FncHost->Show();
        Build();
        FOldDialog = TTMSFNCUtils::SetFileDialogHandler([this](const TTMSFNCFileDialogRequest& ARequest, std::string& APath) {
            Requests.push_back(ARequest);
            // Read when the dialog is asked for, so a test can name a new file before each save or
            // load.
            APath = DialogPath;
            return DialogConfirms;
        });
    }
    void TearDown() override {
        // The handler captures this fixture and must not stay installed after it. The inspector's
        // objects then go before the host form whose controls they refer to, and the base class
        // cleans up last.
        TTMSFNCUtils::SetFileDialogHandler(FOldDialog);
        Pane.reset();
        Tabs.clear();
        Repository.reset();
        delete FncHost;
        ToolsFixture::TearDown();
    }
    TNVKIVOToolInstTMSFNCCustomControl* OpenTool(const std::string& AName) {
        TNVCVDetailTab* tab = Open(FncHost->FindComponent(AName));
        // Null when the component has no tab or its tab lacks this tool.
        return tab ? Tool<TNVKIVOToolInstTMSFNCCustomControl>(tab) : nullptr;
    }
    // Matches the start of the caption, so "State Count =" finds the node whatever number follows.
    // The callback answers false once a node is found, to end the walk at the first match.
    static TTMSFNCTreeViewNode* Find(TTMSFNCTreeView* ATV, const std::string& AText) {
        TTMSFNCTreeViewNode* found = nullptr;
        ATV->IterateNodes([&](TTMSFNCTreeViewNode* ANode) {
            if (ANode->Text(0).rfind(AText, 0) == 0) found = ANode;
            return !found;
        });
        return found;
    }
    static std::vector<std::string> TopTexts(TTMSFNCTreeView* ATV) {
        std::vector<std::string> texts;
        for (int i = 0; i < ATV->Nodes()->Count(); ++i) texts.push_back(ATV->Nodes()->Items(i)->Text(0));
        return texts;
    }

    TfrmFncHost* FncHost = nullptr;
    std::string DialogPath;
    bool DialogConfirms = true;
    std::vector<TTMSFNCFileDialogRequest> Requests;

private:
    TTMSFNCFileDialogHandler FOldDialog;
};

TEST_F(FncControlToolTest, EveryPackControlGetsThePageAndOthersDoNot) {
    for (const char* name : {"tvFnc", "grdFnc", "pcFnc", "edFnc"}) {
        // Names the control in every failure message of this round.
        SCOPED_TRACE(name);
        TNVCVDetailTab* tab = Open(FncHost->FindComponent(name));
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(PageCaptions(tab), (std::vector<std::string>{"Object Plus", "FNC Control"}));
        auto* tool = Tool<TNVKIVOToolInstTMSFNCCustomControl>(tab);
        EXPECT_NE(tool->ToolBar()->ButtonByName("Reload"), nullptr);
        EXPECT_NE(tool->ToolBar()->ButtonByName("Export"), nullptr);
    }
    // A control from outside the pack keeps its other page, so the missing page is not just an
    // empty tab.
    EXPECT_EQ(PageCaptions(Open(HostComponent("btnSentro"))), (std::vector<std::string>{"Object Plus"}));
    Snapshot(Tabs.front().get(), "FNC Control", "tools-fnc-control.png");
}

TEST_F(FncControlToolTest, SectionsOfTheTree) {
    auto* control = static_cast<TTMSFNCCustomControl*>(FncHost->FindComponent("tvFnc"));
    // The values are set before the tool opens, because the tree shows what the control held when
    // it was built.
    control->SetDataString("tagged");
    control->SetDataInteger(42);
    control->SetDataObject(FncHost);
    auto* tree = OpenTool("tvFnc");
    EXPECT_EQ(TopTexts(tree->TV()),
              (std::vector<std::string>{"Data Properties", "Persistence Options", "Undo Manager - NIL", "Product Info"}));
    EXPECT_EQ(Find(tree->TV(), "DataString")->Text(1), "tagged");
    EXPECT_EQ(Find(tree->TV(), "DataInteger")->Text(1), "42");
    // The pointer was never set, so it reads "False", while the object set above is shown by its
    // class name.
    EXPECT_EQ(Find(tree->TV(), "DataPointer")->Text(1), "False");
    EXPECT_EQ(Find(tree->TV(), "DataObject")->Text(1), "TfrmFncHost");
    EXPECT_EQ(Find(tree->TV(), "Save Settings to file")->Text(1), "<-- Check to Export");
    EXPECT_NE(Find(tree->TV(), "Version"), nullptr);

    auto* edit = OpenTool("edFnc");
    // Taken by position, since the caption itself changes with the control: entry 2 is "Undo
    // Manager - NIL" for the tree view above and "Assigned" for the edit.
    EXPECT_EQ(edit->TV()->Nodes()->Items(2)->Text(0), "Undo Manager - Assigned");
    TTMSFNCTreeViewNode* states = Find(edit->TV(), "State Count =");
    ASSERT_NE(states, nullptr);
    EXPECT_EQ(states->Text(0), "State Count =0");
    EXPECT_EQ(states->GetChildCount(), 0);
}

TEST_F(FncControlToolTest, SaveAppearanceOnlyThenLoadBack) {
    auto* edit = static_cast<TTMSFNCEdit*>(FncHost->FindComponent("edFnc"));
    auto* tool = OpenTool("edFnc");
    TTMSFNCTreeViewNode* save = Find(tool->TV(), "Save Settings to file");
    // appearance only
    DialogPath = TempDir + "/appearance.json";
    // Column 0 of this node is an option that narrows the next save; the check box in column 1 of
    // the save node starts it.
    tool->PersistSave()->AppearanceNode->SetChecked(0, true);
    tool->TV()->CheckNode(save, 1);
    EXPECT_EQ(tool->StatusMessage(), "Export component");
    EXPECT_EQ(save->Text(1), "@ " + DialogPath);
    // The box clears itself after the save, so the same node can be checked again further down.
    EXPECT_FALSE(save->Checked(1));
    ASSERT_FALSE(Requests.empty());
    EXPECT_EQ(Requests.back().Filter, "JSON files (*.json)|*.JSON");
    // The proposed name is the control's class name with the extension added.
    EXPECT_EQ(Requests.back().FileName, "TTMSFNCEdit.json");
    const std::string appearance = TFile::ReadAllText(DialogPath);
    // "hello" is the edit's text, which is content and must be missing from an appearance file,
    // while the font must be there.
    EXPECT_EQ(appearance.find("hello"), std::string::npos) << appearance;
    EXPECT_NE(appearance.find("Font"), std::string::npos) << appearance;
    // everything
    DialogPath = TempDir + "/all.json";
    tool->PersistSave()->AppearanceNode->SetChecked(0, false);
    tool->TV()->CheckNode(save, 1);
    // With the option off the same action writes the text too, which the load below needs to
    // restore it.
    EXPECT_NE(TFile::ReadAllText(DialogPath).find("hello"), std::string::npos);
    // load it back
    edit->SetText("changed");
    TTMSFNCTreeViewNode* load = Find(tool->TV(), "Load Settings from file");
    // DialogPath still names the full file, so this reads back what was just saved.
    tool->TV()->CheckNode(load, 1);
    EXPECT_EQ(tool->StatusMessage(), "Load component");
    EXPECT_EQ(load->Text(1), "@ " + DialogPath);
    EXPECT_EQ(edit->Text(), "hello");
    // a cancelled dialog reads nothing
    edit->SetText("changed again");
    // The path stays valid and only the confirmation is withdrawn, so the unchanged text shows
    // that the answer is respected and not merely that a file was missing.
    DialogConfirms = false;
    tool->TV()->CheckNode(load, 1);
    // The load node shows this text as well, although nothing was exported.
    EXPECT_EQ(load->Text(1), "export Failed");
    EXPECT_EQ(edit->Text(), "changed again");
    // Reload shows the initial texts again
    tool->BuildTree();
    // Both nodes are looked up again, as the earlier pointers may belong to the tree that was
    // replaced.
    EXPECT_EQ(Find(tool->TV(), "Save Settings to file")->Text(1), "<-- Check to Export");
    EXPECT_EQ(Find(tool->TV(), "Load Settings from file")->Text(1), "<-- Check to Import");
}

TEST_F(FncControlToolTest, ExportAddsTheTreeToTheSession) {
    auto* tool = OpenTool("grdFnc");
    TNVSSessionStepList* steps = Repository->Session()->Steps();
    // The old count is also the index of the step that the export appends.
    const int before = steps->Count();
    tool->Export();
    ASSERT_EQ(steps->Count(), before + 1);
    auto* step = As<TNVSSessionStepInfoTree>(steps->Items(before));
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->StepMessage(), "Export FNC Comp Info");
    TStream* stream = nullptr;
    ASSERT_TRUE(Repository->Session()->InfoStreamByHeader(step->InfoStreamHeader(), stream));
    // Takes over the stream handed out through the parameter, so it is freed even if a later
    // statement throws.
    std::unique_ptr<TStream> hold(stream);
    TTMSFNCTreeView copy(nullptr);
    copy.LoadSettingsFromStream(stream);
    // Loading the stream into a second tree proves that it can be read back; the comparison covers
    // the top level only.
    EXPECT_EQ(TopTexts(&copy), TopTexts(tool->TV()));
}

TEST_F(FncControlToolTest, NotAPackControlFailsTheCheck) {
    TNVSupportRepoCompRef* item = ItemOf(HostComponent("btnSentro"));
    // The tool is attached by hand, because this control does not get it by itself, and before
    // Open, so that the tab includes it.
    item->ToolAdd(std::make_unique<TNVKIVOInspTMSFNCCustomControl>(item));
    auto* tool = Tool<TNVKIVOToolInstTMSFNCCustomControl>(Open(HostComponent("btnSentro")));
    // The instance is created even so: the check fails inside the tool, which reports it and
    // leaves its tree empty.
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->StatusMessage(), "Failed Check");
    EXPECT_EQ(tool->TV()->Nodes()->Count(), 0);
}

}  // namespace
}  // namespace tools_test
