// Index
// [SECTION] Columns
// [SECTION] Node values
// [SECTION] Node collections
// [SECTION] Nodes
// [SECTION] Options
#include "fnc/TMSFNCMarkupRender.h"
#include "fnc/TMSFNCTreeView.h"

// [SECTION] Columns

KIVO_BEGIN_CLASS(TTMSFNCTreeViewColumnFiltering, "VCL.TMSFNCTreeView")
    KIVO_PROP(DropDownHeight).Default(200);
    KIVO_PROP(DropDownWidth).Default(150);
    KIVO_PROP(Enabled).Default(false);
KIVO_END_CLASS

void TTMSFNCTreeViewColumnFiltering::SetEnabled(bool AValue) {
    // Reports even when the value is unchanged. The call climbs from the column to
    // ColumnsChanged() on the tree, and the header reads Enabled to decide whether the column gets
    // a filter button.
    FEnabled = AValue;
    Changed();
}

// Anything below 20 is stored as 20, so 5 or -1 becomes 20. No change is reported, because the
// width and height are read when the drop-down opens and new values show at the next opening.
void TTMSFNCTreeViewColumnFiltering::SetDropDownWidth(int AValue) { FDropDownWidth = std::max(20, AValue); }
void TTMSFNCTreeViewColumnFiltering::SetDropDownHeight(int AValue) { FDropDownHeight = std::max(20, AValue); }

void TTMSFNCTreeViewColumnFiltering::Assign(TPersistent* ASource) {
    auto* src = dynamic_cast<TTMSFNCTreeViewColumnFiltering*>(ASource);
    if (!src) return TPersistent::Assign(ASource);
    FDropDownWidth = src->FDropDownWidth;
    FDropDownHeight = src->FDropDownHeight;
    // Goes last and through the setter, so the one report is sent when both sizes are already
    // copied.
    SetEnabled(src->FEnabled);
}

TPersistent* TTMSFNCTreeViewColumnFiltering::GetOwner() const { return FColumn; }

void TTMSFNCTreeViewColumnFiltering::Changed() {
    if (FColumn) FColumn->ColumnChanged();
}

KIVO_BEGIN_CLASS(TTMSFNCTreeViewColumn, "VCL.TMSFNCTreeView")
    KIVO_PROP(Filtering);
    KIVO_PROP(Name);
    KIVO_PROP(Text);
    KIVO_PROP(Visible).Default(true);
    KIVO_PROP(Width).Default(100);
KIVO_END_CLASS

TTMSFNCTreeViewColumn::TTMSFNCTreeViewColumn(TCollection* ACollection)
    : TCollectionItem(nullptr), FFiltering(std::make_unique<TTMSFNCTreeViewColumnFiltering>(this)) {
    // The base is given nullptr and the column joins here, once FFiltering exists. Joining can
    // lead through the collection's Update() to the tree, which may then read the column.
    if (ACollection) SetCollection(ACollection);
}

TTMSFNCTreeViewColumn::~TTMSFNCTreeViewColumn() = default;

// Null while the column sits in no collection, or in one that is not a TTMSFNCTreeViewColumns.
// ColumnChanged() relies on this to stay silent for a detached column.
TTMSFNCTreeView* TTMSFNCTreeViewColumn::TreeView() const {
    auto* columns = dynamic_cast<TTMSFNCTreeViewColumns*>(Collection());
    return columns ? columns->TreeView() : nullptr;
}

void TTMSFNCTreeViewColumn::ColumnChanged() {
    if (TTMSFNCTreeView* tv = TreeView()) tv->ColumnsChanged();
}

void TTMSFNCTreeViewColumn::SetText(const std::string& AValue) {
    FText = AValue;
    ColumnChanged();
}

void TTMSFNCTreeViewColumn::SetVisible(bool AValue) {
    FVisible = AValue;
    ColumnChanged();
}

void TTMSFNCTreeViewColumn::SetWidth(int AValue) {
    // Negative widths become 0. A zero width does not touch FVisible, so hiding a column stays a
    // separate setting.
    FWidth = std::max(0, AValue);
    ColumnChanged();
}

void TTMSFNCTreeViewColumn::Assign(TPersistent* ASource) {
    auto* src = dynamic_cast<TTMSFNCTreeViewColumn*>(ASource);
    if (!src) return TCollectionItem::Assign(ASource);
    FText = src->FText;
    FName = src->FName;
    FVisible = src->FVisible;
    FWidth = src->FWidth;
    // The nested Assign ends in SetEnabled(), which reports through this column too. The plain
    // fields are therefore written before it, so that early report already finds them in place.
    FFiltering->Assign(src->FFiltering.get());
    ColumnChanged();
}

