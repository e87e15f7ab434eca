/*
 * Fills a two-column tree view from the repository and answers the mouse, the popup menu and the
 * search on it. A load adds the application node and then one branch per root, in which two
 * methods for labels and items call each other down the hierarchy. Control events reach the
 * handlers bound in the constructor, and the popup menu acts on the node the pointer last entered.
 * Controls and nodes are held through weak references, since the tree control can be freed before
 * this object. Search text is cached by node address, so code that adds or removes nodes has to
 * clear that cache.
 */
#include "inspector/VCL.NVKIVO.SentroCV.NavTree.h"

#include "inspector/VCL.NVKIVO.SentroCV.DetailPane.h"
#include "model/VCL.NV.Logger.h"
#include "model/VCL.NV.SupportProvider.h"
#include "model/VCL.NVKIVO.Repository.h"
#include "vcl/DataModule.h"
#include "vcl/Forms.h"

KIVO_IMPLEMENT_CLASS(TNVCVNavTree, "VCL.NVKIVO.SentroCV")

// [SECTION] Helpers
// [SECTION] Construction
// [SECTION] Loading from the model
// [SECTION] Finding and showing nodes
// [SECTION] Reloading
// [SECTION] Mouse and popup menu
// [SECTION] Search

// [SECTION] Helpers

namespace {
constexpr int PopShowPath = 0;
constexpr int PopGoToActive = 1;
constexpr int PopRefresh = 2;
// Indexed by the three constants above, which are also the menu items' tags: order and values must
// change together. The captions double as lookup keys for PopOption.
constexpr const char* PopCaptions[] = {"ShowPath", "Go To Active", "Refresh"};
constexpr int FilterDropDownWidth = 220;

void Log(const std::string& AMsg) {
    if (Logger) Logger->Debug(AMsg);
}

// The one place where a hash code becomes a node key. Nodes are stored and looked up with the same
// decimal text, so 1234 is found as "1234".
std::string KeyOf(int32_t AHash) { return IntToStr(AHash); }
}  // namespace

// Text with only one kind of brace comes back unchanged: "a}b" stays "a}b", while in "a}b{c" the
// "}" becomes the opening font tag and the "{" the closing one, which leaves b coloured.
std::string TNVCVNavTree::BraceMarkup(const std::string& AText) {
    if (AText.find('}') == std::string::npos || AText.find('{') == std::string::npos) return AText;
    std::string out;
    for (char c : AText) {
        if (c == '}')
            out += "<FONT color=\"#800000\">";
        else if (c == '{')
            out += "</FONT>";
        else
            out += c;
    }
    return out;
}

// Callers can pass the result straight to dynamic_cast: a null node, a label node and a node whose
// object has been freed all give nullptr, and the cast keeps it so.
TObject* TNVCVNavTree::NodeData(const TTMSFNCTreeViewNode* ANode) {
    if (!ANode || !ANode->DataObject()) return nullptr;
    // The node keeps the object's identity beside the pointer: a freed item is never touched.
    const auto id = static_cast<int32_t>(ANode->DataInteger());
    return ObjectRegistry::IsAlive(id, ANode->DataObject()) ? ANode->DataObject() : nullptr;
}

TMenuItem* TNVCVNavTree::PopOption(const std::string& ACaption) const {
    auto it = FPopOptions.find(ACaption);
    return it == FPopOptions.end() ? nullptr : it->second.Get();
}

// [SECTION] Construction

