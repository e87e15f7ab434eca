// Index: [SECTION] Monitors  [SECTION] TScreen  [SECTION] TCustomForm  [SECTION] TForm, frames
#include "vcl/Forms.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "vcl/ActnList.h"
#include "vcl/Application.h"
#include "vcl/QtBridge.h"

// Ties forms to native Qt windows and keeps the application-wide lists of forms, data modules and
// monitors. A form registers with Screen in its constructor and leaves it in its destructor, so
// Screen has to exist before the forms that should be listed. Geometry and window state travel
// both ways: setters push the stored fields to the widget, and WidgetEvent copies changes made by
// the window system back into the same fields. Monitor queries re-read the desktop before they
// answer. Screen may be null, and the form code tests it before use.
TScreen* Screen = nullptr;

// [SECTION] Monitors

namespace {
// Without a QGuiApplication the list is empty, and the size and density getters of TScreen then
// fall back to zero and 96.
std::vector<TMonitorInfo> DesktopMonitors() {
    std::vector<TMonitorInfo> list;
    if (!QGuiApplication::instance()) return list;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* s : QGuiApplication::screens()) {
        // Qt lays out in device-independent pixels, so the density that forms scale to is the logical one.
        list.push_back({FromQRect(s->geometry()), FromQRect(s->availableGeometry()),
                        static_cast<int>(std::lround(s->logicalDotsPerInch())), s == primary});
    }
    return list;
}

// A function-local static is built on first use, so a source can be installed even while other
// globals are still being initialised.
TMonitorSource& MonitorSource() {
    static TMonitorSource source;
    return source;
}

int64_t OverlapArea(const TRect& A, const TRect& B) {
    const TRect r = IntersectRect(A, B);
    // Widening before the multiplication keeps the area of very large rectangles from overflowing
    // int.
    return static_cast<int64_t>(r.Width()) * r.Height();
}

// Zero means the point is inside. Right and Bottom are exclusive: with Right = 1920, X = 1919
// gives dx 0 and X = 1920 gives dx 1, so two adjoining monitors never both claim a point on their
// shared edge.
int64_t DistanceSquared(const TRect& ARect, const TPoint& APoint) {
    const int dx = APoint.X < ARect.Left ? ARect.Left - APoint.X : APoint.X >= ARect.Right ? APoint.X - ARect.Right + 1 : 0;
    const int dy = APoint.Y < ARect.Top ? ARect.Top - APoint.Y : APoint.Y >= ARect.Bottom ? APoint.Y - ARect.Bottom + 1 : 0;
    return static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy;
}
}  // namespace

// Returns the previous source so that a caller can put it back. An empty source selects the real
// Qt screens. The change shows at the next monitor query, because each refresh asks the source
// again.
TMonitorSource SetMonitorSource(TMonitorSource ASource) {
    TMonitorSource previous = std::move(MonitorSource());
    MonitorSource() = std::move(ASource);
    return previous;
}

KIVO_BEGIN_CLASS(TMonitor, "Vcl.Forms")
    KIVO_PROP_RO(Height);
    KIVO_PROP_RO(Left);
    KIVO_PROP_RO(MonitorNum);
    KIVO_PROP_RO(PixelsPerInch);
    KIVO_PROP_RO(Primary);
    KIVO_PROP_RO(Top);
    KIVO_PROP_RO(Width);
KIVO_END_CLASS

// [SECTION] TScreen

KIVO_BEGIN_CLASS(TScreen, "Vcl.Forms")
    KIVO_PROP_RO(DataModuleCount);
    KIVO_PROP_RO(FormCount);
    KIVO_PROP_RO(Height);
    KIVO_PROP_RO(MonitorCount);
    KIVO_PROP_RO(PixelsPerInch);
    KIVO_PROP_RO(Width);
    KIVO_PROP_FIELD(OnActiveFormChange);
KIVO_END_CLASS

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}

TScreen::~TScreen() = default;

