/*
 * Assembles the inspector window and then acts as the switchboard between the navigation tree, the
 * detail pane and the repository. Construct fixes the order: controls first, then the repository
 * and tree, then the reopened inspectors, and the remaining event handlers last. Tree clicks, tab
 * changes, restored paths and proxy requests all end in InspectNode, which finds or creates the
 * tab filed under the node's DBKey. After a reload, NodeReloaded matches those tabs with the new
 * nodes and drops the ones whose component can no longer be found. Opening and closing tabs
 * updates a path list that is written to disk at each change.
 */
#include "inspector/VCL.NVKIVO.SentroCV.h"

#include "fnc/TMSFNCSplitter.h"
#include "fnc/TMSFNCTaskDialog.h"
#include "model/VCL.NV.Logger.h"
#include "model/VCL.NVKIVO.Repository.h"
#include "rtl/IOUtils.h"
#include "session/VCL.NV.SupportSession.h"
#include "vcl/ControlPicker.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "views/VCL.NV.CV.LogPanel.h"
#include "views/VCL.NVKIVO.CV.BookmarkPanel.h"

KIVO_IMPLEMENT_CLASS(TNVKIVOSentroOptions, "VCL.NVKIVO.SentroCV")
KIVO_IMPLEMENT_CLASS(TNVSentroCVProxy, "VCL.NVKIVO.SentroCV")
KIVO_IMPLEMENT_CLASS(TNVCVSentro, "VCL.NVKIVO.SentroCV")

// [SECTION] Helpers
// [SECTION] Construction and destruction
// [SECTION] Building the user interface
// [SECTION] Inspecting nodes
// [SECTION] Tree and pane events
// [SECTION] Open inspectors
// [SECTION] Bookmark dialog

TNVCVBookmarkPanel* TNVCVSentro::BookmarkPanel() const { return FBookmarkPanel.Get(); }
// Null until BookmarkClick has built the dialog; the weak reference also reads null once the form
// has freed it. The same holds for BookmarkPanel.
TTMSFNCTaskDialog* TNVCVSentro::BookmarkDialog() const { return FBookmarkDialog.Get(); }
// [SECTION] Proxy

// [SECTION] Helpers

namespace {
// Logger is null before its unit is initialized and after it is finalized, so messages at those
// times are dropped.
void Log(const std::string& AMsg) {
    if (Logger) Logger->Debug(AMsg);
}

// The platform's object equality is identity; beyond it, two items of one living component match.
bool SameComponent(TNVSupportRepoCompRef* ATabItem, TObject* ANodeData) {
    // AppComponent may raise; a component that cannot be asked counts as different, which makes
    // InspectNode give the tab the node's current item.
    try {
        if (static_cast<TObject*>(ATabItem) == ANodeData) return true;
        auto* nodeItem = dynamic_cast<TNVSupportRepoCompRef*>(ANodeData);
        if (!ATabItem || !nodeItem) return false;
        TComponent* a = ATabItem->AppComponent();
        TComponent* b = nodeItem->AppComponent();
        // Two items without a component do not match each other: null equals null here would tie
        // unrelated items together.
        return a && b && a == b;
    } catch (const std::exception&) {
        return false;
    }
}

// The owner frees the region, not the controller. That is why the controller keeps regions in weak
// references and its destructor does not delete them.
TNVLayout* NewRegion(TComponent* AOwner, TWinControl* AParent, const char* AName, TNVControlAlignment AAlign) {
    auto* region = new TNVLayout(AOwner);
    region->SetName(AName);
    region->SetParent(AParent);
    region->SetAlignment(AAlign);
    return region;
}
}  // namespace

// [SECTION] Construction and destruction

TNVCVSentro::TNVCVSentro(TNVLayout* ALayout, TForm* AOwner) : FLayout(ALayout), FOwner(AOwner) { Construct(); }

