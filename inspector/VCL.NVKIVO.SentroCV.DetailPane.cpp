/*
 * Shows each inspected component as a tab and fills the tab with a page for each inspect tool that
 * can be built. AddSupPage takes the tools from the tab's repository item, and AddToolPage turns
 * each descriptor into a tool instance that the tab then owns under its page. The outer page
 * carries its tab as data object, which is how the page control's handlers get from a page index
 * back to the tab and raise the pane's events. Controls belong to the owner component; the pane
 * and the tabs hold them weakly. SetDefaultPage needs a tab that AddSupPage has already given a
 * page.
 */
#include "inspector/VCL.NVKIVO.SentroCV.DetailPane.h"

#include "fnc/TMSFNCTreeView.h"
#include "inspector/VCL.NVKIVO.PluginTypes.h"
#include "model/VCL.NV.Logger.h"
#include "model/VCL.NVKIVO.Repository.h"

KIVO_IMPLEMENT_CLASS(TNVCVDetailTab, "VCL.NVKIVO.SentroCV")
KIVO_IMPLEMENT_CLASS(TNVCVDetailPane, "VCL.NVKIVO.SentroCV")

// [SECTION] Detail tab
// [SECTION] Detail pane: construction
// [SECTION] Detail pane: adding and removing tabs
// [SECTION] Detail pane: page control handlers

namespace {
void Log(const std::string& AMsg) {
    if (Logger) Logger->Debug(AMsg);
}
}  // namespace

// [SECTION] Detail tab

TNVCVDetailTab::TNVCVDetailTab(TNVSupportRepoCompRef* ARepoComp, TNVSentroCVProxy* ACVSentroProxy)
    : FRepoComp(ARepoComp), FCVSentroProxy(ACVSentroProxy) {
    // The component is referenced directly as well as through the item, so AppObject and
    // AppCompHash still answer after the item has been freed.
    FObject = ARepoComp ? ARepoComp->AppComponent() : nullptr;
}

TNVCVDetailTab::~TNVCVDetailTab() {
    FTools.clear();  // the instances first: they refer to their infos
    FInspectorTabs.clear();
}

TNVKIVOInspectorCVInfo* TNVCVDetailTab::AddInspectorCVInfo() {
    // The infos sit behind unique pointers, so the address handed out stays valid when the vector
    // grows for the next tool.
    FInspectorTabs.push_back(std::make_unique<TNVKIVOInspectorCVInfo>(FCVSentroProxy));
    return FInspectorTabs.back().get();
}

std::string TNVCVDetailTab::AppCompHash() const {
    // Assigned tells a reference that was never set from one whose target has gone; the second
    // case falls through to LostComponentHash.
    if (!FObject.Assigned()) return "###";
    const TComponent* component = FObject.Get();
    return IntToStr(component ? component->GetHashCode() : LostComponentHash);
}

std::string TNVCVDetailTab::TabDisplayName() const { return RepoComp()->AppCompDisplayName(); }

TNVSupportRepoCompRef* TNVCVDetailTab::RepoComp() const {
    TNVSupportRepoCompRef* item = FRepoComp.Get();
    if (!item) throw Exception("RepoComp invalid");
    return item;
}

void TNVCVDetailTab::SetRepoComp(TNVSupportRepoCompRef* AValue) {
    // A component that is gone can match nothing: two lost components share the hash -2.
    const TComponent* mine = FObject.Get();
    const TComponent* theirs = AValue ? AValue->AppComponent() : nullptr;
    // bothNil covers a tab made without a component: it accepts an item that also has none, but
    // not one whose component was lost. Otherwise both components must be alive with equal hashes,
    // so a tab on hash 4711 takes an item with 4711 and rejects one with 4712. The test comes
    // before any assignment, so a rejected item leaves the tab and its tools unchanged.
    const bool bothNil = !FObject.Assigned() && AValue && !AValue->AppComponentLost() && !theirs;
    const bool same = mine && theirs && mine->GetHashCode() == theirs->GetHashCode();
    if (!AValue || !(same || bothNil)) throw Exception("Hash code mis match, can not update repo reference");
    FRepoComp = AValue;
    for (auto& [page, tool] : FTools) tool->ToolInfoRebind(AValue);
}

TTMSFNCTreeViewNode* TNVCVDetailTab::TreeNode() const { return FTreeNode.Get(); }

void TNVCVDetailTab::SetTreeNode(TTMSFNCTreeViewNode* AValue) { FTreeNode = AValue; }

