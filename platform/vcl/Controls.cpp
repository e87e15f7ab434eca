// Index: [SECTION] Type information  [SECTION] TMargins  [SECTION] TControl: life, parent, bounds,
// state, font and colour, events  [SECTION] TWinControl: children, alignment, focus
// [SECTION] TGraphicControl, TCustomControl
#include "vcl/Controls.h"

#include <cstddef>
#include <cstdint>

#include <QContextMenuEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "vcl/ActnList.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/QtBridge.h"

// [SECTION] Type information

const TTypeInfo* BorderStyleTypeInfo() {
    static const TTypeInfo* info = MakeEnumTypeInfo("TBorderStyle", "bsNone, bsSingle");
    return info;
}

namespace {
// Works in double, so A * B cannot overflow an int, and rounds halves away from zero: 75 * 144 /
// 96 is 112.5 and gives 113. A zero divider returns A unchanged.
int MulDiv(int A, int B, int C) { return C == 0 ? A : static_cast<int>(std::lround(static_cast<double>(A) * B / C)); }

// AButtons holds the buttons still down, so in OnMouseUp the button just released is missing from
// the state.
TShiftState ShiftFromQt(Qt::KeyboardModifiers AModifiers, Qt::MouseButtons AButtons) {
    TShiftState s;
    if (AModifiers & Qt::ShiftModifier) s.Include(ssShift);
    if (AModifiers & Qt::AltModifier) s.Include(ssAlt);
    if (AModifiers & Qt::ControlModifier) s.Include(ssCtrl);
    if (AButtons & Qt::LeftButton) s.Include(ssLeft);
    if (AButtons & Qt::RightButton) s.Include(ssRight);
    if (AButtons & Qt::MiddleButton) s.Include(ssMiddle);
    return s;
}

// Any other button is reported as mbLeft. WidgetEvent tests the Qt button itself, so such a button
// still gives no Click.
TMouseButton ButtonFromQt(Qt::MouseButton AButton) {
    return AButton == Qt::RightButton ? mbRight : AButton == Qt::MiddleButton ? mbMiddle : mbLeft;
}
}  // namespace

// Returning false lets the widget handle the event itself; true, passed up from WidgetEvent, ends
// it here.
bool TWidgetBridge::eventFilter(QObject*, QEvent* AEvent) {
    TControl* control = FControl;
    if (!control || control->IsDestroying()) return false;
    return control->DeliverWidgetEvent(AEvent);
}

// [SECTION] TMargins

KIVO_BEGIN_CLASS(TMargins, "Vcl.Controls")
    KIVO_PROP(Bottom).Default(3);
    KIVO_PROP(Left).Default(3);
    KIVO_PROP(Right).Default(3);
    KIVO_PROP(Top).Default(3);
KIVO_END_CLASS

void TMargins::SetBounds(int ALeft, int ATop, int ARight, int ABottom) {
    // All four sides change together, so the control is told once and not once for each side.
    if (FLeft == ALeft && FTop == ATop && FRight == ARight && FBottom == ABottom) return;
    FLeft = ALeft;
    FTop = ATop;
    FRight = ARight;
    FBottom = ABottom;
    if (FControl) FControl->MarginsChanged();
}

void TMargins::Assign(TPersistent* ASource) {
    if (auto* m = dynamic_cast<TMargins*>(ASource)) {
        SetBounds(m->FLeft, m->FTop, m->FRight, m->FBottom);
        return;
    }
    TPersistent::Assign(ASource);
}

TPersistent* TMargins::GetOwner() const { return FControl; }

// [SECTION] TControl

