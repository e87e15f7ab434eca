// Index: [SECTION] Columns and groups  [SECTION] Nodes  [SECTION] The inspector: object, mode,
// columns  [SECTION] Building nodes  [SECTION] Values as text  [SECTION] Writing values
// (The in-place editors, the painting and the object editor window: TMSFNCObjectInspectorView.cpp)
#include "fnc/TMSFNCObjectInspector.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>

#include "fnc/TMSFNCObjectInspectorView.h"
#include "rtl/Streaming.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/QtBridge.h"

// [SECTION] Columns and groups

KIVO_BEGIN_CLASS(TTMSFNCObjectInspectorColumn, "VCL.TMSFNCObjectInspector")
    KIVO_PROP(BottomFill);
    KIVO_PROP(BottomFont);
    KIVO_PROP(BottomStroke);
    KIVO_PROP(CustomEditor).Default(false);
    KIVO_PROP(Fill);
    KIVO_PROP(Font);
    KIVO_PROP(Name);
    KIVO_PROP(Stroke);
    KIVO_PROP(Text);
    KIVO_PROP(TopFill);
    KIVO_PROP(TopFont);
    KIVO_PROP(TopStroke);
    KIVO_PROP(UseDefaultAppearance).Default(true);
    KIVO_PROP(Width).Default(100);
KIVO_END_CLASS

KIVO_IMPLEMENT_CLASS(TTMSFNCObjectInspectorColumns, "VCL.TMSFNCObjectInspector")

KIVO_BEGIN_CLASS(TTMSFNCObjectInspectorGroup, "VCL.TMSFNCObjectInspector")
    KIVO_PROP(EndColumn).Default(0);
    KIVO_PROP(StartColumn).Default(0);
    KIVO_PROP(Text);
KIVO_END_CLASS

KIVO_IMPLEMENT_CLASS(TTMSFNCObjectInspectorGroups, "VCL.TMSFNCObjectInspector")

TTMSFNCObjectInspectorColumn::TTMSFNCObjectInspectorColumn(TCollection* ACollection)
    : TCollectionItem(ACollection), FFill(std::make_unique<TTMSFNCGraphicsFill>()),
      FTopFill(std::make_unique<TTMSFNCGraphicsFill>()), FBottomFill(std::make_unique<TTMSFNCGraphicsFill>()),
      FStroke(std::make_unique<TTMSFNCGraphicsStroke>()), FTopStroke(std::make_unique<TTMSFNCGraphicsStroke>()),
      FBottomStroke(std::make_unique<TTMSFNCGraphicsStroke>()), FFont(std::make_unique<TFont>()),
      FTopFont(std::make_unique<TFont>()), FBottomFont(std::make_unique<TFont>()) {
    // Fills, strokes and fonts are changed in place through their own properties, past the
    // column's setters. Their change events are therefore bound to Notify, so that such an edit is
    // reported like a change of the column itself.
    for (TTMSFNCGraphicsFill* f : {FFill.get(), FTopFill.get(), FBottomFill.get()}) f->OnChanged.Bind([this](TObject*) { Notify(); });
    for (TTMSFNCGraphicsStroke* s : {FStroke.get(), FTopStroke.get(), FBottomStroke.get()}) s->OnChanged.Bind([this](TObject*) { Notify(); });
    for (TFont* f : {FFont.get(), FTopFont.get(), FBottomFont.get()}) f->OnChange.Bind([this](TObject*) { Notify(); });
}

TTMSFNCObjectInspectorColumn::~TTMSFNCObjectInspectorColumn() = default;

// The plain fields are written past their setters, so the closing Notify is what reports them. The
// nine appearance objects belong to this column through unique_ptr, which is why their contents
// are assigned and the pointers are not taken over. A source of another class is left to the base
// class.
void TTMSFNCObjectInspectorColumn::Assign(TPersistent* ASource) {
    auto* other = dynamic_cast<TTMSFNCObjectInspectorColumn*>(ASource);
    if (!other) return TCollectionItem::Assign(ASource);
    FName = other->FName;
    FText = other->FText;
    FWidth = other->FWidth;
    FCustomEditor = other->FCustomEditor;
    FUseDefaultAppearance = other->FUseDefaultAppearance;
    FFill->Assign(other->FFill.get());
    FTopFill->Assign(other->FTopFill.get());
    FBottomFill->Assign(other->FBottomFill.get());
    FStroke->Assign(other->FStroke.get());
    FTopStroke->Assign(other->FTopStroke.get());
    FBottomStroke->Assign(other->FBottomStroke.get());
    FFont->Assign(other->FFont.get());
    FTopFont->Assign(other->FTopFont.get());
    FBottomFont->Assign(other->FBottomFont.get());
    Notify();
}

void TTMSFNCObjectInspectorColumn::SetName(const std::string& AValue) { FName = AValue; }

void TTMSFNCObjectInspectorColumn::SetText(const std::string& AValue) {
    FText = AValue;
    Notify();
}

void TTMSFNCObjectInspectorColumn::SetWidth(int AValue) {
    // The limited value is what gets compared, so setting -5 on a column of width 0 counts as no
    // change and reports nothing.
    if (FWidth == std::max(0, AValue)) return;
    FWidth = std::max(0, AValue);
    Notify();
}

void TTMSFNCObjectInspectorColumn::SetCustomEditor(bool AValue) {
    FCustomEditor = AValue;
    Notify();
}

void TTMSFNCObjectInspectorColumn::SetUseDefaultAppearance(bool AValue) {
    FUseDefaultAppearance = AValue;
    Notify();
}

TTMSFNCObjectInspectorColumns::TTMSFNCObjectInspectorColumns(TTMSFNCObjectInspector* AInspector)
    : TOwnedCollection<TTMSFNCObjectInspectorColumn>(AInspector), FInspector(AInspector) {}

