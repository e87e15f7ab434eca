// Index
// [SECTION] Items
// [SECTION] Bars and interaction
// [SECTION] Widget
// [SECTION] Table view
// [SECTION] Rows and geometry
// [SECTION] Detail controls
// [SECTION] Filter and user actions
#include "fnc/TMSFNCTableView.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include "fnc/TMSFNCMarkupRender.h"
#include "vcl/QtBridge.h"

namespace {
const QColor kSelectionColor(0xCC, 0xE4, 0xF7);
const QColor kBarColor(0xF0, 0xF2, 0xF5);
const QColor kLineColor(0xDD, 0xDD, 0xDD);
constexpr int kPadding = 8;
// Shared by the filter button, the detail button's hit area and the room kept free beside the row
// text, so a change moves them together.
constexpr int kButtonWidth = 24;
}  // namespace

// [SECTION] Items

KIVO_BEGIN_CLASS(TTMSFNCTableViewItem, "VCL.TMSFNCTableView")
    KIVO_PROP(DataInteger).Default(0);
    KIVO_PROP(DataString);
    KIVO_PROP(DetailControl);
    KIVO_PROP(Text);
KIVO_END_CLASS

TTMSFNCTableViewItem::TTMSFNCTableViewItem(TCollection* ACollection) : TCollectionItem(ACollection) {}

TTMSFNCTableViewItem::~TTMSFNCTableViewItem() {
    // The table forgets its selection and open detail here, since both are kept as indexes that a
    // removal would make point at other items.
    if (TTMSFNCTableView* tv = TableView()) tv->ItemDestroying(this);
}

TTMSFNCTableView* TTMSFNCTableViewItem::TableView() const {
    auto* items = dynamic_cast<TTMSFNCTableViewItems*>(Collection());
    return items ? items->TableView() : nullptr;
}

void TTMSFNCTableViewItem::SetText(const std::string& AValue) {
    FText = AValue;
    // The parsed form belongs to the old text; Render builds a new one on the next paint.
    FRender.reset();
    if (TTMSFNCTableView* tv = TableView()) tv->ItemChanged();
}

void TTMSFNCTableViewItem::SetDetailControl(TControl* AValue) {
    FDetailControl = AValue;
    if (TTMSFNCTableView* tv = TableView()) {
        // Watching makes the table hear of the control's destruction, where Notification clears
        // this pointer.
        tv->WatchDetailControl(AValue);
        tv->ItemChanged();
    }
}

std::string TTMSFNCTableViewItem::PlainText() const { return MarkupToPlainText(FText); }

// Parses the mark-up on first use and keeps the result, so repeated paints don't parse again. The
// reference holds until the next SetText, which discards the object.
const TTMSFNCMarkupRender& TTMSFNCTableViewItem::Render() const {
    if (!FRender) FRender = std::make_unique<TTMSFNCMarkupRender>(FText);
    return *FRender;
}

void TTMSFNCTableViewItem::Assign(TPersistent* ASource) {
    auto* src = dynamic_cast<TTMSFNCTableViewItem*>(ASource);
    if (!src) return TCollectionItem::Assign(ASource);
    FDataString = src->FDataString;
    FDataInteger = src->FDataInteger;
    FDataObject = src->FDataObject;
    FDataPointer = src->FDataPointer;
    // These two go through their setters because they need the watch, the dropped render cache and
    // the repaint. The control itself is not duplicated: both items then name the same one.
    SetDetailControl(src->FDetailControl);
    SetText(src->FText);
}

KIVO_IMPLEMENT_CLASS(TTMSFNCTableViewItems, "VCL.TMSFNCTableView")

TTMSFNCTableViewItems::TTMSFNCTableViewItems(TTMSFNCTableView* ATableView)
    : TCollection(TTMSFNCTableViewItem::ClassInfo(), ATableView), FTableView(ATableView) {}

void TTMSFNCTableViewItems::ClearAndResetID() {
    Clear();
    ResetNextID();
}

void TTMSFNCTableViewItems::Update(TCollectionItem* AItem) {
    TCollection::Update(AItem);
    // Additions and removals reported by the collection end up here, and the table decides whether
    // to lay out now or later.
    if (FTableView) FTableView->ItemsChanged();
}

// [SECTION] Bars and interaction

KIVO_BEGIN_CLASS(TTMSFNCTableViewBar, "VCL.TMSFNCTableView")
    KIVO_PROP(Height).Default(32);
    KIVO_PROP(Text);
    KIVO_PROP(Visible).Default(true);
KIVO_END_CLASS