TNVCVToolInstance* TNVCVDetailTab::ToolOfPage(TTMSFNCPageControlPage* APage) const {
    auto it = FTools.find(APage);
    return it == FTools.end() ? nullptr : it->second.get();
}

// [SECTION] Detail pane: construction

TNVCVDetailPane::TNVCVDetailPane(TNVLayout* ALayout, TComponent* AOwner)
    : TNVCVDisplayBase(ALayout, AOwner), FPageHistory(std::make_unique<std::stack<int>>()) {
    auto* pc = new TTMSFNCPageControl(FOwner);  // owned by the display's owner
    FPC = pc;
    pc->SetParent(ALayout);
    pc->SetAlign(TNVAlign::GetAlign(TNVControlAlignment::caClient));
    pc->SetName("ClientMain");
    pc->SetCloseButtons(true);
    pc->SetCloseAction(ttcaHide);  // a closed tab keeps its tools and their state
    pc->OnBeforeClosePage.Bind(this, &TNVCVDetailPane::BeforeClosePage, "BeforeClosePage");
    pc->OnClosePage.Bind(this, &TNVCVDetailPane::ClosePage, "ClosePage");
    pc->OnChangePage.Bind(this, &TNVCVDetailPane::ChangePage, "ChangePage");
}

TNVCVDetailPane::~TNVCVDetailPane() {
    // The page control belongs to the window and may outlive the pane: it must not call back.
    if (TTMSFNCPageControl* pc = FPC.Get()) {
        pc->OnBeforeClosePage.Clear();
        pc->OnClosePage.Clear();
        pc->OnChangePage.Clear();
    }
}

void TNVCVDetailPane::SetSR(TNVSRepository* AValue) { TNVCVDisplayBase::SetSR(AValue); }

// [SECTION] Detail pane: adding and removing tabs

void TNVCVDetailPane::AddSupPage(TNVCVDetailTab* ASupTab) {
    // RepoComp raises here, before any page is made, when the item has gone. An item without tools
    // gets no page either.
    TNVSupportRepoCompRef* item = ASupTab->RepoComp();
    const std::vector<TNVSInspectToolBase*> tools = item->Tools();
    if (tools.empty()) {
        Log("No tools found to create tab");
        return;
    }
    TTMSFNCPageControl* pc = FPC.Get();
    if (!pc) return;
    TTMSFNCPageControlPage* page = pc->AddPage(ASupTab->TabDisplayName());
    ASupTab->SetTabItem(page);
    // Must be set before ActivatePage: ChangePage finds the tab through this data object and
    // raises no event for a page without one.
    page->SetDataObject(ASupTab);

    auto* tabControl = new TTMSFNCPageControl(FOwner);
    tabControl->SetParent(page->Container());
    tabControl->SetAlign(TNVAlign::GetAlign(TNVControlAlignment::caClient));
    ASupTab->SetTabControl(tabControl);

    for (TNVSInspectToolBase* tool : tools) AddToolPage(ASupTab, tool);

    // FDefaultPage starts at 0, so the first tab, at index 0, is not announced even before
    // SetDefaultPage has run; a tab at index 1 is.
    if (page->Index() != FDefaultPage && OnDetailPageAdd) OnDetailPageAdd(this, ASupTab);
    ActivatePage(page);
}

void TNVCVDetailPane::AddToolPage(TNVCVDetailTab* ASupTab, TNVSInspectToolBase* ATool) {
    auto* pluginTool = dynamic_cast<TNVKIVOPluginInspectTool*>(ATool);
    if (!pluginTool) {
        Log("Inspect Tool type check failed for " + ATool->ClassName());
        return;
    }
    TTMSFNCPageControl* tabControl = ASupTab->TabControl();
    TTMSFNCPageControlPage* page = tabControl->AddPage();
    try {
        TNVKIVOInspectorCVInfo* info = ASupTab->AddInspectorCVInfo();
        // The tool gets its page and repository from the info alone, so both must be filled in
        // before InitToolUI.
        info->ToolPage = page;
        info->Repository = SR();
        std::unique_ptr<TNVKIVOPluginToolInstance> instance = pluginTool->InitToolUI(info);
        if (!instance) throw Exception("Tool " + ATool->ClassName() + " created no instance");
        instance->Initialize();  // a tool constructed without Create still runs its initialisation
        // Read while the local pointer still owns the instance; the next line moves it into the
        // map and leaves the pointer empty.
        const std::string caption = instance->DisplayName();
        ASupTab->Tools()[page] = std::move(instance);
        page->SetText(caption);
    } catch (const ECVToolPageLayoutCreateException& e) {
        // This handler and the next must precede the std::exception one, which would otherwise
        // take their exceptions. They leave the page in place but without an entry in Tools, so
        // ToolOfPage gives nullptr for it.
        Log("Error Creating Layout for tool page : " + e.Message);
    } catch (const ECVToolInstanceCreateException& e) {
        Log("Error Creating Tool instance : " + e.Message);
    } catch (const std::exception& e) {
        // Does nothing when the tool was not registered yet; otherwise it frees the instance
        // before its page is removed.
        ASupTab->Tools().erase(page);
        tabControl->RemovePage(page->Index());
        Log("Error adding page : " + std::string(e.what()));
    }
}