// Changes of the collection and its items arrive here and end in ApplyColumns, which sets up the
// whole header again rather than the one item that changed.
void TTMSFNCObjectInspectorColumns::Update(TCollectionItem* AItem) {
    TOwnedCollection<TTMSFNCObjectInspectorColumn>::Update(AItem);
    if (FInspector) FInspector->ColumnsChanged();
}

void TTMSFNCObjectInspectorGroup::Assign(TPersistent* ASource) {
    auto* other = dynamic_cast<TTMSFNCObjectInspectorGroup*>(ASource);
    if (!other) return TCollectionItem::Assign(ASource);
    FText = other->FText;
    FStartColumn = other->FStartColumn;
    FEndColumn = other->FEndColumn;
    Changed(false);
}

void TTMSFNCObjectInspectorGroup::SetText(const std::string& AValue) {
    FText = AValue;
    Changed(false);
}

void TTMSFNCObjectInspectorGroup::SetStartColumn(int AValue) {
    FStartColumn = std::max(0, AValue);
    Changed(false);
}

void TTMSFNCObjectInspectorGroup::SetEndColumn(int AValue) {
    FEndColumn = std::max(0, AValue);
    Changed(false);
}

TTMSFNCObjectInspectorGroups::TTMSFNCObjectInspectorGroups(TTMSFNCObjectInspector* AInspector)
    : TOwnedCollection<TTMSFNCObjectInspectorGroup>(AInspector), FInspector(AInspector) {}

// Groups only affect the row above the header and the space left for the tree, so a new layout is
// enough and the columns are not applied again.
void TTMSFNCObjectInspectorGroups::Update(TCollectionItem* AItem) {
    TOwnedCollection<TTMSFNCObjectInspectorGroup>::Update(AItem);
    if (FInspector) FInspector->GroupsChanged();
}

// [SECTION] Nodes

KIVO_IMPLEMENT_CLASS(TTMSFNCObjectInspectorNode, "VCL.TMSFNCObjectInspector")

TTMSFNCObjectInspectorNode::TTMSFNCObjectInspectorNode(TTMSFNCObjectInspector* AInspector, TTMSFNCObjectInspectorNode* AParent,
                                                       TTMSFNCObjectInspectorNodeKind AKind, TObject* AObject, PPropInfo AProp,
                                                       int AIndex)
    : FInspector(AInspector), FParent(AParent), FKind(AKind), FObject(AObject), FProp(AProp), FIndex(AIndex) {}

TTMSFNCObjectInspectorNode::~TTMSFNCObjectInspectorNode() = default;

std::string TTMSFNCObjectInspectorNode::Text(int AColumn) const {
    // The value column answers with the text stored in the tree item at the last refresh. It does
    // not read the property, so a change made directly on the object shows up here after
    // RefreshNode or RefreshAll.
    if (AColumn == 1) return FItem ? StdStr(FItem->text(1)) : std::string();
    if (AColumn != 0) return {};
    switch (FKind) {
        case TTMSFNCObjectInspectorNodeKind::Property: return FInspector->GetPropInfoName(FProp);
        case TTMSFNCObjectInspectorNodeKind::SetMember: return FProp->PropType->ElementType->EnumName(FIndex);
        case TTMSFNCObjectInspectorNodeKind::CollectionItem: return "[" + std::to_string(FIndex) + "]";
    }
    return {};
}

// Covers the children built so far. A closed node may have none here although HasChildren is true,
// until Expand or FindNode has built them.
TTMSFNCObjectInspectorNode* TTMSFNCObjectInspectorNode::Nodes(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) throw EListError(Format("List index out of bounds (%d)", AIndex));
    return FChildren[static_cast<size_t>(AIndex)];
}

std::string TTMSFNCObjectInspectorNode::PropertyName() const { return FProp ? FProp->Name : std::string(); }

TTypeKind TTMSFNCObjectInspectorNode::Kind() const {
    // The node kind is asked before the property. A collection item has no property at all, and a
    // set member carries the property of its whole set, which would answer tkSet. A member is
    // edited as True or False, hence an enumeration.
    if (FKind == TTMSFNCObjectInspectorNodeKind::CollectionItem) return tkClass;
    if (FKind == TTMSFNCObjectInspectorNodeKind::SetMember) return tkEnumeration;
    return FInspector->GetPropInfoType(FProp);
}

TObject* TTMSFNCObjectInspectorNode::ValueObject() const {
    // A node no longer in the list may point at objects that are gone: it answers nothing.
    if (!FItem || !FInspector->ObjectAlive()) return nullptr;
    try {
        if (FKind == TTMSFNCObjectInspectorNodeKind::CollectionItem) {
            auto* collection = dynamic_cast<TCollection*>(FObject);
            // The item is looked up by position on each call and not remembered. After a deletion
            // the node answers with the object now at that index, or with null when the index is
            // past the end.
            return collection && FIndex < collection->Count() ? collection->Items(FIndex) : nullptr;
        }
        if (FKind == TTMSFNCObjectInspectorNodeKind::Property && FProp->Kind() == tkClass && FProp->IsReadable())
            return rtti_detail::ValueToObject(GetPropValue(FObject, FProp));
    } catch (const std::exception&) {
    }
    return nullptr;
}