KIVO_IMPLEMENT_CLASS(TTMSFNCTreeViewColumns, "VCL.TMSFNCTreeView")

TTMSFNCTreeViewColumns::TTMSFNCTreeViewColumns(TTMSFNCTreeView* ATreeView)
    : TCollection(TTMSFNCTreeViewColumn::ClassInfo(), ATreeView), FTreeView(ATreeView) {}

// Changes to the collection itself end in the same ColumnsChanged() call as a change to one
// column's property.
void TTMSFNCTreeViewColumns::Update(TCollectionItem* AItem) {
    TCollection::Update(AItem);
    if (FTreeView) FTreeView->ColumnsChanged();
}

// [SECTION] Node values

KIVO_BEGIN_CLASS(TTMSFNCTreeViewNodeValue, "VCL.TMSFNCTreeView")
    KIVO_PROP(CheckType).Default(tvntNone);
    KIVO_PROP(Checked).Default(false);
    KIVO_PROP(Text);
KIVO_END_CLASS

TTMSFNCTreeViewNodeValue::TTMSFNCTreeViewNodeValue(TCollection* ACollection) : TCollectionItem(ACollection) {}

TTMSFNCTreeViewNodeValue::~TTMSFNCTreeViewNodeValue() = default;

// Climbs from the value to its collection, its node and then the tree, and stops quietly where a
// link is absent. ALayout tells the tree whether sizes may have changed: text and check type pass
// true, the checked state passes false because the box keeps its size.
void TTMSFNCTreeViewNodeValue::ValueChanged(bool ALayout) {
    auto* values = dynamic_cast<TTMSFNCTreeViewNodeValues*>(Collection());
    TTMSFNCTreeViewNode* node = values ? values->Node() : nullptr;
    if (!node) return;
    if (TTMSFNCTreeView* tv = node->TreeView()) tv->NodeChanged(node, ALayout);
}

void TTMSFNCTreeViewNodeValue::SetText(const std::string& AValue) {
    FText = AValue;
    // Both cached forms, the render object and the plain text, derive from FText. They must be
    // dropped before the report, or a repaint or filter pass started by it would read the old
    // text.
    FRender.reset();
    FPlainValid = false;
    ValueChanged(true);
}

void TTMSFNCTreeViewNodeValue::SetChecked(bool AValue) {
    // An unchanged state sends no report, unlike the text and check type setters.
    if (FChecked == AValue) return;
    FChecked = AValue;
    ValueChanged(false);
}

void TTMSFNCTreeViewNodeValue::SetCheckType(TTMSFNCTreeViewNodeCheckType AValue) {
    FCheckType = AValue;
    // Counts as a layout change because the box takes room from the text: the delegate adds its
    // width to the size hint when a type other than tvntNone is set.
    ValueChanged(true);
}

void TTMSFNCTreeViewNodeValue::Assign(TPersistent* ASource) {
    auto* src = dynamic_cast<TTMSFNCTreeViewNodeValue*>(ASource);
    if (!src) return TCollectionItem::Assign(ASource);
    FChecked = src->FChecked;
    FCheckType = src->FCheckType;
    // The check fields are written directly and the text goes last through its setter, which
    // clears the caches and sends one report for all three.
    SetText(src->FText);
}

// Text without markup is returned as FText itself and needs no cache. Otherwise the conversion
// runs once and is kept until SetText() clears FPlainValid. The reference points into this object,
// so do not hold it across a change of the text.
const std::string& TTMSFNCTreeViewNodeValue::PlainText() const {
    if (IsPlainMarkup(FText)) return FText;
    if (!FPlainValid) {
        FPlain = MarkupToPlainText(FText);
        FPlainValid = true;
    }
    return FPlain;
}

const TTMSFNCMarkupRender& TTMSFNCTreeViewNodeValue::Render() const {
    // Built on first use, so values that are not painted or measured cost nothing. SetText()
    // destroys the object, which ends the life of references handed out earlier.
    if (!FRender) FRender = std::make_unique<TTMSFNCMarkupRender>(FText);
    return *FRender;
}

KIVO_IMPLEMENT_CLASS(TTMSFNCTreeViewNodeValues, "VCL.TMSFNCTreeView")

TTMSFNCTreeViewNodeValues::TTMSFNCTreeViewNodeValues(TTMSFNCTreeViewNode* ANode)
    : TCollection(TTMSFNCTreeViewNodeValue::ClassInfo(), ANode), FNode(ANode) {}