KIVO_IMPLEMENT_CLASS(TTMSFNCTableViewHeader, "VCL.TMSFNCTableView")
KIVO_IMPLEMENT_CLASS(TTMSFNCTableViewFooter, "VCL.TMSFNCTableView")

void TTMSFNCTableViewBar::SetText(const std::string& AValue) {
    FText = AValue;
    if (FTableView) FTableView->BarsChanged();
}

void TTMSFNCTableViewBar::SetVisible(bool AValue) {
    FVisible = AValue;
    if (FTableView) FTableView->BarsChanged();
}

void TTMSFNCTableViewBar::SetHeight(int AValue) {
    FHeight = std::max(0, AValue);
    if (FTableView) FTableView->BarsChanged();
}

void TTMSFNCTableViewBar::Assign(TPersistent* ASource) {
    auto* src = dynamic_cast<TTMSFNCTableViewBar*>(ASource);
    if (!src) return TPersistent::Assign(ASource);
    FText = src->FText;
    FVisible = src->FVisible;
    // The last field goes through its setter, so the whole assignment causes a single relayout
    // with the other values already in place.
    SetHeight(src->FHeight);
}

TPersistent* TTMSFNCTableViewBar::GetOwner() const { return FTableView; }

KIVO_BEGIN_CLASS(TTMSFNCTableViewInteraction, "VCL.TMSFNCTableView")
    KIVO_PROP(AnimationFactor);
    KIVO_PROP(ShowFilterButton).Default(false);
KIVO_END_CLASS

void TTMSFNCTableViewInteraction::SetShowFilterButton(bool AValue) {
    FShowFilterButton = AValue;
    if (FTableView) FTableView->BarsChanged();
}

void TTMSFNCTableViewInteraction::Assign(TPersistent* ASource) {
    auto* src = dynamic_cast<TTMSFNCTableViewInteraction*>(ASource);
    if (!src) return TPersistent::Assign(ASource);
    FAnimationFactor = src->FAnimationFactor;
    SetShowFilterButton(src->FShowFilterButton);
}

TPersistent* TTMSFNCTableViewInteraction::GetOwner() const { return FTableView; }

// [SECTION] Widget

// A bar above or below the rows; the header also holds the filter button and search line.
class TTMSFNCTableViewBarWidget : public QWidget {
public:
    TTMSFNCTableViewBarWidget(TTMSFNCTableView* ATable, bool AHeader, QWidget* AParent)
        : QWidget(AParent), FTable(ATable), FHeader(AHeader) {}
    // Painting, hit testing and the placing of the search line share this rectangle. It follows
    // from the widget's current size: a header 300 wide and 32 high puts the button at x 272, y 7.
    QRect FilterButtonRect() const { return QRect(width() - kButtonWidth - 4, (height() - 18) / 2, kButtonWidth, 18); }
    // Set for the header; in the footer it stays null, which the paint and mouse code test for.
    QLineEdit* Search = nullptr;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* AEvent) override;

private:
    TTMSFNCTableView* FTable;
    bool FHeader;
};

// The scroll area behind the table. Rows are not widgets: PaintRows draws them from the table's
// list of visible rows, and clicks are mapped back to an item by coordinates. Relayout brings
// margins, scroll range, bars and the open detail into line and has to run after a change to any
// of their inputs.
class TTMSFNCTableViewWidget : public QAbstractScrollArea {
public:
    explicit TTMSFNCTableViewWidget(TTMSFNCTableView* ATable);
    void Relayout();
    TTMSFNCTableViewBarWidget* HeaderBar;
    TTMSFNCTableViewBarWidget* FooterBar;

protected:
    bool viewportEvent(QEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void scrollContentsBy(int, int) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    void PaintRows();
    TTMSFNCTableView* FTable;
};

void TTMSFNCTableViewBarWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kBarColor);
    p.setPen(kLineColor);
    if (FHeader)
        p.drawLine(0, height() - 1, width(), height() - 1);
    else
        p.drawLine(0, 0, width(), 0);
    // Header and footer are different classes, so one side is cast to the common base to give the
    // conditional a single type.
    const TTMSFNCTableViewBar* bar = FHeader ? static_cast<TTMSFNCTableViewBar*>(FTable->Header()) : FTable->Footer();
    QRect text = rect().adjusted(kPadding, 0, -kPadding, 0);
    const bool button = FHeader && FTable->Interaction()->ShowFilterButton();
    // The right limit moves inwards in two steps: first to the button, then to the search line,
    // which lies to the left of the button. The second must come last to win.
    if (button) text.setRight(FilterButtonRect().left() - 4);
    if (Search && Search->isVisible()) text.setRight(Search->geometry().left() - 4);
    TTMSFNCMarkupRender(bar->Text()).Paint(p, text, font(), palette().color(QPalette::WindowText),
                                           Qt::AlignLeft | Qt::AlignVCenter, false);
    if (!button) return;
    // A funnel, filled while a filter text narrows the rows.
    const QRect b = FilterButtonRect().adjusted(5, 2, -5, -2);
    QPainterPath funnel;
    funnel.moveTo(b.left(), b.top());
    funnel.lineTo(b.right(), b.top());
    funnel.lineTo(b.center().x() + 2, b.center().y());
    funnel.lineTo(b.center().x() + 2, b.bottom());
    funnel.lineTo(b.center().x() - 2, b.bottom() - 2);
    funnel.lineTo(b.center().x() - 2, b.center().y());
    funnel.closeSubpath();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x50, 0x50, 0x50));
    p.setBrush(FTable->FilterText().empty() ? QColor(Qt::white) : QColor(0x1E, 0x6F, 0xD0));
    p.drawPath(funnel);
}