// Decides whether a row can be opened without building its children. A component value is a
// reference to something with a life of its own, so it is not entered, and neither is an object
// already on the path. The property check at the end does not ask OnReadProperty. BuildChildren
// does, so a handler that hides everything can leave such a node without rows.
bool TTMSFNCObjectInspectorNode::HasChildren() const {
    if (!FItem) return false;
    if (FPopulated && !FChildren.empty()) return true;
    switch (FKind) {
        case TTMSFNCObjectInspectorNodeKind::SetMember: return false;
        case TTMSFNCObjectInspectorNodeKind::CollectionItem: return FInspector->FMode == oimProperties;
        case TTMSFNCObjectInspectorNodeKind::Property: break;
    }
    // A set opens into one row per element name, which needs the element type to be known.
    if (FProp->Kind() == tkSet) return FInspector->FMode == oimProperties && FProp->PropType->ElementType;
    if (FProp->Kind() != tkClass || FInspector->FMode != oimProperties) return false;
    TObject* value = ValueObject();
    if (!value || dynamic_cast<TComponent*>(value) || FInspector->OnPath(this, value)) return false;
    if (auto* collection = dynamic_cast<TCollection*>(value)) return collection->Count() > 0;
    for (PPropInfo p : GetPropList(value))
        if (p->IsReadable() && p->Kind() != tkMethod && p->Kind() != tkProcedure) return true;
    return false;
}

bool TTMSFNCObjectInspectorNode::Expanded() const { return FItem && FItem->isExpanded(); }

void TTMSFNCObjectInspectorNode::Expand() {
    if (!FItem || !HasChildren()) return;
    // The rows are made before the item opens, and BuildChildren returns at once when they are
    // already there for the same object.
    FInspector->BuildChildren(this);
    FItem->setExpanded(true);
}

void TTMSFNCObjectInspectorNode::Collapse() {
    if (FItem) FItem->setExpanded(false);
}

bool TTMSFNCObjectInspectorNode::ReadOnly() const {
    switch (FKind) {
        case TTMSFNCObjectInspectorNodeKind::CollectionItem: return true;
        // A member is written by writing the whole set, so it follows the access of the set
        // property.
        case TTMSFNCObjectInspectorNodeKind::SetMember: return !FProp->IsWritable();
        case TTMSFNCObjectInspectorNodeKind::Property: break;
    }
    if (!FProp->IsWritable()) return true;
    // A property holding an object of its own is edited through that object, not replaced.
    if (FProp->Kind() == tkClass) {
        // The declared class decides, not the current value, so a component reference that is null
        // can still be set by name. A property without a known class counts as read-only.
        const TClass declared = FProp->PropType->ClassType;
        return !(declared && declared->InheritsFrom(TComponent::ClassInfo()));
    }
    return false;
}

// Gives the address of a node from the top level down, for instance "Columns.[0].Text" for the
// caption of the first item in a Columns property. It uses FProp->Name because FindNode compares
// with that same name. RebuildList relies on the two agreeing when it opens rows again.
std::string TTMSFNCObjectInspectorNode::Path() const {
    const std::string own = FKind == TTMSFNCObjectInspectorNodeKind::Property ? FProp->Name : Text(0);
    return FParent ? FParent->Path() + "." + own : own;
}

// [SECTION] The inspector: object, mode, columns

KIVO_BEGIN_CLASS(TTMSFNCObjectInspector, "VCL.TMSFNCObjectInspector")
    c.Default("TabStop", true);
    KIVO_PROP(ColumnSizing).Default(false);
    KIVO_PROP(Columns);
    KIVO_PROP(Groups);
    KIVO_PROP(Mode).Default(oimProperties);
    KIVO_PROP_FIELD(OnBeforeOpenObjectEditor);
    KIVO_PROP_FIELD(OnBeforeUpdateNode);
    KIVO_PROP_FIELD(OnNodeMouseEnter);
    KIVO_PROP_FIELD(OnPropertyValueChanged);
    KIVO_PROP_FIELD(OnPropertyWriteError);
    KIVO_PROP_FIELD(OnReadProperty);
    KIVO_PROP_FIELD(OnReadPropertyValue);
    KIVO_PROP_FIELD(OnWritePropertyValue);
KIVO_END_CLASS

TTMSFNCObjectInspector::TTMSFNCObjectInspector(TComponent* AOwner)
    : TTMSFNCCustomControl(AOwner), FColumns(std::make_unique<TTMSFNCObjectInspectorColumns>(this)),
      FGroups(std::make_unique<TTMSFNCObjectInspectorGroups>(this)) {
    FControlStyle.Exclude(csSetCaption);
    FGroupRow = TObjectInspectorDelegate::CreateGroupRow(this);
    FTree = new QTreeWidget(Widget());
    FDelegate = TObjectInspectorDelegate::Install(this, FTree);
    // Qt sends the mouse events over the rows to the tree's viewport and not to the tree itself,
    // so the viewport is the widget to watch.
    WatchWidget(FTree->viewport());
    SetTabStop(true);
    // Setting the size can already lead to LayOut, which uses both the group row and the tree.
    // Both have to exist before this call and before ApplyColumns.
    SetBounds(0, 0, 400, 300);
    ApplyColumns();
}

TTMSFNCObjectInspector::~TTMSFNCObjectInspector() {
    // Disconnected first, so that clearing the tree cannot signal into an inspector that is being
    // taken apart. The tree is emptied before the nodes go, because its items carry node
    // addresses.
    QObject::disconnect(FTree, nullptr, nullptr, nullptr);
    FTree->clear();
    FRoots.clear();
    FAllNodes.clear();
    if (auto* c = dynamic_cast<TComponent*>(FObject); c && ObjectAlive()) c->RemoveFreeNotification(this);
}

// Components announce their end through Notification, but other objects vanish without a word, so
// the rest of the code asks here before touching the object. The id is kept beside the pointer
// because a new object can be created at the address of a freed one.
bool TTMSFNCObjectInspector::ObjectAlive() const { return FObject && ObjectRegistry::IsAlive(FObjectId, FObject); }

