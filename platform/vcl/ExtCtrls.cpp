// Index: [SECTION] TCustomPanel  [SECTION] Grid panel collections  [SECTION] TCustomGridPanel
// [SECTION] TSplitter
#include "vcl/ExtCtrls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <numeric>

#include "vcl/QtBridge.h"

// [SECTION] TCustomPanel

KIVO_BEGIN_CLASS(TCustomPanel, "Vcl.ExtCtrls")
    KIVO_PROP(Alignment).Default(taCenter);
    KIVO_PROP(BevelInner).Default(bvNone);
    KIVO_PROP(BevelOuter).Default(bvRaised);
    KIVO_PROP(BevelWidth).Default(1);
    KIVO_PROP(BorderStyle).Default(bsNone).Type(BorderStyleTypeInfo());
    KIVO_PROP(BorderWidth).Default(0);
    KIVO_PROP(Caption);
    KIVO_PROP(Color).Default(clBtnFace).StoredIf<ThisClass>([](const ThisClass& o) { return !o.ParentColor(); });
    KIVO_PROP(FullRepaint).Default(true);
    KIVO_PROP(ParentBackground).Default(true);
    KIVO_PROP(ParentColor).Default(false);
    KIVO_PROP(ShowCaption).Default(true);
    KIVO_PROP(VerticalAlignment).Default(taVerticalCenter);
KIVO_END_CLASS

KIVO_IMPLEMENT_CLASS(TPanel, "Vcl.ExtCtrls")

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    FControlStyle = FControlStyle + TControlStyle{csAcceptsControls, csOpaque};
    SetColor(clBtnFace);
    SetBounds(0, 0, 185, 41);
}

void TCustomPanel::Changed() {
    // Bevels and border width decide both where aligned children go and what Paint draws, so a
    // change needs a new layout as well as a repaint. The caption setters need only the repaint.
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut AValue) {
    FBevelOuter = AValue;
    Changed();
}

void TCustomPanel::SetBevelInner(TBevelCut AValue) {
    FBevelInner = AValue;
    Changed();
}

void TCustomPanel::SetBevelWidth(int AValue) {
    // A panel without a bevel is made with bvNone, not with a width of 0.
    FBevelWidth = std::max(1, AValue);
    Changed();
}

void TCustomPanel::SetBorderWidth(int AValue) {
    FBorderWidth = std::max(0, AValue);
    Changed();
}

void TCustomPanel::SetBorderStyle(TBorderStyle AValue) {
    // The type is shared with the form's border styles, so any value other than bsSingle, such as
    // bsSizeable, becomes bsNone.
    FBorderStyle = AValue == bsSingle ? bsSingle : bsNone;
    // Child bounds count from the client area, and a border takes its share of that. Unaligned
    // children keep their bounds, so their widgets are placed again here rather than left to
    // Realign.
    for (TControl* c : ControlList()) PlaceChild(c);
    Changed();
}

void TCustomPanel::SetAlignment(TAlignment AValue) {
    FAlignment = AValue;
    Invalidate();
}

void TCustomPanel::SetVerticalAlignment(TVerticalAlignment AValue) {
    FVerticalAlignment = AValue;
    Invalidate();
}

void TCustomPanel::SetShowCaption(bool AValue) {
    FShowCaption = AValue;
    Invalidate();
}

void TCustomPanel::TextChanged() {
    Invalidate();
    TCustomControl::TextChanged();
}

// Takes the border width, plus one bevel width for each bevel other than bvNone, off every side.
// With BorderWidth 4, BevelWidth 1 and both bevels set the inset is 6, and a 185 x 41 area becomes
// left 6, top 6, right 179, bottom 35.
void TCustomPanel::AdjustClientRect(TRect& ARect) const {
    int inset = FBorderWidth;
    if (FBevelOuter != bvNone) inset += FBevelWidth;
    if (FBevelInner != bvNone) inset += FBevelWidth;
    // The far edges never cross the near ones: with an inset of 6, an area 8 pixels wide gets left
    // 6 and right 6, not right 2.
    ARect = {ARect.Left + inset, ARect.Top + inset, std::max(ARect.Left + inset, ARect.Right - inset),
             std::max(ARect.Top + inset, ARect.Bottom - inset)};
}