// Any index outside 0 to FormCount() - 1, negative ones included, raises EListError; the cast to
// size_t is only reached after that check.
TCustomForm* TScreen::Forms(int AIndex) const {
    if (AIndex < 0 || AIndex >= FormCount()) throw EListError(Format("List index out of bounds (%d)", AIndex));
    return FForms[static_cast<size_t>(AIndex)];
}

TDataModule* TScreen::DataModules(int AIndex) const {
    if (AIndex < 0 || AIndex >= DataModuleCount()) throw EListError(Format("List index out of bounds (%d)", AIndex));
    return FDataModules[static_cast<size_t>(AIndex)];
}

// Adding a form twice leaves one entry, and the list keeps the order of registration.
void TScreen::AddForm(TCustomForm* AForm) {
    if (std::find(FForms.begin(), FForms.end(), AForm) == FForms.end()) FForms.push_back(AForm);
}

// The form leaves the list before the active form is cleared, so an OnActiveFormChange handler no
// longer finds it among Forms.
void TScreen::RemoveForm(TCustomForm* AForm) {
    std::erase(FForms, AForm);
    if (FActiveForm == AForm) SetActiveForm(nullptr);
}

void TScreen::AddDataModule(TDataModule* ADataModule) {
    if (std::find(FDataModules.begin(), FDataModules.end(), ADataModule) == FDataModules.end())
        FDataModules.push_back(ADataModule);
}

void TScreen::RemoveDataModule(TDataModule* ADataModule) { std::erase(FDataModules, ADataModule); }

// The event is raised only on a real change, after the field is updated, and is held back while
// the screen object is being destroyed.
void TScreen::SetActiveForm(TCustomForm* AForm) {
    if (FActiveForm == AForm) return;
    FActiveForm = AForm;
    if (!IsDestroying()) OnActiveFormChange(this);
}

TWinControl* TScreen::ActiveControl() const { return FActiveForm ? FActiveForm->ActiveControl() : nullptr; }

// Rebuilds the monitor objects only when the reported data differs from the held data. TMonitor
// pointers handed out earlier therefore stay valid while the desktop is unchanged, and dangle once
// a later query sees a change; don't keep them across queries.
void TScreen::RefreshMonitors() const {
    std::vector<TMonitorInfo> infos = MonitorSource() ? MonitorSource()() : DesktopMonitors();
    // If no entry is marked primary, the first one becomes primary. This comes before the
    // comparison because the held copies carry the same correction; comparing raw data would
    // rebuild the list on every call.
    if (!infos.empty() && std::none_of(infos.begin(), infos.end(), [](const TMonitorInfo& m) { return m.Primary; }))
        infos.front().Primary = true;
    bool same = infos.size() == FMonitors.size();
    for (size_t i = 0; same && i < infos.size(); ++i) same = FMonitors[i]->Info() == infos[i];
    if (same) return;
    FMonitors.clear();
    for (size_t i = 0; i < infos.size(); ++i) FMonitors.push_back(std::make_unique<TMonitor>(static_cast<int>(i), infos[i]));
}

int TScreen::MonitorCount() const {
    RefreshMonitors();
    return static_cast<int>(FMonitors.size());
}

TMonitor* TScreen::Monitors(int AIndex) const {
    RefreshMonitors();
    if (AIndex < 0 || AIndex >= static_cast<int>(FMonitors.size()))
        throw EListError(Format("List index out of bounds (%d)", AIndex));
    return FMonitors[static_cast<size_t>(AIndex)].get();
}

// Returns null only when there are no monitors at all, since the refresh makes sure that a
// non-empty list has a primary.
TMonitor* TScreen::PrimaryMonitor() const {
    RefreshMonitors();
    for (auto& m : FMonitors)
        if (m->Primary()) return m.get();
    return nullptr;
}

