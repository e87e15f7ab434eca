// Index
// [SECTION] Model
// [SECTION] Delegate
// [SECTION] Header
// [SECTION] Filter drop-down
// [SECTION] View
#include "fnc/TMSFNCTreeViewWidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "fnc/TMSFNCMarkupRender.h"

namespace {
const QColor kSelectionColor(0xCC, 0xE4, 0xF7);
const QColor kGroupColor(0xE9, 0xED, 0xF2);
const QColor kDisabledText(0x90, 0x90, 0x90);
// CheckRect(), paint() and sizeHint() all build on this padding and the box size below. Changing
// how one of them uses these makes text, measured width and clickable area disagree.
constexpr int kTextPadding = 4;
constexpr int kCheckSize = 13;
}  // namespace

// The delegate paints rows, selection and focus itself (where the selection area says); the style
// keeps drawing the rest (expanders, header, frame).
class TTMSFNCTreeViewStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement AElement, const QStyleOption* AOption, QPainter* APainter, const QWidget* AWidget) const override {
        // Swallowing these three keeps the style from painting its own row background and focus
        // frame under or over what the delegate draws.
        if (AElement == PE_PanelItemViewRow || AElement == PE_PanelItemViewItem || AElement == PE_FrameFocusRect) return;
        QProxyStyle::drawPrimitive(AElement, AOption, APainter, AWidget);
    }
};

// [SECTION] Model

QModelIndex TTMSFNCTreeViewModel::index(int ARow, int AColumn, const QModelIndex& AParent) const {
    // Each index carries its node as internal pointer, and rows count shown nodes, not positions
    // in the node collection. With a filter hiding the first of three siblings, row 0 is the
    // second sibling. A null parent stands for the top level.
    if (ARow < 0 || AColumn < 0 || AColumn >= FTree->DisplayColumnCount()) return {};
    // Children hang under column 0 alone; rowCount() applies the same rule, and the two must
    // agree.
    if (AParent.isValid() && AParent.column() != 0) return {};
    const TTMSFNCTreeViewNode* parent = AParent.isValid() ? NodeOf(AParent) : nullptr;
    if (ARow >= FTree->ShownChildCount(parent)) return {};
    return createIndex(ARow, AColumn, FTree->ShownChild(parent, ARow));
}

QModelIndex TTMSFNCTreeViewModel::parent(const QModelIndex& AIndex) const {
    if (!AIndex.isValid()) return {};
    TTMSFNCTreeViewNode* p = NodeOf(AIndex)->Parent();
    if (!p) return {};
    // The parent index is in column 0 whatever column the child has, matching the rule in index().
    // Its row is the parent's place among its own shown siblings.
    return createIndex(FTree->ShownRow(p), 0, p);
}

int TTMSFNCTreeViewModel::rowCount(const QModelIndex& AParent) const {
    if (AParent.column() > 0) return 0;
    return FTree->ShownChildCount(AParent.isValid() ? NodeOf(AParent) : nullptr);
}

int TTMSFNCTreeViewModel::columnCount(const QModelIndex&) const { return FTree->DisplayColumnCount(); }

// Answers from the shown children, so a node whose children are all filtered out gets no expander.
bool TTMSFNCTreeViewModel::hasChildren(const QModelIndex& AParent) const { return rowCount(AParent) > 0; }

QVariant TTMSFNCTreeViewModel::data(const QModelIndex& AIndex, int ARole) const {
    if (!AIndex.isValid()) return {};
    switch (ARole) {
        // Gives the text without markup, for Qt's own uses such as keyboard search. The delegate
        // does not read it; it paints from the value's render object.
        case Qt::DisplayRole: return QString::fromStdString(NodeOf(AIndex)->PlainText(AIndex.column()));
        case Qt::ToolTipRole: {
            // The control's hint, which mouse-enter-node handlers may set per node.
            const QString tip = FTree->Widget()->toolTip();
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        default: return {};
    }
}

QVariant TTMSFNCTreeViewModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
    if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole) return {};
    // Checked against the real columns rather than DisplayColumnCount(), so a section with no
    // column behind it gets no text instead of an invalid Items() call.
    if (ASection < 0 || ASection >= FTree->Columns()->Count()) return {};
    return QString::fromStdString(MarkupToPlainText(FTree->Columns()->Items(ASection)->Text()));
}