TNVCVNavTree::TNVCVNavTree(TNVLayout* ALayout, TComponent* AOwner) : TNVCVDisplayBase(ALayout, AOwner) {
    auto* tv = new TTMSFNCTreeView(FOwner);  // owned by the display's owner
    FTV = tv;
    tv->SetParent(ALayout);
    tv->SetAlign(TNVAlign::GetAlign(TNVControlAlignment::caClient));
    tv->SetName("NavTree");
    auto* pm = new TPopupMenu(FOwner);
    FPM = pm;

    // The update bracket covers the whole set-up. The columns must be added in this order, because
    // ColText (0) and ColPath (1) address them by position.
    tv->BeginUpdate();
    tv->ClearNodeList();
    tv->ClearColumns();
    tv->ClearNodes();
    TTMSFNCTreeViewColumn* text = tv->Columns()->Add();
    text->SetText("Components to Inspect");
    text->Filtering()->SetEnabled(true);
    TTMSFNCTreeViewColumn* path = tv->Columns()->Add();
    path->SetText("Component path");
    path->SetVisible(false);
    tv->OnNodeMouseEnter.Bind(this, &TNVCVNavTree::NodeMouseEnter, "NodeMouseEnter");
    tv->OnNodeMouseLeave.Bind(this, &TNVCVNavTree::NodeMouseLeave, "NodeMouseLeave");
    tv->SetPopupMenu(pm);
    pm->OnPopup.Bind(this, &TNVCVNavTree::PopupMenuPopup, "PopupMenuPopup");
    // The loop variable serves both as index into PopCaptions and as the tag that MenuItemClick
    // switches on, so a new entry needs a constant, a caption and a case there.
    for (int tag = PopShowPath; tag <= PopRefresh; ++tag) {
        auto* item = new TMenuItem(pm);  // owned by the menu
        item->SetCaption(PopCaptions[tag]);
        item->SetTag(tag);
        item->OnClick.Bind(this, &TNVCVNavTree::MenuItemClick, "MenuItemClick");
        pm->Items()->Add(item);
        FPopOptions.emplace(PopCaptions[tag], item);
    }
    tv->EndUpdate();

    tv->OnFilterSelect.Bind(this, &TNVCVNavTree::FilterSelect, "FilterSelect");
    text->Filtering()->SetDropDownWidth(FilterDropDownWidth);
    tv->SetShowHint(true);
}

// The references are tested because the owner may already have freed the controls. If they live
// on, each callback has to go, and so does the node filter: its closure holds a plain pointer to
// this object.
TNVCVNavTree::~TNVCVNavTree() {
    if (TTMSFNCTreeView* tv = FTV.Get()) {
        tv->OnNodeMouseEnter.Clear();
        tv->OnNodeMouseLeave.Clear();
        tv->SetNodeFilter(nullptr);
        tv->OnFilterSelect.Clear();
    }
    if (TPopupMenu* pm = FPM.Get()) {
        pm->OnPopup.Clear();
        for (auto& [caption, item] : FPopOptions)
            if (TMenuItem* live = item.Get()) live->OnClick.Clear();
    }
}

// [SECTION] Loading from the model

TTMSFNCTreeViewNode* TNVCVNavTree::AddNode(TTMSFNCTreeViewNode* AParent, const std::string& AText, const std::string& APath,
                                           TObject* AData, const std::string& AKey) {
    // Data object and object id are set as a pair, because NodeData compares both to tell whether
    // the object still lives. Without AData neither is set and NodeData answers nullptr.
    TTMSFNCTreeViewNode* node = FTV.Get()->AddNode(AParent);
    node->SetText(ColText, AText);
    node->SetText(ColPath, APath);
    if (AData) {
        node->SetDataObject(AData);
        node->SetDataInteger(AData->ObjectId());
    }
    node->SetDBKey(AKey);
    return node;
}

void TNVCVNavTree::LoadTreeFromModel() {
    FSearchIndex.clear();  // nodes come and go: a freed node's address may be reused
    TTMSFNCTreeView* tv = FTV.Get();
    TNVSRepository* repo = SR();
    if (!tv || !repo) return;
    tv->BeginUpdate();
    TNVSAppReference* app = repo->AppRef();
    TTMSFNCTreeViewNode* appNode = AddNode(nullptr, app->AppName(), "", app, KeyOf(app->AppCompHash()));
    // Must be stored before the roots are added: AddRootBranch takes its parent node from
    // FAppNode.
    FAppNode = appNode;
    for (TNVSRepoRoot* root : repo->Roots()) AddRootBranch(root);
    tv->ExpandNode(appNode, false);
    // Sorted once after the branches are complete, so the order in which roots and items were
    // added does not matter.
    tv->Sort(ColText, true, false, nsmAscending);
    tv->EndUpdate();
}