// Adding or removing a value can change what a row shows and how large it is, so it is reported as
// a layout change of the owning node.
void TTMSFNCTreeViewNodeValues::Update(TCollectionItem* AItem) {
    TCollection::Update(AItem);
    if (!FNode) return;
    if (TTMSFNCTreeView* tv = FNode->TreeView()) tv->NodeChanged(FNode, true);
}

// [SECTION] Node collections

KIVO_IMPLEMENT_CLASS(TTMSFNCTreeViewNodes, "VCL.TMSFNCTreeView")

TTMSFNCTreeViewNodes::TTMSFNCTreeViewNodes(TTMSFNCTreeView* ATreeView)
    : TCollection(TTMSFNCTreeViewNode::ClassInfo(), ATreeView), FTreeView(ATreeView) {}

// A collection is either the tree's top level, with FTreeView set, or a node's children, with
// FParentNode set. Parent() and TreeView() depend on which of the two is filled.
TTMSFNCTreeViewNodes::TTMSFNCTreeViewNodes(TTMSFNCTreeViewNode* AParentNode)
    : TCollection(TTMSFNCTreeViewNode::ClassInfo(), AParentNode), FParentNode(AParentNode) {}

TTMSFNCTreeViewNode* TTMSFNCTreeViewNodes::Items(int AIndex) const {
    // The unchecked cast holds because both constructors hand TTMSFNCTreeViewNode's class info to
    // TCollection as the item class.
    return static_cast<TTMSFNCTreeViewNode*>(TCollection::Items(AIndex));
}

TTMSFNCTreeViewNode* TTMSFNCTreeViewNodes::Add() { return static_cast<TTMSFNCTreeViewNode*>(TCollection::Add()); }

// The tree pointer is stored at the top level alone, so deeper collections climb to it. From a
// node at level 2 the search passes its own collection, its parent's and its grandparent's, which
// holds the pointer. A branch without a tree gives null.
TTMSFNCTreeView* TTMSFNCTreeViewNodes::TreeView() const {
    if (FTreeView) return FTreeView;
    return FParentNode ? FParentNode->TreeView() : nullptr;
}

void TTMSFNCTreeViewNodes::Update(TCollectionItem* AItem) {
    TCollection::Update(AItem);
    // A change in the set of nodes goes to NodesChanged(), whereas a change within one node goes
    // to NodeChanged().
    if (TTMSFNCTreeView* tv = TreeView()) tv->NodesChanged();
}

// [SECTION] Nodes

KIVO_BEGIN_CLASS(TTMSFNCTreeViewNode, "VCL.TMSFNCTreeView")
    KIVO_PROP(DBKey);
    KIVO_PROP(DataBoolean).Default(false);
    KIVO_PROP(DataInteger).Default(0);
    KIVO_PROP(DataString);
    KIVO_PROP(Enabled).Default(true);
    KIVO_PROP(Expanded).Default(false);
    KIVO_PROP(Extended).Default(false);
    KIVO_PROP(Nodes);
    KIVO_PROP(Values);
KIVO_END_CLASS

// The node joins its collection only once it is whole, so the tree never sees a half-built node.
TTMSFNCTreeViewNode::TTMSFNCTreeViewNode(TCollection* ACollection)
    : TCollectionItem(nullptr), FValues(std::make_unique<TTMSFNCTreeViewNodeValues>(this)) {
    if (ACollection) SetCollection(ACollection);
}

TTMSFNCTreeViewNode::~TTMSFNCTreeViewNode() {
    // The tree drops its display list before anything of the node goes.
    if (TTMSFNCTreeView* tv = TreeView()) tv->NodeDestroying(this);
    // Resetting both here fixes the order, children before the node's own values, whatever order
    // the members are declared in.
    FNodes.reset();
    FValues.reset();
}

// Creates the values up to AColumn on demand: with one value present, Value(3) adds three and
// returns the fourth. The index is not held against the tree's column count. A negative index
// throws before anything is added.
TTMSFNCTreeViewNodeValue* TTMSFNCTreeViewNode::Value(int AColumn) {
    if (AColumn < 0) throw EListError(Format("List index out of bounds (%d)", AColumn));
    while (FValues->Count() <= AColumn) FValues->Add();
    return FValues->Items(AColumn);
}

std::string TTMSFNCTreeViewNode::Text(int AColumn) const {
    // Reading past the last value gives an empty string and adds nothing, so a node may hold fewer
    // values than the tree has columns. The other readers by column follow the same rule, with
    // false or tvntNone as their result.
    return AColumn >= 0 && AColumn < FValues->Count() ? FValues->Items(AColumn)->Text() : std::string();
}

