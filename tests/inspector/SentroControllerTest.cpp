// The inspector controller on a live host: its regions and bars, the application page, tree and
// pane kept in step, the open-inspectors file over several runs, reloads that drop tabs, the proxy,
// the bookmark dialog, and its failures (no repository, a file it cannot write).
#include <fstream>
#include <memory>

#include "InspectorFixture.h"
#include "fnc/TMSFNCTaskDialog.h"
#include "inspector/VCL.NVKIVO.SentroCV.h"
#include "model/VCL.NVKIVO.Repository.h"
#include "rtl/IOUtils.h"
#include "session/VCL.NV.SupportSession.h"
#include "views/VCL.NVKIVO.CV.BookmarkPanel.h"
#include "vcl/Application.h"
#include "vcl/StdCtrls.h"
#include "vcl/Timer.h"
#include "vcl/DataModule.h"

namespace inspector_test {
namespace {

// Runs the whole controller against the host program and reads the effects back from its tree,
// pages, status text, log and open-inspectors file. Each test calls Build itself, because some
// pass no options or prepare the surroundings first. After that, Click plays the user choosing a
// component and yields its tab. Tabs and nodes are matched by the component's hash as text, so a
// key needed after a deletion must be taken before it.
class SentroControllerTest : public InspectorFixture {
protected:
    void SetUp() override {
        InspectorFixture::SetUp();
        AddControllerTools();
        Options = std::make_unique<TNVKIVOSentroOptions>(true);
    }
    // Tools for the application, controls and data modules; timers get none. A repository takes
    // the transforms, so each run of the program registers them again.
    static void AddControllerTools() {
        AddTools(TApplication::ClassInfo(), [](TNVSupportRepoCompRef* AItem) { AItem->ToolAdd(std::make_unique<TTestInspectTool>(AItem, "App Info")); });
        // Registering the two base classes covers their descendants, so the buttons, the panel,
        // the edit and the form all get the tool.
        for (TClass c : {TControl::ClassInfo(), TDataModule::ClassInfo()})
            AddTools(c, [](TNVSupportRepoCompRef* AItem) { AItem->ToolAdd(std::make_unique<TTestInspectTool>(AItem, "Object Plus")); });
    }
    void TearDown() override {
        // The controller works inside the window and layout of the base fixture, so it has to go
        // before they do.
        CV.reset();
        InspectorFixture::TearDown();
    }
    TNVCVSentro& Build(TNVKIVOSentroOptions* AOptions) {
        // The assignment constructs the new controller before it destroys an old one, so a test
        // that plays a second run must reset CV first.
        CV = std::make_unique<TNVCVSentro>(Layout, Window, AOptions);
        Window->Show();
        return *CV;
    }
    TTMSFNCTreeViewNode* NodeOf(TComponent* AComponent) const {
        TTMSFNCTreeViewNode* node = nullptr;
        CV->TreeDisp()->NodeByDBKey(IntToStr(AComponent->GetHashCode()), node);
        return node;
    }
    TNVCVDetailTab* Click(TComponent* AComponent) {
        TTMSFNCTreeViewNode* node = NodeOf(AComponent);
        CV->TreeDisp()->ExpandToNode(node, true, false);
        // Expanding selects the node but raises no click; this call is what opens the inspector.
        // The result is null if the component got no tab, and the node must exist, since it is
        // used unchecked.
        CV->TreeDisp()->TV()->ClickNode(node);
        return CV->TabOf(node->DBKey());
    }
    std::string FileName() const { return CV->OpenInspectorsFilename(); }
    // A missing file gives an empty list just as an empty file does, so tests that care about the
    // difference ask TFile::Exists.
    static std::vector<std::string> FileLines(const std::string& AFile) {
        std::vector<std::string> lines;
        std::ifstream in(AFile);
        for (std::string line; std::getline(in, line);) {
            // The lines end in a carriage return and a line feed, and getline removes only the
            // latter where the stream does no translation.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    TNVSupportRepoCompRef* Item(TComponent* AComponent) const {
        return dynamic_cast<TNVSupportRepoCompRef*>(TNVCVNavTree::NodeData(NodeOf(AComponent)));
    }
    // Only for a component whose tab exists, since the result of TabOf is used unchecked.
    TNVSupportRepoCompRef* ItemOfTab(TComponent* AComponent) const { return CV->TabOf(IntToStr(AComponent->GetHashCode()))->RepoComp(); }

    std::unique_ptr<TNVKIVOSentroOptions> Options;
    std::unique_ptr<TNVCVSentro> CV;
};

TEST_F(SentroControllerTest, BuildsRegionsBarsAndOpensTheApplicationPageThatCannotClose) {
    Build(Options.get());
    struct Region { const char* Name; TAlign Align; int Size; TWinControl* Parent; };
    // The size is a height for the top and bottom regions and a width for the left one; -1 marks
    // regions that take what is left and have no size to check. The table comes after Build
    // because two parents are regions themselves.
    const Region regions[] = {{"LytTools", alTop, 40, Layout}, {"LytStatus", alBottom, 24, Layout},
                              {"LytMain", alClient, -1, Layout}, {"LytLeft", alLeft, 200, CV->Region("LytMain")},
                              {"LytClient", alClient, -1, CV->Region("LytMain")}};
    for (const Region& r : regions) {
        SCOPED_TRACE(r.Name);
        TNVLayout* region = CV->Region(r.Name);
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(region->Align(), r.Align);
        EXPECT_EQ(region->Parent(), r.Parent);
        if (r.Align == alTop || r.Align == alBottom) {
            EXPECT_EQ(region->Height(), r.Size);
        }
        if (r.Align == alLeft) {
            EXPECT_EQ(region->Width(), r.Size);
        }
        EXPECT_EQ(region->Owner(), Window);
    }
    // The Parts' buttons first, then pick, highlight and search.
    std::vector<std::string> captions;
    for (TControl* c : CV->ToolBar()->ControlList()) captions.push_back(c->Caption());
    EXPECT_EQ(captions, (std::vector<std::string>{"Show Session", "Bookmark", "Pick", "Highlight", "Search"}));
    EXPECT_EQ(CV->StatusText(), "Reopening inspectors");

    const auto log = TakeLog();
    for (const char* line : {"Repository created Succesfully", "Control Views assigned to repository", "Repository loaded",
                             "Initialize Tools Complete"})
        EXPECT_TRUE(Has(log, line)) << line;
    TNVCVDetailTab* app = CV->PageDisp()->AppDetailTab();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app, CV->TabOf(CV->TreeDisp()->AppNode()->DBKey()));
    // Closing is asked for in the normal way and has to be refused, which leaves the page visible.
    CV->PageDisp()->PC()->ClosePage(app->TabItem()->Index());
    EXPECT_TRUE(app->TabItem()->Visible());
    EXPECT_TRUE(CV->OpenInspectors().Count() == 0);  // never written
}

TEST_F(SentroControllerTest, WithoutOptionsNothingIsReopenedNorWritten) {
    Build(nullptr);
    EXPECT_TRUE(Has(TakeLog(), "Support CV created with nil options, wrong constructor"));
    EXPECT_EQ(CV->StatusText(), "Inspectors Closed");
    // With no file name there is nowhere to save to, so the inspector opened next works but is not
    // listed.
    EXPECT_TRUE(CV->OpenInspectorsFilename().empty());
    EXPECT_NE(Click(HostComponent("btnOk")), nullptr);
    EXPECT_EQ(CV->OpenInspectors().Count(), 0);
    // The controller supplies an options object of its own when it gets none, so callers can read
    // the options without a null test. In that object reopening is off and the form width is 480.
    EXPECT_FALSE(CV->SentroOptions()->ReOpenInspectors());
    EXPECT_EQ(CV->SentroOptions()->FormWidth(), 480);
}

TEST_F(SentroControllerTest, OpenCloseReopenKeepsOneTabAndTheFileFollows) {
    Build(Options.get());
    EXPECT_FALSE(TFile::Exists(FileName()));  // no file yet: nothing restored
    TNVCVDetailTab* tab = Click(HostComponent("btnOk"));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(FileLines(FileName()), (std::vector<std::string>{"frmInspHost\\pnlTop\\btnOk"}));
    EXPECT_EQ(CV->StatusText(), tab->RepoComp()->AppCompDisplayPath());

    // Closing hides the page and takes its line out of the file, but the tab object is kept, which
    // is why the next click can return the same pointer.
    CV->PageDisp()->PC()->ClosePage(tab->TabItem()->Index());
    EXPECT_TRUE(FileLines(FileName()).empty());
    EXPECT_EQ(Click(HostComponent("btnOk")), tab);  // the same tab object, shown again
    EXPECT_TRUE(tab->TabItem()->Visible());
    // Shown again is not added again: the file only changes on add and close.
    EXPECT_TRUE(FileLines(FileName()).empty());
    // A new tab writes the list again. The button's line left the list when its page was closed,
    // so only the edit is saved although both pages are on show.
    Click(HostComponent("edtName"));
    EXPECT_EQ(FileLines(FileName()), (std::vector<std::string>{"frmInspHost\\edtName"}));
}

TEST_F(SentroControllerTest, RestoresSavedInspectorsKeepsLinesItCannotFindAndIgnoresCase) {
    {
        TNVCVSentro& first = Build(Options.get());
        Click(HostComponent("btnOk"));
        Click(HostComponent("edtName"));
        EXPECT_EQ(first.OpenInspectors().Count(), 2);
        // The name comes from the controller, so it is read before the controller goes.
        const std::string file = FileName();
        CV.reset();
        NewWindow();
        AddControllerTools();
        // Adds a line that differs from a saved one only in case and a line for a component that
        // does not exist. The temporary stream closes at the end of the statement, so the next run
        // finds both on disk.
        std::ofstream(file, std::ios::app) << "FRMINSPHOST\\pnlTop\\BTNOK\r\nfrmInspHost\\btnGone\r\n";
    }
    TakeLog();
    Build(Options.get());
    const auto log = TakeLog();
    EXPECT_TRUE(Has(log, "Restore failed frmInspHost\\btnGone Inspector"));
    // Exactly one entry shows that the case twin did not restore the same inspector a second time.
    EXPECT_EQ(Count(log, "Restoring frmInspHost\\pnlTop\\btnOk Inspector node = btnOk:frmInspHost\\pnlTop\\btnOk"), 1);
    EXPECT_NE(CV->TabOf(IntToStr(HostComponent("btnOk")->GetHashCode())), nullptr);
    EXPECT_NE(CV->TabOf(IntToStr(HostComponent("edtName")->GetHashCode())), nullptr);
    EXPECT_EQ(CV->OpenInspectors().Count(), 3);  // the case twin loads as one; the lost line stays
    // The lost line survives the next save.
    Click(HostComponent("btnCancel"));
    const auto lines = FileLines(FileName());
    // The three lines kept from the restore plus the new btnCancel.
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "frmInspHost\\btnGone"), lines.end());
    EXPECT_EQ(CV->StatusText(), ItemOfTab(HostComponent("btnCancel"))->AppCompDisplayPath());
}