// Picks the monitor that shows the largest part of the rectangle; on a tie the earlier one wins.
// ADefault matters only when nothing overlaps, and mdNearest then measures from the centre of the
// rectangle.
TMonitor* TScreen::MonitorFromRect(const TRect& ARect, TMonitorDefaultTo ADefault) const {
    RefreshMonitors();
    TMonitor* best = nullptr;
    int64_t bestArea = 0;
    for (auto& m : FMonitors) {
        const int64_t area = OverlapArea(m->BoundsRect(), ARect);
        if (area > bestArea) {
            best = m.get();
            bestArea = area;
        }
    }
    if (best) return best;
    if (ADefault == mdNull) return nullptr;
    if (ADefault == mdPrimary) return PrimaryMonitor();
    return MonitorFromPoint(ARect.CenterPoint(), mdNearest);
}

// A monitor that contains the point wins at once, whatever ADefault says. Otherwise the squared
// distances are compared, which gives the same order as real distances without a square root.
TMonitor* TScreen::MonitorFromPoint(const TPoint& APoint, TMonitorDefaultTo ADefault) const {
    RefreshMonitors();
    TMonitor* best = nullptr;
    int64_t bestDistance = 0;
    for (auto& m : FMonitors) {
        const int64_t d = DistanceSquared(m->BoundsRect(), APoint);
        if (d == 0) return m.get();
        if (!best || d < bestDistance) {
            best = m.get();
            bestDistance = d;
        }
    }
    if (ADefault == mdNull) return nullptr;
    if (ADefault == mdPrimary) return PrimaryMonitor();
    return best;
}

// Works on the bounds of the control itself, not of its form, so a control on a form that
// straddles two monitors can give a different answer than the form does.
TMonitor* TScreen::MonitorFromWindow(const TControl* AControl, TMonitorDefaultTo ADefault) const {
    if (!AControl) return ADefault == mdNull ? nullptr : PrimaryMonitor();
    const TControl* top = AControl;
    while (top->Parent()) top = top->Parent();
    TRect r = top->BoundsRect();
    if (top != AControl) {
        const TPoint p = AControl->ClientToScreen({0, 0});
        const TPoint origin = top->ClientToScreen({0, 0});
        // Shifts the position of the topmost parent by the control's offset within it. With the
        // parent at Left 1900 and the control 50 pixels further right, the rectangle starts at
        // 1950, which is on a second monitor that begins at 1920.
        r = Bounds(top->Left() + p.X - origin.X, top->Top() + p.Y - origin.Y, AControl->Width(), AControl->Height());
    }
    return MonitorFromRect(r, ADefault);
}

int TScreen::PixelsPerInch() const {
    const TMonitor* m = PrimaryMonitor();
    return m ? m->PixelsPerInch() : 96;
}

int TScreen::Width() const {
    const TMonitor* m = PrimaryMonitor();
    return m ? m->Width() : 0;
}

int TScreen::Height() const {
    const TMonitor* m = PrimaryMonitor();
    return m ? m->Height() : 0;
}

TRect TScreen::WorkAreaRect() const {
    const TMonitor* m = PrimaryMonitor();
    return m ? m->WorkareaRect() : TRect{};
}

// The smallest rectangle around all monitors. One of 1920 pixels at Left 0 and one of 1280 at Left
// -1280 give -1280 to 1920. With monitors of unequal size it also covers areas that no monitor
// shows.
TRect TScreen::DesktopRect() const {
    RefreshMonitors();
    if (FMonitors.empty()) return {};
    TRect r = FMonitors.front()->BoundsRect();
    for (auto& m : FMonitors) {
        const TRect b = m->BoundsRect();
        r = {std::min(r.Left, b.Left), std::min(r.Top, b.Top), std::max(r.Right, b.Right), std::max(r.Bottom, b.Bottom)};
    }
    return r;
}

// [SECTION] TScrollingWinControl

KIVO_IMPLEMENT_CLASS(TScrollingWinControl, "Vcl.Forms")

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner) : TWinControl(AOwner) {}

// [SECTION] TCustomForm