// Writing goes through Value(), so setting a column that has no value yet creates it and those
// before it.
void TTMSFNCTreeViewNode::SetText(int AColumn, const std::string& AValue) { Value(AColumn)->SetText(AValue); }

std::string TTMSFNCTreeViewNode::PlainText(int AColumn) const {
    return AColumn >= 0 && AColumn < FValues->Count() ? FValues->Items(AColumn)->PlainText() : std::string();
}

bool TTMSFNCTreeViewNode::Checked(int AColumn) const {
    return AColumn >= 0 && AColumn < FValues->Count() && FValues->Items(AColumn)->Checked();
}

void TTMSFNCTreeViewNode::SetChecked(int AColumn, bool AValue) { Value(AColumn)->SetChecked(AValue); }

TTMSFNCTreeViewNodeCheckType TTMSFNCTreeViewNode::CheckType(int AColumn) const {
    return AColumn >= 0 && AColumn < FValues->Count() ? FValues->Items(AColumn)->CheckType() : tvntNone;
}

void TTMSFNCTreeViewNode::SetCheckType(int AColumn, TTMSFNCTreeViewNodeCheckType AValue) {
    Value(AColumn)->SetCheckType(AValue);
}

TTMSFNCTreeViewNodes* TTMSFNCTreeViewNode::Nodes() const {
    // The child collection is made on first request, even from a const node. Code that merely
    // wants to know whether children exist should ask GetChildCount(), which does not go through
    // here in the loops below.
    if (!FNodes) FNodes = std::make_unique<TTMSFNCTreeViewNodes>(const_cast<TTMSFNCTreeViewNode*>(this));
    return FNodes.get();
}

void TTMSFNCTreeViewNode::SetExpanded(bool AValue) {
    // Stops repeated reports when the state is already right, which also matters when tree and
    // node pass the change to each other.
    if (FExpanded == AValue) return;
    FExpanded = AValue;
    if (TTMSFNCTreeView* tv = TreeView()) tv->NodeExpandedChanged(this);
}

void TTMSFNCTreeViewNode::Expand(bool ARecurse) {
    // An attached node leaves the whole job, recursion included, to the tree. The lines below
    // serve a detached branch, where setting the flags is all there is to do.
    if (TTMSFNCTreeView* tv = TreeView()) return tv->ExpandNode(this, ARecurse);
    SetExpanded(true);
    if (ARecurse)
        for (int i = 0; i < GetChildCount(); ++i) FNodes->Items(i)->Expand(true);
}

void TTMSFNCTreeViewNode::Collapse(bool ARecurse) {
    if (TTMSFNCTreeView* tv = TreeView()) return tv->CollapseNode(this, ARecurse);
    SetExpanded(false);
    if (ARecurse)
        for (int i = 0; i < GetChildCount(); ++i) FNodes->Items(i)->Collapse(true);
}

void TTMSFNCTreeViewNode::SetExtended(bool AValue) {
    FExtended = AValue;
    // An extended node is painted as one band across the row, so its layout is reported as
    // changed. Enabled affects colour and item flags and is reported without layout.
    if (TTMSFNCTreeView* tv = TreeView()) tv->NodeChanged(this, true);
}

void TTMSFNCTreeViewNode::SetEnabled(bool AValue) {
    FEnabled = AValue;
    if (TTMSFNCTreeView* tv = TreeView()) tv->NodeChanged(this, false);
}

// Null for a top-level node as well as for a node in no collection; TreeView() tells the two
// apart.
TTMSFNCTreeViewNode* TTMSFNCTreeViewNode::Parent() const {
    auto* nodes = dynamic_cast<TTMSFNCTreeViewNodes*>(Collection());
    return nodes ? nodes->ParentNode() : nullptr;
}

int TTMSFNCTreeViewNode::Level() const {
    int level = 0;
    for (const TTMSFNCTreeViewNode* p = Parent(); p; p = p->Parent()) ++level;
    return level;
}

// FIndex is a cached guess, verified before use. Take A, B, C and remove A: C still holds 2, the
// test 2 < 2 fails, and the loop numbers B as 0 and C as 1. The siblings' next calls then succeed
// at once. The range test must come first, as it guards the Items() call.
int TTMSFNCTreeViewNode::Index() const {
    TCollection* c = Collection();
    if (!c) return -1;
    if (FIndex < c->Count() && c->Items(FIndex) == this) return FIndex;
    // The siblings changed: number them all at once.
    for (int i = 0; i < c->Count(); ++i) static_cast<TTMSFNCTreeViewNode*>(c->Items(i))->FIndex = i;
    return FIndex;
}