TNVCVSentro::TNVCVSentro(TNVLayout* ALayout, TForm* AOwner, TNVKIVOSentroOptions* ASentroOptions)
    : FLayout(ALayout), FOwner(AOwner), FSentroOptions(ASentroOptions) {
    // Only logged, since SentroOptions() creates default options the first time they are asked
    // for.
    if (!ASentroOptions) Log("Support CV created with nil options, wrong constructor");
    Construct();
}

// Each step relies on earlier ones: the tool bar and status bar need their regions, LoadRepository
// needs the tree, pane, log panel and proxy, and OpenInspectorsSetup needs a loaded tree to look
// paths up in.
void TNVCVSentro::Construct() {
    FOpenInspectors = std::make_unique<TStringList>();
    // Duplicates are ignored only in a sorted list, and Find in DetailPageClose searches by that
    // order. Because case does not count, adding "Form1.Edit1" and then "form1.edit1" leaves one
    // entry.
    FOpenInspectors->SetDuplicates(dupIgnore);
    FOpenInspectors->SetSorted(true);
    FOpenInspectors->SetCaseSensitive(false);
    BuildRegions();
    BuildToolBar();
    BuildStatusBar();
    FLogPanel = std::make_unique<TNVCVLogPanel>(FLayout, FOwner);
    // BuildToolBar leaves this button without a handler because the log panel did not exist yet.
    // The lookup is by caption, so changing the text in one place only leaves the button dead
    // without any message.
    if (TTMSFNCToolBarButton* show = FToolBar.Get()->ButtonByName("Show Session"))
        show->OnClick.Bind(FLogPanel.get(), &TNVCVLogPanel::LogPanelShow, "LogPanelShow");
    BuildSearchBox();
    FTreeDisp = std::make_unique<TNVCVNavTree>(FlytLeft.Get(), FOwner);
    FPageDisp = std::make_unique<TNVCVDetailPane>(FlytClient.Get(), FOwner);
    FSentroProxy = std::make_unique<TNVSentroCVProxy>(this);
    LoadRepository();
    Log("Initialize Tools Complete");
    Show("Support Tools Ready");
    OpenInspectorsSetup();
    // Connected last, so the handlers for clicks, selection and page changes do not run while the
    // tree loads and the saved inspectors are reopened.
    ConnectEvents();
}

TNVCVSentro::~TNVCVSentro() {
    FSearchKeys.reset();
    FPicker.reset();
    FHighlight.reset();
    // The handlers are detached before anything they use is destroyed; otherwise an event raised
    // during teardown could call into a half-destroyed controller.
    if (TTMSFNCTreeView* tv = FTreeDisp ? FTreeDisp->TV() : nullptr) tv->OnNodeClick.Clear();
    if (FTreeDisp) {
        FTreeDisp->OnNodeSelected.Clear();
        FTreeDisp->OnNodeReloaded.Clear();
        FTreeDisp->OnNodeHovered.Clear();
        FTreeDisp->OnSearchCleared.Clear();
    }
    if (FPageDisp) {
        FPageDisp->OnDetailPageChange.Clear();
        FPageDisp->OnDetailPageAdd.Clear();
        FPageDisp->OnDetailPageClose.Clear();
    }
    if (TEdit* box = FSearchBox.Get()) box->OnChange.Clear();
    // Goes before the log panel, because the "Show Session" button is bound to it. If the form has
    // already freed the bar, the weak reference is null and delete does nothing.
    delete FToolBar.Get();
    FLogPanel.reset();
    FTreeDisp.reset();
    FPageDisp.reset();
    // The tabs were created with repository items and a pointer to the proxy, so they go before
    // both.
    FComponentTabs.clear();
    FRepository.reset();
    FOpenInspectors.reset();
    FSentroProxy.reset();
    FOwnOptions.reset();
}

TNVKIVOSentroOptions* TNVCVSentro::SentroOptions() {
    if (!FSentroOptions) {
        // Made on first use, with reopening switched off. FOwnOptions holds the ownership while
        // FSentroOptions stays a plain pointer, so options passed in by a caller are not freed
        // here.
        FOwnOptions = std::make_unique<TNVKIVOSentroOptions>(false);
        FSentroOptions = FOwnOptions.get();
    }
    return FSentroOptions;
}