TEST_F(SentroControllerTest, AComponentWithoutToolsGetsNoTab) {
    Build(Options.get());
    TakeLog();
    EXPECT_EQ(Click(HostComponent("tmrHost")), nullptr);
    // The path comes from the tree's item, because without a tab there is none to ask.
    const std::string path = Item(HostComponent("tmrHost"))->AppCompDisplayPath();
    EXPECT_TRUE(Has(TakeLog(), "Inspector page added for " + path + ", Tool count0"));
    // The status follows the clicked node even though no page was opened for it.
    EXPECT_EQ(CV->StatusText(), path);
    EXPECT_EQ(CV->OpenInspectors().Count(), 0);
}

TEST_F(SentroControllerTest, LabelsAndNothingAreLoggedNotInspected) {
    Build(Options.get());
    TakeLog();
    const size_t tabs = CV->ComponentTabs().size();
    CV->InspectNode(nullptr);
    // A node added by hand has no data object, just like a label's node, so it serves as a folder
    // here.
    TTMSFNCTreeViewNode* label = CV->TreeDisp()->TV()->AddNode(CV->TreeDisp()->AppNode());  // a folder
    label->SetText(0, "Folder");
    CV->InspectNode(label);
    const auto log = TakeLog();
    EXPECT_TRUE(Has(log, "Tree node not assigned for click actions"));
    EXPECT_TRUE(Has(log, "Data object not assigned for " + label->Text(0)));
    EXPECT_EQ(CV->ComponentTabs().size(), tabs);
}