TTMSFNCTreeView* TTMSFNCTreeViewNode::TreeView() const {
    auto* nodes = dynamic_cast<TTMSFNCTreeViewNodes*>(Collection());
    return nodes ? nodes->TreeView() : nullptr;
}

// The search starts at the parent, so a node is not its own descendant.
bool TTMSFNCTreeViewNode::IsDescendantOf(const TTMSFNCTreeViewNode* ANode) const {
    for (const TTMSFNCTreeViewNode* p = Parent(); p; p = p->Parent())
        if (p == ANode) return true;
    return false;
}

void TTMSFNCTreeViewNode::Assign(TPersistent* ASource) {
    auto* src = dynamic_cast<TTMSFNCTreeViewNode*>(ASource);
    if (!src) return TCollectionItem::Assign(ASource);
    FValues->Assign(src->FValues.get());
    FExtended = src->FExtended;
    FEnabled = src->FEnabled;
    FDBKey = src->FDBKey;
    FDataString = src->FDataString;
    FDataInteger = src->FDataInteger;
    FDataBoolean = src->FDataBoolean;
    FDataObject = src->FDataObject;
    FDataPointer = src->FDataPointer;
    // Children are copied if the source has some. Otherwise existing ones are cleared, and a node
    // without a child collection is not given an empty one.
    if (src->GetChildCount() > 0)
        Nodes()->Assign(src->FNodes.get());
    else if (FNodes)
        FNodes->Clear();
    // Expansion comes after the children are in place, so the tree's reaction to it already finds
    // the rows to open.
    SetExpanded(src->FExpanded);
}

// [SECTION] Options

KIVO_BEGIN_CLASS(TTMSFNCTreeViewInteraction, "VCL.TMSFNCTreeView")
    KIVO_PROP(ClipboardMode).Default(tcmNone);
    KIVO_PROP(ColumnSizing).Default(false);
    KIVO_PROP(MultiSelect).Default(false);
KIVO_END_CLASS

void TTMSFNCTreeViewInteraction::SetColumnSizing(bool AValue) {
    FColumnSizing = AValue;
    if (FTreeView) FTreeView->OptionsChanged();
}

void TTMSFNCTreeViewInteraction::SetMultiSelect(bool AValue) {
    FMultiSelect = AValue;
    if (FTreeView) FTreeView->OptionsChanged();
}

void TTMSFNCTreeViewInteraction::Assign(TPersistent* ASource) {
    auto* src = dynamic_cast<TTMSFNCTreeViewInteraction*>(ASource);
    if (!src) return TPersistent::Assign(ASource);
    FClipboardMode = src->FClipboardMode;
    FColumnSizing = src->FColumnSizing;
    // The other two options are written directly, and the last goes through its setter so the tree
    // hears of all three in one OptionsChanged().
    SetMultiSelect(src->FMultiSelect);
}

TPersistent* TTMSFNCTreeViewInteraction::GetOwner() const { return FTreeView; }

KIVO_BEGIN_CLASS(TTMSFNCTreeViewNodesAppearance, "VCL.TMSFNCTreeView")
    KIVO_PROP(FixedHeight).Default(0);
    KIVO_PROP(SelectionArea).Default(tsaFull);
KIVO_END_CLASS

void TTMSFNCTreeViewNodesAppearance::SetSelectionArea(TTMSFNCTreeViewSelectionArea AValue) {
    FSelectionArea = AValue;
    if (FTreeView) FTreeView->OptionsChanged();
}

void TTMSFNCTreeViewNodesAppearance::SetFixedHeight(int AValue) {
    // Zero, and any negative value turned into it, means no fixed height: the delegate then
    // derives each row's height from the font and the text.
    FFixedHeight = std::max(0, AValue);
    if (FTreeView) FTreeView->OptionsChanged();
}

void TTMSFNCTreeViewNodesAppearance::Assign(TPersistent* ASource) {
    auto* src = dynamic_cast<TTMSFNCTreeViewNodesAppearance*>(ASource);
    if (!src) return TPersistent::Assign(ASource);
    FSelectionArea = src->FSelectionArea;
    // Last and through the setter, so the selection area is already copied when the tree is told.
    SetFixedHeight(src->FFixedHeight);
}

TPersistent* TTMSFNCTreeViewNodesAppearance::GetOwner() const { return FTreeView; }