// [SECTION] Building the user interface

void TNVCVSentro::BuildRegions() {
    FlytTools = NewRegion(FOwner, FLayout, "LytTools", TNVControlAlignment::caTop);
    FlytTools.Get()->SetHeight(40);
    FlytStatus = NewRegion(FOwner, FLayout, "LytStatus", TNVControlAlignment::caBottom);
    FlytStatus.Get()->SetHeight(24);
    TNVLayout* main = NewRegion(FOwner, FLayout, "LytMain", TNVControlAlignment::caClient);
    FlytMain = main;
    FlytLeft = NewRegion(FOwner, main, "LytLeft", TNVControlAlignment::caLeft);
    FlytLeft.Get()->SetWidth(200);
    auto* splitter = new TTMSFNCSplitter(FOwner);
    FsplitR = splitter;
    splitter->SetParent(main);
    splitter->SetWidth(6);
    splitter->SetLeft(FlytLeft.Get()->Width());  // right of the left region
    FlytClient = NewRegion(FOwner, main, "LytClient", TNVControlAlignment::caClient);
}

void TNVCVSentro::BuildToolBar() {
    auto* bar = new TNVCVToolBar(FlytTools.Get());
    FToolBar = bar;
    bar->NewButton("Show Session");
    bar->NewButton("Bookmark")->OnClick.Bind(this, &TNVCVSentro::BookmarkClick, "BookmarkClick");
    bar->NewButton("Pick")->OnClick.Bind(this, &TNVCVSentro::PickClick, "PickClick");
    bar->NewButton("Highlight")->OnClick.Bind(this, &TNVCVSentro::HighlightClick, "HighlightClick");
    bar->NewButton("Search")->OnClick.Bind(this, &TNVCVSentro::SearchClick, "SearchClick");
}

void TNVCVSentro::BuildStatusBar() {
    auto* bar = new TTMSFNCStatusBar(FOwner);
    FSBNVTools = bar;
    bar->SetParent(FlytStatus.Get());
    bar->SetAlign(TNVAlign::GetAlign(TNVControlAlignment::caClient));
    // Show writes to this first panel and StatusText reads it back; without it messages are
    // dropped and the status reads as empty.
    bar->Panels()->Add()->SetText("status bar text");
}

void TNVCVSentro::Show(const std::string& AMsg) {
    TTMSFNCStatusBar* bar = FSBNVTools.Get();
    if (bar && bar->Panels()->Count() > 0) bar->Panels()->Items(0)->SetText(AMsg);
}

std::string TNVCVSentro::StatusText() const {
    TTMSFNCStatusBar* bar = FSBNVTools.Get();
    return bar && bar->Panels()->Count() > 0 ? bar->Panels()->Items(0)->Text() : std::string();
}

// Compares the exact control name, such as "LytLeft". Gives null for an unknown name and for a
// region that has already been freed.
TNVLayout* TNVCVSentro::Region(const std::string& AName) const {
    for (const TWeakRef<TNVLayout>* r : {&FlytTools, &FlytStatus, &FlytMain, &FlytLeft, &FlytClient})
        if (TNVLayout* region = r->Get(); region && region->Name() == AName) return region;
    return nullptr;
}