void TTMSFNCObjectInspector::SetObject(TObject* AValue) {
    // The same address with a dead object behind it does not count as unchanged. A new object that
    // landed on the old address is then taken up like any other.
    if (AValue == FObject && ObjectAlive()) return;
    if (auto* c = dynamic_cast<TComponent*>(FObject); c && ObjectAlive()) c->RemoveFreeNotification(this);
    // Items before nodes: the items hold node addresses, so they must be gone when FAllNodes frees
    // the nodes.
    ClearNodes();
    FAllNodes.clear();  // node pointers of the previous object end here
    FObject = AValue;
    FObjectId = AValue ? AValue->ObjectId() : 0;
    if (auto* c = dynamic_cast<TComponent*>(FObject)) c->FreeNotification(this);
    RebuildList();
}

void TTMSFNCObjectInspector::Notification(TComponent* AComponent, TOperation AOperation) {
    TTMSFNCCustomControl::Notification(AComponent, AOperation);
    if (AOperation != opRemove) return;
    // The inspected component is being removed. Node pointers held by callers end here, as they do
    // when another object is set.
    if (AComponent == FObject) {
        ClearNodes();
        FAllNodes.clear();
        FObject = nullptr;
        FObjectId = 0;
    }
    if (AComponent == FObjectEditor) FObjectEditor = nullptr;
}

void TTMSFNCObjectInspector::SetMode(TTMSFNCObjectInspectorMode AValue) {
    if (FMode == AValue) return;
    FMode = AValue;
    // Cleared before RebuildList and not just by it: a node without an item is not expanded, so no
    // open places are carried over from the other mode. The nodes themselves stay in FAllNodes and
    // are used again when the mode returns.
    ClearNodes();
    RebuildList();
}

void TTMSFNCObjectInspector::SetColumnSizing(bool AValue) {
    FColumnSizing = AValue;
    ApplyColumns();
}

void TTMSFNCObjectInspector::ColumnsChanged() {
    // During destruction a late report from the collection must not reach the tree.
    if (!IsDestroying()) ApplyColumns();
}

void TTMSFNCObjectInspector::GroupsChanged() {
    if (!IsDestroying()) LayOut();
}

// Lists the captions of the collection's own columns. It is empty while the header shows the
// built-in "Property" and "Value".
std::vector<std::string> TTMSFNCObjectInspector::ColumnCaptions() const {
    std::vector<std::string> captions;
    for (int i = 0; i < FColumns->Count(); ++i) captions.push_back(FColumns->Items(i)->Text());
    return captions;
}

void TTMSFNCObjectInspector::ApplyColumns() {
    // Without columns of its own the inspector shows a name and a value column.
    const int count = std::max(2, FColumns->Count());
    // One own column "Name" still gives a count of 2 and the captions "Name" and "Value". The
    // second column must be there because RefreshNode writes the value text into it.
    FTree->setColumnCount(count);
    QStringList captions;
    for (int i = 0; i < count; ++i)
        captions << (i < FColumns->Count() ? QStr(FColumns->Items(i)->Text()) : QString(i == 0 ? "Property" : i == 1 ? "Value" : ""));
    FTree->setHeaderLabels(captions);
    QHeaderView* header = FTree->header();
    // The last column takes the width that is left over, so its own Width does not decide how wide
    // it appears.
    header->setStretchLastSection(true);
    header->setSectionResizeMode(FColumnSizing ? QHeaderView::Interactive : QHeaderView::Fixed);
    for (int i = 0; i < count; ++i) {
        const TTMSFNCObjectInspectorColumn* column = i < FColumns->Count() ? FColumns->Items(i) : nullptr;
        FTree->setColumnWidth(i, column ? column->Width() : 150);
        TObjectInspectorDelegate::ApplyHeaderAppearance(FTree, i, column);
    }
    FTree->viewport()->update();
    // Comes last because the height of the group row follows the header, whose size may have
    // changed with the captions and fonts just applied.
    LayOut();
}

void TTMSFNCObjectInspector::BoundsChanged(bool ASized) {
    // The group row and the tree are placed relative to this control, so moving it without a new
    // size leaves them right.
    if (ASized) LayOut();
    TTMSFNCCustomControl::BoundsChanged(ASized);
}

void TTMSFNCObjectInspector::LayOut() {
    // The group row is as high as the header and sits above the tree. With a header of 24 and a
    // control height of 300, the tree starts at 24 and gets 276. Without groups the row is hidden
    // and the tree starts at 0.
    const int groupHeight = FGroups->Count() > 0 ? FTree->header()->sizeHint().height() : 0;
    FGroupRow->setVisible(groupHeight > 0);
    FGroupRow->setGeometry(0, 0, Width(), groupHeight);
    FGroupRow->update();
    FTree->setGeometry(0, groupHeight, Width(), std::max(0, Height() - groupHeight));
}

void TTMSFNCObjectInspector::Loaded() {
    TTMSFNCCustomControl::Loaded();
    // Applied once more as a whole when loading is done, so the header matches the final columns
    // whatever was reported on the way.
    ApplyColumns();
}

bool TTMSFNCObjectInspector::IsAppearanceProperty(std::string_view APropName) const {
    for (std::string_view name : {"Columns", "Groups", "ColumnSizing"})
        if (SameText(APropName, name)) return true;
    return TTMSFNCCustomControl::IsAppearanceProperty(APropName);
}

std::string TTMSFNCObjectInspector::GetPropInfoName(PPropInfo APropInfo) const { return APropInfo ? APropInfo->Name : std::string(); }

