// Index
// [SECTION] Construction
// [SECTION] Display list (structure changes)
// [SECTION] Structure
// [SECTION] Traversal
// [SECTION] Expanding
// [SECTION] Selection and scrolling
// [SECTION] Filter
// [SECTION] User actions
#include "fnc/TMSFNCTreeView.h"

#include <QScrollBar>
#include <algorithm>
#include <set>

#include "fnc/TMSFNCPersistence.h"
#include "fnc/TMSFNCTreeViewWidget.h"
#include "vcl/Clipbrd.h"
#include "vcl/QtBridge.h"

// [SECTION] Construction

KIVO_BEGIN_CLASS(TTMSFNCTreeView, "VCL.TMSFNCTreeView")
    c.Default("TabStop", true);
    KIVO_PROP(Columns);
    KIVO_PROP(Interaction);
    KIVO_PROP(Nodes);
    KIVO_PROP(NodesAppearance);
    KIVO_PROP_FIELD(OnAfterCheckNode);
    KIVO_PROP_FIELD(OnAfterCollapseNode);
    KIVO_PROP_FIELD(OnAfterExpandNode);
    KIVO_PROP_FIELD(OnAfterSelectNode);
    KIVO_PROP_FIELD(OnAfterUnCheckNode);
    KIVO_PROP_FIELD(OnFilterSelect);
    KIVO_PROP_FIELD(OnNodeClick);
    KIVO_PROP_FIELD(OnNodeDblClick);
    KIVO_PROP_FIELD(OnNodeMouseEnter);
    KIVO_PROP_FIELD(OnNodeMouseLeave);
KIVO_END_CLASS

TTMSFNCTreeView::TTMSFNCTreeView(TComponent* AOwner)
    : TTMSFNCCustomControl(AOwner, new TTMSFNCTreeViewWidget),
      FColumns(std::make_unique<TTMSFNCTreeViewColumns>(this)),
      FNodes(std::make_unique<TTMSFNCTreeViewNodes>(this)),
      FInteraction(std::make_unique<TTMSFNCTreeViewInteraction>(this)),
      FNodesAppearance(std::make_unique<TTMSFNCTreeViewNodesAppearance>(this)) {
    FControlStyle.Exclude(csSetCaption);
    SetTabStop(true);
    // The view gets its tree before ApplyColumns below makes it look at the columns.
    View()->Attach(this);
    // A Qt scroll area receives its mouse and paint events on the viewport, so that inner widget
    // is watched too.
    WatchWidget(View()->viewport());
    View()->ApplyColumns();
    SetBounds(0, 0, 250, 250);
}

// The view lets go of the tree first, so that it does not ask for rows while they are being
// destroyed. Nodes are then released before the columns explicitly, not in member order.
TTMSFNCTreeView::~TTMSFNCTreeView() {
    View()->Detach();
    FNodes.reset();
    FColumns.reset();
}

// The cast holds because the constructor hands a TTMSFNCTreeViewWidget to the base class.
TTMSFNCTreeViewWidget* TTMSFNCTreeView::View() const { return static_cast<TTMSFNCTreeViewWidget*>(Widget()); }