void TNVCVSentro::LoadRepository() {
    try {
        FRepository = std::make_unique<TNVSRepository>();
        Log("Repository created Succesfully");
        Show("Repository created Succesfully");
        // The three views get the repository before the tree is loaded, since opening the
        // application's page below already uses the tree and the pane.
        FTreeDisp->SetSR(FRepository.get());
        FPageDisp->SetSR(FRepository.get());
        FLogPanel->SetSR(FRepository.get());
        Log("Control Views assigned to repository");
        Show("Control Views assigned to repository");
        FTreeDisp->LoadTreeFromModel();
        // Bound only after the first load, so NodeReloaded does not check tabs before there are
        // any.
        FTreeDisp->OnNodeReloaded.Bind(this, &TNVCVSentro::NodeReloaded, "NodeReloaded");
        Show("Repository Loaded");
        Log("Repository loaded");
        TTMSFNCTreeViewNode* appNode = FTreeDisp->AppNode();
        InspectNode(appNode);
        // InspectNode creates no tab for an item without tools; the lookup then gives null and the
        // pane gets no default page.
        if (TNVCVDetailTab* tab = appNode ? TabOf(appNode->DBKey()) : nullptr) FPageDisp->SetDefaultPage(tab);
    } catch (...) {
        // A failure leaves the window open with whatever was set up so far. Construction goes on,
        // so later steps must cope with a missing repository, as OpenInspectorsSetup does.
        Log("Failed in Repository");
        Show("Failed in Repository");
    }
}

void TNVCVSentro::ConnectEvents() {
    if (TTMSFNCTreeView* tv = FTreeDisp->TV()) tv->OnNodeClick.Bind(this, &TNVCVSentro::NodeClick, "NodeClick");
    FTreeDisp->OnNodeSelected.Bind(this, &TNVCVSentro::NodeSelected, "NodeSelected");
    FPageDisp->OnDetailPageChange.Bind(this, &TNVCVSentro::DetailPageChange, "DetailPageChange");
    FTreeDisp->OnNodeHovered.Bind(this, &TNVCVSentro::NodeHovered, "NodeHovered");
    // The tree can drop its filter by itself, and the search box then has to follow. An empty box
    // is left alone, so its text is not set again for nothing.
    FTreeDisp->OnSearchCleared.Bind([this](TObject*) {
        if (TEdit* box = FSearchBox.Get(); box && !box->Text().empty()) box->SetText("");
    });
}

// [SECTION] Inspecting nodes

TNVCVDetailTab* TNVCVSentro::TabOf(const std::string& AKey) const {
    auto it = FComponentTabs.find(AKey);
    return it == FComponentTabs.end() ? nullptr : it->second.get();
}

// Finds the tab by the node's DBKey, so one component has one tab however it was reached. An
// existing tab is activated, and refreshed first if its item is out of date; otherwise a tab is
// created, provided the item has tools.
void TNVCVSentro::InspectNode(TTMSFNCTreeViewNode* ANode) {
    if (!ANode) {
        Log("Tree node not assigned for click actions");
        return;
    }
    auto* item = dynamic_cast<TNVSupportRepoCompRef*>(TNVCVNavTree::NodeData(ANode));
    if (!item) {
        Log("Data object not assigned for " + ANode->Text(TNVCVNavTree::ColText));
        return;
    }
    auto* app = dynamic_cast<TNVSAppReference*>(item);
    const std::string location = app ? app->AppName() : item->AppCompDisplayPath();
    Show(location);
    if (TNVCVDetailTab* tab = TabOf(ANode->DBKey())) {
        // Stays null when RepoComp raises; SameComponent then answers false and the tab is given
        // the new item and node.
        TNVSupportRepoCompRef* current = nullptr;
        try {
            current = tab->RepoComp();
        } catch (const Exception&) {
        }
        if (!SameComponent(current, item)) {
            tab->SetRepoComp(item);
            tab->SetTreeNode(ANode);
        }
        FPageDisp->ActivatePage(tab->TabItem());
        HighlightNode(ANode);
        return;
    }
    const size_t toolCount = item->Tools().size();
    Log("Inspector page added for " + location + ", Tool count" + IntToStr(static_cast<int>(toolCount)));
    // The status line already shows the location by now, so selecting an item without tools still
    // gives feedback although no page opens.
    if (toolCount == 0) return;
    auto tab = std::make_unique<TNVCVDetailTab>(item, FSentroProxy.get());
    tab->SetTreeNode(ANode);
    // Recorded while the item is certainly there; DetailPageClose later reads the path from here
    // instead of asking the item.
    FTabPaths[tab.get()] = item->AppCompRestorePath();
    TNVCVDetailTab* added = tab.get();
    // The map owns the tab and must hold it before AddSupPage: a page change raised while the page
    // is added then finds it through TabOf instead of building a second one.
    FComponentTabs.emplace(ANode->DBKey(), std::move(tab));
    FPageDisp->AddSupPage(added);
    HighlightNode(ANode);
}