KIVO_BEGIN_CLASS(TCustomForm, "Vcl.Forms")
    KIVO_PROP(ActiveControl);
    KIVO_PROP(BorderIcons).Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize}.Bits());
    KIVO_PROP(BorderStyle).Default(bsSizeable);
    KIVO_PROP(Caption);
    KIVO_PROP(ClientHeight);
    KIVO_PROP(ClientWidth);
    KIVO_PROP(Color).Default(clBtnFace);
    KIVO_PROP(FormStyle).Default(fsNormal);
    KIVO_PROP(KeyPreview).Default(false);
    KIVO_PROP(OldCreateOrder).Default(false);
    KIVO_PROP(ParentBackground).Default(false);
    KIVO_PROP(PixelsPerInch);
    KIVO_PROP(Position).Default(poDefaultPosOnly);
    KIVO_PROP(Scaled).Default(true);
    KIVO_PROP(TextHeight);
    // Replaces the inherited default so that it agrees with InitVisible(false) in the constructor.
    // The defaults for Color and ParentBackground also match what the constructor sets; change
    // both places together.
    c.Default("Visible", false);
    KIVO_PROP(WindowState).Default(wsNormal);
    KIVO_PROP_FIELD(OnActivate);
    KIVO_PROP_FIELD(OnClose);
    KIVO_PROP_FIELD(OnCloseQuery);
    KIVO_PROP_FIELD(OnCreate);
    KIVO_PROP_FIELD(OnDeactivate);
    KIVO_PROP_FIELD(OnDestroy);
    KIVO_PROP_FIELD(OnHide);
    KIVO_PROP_FIELD(OnShow);
KIVO_END_CLASS

TCustomForm::TCustomForm(TComponent* AOwner) : TScrollingWinControl(AOwner, new QWidget(nullptr, Qt::Window)) {
    InitVisible(false);
    FControlStyle = FControlStyle + TControlStyle{csAcceptsControls};
    SetParentBackground(false);
    SetColor(clBtnFace);
    SetBounds(0, 0, 320, 240);
    // A new form starts at the density of the screen, so Loaded scales it only if a different
    // PixelsPerInch has been set in between. Without a Screen the field keeps its initial value
    // and the form is not listed.
    if (Screen) {
        FPixelsPerInch = Screen->PixelsPerInch();
        Screen->AddForm(this);
    }
}

TCustomForm::~TCustomForm() {
    if (Screen) Screen->RemoveForm(this);
}

// The flag is set before the event is raised, so OnCreate runs once even if this is called again,
// including from inside the handler.
void TCustomForm::AfterConstruction() {
    if (FCreated) return;
    FCreated = true;
    DoCreate();
}

// Uses the same guard as AfterConstruction: OnDestroy is raised at most once for each form.
void TCustomForm::BeforeDestruction() {
    if (FDestroyRaised) return;
    FDestroyRaised = true;
    DoDestroy();
}

void TCustomForm::DoCreate() {
    SafeDispatch(this, [this] { OnCreate(this); });
}

void TCustomForm::DoDestroy() {
    SafeDispatch(this, [this] { OnDestroy(this); });
}

// An embedded form is placed like any other control. A top-level form hands its fields to the
// window, except while WidgetEvent is taking a size over from that window; pushing it back then
// could move or resize the window in the middle of the user's action.
void TCustomForm::ApplyGeometry() {
    if (Parent()) {
        TScrollingWinControl::ApplyGeometry();
        return;
    }
    if (FSyncingFromWindow) return;
    // setGeometry excludes the window frame, so the fields of a top-level form describe the area
    // inside the frame. The Move case in WidgetEvent reads geometry() for the same reason.
    Widget()->setGeometry(FLeft, FTop, FWidth, FHeight);
}

void TCustomForm::TextChanged() {
    Widget()->setWindowTitle(QStr(Caption()));
    TScrollingWinControl::TextChanged();
}

void TCustomForm::SetParent(TWinControl* AParent) {
    TScrollingWinControl::SetParent(AParent);
    // A form that leaves its parent has to become a window again, and its stored bounds are
    // applied afresh because they now count in desktop coordinates.
    if (!AParent && !Widget()->isWindow()) {
        Widget()->setWindowFlag(Qt::Window, true);
        ApplyGeometry();
    }
}