KIVO_BEGIN_CLASS(TControl, "Vcl.Controls")
    KIVO_PROP(Align).Default(alNone);
    KIVO_PROP(AlignWithMargins).Default(false);
    KIVO_PROP(Anchors).Default(AnchorsDefault.Bits());
    KIVO_PROP(Enabled).Default(true);
    // A font taken from the parent is not stored; it is copied again from the parent when the
    // control is inserted.
    KIVO_PROP(Font).StoredIf<ThisClass>([](const ThisClass& o) { return !o.ParentFont(); });
    KIVO_PROP(Height);
    KIVO_PROP(Hint);
    KIVO_PROP(Left);
    KIVO_PROP(Margins);
    KIVO_PROP(ParentFont).Default(true);
    KIVO_PROP(ParentShowHint).Default(true);
    KIVO_PROP(PopupMenu);
    KIVO_PROP(ShowHint).StoredIf<ThisClass>([](const ThisClass& o) { return !o.ParentShowHint(); });
    KIVO_PROP(Top);
    KIVO_PROP(Visible).Default(true);
    KIVO_PROP(Width);
    KIVO_PROP_FIELD(OnClick);
    KIVO_PROP_FIELD(OnDblClick);
    KIVO_PROP_FIELD(OnMouseDown);
    KIVO_PROP_FIELD(OnMouseEnter);
    KIVO_PROP_FIELD(OnMouseLeave);
    KIVO_PROP_FIELD(OnMouseMove);
    KIVO_PROP_FIELD(OnMouseUp);
    KIVO_PROP_FIELD(OnResize);
KIVO_END_CLASS

TControl::TControl(TComponent* AOwner) : TControl(AOwner, new QWidget) {}

TControl::TControl(TComponent* AOwner, QWidget* AWidget)
    : TComponent(AOwner), FWidget(AWidget), FBridge(new TWidgetBridge(this)), FMargins(std::make_unique<TMargins>(this)),
      FFont(std::make_unique<TFont>()) {
    // As a child of the widget the bridge is deleted along with it, and can be found from the
    // widget by walking its children.
    FBridge->setParent(FWidget);
    FWidget->installEventFilter(FBridge);
    // Without tracking Qt reports moves only while a button is held, and OnMouseMove would miss
    // the rest.
    FWidget->setMouseTracking(true);
    // Stays hidden until a parent is set; ApplyVisibility then follows FVisible.
    FWidget->hide();
    FFont->OnChange.Bind([this](TObject*) { FontObjectChanged(); });
    FWidget->setFont(ToQFont(*FFont));
}

TControl::~TControl() {
    // Leaves the parent first, while the widget that RemoveControl may have to detach still
    // exists.
    if (FParent) FParent->RemoveControl(this);
    // From here on events of the widget no longer reach this object, although the widget may live
    // on for a while.
    FBridge->Detach();
    FWidget->removeEventFilter(FBridge);
    QObject::disconnect(FWidget, nullptr, nullptr, nullptr);
    if (FDispatchDepth > 0) {
        // Qt is still inside an event of this widget (a handler freed its own control): let it unwind.
        FWidget->hide();
        FWidget->setParent(nullptr);
        // Deletion waits for the event loop, when no event of this widget is on the stack any
        // more.
        FWidget->deleteLater();
    } else {
        delete FWidget;
    }
}

void TControl::Dispatch(const std::function<void()>& AHandler) {
    if (IsDestroying()) return;
    // The handler may free this control. The id is taken beforehand so that the depth is counted
    // down only if the object still exists.
    const int32_t id = ObjectId();
    ++FDispatchDepth;
    SafeDispatch(this, AHandler);
    if (ObjectRegistry::IsAlive(id, this)) --FDispatchDepth;
}

// For a control being destroyed Dispatch runs nothing, so the result is false and Qt goes on with
// the event.
bool TControl::DeliverWidgetEvent(QEvent* AEvent) {
    bool consumed = false;
    Dispatch([&] { consumed = WidgetEvent(AEvent); });
    return consumed;
}

// For a control made of several widgets: events of an inner one then arrive through the same
// bridge as the control's own.
void TControl::WatchWidget(QWidget* AWidget) {
    AWidget->installEventFilter(FBridge);
    AWidget->setMouseTracking(true);
}

// -- parent

TComponent* TControl::GetParentComponent() const { return FParent; }

// Only a hint to the processor: the address is never read here, and prefetching a bad one does not
// fault.
void TControl::PrefetchParentLink(const TComponent* AComponent) {
    // TComponent is TControl's only base, so a control's address is its component's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    constexpr size_t parentOffset = offsetof(TControl, FParent);
#pragma GCC diagnostic pop
    // Worked out as a number: for a component that is not a control the place may lie past its end.
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(AComponent) + parentOffset));
}

// A parent that is not a TWinControl is ignored, and so is nullptr: this call never takes a
// control out of its parent.
void TControl::SetParentComponent(TComponent* AParent) {
    if (auto* p = dynamic_cast<TWinControl*>(AParent)) SetParent(p);
}