// [SECTION] Tree and pane events

void TNVCVSentro::NodeClick(TObject*, TTMSFNCTreeViewNode* ANode) {
    if (TNVCVNavTree::NodeData(ANode)) InspectNode(ANode);
}

void TNVCVSentro::NodeSelected(TObject*, TTMSFNCTreeViewNode* ANode) {
    if (TNVCVNavTree::NodeData(ANode)) InspectNode(ANode);
}

// Lets the tree react to the tab first and only then reads the focused node. InspectNode runs only
// if that node is the tab's own, so a tab whose node did not get the focus cannot pull the pane
// over to another component.
void TNVCVSentro::DetailPageChange(TObject* Sender, TNVCVDetailTab* ATab) {
    if (!ATab) return;
    FTreeDisp->DetailTabChanged(Sender, ATab);
    TTMSFNCTreeView* tv = FTreeDisp->TV();
    TTMSFNCTreeViewNode* focused = tv ? tv->FocusedNode() : nullptr;
    if (!focused) {
        Log("Tab changed, but no node selected");
        return;
    }
    if (ATab->TreeNode() && ATab->TreeNode() == focused)
        InspectNode(focused);
    else
        Log("Selected node does not match tab, aborting actions");
}

// Brings the open tabs in line with a rebuilt tree. Each tab is looked up again by its component's
// hash and either moved to the node found or removed.
void TNVCVSentro::NodeReloaded(TObject*) {
    std::vector<std::string> keys;
    // The keys are copied because the loop erases from FComponentTabs, which would invalidate an
    // iterator standing on the erased entry.
    for (const auto& [key, tab] : FComponentTabs) keys.push_back(key);
    for (const std::string& key : keys) {
        Log("Checking tool tab " + key);
        TNVCVDetailTab* tab = TabOf(key);
        // The application's own tab is exempt, so a reload does not remove it.
        if (!tab || tab == FPageDisp->AppDetailTab()) continue;
        const std::string hash = tab->AppCompHash();
        const std::string caption = tab->TabItem() ? tab->TabItem()->Text() : key;
        // A destroyed component cannot be asked for its hash; its tab has nothing left to show.
        const bool gone = hash == "-2";
        if (gone) Log(caption + " tab component will not supply hash");
        // No component is assigned, which differs from a destroyed one: the tab stays open and
        // unchanged.
        if (hash == "###") {
            Log(caption + " tab component not assigned");
            continue;
        }
        TTMSFNCTreeViewNode* node = nullptr;
        if (gone || !FTreeDisp->NodeByDBKey(hash, node)) {
            Log("Node not found for component");
            // The order matters: if the pane raises its close event here, DetailPageClose still
            // needs a living tab and its entry in FTabPaths. Erasing from FComponentTabs destroys
            // the tab, so that comes last.
            FPageDisp->DelSupPage(tab);
            FTabPaths.erase(tab);
            FComponentTabs.erase(key);
            continue;
        }
        // DetailPageChange compares node pointers, so a tab still holding a node from before the
        // reload would not match the focused one.
        tab->SetTreeNode(node);
        if (auto* item = dynamic_cast<TNVSupportRepoCompRef*>(TNVCVNavTree::NodeData(node))) tab->SetRepoComp(item);
    }
    // The outline is worked out again from the selected node, as the node it was based on may have
    // been replaced.
    if (FHighlight && FHighlightOn) HighlightNode(FTreeDisp->TV() ? FTreeDisp->TV()->SelectedNode() : nullptr);
}