void TCustomForm::SetVisible(bool AValue) {
    // Read before the inherited call changes it; the comparison at the end needs the old value.
    const bool was = Visible();
    TScrollingWinControl::SetVisible(AValue);
    if (!Parent()) {
        // Tests the widget and not the property, so a form already marked visible whose window is
        // not up yet still gets shown. It is placed first, so that it doesn't appear in one spot
        // and then jump.
        if (AValue && !Widget()->isVisible()) {
            PlaceForShow();
            ShowWindow();
        } else if (!AValue) {
            Widget()->hide();
        }
    }
    // OnShow and OnHide follow changes of the property and come after the window has been shown or
    // hidden. Setting the same value again raises neither.
    if (AValue != was) {
        if (AValue)
            OnShow(this);
        else
            OnHide(this);
    }
}

void TCustomForm::Show() {
    SetVisible(true);
    BringToFront();
}

void TCustomForm::BringToFront() {
    if (Parent()) {
        TControl::BringToFront();
        return;
    }
    // The offscreen platform has no stacking order; asking for one only prints a warning.
    if (QGuiApplication::platformName() == "offscreen") return;
    Widget()->raise();
    Widget()->activateWindow();
}

// Runs each time a hidden top-level form is shown, so a centred form returns to the centre even if
// it was moved before. The remaining positions keep the current bounds.
void TCustomForm::PlaceForShow() {
    TRect area;
    switch (FPosition) {
        case poScreenCenter:
        case poDesktopCenter:
            // poScreenCenter uses the work area of the primary monitor, poDesktopCenter the
            // rectangle around all monitors, which can put the form across the border between two.
            area = FPosition == poScreenCenter && Screen ? Screen->WorkAreaRect() : Screen ? Screen->DesktopRect() : TRect{};
            break;
        case poMainFormCenter:
        case poOwnerFormCenter: {
            // An owner that is not a form falls back to the main form. If that is missing, or is
            // this form itself, the form is centred in the work area.
            const TCustomForm* ref = FPosition == poOwnerFormCenter ? dynamic_cast<const TCustomForm*>(Owner()) : nullptr;
            if (!ref && Application) ref = Application->MainForm();
            if (ref && ref != this) area = ref->BoundsRect();
            else if (Screen) area = Screen->WorkAreaRect();
            break;
        }
        default:
            return;
    }
    if (area.IsEmpty()) return;
    // In an area of 1920 by 1040 at the origin, a form of 320 by 240 lands at 800, 400. A form
    // larger than the area overhangs it on both sides.
    SetBounds(area.Left + (area.Width() - FWidth) / 2, area.Top + (area.Height() - FHeight) / 2, FWidth, FHeight);
}