// Null is a normal argument here, since nodes for collection items have no property. They come out
// as tkUnknown, and with an empty name from GetPropInfoName.
TTypeKind TTMSFNCObjectInspector::GetPropInfoType(PPropInfo APropInfo) const {
    return APropInfo && APropInfo->PropType ? APropInfo->PropType->Kind : tkUnknown;
}

// [SECTION] Building nodes

TTMSFNCObjectInspectorNode* TTMSFNCObjectInspector::Nodes(int AIndex) const {
    if (AIndex < 0 || AIndex >= NodeCount()) throw EListError(Format("List index out of bounds (%d)", AIndex));
    return FRoots[static_cast<size_t>(AIndex)];
}

TTMSFNCObjectInspectorNode* TTMSFNCObjectInspector::NodeOfItem(const QTreeWidgetItem* AItem) const {
    if (!AItem) return nullptr;
    // Column 0 of an item holds the address of its node as a number, and an item without one reads
    // as 0, which gives null. The address is good just as long as the node is, hence the order of
    // clearing in SetObject.
    return reinterpret_cast<TTMSFNCObjectInspectorNode*>(AItem->data(0, Qt::UserRole).value<quintptr>());
}

TTMSFNCObjectInspectorNode* TTMSFNCObjectInspector::SelectedNode() const { return NodeOfItem(FTree->currentItem()); }

TTMSFNCObjectInspectorNode* TTMSFNCObjectInspector::NodeAt(int X, int Y) const {
    // X and Y count from the corner of the inspector, while itemAt expects viewport coordinates,
    // which begin below the group row and the header.
    const QPoint at = FTree->viewport()->mapFrom(Widget(), QPoint(X, Y));
    return NodeOfItem(FTree->itemAt(at));
}

bool TTMSFNCObjectInspector::ShowsProperty(TObject* AObject, PPropInfo AProp) {
    if (!AProp->IsReadable()) return false;
    const bool event = AProp->Kind() == tkMethod || AProp->Kind() == tkProcedure;
    // Each mode shows one half: events in oimEvents, the rest in oimProperties.
    if (event != (FMode == oimEvents)) return false;
    bool allow = true;
    // A handler can hide the property by clearing allow. It starts as true, so without a handler
    // the property is shown.
    OnReadProperty(this, AObject, AProp, GetPropInfoName(AProp), GetPropInfoType(AProp), allow);
    return allow;
}

bool TTMSFNCObjectInspector::OnPath(const TTMSFNCObjectInspectorNode* ANode, const TObject* AValue) const {
    // An object already shown on the way down is not entered again.
    if (AValue == FObject) return true;
    // FObject of a node is the object that holds the property, so the walk up meets the objects
    // whose rows lead here. If A shows B and B has a property pointing back to A, that row cannot
    // be opened, which keeps the tree from going round in circles.
    for (const TTMSFNCObjectInspectorNode* n = ANode; n; n = n->FParent)
        if (n->FObject == AValue) return true;
    return false;
}

// Finds or makes the node for one place, told by parent, kind, object, property and index. Only a
// node without an item may be reused, as one with an item is in the list right now.
TTMSFNCObjectInspectorNode* TTMSFNCObjectInspector::NewNode(TTMSFNCObjectInspectorNode* AParent, TTMSFNCObjectInspectorNodeKind AKind,
                                                            TObject* AObject, PPropInfo AProp, int AIndex) {
    // A node for the same place made earlier keeps serving, so pointers held by callers stay good.
    for (auto& n : FAllNodes)
        if (n->FParent == AParent && n->FKind == AKind && n->FObject == AObject && n->FProp == AProp && n->FIndex == AIndex && !n->FItem)
            return n.get();
    // The list grows until another object is set or the current one is removed. Holding the nodes
    // by unique_ptr keeps their addresses fixed when the vector moves its contents.
    FAllNodes.push_back(std::make_unique<TTMSFNCObjectInspectorNode>(this, AParent, AKind, AObject, AProp, AIndex));
    return FAllNodes.back().get();
}

namespace {
// What a node will be made from. The specs are collected first, so the OnReadProperty handlers
// have run for the whole level before its first item is made. Index is the bit number of a set
// member or the position in a collection, and -1 for a property.
struct TNodeSpec {
    TTMSFNCObjectInspectorNodeKind Kind;
    TObject* Object;
    PPropInfo Prop;
    int Index;
};
}  // namespace

void TTMSFNCObjectInspector::RebuildList() {
    // Handlers run while the list is being built and may cause another rebuild, which is dropped
    // here.
    if (FRebuilding) return;
    FRebuilding = true;
    // Resets the flag on whatever way the method is left, including the early return and an
    // exception from a handler.
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{FRebuilding};
    // The expanded places are kept by path and opened again.
    std::vector<std::string> expanded;
    // Must run before ClearNodes, since an expanded state can be read only while the item exists.
    for (auto& n : FAllNodes)
        if (n->Expanded()) expanded.push_back(n->Path());
    ClearNodes();
    if (!ObjectAlive()) return;
    std::vector<TNodeSpec> specs;
    for (PPropInfo p : GetPropList(FObject))
        if (ShowsProperty(FObject, p)) specs.push_back({TTMSFNCObjectInspectorNodeKind::Property, FObject, p, -1});
    QList<QTreeWidgetItem*> items;
    for (const TNodeSpec& s : specs) {
        TTMSFNCObjectInspectorNode* node = NewNode(nullptr, s.Kind, s.Object, s.Prop, s.Index);
        TObjectInspectorDelegate::CreateNodeItem(this, node);
        node->FPopulated = false;
        node->FChildren.clear();
        FRoots.push_back(node);
        items << node->FItem;
    }
    FTree->addTopLevelItems(items);
    // The path of a parent is shorter than those of its children, so "Font" is opened before
    // "Font.Style".
    std::sort(expanded.begin(), expanded.end(), [](const std::string& A, const std::string& B) { return A.size() < B.size(); });
    // A path that no longer leads to a node, such as that of a collection item deleted meanwhile,
    // is dropped.
    for (const std::string& path : expanded)
        if (TTMSFNCObjectInspectorNode* n = FindNode(path)) n->Expand();
}