void TNVCVSentro::DetailPageAdd(TObject*, TNVCVDetailTab* ATab) {
    if (!ATab) return;
    // A path already in the list is not added twice, so reopening a restored inspector leaves the
    // list as it was.
    FOpenInspectors->Add(ATab->RepoComp()->AppCompRestorePath());
    SaveOpenInspectors();
}

void TNVCVSentro::DetailPageClose(TObject*, TNVCVDetailTab* ATab) {
    if (!ATab) return;
    // The item may have gone with a reload: the path it had when the tab was made stands for it.
    auto known = FTabPaths.find(ATab);
    const std::string path = known != FTabPaths.end() ? known->second : ATab->RepoComp()->AppCompRestorePath();
    int index = -1;
    // A path that is not in the list, such as that of the application page opened before these
    // events were bound, changes nothing and causes no save.
    if (!FOpenInspectors->Find(path, index)) return;
    FOpenInspectors->Delete(index);
    SaveOpenInspectors();
}

// [SECTION] Open inspectors

void TNVCVSentro::OpenInspectorsSetup() {
    // With reopening off, the add and close events stay unbound, so nothing is recorded. Switching
    // the option on later does not bind them.
    if (!SentroOptions()->ReOpenInspectors()) {
        Show("Inspectors Closed");
        return;
    }
    Show("Reopening inspectors");
    try {
        // Without a repository or session the file name stays empty, and RestoreInspectors then
        // returns without reading anything.
        if (FRepository && FRepository->Session())
            FOpenInspectorsFilename = TPath::Combine(FRepository->Session()->SupportSessionTempDir(), OpenInspectorsFileName);
    } catch (const Exception& e) {
        Log("Failed restore inspectors " + e.Message);
    }
    // Runs before the add event is bound: otherwise each restored page would add to the list being
    // walked and rewrite the file being restored.
    RestoreInspectors();
    FPageDisp->OnDetailPageClose.Bind(this, &TNVCVSentro::DetailPageClose, "DetailPageClose");
    FPageDisp->OnDetailPageAdd.Bind(this, &TNVCVSentro::DetailPageAdd, "DetailPageAdd");
}

void TNVCVSentro::RestoreInspectors() {
    try {
        if (!SentroOptions()->ReOpenInspectors() || !FOpenInspectors || FOpenInspectorsFilename.empty() ||
            !TFile::Exists(FOpenInspectorsFilename))
            return;
        FOpenInspectors->LoadFromFile(FOpenInspectorsFilename);
        for (int i = 0; i < FOpenInspectors->Count(); ++i) {
            const std::string line = FOpenInspectors->Strings(i);
            TTMSFNCTreeViewNode* node = nullptr;
            // A path with no node now is skipped but stays in the list, so the next save keeps it
            // and a later run can try again.
            if (!FTreeDisp->NodeByPath(line, node)) {
                Log("Restore failed " + line + " Inspector");
                continue;
            }
            Log("Restoring " + line + " Inspector node = " + node->Text(TNVCVNavTree::ColText) + ":" +
                node->Text(TNVCVNavTree::ColPath));
            FTreeDisp->ExpandToNode(node, true, true);
            InspectNode(node);
        }
    } catch (const Exception& e) {
        Log("Failed restore inspectors " + e.Message);
    }
}

// Rewrites the whole file at each change; the destructor does not save, so the file has to be
// current already. A failed write is logged and the list in memory is kept.
void TNVCVSentro::SaveOpenInspectors() {
    if (!SentroOptions()->ReOpenInspectors()) return;
    try {
        FOpenInspectors->SaveToFile(FOpenInspectorsFilename);
    } catch (const Exception& e) {
        Log("Failed to save Open Inspectors: " + e.Message);
    }
}

// [SECTION] Bookmark dialog