// A failure in one root is logged and the load goes on with the next. Name and node are declared
// outside the try block: the log can give the name if it was read, and a node that was already
// added is still returned with whatever children it got.
TTMSFNCTreeViewNode* TNVCVNavTree::AddRootBranch(TNVSRepoRoot* ARoot) {
    std::string name;
    TTMSFNCTreeViewNode* node = nullptr;
    try {
        name = ARoot->DisplayName();
        node = AddNode(FAppNode.Get(), name, ARoot->AppCompRestorePath(), ARoot, KeyOf(ARoot->AppCompHash()));
        AddLabelNodes(ARoot, node);
        AddItemNodes(ARoot->Items(), node);
    } catch (const std::exception&) {
        Log("Loading Tree Root failed for :" + name);
    }
    return node;
}

// Label nodes get only a display text: no path, key or data object. They are therefore not found
// by hash code and do not match a search themselves, though the items below them can.
void TNVCVNavTree::AddLabelNodes(TNVSRepoBase* AObject, TTMSFNCTreeViewNode* AParent) {
    try {
        for (TNVSRepoLabel* label : AObject->Labels()) {
            if (!label) continue;
            TTMSFNCTreeViewNode* node = FTV.Get()->AddNode(AParent);
            node->SetText(ColText, label->Text1());
            if (label->ItemCount() > 0) AddItemNodes(label->Items(), node);
        }
    } catch (const std::exception& e) {
        Log("error loading labels:" + AParent->Text(ColText) + " error=" + e.what());
    }
}

// Recurses through AddLabelNodes and itself until an item has neither labels nor children. Each
// level catches its own exceptions, so a failure deep down ends the list it occurred in, while the
// levels above carry on with their next entry.
void TNVCVNavTree::AddItemNodes(const std::vector<TNVSupportRepoCompRef*>& AItems, TTMSFNCTreeViewNode* AParent) {
    try {
        for (TNVSupportRepoCompRef* item : AItems) {
            if (!item) {
                Log(AParent->Text(ColText) + " path=" + AParent->Text(ColPath) + " null object found adding sub component");
                continue;
            }
            // Only item texts go through BraceMarkup; root names and label texts are shown as they
            // are.
            TTMSFNCTreeViewNode* node =
                AddNode(AParent, BraceMarkup(item->Text1()), item->AppCompRestorePath(), item, KeyOf(item->AppCompHash()));
            AddLabelNodes(item, node);
            if (item->ItemCount() > 0) AddItemNodes(item->Items(), node);
        }
    } catch (const std::exception&) {
        Log("Loading Tree Items failed for :" + AParent->Text(ColText));
    }
}

// [SECTION] Finding and showing nodes

bool TNVCVNavTree::NodeByDBKey(const std::string& AKey, TTMSFNCTreeViewNode*& ANode) const {
    TTMSFNCTreeView* tv = FTV.Get();
    // ANode is overwritten in either case, so a caller's earlier value does not survive a failed
    // lookup. NodeByPath behaves the same way.
    ANode = tv ? tv->FindNodeByDBKey(AKey) : nullptr;
    return ANode != nullptr;
}

bool TNVCVNavTree::NodeByPath(const std::string& AComponentPath, TTMSFNCTreeViewNode*& ANode) const {
    TTMSFNCTreeView* tv = FTV.Get();
    ANode = tv ? tv->FindNodeByText(ColPath, AComponentPath, false) : nullptr;
    return ANode != nullptr;
}

// Leaves ARepoRootNode untouched when it returns false, unlike the two lookups above.
bool TNVCVNavTree::RepoRootNodeForChild(TTMSFNCTreeViewNode* AChildNode, TTMSFNCTreeViewNode*& ARepoRootNode) const {
    if (!AChildNode) return false;
    if (dynamic_cast<TNVSRepoRoot*>(NodeData(AChildNode))) {
        ARepoRootNode = AChildNode;
        return true;
    }
    const TTMSFNCTreeViewNode* app = FAppNode.Get();
    // Without an application node the climb below would compare parents with nullptr and take a
    // top-level node for a root.
    if (!app || AChildNode == app) return false;
    // Goes by position, so it also works for label nodes and nodes whose object is gone. With
    // application, Form1, Panel1 and Button1 nested in that order, Button1 climbs past Panel1 and
    // stops at Form1, whose parent is the application. A node outside that subtree runs off the
    // top and ends as nullptr.
    TTMSFNCTreeViewNode* node = AChildNode;
    while (node && node->Parent() != app) node = node->Parent();
    if (!node) return false;
    ARepoRootNode = node;
    return true;
}

