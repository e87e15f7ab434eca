// The navigation tree: the repository shown in the left region of the inspector window, the
// application on top, one branch per form or data module, and under each the labels and items of
// the repository. Every component node carries its item as data object and its hash code (decimal)
// as key, so the rest of the inspector finds nodes by hash code or by restore path.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "fnc/TMSFNCTreeView.h"
#include "inspector/VCL.NVKIVO.CV.Types.h"
#include "vcl/Menus.h"

class TNVCVDetailTab;
class TNVSRepoBase;
class TNVSRepoRoot;
class TNVSupportRepoCompRef;

KIVO_EVENT_TYPE(TNVCVNodeSelected, TObject*, TTMSFNCTreeViewNode*);
KIVO_EVENT_TYPE(TNVCVNodeReloaded, TObject*);

class TNVCVNavTree : public TNVCVDisplayBase {
    KIVO_CLASS(TNVCVNavTree, TNVCVDisplayBase)
public:
    static constexpr int ColText = 0;  // "Components to Inspect": the node's display text
    static constexpr int ColPath = 1;  // "Component path" (hidden): the restore path

    // Builds the tree control ("NavTree") and its popup menu, both owned by AOwner.
    TNVCVNavTree(TNVLayout* ALayout, TComponent* AOwner);
    // The controls belong to the owner; they stop calling back here.
    ~TNVCVNavTree() override;

    // Adds the application node and one branch per root of SR (it does not clear what is there).
    void LoadTreeFromModel();
    // The first node in tree order whose key is exactly AKey; false (and nullptr) when none.
    bool NodeByDBKey(const std::string& AKey, TTMSFNCTreeViewNode*& ANode) const;
    // The first node in tree order whose restore path matches without regard to case.
    bool NodeByPath(const std::string& AComponentPath, TTMSFNCTreeViewNode*& ANode) const;
    // The node of a root, or the ancestor of AChildNode right below the application node.
    bool RepoRootNodeForChild(TTMSFNCTreeViewNode* AChildNode, TTMSFNCTreeViewNode*& ARepoRootNode) const;
    // Removes any filter, expands the ancestors of ADestNode, then scrolls it to the middle of the
    // view (when it is out of view) and selects it (raising no click).
    void ExpandToNode(TTMSFNCTreeViewNode* ADestNode, bool AScrollToNode, bool ASelectNode);
    // Makes the tree follow a detail tab: finds its node, stores it in the tab, shows and selects it.
    void DetailTabChanged(TObject* Sender, TNVCVDetailTab* ADetailTab);
    // Rebuilds a component node's children from the current state of its item, sorted (no event);
    // the application node's children are one branch per root of SR, as a load makes them.
    void ReloadNodeChildren(TTMSFNCTreeViewNode* ANode);
    // "Refresh": replaces a form's or data module's root by a fresh one and its branch by a new last
    // child of the application node (its own children sorted as a load sorts them); raises
    // OnNodeReloaded. Exception "Incorrect type for refresh"
    // for a node that is neither.
    void ReloadRoot(TTMSFNCTreeViewNode* ANode);

    // The node's data object while it lives (a branch reload frees the items of the old branch);
    // nullptr for nodes without one.
    static TObject* NodeData(const TTMSFNCTreeViewNode* ANode);
    // Brace mark-up: with both "}" and "{" in the text, "}" opens dark red and "{" closes it.
    static std::string BraceMarkup(const std::string& AText);

    TTMSFNCTreeViewNode* AppNode() const { return FAppNode.Get(); }
    // The node the mouse last entered: the subject of the popup menu.
    TTMSFNCTreeViewNode* MouseOverNode() const { return FMouseOverNode.Get(); }
    TTMSFNCTreeView* TV() const { return FTV.Get(); }
    TPopupMenu* PopupMenu() const { return FPM.Get(); }
    // The popup item with that caption ("ShowPath", "Go To Active", "Refresh"), or nullptr.
    TMenuItem* PopOption(const std::string& ACaption) const;

    // Search: shows the nodes whose name, class name or restore path contains AText without
    // regard to case, with their ancestors; the rest is hidden. Empty shows every node again. It
    // works beside the column filter.
    void SearchSet(const std::string& AText);
    const std::string& SearchText() const { return FSearchText; }
    // The first node in tree order that the search matches, or nullptr.
    TTMSFNCTreeViewNode* FirstSearchMatch() const;
    bool SearchMatches(const TTMSFNCTreeViewNode* ANode) const;

    TNVCVNodeSelected OnNodeSelected;
    TNVCVNodeReloaded OnNodeReloaded;
    // The pointer entered a node's row (nullptr: it left the rows).
    TNVCVNodeSelected OnNodeHovered;
    // The search was dropped to show a node it hid.
    TNotifyEvent OnSearchCleared;

private:
    // The branch's node, or nullptr when even that failed.
    TTMSFNCTreeViewNode* AddRootBranch(TNVSRepoRoot* ARoot);
    void AddLabelNodes(TNVSRepoBase* AObject, TTMSFNCTreeViewNode* AParent);
    void AddItemNodes(const std::vector<TNVSupportRepoCompRef*>& AItems, TTMSFNCTreeViewNode* AParent);
    TTMSFNCTreeViewNode* AddNode(TTMSFNCTreeViewNode* AParent, const std::string& AText, const std::string& APath,
                                 TObject* AData, const std::string& AKey);
    void NodeMouseEnter(TObject* Sender, TTMSFNCTreeViewNode* ANode);
    void NodeMouseLeave(TObject* Sender, TTMSFNCTreeViewNode* ANode);
    const std::string& SearchHaystack(const TTMSFNCTreeViewNode* ANode) const;
    void PopupMenuPopup(TObject* Sender);
    void MenuItemClick(TObject* Sender);
    void FilterSelect(TObject* Sender, int AColumn, const std::string& ACondition);
    void GoToActive(TNVSupportRepoCompRef* AItem);

    TWeakRef<TTMSFNCTreeViewNode> FMouseOverNode;
    TWeakRef<TPopupMenu> FPM;
    std::unordered_map<std::string, TWeakRef<TMenuItem>> FPopOptions;
    TWeakRef<TTMSFNCTreeViewNode> FAppNode;
    TWeakRef<TTMSFNCTreeView> FTV;
    std::string FSearchText;  // lower case
    // Per node: lower-case name, class name and path; built when a search starts, dropped whenever
    // nodes are added or removed.
    mutable std::unordered_map<const TTMSFNCTreeViewNode*, std::string> FSearchIndex;
};