void TTMSFNCTableViewBarWidget::mousePressEvent(QMouseEvent* AEvent) {
    if (!FHeader || !Search || !FTable->Interaction()->ShowFilterButton() ||
        !FilterButtonRect().contains(AEvent->position().toPoint()))
        return QWidget::mousePressEvent(AEvent);
    // The button opens the search line; closing it shows every row again.
    const bool open = !Search->isVisible();
    Search->setVisible(open);
    if (open) {
        Search->setFocus();
    } else {
        // Clearing a non-empty line emits textChanged, and that handler removes the filter, so no
        // separate call is made here.
        Search->clear();
    }
    // The caption's width depends on whether the search line is visible, so the bar is redrawn in
    // both cases.
    update();
}

// Runs while the table is still being constructed, as an argument to its base class, before its
// header, footer, interaction and items exist. The pointer may be stored here but not used to read
// them; the first layout is left to the table's constructor.
TTMSFNCTableViewWidget::TTMSFNCTableViewWidget(TTMSFNCTableView* ATable) : FTable(ATable) {
    HeaderBar = new TTMSFNCTableViewBarWidget(ATable, true, this);
    FooterBar = new TTMSFNCTableViewBarWidget(ATable, false, this);
    HeaderBar->Search = new QLineEdit(HeaderBar);
    HeaderBar->Search->setPlaceholderText(QStringLiteral("Filter"));
    HeaderBar->Search->hide();
    QObject::connect(HeaderBar->Search, &QLineEdit::textChanged, HeaderBar, [this](const QString& AText) {
        // The text is captured by value, so it does not depend on the signal's argument staying
        // alive. SetFilterText also reaches this handler when it changes the line; ApplyFilterText
        // ignores a text that is already in force.
        FTable->Dispatch([this, AText] { FTable->ApplyFilterText(AText.toStdString()); });
    });
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
}

void TTMSFNCTableViewWidget::Relayout() {
    const int header = FTable->Header()->Visible() ? FTable->Header()->Height() : 0;
    // An empty footer takes no room even when Visible is set, while an empty header keeps its
    // height.
    const int footer = FTable->Footer()->Visible() && !FTable->Footer()->Text().empty() ? FTable->Footer()->Height() : 0;
    setVerticalScrollBarPolicy(FTable->VerticalScrollBarAlwaysVisible() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The margins must be set before the viewport's height is read below, because they shrink it
    // and the scroll range is worked out from that height.
    setViewportMargins(0, header, 0, footer);
    QScrollBar* bar = verticalScrollBar();
    const int page = viewport()->height();
    // The range is the part of the content that does not fit: content of 1000 on a page of 200
    // scrolls from 0 to 800, and content shorter than the page does not scroll.
    bar->setRange(0, std::max(0, FTable->ContentHeight() - page));
    bar->setPageStep(page);
    bar->setSingleStep(FTable->RowHeight());
    // The bars span the list's width; the scroll bar runs beside them.
    const QRect list = viewport()->geometry();
    HeaderBar->setGeometry(list.left(), list.top() - header, list.width(), header);
    HeaderBar->setVisible(header > 0);
    // QRect's bottom is the last row of pixels inside the rectangle, hence the + 1 to start just
    // below the list.
    FooterBar->setGeometry(list.left(), list.bottom() + 1, list.width(), footer);
    FooterBar->setVisible(footer > 0);
    const int searchWidth = std::min(200, list.width() / 2);
    // Placed after the header's own geometry is set, since FilterButtonRect reads the header's
    // width. A list 300 wide gives a search line of min(200, 150) = 150 pixels.
    HeaderBar->Search->setGeometry(HeaderBar->FilterButtonRect().left() - 4 - searchWidth, (header - 24) / 2, searchWidth, 24);
    if (!FTable->Interaction()->ShowFilterButton()) HeaderBar->Search->hide();
    HeaderBar->update();
    FooterBar->update();
    viewport()->update();
    // Comes last because the detail's place depends on the viewport size and scroll position
    // settled above.
    FTable->PlaceDetail();
}

void TTMSFNCTableViewWidget::resizeEvent(QResizeEvent* AEvent) {
    QAbstractScrollArea::resizeEvent(AEvent);
    Relayout();
}

void TTMSFNCTableViewWidget::scrollContentsBy(int, int) {
    viewport()->update();
    // Rows move by being repainted, but the open detail is a real child widget and has to be moved
    // itself.
    FTable->PlaceDetail();
}

bool TTMSFNCTableViewWidget::viewportEvent(QEvent* AEvent) {
    switch (AEvent->type()) {
        case QEvent::Paint:
            PaintRows();
            return true;
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(AEvent);
            if (e->button() != Qt::LeftButton) break;
            // The event counts from the viewport's corner, while ItemAt and ItemDetailButtonRect
            // use the control's coordinates, which include the frame and header. A click at y 5
            // under a 32 pixel header becomes 37 plus the frame.
            const QPoint p = e->position().toPoint() + viewport()->geometry().topLeft();
            FTable->Dispatch([this, p] {
                const int index = FTable->ItemAt(p.x(), p.y());
                if (index < 0) return;
                // The button lies inside the row's rectangle, so it is tested first. A press on it
                // selects the row and toggles the detail but does not raise OnItemClick.
                if (FTable->ItemDetailButtonRect(index).Contains({p.x(), p.y()}))
                    FTable->ToggleDetailControl(index);
                else
                    FTable->ClickItem(index);
            });
            return true;
        }
        default: break;
    }
    return QAbstractScrollArea::viewportEvent(AEvent);
}

