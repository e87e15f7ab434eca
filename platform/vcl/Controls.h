// Controls: TControl (a visual component with bounds, alignment, font and colour), TWinControl (a
// control that holds other controls and lays them out), TGraphicControl and TCustomControl.
//
// Each control owns the Qt widget that draws it; system code never sees the widget. Alignment is
// ours, not Qt's: inside the parent's client area, top-aligned controls first, then bottom, left
// and right, each group in the order the controls joined the parent, then client; margins count
// when AlignWithMargins is set. Children are freed by their owner, never by Qt: a parent that goes
// first detaches the widgets of its remaining children.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rtl/Classes.h"
#include "rtl/Types.h"
#include "vcl/Graphics.h"

class QWidget;
class QEvent;
class TWidgetBridge;
class TControl;
class TWinControl;
class TPopupMenu;
class TBasicAction;
class TCustomForm;

KIVO_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom)
KIVO_ENUM(TAnchorKind, akLeft, akTop, akRight, akBottom)
using TAnchors = TSet<TAnchorKind>;
KIVO_ENUM(TMouseButton, mbLeft, mbRight, mbMiddle)
KIVO_ENUM(TShiftStateItem, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble)
using TShiftState = TSet<TShiftStateItem>;
KIVO_ENUM(TAlignment, taLeftJustify, taRightJustify, taCenter)
KIVO_ENUM(TVerticalAlignment, taAlignTop, taAlignBottom, taVerticalCenter)
KIVO_ENUM(TBevelCut, bvNone, bvLowered, bvRaised, bvSpace)
KIVO_ENUM(TFormBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin)
// The border of a control: the first two values of the form's border styles.
using TBorderStyle = TFormBorderStyle;
const TTypeInfo* BorderStyleTypeInfo();
KIVO_ENUM(TControlStyleFlag, csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque,
          csDoubleClicks, csFixedWidth, csFixedHeight, csReplicatable, csActionClient, csParentBackground)
using TControlStyle = TSet<TControlStyleFlag>;

KIVO_EVENT_TYPE(TMouseEvent, TObject*, TMouseButton, TShiftState, int, int);
KIVO_EVENT_TYPE(TMouseMoveEvent, TObject*, TShiftState, int, int);

constexpr TAnchors AnchorsDefault{akLeft, akTop};

// Space kept around a control that aligns with margins; each side 3 pixels by default.
class TMargins : public TPersistent {
    KIVO_CLASS(TMargins, TPersistent)
public:
    explicit TMargins(TControl* AControl = nullptr) : FControl(AControl) {}
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Right() const { return FRight; }
    int Bottom() const { return FBottom; }
    void SetLeft(int AValue) { SetBounds(AValue, FTop, FRight, FBottom); }
    void SetTop(int AValue) { SetBounds(FLeft, AValue, FRight, FBottom); }
    void SetRight(int AValue) { SetBounds(FLeft, FTop, AValue, FBottom); }
    void SetBottom(int AValue) { SetBounds(FLeft, FTop, FRight, AValue); }
    void SetBounds(int ALeft, int ATop, int ARight, int ABottom);
    void Assign(TPersistent* ASource) override;
    TPersistent* GetOwner() const override;

private:
    TControl* FControl;
    int FLeft = 3;
    int FTop = 3;
    int FRight = 3;
    int FBottom = 3;
};