void TCustomForm::ApplyWindowFlags() {
    Qt::WindowFlags flags = Qt::Window;
    switch (FBorderStyle) {
        case bsNone: flags |= Qt::FramelessWindowHint; break;
        case bsDialog: flags = Qt::Dialog; break;
        case bsToolWindow:
        case bsSizeToolWin: flags = Qt::Tool; break;
        default: break;
    }
    if (FFormStyle == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
    // setWindowFlags hides a visible window, so it is skipped when nothing differs, and code that
    // changes the flags of a visible form has to show the window again.
    if (Widget()->windowFlags() != flags) Widget()->setWindowFlags(flags);
}

// The order matters: flags first, since changing them later would hide the window again; then the
// state, which is what shows it; then the focus, for an ActiveControl that was chosen while the
// form was hidden.
void TCustomForm::ShowWindow() {
    ApplyWindowFlags();
    ApplyWindowState();
    if (FActiveControl && FActiveControl->CanFocus()) FActiveControl->SetFocus();
}

void TCustomForm::ApplyWindowState() {
    switch (FWindowState) {
        case wsMinimized: Widget()->showMinimized(); break;
        case wsMaximized: Widget()->showMaximized(); break;
        default: Widget()->showNormal(); break;
    }
}

void TCustomForm::SetWindowState(TWindowState AValue) {
    if (FWindowState == AValue) return;
    FWindowState = AValue;
    // ApplyWindowState also shows the window, so a hidden form only stores the state and
    // ShowWindow applies it later.
    if (!Parent() && Widget()->isVisible()) ApplyWindowState();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle AValue) {
    FBorderStyle = AValue;
    if (!Parent() && Widget()->isVisible()) {
        ApplyWindowFlags();
        // Needed because the flag change may have hidden the window.
        Widget()->show();
    }
}

void TCustomForm::SetFormStyle(TFormStyle AValue) {
    FFormStyle = AValue;
    if (!Parent() && Widget()->isVisible()) {
        ApplyWindowFlags();
        Widget()->show();
    }
}

// Only records the density and scales nothing. Zero and negative values are ignored, as Loaded
// uses the field as a divisor.
void TCustomForm::SetPixelsPerInch(int AValue) {
    if (AValue > 0) FPixelsPerInch = AValue;
}

// The density of the monitor that the form is on, which may differ from the primary monitor's
// density in Screen->PixelsPerInch().
int TCustomForm::CurrentPPI() const {
    if (const TMonitor* m = Monitor()) return m->PixelsPerInch();
    return Screen ? Screen->PixelsPerInch() : 96;
}

TMonitor* TCustomForm::Monitor() const { return Screen ? Screen->MonitorFromWindow(this) : nullptr; }

// Null clears the active control. A control outside this form raises an exception before anything
// changes. While the form is loading or hidden the choice is only stored, and ShowWindow focuses
// it later.
void TCustomForm::SetActiveControl(TWinControl* AValue) {
    if (FActiveControl == AValue) return;
    if (AValue && !ContainsControl(AValue)) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    if (FActiveControl) FActiveControl->RemoveFreeNotification(this);
    FActiveControl = AValue;
    // Asks to be told when the control is destroyed, so that Notification can clear the pointer
    // before it dangles. The registration is withdrawn when another control takes over.
    if (FActiveControl) FActiveControl->FreeNotification(this);
    if (FActiveControl && !IsLoading() && Widget()->isVisible() && FActiveControl->CanFocus()) FActiveControl->SetFocus();
}

// Records a focus change that has already happened, so unlike SetActiveControl it neither checks
// the control nor moves the focus.
void TCustomForm::FocusChanged(TWinControl* AControl) {
    if (FActiveControl == AControl) return;
    if (FActiveControl) FActiveControl->RemoveFreeNotification(this);
    FActiveControl = AControl;
    if (FActiveControl) FActiveControl->FreeNotification(this);
}

void TCustomForm::Notification(TComponent* AComponent, TOperation AOperation) {
    TScrollingWinControl::Notification(AComponent, AOperation);
    if (AOperation == opRemove && AComponent == FActiveControl) FActiveControl = nullptr;
}

// OnCloseQuery can veto, then OnClose picks the action; without handlers the form hides. For the
// main form, every action except caNone terminates the application, so caHide and caMinimize have
// no effect of their own there.
void TCustomForm::Close() {
    bool canClose = true;
    OnCloseQuery(this, canClose);
    if (!canClose) return;
    TCloseAction action = caHide;
    OnClose(this, action);
    if (action == caNone) return;
    if (Application && Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    switch (action) {
        case caHide: Hide(); break;
        case caMinimize: SetWindowState(wsMinimized); break;
        // Hides at once but leaves the deletion to Release, because the event handlers of this
        // form may still be running further up the stack.
        default:
            Hide();
            Release();
            break;
    }
}

// The deletion waits in the main thread's queue. The weak reference turns it into a no-op if the
// form has been destroyed by then, which also makes a second Release harmless.
void TCustomForm::Release() {
    TWeakRef<TCustomForm> ref(this);
    QueueOnMainThread([ref] {
        if (TCustomForm* form = ref.Get()) delete form;
    });
}

// The screen is updated first, so OnActiveFormChange comes before OnActivate, and an OnActivate
// handler already sees this form as the active one.
void TCustomForm::Activate() {
    FActive = true;
    if (Screen) Screen->SetActiveForm(this);
    OnActivate(this);
}

void TCustomForm::Deactivate() {
    FActive = false;
    OnDeactivate(this);
}

namespace {
// Translates a Qt key to a virtual key code, or to 0 when there is no counterpart here, in which
// case WidgetEvent skips the shortcut search.
int VirtualKey(int AQtKey) {
    // Both function key ranges are contiguous, so the offset carries over: Key_F5 is 4 above
    // Key_F1 and becomes VK_F1 + 4, which is VK_F5.
    if (AQtKey >= Qt::Key_F1 && AQtKey <= Qt::Key_F24) return VK_F1 + (AQtKey - Qt::Key_F1);
    // Letters and digits have the same codes in both sets, namely their upper-case ASCII values.
    if ((AQtKey >= Qt::Key_A && AQtKey <= Qt::Key_Z) || (AQtKey >= Qt::Key_0 && AQtKey <= Qt::Key_9)) return AQtKey;
    switch (AQtKey) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Tab: return VK_TAB;
        case Qt::Key_Backspace: return VK_BACK;
        case Qt::Key_Space: return VK_SPACE;
        case Qt::Key_Delete: return VK_DELETE;
        case Qt::Key_Insert: return VK_INSERT;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_End: return VK_END;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Down: return VK_DOWN;
        default: return 0;
    }
}
}  // namespace

// Asks the action lists owned by the form and, recursively, those owned by its frames. Components
// are tried in list order, and the first list that accepts the shortcut ends the search.
bool TCustomForm::IsShortCut(TShortCut AShortCut) {
    if (AShortCut == scNone) return false;
    std::function<bool(TComponent*)> search = [&](TComponent* AOwner) {
        const std::vector<TComponent*> components = AOwner->ComponentList();
        for (TComponent* c : components) {
            if (auto* list = dynamic_cast<TCustomActionList*>(c); list && list->IsShortCut(AShortCut)) return true;
            if (auto* frame = dynamic_cast<TCustomFrame*>(c); frame && search(frame)) return true;
        }
        return false;
    };
    return search(this);
}

bool TCustomForm::WidgetEvent(QEvent* AEvent) {
    const bool topLevel = !Parent();
    switch (AEvent->type()) {
        case QEvent::Resize:
            // A size that already matches the fields needs no work. Otherwise SetBounds takes it
            // over, with the flag keeping ApplyGeometry from sending it back to the window.
            if (topLevel && (Widget()->width() != FWidth || Widget()->height() != FHeight)) {
                FSyncingFromWindow = true;
                try {
                    SetBounds(FLeft, FTop, Widget()->width(), Widget()->height());
                } catch (...) {
                    FSyncingFromWindow = false;
                    throw;
                }
                FSyncingFromWindow = false;
            }
            break;
        case QEvent::Move:
            if (topLevel) {
                // Written straight to the fields, since SetBounds would lead back to moving the
                // window.
                FLeft = Widget()->geometry().x();
                FTop = Widget()->geometry().y();
            }
            break;
        case QEvent::WindowActivate:
            Activate();
            break;
        case QEvent::WindowDeactivate:
            Deactivate();
            break;
        case QEvent::WindowStateChange:
            if (topLevel) {
                const Qt::WindowStates s = Widget()->windowState();
                // Minimized is tested first because Qt can report both flags for a maximized
                // window that was then minimized. Once restored, only the maximized flag is left
                // and the state becomes wsMaximized.
                FWindowState = s & Qt::WindowMinimized ? wsMinimized : s & Qt::WindowMaximized ? wsMaximized : wsNormal;
            }
            break;
        case QEvent::Close:
            if (topLevel) {
                // Refusing the event keeps Qt from closing the window by itself; Close() asks the
                // handlers and decides what happens.
                AEvent->ignore();
                Close();
                return true;
            }
            break;
        case QEvent::KeyPress: {
            auto* e = static_cast<QKeyEvent*>(AEvent);
            int shift = 0;
            if (e->modifiers() & Qt::ShiftModifier) shift |= scShift;
            if (e->modifiers() & Qt::ControlModifier) shift |= scCtrl;
            if (e->modifiers() & Qt::AltModifier) shift |= scAlt;
            // Ctrl+S arrives here as the key S with scCtrl set. If an action list accepts it the
            // key press ends here, otherwise it goes on to the inherited handling.
            const int key = VirtualKey(e->key());
            if (key && IsShortCut(ShortCut(key, shift))) return true;
            break;
        }
        default:
            break;
    }
    return TScrollingWinControl::WidgetEvent(AEvent);
}

std::unique_ptr<TBitmap> TCustomForm::GetFormImage() {
    auto bitmap = std::make_unique<TBitmap>();
    // grab() renders the widget and its children without the window frame, and also works while
    // the form is hidden.
    bitmap->SetImage(Widget()->grab().toImage());
    return bitmap;
}

void TCustomForm::GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) {
    TScrollingWinControl::GetChildren(AProc, ARoot);
    // Only the root also reports owned components without a parent, such as action lists. Those
    // with a parent are left out here, since they belong to their parent's children.
    if (ARoot != this) return;
    for (TComponent* c : ComponentList())
        if (!c->HasParent()) AProc(c);
}