void TTMSFNCTableViewWidget::keyPressEvent(QKeyEvent* AEvent) {
    const int key = AEvent->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Return && key != Qt::Key_Enter)
        return QAbstractScrollArea::keyPressEvent(AEvent);
    FTable->Dispatch([this, key] {
        const std::vector<int>& rows = FTable->Rows();
        if (rows.empty()) return;
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return acts on the selected item even when the filter hides its row;
            // ShowDetailControl then refuses to open it.
            if (FTable->SelectedItemIndex() >= 0) FTable->ToggleDetailControl(FTable->SelectedItemIndex());
            return;
        }
        const int row = FTable->RowOf(FTable->SelectedItemIndex());
        // Movement is by visible row, not by item index: with rows {2, 5, 9} and item 5 selected,
        // Down goes from row 1 to row 2, item 9, and a further Down stays there. With nothing
        // selected, or a selection hidden by the filter, either arrow starts at the first row.
        const int next = row < 0 ? 0 : std::clamp(row + (key == Qt::Key_Down ? 1 : -1), 0, static_cast<int>(rows.size()) - 1);
        FTable->UserSelect(rows[static_cast<size_t>(next)]);
        FTable->ScrollToItem(rows[static_cast<size_t>(next)]);
    });
}

void TTMSFNCTableViewWidget::PaintRows() {
    QPainter p(viewport());
    const QRect area = viewport()->rect();
    p.fillRect(area, palette().color(QPalette::Base));
    const int offset = verticalScrollBar()->value();
    const std::vector<int>& rows = FTable->Rows();
    const int height = FTable->RowHeight();
    const QColor text = palette().color(QPalette::Text);
    for (size_t r = 0; r < rows.size(); ++r) {
        // RowTop counts from the top of the content and includes the gap under an open detail;
        // subtracting the scroll value gives viewport coordinates.
        const int top = FTable->RowTop(static_cast<int>(r)) - offset;
        // Tops grow with the row number, so nothing after this row can be in view. Rows above the
        // view are skipped one by one.
        if (top >= area.bottom()) break;
        if (top + height <= 0) continue;
        const int index = rows[r];
        const TTMSFNCTableViewItem* item = FTable->Items()->Items(index);
        const QRect row(0, top, area.width(), height);
        if (index == FTable->SelectedItemIndex()) p.fillRect(row, kSelectionColor);
        p.setPen(kLineColor);
        p.drawLine(row.left(), row.bottom(), row.right(), row.bottom());
        QRect textRect = row.adjusted(kPadding, 0, -kPadding, 0);
        if (item->DetailControl()) {
            // Keeps the text out of the same 24 + 8 pixels at the right that ItemDetailButtonRect
            // treats as the button.
            textRect.setRight(row.right() - kButtonWidth - kPadding);
            // The detail button: a chevron pointing right, or down while the detail is open.
            const QPoint c(row.right() - kButtonWidth / 2 - 4, row.center().y());
            QPainterPath chevron;
            if (index == FTable->DetailItemIndex()) {
                chevron.moveTo(c.x() - 5, c.y() - 2);
                chevron.lineTo(c.x(), c.y() + 3);
                chevron.lineTo(c.x() + 5, c.y() - 2);
            } else {
                chevron.moveTo(c.x() - 2, c.y() - 5);
                chevron.lineTo(c.x() + 3, c.y());
                chevron.lineTo(c.x() - 2, c.y() + 5);
            }
            // The thick pen and antialiasing are confined to the chevron, so later rows keep crisp
            // separator lines.
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.6));
            p.drawPath(chevron);
            p.restore();
        }
        item->Render().Paint(p, textRect, font(), text, Qt::AlignLeft | Qt::AlignVCenter, false);
    }
}

