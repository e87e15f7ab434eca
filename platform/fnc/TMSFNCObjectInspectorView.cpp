// Index: [SECTION] Setting the tree up  [SECTION] Items  [SECTION] Editors  [SECTION] Painting
// [SECTION] Group row  [SECTION] Editing entry points and the object editor window
#include "fnc/TMSFNCObjectInspectorView.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QTreeWidget>

#include "rtl/Streaming.h"
#include "vcl/Forms.h"
#include "vcl/QtBridge.h"

namespace {

// Goes by the declared class, not by the current value, so an empty reference is classified the
// same way as a filled one. A property that passes is picked by name from a drop-down; other
// class-typed properties are edited as objects of their own. A missing class type counts as no
// component.
bool IsComponentClass(PPropInfo AProp) {
    const TClass declared = AProp->PropType->ClassType;
    return declared && declared->InheritsFrom(TComponent::ClassInfo());
}

// The outcome of EditorKind, which createEditor turns into a widget. None means the cell opens no
// editor; Object is a label with a button rather than an input.
enum class TEditorKind { None, Text, Integer, Float, Char, Choice, Colour, Object };

// The order of the tests is the rule here: each one takes cases that a later one would classify
// differently. AKindEditors is the value column's choice between fitting editors and plain text.
TEditorKind EditorKind(const TTMSFNCObjectInspectorNode* ANode, bool AKindEditors) {
    using K = TTMSFNCObjectInspectorNodeKind;
    // Items leave before the property is looked at, since they stand for an index in a collection
    // and not for a property value.
    if (ANode->NodeKind() == K::CollectionItem) return TEditorKind::None;
    const PPropInfo p = ANode->PropertyInfo();
    // Tested before ReadOnly, so an object property that cannot be assigned still gets its button:
    // what is edited there is the object's contents, not the reference.
    if (p->Kind() == tkClass && !IsComponentClass(p)) return TEditorKind::Object;
    if (ANode->ReadOnly()) return TEditorKind::None;
    // Without kind editors whatever is still editable becomes a text line, including enumerations,
    // colours and set members.
    if (!AKindEditors) return TEditorKind::Text;
    // A member's PropertyInfo is that of the whole set, so the switch below would judge the set's
    // kind instead of the single True/False value.
    if (ANode->NodeKind() == K::SetMember) return TEditorKind::Choice;
    switch (p->Kind()) {
        case tkEnumeration:
        case tkClass:
        case tkMethod: return TEditorKind::Choice;
        case tkInteger: return p->PropType->IsColor ? TEditorKind::Colour : TEditorKind::Integer;
        case tkInt64: return TEditorKind::Integer;
        case tkFloat: return TEditorKind::Float;
        case tkChar:
        case tkWChar: return TEditorKind::Char;
        default: return TEditorKind::Text;
    }
}

// Candidates for the colour drop-down, in the order they are shown. Choices passes each through
// IdentToColor and leaves out a name that it does not know.
const char* const kColourNames[] = {"clBlack", "clMaroon", "clGreen", "clOlive", "clNavy", "clPurple", "clTeal", "clGray",
                                    "clSilver", "clRed", "clLime", "clYellow", "clBlue", "clFuchsia", "clAqua", "clWhite",
                                    "clSkyBlue", "clCream", "clBtnFace", "clWindow", "clWindowText", "clBtnText",
                                    "clHighlight", "clHighlightText", "clGrayText", "clInfoBk", "clHotLight", "clNone",
                                    "clDefault"};

// A line that separates rows, in the column's stroke colour when the column has its own look.
QColor GridColour(const TTMSFNCObjectInspectorColumn* AColumn) {
    if (AColumn && !AColumn->UseDefaultAppearance() && AColumn->Stroke()->Kind() != gskNone) return ToQColor(AColumn->Stroke()->Color());
    return QColor(0xE2, 0xE2, 0xE2);
}

}  // namespace

TObjectInspectorDelegate::TObjectInspectorDelegate(TTMSFNCObjectInspector* AInspector, QObject* AParent)
    : QStyledItemDelegate(AParent), FInspector(AInspector) {}

// [SECTION] Setting the tree up