bool TCustomPanel::WidgetEvent(QEvent* AEvent) {
    if (AEvent->type() == QEvent::Paint) {
        // Qt lets a QPainter open a widget only during its paint event, so Paint is run from here;
        // other code asks for a repaint through Invalidate.
        Paint();
        return true;
    }
    return TCustomControl::WidgetEvent(AEvent);
}

namespace {
const QColor Highlight(255, 255, 255);
const QColor Shadow(160, 160, 160);

// Draws AWidth nested frames and shrinks ARect by one pixel per side for each, so the caller can
// go on drawing inside the bevel. A raised bevel is light at the top and left and dark at the
// bottom and right, a lowered one the reverse. bvSpace takes up the width without drawing; bvNone
// takes none.
void DrawBevel(QPainter& APainter, QRect& ARect, TBevelCut ACut, int AWidth) {
    if (ACut == bvNone) return;
    for (int i = 0; i < AWidth; ++i) {
        if (ACut != bvSpace) {
            const QColor topLeft = ACut == bvRaised ? Highlight : Shadow;
            const QColor bottomRight = ACut == bvRaised ? Shadow : Highlight;
            APainter.setPen(topLeft);
            APainter.drawLine(ARect.left(), ARect.top(), ARect.right(), ARect.top());
            APainter.drawLine(ARect.left(), ARect.top(), ARect.left(), ARect.bottom());
            APainter.setPen(bottomRight);
            APainter.drawLine(ARect.left(), ARect.bottom(), ARect.right(), ARect.bottom());
            APainter.drawLine(ARect.right(), ARect.top(), ARect.right(), ARect.bottom());
        }
        ARect.adjust(1, 1, -1, -1);
    }
}
}  // namespace