// Empties the tree but keeps the nodes. A null FItem marks a node as out of the list: ValueObject
// and HasChildren then answer nothing, and NewNode may hand the node out again. The pointers have
// to be reset together with the clearing, because the items are deleted.
void TTMSFNCObjectInspector::ClearNodes() {
    FTree->clear();  // frees every item
    for (auto& n : FAllNodes) {
        n->FItem = nullptr;
        n->FChildren.clear();
        n->FPopulated = false;
    }
    FRoots.clear();
}

void TTMSFNCObjectInspector::BuildChildren(TTMSFNCObjectInspectorNode* ANode) {
    TObject* value = ANode->ValueObject();
    // Children stay as long as they were built for the object the property holds now. For a set
    // the value is null both times, so its members are built once.
    if (ANode->FPopulated && ANode->FPopulatedFor == value) return;
    RetireChildren(ANode);
    ANode->FPopulated = true;
    ANode->FPopulatedFor = value;
    if (!ObjectAlive()) return;
    std::vector<TNodeSpec> specs;
    if (ANode->FKind == TTMSFNCObjectInspectorNodeKind::Property && ANode->FProp->Kind() == tkSet) {
        const TTypeInfo* element = ANode->FProp->PropType->ElementType;
        // Member rows carry the object and property of the set itself, plus the bit number.
        // ValueText and WriteText need all three to read or change one member.
        for (int i = 0; element && i < static_cast<int>(element->EnumNames.size()); ++i)
            specs.push_back({TTMSFNCObjectInspectorNodeKind::SetMember, ANode->FObject, ANode->FProp, i});
    } else if (value && !dynamic_cast<TComponent*>(value) && !OnPath(ANode, value)) {
        if (auto* collection = dynamic_cast<TCollection*>(value)) {
            // The collection itself goes in as the object of the item nodes, so that ValueObject
            // can look up the position again.
            for (int i = 0; i < collection->Count(); ++i)
                specs.push_back({TTMSFNCObjectInspectorNodeKind::CollectionItem, collection, nullptr, i});
        } else {
            for (PPropInfo p : GetPropList(value))
                if (ShowsProperty(value, p)) specs.push_back({TTMSFNCObjectInspectorNodeKind::Property, value, p, -1});
        }
    }
    QList<QTreeWidgetItem*> items;
    for (const TNodeSpec& s : specs) {
        TTMSFNCObjectInspectorNode* child = NewNode(ANode, s.Kind, s.Object, s.Prop, s.Index);
        TObjectInspectorDelegate::CreateNodeItem(this, child);
        ANode->FChildren.push_back(child);
        items << child->FItem;
    }
    if (ANode->FItem) {
        ANode->FItem->addChildren(items);
        TObjectInspectorDelegate::UpdateChildIndicator(ANode);
    }
}

void TTMSFNCObjectInspector::RetireNode(TTMSFNCObjectInspectorNode* ANode) {
    RetireChildren(ANode);
    ANode->FItem = nullptr;  // the item is freed by its parent item
}

// Works from the deepest level up: the child nodes let go of their items before those are deleted
// at the end. The nodes remain in FAllNodes without an item, ready for NewNode.
void TTMSFNCObjectInspector::RetireChildren(TTMSFNCObjectInspectorNode* ANode) {
    for (TTMSFNCObjectInspectorNode* child : ANode->FChildren) RetireNode(child);
    ANode->FChildren.clear();
    ANode->FPopulated = false;
    if (ANode->FItem) qDeleteAll(ANode->FItem->takeChildren());
}