Qt::ItemFlags TTMSFNCTreeViewModel::flags(const QModelIndex& AIndex) const {
    if (!AIndex.isValid()) return Qt::NoItemFlags;
    // A disabled node loses both flags, so the view neither selects it nor treats it as enabled.
    return NodeOf(AIndex)->Enabled() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// The way from a node to the view. The result is invalid for null, for a node of another tree or
// of none, for a node that is not shown and for a column out of range, so callers may pass it on
// to Qt without further tests.
QModelIndex TTMSFNCTreeViewModel::IndexOf(const TTMSFNCTreeViewNode* ANode, int AColumn) const {
    if (!ANode || ANode->TreeView() != FTree || !FTree->IsShown(ANode)) return {};
    if (AColumn < 0 || AColumn >= FTree->DisplayColumnCount()) return {};
    return createIndex(FTree->ShownRow(ANode), AColumn, const_cast<TTMSFNCTreeViewNode*>(ANode));
}

// [SECTION] Delegate

int TTMSFNCTreeViewDelegate::RowHeight(const QFont& AFont) const {
    const int fixed = FTree->NodesAppearance()->FixedHeight();
    // A fixed height wins. Otherwise it is the font height plus 8: a font 16 pixels high gives
    // rows of 24.
    return fixed > 0 ? fixed : QFontMetrics(AFont).height() + 8;
}

// Painting and mouse handling share this rectangle, so what is drawn is what can be clicked. A
// cell starting at x 20 with its centre at y 12 has its box at 24, 6, sized 13 by 13. Without a
// check type the rectangle is empty and contains no point.
QRect TTMSFNCTreeViewDelegate::CheckRect(const QRect& ACell, const TTMSFNCTreeViewNode* ANode, int AColumn) const {
    if (ANode->CheckType(AColumn) == tvntNone) return {};
    return QRect(ACell.left() + kTextPadding, ACell.center().y() - kCheckSize / 2, kCheckSize, kCheckSize);
}

void TTMSFNCTreeViewDelegate::paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const {
    const TTMSFNCTreeViewNode* node = TTMSFNCTreeViewModel::NodeOf(AIndex);
    const int column = AIndex.column();
    QRect cell = AOption.rect;
    if (node->Extended()) {
        // A group row: column 0 paints across the row, the other columns paint nothing.
        if (column != 0) return;
        // Stretches the cell to the viewport's right edge. The -1 is there because QRect's right
        // edge is the last pixel inside it.
        if (auto* view = qobject_cast<const QAbstractScrollArea*>(AOption.widget)) cell.setRight(view->viewport()->width() - 1);
        APainter->fillRect(cell, kGroupColor);
    }
    const QRect check = CheckRect(cell, node, column);
    QRect text = cell.adjusted(kTextPadding, 0, -2, 0);
    // Text starts one padding after the box: a box from 24 to 36 puts the text at 41. Without a
    // box it stays one padding from the cell's left edge.
    if (!check.isEmpty()) text.setLeft(check.right() + 1 + kTextPadding);
    // Selection is filled before the box and the text, which would otherwise be covered by it. It
    // also lies over the group colour of an extended row.
    if (AOption.state & QStyle::State_Selected) {
        const bool fromText = FTree->NodesAppearance()->SelectionArea() == tsaFromText && column == 0;
        // Starting from the text leaves the box unmarked. With the text at 41 and the cell ending
        // at 199, the fill starts at 39 and is 161 wide, ending at 199 again. This applies to
        // column 0; other columns fill the whole cell.
        APainter->fillRect(fromText ? QRect(text.left() - 2, cell.top(), cell.right() - text.left() + 3, cell.height()) : cell,
                           kSelectionColor);
    }
    if (!check.isEmpty()) {
        QStyleOptionButton box;
        box.rect = check;
        box.state = QStyle::State_Enabled | (node->Checked(column) ? QStyle::State_On : QStyle::State_Off);
        const QStyle* style = AOption.widget ? AOption.widget->style() : QApplication::style();
        style->drawPrimitive(node->CheckType(column) == tvntRadioButton ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox,
                             &box, APainter, AOption.widget);
    }
    // A node may have fewer values than there are columns. The test avoids an invalid Items()
    // call, and going through Value() instead would add values to the node during painting.
    if (column >= node->Values()->Count()) return;
    const QColor color = node->Enabled() ? AOption.palette.color(QPalette::Text) : kDisabledText;
    node->Values()->Items(column)->Render().Paint(*APainter, text, AOption.font, color, Qt::AlignLeft | Qt::AlignVCenter, false);
}

QSize TTMSFNCTreeViewDelegate::sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const {
    const TTMSFNCTreeViewNode* node = TTMSFNCTreeViewModel::NodeOf(AIndex);
    const int column = AIndex.column();
    const int rowHeight = RowHeight(AOption.font);
    // Mirrors the spacing used in paint(): 8 pixels without a box, 8 + 13 + 4 = 25 with one, then
    // the text width.
    int width = 2 * kTextPadding + (node->CheckType(column) != tvntNone ? kCheckSize + kTextPadding : 0);
    if (column >= node->Values()->Count()) return {width, rowHeight};
    const QSize text = node->Values()->Items(column)->Render().Size(AOption.font);
    // Tall text raises the row: with a row height of 24, text 40 high gives 46. A fixed height
    // ignores the text altogether.
    const int height = FTree->NodesAppearance()->FixedHeight() > 0 ? rowHeight : std::max(rowHeight, text.height() + 6);
    return {width + text.width(), height};
}

// Handles the check box alone. Press, release and double-click inside it are all claimed by
// returning true, but the toggle happens on release, so one click toggles once. Other buttons,
// disabled nodes and points outside the box are left to the view.
bool TTMSFNCTreeViewDelegate::editorEvent(QEvent* AEvent, QAbstractItemModel*, const QStyleOptionViewItem& AOption,
                                          const QModelIndex& AIndex) {
    const auto type = AEvent->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick) return false;
    auto* mouse = static_cast<QMouseEvent*>(AEvent);
    TTMSFNCTreeViewNode* node = TTMSFNCTreeViewModel::NodeOf(AIndex);
    const int column = AIndex.column();
    if (mouse->button() != Qt::LeftButton || !node->Enabled() || !CheckRect(AOption.rect, node, column).contains(mouse->position().toPoint()))
        return false;
    if (type == QEvent::MouseButtonRelease) FTree->Dispatch([this, node, column] { FTree->ToggleCheckNode(node, column); });
    return true;
}