void TCustomPanel::Paint() {
    QPainter p(Widget());
    QRect r = Widget()->rect();
    if (FBorderStyle == bsSingle) {
        p.setPen(QColor(100, 100, 100));
        // With a one pixel pen Qt draws an outline one pixel wider and higher than the rectangle,
        // so it is reduced to keep the right and bottom lines inside the widget.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    // Works from the outside in with the same insets as AdjustClientRect. Change the two together,
    // or aligned children will cover a bevel or leave a gap beside it.
    DrawBevel(p, r, FBevelOuter, FBevelWidth);
    r.adjust(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
    DrawBevel(p, r, FBevelInner, FBevelWidth);
    if (!FShowCaption || Caption().empty()) return;
    const Qt::Alignment h = FAlignment == taLeftJustify ? Qt::AlignLeft : FAlignment == taRightJustify ? Qt::AlignRight : Qt::AlignHCenter;
    const Qt::Alignment v = FVerticalAlignment == taAlignTop ? Qt::AlignTop : FVerticalAlignment == taAlignBottom ? Qt::AlignBottom : Qt::AlignVCenter;
    p.setFont(Widget()->font());
    p.setPen(Enabled() ? ToQColor(Font()->Color()) : Shadow);
    p.drawText(r.adjusted(2, 2, -2, -2), static_cast<int>(h | v | Qt::TextSingleLine), QStr(Caption()));
}

// [SECTION] Grid panel collections

KIVO_BEGIN_CLASS(TCellItem, "Vcl.ExtCtrls")
    KIVO_PROP(SizeStyle).Default(ssPercent);
    KIVO_PROP(Value);
KIVO_END_CLASS

KIVO_IMPLEMENT_CLASS(TColumnItem, "Vcl.ExtCtrls")
KIVO_IMPLEMENT_CLASS(TRowItem, "Vcl.ExtCtrls")

void TCellItem::SetSizeStyle(TSizeStyle AValue) {
    if (FSizeStyle == AValue) return;
    FSizeStyle = AValue;
    Changed(false);
}

void TCellItem::SetValue(double AValue) {
    if (FValue == AValue) return;
    // Sizes adds the values up and divides by their sum, so a negative one must not get in.
    FValue = std::max(0.0, AValue);
    Changed(false);
}

void TCellItem::Assign(TPersistent* ASource) {
    if (auto* c = dynamic_cast<TCellItem*>(ASource)) {
        // Writes the fields directly instead of calling the setters, so the grid hears of one
        // change, not two.
        FSizeStyle = c->FSizeStyle;
        FValue = c->FValue;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(ASource);
}

KIVO_IMPLEMENT_CLASS(TCellCollection, "Vcl.ExtCtrls")
KIVO_IMPLEMENT_CLASS(TColumnCollection, "Vcl.ExtCtrls")
KIVO_IMPLEMENT_CLASS(TRowCollection, "Vcl.ExtCtrls")

TCellCollection::TCellCollection(TClass AItemClass, TCustomGridPanel* AGrid) : TCollection(AItemClass, AGrid), FGrid(AGrid) {}

// Changes to the cells end up here and lay the grid out again. A collection made without a grid
// has nothing to lay out.
void TCellCollection::Update(TCollectionItem* AItem) {
    TCollection::Update(AItem);
    if (FGrid) FGrid->Realign();
}

KIVO_BEGIN_CLASS(TControlItem, "Vcl.ExtCtrls")
    KIVO_PROP(Column);
    KIVO_PROP(ColumnSpan).Default(1);
    KIVO_PROP(Control);
    KIVO_PROP(Row);
    KIVO_PROP(RowSpan).Default(1);
KIVO_END_CLASS

TControlItem::~TControlItem() {
    // The item does not own the control; it only ends the notification that SetControl asked for.
    if (TCustomGridPanel* grid = GridPanel(); grid && FControl) FControl->RemoveFreeNotification(grid);
}

TCustomGridPanel* TControlItem::GridPanel() const {
    auto* collection = dynamic_cast<TControlCollection*>(Collection());
    return collection ? collection->Grid() : nullptr;
}

void TControlItem::Changed() { TCollectionItem::Changed(false); }

void TControlItem::SetControl(TControl* AValue) {
    if (FControl == AValue) return;
    TCustomGridPanel* grid = GridPanel();
    if (grid && FControl) FControl->RemoveFreeNotification(grid);
    FControl = AValue;
    if (grid && FControl) {
        // One cell per control: an older item of the same control gives way.
        auto* collection = static_cast<TControlCollection*>(Collection());
        // Runs backwards because deleting an item shifts the ones after it.
        for (int i = collection->Count() - 1; i >= 0; --i)
            if (collection->Items(i) != this && collection->Items(i)->Control() == AValue) delete collection->Items(i);
        // Must come after the loop: the destructor of a deleted item removes the grid's
        // notification from this same control, and would cancel one requested earlier.
        FControl->FreeNotification(grid);
    }
    Changed();
}

void TControlItem::SetColumn(int AValue) {
    // Only the lower limit is enforced. A column past the last one is kept, and CellRect then
    // returns a cell of zero width at the right edge.
    FColumn = std::max(0, AValue);
    Changed();
}

void TControlItem::SetRow(int AValue) {
    FRow = std::max(0, AValue);
    Changed();
}

void TControlItem::SetColumnSpan(int AValue) {
    FColumnSpan = std::max(1, AValue);
    Changed();
}

void TControlItem::SetRowSpan(int AValue) {
    FRowSpan = std::max(1, AValue);
    Changed();
}

void TControlItem::Assign(TPersistent* ASource) {
    if (auto* c = dynamic_cast<TControlItem*>(ASource)) {
        FColumn = c->FColumn;
        FRow = c->FRow;
        FColumnSpan = c->FColumnSpan;
        FRowSpan = c->FRowSpan;
        // Comes last because it may delete the source: when both items belong to the same grid,
        // the control moves to this item and the one it came from is removed. Do not use c after
        // this call.
        SetControl(c->FControl);
        return;
    }
    TCollectionItem::Assign(ASource);
}

KIVO_IMPLEMENT_CLASS(TControlCollection, "Vcl.ExtCtrls")

TControlCollection::TControlCollection(TCustomGridPanel* AGrid) : TCollection(TControlItem::ClassInfo(), AGrid), FGrid(AGrid) {}

TControlItem* TControlCollection::ItemOf(const TControl* AControl) const {
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Control() == AControl) return Items(i);
    return nullptr;
}

void TControlCollection::Update(TCollectionItem* AItem) {
    TCollection::Update(AItem);
    if (FGrid) FGrid->Realign();
}

// [SECTION] TCustomGridPanel

KIVO_BEGIN_CLASS(TCustomGridPanel, "Vcl.ExtCtrls")
    KIVO_PROP(ColumnCollection);
    KIVO_PROP(ControlCollection);
    KIVO_PROP(ExpandStyle).Default(emAddRows);
    KIVO_PROP(RowCollection);
KIVO_END_CLASS

KIVO_IMPLEMENT_CLASS(TGridPanel, "Vcl.ExtCtrls")

TCustomGridPanel::TCustomGridPanel(TComponent* AOwner)
    : TCustomPanel(AOwner), FColumns(std::make_unique<TColumnCollection>(this)), FRows(std::make_unique<TRowCollection>(this)),
      FControlItems(std::make_unique<TControlCollection>(this)) {
    // Two columns and two rows of half the space each.
    FColumns->BeginUpdate();
    FRows->BeginUpdate();
    for (int i = 0; i < 2; ++i) {
        FColumns->Add()->SetValue(50);
        FRows->Add()->SetValue(50);
    }
    FColumns->EndUpdate();
    FRows->EndUpdate();
}

TCustomGridPanel::~TCustomGridPanel() {
    // The collections go before the base class detaches the children; no layout from here on.
    DisableAlign();
}

void TCustomGridPanel::SetControlCollection(TControlCollection* AValue) { FControlItems->Assign(AValue); }

TRect TCustomGridPanel::GridRect() const {
    TRect r = ClientRect();
    AdjustClientRect(r);
    return r;
}

// Works out the pixel size of each column or row in two passes. The first settles absolute and
// automatic cells and sums the percentages; the second divides what is left. With a total of 200
// and cells of 50 absolute, 50 percent and 50 percent, 150 pixels remain and the result is 50, 75,
// 75.
std::vector<int> TCustomGridPanel::Sizes(const TCellCollection* ACells, int ATotal, bool AColumns) const {
    const int n = ACells->Count();
    std::vector<int> sizes(static_cast<size_t>(n), 0);
    int fixed = 0;
    double percentSum = 0;
    for (int i = 0; i < n; ++i) {
        const TCellItem* cell = ACells->Items(i);
        if (cell->SizeStyle() == ssAbsolute) {
            sizes[i] = static_cast<int>(cell->Value());
        } else if (cell->SizeStyle() == ssAuto) {
            // An automatic cell is as large as the largest visible control that lies in it alone.
            // Controls spanning several cells are passed over, and a cell with no such control
            // gets 0.
            for (int k = 0; k < FControlItems->Count(); ++k) {
                const TControlItem* item = FControlItems->Items(k);
                const bool inCell = AColumns ? item->Column() == i && item->ColumnSpan() == 1 : item->Row() == i && item->RowSpan() == 1;
                if (inCell && item->Control() && item->Control()->Visible())
                    sizes[i] = std::max(sizes[i], AColumns ? item->Control()->Width() : item->Control()->Height());
            }
        } else {
            percentSum += cell->Value();
            continue;
        }
        fixed += sizes[i];
    }
    // When the fixed cells need more than the total, the percentage cells get 0 and the grid runs
    // past its area.
    const int rest = std::max(0, ATotal - fixed);
    int given = 0;
    int lastPercent = -1;
    for (int i = 0; i < n; ++i) {
        if (ACells->Items(i)->SizeStyle() != ssPercent) continue;
        // Percentages act as weights and need not add up to 100: values 30 and 10 share 200 pixels
        // as 150 and 50. If all are 0, the cells stay empty.
        sizes[i] = percentSum > 0 ? static_cast<int>(rest * ACells->Items(i)->Value() / percentSum) : 0;
        given += sizes[i];
        lastPercent = i;
    }
    // Rounding leftovers go to the last percentage cell, so the cells fill the panel exactly.
    if (lastPercent >= 0 && percentSum > 0) sizes[lastPercent] += rest - given;
    return sizes;
}

TRect TCustomGridPanel::CellRect(int AColumn, int ARow, int AColumnSpan, int ARowSpan) const {
    const TRect area = GridRect();
    const std::vector<int> widths = Sizes(FColumns.get(), area.Width(), true);
    const std::vector<int> heights = Sizes(FRows.get(), area.Height(), false);
    // Finds one axis of the cell: the sizes before AStart give the near edge, the next ACount
    // sizes the far edge. With sizes 75, 75, 50 and origin 1, start 1 and count 2 give 76 to 201.
    // Indexes past the end add nothing, so a span that is too long stops at the last cell.
    auto span = [](const std::vector<int>& ASizes, int AStart, int ACount, int AOrigin, int& AFrom, int& ATo) {
        AFrom = AOrigin;
        for (int i = 0; i < AStart && i < static_cast<int>(ASizes.size()); ++i) AFrom += ASizes[i];
        ATo = AFrom;
        for (int i = AStart; i < AStart + ACount && i < static_cast<int>(ASizes.size()); ++i) ATo += ASizes[i];
    };
    TRect r;
    span(widths, AColumn, AColumnSpan, area.Left, r.Left, r.Right);
    span(heights, ARow, ARowSpan, area.Top, r.Top, r.Bottom);
    return r;
}

// An item covers every cell of its span: column 1 with span 2 takes columns 1 and 2, not 3.
// Visibility is not checked, so a hidden control keeps its cell and FindFreeCell does not give it
// away.
TControl* TCustomGridPanel::ControlAt(int AColumn, int ARow) const {
    for (int i = 0; i < FControlItems->Count(); ++i) {
        const TControlItem* item = FControlItems->Items(i);
        if (AColumn >= item->Column() && AColumn < item->Column() + item->ColumnSpan() && ARow >= item->Row() &&
            ARow < item->Row() + item->RowSpan())
            return item->Control();
    }
    return nullptr;
}

void TCustomGridPanel::PlaceInCell(TControl* AControl, const TRect& ACell) {
    if (AControl->Align() != alNone && AControl->Align() != alCustom) {
        TRect r = ACell;
        // AlignOne shrinks the rectangle it is given, so it works on a copy. Controls therefore
        // align within their own cell and take no space from other cells.
        AlignOne(AControl, AControl->Align(), r);
        return;
    }
    const TAnchors a = AControl->Anchors();
    int ml = 0, mt = 0, mr = 0, mb = 0;
    if (AControl->AlignWithMargins()) {
        ml = AControl->Margins()->Left();
        mt = AControl->Margins()->Top();
        mr = AControl->Margins()->Right();
        mb = AControl->Margins()->Bottom();
    }
    // Places one axis from the anchors. In a cell from 100 to 200 a control 40 wide goes to 100
    // with the low anchor, to 160 with the high one, is stretched to 100 wide with both, and is
    // centred at 130 with neither. Margins of 3 make the first three 103, 157 and 94 wide;
    // centring ignores them.
    auto place = [](bool ALow, bool AHigh, int AFrom, int ATo, int ASize, int AMarginLow, int AMarginHigh, int& APos, int& AOutSize) {
        AOutSize = ASize;
        if (ALow && AHigh) {
            APos = AFrom + AMarginLow;
            AOutSize = ATo - AFrom - AMarginLow - AMarginHigh;
        } else if (ALow) {
            APos = AFrom + AMarginLow;
        } else if (AHigh) {
            APos = ATo - AMarginHigh - ASize;
        } else {
            APos = AFrom + (ATo - AFrom - ASize) / 2;
        }
    };
    int x, y, w, h;
    place(a.Contains(akLeft), a.Contains(akRight), ACell.Left, ACell.Right, AControl->Width(), ml, mr, x, w);
    place(a.Contains(akTop), a.Contains(akBottom), ACell.Top, ACell.Bottom, AControl->Height(), mt, mb, y, h);
    AControl->SetBounds(x, y, w, h);
}

void TCustomGridPanel::AlignControls(TRect& ARect) {
    for (int i = 0; i < FControlItems->Count(); ++i) {
        const TControlItem* item = FControlItems->Items(i);
        TControl* c = item->Control();
        // An item may name a control that is not a child of this grid, for instance while a form
        // is being read; such a control is left alone. A hidden one is not moved, though its cell
        // stays reserved.
        if (!c || !c->Visible() || c->Parent() != this) continue;
        PlaceInCell(c, CellRect(item->Column(), item->Row(), item->ColumnSpan(), item->RowSpan()));
    }
    (void)ARect;
}

// Searches row by row, left to right. When it returns false the arguments are unchanged, which is
// also the result for a grid without rows or columns.
bool TCustomGridPanel::FindFreeCell(int& AColumn, int& ARow) const {
    for (int r = 0; r < FRows->Count(); ++r)
        for (int c = 0; c < FColumns->Count(); ++c)
            if (!ControlAt(c, r)) {
                AColumn = c;
                ARow = r;
                return true;
            }
    return false;
}

void TCustomGridPanel::ControlInserted(TControl* AControl) {
    // While the form is read, the control collection (read before the children) says where they go.
    if (IsLoading() || AControl->IsLoading() || FControlItems->ItemOf(AControl)) return;
    int column = 0, row = 0;
    if (!FindFreeCell(column, row)) {
        // In a full grid of fixed size the child gets no item, so AlignControls never positions
        // it.
        if (FExpandStyle == emFixedSize) return;
        TCellCollection* cells = FExpandStyle == emAddRows ? static_cast<TCellCollection*>(FRows.get()) : FColumns.get();
        double value = 0;
        for (int i = 0; i < cells->Count(); ++i) value += cells->Items(i)->Value();
        cells->Add()->SetValue(cells->Count() > 0 ? value / cells->Count() : 100);
        // The control goes to the start of the added row or column: in a full 2 x 2 grid that is
        // column 0, row 2 with emAddRows, otherwise column 2, row 0.
        column = FExpandStyle == emAddRows ? 0 : FColumns->Count() - 1;
        row = FExpandStyle == emAddRows ? FRows->Count() - 1 : 0;
    }
    // Holds the layout back until column, row and control are all set, so the control is not first
    // placed in a wrong cell.
    FControlItems->BeginUpdate();
    TControlItem* item = FControlItems->Add();
    item->SetColumn(column);
    item->SetRow(row);
    item->SetControl(AControl);
    FControlItems->EndUpdate();
}

void TCustomGridPanel::ControlRemoved(TControl* AControl) {
    // The row or column stays even if it was added for this control, and its free cell goes to a
    // later child. A child that never had a cell has no item to delete.
    if (TControlItem* item = FControlItems->ItemOf(AControl)) delete item;
}

void TCustomGridPanel::Notification(TComponent* AComponent, TOperation AOperation) {
    TCustomPanel::Notification(AComponent, AOperation);
    if (AOperation != opRemove || !FControlItems) return;
    // Compares pointers only, because the component may already be partly destroyed and must not
    // be cast to a control. If ControlRemoved has deleted the item before, nothing matches.
    for (int i = FControlItems->Count() - 1; i >= 0; --i)
        if (FControlItems->Items(i)->Control() == AComponent) delete FControlItems->Items(i);
}

void TCustomGridPanel::Loaded() {
    // The base class goes first, since ControlInserted does nothing while the grid still counts as
    // loading.
    TCustomPanel::Loaded();
    // Children read without a cell (a text without a control collection) take the free cells.
    for (TControl* c : std::vector<TControl*>(ControlList()))
        if (!FControlItems->ItemOf(c)) ControlInserted(c);
    Realign();
}

// [SECTION] TSplitter

KIVO_BEGIN_CLASS(TSplitter, "Vcl.ExtCtrls")
    c.Default("Align", alLeft);
    KIVO_PROP(AutoSnap).Default(true);
    KIVO_PROP(MinSize).Default(30);
    KIVO_PROP(ResizeStyle).Default(rsPattern);
    KIVO_PROP_FIELD(OnMoved);
KIVO_END_CLASS

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 3, 100);
    SetAlign(alLeft);
}