void TNVCVNavTree::ExpandToNode(TTMSFNCTreeViewNode* ADestNode, bool AScrollToNode, bool ASelectNode) {
    TTMSFNCTreeView* tv = FTV.Get();
    if (!tv || !ADestNode) return;
    tv->RemoveFilters();
    // The search is dropped only if the node is both hidden and no match. An ancestor of a match
    // is shown without matching, and the search then stays. SearchSet runs before the event, so
    // listeners already read an empty SearchText.
    if (!FSearchText.empty() && !tv->IsNodeVisible(ADestNode) && !SearchMatches(ADestNode)) {
        SearchSet("");
        OnSearchCleared(this);
    }
    // Starts at the parent: the node's own children stay expanded or collapsed as they were.
    for (TTMSFNCTreeViewNode* p = ADestNode->Parent(); p; p = p->Parent()) tv->ExpandNode(p, false);
    if (AScrollToNode) tv->ScrollToNode(ADestNode, true, tvnspMiddle);
    if (ASelectNode) tv->SelectNode(ADestNode);
}

void TNVCVNavTree::DetailTabChanged(TObject*, TNVCVDetailTab* ADetailTab) {
    if (!ADetailTab) return;
    TTMSFNCTreeViewNode* node = nullptr;
    const bool found = NodeByDBKey(ADetailTab->AppCompHash(), node);
    // Stored even when nothing was found, so that the tab does not keep pointing at a node from an
    // earlier lookup.
    ADetailTab->SetTreeNode(node);
    if (found) ExpandToNode(node, true, true);
}

// [SECTION] Reloading

void TNVCVNavTree::ReloadRoot(TTMSFNCTreeViewNode* ANode) {
    FSearchIndex.clear();  // nodes come and go: a freed node's address may be reused
    TObject* data = NodeData(ANode);
    auto* form = dynamic_cast<TNVSRepoForm*>(data);
    auto* module = dynamic_cast<TNVSRepoDataModule*>(data);
    TComponent* component = form ? form->AppComponent() : module ? module->AppComponent() : nullptr;
    // A root whose form or data module is gone cannot be rebuilt either.
    const bool kindMatches = (form && dynamic_cast<TCustomForm*>(component)) || (module && dynamic_cast<TDataModule*>(component));
    // Thrown before the repository or the tree is touched, so a refused refresh leaves the old
    // branch in place.
    if (!kindMatches) throw Exception("Incorrect type for refresh");
    TTMSFNCTreeView* tv = FTV.Get();
    // The repository frees the old root here, so data, form and module must not be used from this
    // line on. ANode is still valid and is removed next.
    TNVSRepoRoot* fresh = SR()->ReloadRepoRoot(static_cast<TNVSRepoRoot*>(data));
    tv->BeginUpdate();
    tv->RemoveNode(ANode);
    tv->EndUpdate();
    // Cleared a second time: an active search filter may run while the old branch is being removed
    // and fill the index again, and a new node could then get the address of a removed one.
    FSearchIndex.clear();
    tv->BeginUpdate();
    // When the branch could not be built there is nothing to sort, but OnNodeReloaded is raised
    // all the same, since the old branch has gone.
    if (TTMSFNCTreeViewNode* branch = AddRootBranch(fresh)) tv->SortNode(branch, ColText, true, false, nsmAscending);
    tv->EndUpdate();
    OnNodeReloaded(tv);
}