// [SECTION] Header

TTMSFNCTreeViewHeader::TTMSFNCTreeViewHeader(TTMSFNCTreeView* ATree, QWidget* AParent)
    : QHeaderView(Qt::Horizontal, AParent), FTree(ATree) {
    setSectionsClickable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// An empty rectangle means no button: a section without a column, filtering turned off, or a
// hidden section. Otherwise the button sits 4 pixels from the section's right edge and is centred
// vertically. A section from 100 to 220 in a header 24 high gives 202, 5, sized 14 by 14.
QRect TTMSFNCTreeViewHeader::FilterButtonRect(int ALogicalIndex) const {
    if (ALogicalIndex < 0 || ALogicalIndex >= FTree->Columns()->Count()) return {};
    if (!FTree->Columns()->Items(ALogicalIndex)->Filtering()->Enabled() || isSectionHidden(ALogicalIndex)) return {};
    const int x = sectionViewportPosition(ALogicalIndex) + sectionSize(ALogicalIndex);
    return QRect(x - 18, (height() - 14) / 2, 14, 14);
}

void TTMSFNCTreeViewHeader::paintSection(QPainter* APainter, const QRect& ARect, int ALogicalIndex) const {
    // The style's header drawing leaves the painter clipped to nothing.
    APainter->save();
    QHeaderView::paintSection(APainter, ARect, ALogicalIndex);
    APainter->restore();
    const QRect button = FilterButtonRect(ALogicalIndex);
    if (button.isEmpty()) return;
    bool active = false;
    // The funnel is filled when the list has an entry for this column and the tree is actually
    // filtered; an entry by itself is not enough.
    for (const TTMSFNCTreeViewFilterData& f : FTree->Filter()) active |= f.Column == ALogicalIndex && FTree->IsFiltered();
    // A funnel: filled while the column filters.
    QPainterPath funnel;
    funnel.moveTo(button.left() + 1, button.top() + 2);
    funnel.lineTo(button.right() - 1, button.top() + 2);
    funnel.lineTo(button.center().x() + 2, button.center().y() + 1);
    funnel.lineTo(button.center().x() + 2, button.bottom() - 1);
    funnel.lineTo(button.center().x() - 2, button.bottom() - 3);
    funnel.lineTo(button.center().x() - 2, button.center().y() + 1);
    funnel.closeSubpath();
    APainter->save();
    APainter->setRenderHint(QPainter::Antialiasing);
    APainter->setPen(QColor(0x50, 0x50, 0x50));
    APainter->setBrush(active ? QColor(0x1E, 0x6F, 0xD0) : QColor(0xFF, 0xFF, 0xFF));
    APainter->drawPath(funnel);
    APainter->restore();
}

void TTMSFNCTreeViewHeader::mousePressEvent(QMouseEvent* AEvent) {
    const QPoint pos = AEvent->position().toPoint();
    const int logical = logicalIndexAt(pos);
    // For a position outside the sections the index is -1, the button rectangle is empty and the
    // press goes on to the base. A press on the button stops here, so it does not also start a
    // column resize.
    if (AEvent->button() == Qt::LeftButton && FilterButtonRect(logical).contains(pos)) {
        FTree->Dispatch([this, logical] { FTree->ShowFilterDropDown(logical); });
        return;
    }
    FPressed = AEvent->button() == Qt::LeftButton;
    QHeaderView::mousePressEvent(AEvent);
}

void TTMSFNCTreeViewHeader::mouseReleaseEvent(QMouseEvent* AEvent) {
    QHeaderView::mouseReleaseEvent(AEvent);
    // Cleared after the base has handled the release, so a resize signalled from within that call
    // still counts as happening during the press.
    FPressed = false;
}

// [SECTION] Filter drop-down

TTMSFNCTreeViewFilterPopup::TTMSFNCTreeViewFilterPopup(TTMSFNCTreeView* ATree, int AColumn, QWidget* AParent)
    : QFrame(AParent, Qt::Popup), FTree(ATree), FColumn(AColumn), FEdit(new QLineEdit(this)), FList(new QListWidget(this)) {
    // Closing the popup also deletes it, so code that runs after close() should not depend on its
    // members.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(FEdit);
    layout->addWidget(FList);
    FEdit->setPlaceholderText(QStringLiteral("Search"));
    FEdit->setClearButtonEnabled(true);
    // Row 0 is the entry that removes the filter. The handlers recognise it by row, not by text,
    // so a node value with the same wording still filters as a value.
    FList->addItem(QString::fromLatin1(AllText));
    for (const std::string& v : FTree->FilterValues(AColumn)) FList->addItem(QString::fromStdString(v));
    QObject::connect(FEdit, &QLineEdit::textChanged, this, [this](const QString& t) { Narrow(t); });
    // Enter in the search line filters by "contains"; an empty line removes the column's filter.
    QObject::connect(FEdit, &QLineEdit::returnPressed, this, [this] {
        const std::string text = FEdit->text().trimmed().toStdString();
        // Input is trimmed and wrapped in asterisks: " ab " becomes "*ab*".
        Pick(text.empty() ? std::string() : "*" + text + "*");
    });
    QObject::connect(FList, &QListWidget::itemClicked, this, [this](QListWidgetItem* AItem) {
        Pick(FList->row(AItem) == 0 ? std::string() : AItem->text().toStdString());
    });
    // Covers choosing a row from the keyboard, with the same mapping of row 0 to an empty string
    // as for a click.
    QObject::connect(FList, &QListWidget::itemActivated, this, [this](QListWidgetItem* AItem) {
        Pick(FList->row(AItem) == 0 ? std::string() : AItem->text().toStdString());
    });
}

void TTMSFNCTreeViewFilterPopup::Narrow(const QString& AText) {
    // Starts at 1 so the entry that removes the filter stays visible whatever is typed. Empty text
    // matches every value and shows the full list again.
    for (int i = 1; i < FList->count(); ++i) FList->item(i)->setHidden(!FList->item(i)->text().contains(AText, Qt::CaseInsensitive));
}

void TTMSFNCTreeViewFilterPopup::Pick(const std::string& AValue) {
    // Tree and column are copied out first because close() sets off the popup's deletion. The
    // lambda holds these copies and the text by value, not the popup, and the popup is closed
    // before the filter changes.
    TTMSFNCTreeView* tree = FTree;
    const int column = FColumn;
    close();
    tree->Dispatch([tree, column, AValue] { tree->SelectFilterValue(column, AValue); });
}

// [SECTION] View

TTMSFNCTreeViewWidget::TTMSFNCTreeViewWidget() {
    // Rows may differ in height, since sizeHint() grows with the text; uniform heights would give
    // all rows the same one.
    setUniformRowHeights(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    // Without tracking, move events arrive only while a button is down, and hovering over nodes
    // would go unnoticed.
    setMouseTracking(true);
    auto* style = new TTMSFNCTreeViewStyle;
    // A widget does not take ownership of the style it is given, so the parent link is what frees
    // it.
    style->setParent(this);
    setStyle(style);
}

void TTMSFNCTreeViewWidget::Attach(TTMSFNCTreeView* ATree) {
    FTree = ATree;
    FModel = new TTMSFNCTreeViewModel(ATree);
    FModel->setParent(this);
    FHeader = new TTMSFNCTreeViewHeader(ATree, this);
    setHeader(FHeader);
    FDelegate = new TTMSFNCTreeViewDelegate(ATree, this);
    setItemDelegate(FDelegate);
    setModel(FModel);
    QObject::connect(this, &QTreeView::expanded, this, [this](const QModelIndex& AIndex) { SyncExpanded(AIndex, true); });
    QObject::connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& AIndex) { SyncExpanded(AIndex, false); });
    // Must follow setModel(), which gives the view a new selection model; a connection made
    // earlier would be to the wrong object. Changes made while FSilent or FResetOpen is set are
    // not reported as the user's.
    QObject::connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (FTree && !FTree->FSilent && !FTree->FResetOpen) FTree->Dispatch([this] { FTree->UserSelectionChanged(); });
    });
    QObject::connect(FHeader, &QHeaderView::sectionResized, this, [this](int ALogical, int, int ANewSize) {
        // Only the user's drags count: the stretched last section follows the view's width.
        if (FTree && !FApplyingColumns && FHeader->UserResizing()) FTree->UserColumnResized(ALogical, ANewSize);
    });
}