void TNVCVDetailPane::DelSupPage(TNVCVDetailTab* ASupTab) {
    // Deleting nullptr does nothing, so a tab without an inner page control passes. The tool
    // instances are not freed here; they stay in the tab.
    delete ASupTab->TabControl();  // with it every tool page's controls
    TTMSFNCPageControlPage* page = ASupTab->TabItem();
    if (!page) return;
    const int index = page->Index();
    if (index != FDefaultPage && OnDetailPageClose) OnDetailPageClose(this, ASupTab);
    // The close handler may have removed the page, so the weak reference and the index are read
    // afresh instead of reusing the values from above.
    TTMSFNCPageControlPage* still = ASupTab->TabItem();
    if (still && FPC.Get()) FPC.Get()->RemovePage(still->Index());
}

void TNVCVDetailPane::ActivatePage(TTMSFNCPageControlPage* APage) {
    if (!APage) return;
    // A closed tab is only hidden, so it has to be shown again before it is made active.
    APage->SetVisible(true);
    if (TTMSFNCPageControl* pc = FPC.Get()) pc->SetActivePage(APage);
}

void TNVCVDetailPane::SetDefaultPage(TNVCVDetailTab* ASupTab) {
    TTMSFNCPageControlPage* page = ASupTab ? ASupTab->TabItem() : nullptr;
    if (!page) {
        Log("Default page not set: the tab has no page");
        return;
    }
    // This index drives the veto in BeforeClosePage and keeps the page out of the add and close
    // events.
    FDefaultPage = page->Index();
    page->SetCloseButton(false);
    FAppDetailTab = ASupTab;
}

// [SECTION] Detail pane: page control handlers

void TNVCVDetailPane::BeforeClosePage(TObject*, int APageIndex, TTMSFNCPageControlCloseAction& AAction) {
    if (APageIndex == FDefaultPage) AAction = ttcaNone;
}

void TNVCVDetailPane::ClosePage(TObject*, int APageIndex) {
    Log("close page  " + IntToStr(APageIndex));
    if (APageIndex == FDefaultPage || !OnDetailPageClose) return;
    TTMSFNCPageControl* pc = FPC.Get();
    if (!pc || APageIndex < 0 || APageIndex >= pc->PageCount()) return;
    if (auto* tab = dynamic_cast<TNVCVDetailTab*>(pc->Page(APageIndex)->DataObject())) OnDetailPageClose(this, tab);
}

// Pops until it meets a page that exists and is visible, and takes that entry off too; ChangePage
// pushes it again once the page becomes current. With 0, 2, 3 in the history and page 3 just
// hidden, 3 is dropped, 2 is returned and 0 remains. An exhausted history gives 0.
int TNVCVDetailPane::PreviousVisiblePage() {
    TTMSFNCPageControl* pc = FPC.Get();
    while (pc && !FPageHistory->empty()) {
        const int index = FPageHistory->top();
        FPageHistory->pop();
        if (index >= 0 && index < pc->PageCount() && pc->Page(index)->Visible()) return index;
    }
    return 0;
}

void TNVCVDetailPane::ChangePage(TObject* Sender, int, int ACurrentPageIndex) {
    int index = ACurrentPageIndex;
    // A negative index means that no page is current. The event then names the tab to go back to;
    // this method does not activate that page itself.
    if (index >= 0)
        FPageHistory->push(index);
    else
        index = PreviousVisiblePage();
    TTMSFNCPageControl* pc = FPC.Get();
    if (!pc || index < 0 || index >= pc->PageCount() || !OnDetailPageChange) return;
    if (auto* tab = dynamic_cast<TNVCVDetailTab*>(pc->Page(index)->DataObject())) OnDetailPageChange(Sender, tab);
}
