/*
 * Draws a thin bar and turns left-button drags on it into size changes of a neighbouring control.
 * WidgetEvent tracks the pointer and passes each step to MoveBy, which looks the target up afresh
 * through ResizeControl, so no sibling pointer is kept between events. The alignment decides the
 * axis, the sibling, the sign of growth and the default cursor. Just the target's width or height
 * is set here; the bar's own bounds are left alone.
 */
#include "fnc/TMSFNCSplitter.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include "fnc/TMSFNCDraw.h"
#include "vcl/QtBridge.h"

KIVO_BEGIN_CLASS(TTMSFNCSplitter, "VCL.TMSFNCSplitter")
    c.Default("Align", alLeft);
    // The declared defaults repeat the initial field values (crDefault and 30), so a change to one
    // calls for the other.
    KIVO_PROP(Cursor).Default(crDefault);
    KIVO_PROP(Fill);
    KIVO_PROP(MinSize).Default(30);
    KIVO_PROP_FIELD(OnMoved);
KIVO_END_CLASS

TTMSFNCSplitter::TTMSFNCSplitter(TComponent* AOwner)
    : TTMSFNCCustomControl(AOwner), FFill(std::make_unique<TTMSFNCGraphicsFill>(gfkSolid, MakeColor(0xE4, 0xE4, 0xE4))) {
    FControlStyle.Exclude(csSetCaption);
    FFill->OnChanged.Bind([this](TObject*) { Invalidate(); });
    SetBounds(0, 0, 6, 100);
    SetAlign(alLeft);
}

TTMSFNCSplitter::~TTMSFNCSplitter() = default;

void TTMSFNCSplitter::SetAlign(TAlign AValue) {
    TTMSFNCCustomControl::SetAlign(AValue);
    // The default cursor depends on the alignment, so it is refreshed after the base class has
    // taken the new value.
    UpdateCursor();
}

void TTMSFNCSplitter::SetCursor(int AValue) {
    FCursor = AValue;
    UpdateCursor();
}

int TTMSFNCSplitter::EffectiveCursor() const {
    if (FCursor != crDefault) return FCursor;
    return Align() == alTop || Align() == alBottom ? crVSplit : crHSplit;
}

void TTMSFNCSplitter::UpdateCursor() {
    switch (EffectiveCursor()) {
        case crVSplit: Widget()->setCursor(Qt::SplitVCursor); break;
        case crHSplit: Widget()->setCursor(Qt::SplitHCursor); break;
        // Other cursor numbers show as the arrow, while FCursor keeps the number that was set.
        default: Widget()->setCursor(Qt::ArrowCursor);
    }
}

TControl* TTMSFNCSplitter::ResizeControl() const {
    if (!Parent()) return nullptr;
    TControl* best = nullptr;
    int bestEdge = 0;
    for (TControl* c : Parent()->ControlList()) {
        if (c == this || !c->Visible() || c->Align() != Align()) continue;
        // Right and bottom edges are negated so that the largest edge is the nearest on all four
        // sides: for a right-aligned bar at 300 and 6 wide, siblings at 306 and 400 give -306 and
        // -400, and -306 wins.
        int edge = 0;
        bool before = false;
        switch (Align()) {
            case alLeft: edge = c->Left() + c->Width(); before = edge <= Left(); break;
            case alRight: edge = -c->Left(); before = c->Left() >= Left() + Width(); break;
            case alTop: edge = c->Top() + c->Height(); before = edge <= Top(); break;
            case alBottom: edge = -c->Top(); before = c->Top() >= Top() + Height(); break;
            // For the remaining alignments before stays false, so the result is null and MoveBy
            // does nothing.
            default: break;
        }
        if (before && (!best || edge > bestEdge)) {
            best = c;
            bestEdge = edge;
        }
    }
    return best;
}

void TTMSFNCSplitter::MoveBy(int ADelta) {
    TControl* target = ResizeControl();
    if (!target || ADelta == 0) return;
    const bool horizontal = Align() == alLeft || Align() == alRight;
    const bool grows = Align() == alLeft || Align() == alTop;
    const int size = horizontal ? target->Width() : target->Height();
    // The room left for the client area limits how far the splitter can go.
    int used = 0;
    for (TControl* c : Parent()->ControlList()) {
        if (!c->Visible()) continue;
        const bool sameAxis = horizontal ? (c->Align() == alLeft || c->Align() == alRight)
                                         : (c->Align() == alTop || c->Align() == alBottom);
        if (sameAxis) used += horizontal ? c->Width() : c->Height();
    }
    const int total = horizontal ? Parent()->ClientWidth() : Parent()->ClientHeight();
    // Example: client width 400, target 100, bar 6 and MinSize 30 leave 400 - 106 - 30 = 264, so
    // the target may reach 364. With no room left the limit is the present size.
    const int maxSize = size + std::max(0, total - used - FMinSize);
    // A target already smaller than MinSize is not forced up to it; it just cannot shrink further.
    const int next = std::max(std::min(maxSize, size + (grows ? ADelta : -ADelta)), std::min(FMinSize, size));
    if (next == size) return;
    if (horizontal)
        target->SetWidth(next);
    else
        target->SetHeight(next);
    OnMoved(this);
}

bool TTMSFNCSplitter::WidgetEvent(QEvent* AEvent) {
    const bool horizontal = Align() == alLeft || Align() == alRight;
    switch (AEvent->type()) {
        case QEvent::Paint: {
            QPainter p(Widget());
            fncdraw::DrawFill(p, Widget()->rect(), *FFill);
            // A grip of three dots in the middle shows where to take hold.
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(140, 140, 140));
            const QPoint mid = Widget()->rect().center();
            for (int i = -1; i <= 1; ++i) {
                const QPoint at = horizontal ? QPoint(mid.x(), mid.y() + i * 5) : QPoint(mid.x() + i * 5, mid.y());
                p.drawEllipse(at, 1, 1);
            }
            return true;
        }
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(AEvent);
            if (e->button() == Qt::LeftButton) {
                FDragging = true;
                // Global coordinates are used because the bar shifts under the pointer while
                // dragging, which would distort local ones.
                FDragStart = horizontal ? e->globalPosition().toPoint().x() : e->globalPosition().toPoint().y();
            }
            break;
        }
        case QEvent::MouseMove:
            if (FDragging) {
                auto* e = static_cast<QMouseEvent*>(AEvent);
                const int pos = horizontal ? e->globalPosition().toPoint().x() : e->globalPosition().toPoint().y();
                MoveBy(pos - FDragStart);
                // MoveBy takes increments, so the start is renewed; otherwise two moves of 5
                // pixels would count as 5 and then 10.
                FDragStart = pos;
            }
            break;
        case QEvent::MouseButtonRelease: FDragging = false; break;
        default: break;
    }
    return TTMSFNCCustomControl::WidgetEvent(AEvent);
}