// Walks a dotted path, building the children of each level on the way but leaving the rows closed.
// For "Font.Style" the first part ends at dot 4 and the search goes on at 5, where "Style" is the
// last part. Names are compared without regard to case. An empty path, or one ending in a dot,
// yields an empty part that matches no name and so gives null.
TTMSFNCObjectInspectorNode* TTMSFNCObjectInspector::FindNode(const std::string& APath) {
    TTMSFNCObjectInspectorNode* current = nullptr;
    size_t start = 0;
    while (start <= APath.size()) {
        const size_t dot = APath.find('.', start);
        const std::string part = APath.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        const std::vector<TTMSFNCObjectInspectorNode*>* level = &FRoots;
        if (current) {
            BuildChildren(current);
            level = &current->FChildren;
        }
        TTMSFNCObjectInspectorNode* found = nullptr;
        for (TTMSFNCObjectInspectorNode* n : *level) {
            const std::string name = n->FKind == TTMSFNCObjectInspectorNodeKind::Property ? n->FProp->Name : n->Text(0);
            if (SameText(name, part)) found = n;
        }
        if (!found) return nullptr;
        current = found;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return current;
}

// [SECTION] Values as text

namespace {
// Gives the colour's name, or "$" and eight hex digits: 1193046 without a name becomes
// "$00123456". Going through 32 unsigned bits keeps negative values at eight digits, a form that
// WriteValue reads back.
std::string ColorText(int64_t AValue) {
    std::string ident;
    if (ColorToIdent(TColor(static_cast<int32_t>(AValue)), ident)) return ident;
    return Format("$%.8X", static_cast<unsigned>(static_cast<uint32_t>(AValue)));
}

bool IsColorProp(PPropInfo AProp) { return AProp->PropType->Kind == tkInteger && AProp->PropType->IsColor; }
}  // namespace

std::string TTMSFNCObjectInspector::ValueText(const TTMSFNCObjectInspectorNode* ANode) const {
    if (!ObjectAlive()) return {};
    try {
        switch (ANode->FKind) {
            case TTMSFNCObjectInspectorNodeKind::SetMember: {
                // Each member is one bit of the set. With the value 5, index 2 gives 5 >> 2 = 1
                // and "True", while index 1 gives 2, whose lowest bit is 0, and so "False".
                const uint64_t bits = static_cast<uint64_t>(GetOrdProp(ANode->FObject, ANode->FProp->Name));
                return (bits >> ANode->FIndex) & 1u ? "True" : "False";
            }
            case TTMSFNCObjectInspectorNodeKind::CollectionItem: {
                TObject* item = ANode->ValueObject();
                auto* ci = dynamic_cast<TCollectionItem*>(item);
                return ci ? ci->GetDisplayName() : std::string();
            }
            case TTMSFNCObjectInspectorNodeKind::Property: break;
        }
        PPropInfo p = ANode->FProp;
        std::string text = IsColorProp(p) ? ColorText(GetOrdProp(ANode->FObject, p->Name)) : GetPropText(ANode->FObject, p);
        // The getter has already run at this point. The handler can replace the text, or clear
        // allow to leave the cell empty. An exception from the handler ends up in the cell in the
        // same way as one from the getter.
        bool allow = true;
        const_cast<TTMSFNCObjectInspector*>(this)->OnReadPropertyValue(const_cast<TTMSFNCObjectInspector*>(this), ANode->FObject, p,
                                                                       GetPropInfoName(p), GetPropInfoType(p), text, allow);
        return allow ? text : std::string();
    } catch (const std::exception& E) {
        // A getter that fails shows its message rather than taking the list down.
        return std::string("(") + E.what() + ")";
    }
}

void TTMSFNCObjectInspector::RefreshNode(TTMSFNCObjectInspectorNode* ANode) {
    if (!ANode->FItem) return;
    ANode->FItem->setText(1, QStr(ValueText(ANode)));
    // An object-valued property that now holds another object shows that object's properties.
    if (ANode->FPopulated && ANode->FKind != TTMSFNCObjectInspectorNodeKind::SetMember &&
        !(ANode->FProp && ANode->FProp->Kind() == tkSet) && ANode->FPopulatedFor != ANode->ValueObject()) {
        // The open state is read before the children go. A closed row is left unbuilt, and its new
        // children are made when it is next opened.
        const bool open = ANode->FItem->isExpanded();
        RetireChildren(ANode);
        if (open) BuildChildren(ANode);
    }
    TObjectInspectorDelegate::UpdateChildIndicator(ANode);
    // The loop runs over a copy because refreshing a child calls getters and handlers, which may
    // change the list of children meanwhile.
    for (TTMSFNCObjectInspectorNode* child : std::vector<TTMSFNCObjectInspectorNode*>(ANode->FChildren)) RefreshNode(child);
}

// Brings the values up to date within the existing top-level rows. Which properties are shown
// there is settled by RebuildList.
void TTMSFNCObjectInspector::RefreshAll() {
    if (!ObjectAlive()) {
        ClearNodes();
        return;
    }
    for (TTMSFNCObjectInspectorNode* n : std::vector<TTMSFNCObjectInspectorNode*>(FRoots)) RefreshNode(n);
}

// [SECTION] Writing values

TComponent* TTMSFNCObjectInspector::LookupRoot() const {
    // Component names and handler names are those of the form (or data module) holding the object.
    auto* c = dynamic_cast<TComponent*>(FObject);
    while (c && c->Owner() && !dynamic_cast<TApplication*>(c->Owner())) c = c->Owner();
    // For a button owned by a form this is the form, as the climb stops below the application. An
    // inspected object that is no component gives null, and WriteValue then finds no component by
    // name.
    return c;
}

// Turns what was typed into the text WriteValue expects, without changing the object. Input that
// does not fit a set member or an enumeration throws here, before anything has been written.
std::string TTMSFNCObjectInspector::WriteText(TTMSFNCObjectInspectorNode* ANode, const std::string& AText) const {
    PPropInfo p = ANode->FProp;
    if (ANode->FKind == TTMSFNCObjectInspectorNodeKind::SetMember) {
        const std::string t = Trim(AText);
        if (!SameText(t, "True") && !SameText(t, "False") && t != "1" && t != "0")
            throw EConvertError("'" + AText + "' is not a valid Boolean value");
        // The present set is read so that the other members survive. With 1 as its value, turning
        // on index 2 gives 1 | 4 = 5, and the whole set is then written as text.
        uint64_t bits = static_cast<uint64_t>(GetOrdProp(ANode->FObject, p->Name));
        if (SameText(t, "True") || t == "1")
            bits |= uint64_t(1) << ANode->FIndex;
        else
            bits &= ~(uint64_t(1) << ANode->FIndex);
        return p->PropType->SetToString(bits);
    }
    if (p->Kind() == tkEnumeration) {
        // Enumerations go out as their ordinal.
        const TTypeInfo* t = p->PropType;
        // A name is tried first, then a number within the range. For an enumeration with three
        // names "2" is accepted and "3" is refused.
        int ordinal = t->EnumValue(Trim(AText));
        int64_t number = 0;
        if (ordinal < 0 && TryStrToInt64(Trim(AText), number) && number >= 0 && number < static_cast<int64_t>(t->EnumNames.size()))
            ordinal = static_cast<int>(number);
        if (ordinal < 0) throw EConvertError("'" + AText + "' is not a valid " + t->Name + " value");
        return std::to_string(ordinal);
    }
    return AText;
}

void TTMSFNCObjectInspector::WriteValue(TObject* AObject, PPropInfo AProp, const std::string& AText) {
    if (IsColorProp(AProp)) {
        const std::string t = Trim(AText);
        TColor color;
        int64_t number = 0;
        // A colour name is tried first, then "$" with hex digits, then a plain number. The hex
        // value is brought back to a signed 32-bit number, so "$FFFFFFFF" becomes -1. This is the
        // reverse of what ColorText does.
        if (IdentToColor(t, color))
            number = color;
        else if (!t.empty() && t[0] == '$' && TryStrToInt64("0x" + t.substr(1), number))
            number = static_cast<int32_t>(static_cast<uint32_t>(number));
        else if (!TryStrToInt64(t, number))
            throw EConvertError("'" + AText + "' is not a valid colour");
        SetPropValue(AObject, AProp, TValue(number));
        return;
    }
    switch (AProp->Kind()) {
        case tkClass: {
            const std::string name = Trim(AText);
            TComponent* found = nullptr;
            // An empty text clears the reference, as found stays null. A name that matches nothing
            // is an error and leaves the property alone.
            if (!name.empty()) {
                TComponent* root = LookupRoot();
                // The root is compared by itself because FindComponent searches the components it
                // owns, not the root.
                found = root ? (SameText(root->Name(), name) ? root : root->FindComponent(name)) : nullptr;
                if (!found) throw EPropertyError("Component '" + name + "' not found");
            }
            SetPropValue(AObject, AProp, TValue(static_cast<TObject*>(found)));
            return;
        }
        case tkMethod: {
            const std::string name = Trim(AText);
            // An empty name takes the handler off the event by writing an empty method.
            if (name.empty()) {
                SetPropValue(AObject, AProp, TValue(TMethod{}));
                return;
            }
            BindEvent(AObject, AProp, LookupRoot(), name);
            return;
        }
        default: SetPropText(AObject, AProp, AText);
    }
}

std::string TTMSFNCObjectInspector::ReadOnlyReason(const TTMSFNCObjectInspectorNode* ANode) {
    const std::string name = ANode->FProp ? ANode->FProp->Name : std::string("value");
    // This must be decided before the next line, because a collection item has no property to ask.
    // The order of the reasons follows that of the checks in ReadOnly.
    if (ANode->FKind == TTMSFNCObjectInspectorNodeKind::CollectionItem) return "A collection item cannot be replaced";
    if (!ANode->FProp->IsWritable()) return "Property " + name + " is read-only";
    return "Property " + name + " holds an object that is edited through its own properties";
}

// A handler takes the place of the application's own error report. AProp is null when the write
// was aimed at a collection item, so a handler has to expect that, together with an empty name.
void TTMSFNCObjectInspector::ReportWriteError(TObject* AObject, PPropInfo AProp, const std::string& AText, const Exception& AError) {
    if (OnPropertyWriteError)
        OnPropertyWriteError(this, AObject, AProp, GetPropInfoName(AProp), AText, AError);
    else if (Application)
        Application->HandleException(this, AError);
}

// Takes a typed text through to the object: a handler may change or refuse it, WriteText converts
// it, a second handler may refuse the write, and WriteValue sets it. The result is true only when
// the setter went through. A refusal by a handler returns false without an error report, while a
// failed conversion or write is reported.
bool TTMSFNCObjectInspector::UpdateNodeValue(TTMSFNCObjectInspectorNode* ANode, const std::string& AText) {
    if (!ANode || !ObjectAlive() || !ANode->FItem) return false;
    if (ANode->ReadOnly()) {
        // The caller learns why nothing was written, as from a setter that refuses.
        ReportWriteError(ANode->FObject, ANode->FProp, AText, EPropertyError(ReadOnlyReason(ANode)));
        return false;
    }
    std::string text = AText;
    bool allow = true;
    OnBeforeUpdateNode(this, ANode, 1, text, allow);
    if (!allow) return false;
    // Taken out of the node because the handlers and the setter called below may lead to another
    // object being inspected, which frees the nodes.
    TObject* object = ANode->FObject;
    PPropInfo prop = ANode->FProp;
    std::string value;
    try {
        value = WriteText(ANode, text);
    } catch (const Exception& E) {
        ReportWriteError(object, prop, text, E);
        return false;
    }
    bool canWrite = true;
    OnWritePropertyValue(this, object, prop, GetPropInfoName(prop), GetPropInfoType(prop), value, canWrite);
    // The handler may have freed the inspected object, so its state is asked again before the
    // object is touched.
    if (!canWrite || !ObjectAlive()) return false;
    // Read before the write, so that a setter that throws halfway can be given the old value
    // again.
    const TValue before = GetPropValue(object, prop);
    try {
        WriteValue(object, prop, value);
    } catch (const std::exception& E) {
        // The object stays as it was, as far as its setter lets it.
        try {
            // A failure while restoring is swallowed, so that the report below still names the
            // error of the write itself.
            SetPropValue(object, prop, before);
        } catch (const std::exception&) {
        }
        // Error handlers expect an Exception, so any other standard exception is wrapped with its
        // message.
        if (auto* e = dynamic_cast<const Exception*>(&E))
            ReportWriteError(object, prop, value, *e);
        else
            ReportWriteError(object, prop, value, Exception(E.what()));
        // The row then shows what the object really holds and not the text that was refused.
        RefreshAll();
        return false;
    }
    // Refreshed before the event, so that a handler looking at the list already finds the new
    // value and any rows that changed with it.
    RefreshAll();
    OnPropertyValueChanged(this, object, prop, GetPropInfoName(prop), GetPropInfoType(prop), value);
    return true;
}