// [SECTION] Table view

KIVO_BEGIN_CLASS(TTMSFNCTableView, "VCL.TMSFNCTableView")
    c.Default("TabStop", true);
    KIVO_PROP(Footer);
    KIVO_PROP(Header);
    KIVO_PROP(Interaction);
    KIVO_PROP(Items);
    KIVO_PROP(VerticalScrollBarAlwaysVisible).Default(false);
    KIVO_PROP_FIELD(OnBeforeItemHideDetailControl);
    KIVO_PROP_FIELD(OnBeforeItemShowDetailControl);
    KIVO_PROP_FIELD(OnItemClick);
    KIVO_PROP_FIELD(OnItemSelected);
KIVO_END_CLASS

TTMSFNCTableView::TTMSFNCTableView(TComponent* AOwner)
    : TTMSFNCCustomControl(AOwner, new TTMSFNCTableViewWidget(this)),
      FItems(std::make_unique<TTMSFNCTableViewItems>(this)),
      FHeader(std::make_unique<TTMSFNCTableViewHeader>(this)),
      FFooter(std::make_unique<TTMSFNCTableViewFooter>(this)),
      FInteraction(std::make_unique<TTMSFNCTableViewInteraction>(this)) {
    FControlStyle.Include(csAcceptsControls);
    FControlStyle.Exclude(csSetCaption);
    SetTabStop(true);
    WatchWidget(View()->viewport());
    SetBounds(0, 0, 300, 250);
    // The first layout has to wait until this point, because it reads the header, footer,
    // interaction and items built in the initializer list.
    View()->Relayout();
}

// Children are detached from a copy of the control list, because taking a parent away alters the
// list during the loop.
TTMSFNCTableView::~TTMSFNCTableView() {
    // Detail controls belong to their owners; they leave the viewport before it goes.
    for (TControl* c : std::vector<TControl*>(ControlList())) c->SetParent(nullptr);
    // Each item's destructor calls back into ItemDestroying, so the items are released while the
    // table is still a complete object.
    FItems.reset();
}

TTMSFNCTableViewWidget* TTMSFNCTableView::View() const { return static_cast<TTMSFNCTableViewWidget*>(Widget()); }

void TTMSFNCTableView::SetVerticalScrollBarAlwaysVisible(bool AValue) {
    FVerticalScrollBarAlwaysVisible = AValue;
    BarsChanged();
}

TTMSFNCTableViewItem* TTMSFNCTableView::AddItem(const std::string& AText) {
    TTMSFNCTableViewItem* item = FItems->Add();
    item->SetText(AText);
    return item;
}

void TTMSFNCTableView::Loaded() {
    TTMSFNCTableViewItem* item;
    for (int i = 0; i < FItems->Count(); ++i)
        if ((item = FItems->Items(i))->DetailControl()) WatchDetailControl(item->DetailControl());
    TTMSFNCCustomControl::Loaded();
    // ItemsChanged stops early while the table is loading, so it follows the base Loaded, which
    // ends that state; the layout put off during loading happens here.
    ItemsChanged();
}

void TTMSFNCTableView::Notification(TComponent* AComponent, TOperation AOperation) {
    TTMSFNCCustomControl::Notification(AComponent, AOperation);
    // A notification can arrive while the item collection does not exist, during construction or
    // teardown.
    if (AOperation != opRemove || !FItems) return;
    // The search goes through the whole list, since several items may name the same control. The
    // field is cleared directly, as the setter would watch and repaint for each.
    for (int i = 0; i < FItems->Count(); ++i)
        if (FItems->Items(i)->FDetailControl == AComponent) FItems->Items(i)->FDetailControl = nullptr;
    if (FOpenDetail == AComponent) {
        // The control is going away by itself, so it is forgotten without being hidden and without
        // raising the hide event. The relayout then closes the gap it left.
        FOpenDetail = nullptr;
        FDetailIndex = -1;
        if (!IsDestroying()) BarsChanged();
    }
}