class TControl : public TComponent {
    KIVO_CLASS(TControl, TComponent)
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    // -- parent
    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);
    bool HasParent() const override { return FParent != nullptr; }
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* AParent) override;
    // A walk over many components asks each for its parent; this asks the processor for the parent
    // link of a component to come. It reads nothing, so a component that is not a control is fine.
    static void PrefetchParentLink(const TComponent* AComponent);

    // -- bounds (relative to the parent's client area; a form's to the desktop)
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int AValue) { SetBounds(AValue, FTop, FWidth, FHeight); }
    void SetTop(int AValue) { SetBounds(FLeft, AValue, FWidth, FHeight); }
    void SetWidth(int AValue) { SetBounds(FLeft, FTop, AValue, FHeight); }
    void SetHeight(int AValue) { SetBounds(FLeft, FTop, FWidth, AValue); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    TPoint TopLeft() const { return {FLeft, FTop}; }
    void SetBoundsRect(const TRect& ARect) { SetBounds(ARect.Left, ARect.Top, ARect.Width(), ARect.Height()); }
    // The inner area in the control's own coordinates (a border takes its share).
    virtual TRect ClientRect() const;
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }
    void SetClientWidth(int AValue) { SetWidth(FWidth - ClientWidth() + AValue); }
    void SetClientHeight(int AValue) { SetHeight(FHeight - ClientHeight() + AValue); }
    TPoint ClientToScreen(const TPoint& APoint) const;
    TPoint ScreenToClient(const TPoint& APoint) const;

    // -- alignment
    TAlign Align() const { return FAlign; }
    virtual void SetAlign(TAlign AValue);
    bool AlignWithMargins() const { return FAlignWithMargins; }
    void SetAlignWithMargins(bool AValue);
    TMargins* Margins() const { return FMargins.get(); }
    void SetMargins(TMargins* AValue) { FMargins->Assign(AValue); }
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors AValue);
    // Tells the parent to lay out its children again (nothing while loading).
    void RequestAlign();

    // -- state
    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool AValue);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible here and in every parent up to a visible form.
    bool Showing() const;
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool AValue);
    const std::string& Caption() const { return FText; }
    void SetCaption(const std::string& AValue) { SetText(AValue); }
    virtual std::string Text() const { return FText; }
    virtual void SetText(const std::string& AValue);
    TColor Color() const { return FColor; }
    void SetColor(TColor AValue);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool AValue);
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* AValue) { FFont->Assign(AValue); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool AValue);
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& AValue);
    // The hint setting in effect (the parent's while ParentShowHint is set).
    bool ShowHint() const { return EffectiveShowHint(); }
    void SetShowHint(bool AValue);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool AValue);
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* AValue);
    // The action whose caption, hint, enabled and visible state the control follows and which a click
    // executes when OnClick is not set.
    TBasicAction* Action() const { return FAction; }
    void SetAction(TBasicAction* AValue);
    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle AValue) { FControlStyle = AValue; }

    // -- actions
    virtual void Click();
    void BringToFront();
    void SendToBack();
    void Invalidate();
    void Repaint();
    void Refresh() { Repaint(); }
    // Scales bounds, margins and an own font by AMultiplier / ADivider.
    virtual void ScaleBy(int AMultiplier, int ADivider);

    void SetName(const std::string& ANewName) override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation AOperation) override;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnResize;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

    // -- platform: the widget that draws the control, and the events Qt delivers for it
    QWidget* Widget() const { return FWidget; }
    // Returns true when the event is consumed. Never called while the control is being destroyed.
    virtual bool WidgetEvent(QEvent* AEvent);
    // Entry from the event bridge: WidgetEvent through SafeDispatch.
    bool DeliverWidgetEvent(QEvent* AEvent);
    // Follows the action's properties (called by the action when it changes).
    virtual void ActionChanged();
    // Re-reads font and colour from the parent where the control follows it.
    void ParentFontChanged();
    void ParentColorChanged();

protected:
    // AWidget becomes the control's: it is deleted with the control.
    TControl(TComponent* AOwner, QWidget* AWidget);

    // The initial visibility of a class (forms start hidden).
    void InitVisible(bool AValue) { FVisible = AValue; }
    // Runs AHandler through SafeDispatch unless the control is going away; for Qt signal handlers.
    void Dispatch(const std::function<void()>& AHandler);
    // Sends the events of a further widget (a scroll area's viewport) to WidgetEvent as well.
    void WatchWidget(QWidget* AWidget);
    virtual void Resize() { OnResize(this); }
    virtual void BoundsChanged(bool ASized);
    // Size from content (labels); called when text or font change.
    virtual void AdjustSize() {}
    virtual bool AutoSizeEnabled() const { return false; }
    virtual void FontChanged();
    virtual void ColorChanged();
    virtual void TextChanged();
    virtual void EnabledChanged();
    virtual void VisibleChanged();
    // Whether the control paints its own background in Color.
    virtual bool FillsBackground() const { return false; }
    // Placing the widget: inside the parent's client area, or on the desktop for a window.
    virtual void ApplyGeometry();
    virtual void ApplyVisibility();
    void ApplyColors();
    // Plain mouse clicks (press and release inside) raise Click unless the widget reports clicks itself.
    virtual bool ClicksFromMouse() const { return true; }
    virtual void ChangeScale(int AMultiplier, int ADivider);

    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};

