/*
 * Installs Qt event filters on the application and on single widgets to serve three tools, and
 * sends made-up input through the same delivery path. A pick runs from Start through a filter on
 * qApp: the first press that lands on a control ends it, and the result is queued and reported
 * after Qt has finished the event. The highlight keeps a separate top-level frame window and
 * places it again whenever the watched widget or its window moves, resizes, shows or hides. The
 * tools don't own what they observe, so they hold widgets by QPointer and controls by TWeakRef and
 * check them before use.
 */
#include "vcl/ControlPicker.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/Menus.h"
#include "vcl/QtBridge.h"

// [SECTION] Helpers
// [SECTION] Picker
// [SECTION] Highlight
// [SECTION] Key watch
// [SECTION] Synthetic input

// [SECTION] Helpers

namespace {
// The bridge has no meta-object of its own, so findChild<TWidgetBridge*> would take any child (a
// line edit's text control, a scroll area's viewport) for one: only the C++ type tells.
TWidgetBridge* BridgeOf(const QWidget* AWidget) {
    for (QObject* child : AWidget->children())
        if (auto* bridge = dynamic_cast<TWidgetBridge*>(child)) return bridge;
    return nullptr;
}

// The control that draws AWidget or its nearest ancestor.
TControl* ControlOfWidget(QWidget* AWidget) {
    // The widget under the mouse is often an inner part without a bridge, so the search climbs
    // until a bridge leads to a live control. A control being destroyed is passed over and the
    // climb goes on to its ancestors.
    for (QWidget* w = AWidget; w; w = w->parentWidget())
        if (TWidgetBridge* bridge = BridgeOf(w))
            if (TControl* control = bridge->Control(); control && !control->IsDestroying()) return control;
    return nullptr;
}

// Returns 0 for a key outside this table, which TKeyFilter takes as "do not report".
int VirtualKeyOf(int AQtKey) {
    switch (AQtKey) {
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Tab: return VK_TAB;
        default: return 0;
    }
}

// The way back from VirtualKeyOf. Both Return and Enter become VK_RETURN there, but VK_RETURN
// comes back as Key_Return only.
Qt::Key QtKeyOf(int AKey) {
    switch (AKey) {
        case VK_ESCAPE: return Qt::Key_Escape;
        case VK_RETURN: return Qt::Key_Return;
        case VK_UP: return Qt::Key_Up;
        case VK_DOWN: return Qt::Key_Down;
        case VK_TAB: return Qt::Key_Tab;
        default: return Qt::Key_unknown;
    }
}
}  // namespace

// [SECTION] Picker

class TPickFilter : public QObject {
public:
    // As a filter on qApp this sees events before their receivers do, for all objects of the
    // thread, so whatever is not part of a pick must return false to go through untouched.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        switch (AEvent->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: return Press(AWatched);
            case QEvent::MouseButtonRelease:
                // Tested without regard to Active: Finish has already cleared that by the time the
                // release of the picked press arrives.
                if (!FSwallowRelease) return false;
                FSwallowRelease = false;
                return true;
            case QEvent::KeyPress:
                if (!Active || static_cast<QKeyEvent*>(AEvent)->key() != Qt::Key_Escape) return false;
                Finish(nullptr, true);
                return true;
            default: return false;
        }
    }

    bool Press(QObject* AWatched) {
        if (!Active) return false;
        auto* widget = qobject_cast<QWidget*>(AWatched);
        // Receivers that are not widgets, or that belong to no control, let the press through and
        // the pick goes on waiting.
        TControl* control = widget ? ControlOfWidget(widget) : nullptr;
        if (!control) return false;
        // Compares whole windows, so a press on any widget inside the ignored form works as usual
        // and does not end the pick. If that form is gone, Ignored is null and no window is
        // exempt.
        if (Ignored && widget->window() == Ignored->window()) return false;
        FSwallowRelease = true;
        Finish(control, false);
        return true;
    }

    void Finish(TControl* AControl, bool ACancelled) {
        // Cleared before the report is queued, so a second press arriving in between is not picked
        // as well.
        Active = false;
        // Report later, outside Qt's delivery, so that the handler may free what it likes.
        TWeakRef<TControl> picked(AControl);
        // The callbacks move into the queued call, which leaves a handler free to call Start again
        // and store new ones.
        auto picked_cb = std::move(OnPicked);
        auto cancelled_cb = std::move(OnCancelled);
        QueueOnMainThread([picked, picked_cb, cancelled_cb, ACancelled] {
            if (ACancelled) {
                if (cancelled_cb) cancelled_cb();
            } else if (TControl* c = picked.Get(); c && picked_cb) {
                picked_cb(c);
            }
        });
    }

    bool Active = false;
    QPointer<QWidget> Ignored;
    TControlPicker::TPicked OnPicked;
    TControlPicker::TCancelled OnCancelled;