// Copies from another tree inside one update bracket, so the view is rebuilt once at the end. A
// source of another class goes to the base class.
void TTMSFNCTreeView::Assign(TPersistent* ASource) {
    auto* src = dynamic_cast<TTMSFNCTreeView*>(ASource);
    if (!src) return TTMSFNCCustomControl::Assign(ASource);
    BeginUpdate();
    try {
        // The column conditions are dropped and the filtered display is switched off before the
        // nodes are replaced; the source's filter is not taken over.
        FFilter.clear();
        FFilterApplied = false;
        FColumns->Assign(src->FColumns.get());
        FNodes->Assign(src->FNodes.get());
        FInteraction->Assign(src->FInteraction.get());
        FNodesAppearance->Assign(src->FNodesAppearance.get());
        SetDataString(src->DataString());
        SetDataInteger(src->DataInteger());
        SetDataBoolean(src->DataBoolean());
    } catch (...) {
        // The bracket has to be closed on failure too, or the tree would stay frozen.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TTMSFNCTreeView::LoadSettingsFromStream(TStream* AStream) {
    // Made through the class's factory: with the global new inlined next to the class's destroying
    // delete, GCC at -O2 reports a mismatch that is none.
    std::unique_ptr<TTMSFNCTreeView> loaded(static_cast<TTMSFNCTreeView*>(TTMSFNCTreeView::ClassInfo()->Create(nullptr)));
    // Reads into a temporary tree first. If the stream cannot be read, the exception leaves this
    // tree untouched and the temporary one is freed.
    TTMSFNCPersistence::LoadSettingsFromStream(loaded.get(), AStream, Owner());
    Assign(loaded.get());
    Repaint();
}

void TTMSFNCTreeView::Loaded() {
    TTMSFNCCustomControl::Loaded();
    // Closes a rebuild that was held open during loading; without an open one the call does
    // nothing.
    EndStructureChange();
}

void TTMSFNCTreeView::UpdateControl() {
    // An open rebuild already lays out all rows when it closes, so the separate layout is needed
    // only when the structure did not change.
    if (FResetOpen)
        EndStructureChange();
    else if (!IsDestroying())
        View()->doItemsLayout();  // texts changed inside the bracket may change row heights
    View()->viewport()->update();
}

void TTMSFNCTreeView::OptionsChanged() {
    if (IsDestroying()) return;
    View()->ApplyOptions();
    View()->viewport()->update();
}

// [SECTION] Display list (structure changes)

void TTMSFNCTreeView::BeginStructureChange() {
    // Only the outermost call takes the snapshot. A nested one must not, because the rebuild is
    // already under way.
    if (FResetOpen || IsDestroying()) return;
    // Selection and focus are kept by node, so that they survive the rebuild.
    FKeptSelection.clear();
    // Has to run before FResetOpen is set: from then on SelectedNodes and FocusedNode answer from
    // the kept values, which have just been emptied or are out of date.
    for (TTMSFNCTreeViewNode* n : SelectedNodes()) FKeptSelection.emplace_back(n);
    FKeptFocus = FocusedNode();
    FResetOpen = true;
    View()->Model()->BeginReset();
}

void TTMSFNCTreeView::EndStructureChange() {
    // While the structure is frozen the rebuild stays open, so many changes end in a single reset.
    // UpdateControl or Loaded calls again later to close it.
    if (!FResetOpen || StructureFrozen()) return;
    // The filter lists must be ready before EndReset, since the view then asks for its rows anew
    // and gets them from these lists.
    if (FFilterApplied) ComputeFilter();
    FResetOpen = false;
    View()->Model()->EndReset();
    RestoreViewState();
}

// A model reset makes the view forget expansion, selection and current row. They are set again
// here from the nodes' FExpanded flags and the snapshot taken by BeginStructureChange.
void TTMSFNCTreeView::RestoreViewState() {
    // The earlier value is put back at the end instead of false, so a caller that had already set
    // FSilent keeps it.
    const bool silent = FSilent;
    FSilent = true;
    TTMSFNCTreeViewWidget* view = View();
    view->ApplyColumns();
    // Expanded nodes on the open part of the tree; deeper ones follow when their parent opens.
    std::function<void(const TTMSFNCTreeViewNode*)> expand = [&](const TTMSFNCTreeViewNode* AParent) {
        for (int row = 0, n = ShownChildCount(AParent); row < n; ++row) {
            TTMSFNCTreeViewNode* child = ShownChild(AParent, row);
            // A node whose children are all filtered out is not opened, but its flag stays set, so
            // it opens again once the children are back.
            if (child->FExpanded && ShownChildCount(child) > 0) {
                view->setExpanded(view->Model()->IndexOf(child), true);
                expand(child);
            }
        }
    };
    expand(nullptr);
    QItemSelection selection;
    for (const TWeakRef<TTMSFNCTreeViewNode>& ref : FKeptSelection) {
        // Nodes that were deleted or filtered out meanwhile have no valid index and simply drop
        // out of the selection.
        const QModelIndex index = view->Model()->IndexOf(ref.Get());
        if (index.isValid()) selection.select(index, index.siblingAtColumn(DisplayColumnCount() - 1));
    }
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    const QModelIndex focus = view->Model()->IndexOf(FKeptFocus.Get());
    // NoUpdate moves the focus without disturbing the selection restored just above.
    if (focus.isValid()) view->selectionModel()->setCurrentIndex(focus, QItemSelectionModel::NoUpdate);
    FKeptSelection.clear();
    FKeptFocus = nullptr;
    FSilent = silent;
    // Scrolling comes last because the rows opened above decide where the node lies. FResetOpen is
    // already false, so ScrollToNode acts now and does not store the request again.
    if (TTMSFNCTreeViewNode* node = FPendingScroll.Node.Get()) ScrollToNode(node, FPendingScroll.IfNotVisible, FPendingScroll.Position);
    FPendingScroll = {};
}

void TTMSFNCTreeView::NodesChanged() {
    // While AddNode announces a single row, the collection's notification must not start a full
    // rebuild on top of it.
    if (IsDestroying() || FInsertingRow) return;
    BeginStructureChange();
    // Inside an update bracket this returns early and the rebuild stays open until the bracket
    // ends.
    EndStructureChange();
}

void TTMSFNCTreeView::NodeDestroying(TTMSFNCTreeViewNode* ANode) {
    if (IsDestroying()) return;
    // Opens the rebuild while the node still exists, so that the model gives up its indexes before
    // the memory goes. Closing is left to a later EndStructureChange.
    BeginStructureChange();
    // Otherwise UserHover would later raise the leave event with a destroyed node.
    if (FHoverNode == ANode) FHoverNode = nullptr;
}

// Repaints one row. With ALayout the model announces the change across its columns, so that the
// view can measure the row again; without it the row's strip is just redrawn.
void TTMSFNCTreeView::NodeChanged(TTMSFNCTreeViewNode* ANode, bool ALayout) {
    // Nothing to do during a rebuild, which redraws everything, or for a node the filter hides.
    if (FResetOpen || StructureFrozen() || !IsShown(ANode)) return;
    TTMSFNCTreeViewModel* model = View()->Model();
    const QModelIndex first = model->IndexOf(ANode, 0);
    if (!first.isValid()) return;
    if (ALayout) {
        model->RowChanged(first, model->IndexOf(ANode, DisplayColumnCount() - 1));
        return;
    }
    // The rectangle belongs to the first column only, so just its top and height are used and the
    // strip spans the viewport.
    const QRect r = View()->visualRect(first);
    View()->viewport()->update(QRect(0, r.top(), View()->viewport()->width(), r.height()));
}

void TTMSFNCTreeView::ColumnsChanged() {
    if (IsDestroying()) return;
    // The model reports the new column count and the header still has the old one. A difference
    // needs a full reset; with equal counts it is enough to apply the column settings again.
    if (View()->Model()->columnCount() != View()->header()->count()) {
        BeginStructureChange();
        EndStructureChange();
    } else if (!FResetOpen) {
        View()->ApplyColumns();
    }
}

// A tree without columns still shows its nodes in one. FColumns itself can be null while the tree
// is being built or destroyed.
int TTMSFNCTreeView::DisplayColumnCount() const { return std::max(1, FColumns ? FColumns->Count() : 1); }

// The display has two sources: the lists made by ComputeFilter while a filter applies, otherwise
// the collections themselves. ShownChildCount, ShownChild and ShownRow have to choose by the same
// flag, or rows and nodes would no longer match.
int TTMSFNCTreeView::ShownChildCount(const TTMSFNCTreeViewNode* AParent) const {
    if (FFilterApplied) return static_cast<int>(AParent ? AParent->FShownChildren.size() : FShownRoots.size());
    return AParent ? AParent->GetChildCount() : FNodes->Count();
}

// ARow must lie below ShownChildCount for the same parent; the filtered lists are read without a
// range check.
TTMSFNCTreeViewNode* TTMSFNCTreeView::ShownChild(const TTMSFNCTreeViewNode* AParent, int ARow) const {
    if (FFilterApplied) return AParent ? AParent->FShownChildren[static_cast<size_t>(ARow)] : FShownRoots[static_cast<size_t>(ARow)];
    return AParent ? AParent->FNodes->Items(ARow) : FNodes->Items(ARow);
}

int TTMSFNCTreeView::ShownRow(const TTMSFNCTreeViewNode* ANode) const {
    // FShownRow is written only for nodes that pass the filter, so with a filter applied the
    // answer has meaning for shown nodes only.
    return FFilterApplied ? ANode->FShownRow : ANode->Index();
}

// [SECTION] Structure

TTMSFNCTreeViewNode* TTMSFNCTreeView::AddNode(TTMSFNCTreeViewNode* AParent) {
    // A foreign parent is refused before anything changes, since its rows belong to another tree's
    // model.
    if (AParent && AParent->TreeView() != this) throw EInvalidOperation("The parent node belongs to another tree");
    TTMSFNCTreeViewNodes* nodes = AParent ? AParent->Nodes() : FNodes.get();
    // Outside an update bracket a single row is announced, so the view keeps its state.
    const QModelIndex parentIndex = AParent ? View()->Model()->IndexOf(AParent) : QModelIndex();
    // The short way needs a view in step with the nodes and a parent the model can find. With a
    // filter the new node might not be shown at all, so that case takes the full rebuild.
    if (!StructureFrozen() && !FResetOpen && !FFilterApplied && (!AParent || parentIndex.isValid())) {
        // The row number equals the present count, because Add appends.
        View()->Model()->BeginInsert(parentIndex, nodes->Count());
        FInsertingRow = true;  // the collection's own notification has nothing left to do
        TTMSFNCTreeViewNode* node = nodes->Add();
        FInsertingRow = false;
        View()->Model()->EndInsert();
        return node;
    }
    // Here the collection's notification reaches NodesChanged, which rebuilds at once or waits for
    // the end of the bracket.
    return nodes->Add();
}

// Null is ignored and a foreign node is refused before the bracket opens. The bracket gathers the
// removal of the node and its descendants into one rebuild.
void TTMSFNCTreeView::RemoveNode(TTMSFNCTreeViewNode* ANode) {
    if (!ANode) return;
    if (ANode->TreeView() != this) throw EInvalidOperation("The node belongs to another tree");
    BeginUpdate();
    delete ANode;
    EndUpdate();
}

void TTMSFNCTreeView::ClearNodes() {
    BeginUpdate();
    FNodes->Clear();
    EndUpdate();
}

void TTMSFNCTreeView::ClearColumns() {
    BeginUpdate();
    FColumns->Clear();
    EndUpdate();
}

// Removes no nodes. It rebuilds the displayed rows from the nodes' present state, which is how
// ExpandNode and CollapseNode apply a whole subtree at once.
void TTMSFNCTreeView::ClearNodeList() {
    BeginStructureChange();
    EndStructureChange();
}

namespace {
// Reorders one collection by the given keys (stable); the nodes stay the same objects.
void ReorderNodes(TTMSFNCTreeViewNodes* ANodes, int AColumn, bool ACaseSensitive, bool ADescending) {
    const int n = ANodes->Count();
    std::vector<std::pair<QString, TTMSFNCTreeViewNode*>> keyed;
    keyed.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        TTMSFNCTreeViewNode* node = ANodes->Items(i);
        // The key is made once per node, not in each comparison. It uses the plain text, as the
        // filter does.
        QString key = QString::fromStdString(node->PlainText(AColumn));
        keyed.emplace_back(ACaseSensitive ? key : key.toCaseFolded(), node);
    }
    // Descending order turns the comparison round, not the result, so equal keys keep their order
    // both ways: b, a, B without case gives a, b, B or b, B, a. Texts compare character by
    // character, so "item10" comes before "item2".
    std::stable_sort(keyed.begin(), keyed.end(), [ADescending](const auto& A, const auto& B) {
        const int c = A.first.compare(B.first);
        return ADescending ? c > 0 : c < 0;
    });
    ANodes->BeginUpdate();
    for (int i = n - 1; i >= 0; --i) ANodes->Items(i)->SetCollection(nullptr);  // from the end: no shifting
    // Adding in key order gives the new sequence. Between the two loops the nodes belong to no
    // collection and are held by keyed alone.
    for (auto& [key, node] : keyed) node->SetCollection(ANodes);
    ANodes->EndUpdate();
}

// Sorts one level and then, if asked, each child level by itself. Children stay under their
// parent.
void SortLevel(TTMSFNCTreeViewNodes* ANodes, int AColumn, bool ARecurse, bool ACaseSensitive, bool ADescending) {
    ReorderNodes(ANodes, AColumn, ACaseSensitive, ADescending);
    if (!ARecurse) return;
    for (int i = 0; i < ANodes->Count(); ++i)
        if (ANodes->Items(i)->HasChildren()) SortLevel(ANodes->Items(i)->Nodes(), AColumn, true, ACaseSensitive, ADescending);
}
}  // namespace