// Order matters. Connections go first, so clearing the model does not call back into the tree. The
// view then lets go of the model before it is deleted. FTree becomes null at the end, and the
// event handlers test it before using the tree.
void TTMSFNCTreeViewWidget::Detach() {
    if (FPopup) FPopup->close();
    QObject::disconnect(this, nullptr, this, nullptr);
    if (selectionModel()) QObject::disconnect(selectionModel(), nullptr, this, nullptr);
    QObject::disconnect(FHeader, nullptr, this, nullptr);
    setModel(nullptr);
    delete FModel;
    FModel = nullptr;
    FTree = nullptr;
}

void TTMSFNCTreeViewWidget::SyncExpanded(const QModelIndex& AIndex, bool AExpanded) {
    if (!FTree) return;
    TTMSFNCTreeViewNode* node = TTMSFNCTreeViewModel::NodeOf(AIndex);
    // A difference means the view changed first, by a click or key, so the node is updated and the
    // tree told. If the flag already matches, the change came from the node's side and needs no
    // report.
    if (node->FExpanded != AExpanded) {
        node->FExpanded = AExpanded;
        if (!FTree->FSilent) FTree->Dispatch([this, node, AExpanded] { FTree->UserExpanded(node, AExpanded); });
    }
    if (!AExpanded) return;
    // Children that were expanded while hidden under this node open with it.
    const bool silent = FTree->FSilent;
    FTree->FSilent = true;
    for (int row = 0, n = FTree->ShownChildCount(node); row < n; ++row) {
        TTMSFNCTreeViewNode* child = FTree->ShownChild(node, row);
        // Asks for a flag that is set, shown children to open, and a view that has not opened the
        // node yet. The last test keeps already open children from being expanded again.
        if (child->FExpanded && FTree->ShownChildCount(child) > 0 && !isExpanded(FModel->IndexOf(child)))
            setExpanded(FModel->IndexOf(child), true);
    }
    FTree->FSilent = silent;
}