void TControl::SetParent(TWinControl* AParent) {
    if (AParent == FParent) return;
    // A cycle would make every walk along the parents or children endless, so it is refused before
    // anything changes. ContainsControl looks through all levels below this control.
    if (AParent == this || (AParent && dynamic_cast<TWinControl*>(this) &&
                            static_cast<TWinControl*>(this)->ContainsControl(AParent)))
        throw EInvalidOperation("A control cannot have itself or its child as its parent");
    SetParentInternal(AParent);
}

void TControl::SetParentInternal(TWinControl* AParent) {
    if (FParent) FParent->RemoveControl(this);
    if (AParent) AParent->InsertControl(this);
    // A control with ParentShowHint now follows another parent, so its tool tip is worked out
    // anew.
    ApplyHint();
}

// -- bounds

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Negative sizes become 0, as alignment can ask for them when margins exceed the space left.
    AWidth = std::max(0, AWidth);
    AHeight = std::max(0, AHeight);
    const bool sized = AWidth != FWidth || AHeight != FHeight;
    // Unchanged bounds end here, which also keeps a repeated alignment from raising resize events.
    if (!sized && ALeft == FLeft && ATop == FTop) return;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    // The widget is placed before BoundsChanged, so resize handlers find it at its new bounds.
    ApplyGeometry();
    BoundsChanged(sized);
}

void TControl::BoundsChanged(bool ASized) {
    if (ASized && !IsLoading()) Resize();
    // While the parent is aligning, the change comes from that pass or is made within it, and
    // asking again would recurse. Outside it, a changed size of, say, an alTop control has to move
    // its neighbours.
    if (FParent && !FParent->Aligning() && (FAlign != alNone || FParent->PositionsEveryChild())) RequestAlign();
}

TRect TControl::ClientRect() const { return Rect(0, 0, FWidth, FHeight); }

// A parent adds its border inset to the position. Without a parent only the size is applied, not
// Left and Top.
void TControl::ApplyGeometry() {
    if (FParent)
        FParent->PlaceChild(this);
    else
        FWidget->resize(FWidth, FHeight);
}

TPoint TControl::ClientToScreen(const TPoint& APoint) const {
    const QPoint p = FWidget->mapToGlobal(QPoint(APoint.X, APoint.Y));
    return {p.x(), p.y()};
}

TPoint TControl::ScreenToClient(const TPoint& APoint) const {
    const QPoint p = FWidget->mapFromGlobal(QPoint(APoint.X, APoint.Y));
    return {p.x(), p.y()};
}

// -- alignment

void TControl::SetAlign(TAlign AValue) {
    if (FAlign == AValue) return;
    const TAlign old = FAlign;
    FAlign = AValue;
    // A control leaving alignment keeps its last bounds; one joining takes its place at once.
    if (FParent && (AValue != alNone || old != alNone)) RequestAlign();
}

void TControl::SetAlignWithMargins(bool AValue) {
    if (FAlignWithMargins == AValue) return;
    FAlignWithMargins = AValue;
    RequestAlign();
}

void TControl::SetAnchors(TAnchors AValue) {
    if (FAnchors == AValue) return;
    FAnchors = AValue;
    RequestAlign();
}

void TControl::MarginsChanged() {
    // Margins have no effect on the layout until AlignWithMargins is set.
    if (FAlignWithMargins) RequestAlign();
}

void TControl::RequestAlign() {
    if (FParent && !FParent->IsDestroying()) FParent->Realign();
}

// -- state

void TControl::SetVisible(bool AValue) {
    if (FVisible == AValue) return;
    FVisible = AValue;
    ApplyVisibility();
    VisibleChanged();
    // Alignment skips invisible controls, so hiding one gives its space to the others and showing
    // it takes the space back.
    RequestAlign();
}

void TControl::VisibleChanged() {}

void TControl::ApplyVisibility() {
    // Without a parent a widget made visible would open as a window of its own.
    if (FParent) FWidget->setVisible(FVisible);
}

// Qt counts a widget as visible only if its ancestors are shown too, so a control on a hidden form
// is not showing even with FVisible set.
bool TControl::Showing() const {
    if (!FWidget->isVisible()) return false;
    return FVisible;
}

void TControl::SetEnabled(bool AValue) {
    if (FEnabled == AValue) return;
    FEnabled = AValue;
    // Qt disables the widgets inside this one as well, while the Enabled of child controls keeps
    // its own value.
    FWidget->setEnabled(AValue);
    EnabledChanged();
}