void TSplitter::SetAlign(TAlign AValue) {
    TGraphicControl::SetAlign(AValue);
    UpdateCursor();
}

void TSplitter::UpdateCursor() {
    // The cursor shows the direction of movement: a splitter aligned to the top or bottom is
    // dragged up and down.
    const bool horizontal = Align() == alTop || Align() == alBottom;
    Widget()->setCursor(horizontal ? Qt::SplitVCursor : Qt::SplitHCursor);
}

// Picks the visible control with the splitter's own alignment that ends nearest to it on the side
// the splitter resizes. For alLeft with the splitter at 200 and panels ending at 100 and 200, the
// second is chosen. Alignments other than the four sides find nothing, so dragging has no effect.
TControl* TSplitter::ResizeControl() const {
    if (!Parent()) return nullptr;
    TControl* best = nullptr;
    int bestEdge = 0;
    for (TControl* c : Parent()->ControlList()) {
        if (c == this || !c->Visible() || c->Align() != Align()) continue;
        int edge = 0;
        bool before = false;
        switch (Align()) {
            case alLeft: edge = c->Left() + c->Width(); before = edge <= Left(); break;
            // Negated so that the largest edge is the nearest here too: with panels starting at
            // 303 and 350, -303 beats -350.
            case alRight: edge = -c->Left(); before = c->Left() >= Left() + Width(); break;
            case alTop: edge = c->Top() + c->Height(); before = edge <= Top(); break;
            case alBottom: edge = -c->Top(); before = c->Top() >= Top() + Height(); break;
            default: break;
        }
        if (before && (!best || edge > bestEdge)) {
            best = c;
            bestEdge = edge;
        }
    }
    return best;
}