TEST_F(SentroControllerTest, SwitchingTabsSelectsTheirNodesAndShowsTheirPath) {
    Build(Options.get());
    TNVCVDetailTab* ok = Click(HostComponent("btnOk"));
    TNVCVDetailTab* edit = Click(HostComponent("edtName"));
    // The edit is the active page after the two clicks, so each of the three steps is a real
    // change, the last one back to a tab visited before.
    for (TNVCVDetailTab* tab : {ok, edit, ok}) {
        CV->PageDisp()->PC()->SetActivePageIndex(tab->TabItem()->Index());
        EXPECT_EQ(CV->TreeDisp()->TV()->SelectedNode(), tab->TreeNode());
        EXPECT_EQ(tab->TreeNode()->DBKey(), tab->AppCompHash());
        EXPECT_EQ(CV->StatusText(), tab->RepoComp()->AppCompDisplayPath());
    }
}

TEST_F(SentroControllerTest, RefreshDropsTabsOfDeletedComponentsAndTheirLinesOnly) {
    Build(Options.get());
    Click(HostComponent("btnOk"));
    TNVCVDetailTab* cancel = Click(HostComponent("btnCancel"));
    Click(Module);
    // The key has to be taken now, since the hash cannot be asked of a deleted component.
    const std::string okKey = IntToStr(HostComponent("btnOk")->GetHashCode());
    delete HostComponent("btnOk");
    TakeLog();
    // Called directly instead of through the menu. The reload has the controller go over its tabs:
    // those whose component still has a node move to it, the others are dropped.
    CV->TreeDisp()->ReloadRoot(NodeOf(Host));
    const auto log = TakeLog();
    EXPECT_TRUE(Has(log, "Node not found for component"));
    EXPECT_TRUE(Has(log, "Checking tool tab " + okKey));
    EXPECT_EQ(CV->TabOf(okKey), nullptr);
    ASSERT_EQ(CV->TabOf(IntToStr(HostComponent("btnCancel")->GetHashCode())), cancel);
    EXPECT_EQ(cancel->TreeNode(), NodeOf(HostComponent("btnCancel")));  // moved to the fresh node
    // The tab's item was replaced along with the node; a tab left with the old item would refer to
    // one the reload has freed.
    EXPECT_EQ(TNVCVNavTree::NodeData(cancel->TreeNode()), cancel->RepoComp());
    // The remaining lines keep the order in which the inspectors were opened. The module's line
    // shows that a reload of the form leaves tabs of other roots alone.
    EXPECT_EQ(FileLines(FileName()), (std::vector<std::string>{"frmInspHost\\pnlTop\\btnCancel", "TApplication\\dmInspHost"}));
}