void TNVCVNavTree::ReloadNodeChildren(TTMSFNCTreeViewNode* ANode) {
    FSearchIndex.clear();  // nodes come and go: a freed node's address may be reused
    auto* item = dynamic_cast<TNVSupportRepoCompRef*>(NodeData(ANode));
    TTMSFNCTreeView* tv = FTV.Get();
    // Label nodes carry no item and are left as they are.
    if (!item || !tv) return;
    // Children are removed from the last to the first, until the count reaches zero.
    tv->BeginUpdate();
    while (ANode->GetChildCount() > 0) tv->RemoveNode(ANode->Nodes()->Items(ANode->GetChildCount() - 1));
    if (ANode == FAppNode.Get()) {
        // The application's children are the roots' branches, as a load builds them; each node is
        // bound to the root that a later refresh replaces together with its branch.
        if (TNVSRepository* repo = SR())
            for (TNVSRepoRoot* root : repo->Roots()) AddRootBranch(root);
    } else {
        AddLabelNodes(item, ANode);
        if (item->ItemCount() > 0) AddItemNodes(item->Items(), ANode);
    }
    tv->SortNode(ANode, ColText, true, false, nsmAscending);
    tv->EndUpdate();
}

// [SECTION] Mouse and popup menu

void TNVCVNavTree::FilterSelect(TObject*, int, const std::string&) {
    // Expands the tree after a column filter is chosen, so that hits inside collapsed branches
    // come into view.
    if (TTMSFNCTreeView* tv = FTV.Get()) tv->ExpandAll();
}

void TNVCVNavTree::NodeMouseLeave(TObject*, TTMSFNCTreeViewNode*) {
    // Moving from one row straight to another also raises a leave. The nullptr is reported only
    // when no row is hovered, which spares listeners a false "nothing hovered" in between.
    if (!FTV.Get() || !FTV.Get()->HoveredNode()) OnNodeHovered(FTV.Get(), nullptr);
}

void TNVCVNavTree::NodeMouseEnter(TObject*, TTMSFNCTreeViewNode* ANode) {
    // Not reset when the pointer leaves, because the popup menu still needs the node while the
    // pointer is over the menu.
    FMouseOverNode = ANode;
    OnNodeHovered(FTV.Get(), ANode);
    TObject* data = NodeData(ANode);
    if (TMenuItem* goToActive = PopOption(PopCaptions[PopGoToActive]))
        goToActive->SetVisible(dynamic_cast<TNVSRepoForm*>(data) != nullptr);
    if (auto* item = dynamic_cast<TNVSupportRepoCompRef*>(data)) FTV.Get()->SetHint(item->AppCompRestorePath());
}

void TNVCVNavTree::PopupMenuPopup(TObject*) {
    auto* form = dynamic_cast<TNVSRepoForm*>(NodeData(FMouseOverNode.Get()));
    TMenuItem* goToActive = PopOption(PopCaptions[PopGoToActive]);
    if (!form || !goToActive) return;
    // The form's item can outlive the form it describes, so asking for the active component may
    // throw; that is logged and the menu still opens.
    try {
        if (!form->HasActive()) return;
        TTMSFNCTreeViewNode* node = nullptr;
        if (NodeByDBKey(KeyOf(form->ActiveHash()), node)) {
            goToActive->SetEnabled(true);
        } else {
            goToActive->SetEnabled(false);
            goToActive->SetHint("Needs refresh");
        }
    } catch (const std::exception& e) {
        Log(std::string("Go To Active not available: ") + e.what());  // the form has gone
    }
}

void TNVCVNavTree::MenuItemClick(TObject* Sender) {
    Log("Pop Menu Item clicked");
    auto* menuItem = dynamic_cast<TMenuItem*>(Sender);
    TTMSFNCTreeViewNode* node = FMouseOverNode.Get();
    auto* item = dynamic_cast<TNVSupportRepoCompRef*>(NodeData(node));
    if (!menuItem || !item) return;
    switch (menuItem->Tag()) {
        case PopShowPath: Log("path for object = " + item->AppCompPath()); break;
        case PopGoToActive: GoToActive(item); break;
        case PopRefresh:
            // ReloadRoot throws for other kinds of node, so they are filtered out here and Refresh
            // does nothing on them. After the call both node and item are gone and must not be
            // used.
            if (dynamic_cast<TNVSRepoForm*>(item) || dynamic_cast<TNVSRepoDataModule*>(item)) ReloadRoot(node);
            break;
        default: break;
    }
}