void TNVCVSentro::BookmarkClick(TObject*) {
    // Dialog and panel are built once and reused, which is why the panel is reset before each run.
    if (!FBookmarkDialog.Get()) {
        auto* dialog = new TTMSFNCTaskDialog(FOwner);
        FBookmarkDialog = dialog;
        auto* panel = new TNVCVBookmarkPanel(FOwner);
        FBookmarkPanel = panel;
        panel->SetSR(FRepository.get());
    }
    TTMSFNCTaskDialog* dialog = FBookmarkDialog.Get();
    TNVCVBookmarkPanel* panel = FBookmarkPanel.Get();
    panel->ResetBookmark();
    panel->SetWidth(dialog->MinDialogWidth());
    panel->SetHeight(250);
    dialog->SetInputType(titCustom);
    dialog->SetInputControl(panel);
    dialog->ScaleForPPI(FOwner->CurrentPPI());
    dialog->SetInstruction("Enter bookmark description here");
    dialog->SetCommonButtons({tcbOk, tcbCancel});
    dialog->SetTitle("Add Session Bookmark");
    dialog->OnDialogResult.Bind(this, &TNVCVSentro::BookmarkResult, "BookmarkResult");
    dialog->OnDialogClosed.Bind(this, &TNVCVSentro::BookmarkClosed, "BookmarkClosed");
    dialog->Execute();
}

// Only notes the button in the dialog's Tag; BookmarkClosed reads it after the dialog has closed
// and saves for mrOk alone, so Cancel stores nothing.
void TNVCVSentro::BookmarkResult(TObject*, int AModalResult) {
    if (TTMSFNCTaskDialog* dialog = FBookmarkDialog.Get()) dialog->SetTag(AModalResult);
}

void TNVCVSentro::BookmarkClosed(TObject*) {
    TTMSFNCTaskDialog* dialog = FBookmarkDialog.Get();
    if (dialog && dialog->Tag() == mrOk)
        if (TNVCVBookmarkPanel* panel = FBookmarkPanel.Get()) panel->SaveBookmark();
}

// [SECTION] Proxy

bool TNVSentroCVProxy::HashInTree(const std::string& ACompHashcode) const {
    TTMSFNCTreeViewNode* node = nullptr;
    // The node itself is not needed, only whether the lookup succeeds.
    return FSentroCV->TreeDisp()->NodeByDBKey(ACompHashcode, node);
}

void TNVSentroCVProxy::SwitchToHash(const std::string& ACompHashcode) {
    TTMSFNCTreeViewNode* node = nullptr;
    // The tree is expanded to the node before InspectNode runs, the same order RestoreInspectors
    // uses.
    if (!FSentroCV->TreeDisp()->NodeByDBKey(ACompHashcode, node)) return;
    FSentroCV->TreeDisp()->ExpandToNode(node, true, true);
    FSentroCV->InspectNode(node);
}

bool TNVSentroCVProxy::RepoRootByHash(const std::string& ACompHashcode, TNVSRepoRoot*& ARepoRoot) const {
    TNVCVNavTree* tree = FSentroCV->TreeDisp();
    TTMSFNCTreeViewNode* node = nullptr;
    TTMSFNCTreeViewNode* rootNode = nullptr;
    // ARepoRoot is written only when both lookups succeed. A root node whose data is of another
    // type then gives null and false.
    if (!tree->NodeByDBKey(ACompHashcode, node) || !tree->RepoRootNodeForChild(node, rootNode)) return false;
    ARepoRoot = dynamic_cast<TNVSRepoRoot*>(TNVCVNavTree::NodeData(rootNode));
    return ARepoRoot != nullptr;
}

void TNVSentroCVProxy::ReloadNodeByHash(const std::string& ACompHashcode) {
    TTMSFNCTreeViewNode* node = nullptr;
    if (!FSentroCV->TreeDisp()->NodeByDBKey(ACompHashcode, node)) {
        Log("node not found");
        return;
    }
    Log("reloading");
    FSentroCV->TreeDisp()->ReloadNodeChildren(node);
}