void TTMSFNCTableView::WatchDetailControl(TControl* AControl) {
    if (AControl) AControl->FreeNotification(this);
}

void TTMSFNCTableView::UpdateControl() {
    FRowsValid = false;
    // A shorter list may have left the selection past its end; in that case nothing is selected.
    if (FSelectedIndex >= FItems->Count()) FSelectedIndex = -1;
    View()->Relayout();
}

void TTMSFNCTableView::ItemsChanged() {
    // Marked stale before the early return, so that Rows called in the middle of a batch update
    // still sees the current items. The layout alone is postponed.
    FRowsValid = false;
    if (IsUpdating() || IsLoading() || IsDestroying()) return;
    UpdateControl();
}

void TTMSFNCTableView::ItemChanged() {
    if (IsUpdating() || IsLoading() || IsDestroying()) return;
    // The filter tests item texts, so a changed text may add or remove a row.
    FRowsValid = false;
    View()->viewport()->update();
}

void TTMSFNCTableView::BarsChanged() {
    if (IsDestroying()) return;
    if (TTMSFNCTableViewWidget* v = View()) v->Relayout();
}

void TTMSFNCTableView::ItemDestroying(TTMSFNCTableViewItem*) {
    if (IsDestroying()) return;
    // Indexes shift: the selection and the open detail go with any removal.
    if (FOpenDetail) FOpenDetail->Hide();
    // Pointer and index are cleared as a pair: PlaceDetail tests the pointer, while
    // HideDetailControl and the row geometry go by the index.
    FOpenDetail = nullptr;
    FDetailIndex = -1;
    FSelectedIndex = -1;
    FRowsValid = false;
}

void TTMSFNCTableView::AlignControls(TRect&) {
    // Children are detail controls: the table places the open one itself.
}

void TTMSFNCTableView::ControlInserted(TControl* AControl) {
    TTMSFNCCustomControl::ControlInserted(AControl);
    QWidget* w = AControl->Widget();
    // The widget is moved into the viewport, which clips it to the list and lets PlaceDetail use
    // viewport coordinates.
    w->setParent(View()->viewport());
    // Qt hides a widget when its parent changes, so visibility is set again here, and just for the
    // control that is open. ShowDetailControl must therefore set FOpenDetail before it sets the
    // parent.
    w->setVisible(AControl->Visible() && AControl == FOpenDetail);
}

// [SECTION] Rows and geometry

const std::vector<int>& TTMSFNCTableView::Rows() const {
    // The visible item indexes are cached until a change clears FRowsValid. The returned reference
    // is to that cache, whose contents are replaced on the first call after such a change.
    if (FRowsValid) return FRows;
    FRows.clear();
    // The match ignores case and looks at the text without mark-up. For the items "<b>Banana</b>",
    // "Kiwi" and "Mango", the filter "an" gives {0, 2}. Indexes are added in ascending order,
    // which the binary search in RowOf relies on.
    const QString filter = QString::fromStdString(FFilterText);
    for (int i = 0; i < FItems->Count(); ++i)
        if (filter.isEmpty() || QString::fromStdString(FItems->Items(i)->PlainText()).contains(filter, Qt::CaseInsensitive))
            FRows.push_back(i);
    FRowsValid = true;
    return FRows;
}

int TTMSFNCTableView::RowOf(int AIndex) const {
    const std::vector<int>& rows = Rows();
    const auto it = std::lower_bound(rows.begin(), rows.end(), AIndex);
    // The search finds the first entry not below AIndex, which need not be equal: with rows {0,
    // 2}, item 2 gives row 1, while item 1 lands on the entry 2 and gives -1. An index of -1 also
    // gives -1, so callers can pass "none" unchecked.
    return it != rows.end() && *it == AIndex ? static_cast<int>(it - rows.begin()) : -1;
}

// Every row has this height whatever its text, which lets RowTop multiply instead of adding up.
int TTMSFNCTableView::RowHeight() const { return QFontMetrics(Widget()->font()).height() + 16; }

int TTMSFNCTableView::DetailHeight() const {
    // One row less than the viewport, so the open item's row and its detail together fill the
    // page: a viewport of 250 with rows of 32 gives 218. In a very low table the minimum of 60
    // applies and the detail runs past the bottom.
    return std::max(60, View()->viewport()->height() - RowHeight());
}