TEST_F(SentroControllerTest, ProxyFindsSwitchesRootsAndReloads) {
    Build(Options.get());
    TNVSentroCVProxy* proxy = CV->SentroProxy();
    const std::string edit = IntToStr(HostComponent("edtName")->GetHashCode());
    EXPECT_TRUE(proxy->HashInTree(edit));
    EXPECT_FALSE(proxy->HashInTree("12345"));
    proxy->SwitchToHash(edit);
    ASSERT_NE(CV->TabOf(edit), nullptr);
    EXPECT_EQ(CV->TreeDisp()->TV()->SelectedNode()->DBKey(), edit);
    const size_t tabs = CV->ComponentTabs().size();
    // An unknown hash is passed over without opening a tab or raising.
    proxy->SwitchToHash("12345");
    EXPECT_EQ(CV->ComponentTabs().size(), tabs);

    TNVSRepoRoot* root = nullptr;
    EXPECT_TRUE(proxy->RepoRootByHash(edit, root));
    EXPECT_EQ(root->AppComponent(), Host);
    // Preset to the root found above, so the check after the failed call can show that a miss
    // leaves the caller's variable alone.
    TNVSRepoRoot* untouched = root;
    EXPECT_FALSE(proxy->RepoRootByHash("12345", untouched));
    EXPECT_EQ(untouched, root);
    EXPECT_FALSE(proxy->RepoRootByHash(CV->TreeDisp()->AppNode()->DBKey(), untouched));  // the application has no root

    TakeLog();
    proxy->ReloadNodeByHash(IntToStr(HostComponent("pnlTop")->GetHashCode()));
    proxy->ReloadNodeByHash("12345");
    const auto log = TakeLog();
    EXPECT_TRUE(Has(log, "reloading"));
    EXPECT_TRUE(Has(log, "node not found"));
    // The panel's children were rebuilt by the reload, so the button has to be found under a fresh
    // node.
    EXPECT_NE(NodeOf(HostComponent("btnOk")), nullptr);
}

