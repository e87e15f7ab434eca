// The right-hand region of the inspector window: a page control with one detail tab per inspected
// component (the first, the application's, cannot be closed), each holding one tool page per
// inspect tool of the component's repository item, in the item's Tools order.
#pragma once

#include <map>
#include <memory>
#include <stack>
#include <string>
#include <vector>

#include "fnc/TMSFNCPageControl.h"
#include "inspector/VCL.NVKIVO.SentroCV.ToolPage.h"

class TTMSFNCTreeViewNode;
class TNVCVDetailTab;

KIVO_EVENT_TYPE(TNVCVDetailPageChange, TObject*, TNVCVDetailTab*);
KIVO_EVENT_TYPE(TNVCVDetailPageClose, TObject*, TNVCVDetailTab*);
KIVO_EVENT_TYPE(TNVCVDetailPageAdd, TObject*, TNVCVDetailTab*);

// One inspected component: its repository item, the inner page control with the tool pages and
// the tool instances. The component, the item, the tree node and the pages are held weakly: one
// that has gone reads as nullptr (the component's hash as "-2"), never as freed memory.
class TNVCVDetailTab : public TObject {
    KIVO_CLASS(TNVCVDetailTab, TObject)
public:
    using TTools = std::map<TTMSFNCPageControlPage*, std::unique_ptr<TNVCVToolInstance>>;

    TNVCVDetailTab(TNVSupportRepoCompRef* ARepoComp, TNVSentroCVProxy* ACVSentroProxy);
    // Frees the tool instances, then the inspector infos; no control.
    ~TNVCVDetailTab() override;

    // A new info with the tab's proxy, owned by the tab.
    TNVKIVOInspectorCVInfo* AddInspectorCVInfo();
    // The inspected component's hash code in decimal; "-2" once it is gone, "###" without one.
    std::string AppCompHash() const;
    std::string TabDisplayName() const;
    // Raises Exception "RepoComp invalid" when there is no item (or it has been freed).
    TNVSupportRepoCompRef* RepoComp() const;
    // Moves the tab to a fresh item of the same component, and its tools to that item's
    // descriptors; raises Exception "Hash code mis match, can not update repo reference" (keeping
    // the old item) for an item of another component.
    void SetRepoComp(TNVSupportRepoCompRef* AValue);
    // The inspected component while it lives.
    TComponent* AppObject() const { return FObject.Get(); }
    TNVSentroCVProxy* CVSentroProxy() const { return FCVSentroProxy; }

    // The inner page control with the tool pages.
    TTMSFNCPageControl* TabControl() const { return FTabControl.Get(); }
    void SetTabControl(TTMSFNCPageControl* AValue) { FTabControl = AValue; }
    // The tool instance of each tool page.
    TTools& Tools() { return FTools; }
    const TTools& Tools() const { return FTools; }
    TNVCVToolInstance* ToolOfPage(TTMSFNCPageControlPage* APage) const;
    const std::vector<std::unique_ptr<TNVKIVOInspectorCVInfo>>& InspectorTabs() const { return FInspectorTabs; }
    // The component's navigation-tree node, or nullptr.
    TTMSFNCTreeViewNode* TreeNode() const;
    void SetTreeNode(TTMSFNCTreeViewNode* AValue);
    // The tab's page in the detail pane (its data object is the tab), or nullptr.
    TTMSFNCPageControlPage* TabItem() const { return FTabItem.Get(); }
    void SetTabItem(TTMSFNCPageControlPage* AValue) { FTabItem = AValue; }

private:
    TWeakRef<TComponent> FObject;
    TWeakRef<TNVSupportRepoCompRef> FRepoComp;
    std::vector<std::unique_ptr<TNVKIVOInspectorCVInfo>> FInspectorTabs;
    TNVSentroCVProxy* FCVSentroProxy;  // not owned
    TWeakRef<TTMSFNCPageControl> FTabControl;
    TTools FTools;
    TWeakRef<TTMSFNCTreeViewNode> FTreeNode;
    TWeakRef<TTMSFNCPageControlPage> FTabItem;
};

// The page control of detail tabs. Closing a tab hides it (tools and their state survive); the
// default page refuses to close. The pane remembers the pages in the order they became current, so
// that after a close the previous tab can come back (the controller makes it current, through the
// tree).
class TNVCVDetailPane : public TNVCVDisplayBase {
    KIVO_CLASS(TNVCVDetailPane, TNVCVDisplayBase)
public:
    TNVCVDetailPane(TNVLayout* ALayout, TComponent* AOwner);
    ~TNVCVDetailPane() override;

    void SetSR(TNVSRepository* AValue) override;

    // Adds a page for the tab, builds all its tool pages and shows it. A tool that fails keeps its
    // page without caption (initialisation or layout failure) or loses it (any other failure); the
    // others are built normally.
    void AddSupPage(TNVCVDetailTab* ASupTab);
    // Frees the tab's tool pages and removes its page (the tab itself is the caller's).
    void DelSupPage(TNVCVDetailTab* ASupTab);
    // Shows the page's tab again and makes the page current.
    void ActivatePage(TTMSFNCPageControlPage* APage);
    // The tab's page can no longer be closed.
    void SetDefaultPage(TNVCVDetailTab* ASupTab);

    TNVCVDetailTab* AppDetailTab() const { return FAppDetailTab; }
    TTMSFNCPageControl* PC() const { return FPC.Get(); }
    int DefaultPage() const { return FDefaultPage; }
    // Indices of the pages in the order they became current (latest on top).
    const std::stack<int>& PageHistory() const { return *FPageHistory; }

    TNVCVDetailPageChange OnDetailPageChange;
    TNVCVDetailPageClose OnDetailPageClose;
    TNVCVDetailPageAdd OnDetailPageAdd;

private:
    void AddToolPage(TNVCVDetailTab* ASupTab, TNVSInspectToolBase* ATool);
    void BeforeClosePage(TObject* Sender, int APageIndex, TTMSFNCPageControlCloseAction& AAction);
    void ClosePage(TObject* Sender, int APageIndex);
    void ChangePage(TObject* Sender, int APreviousPageIndex, int ACurrentPageIndex);
    int PreviousVisiblePage();

    TWeakRef<TTMSFNCPageControl> FPC;  // owned by the window, which may free it first
    int FDefaultPage = 0;
    std::unique_ptr<std::stack<int>> FPageHistory;
    TNVCVDetailTab* FAppDetailTab = nullptr;  // owned by the controller
};