int TTMSFNCTableView::RowTop(int ARow) const {
    const int detailRow = RowOf(FDetailIndex);
    int top = ARow * RowHeight();
    // Rows after the open one are pushed down by the detail. With rows of 32 and a detail of 218
    // open under row 1, the tops of rows 0, 1 and 2 are 0, 32 and 282. A detail whose item is
    // filtered out takes no room.
    if (detailRow >= 0 && ARow > detailRow) top += DetailHeight();
    return top;
}

int TTMSFNCTableView::ContentHeight() const {
    const int n = static_cast<int>(Rows().size());
    // Must agree with RowTop about the gap, or the last rows could not be scrolled into view.
    return n * RowHeight() + (RowOf(FDetailIndex) >= 0 ? DetailHeight() : 0);
}

TRect TTMSFNCTableView::ItemRect(int AIndex) const {
    const int row = RowOf(AIndex);
    // An item hidden by the filter has an empty rectangle, which ItemDetailButtonRect also tests
    // for.
    if (row < 0) return {};
    const QWidget* viewport = View()->viewport();
    // The viewport's origin inside the control accounts for the frame and the header. The result
    // is not clipped, so a row scrolled out of view gets a rectangle outside the viewport.
    const QPoint origin = viewport->mapTo(Widget(), QPoint(0, 0));
    const int top = RowTop(row) - View()->verticalScrollBar()->value();
    return Bounds(origin.x(), origin.y() + top, viewport->width(), RowHeight());
}

TRect TTMSFNCTableView::ItemDetailButtonRect(int AIndex) const {
    if (AIndex < 0 || AIndex >= FItems->Count() || !FItems->Items(AIndex)->DetailControl()) return {};
    const TRect row = ItemRect(AIndex);
    if (row.Width() <= 0) return {};
    // The hit area covers the full height of the row and reaches its right edge, which makes it
    // larger than the chevron drawn in it.
    return Rect(row.Right - kButtonWidth - kPadding, row.Top, row.Right, row.Bottom);
}

int TTMSFNCTableView::ItemAt(int X, int Y) const {
    const std::vector<int>& rows = Rows();
    for (size_t r = 0; r < rows.size(); ++r) {
        const TRect rect = ItemRect(rows[r]);
        if (Y >= rect.Top && Y < rect.Bottom && X >= rect.Left && X < rect.Right) return rows[r];
    }
    // Also the answer for a point in the gap of an open detail or below the last row, as neither
    // lies in a row's rectangle.
    return -1;
}

TTMSFNCTableViewItem* TTMSFNCTableView::SelectedItem() const {
    return FSelectedIndex >= 0 && FSelectedIndex < FItems->Count() ? FItems->Items(FSelectedIndex) : nullptr;
}

void TTMSFNCTableView::SelectItem(int AIndex) {
    // An index out of range clears the selection. No event is raised here; UserSelect adds that
    // for user actions.
    FSelectedIndex = AIndex >= 0 && AIndex < FItems->Count() ? AIndex : -1;
    View()->viewport()->update();
}

void TTMSFNCTableView::ScrollToItem(int AIndex) {
    const int row = RowOf(AIndex);
    if (row < 0) return;
    // Brings the scroll range up to date first, since the scroll bar would cut a new value down to
    // the old range.
    View()->Relayout();
    QScrollBar* bar = View()->verticalScrollBar();
    const int top = RowTop(row);
    const int page = View()->viewport()->height();
    // Scrolls by the least that shows the whole row. With a page of 200, rows of 32 and the bar at
    // 0, row 7 starts at 224, so the value becomes 224 + 32 - 200 = 56.
    if (top < bar->value())
        bar->setValue(top);
    else if (top + RowHeight() > bar->value() + page)
        bar->setValue(top + RowHeight() - page);
}

// [SECTION] Detail controls

void TTMSFNCTableView::PlaceDetail() {
    if (!FOpenDetail) return;
    const int row = RowOf(FDetailIndex);
    // The control stays attached but hidden while its item has no row.
    if (row < 0) {
        FOpenDetail->Hide();
        return;
    }
    // Measured from the viewport, the control's parent widget, and so without the header offset
    // that ItemRect adds. The value is negative once the row has scrolled far enough up.
    const int top = RowTop(row) + RowHeight() - View()->verticalScrollBar()->value();
    FOpenDetail->SetBounds(0, top, View()->viewport()->width(), DetailHeight());
    FOpenDetail->Widget()->setGeometry(0, top, View()->viewport()->width(), DetailHeight());
}