TObjectInspectorDelegate* TObjectInspectorDelegate::Install(TTMSFNCObjectInspector* AInspector, QTreeWidget* ATree) {
    // setItemDelegate does not take ownership, so the tree is made the parent and deletes the
    // delegate with itself.
    auto* delegate = new TObjectInspectorDelegate(AInspector, ATree);
    ATree->setItemDelegate(delegate);
    ATree->setColumnCount(2);
    ATree->setRootIsDecorated(true);
    // Lets Qt measure one row and use its height for the whole tree, so sizeHint must not be made
    // to differ from row to row.
    ATree->setUniformRowHeights(true);
    ATree->setAlternatingRowColors(false);
    ATree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // CurrentChanged opens the editor as soon as the user moves to another row, so editors open
    // often without any edit being meant; setModelData relies on its comparison to ignore those.
    ATree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::CurrentChanged);
    // Qt emits itemEntered only while mouse tracking is on, and OnNodeMouseEnter depends on that
    // signal.
    ATree->setMouseTracking(true);
    ATree->header()->setSectionsMovable(false);
    // Children are built on expansion and not in advance. This matters for object properties that
    // refer back to each other, where building everything at once would have no end.
    QObject::connect(ATree, &QTreeWidget::itemExpanded, ATree, [AInspector](QTreeWidgetItem* AItem) {
        AInspector->Dispatch([AInspector, AItem] {
            if (TTMSFNCObjectInspectorNode* node = AInspector->NodeOfItem(AItem)) AInspector->BuildChildren(node);
        });
    });
    QObject::connect(ATree, &QTreeWidget::itemEntered, ATree, [AInspector](QTreeWidgetItem* AItem, int) {
        AInspector->Dispatch([AInspector, AItem] {
            if (TTMSFNCObjectInspectorNode* node = AInspector->NodeOfItem(AItem)) AInspector->OnNodeMouseEnter(AInspector, node);
        });
    });
    // A column the user widens keeps its width.
    QObject::connect(ATree->header(), &QHeaderView::sectionResized, ATree, [AInspector](int AColumn, int, int ASize) {
        // Ignored unless the user may size columns, and for tree sections that have no column
        // object: with an empty Columns collection the tree still has its two sections.
        if (!AInspector->ColumnSizing() || AColumn >= AInspector->Columns()->Count()) return;
        TTMSFNCObjectInspectorColumn* column = AInspector->Columns()->Items(AColumn);
        // A resize to the width already stored is no change, so it does not go through SetWidth
        // again.
        if (column->Width() == ASize) return;
        AInspector->Dispatch([column, ASize] { column->SetWidth(ASize); });
    });
    return delegate;
}

// [SECTION] Items

QTreeWidgetItem* TObjectInspectorDelegate::CreateNodeItem(TTMSFNCObjectInspector* AInspector, TTMSFNCObjectInspectorNode* ANode) {
    // The item is made without a parent, so the caller has to insert it into the tree. FItem is
    // set first because UpdateChildIndicator does nothing for a node that has no item.
    auto* item = new QTreeWidgetItem;
    ANode->FItem = item;
    // The link from item back to node, kept as an integer in column 0 only. NodeAt reads the same
    // role and type, so the two must be changed together.
    item->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(ANode)));
    item->setText(0, QStr(ANode->Text(0)));
    item->setText(1, QStr(AInspector->ValueText(ANode)));
    // Every row is marked editable, read-only ones too; createEditor is what refuses, by returning
    // nullptr.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    // Greys values that cannot be changed, but not object properties, whose contents can still be
    // edited. True is passed so that the colour does not depend on the column's CustomEditor
    // setting.
    if (ANode->ReadOnly() && EditorKind(ANode, true) != TEditorKind::Object) item->setForeground(1, QColor(0x80, 0x80, 0x80));
    UpdateChildIndicator(ANode);
    return item;
}