private:
    // Set by a taken press and cleared by the next release. Without it the control would see a
    // release with no press before it.
    bool FSwallowRelease = false;
};

struct TControlPicker::TImpl {
    TPickFilter Filter;
};

// The filter stays installed for the picker's whole life; Active alone decides whether it takes
// anything.
TControlPicker::TControlPicker() : FImpl(std::make_unique<TImpl>()) { qApp->installEventFilter(&FImpl->Filter); }

TControlPicker::~TControlPicker() {
    // A picker that outlives the application object finds qApp null and has nothing to remove.
    if (qApp) qApp->removeEventFilter(&FImpl->Filter);
}

// Starting during a pick replaces it, and the earlier callbacks are dropped without being called.
void TControlPicker::Start(TCustomForm* AIgnoredForm, TPicked AOnPicked, TCancelled AOnCancelled) {
    FImpl->Filter.Ignored = AIgnoredForm ? AIgnoredForm->Widget() : nullptr;
    FImpl->Filter.OnPicked = std::move(AOnPicked);
    FImpl->Filter.OnCancelled = std::move(AOnCancelled);
    FImpl->Filter.Active = true;
}

// A report already queued by Finish holds its own callbacks and still runs.
void TControlPicker::Cancel() {
    FImpl->Filter.Active = false;
    FImpl->Filter.OnPicked = nullptr;
    FImpl->Filter.OnCancelled = nullptr;
}

bool TControlPicker::Active() const { return FImpl->Filter.Active; }

// [SECTION] Highlight

namespace {
constexpr int FrameWidth = 3;
const QColor FrameColor(220, 40, 40);
const QColor FrameFill(220, 40, 40, 40);

void PaintFrame(QPainter& APainter, const QRect& ARect) {
    APainter.fillRect(ARect, FrameFill);
    QPen pen(FrameColor, FrameWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    APainter.setPen(pen);
    APainter.setBrush(Qt::NoBrush);
    // The pen is centred on the line, so the rectangle is pulled in to keep the stroke inside
    // ARect. With a width of 3, half is 1: a rectangle 106 wide gets strokes over columns 0 to 2
    // and 103 to 105.
    const int half = FrameWidth / 2;
    APainter.drawRect(ARect.adjusted(half, half, -half - 1, -half - 1));
}

// Has no parent widget, so showing it adds nothing to the form, and its flags keep mouse input and
// focus with the windows below.
class TOverlay : public QWidget {
public:
    TOverlay()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        PaintFrame(p, rect());
    }
};
}  // namespace

class THighlightFollower : public QObject {
public:
    bool eventFilter(QObject*, QEvent* AEvent) override {
        switch (AEvent->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide: Place(); break;
            default: break;
        }
        // Watches only; the widget must still get its event.
        return false;
    }
    void Place();

    QPointer<QWidget> Target;
    QPointer<QWidget> TargetWindow;
    TWeakRef<TControl> Control;
    TOverlay Overlay;
};