void TTMSFNCTreeView::Sort(int AColumn, bool ARecurse, bool ACaseSensitive, TTMSFNCTreeViewNodesSortMode AMode) {
    BeginUpdate();
    // Opened explicitly, so that selection and focus are recorded while the nodes are still in
    // their old places.
    BeginStructureChange();
    try {
        SortLevel(FNodes.get(), AColumn, ARecurse, ACaseSensitive, AMode == nsmDescending);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TTMSFNCTreeView::SortNode(TTMSFNCTreeViewNode* ANode, int AColumn, bool ARecurse, bool ACaseSensitive,
                               TTMSFNCTreeViewNodesSortMode AMode) {
    // Sorts the children of ANode, not the node itself. Null, a node of another tree or a node
    // without children is silently ignored.
    if (!ANode || ANode->TreeView() != this || !ANode->HasChildren()) return;
    BeginUpdate();
    BeginStructureChange();
    try {
        SortLevel(ANode->FNodes.get(), AColumn, ARecurse, ACaseSensitive, AMode == nsmDescending);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// [SECTION] Traversal

TTMSFNCTreeViewNode* TTMSFNCTreeView::GetFirstNode() const { return FNodes->Count() > 0 ? FNodes->Items(0) : nullptr; }

// Goes through the tree with parents before children, regardless of collapsed or filtered nodes.
// Given a first root with two children and a second root, the order is first root, its two
// children, second root, then nullptr.
TTMSFNCTreeViewNode* TTMSFNCTreeView::GetNextNode(const TTMSFNCTreeViewNode* ANode) const {
    if (!ANode) return nullptr;
    if (ANode->HasChildren()) return ANode->FNodes->Items(0);
    // Without children the next node is the next sibling, or that of the nearest ancestor that has
    // one. After the last child of the first root, the climb reaches that root and answers the
    // second one.
    for (const TTMSFNCTreeViewNode* n = ANode; n; n = n->Parent()) {
        const int next = n->Index() + 1;
        TCollection* siblings = n->Collection();
        if (siblings && next < siblings->Count()) return static_cast<TTMSFNCTreeViewNode*>(siblings->Items(next));
    }
    return nullptr;
}

// Visits parents before children, hidden ones too. A false answer from AProc is passed up through
// the levels and ends the whole walk. The node is used again after the call, so AProc must not
// delete it.
void TTMSFNCTreeView::IterateNodes(const std::function<bool(TTMSFNCTreeViewNode*)>& AProc) const {
    std::function<bool(const TTMSFNCTreeViewNodes*)> walk = [&](const TTMSFNCTreeViewNodes* ANodes) {
        for (int i = 0; i < ANodes->Count(); ++i) {
            TTMSFNCTreeViewNode* node = ANodes->Items(i);
            if (!AProc(node)) return false;
            if (node->HasChildren() && !walk(node->FNodes.get())) return false;
        }
        return true;
    };
    walk(FNodes.get());
}

int TTMSFNCTreeView::TotalNodeCount() const {
    int count = 0;
    IterateNodes([&](TTMSFNCTreeViewNode*) { return ++count, true; });
    return count;
}

// Answers the first match in tree order, or nullptr; setting found ends the walk. Nodes hidden by
// the filter are found as well.
TTMSFNCTreeViewNode* TTMSFNCTreeView::FindNodeByDBKey(const std::string& AKey) const {
    TTMSFNCTreeViewNode* found = nullptr;
    IterateNodes([&](TTMSFNCTreeViewNode* ANode) {
        if (ANode->DBKey() == AKey) found = ANode;
        return !found;
    });
    return found;
}

TTMSFNCTreeViewNode* TTMSFNCTreeView::FindNodeByText(int AColumn, const std::string& AText, bool ACaseSensitive) const {
    TTMSFNCTreeViewNode* found = nullptr;
    const QString text = QString::fromStdString(AText);
    IterateNodes([&](TTMSFNCTreeViewNode* ANode) {
        const std::string t = ANode->Text(AColumn);
        // The whole text has to be equal, not a part of it. Unlike sorting and filtering, this
        // compares Text and not PlainText.
        if (ACaseSensitive ? t == AText : QString::fromStdString(t).compare(text, Qt::CaseInsensitive) == 0) found = ANode;
        return !found;
    });
    return found;
}

// [SECTION] Expanding

void TTMSFNCTreeView::NodeExpandedChanged(TTMSFNCTreeViewNode* ANode) {
    // During a rebuild the flag alone is enough, because RestoreViewState opens the rows from it.
    if (FResetOpen || IsDestroying() || !IsShown(ANode)) return;
    const QModelIndex index = View()->Model()->IndexOf(ANode);
    if (!index.isValid()) return;
    const bool silent = FSilent;
    FSilent = true;
    View()->setExpanded(index, ANode->FExpanded);
    FSilent = silent;
}

void TTMSFNCTreeView::ExpandAll() {
    // The flag is set on every node, including those the filter hides, so they appear open when
    // the filter goes.
    IterateNodes([](TTMSFNCTreeViewNode* ANode) { return ANode->FExpanded = true, true; });
    // The view cannot be expanded while its model is being reset; the flags take effect when the
    // rebuild closes.
    if (FResetOpen) return;
    const bool silent = FSilent;
    FSilent = true;
    View()->expandAll();
    FSilent = silent;
}

void TTMSFNCTreeView::CollapseAll() {
    // Clears the flags below closed nodes too, so a node opened later does not bring an open
    // subtree back.
    IterateNodes([](TTMSFNCTreeViewNode* ANode) { return ANode->FExpanded = false, true; });
    if (FResetOpen) return;
    const bool silent = FSilent;
    FSilent = true;
    View()->collapseAll();
    FSilent = silent;
}

void TTMSFNCTreeView::ExpandNode(TTMSFNCTreeViewNode* ANode, bool ARecurse) {
    if (!ANode) return;
    // A single node goes through SetExpanded; only the recursive case marks flags directly.
    if (!ARecurse) return ANode->SetExpanded(true);
    // A whole subtree opens in one rebuild rather than node by node.
    std::function<void(TTMSFNCTreeViewNode*)> mark = [&](TTMSFNCTreeViewNode* N) {
        N->FExpanded = true;
        for (int i = 0; i < N->GetChildCount(); ++i) mark(N->FNodes->Items(i));
    };
    mark(ANode);
    // The marked flags do not reach the view by themselves; this rebuild applies them.
    ClearNodeList();
}

void TTMSFNCTreeView::CollapseNode(TTMSFNCTreeViewNode* ANode, bool ARecurse) {
    if (!ANode) return;
    ANode->SetExpanded(false);
    if (!ARecurse) return;
    // The descendants are hidden by now, but their flags are cleared so that they are closed when
    // the node opens again.
    std::function<void(TTMSFNCTreeViewNode*)> mark = [&](TTMSFNCTreeViewNode* N) {
        N->FExpanded = false;
        for (int i = 0; i < N->GetChildCount(); ++i) mark(N->FNodes->Items(i));
    };
    mark(ANode);
    ClearNodeList();
}

// [SECTION] Selection and scrolling

void TTMSFNCTreeView::SelectNode(TTMSFNCTreeViewNode* ANode) {
    if (!ANode) return UnSelectAllNodes();
    SelectNodes({ANode});
}

void TTMSFNCTreeView::SelectNodes(const std::vector<TTMSFNCTreeViewNode*>& ANodes) {
    // There are no usable indexes during a rebuild, so the request replaces the snapshot and
    // RestoreViewState carries it out later.
    if (FResetOpen) {
        FKeptSelection.assign(ANodes.begin(), ANodes.end());
        FKeptFocus = ANodes.empty() ? nullptr : ANodes.front();
        return;
    }
    TTMSFNCTreeViewModel* model = View()->Model();
    QItemSelection selection;
    for (TTMSFNCTreeViewNode* n : ANodes) {
        const QModelIndex index = model->IndexOf(n);
        // Covers the row from the first to the last column; with three columns, 0 to 2. Nodes that
        // are not displayed are skipped.
        if (index.isValid()) selection.select(index, index.siblingAtColumn(DisplayColumnCount() - 1));
    }
    const bool silent = FSilent;
    FSilent = true;
    View()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // The first node of the list takes the focus. With an empty list the focus stays where it was,
    // so UnSelectAllNodes clears just the selection.
    const QModelIndex focus = ANodes.empty() ? QModelIndex() : model->IndexOf(ANodes.front());
    if (focus.isValid()) View()->selectionModel()->setCurrentIndex(focus, QItemSelectionModel::NoUpdate);
    FSilent = silent;
}

void TTMSFNCTreeView::UnSelectAllNodes() { SelectNodes({}); }

std::vector<TTMSFNCTreeViewNode*> TTMSFNCTreeView::SelectedNodes() const {
    std::vector<TTMSFNCTreeViewNode*> out;
    if (FResetOpen) {
        // The snapshot holds weak references, so nodes deleted during the rebuild are left out.
        for (const auto& ref : FKeptSelection)
            if (TTMSFNCTreeViewNode* n = ref.Get()) out.push_back(n);
        return out;
    }
    // Asking for column 0 gives one index per selected row, in the selection model's order.
    for (const QModelIndex& index : View()->selectionModel()->selectedRows(0)) out.push_back(TTMSFNCTreeViewModel::NodeOf(index));
    return out;
}

TTMSFNCTreeViewNode* TTMSFNCTreeView::SelectedNode() const {
    const auto nodes = SelectedNodes();
    return nodes.empty() ? nullptr : nodes.front();
}

int TTMSFNCTreeView::SelectedNodeCount() const { return static_cast<int>(SelectedNodes().size()); }

TTMSFNCTreeViewNode* TTMSFNCTreeView::FocusedNode() const {
    if (FResetOpen) return FKeptFocus.Get();
    const QModelIndex index = View()->selectionModel()->currentIndex();
    return index.isValid() ? TTMSFNCTreeViewModel::NodeOf(index) : nullptr;
}

void TTMSFNCTreeView::SetFocusedNode(TTMSFNCTreeViewNode* ANode) {
    if (FResetOpen) {
        FKeptFocus = ANode;
        return;
    }
    const bool silent = FSilent;
    FSilent = true;
    View()->selectionModel()->setCurrentIndex(View()->Model()->IndexOf(ANode), QItemSelectionModel::NoUpdate);
    FSilent = silent;
}

// Visible means shown by the filter with all ancestors expanded. The row may still be scrolled out
// of sight.
bool TTMSFNCTreeView::IsNodeVisible(const TTMSFNCTreeViewNode* ANode) const {
    if (!ANode || ANode->TreeView() != this || !IsShown(ANode)) return false;
    for (const TTMSFNCTreeViewNode* p = ANode->Parent(); p; p = p->Parent())
        if (!p->FExpanded) return false;
    return true;
}

TRect TTMSFNCTreeView::NodesRect() const {
    const QRect r = View()->viewport()->geometry();
    return FromQRect(r);
}

// Answers an empty rectangle during a rebuild and for nodes inside collapsed parents.
TRect TTMSFNCTreeView::NodeRect(const TTMSFNCTreeViewNode* ANode) const {
    if (FResetOpen || !IsNodeVisible(ANode)) return {};
    const QModelIndex index = View()->Model()->IndexOf(ANode);
    QRect row = View()->visualRect(index);
    if (!row.isValid()) return {};
    row.setLeft(0);
    // The right edge of a QRect is inclusive, hence the minus one: a viewport 200 wide gives 0 to
    // 199.
    row.setRight(View()->viewport()->width() - 1);
    // visualRect counts from the viewport's corner, callers from the control's. With the viewport
    // starting at 24, a row at 40 is answered as 64.
    return FromQRect(row.translated(View()->viewport()->geometry().topLeft()));
}

TTMSFNCTreeViewNode* TTMSFNCTreeView::NodeAt(int X, int Y) const {
    if (FResetOpen) return nullptr;
    // The reverse shift of NodeRect: from the control's coordinates to the viewport's.
    const QPoint p = QPoint(X, Y) - View()->viewport()->geometry().topLeft();
    const QModelIndex index = View()->indexAt(p);
    return index.isValid() ? TTMSFNCTreeViewModel::NodeOf(index) : nullptr;
}

void TTMSFNCTreeView::ScrollToNode(TTMSFNCTreeViewNode* ANode, bool AScrollIfNotVisible, TTMSFNCTreeViewNodeScrollPosition APosition) {
    if (FResetOpen) {
        // Kept until RestoreViewState; a later request during the same rebuild replaces this one.
        FPendingScroll = {ANode, AScrollIfNotVisible, APosition};
        return;
    }
    if (!IsNodeVisible(ANode)) return;
    TTMSFNCTreeViewWidget* view = View();
    const QModelIndex index = view->Model()->IndexOf(ANode);
    if (AScrollIfNotVisible) {
        // Outstanding layout work has to be done first, or visualRect would answer the row's old
        // place.
        view->LayoutNow();
        const QRect r = view->visualRect(index);
        // The strip is one pixel wide, so only the height counts and sideways scrolling does not
        // matter. The row must fit completely: in a viewport 100 high, a row 20 high at 90 ends
        // beyond the edge and is scrolled to.
        if (r.isValid() && view->viewport()->rect().contains(QRect(0, r.top(), 1, r.height()))) return;
    }
    const auto hint = APosition == tvnspMiddle   ? QAbstractItemView::PositionAtCenter
                      : APosition == tvnspBottom ? QAbstractItemView::PositionAtBottom
                                                 : QAbstractItemView::PositionAtTop;
    view->scrollTo(index, hint);
}

// [SECTION] Filter

void TTMSFNCTreeView::AddFilter(int AColumn, const std::string& ACondition, bool ACaseSensitive) {
    // Keeps one condition per column; a new one replaces the old. The display does not change
    // until ApplyFilter, so several columns can be set first.
    std::erase_if(FFilter, [&](const TTMSFNCTreeViewFilterData& F) { return F.Column == AColumn; });
    FFilter.push_back({AColumn, ACondition, ACaseSensitive});
}

void TTMSFNCTreeView::RemoveFilter(int AColumn) {
    std::erase_if(FFilter, [&](const TTMSFNCTreeViewFilterData& F) { return F.Column == AColumn; });
    ApplyFilter();
}

void TTMSFNCTreeView::RemoveFilters() {
    FFilter.clear();
    ApplyFilter();
}

void TTMSFNCTreeView::SetNodeFilter(TNodeFilter AFilter) {
    FNodeFilter = std::move(AFilter);
    ApplyFilter();
}

void TTMSFNCTreeView::ApplyFilter() {
    BeginUpdate();
    // Must come before FFilterApplied changes: the snapshot and the model's rows still belong to
    // the old display.
    BeginStructureChange();
    // Only decides whether a filter is in force. The matching itself happens in ComputeFilter when
    // the rebuild closes.
    FFilterApplied = !FFilter.empty() || FNodeFilter;
    if (!FFilterApplied) {
        FShownRoots.clear();
        IterateNodes([](TTMSFNCTreeViewNode* ANode) {
            ANode->FShown = true;
            // Swapping with an empty vector frees the memory, which clear would keep.
            std::vector<TTMSFNCTreeViewNode*>().swap(ANode->FShownChildren);
            return true;
        });
    }
    EndUpdate();
    View()->Header()->viewport()->update();
}

namespace {
// "*" any run of characters, "?" one character; both texts already folded when the match ignores case.
bool WildcardMatch(const QChar* AText, qsizetype ATextLen, const QChar* APattern, qsizetype APatternLen) {
    // star is the place of the last asterisk in the pattern, mark the text position where its run
    // ends for now. For "a*c" and "abcbc" the first c is taken, but text remains, so the run is
    // lengthened until the last c ends both.
    qsizetype t = 0, p = 0, star = -1, mark = 0;
    while (t < ATextLen) {
        if (p < APatternLen && (APattern[p] == QLatin1Char('?') || APattern[p] == AText[t])) {
            ++t, ++p;
        } else if (p < APatternLen && APattern[p] == QLatin1Char('*')) {
            // First tries the asterisk as an empty run.
            star = p++;
            mark = t;
        } else if (star >= 0) {
            // A mismatch after an asterisk gives that run one more character and tries the rest of
            // the pattern again. Earlier asterisks need no second try.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < APatternLen && APattern[p] == QLatin1Char('*')) ++p;
    // The pattern must be used up as well as the text, so "ab" does not match "abc", while "ab*"
    // matches "ab".
    return p == APatternLen;
}

// A filter condition prepared once per run. Pattern has to be folded already when CaseSensitive is
// false, because Matches folds just the node's text.
struct TCompiledCondition {
    int Column;
    QString Pattern;
    bool CaseSensitive;
    bool Wildcard;
    bool Matches(const TTMSFNCTreeViewNode* ANode) const {
        QString text = QString::fromStdString(ANode->PlainText(Column));
        if (!CaseSensitive) text = text.toCaseFolded();
        if (!Wildcard) return text == Pattern;
        return WildcardMatch(text.constData(), text.size(), Pattern.constData(), Pattern.size());
    }
};
}  // namespace

// Visits children before their parent, since a parent's own state depends on them. With "app*"
// ignoring case, a root "Fruit" with children "Apple" and "Pear" gets Apple as its row 0; Pear is
// left out, and Fruit is shown only because of Apple.
void TTMSFNCTreeView::ComputeFilter() {
    std::vector<TCompiledCondition> conditions;
    for (const TTMSFNCTreeViewFilterData& f : FFilter) {
        QString pattern = QString::fromStdString(f.Condition);
        if (!f.CaseSensitive) pattern = pattern.toCaseFolded();
        const bool wildcard = pattern.contains(QLatin1Char('*')) || pattern.contains(QLatin1Char('?'));
        conditions.push_back({f.Column, pattern, f.CaseSensitive, wildcard});
    }
    // A node is shown when it meets every condition or when one of its descendants is shown.
    std::function<bool(TTMSFNCTreeViewNode*)> visit = [&](TTMSFNCTreeViewNode* ANode) {
        ANode->FShownChildren.clear();
        for (int i = 0; i < ANode->GetChildCount(); ++i) {
            TTMSFNCTreeViewNode* child = ANode->FNodes->Items(i);
            // Called for every child without stopping at the first hit, so that each node's list
            // and flag are renewed.
            if (visit(child)) {
                // The list's size before the append is the row the child gets.
                child->FShownRow = static_cast<int>(ANode->FShownChildren.size());
                ANode->FShownChildren.push_back(child);
            }
        }
        bool match = true;
        for (const TCompiledCondition& c : conditions) match = match && c.Matches(ANode);
        // The program's own filter is asked only about nodes that met the column conditions, and
        // it can still reject them. With no conditions, it decides alone.
        if (match && FNodeFilter) match = FNodeFilter(ANode);
        ANode->FShown = match || !ANode->FShownChildren.empty();
        return ANode->FShown;
    };
    FShownRoots.clear();
    for (int i = 0; i < FNodes->Count(); ++i) {
        TTMSFNCTreeViewNode* node = FNodes->Items(i);
        if (visit(node)) {
            // Roots have no parent node to hold them, so their rows are numbered in FShownRoots.
            node->FShownRow = static_cast<int>(FShownRoots.size());
            FShownRoots.push_back(node);
        }
    }
}

// Collects from all nodes, also those hidden at present, so an active filter does not shorten the
// list. Texts that differ in case count as different values.
std::vector<std::string> TTMSFNCTreeView::FilterValues(int AColumn) const {
    std::set<std::string> distinct;
    IterateNodes([&](TTMSFNCTreeViewNode* ANode) {
        // An extended node contributes its text to the first column only.
        if (!ANode->Extended() || AColumn == 0) distinct.insert(ANode->PlainText(AColumn));
        return true;
    });
    std::vector<std::pair<QString, std::string>> keyed;
    for (const std::string& v : distinct)
        if (!v.empty()) keyed.emplace_back(QString::fromStdString(v).toCaseFolded(), v);
    // Sorted without regard to case. The set was in byte order and the sort is stable, so "Ab"
    // comes before "ab" each time.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
    std::vector<std::string> out;
    out.reserve(keyed.size());
    for (auto& [key, v] : keyed) out.push_back(std::move(v));
    return out;
}

void TTMSFNCTreeView::SelectFilterValue(int AColumn, const std::string& AValue) {
    // An empty value removes the column's condition, which is why FilterValues leaves empty texts
    // out.
    if (AValue.empty())
        std::erase_if(FFilter, [&](const TTMSFNCTreeViewFilterData& F) { return F.Column == AColumn; });
    else
        AddFilter(AColumn, AValue);
    ApplyFilter();
    // Raised after the filter was applied, so outside an update bracket the handler already sees
    // the new rows.
    OnFilterSelect(this, AColumn, AValue);
}

void TTMSFNCTreeView::ShowFilterDropDown(int AColumn) {
    if (AColumn < 0 || AColumn >= FColumns->Count()) throw EListError(Format("List index out of bounds (%d)", AColumn));
    View()->ShowFilterPopup(AColumn);
}

// [SECTION] User actions

void TTMSFNCTreeView::ClickNode(TTMSFNCTreeViewNode* ANode) {
    if (!ANode || ANode->TreeView() != this || !IsShown(ANode)) return;
    // SelectNode works silently, so the event is raised here, and only if the node was not already
    // both focused and first in the selection.
    if (FocusedNode() != ANode || SelectedNode() != ANode) {
        SelectNode(ANode);
        OnAfterSelectNode(this, ANode);
    }
    OnNodeClick(this, ANode);
}

void TTMSFNCTreeView::HoverNode(TTMSFNCTreeViewNode* ANode) {
    // Null is allowed and ends the hover; a node that cannot be seen is ignored.
    if (ANode && (ANode->TreeView() != this || !IsNodeVisible(ANode))) return;
    if (ANode != FHoverNode) UserHover(ANode);
}

void TTMSFNCTreeView::CheckNode(TTMSFNCTreeViewNode* ANode, int AColumn) {
    if (!ANode) return;
    if (ANode->CheckType(AColumn) == tvntRadioButton) {
        // One radio button per column among the siblings.
        if (TCollection* siblings = ANode->Collection())
            for (int i = 0; i < siblings->Count(); ++i) {
                auto* s = static_cast<TTMSFNCTreeViewNode*>(siblings->Items(i));
                // Uses SetChecked instead of UnCheckNode, so this method raises no uncheck event
                // for the siblings.
                if (s != ANode && s->CheckType(AColumn) == tvntRadioButton) s->SetChecked(AColumn, false);
            }
    }
    ANode->SetChecked(AColumn, true);
    OnAfterCheckNode(this, ANode, AColumn);
}

void TTMSFNCTreeView::UnCheckNode(TTMSFNCTreeViewNode* ANode, int AColumn) {
    if (!ANode) return;
    ANode->SetChecked(AColumn, false);
    OnAfterUnCheckNode(this, ANode, AColumn);
}

// A checked radio button stays checked; it is cleared by checking one of its siblings.
void TTMSFNCTreeView::ToggleCheckNode(TTMSFNCTreeViewNode* ANode, int AColumn) {
    if (!ANode) return;
    if (ANode->Checked(AColumn) && ANode->CheckType(AColumn) != tvntRadioButton)
        UnCheckNode(ANode, AColumn);
    else if (!ANode->Checked(AColumn))
        CheckNode(ANode, AColumn);
}

bool TTMSFNCTreeView::CopyToClipboard() {
    if (FInteraction->ClipboardMode() == tcmNone) return false;
    const auto nodes = SelectedNodes();
    if (nodes.empty()) return false;
    std::string text;
    for (const TTMSFNCTreeViewNode* node : nodes) {
        if (!text.empty()) text += "\r\n";
        std::string line;
        bool first = true;
        for (int c = 0; c < DisplayColumnCount(); ++c) {
            // DisplayColumnCount is 1 even without columns, so the index is tested before the
            // column is read. Hidden columns are not copied.
            if (c < FColumns->Count() && !FColumns->Items(c)->Visible()) continue;
            if (node->Extended() && c > 0) break;
            // The flag is needed because column 0 may be hidden: a test for c > 0 would then begin
            // the line with a tab.
            if (!first) line += '\t';
            line += node->PlainText(c);
            first = false;
        }
        text += line;
    }
    Clipboard()->SetAsText(text);
    return true;
}

void TTMSFNCTreeView::UserNodeClick(TTMSFNCTreeViewNode* ANode) { OnNodeClick(this, ANode); }

void TTMSFNCTreeView::UserNodeDblClick(TTMSFNCTreeViewNode* ANode) { OnNodeDblClick(this, ANode); }

void TTMSFNCTreeView::UserSelectionChanged() {
    if (TTMSFNCTreeViewNode* node = FocusedNode()) OnAfterSelectNode(this, node);
}

void TTMSFNCTreeView::UserHover(TTMSFNCTreeViewNode* ANode) {
    TTMSFNCTreeViewNode* old = FHoverNode;
    // Stored before the events, so a handler that asks for the hovered node gets the new one.
    FHoverNode = ANode;
    if (old) OnNodeMouseLeave(this, old);
    // The leave handler may have changed the hover or destroyed the node, which clears FHoverNode.
    // The enter event is raised only if this node is still the hovered one.
    if (ANode && FHoverNode == ANode) OnNodeMouseEnter(this, ANode);
}

void TTMSFNCTreeView::UserExpanded(TTMSFNCTreeViewNode* ANode, bool AExpanded) {
    if (AExpanded)
        OnAfterExpandNode(this, ANode);
    else
        OnAfterCollapseNode(this, ANode);
}

void TTMSFNCTreeView::UserColumnResized(int AColumn, int AWidth) {
    // Writes the field directly, so the width the user is dragging is not sent back to the view.
    // The range test covers the single display column of a tree without columns.
    if (AColumn >= 0 && AColumn < FColumns->Count()) FColumns->Items(AColumn)->FWidth = AWidth;
}