void TCustomForm::Loaded() {
    TScrollingWinControl::Loaded();
    const int screenPPI = Screen ? Screen->PixelsPerInch() : FPixelsPerInch;
    // Scales from the density the form was designed for to that of the primary monitor: from 96 to
    // 144, a width of 320 becomes 480. Storing the new density afterwards keeps a second call from
    // scaling again.
    if (FScaled && screenPPI != FPixelsPerInch) {
        ScaleBy(screenPPI, FPixelsPerInch);
        FPixelsPerInch = screenPPI;
    }
}

void TCustomForm::ChangeScale(int AMultiplier, int ADivider) {
    // A window keeps its place on the desktop; only its size and content scale.
    const int left = FLeft;
    const int top = FTop;
    TScrollingWinControl::ChangeScale(AMultiplier, ADivider);
    // The inherited call also scales the position: at 144 to 96, Left 100 would become 150. A
    // top-level form gets its old position back and applies it to the window, while an embedded
    // form keeps the scaled one.
    if (!Parent()) {
        FLeft = left;
        FTop = top;
        ApplyGeometry();
    }
}

// [SECTION] TForm, frames

KIVO_IMPLEMENT_CLASS(TForm, "Vcl.Forms")

TForm* TForm::CreateNew(TComponent* AOwner) {
    auto* form = new TForm(AOwner);
    // Called explicitly because a plain new runs only the constructors, and OnCreate is raised
    // from AfterConstruction.
    form->AfterConstruction();
    return form;
}