// With children built late, an item that can be expanded has none at first and Qt would draw no
// arrow, leaving no way to expand it. ShowIndicator forces the arrow on the strength of
// HasChildren alone.
void TObjectInspectorDelegate::UpdateChildIndicator(TTMSFNCObjectInspectorNode* ANode) {
    if (!ANode->FItem) return;
    ANode->FItem->setChildIndicatorPolicy(ANode->HasChildren() ? QTreeWidgetItem::ShowIndicator
                                                               : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void TObjectInspectorDelegate::ApplyHeaderAppearance(QTreeWidget* ATree, int AColumn, const TTMSFNCObjectInspectorColumn* AColumnInfo) {
    QTreeWidgetItem* header = ATree->headerItem();
    if (!AColumnInfo || AColumnInfo->UseDefaultAppearance()) {
        // Empty variants remove what an earlier call stored for these roles, so the header returns
        // to the style's own look.
        header->setData(AColumn, Qt::BackgroundRole, QVariant());
        header->setData(AColumn, Qt::FontRole, QVariant());
        header->setData(AColumn, Qt::ForegroundRole, QVariant());
        return;
    }
    if (AColumnInfo->TopFill()->Kind() != gfkNone) header->setBackground(AColumn, ToQColor(AColumnInfo->TopFill()->Color()));
    header->setFont(AColumn, ToQFont(*AColumnInfo->TopFont()));
    header->setForeground(AColumn, ToQColor(AColumnInfo->TopFont()->Color()));
}

// [SECTION] Editors

TTMSFNCObjectInspectorNode* TObjectInspectorDelegate::NodeAt(const QModelIndex& AIndex) const {
    // The pointer is stored in column 0, so an index in the value column is first moved to its
    // sibling there. An invalid index yields an empty variant, hence 0 and nullptr, which callers
    // test for.
    return reinterpret_cast<TTMSFNCObjectInspectorNode*>(AIndex.siblingAtColumn(0).data(Qt::UserRole).value<quintptr>());
}

bool TObjectInspectorDelegate::UsesKindEditors() const {
    // The value column's flag decides; the inspector's own columns use the kind editors.
    return FInspector->Columns()->Count() < 2 || FInspector->Columns()->Items(1)->CustomEditor();
}

// The entries must read exactly like the node's shown value, because setEditorData finds the
// current one by its text and setModelData passes on only the text.
QStringList TObjectInspectorDelegate::Choices(TTMSFNCObjectInspectorNode* ANode) const {
    QStringList choices;
    const PPropInfo p = ANode->PropertyInfo();
    // Answered before the switch, since the property here is the set itself and not a Boolean.
    if (ANode->NodeKind() == TTMSFNCObjectInspectorNodeKind::SetMember) return {"False", "True"};
    switch (p->Kind()) {
        case tkEnumeration:
            for (const std::string& name : p->PropType->EnumNames) choices << QStr(name);
            break;
        case tkClass: {
            // Components of the form that fit the property's class.
            choices << QString();
            // Without a root only the blank entry is offered.
            if (TComponent* root = FInspector->LookupRoot()) {
                const TClass declared = p->PropType->ClassType;
                // The root itself may be a valid target as well as the components it owns. Unnamed
                // components are left out because a choice is carried as text and they would have
                // nothing to be identified by.
                if (root->ClassType()->InheritsFrom(declared) && !root->Name().empty()) choices << QStr(root->Name());
                for (TComponent* c : root->ComponentList())
                    if (!c->Name().empty() && c->ClassType()->InheritsFrom(declared)) choices << QStr(c->Name());
            }
            break;
        }
        case tkMethod: {
            // The published methods of the form; one of another signature is refused when written.
            choices << QString();
            if (TComponent* root = FInspector->LookupRoot())
                for (TClass c = root->ClassType(); c; c = c->Parent)
                    for (const TMethodInfo& m : c->OwnMethods)
                        if (!choices.contains(QStr(m.Name))) choices << QStr(m.Name);
            // The walk goes from the root's class up through its ancestors, so a method name
            // published at several levels is listed once, at the most derived position.
            break;
        }
        // EditorKind gives a drop-down only to integers whose type is a colour, so plain integers
        // do not get here.
        case tkInteger:
            for (const char* name : kColourNames) {
                TColor colour;
                if (IdentToColor(name, colour)) choices << name;
            }
            break;
        default: break;
    }
    return choices;
}

// Qt calls this to open an editor and treats nullptr as "not editable". The widgets are children
// of AParent; their contents are filled in afterwards by setEditorData.
QWidget* TObjectInspectorDelegate::createEditor(QWidget* AParent, const QStyleOptionViewItem&, const QModelIndex& AIndex) const {
    TTMSFNCObjectInspectorNode* node = NodeAt(AIndex);
    if (!node || AIndex.column() != 1) return nullptr;
    const TEditorKind kind = EditorKind(node, UsesKindEditors());
    switch (kind) {
        case TEditorKind::None: return nullptr;
        case TEditorKind::Object: {
            // An empty object property has nothing to open, so it gets no button.
            if (!node->ValueObject()) return nullptr;
            auto* box = new QWidget(AParent);
            // The editor lies over the painted cell; without a filled background the value text
            // would show through the label.
            box->setAutoFillBackground(true);
            auto* layout = new QHBoxLayout(box);
            layout->setContentsMargins(2, 0, 0, 0);
            layout->setSpacing(2);
            layout->addWidget(new QLabel(QStr(node->Text(1)), box), 1);
            auto* more = new QToolButton(box);
            more->setText("...");
            more->setObjectName("ObjectEditorButton");
            layout->addWidget(more);
            TTMSFNCObjectInspector* inspector = FInspector;
            // The pointer alone cannot tell whether the node still exists when the click is
            // handled, so its id is captured as well and IsAlive is asked before the node is used.
            const int32_t nodeId = node->ObjectId();
            QObject::connect(more, &QToolButton::clicked, box, [inspector, node, nodeId] {
                inspector->Dispatch([inspector, node, nodeId] {
                    if (ObjectRegistry::IsAlive(nodeId, node)) inspector->OpenObjectEditor(node);
                });
            });
            return box;
        }
        case TEditorKind::Choice:
        case TEditorKind::Colour: {
            auto* combo = new QComboBox(AParent);
            combo->addItems(Choices(node));
            // Colours may also be typed, as a value need not have a name in the list; other
            // drop-downs accept listed entries only.
            combo->setEditable(kind == TEditorKind::Colour);
            // A choice from the list is an answer: it is confirmed at once.
            auto* self = const_cast<TObjectInspectorDelegate*>(this);
            // activated is emitted for a user's choice and not when setEditorData selects the
            // current value, so loading the editor commits nothing. commitData must come before
            // closeEditor, while the combo still holds the answer.
            QObject::connect(combo, &QComboBox::activated, combo, [self, combo](int) {
                Q_EMIT self->commitData(combo);
                Q_EMIT self->closeEditor(combo);
            });
            return combo;
        }
        default: {
            auto* edit = new QLineEdit(AParent);
            // These patterns limit which characters can be typed, with "." as decimal point
            // whatever the locale. For "-1.5e-3" the parts are "-", "1", ".5" and "e-3". Since
            // every part is optional, "-" or an empty line passes too, so the code that writes the
            // value has to deal with text that is no number.
            if (kind == TEditorKind::Integer)
                edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[-+]?[0-9]*"), edit));
            else if (kind == TEditorKind::Float)
                edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[-+]?[0-9]*([.][0-9]*)?([eE][-+]?[0-9]*)?"), edit));
            else if (kind == TEditorKind::Char)
                edit->setMaxLength(1);
            return edit;
        }
    }
}

// Shows the current value in whichever editor was made. A colour such as one without a name is not
// found in the list and goes into the edit field instead. The object box is neither a combo nor a
// line edit and keeps the label it was built with.
void TObjectInspectorDelegate::setEditorData(QWidget* AEditor, const QModelIndex& AIndex) const {
    TTMSFNCObjectInspectorNode* node = NodeAt(AIndex);
    if (!node) return;
    const QString text = QStr(node->Text(1));
    if (auto* combo = qobject_cast<QComboBox*>(AEditor)) {
        const int at = combo->findText(text);
        if (at >= 0)
            combo->setCurrentIndex(at);
        else if (combo->isEditable())
            combo->setEditText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(AEditor)) {
        edit->setText(text);
        edit->selectAll();
    }
}

// Does not touch the model: the text goes to UpdateNodeValue, which works on the inspected object.
// The object box has no text to give and leaves early.
void TObjectInspectorDelegate::setModelData(QWidget* AEditor, QAbstractItemModel*, const QModelIndex& AIndex) const {
    TTMSFNCObjectInspectorNode* node = NodeAt(AIndex);
    QString text;
    if (auto* combo = qobject_cast<QComboBox*>(AEditor))
        text = combo->currentText();
    else if (auto* edit = qobject_cast<QLineEdit*>(AEditor))
        text = edit->text();
    else
        return;
    // Leaving an editor without a change must not count as an edit, or merely moving through the
    // rows would run setters and events.
    if (!node || text == QStr(node->Text(1))) return;
    // The write runs once the editor has closed: it may rebuild the rows the editor sits on.
    TTMSFNCObjectInspector* inspector = FInspector;
    const int32_t nodeId = node->ObjectId();
    const std::string value = StdStr(text);
    // The tree is the context of the queued call, so Qt drops the call if the tree is destroyed
    // first. The node may also go in the meantime, which is why its id is checked again on
    // arrival.
    QMetaObject::invokeMethod(
        FInspector->Tree(),
        [inspector, node, nodeId, value] {
            inspector->Dispatch([inspector, node, nodeId, value] {
                if (ObjectRegistry::IsAlive(nodeId, node)) inspector->UpdateNodeValue(node, value);
            });
        },
        Qt::QueuedConnection);
}

void TObjectInspectorDelegate::updateEditorGeometry(QWidget* AEditor, const QStyleOptionViewItem& AOption, const QModelIndex&) const {
    AEditor->setGeometry(AOption.rect);
}

// [SECTION] Painting

QSize TObjectInspectorDelegate::sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const {
    QSize size = QStyledItemDelegate::sizeHint(AOption, AIndex);
    // Four pixels of air with a minimum of 22: a natural height of 16 gives 20 and is raised to
    // 22, while 20 gives 24.
    size.setHeight(std::max(size.height() + 4, 22));
    return size;
}

void TObjectInspectorDelegate::paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const {
    const int c = AIndex.column();
    const TTMSFNCObjectInspectorColumn* column = c < FInspector->Columns()->Count() ? FInspector->Columns()->Items(c) : nullptr;
    // Selected cells take the default path even when the column has its own look, so that the
    // selection highlight stays visible.
    if (column && !column->UseDefaultAppearance() && !(AOption.state & QStyle::State_Selected)) {
        APainter->save();
        if (column->Fill()->Kind() != gfkNone) APainter->fillRect(AOption.rect, ToQColor(column->Fill()->Color()));
        APainter->setFont(ToQFont(*column->Font()));
        APainter->setPen(ToQColor(column->Font()->Color()));
        // The text is inset by 3 pixels on both sides, which is where the 6 in the eliding width
        // comes from: a cell 100 wide leaves 94 for text.
        APainter->drawText(AOption.rect.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
                           AOption.fontMetrics.elidedText(AIndex.data().toString(), Qt::ElideRight, AOption.rect.width() - 6));
        APainter->restore();
    } else {
        QStyledItemDelegate::paint(APainter, AOption, AIndex);
    }
    APainter->save();
    APainter->setPen(GridColour(column));
    // Drawn after the content on both paths, so a cell's fill or highlight does not cover the
    // line. Only column 0 gets a right edge as well, which separates names from values.
    APainter->drawLine(AOption.rect.bottomLeft(), AOption.rect.bottomRight());
    if (c == 0) APainter->drawLine(AOption.rect.topRight(), AOption.rect.bottomRight());
    APainter->restore();
}

// [SECTION] Group row

namespace {
// Keeps no geometry of its own: each paint reads the groups and the header's present sections, so
// the row has to be repainted when either changes. It starts hidden and must be shown by its user.
class TGroupRow : public QWidget {
public:
    explicit TGroupRow(TTMSFNCObjectInspector* AInspector) : QWidget(AInspector->Widget()), FInspector(AInspector) { hide(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        QHeaderView* header = FInspector->Tree()->header();
        const int offset = FInspector->Tree()->viewport()->mapTo(this, QPoint(0, 0)).x();
        for (int i = 0; i < FInspector->Groups()->Count(); ++i) {
            const TTMSFNCObjectInspectorGroup* group = FInspector->Groups()->Items(i);
            // Groups may name columns that the header does not have. With two sections, a group
            // from 0 to 5 is drawn over 0 to 1, and one that starts at 3 is drawn over section 1.
            // An end before the start shrinks to the start column.
            const int first = std::min(group->StartColumn(), header->count() - 1);
            const int last = std::clamp(group->EndColumn(), first, header->count() - 1);
            // Reached with a negative start column, or with a header that has no sections, where
            // count() - 1 is -1.
            if (first < 0) continue;
            const int left = offset + header->sectionViewportPosition(first);
            // The right edge is the last section's left edge plus its width: for sections 100 and
            // 150 wide, unscrolled, a group over both runs from 0 to 250, shifted by offset.
            const int right = offset + header->sectionViewportPosition(last) + header->sectionSize(last);
            const QRect r(left, 0, right - left, height());
            p.setPen(QColor(0xC8, 0xC8, 0xC8));
            // An outline drawn with a one-pixel pen extends one pixel beyond its rectangle, so it
            // is shrunk to keep the right and bottom borders inside.
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(r, Qt::AlignCenter, QStr(group->Text()));
        }
    }

private:
    TTMSFNCObjectInspector* FInspector;
};
}  // namespace

QWidget* TObjectInspectorDelegate::CreateGroupRow(TTMSFNCObjectInspector* AInspector) { return new TGroupRow(AInspector); }

// [SECTION] Editing entry points and the object editor window

bool TTMSFNCObjectInspector::EditNode(TTMSFNCObjectInspectorNode* ANode) {
    if (!ANode || !ANode->FItem) return false;
    if (EditorKind(ANode, FDelegate->UsesKindEditors()) == TEditorKind::None) return false;
    FTree->setCurrentItem(ANode->FItem, 1);
    FTree->editItem(ANode->FItem, 1);
    // Answers from the editor that actually exists, not from the kind alone: an object property
    // that is empty passes the test above, yet createEditor gives it no widget, so the result is
    // false.
    return FTree->indexWidget(FTree->currentIndex()) != nullptr;
}

// Accepts any class-typed property that holds an object, component references included, even
// though those get a drop-down and no button in the tree.
bool TTMSFNCObjectInspector::OpenObjectEditor(TTMSFNCObjectInspectorNode* ANode) {
    if (!ANode || ANode->FKind != TTMSFNCObjectInspectorNodeKind::Property || ANode->FProp->Kind() != tkClass) return false;
    TObject* value = ANode->ValueObject();
    if (!value) return false;
    bool canOpen = true;
    OnBeforeOpenObjectEditor(this, ANode->FObject, ANode->FProp, GetPropInfoName(ANode->FProp), canOpen);
    // The handler is user code and may have freed the inspected object, so this is checked before
    // anything is read through the node again.
    if (!canOpen || !ObjectAlive()) return false;
    value = ANode->ValueObject();  // the handler may have changed it
    if (!value) return false;
    // The window is built on first use and then reused, each call pointing it at another object.
    // The inspector inside has its own FObjectEditor, so opening an object from there brings up a
    // further window.
    if (!FObjectEditor) {
        FObjectEditor = TForm::CreateNew(this);
        // FObjectEditor is a plain pointer kept between calls, so the inspector asks to be told
        // through Notification when the form is freed.
        FObjectEditor->FreeNotification(this);
        FObjectEditor->SetBounds(FObjectEditor->Left(), FObjectEditor->Top(), 420, 360);
        auto* inspector = new TTMSFNCObjectInspector(FObjectEditor);
        // This name is how later calls find the inner inspector, and the static_cast below relies
        // on it belonging to this class; both places must use the same text.
        inspector->SetName("ObjectEditorInspector");
        inspector->SetParent(FObjectEditor);
        inspector->SetAlign(alClient);
        inspector->SetColumnSizing(true);
    }
    auto* inspector = static_cast<TTMSFNCObjectInspector*>(FObjectEditor->FindComponent("ObjectEditorInspector"));
    FObjectEditor->SetCaption(value->ClassName() + " - " + GetPropInfoName(ANode->FProp));
    // The window follows this inspector's mode, so in events mode it lists the events of the
    // object. The mode is set before the object so that the object is first listed in the right
    // mode.
    inspector->SetMode(FMode);
    inspector->SetObject(value);
    FObjectEditor->Show();
    return true;
}