void TControl::EnabledChanged() {}

void TControl::SetText(const std::string& AValue) {
    if (FText == AValue) return;
    FText = AValue;
    TextChanged();
}

void TControl::TextChanged() {
    if (AutoSizeEnabled()) AdjustSize();
}

void TControl::SetName(const std::string& ANewName) {
    // A new control shows its name until it is given a caption of its own.
    const bool changeText = FControlStyle.Contains(csSetCaption) && !IsLoading() && Name() == Text() &&
                            !(Owner() && Owner()->IsLoading());
    // The comparison above has to come before this, as it needs the old name. With name and text
    // both "Button1", renaming to "OkButton" changes the text too; a text of "Save" stays.
    TComponent::SetName(ANewName);
    if (changeText) SetText(ANewName);
}

void TControl::SetColor(TColor AValue) {
    // Comes before the comparison: setting the colour the control already has still stops it
    // following the parent.
    FParentColor = false;
    if (FColor == AValue) return;
    FColor = AValue;
    ColorChanged();
}

void TControl::SetParentColor(bool AValue) {
    if (FParentColor == AValue) return;
    FParentColor = AValue;
    if (AValue) ParentColorChanged();
}

void TControl::ParentColorChanged() {
    if (!FParentColor || !FParent) return;
    if (FColor == FParent->Color()) return;
    // Written directly, because SetColor would clear FParentColor and break the link being
    // followed.
    FColor = FParent->Color();
    ColorChanged();
}

void TControl::ColorChanged() { ApplyColors(); }

void TControl::ApplyColors() {
    QPalette pal = FWidget->palette();
    const QColor text = ToQColor(FFont->Color());
    // The disabled group is left alone, so a disabled control keeps the palette's own text colour
    // for that state.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(g, QPalette::WindowText, text);
        pal.setColor(g, QPalette::Text, text);
        pal.setColor(g, QPalette::ButtonText, text);
    }
    if (FillsBackground()) pal.setColor(QPalette::Window, ToQColor(FColor));
    FWidget->setAutoFillBackground(FillsBackground());
    FWidget->setPalette(pal);
}

void TControl::SetParentFont(bool AValue) {
    if (FParentFont == AValue) return;
    FParentFont = AValue;
    if (AValue) ParentFontChanged();
}

void TControl::ParentFontChanged() {
    if (!FParentFont || !FParent) return;
    // Assign raises the font's OnChange, and FontObjectChanged would take that for a font set by
    // the program and clear FParentFont. The flag marks the change as the parent's.
    FSyncingFont = true;
    FFont->Assign(FParent->Font());
    FSyncingFont = false;
}

void TControl::FontObjectChanged() {
    // A change made directly on the Font object ends up here, which is how setting just its size
    // gives the control a font of its own.
    if (!FSyncingFont) FParentFont = false;
    FontChanged();
}

void TControl::FontChanged() {
    FWidget->setFont(ToQFont(*FFont));
    ApplyColors();
    // A new font can change the space the text needs.
    if (AutoSizeEnabled()) AdjustSize();
}

void TControl::SetHint(const std::string& AValue) {
    FHint = AValue;
    ApplyHint();
}

void TControl::SetShowHint(bool AValue) {
    // As in the classic control, only a change stops following the parent: loading a saved state
    // (ParentShowHint, then ShowHint) keeps the link.
    if (FParentShowHint && AValue == EffectiveShowHint()) return;
    FShowHint = AValue;
    FParentShowHint = false;
    ApplyHint();
}

void TControl::SetParentShowHint(bool AValue) {
    FParentShowHint = AValue;
    ApplyHint();
}

bool TControl::EffectiveShowHint() const {
    // Climbs until a control with its own setting is found, or the top of the tree, whose
    // FShowHint then counts.
    if (FParentShowHint && FParent) return FParent->EffectiveShowHint();
    return FShowHint;
}

void TControl::ApplyHint() {
    // The hint's first part (before "|") is the short hint shown over the control.
    const std::string shortHint = FHint.substr(0, FHint.find('|'));
    // "Save|Saves the file" shows "Save". Without a "|" find returns npos and substr keeps the
    // whole hint.
    FWidget->setToolTip(EffectiveShowHint() ? QStr(shortHint) : QString());
    // Children may take ShowHint from this control, so their tool tips are refreshed down the
    // whole tree.
    if (auto* w = dynamic_cast<TWinControl*>(this))
        for (TControl* c : w->ControlList()) c->ApplyHint();
}

