// What a run-time inspector asks of the desktop: catching the next click on a control of the
// program (TControlPicker), outlining a control by a frame drawn above its form without touching it
// (TControlHighlight), watching the keys typed into a control (TKeyWatch), and synthetic mouse and
// key input for programs that drive the controls (tests).
#pragma once

#include <functional>
#include <memory>

#include "rtl/Types.h"
#include "vcl/Controls.h"

class TBitmap;
class TCustomForm;

// While active, the next mouse press on a control of a form other than the ignored one is taken
// away from that control (the press and its release never reach it) and reported; Esc cancels.
class TControlPicker {
public:
    using TPicked = std::function<void(TControl* AControl)>;
    using TCancelled = std::function<void()>;

    TControlPicker();
    ~TControlPicker();

    // Starts (again); AOnPicked and AOnCancelled run through the dispatch guard, once.
    void Start(TCustomForm* AIgnoredForm, TPicked AOnPicked, TCancelled AOnCancelled);
    // Stops without reporting anything.
    void Cancel();
    bool Active() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// A translucent frameless top-level window, transparent for the mouse, that outlines a control
// where it stands on the screen. It follows the control's moves and hides when the control is
// hidden or destroyed; the control itself is never changed.
class TControlHighlight {
public:
    TControlHighlight();
    ~TControlHighlight();

    // Outlines AControl; nullptr, or a control not showing on the screen, hides the frame.
    void ShowOn(TControl* AControl);
    void Hide();
    bool Visible() const;
    // The outlined control while it lives, or nullptr.
    TControl* Target() const;
    // The frame in screen coordinates (empty when hidden).
    TRect FrameRect() const;
    // AForm's image with the frame drawn where it stands over the form (for screenshots).
    std::unique_ptr<TBitmap> FormImageWithFrame(TCustomForm* AForm) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// Reports the keys pressed in a control (virtual key codes: VK_ESCAPE, VK_RETURN ...) before the
// control handles them; a handler returning true consumes the key.
class TKeyWatch {
public:
    using TKeyHandler = std::function<bool(int AKey)>;
    TKeyWatch(TWinControl* AControl, TKeyHandler AHandler);
    ~TKeyWatch();

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// Synthetic input delivered as the desktop would deliver it (application event filters included).
namespace SyntheticInput {
// A press and release of AButton at (X, Y) of AControl's client area.
void Click(TControl* AControl, int X, int Y, TMouseButton AButton = mbLeft);
// The mouse moving to (X, Y) of AControl's client area.
void MouseMove(TControl* AControl, int X, int Y);
// A key press and release (virtual key code) sent to AControl.
void Key(TControl* AControl, int AKey);
}  // namespace SyntheticInput