void TTMSFNCTreeViewWidget::ApplyColumns() {
    if (!FTree) return;
    // Resizing sections below emits sectionResized; this flag keeps those signals from being taken
    // for the user's drags.
    FApplyingColumns = true;
    const int n = FTree->Columns()->Count();
    setHeaderHidden(n == 0);
    FHeader->setSectionResizeMode(FTree->Interaction()->ColumnSizing() ? QHeaderView::Interactive : QHeaderView::Fixed);
    // The last section fills the remaining width, so its column's Width does not decide how wide
    // it appears.
    FHeader->setStretchLastSection(true);
    // Bounded by the header's own section count as well, because the header may not yet know about
    // all columns.
    for (int i = 0; i < n && i < FHeader->count(); ++i) {
        TTMSFNCTreeViewColumn* c = FTree->Columns()->Items(i);
        setColumnHidden(i, !c->Visible());
        if (c->Visible()) FHeader->resizeSection(i, c->Width());
    }
    FApplyingColumns = false;
    FModel->HeaderChanged(n);
    FHeader->viewport()->update();
}

void TTMSFNCTreeViewWidget::ApplyOptions() {
    if (!FTree) return;
    setSelectionMode(FTree->Interaction()->MultiSelect() ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // Changing the resize mode or the stretching can resize sections, so the same guard is used as
    // in ApplyColumns().
    FApplyingColumns = true;
    FHeader->setSectionResizeMode(FTree->Interaction()->ColumnSizing() ? QHeaderView::Interactive : QHeaderView::Fixed);
    FHeader->setStretchLastSection(true);
    FApplyingColumns = false;
    doItemsLayout();  // row heights may have changed
}

TTMSFNCTreeViewFilterPopup* TTMSFNCTreeViewWidget::ShowFilterPopup(int AColumn) {
    // Closes a popup that is still open, so there is one drop-down at a time. The column index
    // must be valid, since the next line uses it unchecked.
    if (FPopup) FPopup->close();
    TTMSFNCTreeViewColumnFiltering* filtering = FTree->Columns()->Items(AColumn)->Filtering();
    FPopup = new TTMSFNCTreeViewFilterPopup(FTree, AColumn, this);
    FPopup->resize(filtering->DropDownWidth(), filtering->DropDownHeight());
    const int x = FHeader->sectionViewportPosition(AColumn);
    // Opens directly below the header at the section's left edge. If the section is scrolled
    // partly out, say to x -30, the popup starts at 0 instead.
    FPopup->move(FHeader->mapToGlobal(QPoint(std::max(0, x), FHeader->height())));
    FPopup->show();
    FPopup->SearchEdit()->setFocus();
    return FPopup;
}

// Tells whether a point belongs to the node's content. The area left of column 0's cell and the
// check box are excluded; the box has its own handling in the delegate's editorEvent(), so ticking
// it is not also reported as a node click.
bool TTMSFNCTreeViewWidget::OnNodeCells(const QModelIndex& AIndex, const QPoint& APos) const {
    const QRect first = visualRect(AIndex.siblingAtColumn(0));
    if (APos.x() < first.left()) return false;  // the expander and the indentation
    const QRect cell = visualRect(AIndex);
    return !FDelegate->CheckRect(cell, TTMSFNCTreeViewModel::NodeOf(AIndex), AIndex.column()).contains(APos);
}

void TTMSFNCTreeViewWidget::mousePressEvent(QMouseEvent* AEvent) {
    // Kept for the release to compare with. A persistent index follows changes in the model and
    // turns invalid if its row is removed in between.
    FPressIndex = indexAt(AEvent->position().toPoint());
    QTreeView::mousePressEvent(AEvent);
}

void TTMSFNCTreeViewWidget::mouseReleaseEvent(QMouseEvent* AEvent) {
    const QPoint pos = AEvent->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // Comparing internal pointers compares nodes, not cells: pressing in one column and releasing
    // in another of the same row is still a click, while ending on a different row is not.
    const bool click = FTree && AEvent->button() == Qt::LeftButton && index.isValid() && FPressIndex.isValid() &&
                       FPressIndex.internalPointer() == index.internalPointer() && OnNodeCells(index, pos);
    TTMSFNCTreeViewNode* node = click ? TTMSFNCTreeViewModel::NodeOf(index) : nullptr;
    // Taken before the base call, because afterwards the node may be gone and could not be asked
    // for its id.
    const int32_t id = node ? node->ObjectId() : 0;
    FPressIndex = QPersistentModelIndex();
    QTreeView::mouseReleaseEvent(AEvent);
    // A handler run by the release (a check box) may have freed the node.
    if (node && FTree && ObjectRegistry::IsAlive(id, node)) FTree->Dispatch([this, node] { FTree->UserNodeClick(node); });
}

void TTMSFNCTreeViewWidget::mouseDoubleClickEvent(QMouseEvent* AEvent) {
    const QPoint pos = AEvent->position().toPoint();
    const QModelIndex index = indexAt(pos);
    TTMSFNCTreeViewNode* node = index.isValid() && OnNodeCells(index, pos) ? TTMSFNCTreeViewModel::NodeOf(index) : nullptr;
    const int32_t id = node ? node->ObjectId() : 0;
    // By default the base also expands or collapses the node on a double-click, which can run
    // handlers that free it. Hence the node and id are read before and the liveness test follows.
    QTreeView::mouseDoubleClickEvent(AEvent);
    if (node && FTree && ObjectRegistry::IsAlive(id, node)) FTree->Dispatch([this, node] { FTree->UserNodeDblClick(node); });
}

void TTMSFNCTreeViewWidget::mouseMoveEvent(QMouseEvent* AEvent) {
    QTreeView::mouseMoveEvent(AEvent);
    if (!FTree) return;
    const QModelIndex index = indexAt(AEvent->position().toPoint());
    TTMSFNCTreeViewNode* node = index.isValid() ? TTMSFNCTreeViewModel::NodeOf(index) : nullptr;
    // Reports when the node under the mouse changes, not on each move. Empty space gives null,
    // which ends the hover on the previous node.
    if (node != FTree->FHoverNode) FTree->Dispatch([this, node] { FTree->UserHover(node); });
}

bool TTMSFNCTreeViewWidget::viewportEvent(QEvent* AEvent) {
    // Leaving the viewport brings no further move event, so the hover has to be ended here. The
    // event still goes on to the base.
    if (AEvent->type() == QEvent::Leave && FTree && FTree->FHoverNode) FTree->Dispatch([this] { FTree->UserHover(nullptr); });
    return QTreeView::viewportEvent(AEvent);
}

void TTMSFNCTreeViewWidget::keyPressEvent(QKeyEvent* AEvent) {
    // Caught before the base class, whose own copy handling would put just the current cell's
    // display text on the clipboard.
    if (FTree && AEvent->matches(QKeySequence::Copy)) {
        FTree->Dispatch([this] { FTree->CopyToClipboard(); });
        AEvent->accept();
        return;
    }
    QTreeView::keyPressEvent(AEvent);
}