void TControl::SetPopupMenu(TPopupMenu* AValue) {
    if (FPopupMenu == AValue) return;
    if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = AValue;
    // The menu is another component and may be freed first; this request brings the opRemove that
    // lets Notification clear the pointer.
    if (FPopupMenu) FPopupMenu->FreeNotification(this);
}

void TControl::SetAction(TBasicAction* AValue) {
    TBasicAction::Link(this, FAction, AValue, [this] { ActionChanged(); });
}

void TControl::ActionChanged() {
    auto* a = dynamic_cast<TCustomAction*>(FAction);
    // An action that is not a TCustomAction has nothing to copy and leaves the control as it is.
    if (!a) return;
    SetCaption(a->Caption());
    SetEnabled(a->Enabled());
    SetVisible(a->Visible());
    SetHint(a->Hint());
}

void TControl::Notification(TComponent* AComponent, TOperation AOperation) {
    TComponent::Notification(AComponent, AOperation);
    if (AOperation != opRemove) return;
    if (AComponent == FPopupMenu) FPopupMenu = nullptr;
    if (AComponent == FAction) FAction = nullptr;
}

void TControl::Loaded() {
    TComponent::Loaded();
    // Resize and Realign are held back during loading, so the size and place are settled here,
    // once all properties are known.
    if (AutoSizeEnabled()) AdjustSize();
    RequestAlign();
}

// -- actions

void TControl::Click() {
    // A handler of the control's own takes precedence; the action runs only when OnClick is not
    // set.
    if (!OnClick && FAction) {
        FAction->Execute();
        return;
    }
    OnClick(this);
}

void TControl::BringToFront() {
    if (FParent) {
        auto& list = FParent->FControls;
        std::erase(list, this);
        // The end of the list is the front. Alignment also goes by this order: of two alTop
        // controls A and B, bringing A to the front puts it below B.
        list.push_back(this);
        RequestAlign();
    }
    FWidget->raise();
}

void TControl::SendToBack() {
    if (FParent) {
        auto& list = FParent->FControls;
        std::erase(list, this);
        list.insert(list.begin(), this);
        RequestAlign();
    }
    FWidget->lower();
}

void TControl::Invalidate() { FWidget->update(); }

void TControl::Repaint() { FWidget->repaint(); }

// Writes the fields itself instead of calling SetBounds, so the four values change as one step,
// and the widget is placed once at the end.
void TControl::ChangeScale(int AMultiplier, int ADivider) {
    FLeft = MulDiv(FLeft, AMultiplier, ADivider);
    FTop = MulDiv(FTop, AMultiplier, ADivider);
    FWidth = MulDiv(FWidth, AMultiplier, ADivider);
    FHeight = MulDiv(FHeight, AMultiplier, ADivider);
    FMargins->SetBounds(MulDiv(FMargins->Left(), AMultiplier, ADivider), MulDiv(FMargins->Top(), AMultiplier, ADivider),
                        MulDiv(FMargins->Right(), AMultiplier, ADivider),
                        MulDiv(FMargins->Bottom(), AMultiplier, ADivider));
    // An inherited font is left out: it is copied again when the parent's font is scaled, and
    // scaling it here would do so twice.
    if (!FParentFont) {
        FSyncingFont = true;
        FFont->SetHeight(MulDiv(FFont->Height(), AMultiplier, ADivider));
        FSyncingFont = false;
    }
    ApplyGeometry();
}

void TControl::ScaleBy(int AMultiplier, int ADivider) {
    if (AMultiplier == ADivider) return;
    ChangeScale(AMultiplier, ADivider);
    RequestAlign();
}

// -- events from the widget