// A positive ADelta means right or down, which enlarges a target at the left or top and shrinks
// one at the right or bottom. Only the target is resized; the splitter itself moves when the
// parent lays out its children again.
void TSplitter::MoveBy(int ADelta) {
    TControl* target = ResizeControl();
    if (!target || ADelta == 0) return;
    const bool horizontal = Align() == alLeft || Align() == alRight;
    const bool grows = Align() == alLeft || Align() == alTop;
    const int size = horizontal ? target->Width() : target->Height();
    // The room left for the client area limits how far the splitter can go.
    int used = 0;
    // The sum includes the target and the splitter. In a parent 400 wide with a left panel of 100,
    // a splitter of 3 and a right panel of 97, 200 pixels are used; with MinSize 30 the left panel
    // can grow to 100 + 170 = 270.
    for (TControl* c : Parent()->ControlList()) {
        if (!c->Visible()) continue;
        const bool sameAxis = horizontal ? (c->Align() == alLeft || c->Align() == alRight)
                                         : (c->Align() == alTop || c->Align() == alBottom);
        if (sameAxis) used += horizontal ? c->Width() : c->Height();
    }
    const int total = horizontal ? Parent()->ClientWidth() : Parent()->ClientHeight();
    const int maxSize = size + std::max(0, total - used - FMinSize);
    int next = std::min(maxSize, size + (grows ? ADelta : -ADelta));
    // With MinSize 30 and AutoSnap, a size of 10 is below half the minimum and closes the control
    // to 0, while 20 goes back to 30. Without AutoSnap both give 30.
    if (next < FMinSize) next = FAutoSnap && next < FMinSize / 2 ? 0 : FMinSize;
    // A move that the limits cancel out raises no OnMoved.
    if (next == size) return;
    if (horizontal)
        target->SetWidth(next);
    else
        target->SetHeight(next);
    // Raised for every step of a drag that changes the size, not once at its end.
    OnMoved(this);
}

bool TSplitter::WidgetEvent(QEvent* AEvent) {
    const bool horizontal = Align() == alLeft || Align() == alRight;
    switch (AEvent->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(AEvent);
            if (e->button() == Qt::LeftButton) {
                FDragging = true;
                // Uses screen coordinates because the splitter moves under the mouse during the
                // drag, so positions relative to its own widget would shift with it.
                FDragStart = horizontal ? e->globalPosition().toPoint().x() : e->globalPosition().toPoint().y();
            }
            break;
        }
        case QEvent::MouseMove:
            if (FDragging) {
                auto* e = static_cast<QMouseEvent*>(AEvent);
                const int pos = horizontal ? e->globalPosition().toPoint().x() : e->globalPosition().toPoint().y();
                MoveBy(pos - FDragStart);
                // MoveBy takes the distance since the previous event, not since the press, so the
                // start moves along.
                FDragStart = pos;
            }
            break;
        case QEvent::MouseButtonRelease:
            FDragging = false;
            break;
        default:
            break;
    }
    // Events handled above are passed on as well, so the ordinary mouse handling of the base class
    // still sees them.
    return TGraphicControl::WidgetEvent(AEvent);
}