KIVO_BEGIN_CLASS(TCustomFrame, "Vcl.Forms")
    KIVO_PROP(Color).Default(clBtnFace);
    KIVO_PROP(ParentBackground).Default(true);
    KIVO_PROP(ParentColor).Default(false);
KIVO_END_CLASS

TCustomFrame::TCustomFrame(TComponent* AOwner) : TScrollingWinControl(AOwner) {
    FControlStyle = FControlStyle + TControlStyle{csAcceptsControls};
    FControlStyle.Exclude(csSetCaption);
    SetColor(clBtnFace);
    SetBounds(0, 0, 320, 240);
}

void TCustomFrame::SetParent(TWinControl* AParent) {
    TScrollingWinControl::SetParent(AParent);
    // Marks a frame placed on a parent as inline only if it also has an owner; a frame created
    // without one stays unmarked.
    if (AParent && Owner()) SetStateFlag(csInline, true);
}

void TCustomFrame::GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) {
    TScrollingWinControl::GetChildren(AProc, ARoot);
    // Follows the same rule as TCustomForm: a frame inside another root reports just its inherited
    // children, and its parentless components appear only when the frame itself is the root.
    if (ARoot != this) return;
    for (TComponent* c : ComponentList())
        if (!c->HasParent()) AProc(c);
}

KIVO_IMPLEMENT_CLASS(TFrame, "Vcl.Forms")