bool TControl::WidgetEvent(QEvent* AEvent) {
    switch (AEvent->type()) {
        case QEvent::Enter:
            OnMouseEnter(this);
            break;
        case QEvent::Leave:
            OnMouseLeave(this);
            break;
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(AEvent);
            // Remembers that the press began here. Click depends on it, so a release whose press
            // went elsewhere does nothing.
            if (e->button() == Qt::LeftButton) FMousePressed = true;
            const QPoint p = e->position().toPoint();
            OnMouseDown(this, ButtonFromQt(e->button()), ShiftFromQt(e->modifiers(), e->buttons()), p.x(), p.y());
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(AEvent);
            const QPoint p = e->position().toPoint();
            // The release must also fall inside the widget, so dragging off before letting go
            // cancels the click.
            const bool click = e->button() == Qt::LeftButton && FMousePressed && ClicksFromMouse() &&
                               FWidget->rect().contains(p) && FControlStyle.Contains(csClickEvents);
            if (e->button() == Qt::LeftButton) FMousePressed = false;
            // OnMouseUp may free this control, so the id is taken first and checked before Click
            // touches the object.
            const int32_t id = ObjectId();
            OnMouseUp(this, ButtonFromQt(e->button()), ShiftFromQt(e->modifiers(), e->buttons()), p.x(), p.y());
            if (click && ObjectRegistry::IsAlive(id, this)) Click();
            break;
        }
        case QEvent::MouseButtonDblClick:
            // Qt sends this in place of the second press, so FMousePressed stays false. A double
            // click gives Click, then OnDblClick, and the second release adds no further Click.
            if (FControlStyle.Contains(csDoubleClicks)) OnDblClick(this);
            break;
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(AEvent);
            const QPoint p = e->position().toPoint();
            OnMouseMove(this, ShiftFromQt(e->modifiers(), e->buttons()), p.x(), p.y());
            break;
        }
        case QEvent::ContextMenu:
            if (FPopupMenu) {
                auto* e = static_cast<QContextMenuEvent*>(AEvent);
                FPopupMenu->SetPopupComponent(this);
                FPopupMenu->Popup(e->globalPos().x(), e->globalPos().y());
                // Consumed, so that the event does not also open the menu of a parent. Without a
                // menu here it goes on.
                return true;
            }
            break;
        default:
            break;
    }
    return false;
}

// Climbs to the topmost control, so a form placed inside another gives the outer one. Returns
// nullptr for nullptr or when the top is not a form.
TCustomForm* GetParentForm(const TControl* AControl) {
    const TControl* c = AControl;
    while (c && c->Parent()) c = c->Parent();
    return const_cast<TCustomForm*>(dynamic_cast<const TCustomForm*>(c));
}

// [SECTION] TWinControl

KIVO_BEGIN_CLASS(TWinControl, "Vcl.Controls")
    KIVO_PROP(DoubleBuffered).Default(false);
    KIVO_PROP(TabOrder).Default(-1);
    KIVO_PROP(TabStop).Default(false);
    KIVO_PROP_FIELD(OnEnter);
    KIVO_PROP_FIELD(OnExit);
KIVO_END_CLASS

TWinControl::TWinControl(TComponent* AOwner) : TWinControl(AOwner, new QWidget) {}

TWinControl::TWinControl(TComponent* AOwner, QWidget* AWidget) : TControl(AOwner, AWidget) {}

TWinControl::~TWinControl() {
    // Children are freed by their owners: hand their widgets back before Qt deletes ours.
    while (!FControls.empty()) RemoveControl(FControls.back());
}

TControl* TWinControl::Controls(int AIndex) const {
    if (AIndex < 0 || AIndex >= ControlCount()) throw EListError(Format("List index out of bounds (%d)", AIndex));
    return FControls[static_cast<size_t>(AIndex)];
}

// Searches all levels below, but does not count this control itself.
bool TWinControl::ContainsControl(const TControl* AControl) const {
    for (TControl* c : FControls) {
        if (c == AControl) return true;
        if (auto* w = dynamic_cast<TWinControl*>(c); w && w->ContainsControl(AControl)) return true;
    }
    return false;
}

// Looks at direct children only, ignoring case, and returns the first match.
TControl* TWinControl::FindChildControl(std::string_view AName) const {
    for (TControl* c : FControls)
        if (SameText(c->Name(), AName)) return c;
    return nullptr;
}

void TWinControl::InsertControl(TControl* AControl) {
    FControls.push_back(AControl);
    // Set before the font and colour steps below, which read them from FParent.
    AControl->FParent = this;
    AControl->FWidget->setParent(Widget());
    PlaceChild(AControl);
    AControl->ParentFontChanged();
    AControl->ParentColorChanged();
    // Qt hides a widget when it gets a new parent. It is shown again only now, with its place,
    // font and colours already settled.
    AControl->ApplyVisibility();
    ControlInserted(AControl);
    Realign();
}