void THighlightFollower::Place() {
    QWidget* target = Control.Get() ? Target.data() : nullptr;
    if (!target || !target->isVisible() || !target->window()->isVisible()) {
        Overlay.hide();
        return;
    }
    // Grown by the frame width on each side so that the stroke lies around the control. One at
    // (100, 200) of size 80 by 20 gets a frame at (97, 197) of size 86 by 26.
    const QRect frame(target->mapToGlobal(QPoint(0, 0)) - QPoint(FrameWidth, FrameWidth),
                      target->size() + QSize(2 * FrameWidth, 2 * FrameWidth));
    Overlay.setGeometry(frame);
    Overlay.show();
    Overlay.raise();
}

struct TControlHighlight::TImpl {
    THighlightFollower Follower;
    // Either widget may already be gone, hence the checks. For a form both pointers name the same
    // widget, and removing a filter twice does no harm.
    void Unwatch() {
        if (Follower.Target) Follower.Target->removeEventFilter(&Follower);
        if (Follower.TargetWindow) Follower.TargetWindow->removeEventFilter(&Follower);
        Follower.Target = nullptr;
        Follower.TargetWindow = nullptr;
        Follower.Control = nullptr;
    }
};

TControlHighlight::TControlHighlight() : FImpl(std::make_unique<TImpl>()) {}

TControlHighlight::~TControlHighlight() { FImpl->Unwatch(); }

void TControlHighlight::ShowOn(TControl* AControl) {
    // The same control again only needs its frame placed anew; the filters are already installed.
    if (AControl == Target() && AControl) {
        FImpl->Follower.Place();
        return;
    }
    FImpl->Unwatch();
    if (!AControl || AControl->IsDestroying() || !AControl->Widget()) {
        FImpl->Follower.Overlay.hide();
        return;
    }
    QWidget* widget = AControl->Widget();
    FImpl->Follower.Control = AControl;
    FImpl->Follower.Target = widget;
    FImpl->Follower.TargetWindow = widget->window();
    widget->installEventFilter(&FImpl->Follower);
    // A form's widget is its own window and already has the filter.
    if (widget->window() != widget) widget->window()->installEventFilter(&FImpl->Follower);
    QObject::connect(widget, &QObject::destroyed, &FImpl->Follower, [this] {
        FImpl->Follower.Overlay.hide();
        FImpl->Follower.Control = nullptr;
    });
    FImpl->Follower.Place();
}

void TControlHighlight::Hide() {
    FImpl->Unwatch();
    FImpl->Follower.Overlay.hide();
}

bool TControlHighlight::Visible() const { return FImpl->Follower.Overlay.isVisible() && Target(); }

TControl* TControlHighlight::Target() const { return FImpl->Follower.Target ? FImpl->Follower.Control.Get() : nullptr; }

TRect TControlHighlight::FrameRect() const { return Visible() ? FromQRect(FImpl->Follower.Overlay.geometry()) : TRect{}; }

std::unique_ptr<TBitmap> TControlHighlight::FormImageWithFrame(TCustomForm* AForm) const {
    std::unique_ptr<TBitmap> image = AForm->GetFormImage();
    if (!Visible()) return image;
    // Turns screen coordinates into the form's own: a frame at (97, 197) over a form whose origin
    // is at (50, 100) is drawn at (47, 97).
    const QRect frame = FImpl->Follower.Overlay.geometry().translated(-AForm->Widget()->mapToGlobal(QPoint(0, 0)));
    QPainter p(&image->Image());  // logical coordinates: the painter follows the image's pixel ratio
    PaintFrame(p, frame);
    return image;
}

// [SECTION] Key watch