void TNVCVNavTree::GoToActive(TNVSupportRepoCompRef* AItem) {
    Log("Go To Active");
    auto* form = dynamic_cast<TNVSRepoForm*>(AItem);
    if (!form || !form->HasActive()) return;
    TTMSFNCTreeViewNode* node = nullptr;
    if (!NodeByDBKey(KeyOf(form->ActiveHash()), node)) {
        Log("Active not not in tree, rediscover");
        return;
    }
    TTMSFNCTreeView* tv = FTV.Get();
    tv->BeginUpdate();
    tv->ClearNodeList();
    tv->RemoveFilters();
    tv->EndUpdate();
    ExpandToNode(node, true, true);
    // Raised by hand, because selecting through ExpandToNode raises no click that would tell
    // listeners about the new node.
    OnNodeSelected(tv, node);
}

// [SECTION] Search

namespace {
// Changes only the letters A to Z and leaves other bytes alone, so multi-byte characters stay
// intact but compare with regard to case. Haystack and search text both pass through it.
std::string Lower(std::string AText) {
    for (char& c : AText)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return AText;
}
}  // namespace

// The three parts are separated by line breaks so that a hit cannot span two of them: name "ab"
// and class "cd" do not match "bc". Nodes without a live item get an empty entry, which is cached
// too. The returned reference holds until the index is cleared, as inserting into an unordered_map
// does not move its elements.
const std::string& TNVCVNavTree::SearchHaystack(const TTMSFNCTreeViewNode* ANode) const {
    auto it = FSearchIndex.find(ANode);
    if (it != FSearchIndex.end()) return it->second;
    std::string text;
    if (auto* item = dynamic_cast<TNVSupportRepoCompRef*>(NodeData(ANode))) {
        const TComponent* component = item->AppComponent();
        text = Lower(ANode->PlainText(ColText)) + '\n' + (component ? Lower(component->ClassName()) : std::string()) + '\n' +
               Lower(ANode->Text(ColPath));
    }
    return FSearchIndex.emplace(ANode, std::move(text)).first->second;
}

bool TNVCVNavTree::SearchMatches(const TTMSFNCTreeViewNode* ANode) const {
    // With no search running everything matches, label nodes included; the empty haystack counts
    // only once there is a text.
    if (FSearchText.empty()) return true;
    const std::string& haystack = SearchHaystack(ANode);
    return !haystack.empty() && haystack.find(FSearchText) != std::string::npos;
}

void TNVCVNavTree::SearchSet(const std::string& AText) {
    TTMSFNCTreeView* tv = FTV.Get();
    if (!tv) return;
    const std::string text = Lower(Trim(AText));
    // Nothing to do if the text is the same and the tree's filter agrees with it. The second test
    // lets the same text be applied again after the filter was lost. "  Button " and "button"
    // count as the same text.
    if (text == FSearchText && tv->HasNodeFilter() == !text.empty()) return;
    if (FSearchText.empty()) FSearchIndex.clear();  // a new search: the nodes may have changed since the last
    // Set before the filter is installed, because SearchMatches reads the text from this field and
    // not from the closure. The index is kept while a search is refined, say from "bu" to "but".
    FSearchText = text;
    tv->BeginUpdate();
    if (text.empty()) {
        tv->SetNodeFilter(nullptr);
    } else {
        tv->SetNodeFilter([this](const TTMSFNCTreeViewNode* ANode) { return SearchMatches(ANode); });
        tv->ExpandAll();  // matches inside collapsed branches must be seen
    }
    tv->EndUpdate();
}

TTMSFNCTreeViewNode* TNVCVNavTree::FirstSearchMatch() const {
    TTMSFNCTreeView* tv = FTV.Get();
    TTMSFNCTreeViewNode* found = nullptr;
    // An empty search has no first match, although SearchMatches would accept any node.
    if (!tv || FSearchText.empty()) return nullptr;
    // The callback returns true to go on and false to stop, so the walk ends at the first hit.
    tv->IterateNodes([&](TTMSFNCTreeViewNode* ANode) {
        if (!SearchMatches(ANode)) return true;
        found = ANode;
        return false;
    });
    return found;
}