void TWinControl::RemoveControl(TControl* AControl) {
    // From the back: an owner frees its controls newest first.
    auto it = std::find(FControls.rbegin(), FControls.rend(), AControl);
    if (it == FControls.rend()) return;
    // Turns the reverse iterator into a forward one to the same element: in A, B, C with it at B,
    // next(it) is at A and its base() points to B.
    FControls.erase(std::next(it).base());
    AControl->FParent = nullptr;
    // A control being destroyed deletes its widget right after, which leaves its parent by itself;
    // moving it to no parent first walks the focus chain once per child, quadratic on a big form.
    if (!AControl->IsDestroying() || AControl->FDispatchDepth > 0) {
        // A control freed within its own event leaves its widget alive until the event loop runs,
        // so that widget has to be taken out of ours now.
        AControl->FWidget->hide();
        AControl->FWidget->setParent(nullptr);
    }
    ControlRemoved(AControl);
    // Only an aligned control leaves a gap that the others have to fill.
    if (!IsDestroying() && AControl->Align() != alNone) Realign();
}

void TWinControl::PlaceChild(TControl* AControl) {
    const int inset = BorderInset();
    // Left and Top count from inside the border: with an inset of 2, a child at Left 10 has its
    // widget at 12.
    AControl->FWidget->setGeometry(AControl->Left() + inset, AControl->Top() + inset, AControl->Width(),
                                   AControl->Height());
}

TRect TWinControl::ClientRect() const {
    const int inset = BorderInset();
    // The border takes its inset on both sides: a width of 100 with an inset of 2 leaves 96, and a
    // width of 3 leaves 0, not -1.
    return Rect(0, 0, std::max(0, FWidth - 2 * inset), std::max(0, FHeight - 2 * inset));
}

void TWinControl::Realign() {
    if (IsDestroying()) return;
    if (FAlignDisabled > 0 || IsLoading()) {
        // Requests made while alignment is held back are remembered as one; EnableAlign or Loaded
        // carries it out.
        FRealignPending = true;
        return;
    }
    FRealignPending = false;
    TRect r = ClientRect();
    AdjustClientRect(r);
    // Tells BoundsChanged of the children not to ask for another pass. It is a count because
    // passes can nest, and it is restored on an exception, since otherwise children would never
    // trigger alignment again.
    ++FAligning;
    try {
        AlignControls(r);
    } catch (...) {
        --FAligning;
        throw;
    }
    --FAligning;
}

void TWinControl::EnableAlign() {
    // Calls nest, and only the last one lets the pending pass run. An extra call does not take the
    // count below zero.
    if (FAlignDisabled > 0) --FAlignDisabled;
    if (FAlignDisabled == 0 && FRealignPending) Realign();
}

void TWinControl::AlignControls(TRect& ARect) {
    const std::vector<TControl*> controls = FControls;  // a resize handler may add or remove controls
    // Each control takes its strip from what the earlier ones left. In 200 by 100, an alTop
    // control 20 high comes first, then an alLeft one 50 wide gets a height of 80, and alClient
    // gets 150 by 80.
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* c : controls)
            if (c->Align() == align && c->Visible()) AlignOne(c, align, ARect);
    }
    // Comes last, so these controls see only the space the other alignments left.
    for (TControl* c : controls)
        if (c->Align() == alCustom && c->Visible()) CustomAlignPosition(c, ARect);
}