class TKeyFilter : public QObject {
public:
    explicit TKeyFilter(TKeyWatch::TKeyHandler AHandler) : FHandler(std::move(AHandler)) {}
    bool eventFilter(QObject*, QEvent* AEvent) override {
        if (AEvent->type() != QEvent::KeyPress) return false;
        const int key = VirtualKeyOf(static_cast<QKeyEvent*>(AEvent)->key());
        if (!key) return false;
        // Starts as false so that a handler that does not finish leaves the key to the control.
        bool consumed = false;
        SafeDispatch(nullptr, [&] { consumed = FHandler(key); });
        return consumed;
    }

private:
    TKeyWatch::TKeyHandler FHandler;
};

struct TKeyWatch::TImpl {
    QPointer<QWidget> Widget;
    std::unique_ptr<TKeyFilter> Filter;
};

TKeyWatch::TKeyWatch(TWinControl* AControl, TKeyHandler AHandler) : FImpl(std::make_unique<TImpl>()) {
    FImpl->Widget = AControl->Widget();
    FImpl->Filter = std::make_unique<TKeyFilter>(std::move(AHandler));
    // Qt asks the filter installed last first, so this one runs ahead of the control's bridge.
    // AControl must not be null.
    FImpl->Widget->installEventFilter(FImpl->Filter.get());
}

TKeyWatch::~TKeyWatch() {
    if (FImpl->Widget) FImpl->Widget->removeEventFilter(FImpl->Filter.get());
}

// [SECTION] Synthetic input

namespace SyntheticInput {

namespace {
// AButtons is the state after the event: a press includes its own button, a release no longer
// does. sendEvent returns only when the event has been handled.
void SendMouse(QWidget* AWidget, QEvent::Type AType, const QPoint& APos, Qt::MouseButton AButton, Qt::MouseButtons AButtons) {
    QPointer<QWidget> target(AWidget);
    QMouseEvent e(AType, QPointF(APos), QPointF(AWidget->mapToGlobal(APos)), AButton, AButtons, Qt::NoModifier);
    if (target) QApplication::sendEvent(target.data(), &e);
}

// The innermost visible child under the point, as the desktop would pick it.
QWidget* TargetAt(TControl* AControl, const QPoint& APos, QPoint& ALocal) {
    QWidget* top = AControl->Widget();
    QWidget* child = top->childAt(APos);
    QWidget* target = child ? child : top;
    // A child at (10, 5) hit at (15, 12) gets the local point (5, 7).
    ALocal = target->mapFrom(top, APos);
    return target;
}
}  // namespace

void Click(TControl* AControl, int X, int Y, TMouseButton AButton) {
    QPoint local;
    QPointer<QWidget> target = TargetAt(AControl, QPoint(X, Y), local);
    const Qt::MouseButton button = AButton == mbRight ? Qt::RightButton : AButton == mbMiddle ? Qt::MiddleButton : Qt::LeftButton;
    SendMouse(target.data(), QEvent::MouseButtonPress, local, button, button);
    // A handler of the press may free the widget; then there is nothing to release.
    if (target) SendMouse(target.data(), QEvent::MouseButtonRelease, local, button, Qt::NoButton);
}

void MouseMove(TControl* AControl, int X, int Y) {
    QPoint local;
    QWidget* target = TargetAt(AControl, QPoint(X, Y), local);
    SendMouse(target, QEvent::MouseMove, local, Qt::NoButton, Qt::NoButton);
}

// Goes straight to the control's widget whether or not it has the focus. The events carry no text,
// so they act as keys and type no characters.
void Key(TControl* AControl, int AKey) {
    QPointer<QWidget> target(AControl->Widget());
    QKeyEvent press(QEvent::KeyPress, QtKeyOf(AKey), Qt::NoModifier);
    QApplication::sendEvent(target.data(), &press);
    if (!target) return;
    QKeyEvent release(QEvent::KeyRelease, QtKeyOf(AKey), Qt::NoModifier);
    QApplication::sendEvent(target.data(), &release);
}

}  // namespace SyntheticInput