bool TTMSFNCTableView::ShowDetailControl(int AIndex) {
    // A negative index stands for the selected item; with no selection the next line gives up.
    if (AIndex < 0) AIndex = FSelectedIndex;
    if (AIndex < 0 || AIndex >= FItems->Count()) return false;
    TTMSFNCTableViewItem* item = FItems->Items(AIndex);
    TControl* control = item->DetailControl();
    if (!control || RowOf(AIndex) < 0) return false;
    // Tested before anything is closed, so asking again for the open detail raises no events.
    if (FDetailIndex == AIndex) return true;
    // The open detail must agree to close first. If its handler refuses, nothing changes; if the
    // new one is refused further down, the old one is already closed.
    if (!HideDetailControl()) return false;
    bool allow = true;
    OnBeforeItemShowDetailControl(this, item, allow);
    // The handler may have given the item another detail control, and then the one fetched above
    // is no longer the right one to open.
    if (!allow || item->DetailControl() != control) return false;
    // The state is set before the control gets its parent and before the relayout: ControlInserted
    // compares with FOpenDetail, and the scroll range includes the detail only when FDetailIndex
    // is set. The selection follows without raising OnItemSelected.
    FDetailIndex = AIndex;
    FOpenDetail = control;
    FSelectedIndex = AIndex;
    if (control->Parent() != this) control->SetParent(this);
    View()->Relayout();
    control->Show();
    control->Widget()->show();
    control->Widget()->raise();
    // Brings the item's row to the top of the page, so that the detail fills the rest. This needs
    // the range that the relayout has just extended.
    View()->verticalScrollBar()->setValue(RowTop(RowOf(AIndex)));
    PlaceDetail();
    return true;
}

bool TTMSFNCTableView::HideDetailControl() {
    // Nothing open counts as success, so ShowDetailControl can go on.
    if (FDetailIndex < 0) return true;
    TTMSFNCTableViewItem* item = FItems->Items(FDetailIndex);
    bool allow = true;
    OnBeforeItemHideDetailControl(this, item, allow);
    if (!allow) return false;
    if (FOpenDetail) FOpenDetail->Hide();
    FOpenDetail = nullptr;
    // Cleared before the relayout, so that the gap disappears from the row positions and the
    // scroll range.
    FDetailIndex = -1;
    View()->Relayout();
    return true;
}

void TTMSFNCTableView::ToggleDetailControl(int AIndex) {
    if (AIndex < 0 || AIndex >= FItems->Count()) return;
    // The row is selected first, with its event, whether or not the detail then opens or closes.
    UserSelect(AIndex);
    if (FDetailIndex == AIndex)
        HideDetailControl();
    else
        ShowDetailControl(AIndex);
}

// [SECTION] Filter and user actions

void TTMSFNCTableView::SetFilterText(const std::string& AText) {
    // The search line shows the filter set in code.
    QLineEdit* search = View()->HeaderBar->Search;
    // Setting a different text triggers textChanged, which applies the filter as well; an equal
    // text is left alone, which also leaves the user's cursor in the line where it is.
    if (search->text().toStdString() != AText) search->setText(QString::fromStdString(AText));
    search->setVisible(!AText.empty() && FInteraction->ShowFilterButton());
    // Still needed when the line already held the text, since no signal comes then. When the
    // signal has applied it, this call returns at once.
    ApplyFilterText(AText);
}

void TTMSFNCTableView::ApplyFilterText(const std::string& AText) {
    if (FFilterText == AText) return;
    FFilterText = AText;
    FRowsValid = false;
    // RowOf already answers for the new filter, as the rows were marked stale above. A detail
    // whose row vanishes is closed without asking OnBeforeItemHideDetailControl, so that handler
    // cannot hold up a filter. The selection is kept even if its row is hidden.
    if (FDetailIndex >= 0 && RowOf(FDetailIndex) < 0) {
        if (FOpenDetail) FOpenDetail->Hide();
        FOpenDetail = nullptr;
        FDetailIndex = -1;
    }
    View()->Relayout();
}

bool TTMSFNCTableView::IsItemVisible(int AIndex) const { return RowOf(AIndex) >= 0; }

int TTMSFNCTableView::VisibleItemCount() const { return static_cast<int>(Rows().size()); }

void TTMSFNCTableView::UserSelect(int AIndex) {
    // Choosing the selected item again raises no OnItemSelected.
    if (AIndex == FSelectedIndex) return;
    SelectItem(AIndex);
    if (TTMSFNCTableViewItem* item = SelectedItem()) OnItemSelected(this, item);
}

void TTMSFNCTableView::ClickItem(int AIndex) {
    // A row hidden by the filter cannot be clicked, and an index out of range has no row either.
    if (RowOf(AIndex) < 0) return;
    UserSelect(AIndex);
    // Follows OnItemSelected when the selection changed, and is raised as well for a click on the
    // item already selected.
    OnItemClick(this, FItems->Items(AIndex));
}