private:
    friend class TWinControl;
    friend class TMargins;
    void MarginsChanged();
    void ApplyHint();
    void SetParentInternal(TWinControl* AParent);
    void FontObjectChanged();
    bool EffectiveShowHint() const;

    QWidget* FWidget;
    TWidgetBridge* FBridge;  // a child of the widget, so it lives as long as the widget
    int FDispatchDepth = 0;  // > 0 while Qt is inside one of our handlers for this widget
    TWinControl* FParent = nullptr;
    TAlign FAlign = alNone;
    bool FAlignWithMargins = false;
    std::unique_ptr<TMargins> FMargins;
    TAnchors FAnchors = AnchorsDefault;
    bool FVisible = true;
    bool FEnabled = true;
    std::string FText;
    TColor FColor = clWindow;
    bool FParentColor = false;
    std::unique_ptr<TFont> FFont;
    bool FParentFont = true;
    bool FSyncingFont = false;
    std::string FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    TPopupMenu* FPopupMenu = nullptr;
    TBasicAction* FAction = nullptr;
    bool FMousePressed = false;
};

// A control that can hold other controls and receive the keyboard focus.
class TWinControl : public TControl {
    KIVO_CLASS(TWinControl, TControl)
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int AIndex) const;
    const std::vector<TControl*>& ControlList() const { return FControls; }
    bool ContainsControl(const TControl* AControl) const;  // anywhere below
    TControl* FindChildControl(std::string_view AName) const;

    // Lays the aligned children out again; postponed while loading or while alignment is disabled.
    void Realign();
    void DisableAlign() { ++FAlignDisabled; }
    void EnableAlign();
    bool AlignDisabled() const { return FAlignDisabled > 0; }
    bool Aligning() const { return FAligning > 0; }

    bool ParentBackground() const { return FParentBackground; }
    void SetParentBackground(bool AValue);
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int AValue) { FTabOrder = AValue; }
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool AValue) { FTabStop = AValue; }
    bool DoubleBuffered() const { return FDoubleBuffered; }
    void SetDoubleBuffered(bool AValue) { FDoubleBuffered = AValue; }
    bool Focused() const;
    virtual bool CanFocus() const;
    void SetFocus();
    // True when every child's place comes from this control (a grid panel), not only aligned ones'.
    virtual bool PositionsEveryChild() const { return false; }

    TRect ClientRect() const override;
    bool WidgetEvent(QEvent* AEvent) override;
    void GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) override;
    void Loaded() override;
    void ScaleBy(int AMultiplier, int ADivider) override;

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

protected:
    TWinControl(TComponent* AOwner, QWidget* AWidget);

    // Width of the border drawn outside the client area, on each side.
    virtual int BorderInset() const { return 0; }
    // Narrows the client area to where aligned children go (bevels, tabs).
    virtual void AdjustClientRect(TRect& ARect) const { (void)ARect; }
    // Positions the children inside ARect, which shrinks as aligned children take their share.
    virtual void AlignControls(TRect& ARect);
    // Position of an alCustom child; the default leaves it where it is.
    virtual void CustomAlignPosition(TControl* AControl, TRect& ARect) { (void)AControl, (void)ARect; }
    virtual void ControlInserted(TControl* AControl) { (void)AControl; }
    virtual void ControlRemoved(TControl* AControl) { (void)AControl; }
    void BoundsChanged(bool ASized) override;
    void FontChanged() override;
    void ColorChanged() override;
    bool FillsBackground() const override { return !FParentBackground; }
    void ChangeScale(int AMultiplier, int ADivider) override;
    // Places a child's widget for its bounds inside this control's client area.
    void PlaceChild(TControl* AControl);
    void AlignOne(TControl* AControl, TAlign AAlign, TRect& ARect);

private:
    friend class TControl;
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);

    std::vector<TControl*> FControls;
    int FAlignDisabled = 0;
    int FAligning = 0;
    bool FRealignPending = false;
    bool FParentBackground = true;
    int FTabOrder = -1;
    bool FTabStop = false;
    bool FDoubleBuffered = false;
};

// A control without children of its own that paints itself (labels, speed buttons, splitters).
class TGraphicControl : public TControl {
    KIVO_CLASS(TGraphicControl, TControl)
public:
    explicit TGraphicControl(TComponent* AOwner);

protected:
    TGraphicControl(TComponent* AOwner, QWidget* AWidget) : TControl(AOwner, AWidget) {}
};

// A windowed control that paints itself on its canvas (panels).
class TCustomControl : public TWinControl {
    KIVO_CLASS(TCustomControl, TWinControl)
public:
    explicit TCustomControl(TComponent* AOwner);

protected:
    TCustomControl(TComponent* AOwner, QWidget* AWidget) : TWinControl(AOwner, AWidget) {}
};

// The form that contains the control, or nullptr.
TCustomForm* GetParentForm(const TControl* AControl);