TEST_F(SentroControllerTest, BookmarkDialogSavesOnOkOnly) {
    Build(Options.get());
    int shown = 0;
    // The handler reads this by reference, so changing it between the clicks changes how the same
    // dialog is answered.
    int answer = mrCancel;
    auto old = TTMSFNCTaskDialog::SetExecuteHandler([&](TTMSFNCTaskDialog* ADialog) {
        ++shown;
        EXPECT_EQ(ADialog->Title(), "Add Session Bookmark");
        EXPECT_EQ(ADialog->Instruction(), "Enter bookmark description here");
        EXPECT_EQ(ADialog->InputControl(), CV->BookmarkPanel());
        EXPECT_EQ(CV->BookmarkPanel()->Height(), 250);
        // The text is filled in on both runs, so only the answer decides whether a step is added
        // to the session.
        CV->BookmarkPanel()->Memo()->SetText("seen it");
        return answer;
    });
    TNVSSession* session = CV->Repository()->Session();
    const int before = session->Steps()->Count();
    CV->ToolBar()->ButtonByName("Bookmark")->Click();
    EXPECT_EQ(session->Steps()->Count(), before);
    answer = mrOk;
    CV->ToolBar()->ButtonByName("Bookmark")->Click();
    EXPECT_EQ(session->Steps()->Count(), before + 1);
    EXPECT_EQ(shown, 2);
    // The handler refers to locals of this test and must be taken out before they go.
    TTMSFNCTaskDialog::SetExecuteHandler(old);
}

TEST_F(SentroControllerTest, ARepositoryThatCannotBeBuiltLeavesAnEmptyWindow) {
    // A file stands where the session's folder has to be made.
    const std::string temp = TPath::Combine(TempDir, "blocked");
    TDirectory::CreateDirectory(temp);
    std::ofstream(TPath::Combine(temp, "KIVO")) << "x";
    // Has to be set before Build, because the repository is made while the controller is being
    // constructed.
    setenv("TMPDIR", temp.c_str(), 1);
    Build(Options.get());
    EXPECT_TRUE(Has(TakeLog(), "Failed in Repository"));
    EXPECT_EQ(CV->Repository(), nullptr);
    EXPECT_EQ(CV->TreeDisp()->TV()->TotalNodeCount(), 0);
    EXPECT_EQ(CV->PageDisp()->AppDetailTab(), nullptr);
    EXPECT_EQ(CV->StatusText(), "Reopening inspectors");
    // Nothing is expected of these two calls except that they get by without a repository.
    CV->ToolBar()->ButtonByName("Search")->Click();
    CV->SearchSet("btn");
}

TEST_F(SentroControllerTest, AFileThatCannotBeWrittenIsLoggedAndTheListKeepsTheChange) {
    Build(Options.get());
    // Done after Build, so the restore has already run and only the later save meets the folder.
    TDirectory::CreateDirectory(FileName());  // a folder where the file should be
    TakeLog();
    Click(HostComponent("btnOk"));
    const auto log = TakeLog();
    // Only the start of the entry is compared, as rfind from position 0 does; the reason that
    // follows depends on the system.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& L) { return L.rfind("Failed to save Open Inspectors: ", 0) == 0; }));
    EXPECT_EQ(CV->OpenInspectors().Count(), 1);
}

}  // namespace
}  // namespace inspector_test