void TWinControl::AlignOne(TControl* AControl, TAlign AAlign, TRect& ARect) {
    int ml = 0, mt = 0, mr = 0, mb = 0;
    if (AControl->AlignWithMargins()) {
        const TMargins* m = AControl->Margins();
        ml = m->Left();
        mt = m->Top();
        mr = m->Right();
        mb = m->Bottom();
    }
    const int fullWidth = ARect.Width() - ml - mr;
    const int fullHeight = ARect.Height() - mt - mb;
    switch (AAlign) {
        case alTop:
            AControl->SetBounds(ARect.Left + ml, ARect.Top + mt, fullWidth, AControl->Height());
            // The height is read again after SetBounds, as resizing may have changed it. With
            // margins of 3 and a height of 20 the strip takes 26. The limit keeps the rectangle
            // from turning inside out when space runs short.
            ARect.Top = std::min(ARect.Bottom, ARect.Top + AControl->Height() + mt + mb);
            break;
        case alBottom:
            AControl->SetBounds(ARect.Left + ml, ARect.Bottom - mb - AControl->Height(), fullWidth, AControl->Height());
            ARect.Bottom = std::max(ARect.Top, ARect.Bottom - AControl->Height() - mt - mb);
            break;
        case alLeft:
            AControl->SetBounds(ARect.Left + ml, ARect.Top + mt, AControl->Width(), fullHeight);
            ARect.Left = std::min(ARect.Right, ARect.Left + AControl->Width() + ml + mr);
            break;
        case alRight:
            AControl->SetBounds(ARect.Right - mr - AControl->Width(), ARect.Top + mt, AControl->Width(), fullHeight);
            ARect.Right = std::max(ARect.Left, ARect.Right - AControl->Width() - ml - mr);
            break;
        case alClient:
            // Leaves the rectangle as it is, so several alClient controls get the same space and
            // lie over one another.
            AControl->SetBounds(ARect.Left + ml, ARect.Top + mt, fullWidth, fullHeight);
            break;
        default:
            break;
    }
}

void TWinControl::BoundsChanged(bool ASized) {
    // Children are aligned before the base class calls Resize, so a resize handler sees them at
    // their new bounds.
    if (ASized) Realign();
    TControl::BoundsChanged(ASized);
}

void TWinControl::FontChanged() {
    TControl::FontChanged();
    // This control's font is already set when the children copy it. A child that follows it runs
    // its own FontChanged, which carries the font on to the levels below.
    for (TControl* c : FControls) c->ParentFontChanged();
}

void TWinControl::ColorChanged() {
    TControl::ColorChanged();
    // Works down the tree like the font, but stops at a child that already has the colour or does
    // not follow its parent.
    for (TControl* c : FControls) c->ParentColorChanged();
}

void TWinControl::SetParentBackground(bool AValue) {
    if (FParentBackground == AValue) return;
    FParentBackground = AValue;
    ApplyColors();
}

bool TWinControl::WidgetEvent(QEvent* AEvent) {
    if (AEvent->type() == QEvent::FocusIn) {
        // The form learns of the new focus before OnEnter runs, so a handler asking the form gets
        // the new state.
        if (TCustomForm* form = GetParentForm(this); form && form != this) form->FocusChanged(this);
        OnEnter(this);
    } else if (AEvent->type() == QEvent::FocusOut) {
        OnExit(this);
    }
    return TControl::WidgetEvent(AEvent);
}

bool TWinControl::Focused() const { return Widget()->hasFocus(); }

// One hidden or disabled ancestor is enough to refuse the focus.
bool TWinControl::CanFocus() const {
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus() {
    if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    Widget()->setFocus(Qt::OtherFocusReason);
}

void TWinControl::GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) {
    // Passes over children that belong to another owner, even though they sit in this control.
    for (TControl* c : FControls)
        if (c->Owner() == ARoot) AProc(c);
}

void TWinControl::Loaded() {
    TControl::Loaded();
    // Carries out the alignment that Realign put off while the control was loading.
    Realign();
}

void TWinControl::ChangeScale(int AMultiplier, int ADivider) {
    // Scaled margins ask for alignment one by one; holding it back keeps a pass from running over
    // children that are only partly scaled.
    DisableAlign();
    // Children go first, and each scales its own children in turn. Those with the parent's font
    // get it when the base class scales this control's font.
    for (TControl* c : FControls) c->ChangeScale(AMultiplier, ADivider);
    TControl::ChangeScale(AMultiplier, ADivider);
    EnableAlign();
}

void TWinControl::ScaleBy(int AMultiplier, int ADivider) {
    if (AMultiplier == ADivider) return;
    ChangeScale(AMultiplier, ADivider);
    // ChangeScale does not go through BoundsChanged, so the children are aligned to the new size
    // here, and then the parent is asked to place this control again.
    Realign();
    RequestAlign();
}

// [SECTION] TGraphicControl, TCustomControl

KIVO_IMPLEMENT_CLASS(TGraphicControl, "Vcl.Controls")

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}

KIVO_IMPLEMENT_CLASS(TCustomControl, "Vcl.Controls")

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}
