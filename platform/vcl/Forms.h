// Forms, frames, monitors and the screen object.
//
// A form class with a form-file text reads it in its constructor:
//     TfrmMain::TfrmMain(TComponent* AOwner) : TForm(AOwner) { InitInheritedComponent(this, TForm::ClassInfo()); }
// OnCreate is raised by AfterConstruction, which TApplication::CreateForm calls (code that creates a
// form with `new` calls it itself); OnDestroy when the form is deleted, before its components go.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "rtl/Classes.h"
#include "rtl/Types.h"
#include "vcl/Controls.h"
#include "vcl/DataModule.h"
#include "vcl/Graphics.h"
#include "vcl/Menus.h"

class TCustomForm;

// -- Monitors ---------------------------------------------------------------------------------------

// What the desktop says about one display, in desktop coordinates.
struct TMonitorInfo {
    TRect BoundsRect;
    TRect WorkareaRect;
    int PixelsPerInch = 96;
    bool Primary = false;
    bool operator==(const TMonitorInfo&) const = default;
};
using TMonitorSource = std::function<std::vector<TMonitorInfo>()>;
// Replaces where the screen learns about the displays (tests simulate several); an empty function
// restores the desktop's own list. Returns the source that was in place.
TMonitorSource SetMonitorSource(TMonitorSource ASource);

// One display.
class TMonitor : public TObject {
    KIVO_CLASS(TMonitor, TObject)
public:
    TMonitor(int AMonitorNum, const TMonitorInfo& AInfo) : FMonitorNum(AMonitorNum), FInfo(AInfo) {}
    int MonitorNum() const { return FMonitorNum; }
    bool Primary() const { return FInfo.Primary; }
    int Left() const { return FInfo.BoundsRect.Left; }
    int Top() const { return FInfo.BoundsRect.Top; }
    int Width() const { return FInfo.BoundsRect.Width(); }
    int Height() const { return FInfo.BoundsRect.Height(); }
    TRect BoundsRect() const { return FInfo.BoundsRect; }
    TRect WorkareaRect() const { return FInfo.WorkareaRect; }
    int PixelsPerInch() const { return FInfo.PixelsPerInch; }
    const TMonitorInfo& Info() const { return FInfo; }

private:
    int FMonitorNum;
    TMonitorInfo FInfo;
};

KIVO_ENUM(TMonitorDefaultTo, mdNearest, mdNull, mdPrimary)

// -- Screen -----------------------------------------------------------------------------------------

// The application's forms and data modules (in creation order; a destroyed one leaves its list),
// the displays and the active form.
class TScreen : public TComponent {
    KIVO_CLASS(TScreen, TComponent)
public:
    explicit TScreen(TComponent* AOwner);
    ~TScreen() override;

    int FormCount() const { return static_cast<int>(FForms.size()); }
    TCustomForm* Forms(int AIndex) const;
    const std::vector<TCustomForm*>& FormList() const { return FForms; }
    int CustomFormCount() const { return FormCount(); }
    TCustomForm* CustomForms(int AIndex) const { return Forms(AIndex); }
    int DataModuleCount() const { return static_cast<int>(FDataModules.size()); }
    TDataModule* DataModules(int AIndex) const;
    const std::vector<TDataModule*>& DataModuleList() const { return FDataModules; }

    // The displays, read afresh from the monitor source on each call; the objects stay the same
    // while the displays do not change.
    int MonitorCount() const;
    TMonitor* Monitors(int AIndex) const;
    TMonitor* PrimaryMonitor() const;
    // The display that shows most of the control's window (or the nearest one).
    TMonitor* MonitorFromWindow(const TControl* AControl, TMonitorDefaultTo ADefault = mdNearest) const;
    TMonitor* MonitorFromRect(const TRect& ARect, TMonitorDefaultTo ADefault = mdNearest) const;
    TMonitor* MonitorFromPoint(const TPoint& APoint, TMonitorDefaultTo ADefault = mdNearest) const;
    // Of the primary display.
    int PixelsPerInch() const;
    int Width() const;
    int Height() const;
    TRect WorkAreaRect() const;
    TRect DesktopRect() const;

    TCustomForm* ActiveForm() const { return FActiveForm; }
    TWinControl* ActiveControl() const;

    // Maintained by the forms and data modules themselves.
    void AddForm(TCustomForm* AForm);
    void RemoveForm(TCustomForm* AForm);
    void AddDataModule(TDataModule* ADataModule);
    void RemoveDataModule(TDataModule* ADataModule);
    void SetActiveForm(TCustomForm* AForm);

    TNotifyEvent OnActiveFormChange;

private:
    void RefreshMonitors() const;
    std::vector<TCustomForm*> FForms;
    std::vector<TDataModule*> FDataModules;
    mutable std::vector<std::unique_ptr<TMonitor>> FMonitors;
    TCustomForm* FActiveForm = nullptr;
};

extern TScreen* Screen;

// -- Forms ------------------------------------------------------------------------------------------

KIVO_ENUM(TWindowState, wsNormal, wsMinimized, wsMaximized)
KIVO_ENUM(TCloseAction, caNone, caHide, caFree, caMinimize)
KIVO_ENUM(TPosition, poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
          poMainFormCenter, poOwnerFormCenter)
KIVO_ENUM(TFormStyle, fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop)
KIVO_ENUM(TBorderIcon, biSystemMenu, biMinimize, biMaximize, biHelp)
using TBorderIcons = TSet<TBorderIcon>;
KIVO_EVENT_TYPE(TCloseEvent, TObject*, TCloseAction&);
KIVO_EVENT_TYPE(TCloseQueryEvent, TObject*, bool&);

// A control that scrolls its content (the base of forms and frames; scrolling itself is Qt's).
class TScrollingWinControl : public TWinControl {
    KIVO_CLASS(TScrollingWinControl, TWinControl)
public:
    explicit TScrollingWinControl(TComponent* AOwner);

protected:
    TScrollingWinControl(TComponent* AOwner, QWidget* AWidget) : TWinControl(AOwner, AWidget) {}
};

// A top-level window. Its bounds are those of its client area on the desktop: the window frame
// belongs to the desktop's window manager.
class TCustomForm : public TScrollingWinControl {
    KIVO_CLASS(TCustomForm, TScrollingWinControl)
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;

    // Raises OnCreate once (TApplication::CreateForm calls it).
    virtual void AfterConstruction();
    void BeforeDestruction() override;

    void Show();
    void Hide() { SetVisible(false); }
    // OnCloseQuery, then OnClose with caHide; caHide hides, caMinimize minimizes, caFree frees the
    // form from the message loop. Closing the main form ends the application.
    void Close();
    // Frees the form once the current event has been handled.
    void Release();
    void BringToFront();
    bool Active() const { return FActive; }

    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState AValue);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition AValue) { FPosition = AValue; }
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle AValue);
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons AValue) { FBorderIcons = AValue; }
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle AValue);
    bool Scaled() const { return FScaled; }
    void SetScaled(bool AValue) { FScaled = AValue; }
    // The density the form was designed at; a scaled form is scaled to the screen's when loaded.
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int AValue);
    // The density of the display that shows the form.
    int CurrentPPI() const;
    TMonitor* Monitor() const;
    TWinControl* ActiveControl() const { return FActiveControl; }
    // Focuses the control when the form is showing.
    void SetActiveControl(TWinControl* AValue);
    // Told by a control of the form that received the focus.
    void FocusChanged(TWinControl* AControl);
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool AValue) { FKeyPreview = AValue; }
    int TextHeight() const { return FTextHeight; }
    void SetTextHeight(int AValue) { FTextHeight = AValue; }
    bool OldCreateOrder() const { return FOldCreateOrder; }
    void SetOldCreateOrder(bool AValue) { FOldCreateOrder = AValue; }
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int AValue) { FModalResult = AValue; }

    // Runs the form's action lists (including those of its frames) for a key; true when one ran.
    bool IsShortCut(TShortCut AShortCut);
    // The form painted into a new bitmap (works for hidden forms too).
    std::unique_ptr<TBitmap> GetFormImage();

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    void SetVisible(bool AValue) override;
    void SetParent(TWinControl* AParent) override;
    void GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) override;
    void Loaded() override;
    bool WidgetEvent(QEvent* AEvent) override;
    void Notification(TComponent* AComponent, TOperation AOperation) override;

protected:
    void ApplyGeometry() override;
    void TextChanged() override;
    bool FillsBackground() const override { return true; }
    void ChangeScale(int AMultiplier, int ADivider) override;
    virtual void DoCreate();
    virtual void DoDestroy();
    virtual void Activate();
    virtual void Deactivate();

private:
    void ApplyWindowFlags();
    void ApplyWindowState();
    void PlaceForShow();
    void ShowWindow();

    TWindowState FWindowState = wsNormal;
    TPosition FPosition = poDefaultPosOnly;
    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
    TFormStyle FFormStyle = fsNormal;
    bool FScaled = true;
    int FPixelsPerInch = 96;
    TWinControl* FActiveControl = nullptr;
    bool FKeyPreview = false;
    int FTextHeight = 13;
    bool FOldCreateOrder = false;
    int FModalResult = 0;
    bool FActive = false;
    bool FCreated = false;
    bool FDestroyRaised = false;
    bool FSyncingFromWindow = false;
};

class TForm : public TCustomForm {
    KIVO_CLASS(TForm, TCustomForm)
public:
    explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
    // A blank form that reads no form text, with OnCreate already raised.
    static TForm* CreateNew(TComponent* AOwner);
};

// -- Frames -----------------------------------------------------------------------------------------

// A reusable group of controls designed like a form and embedded in forms or other frames; it owns
// its own components, so equal names may occur in several frames of one form.
class TCustomFrame : public TScrollingWinControl {
    KIVO_CLASS(TCustomFrame, TScrollingWinControl)
public:
    explicit TCustomFrame(TComponent* AOwner);
    // A frame placed on a form or another frame is embedded (csInline): form texts write it as an
    // `inline` object with its own components.
    void SetParent(TWinControl* AParent) override;
    void GetChildren(const std::function<void(TComponent*)>& AProc, TComponent* ARoot) override;
};

class TFrame : public TCustomFrame {
    KIVO_CLASS(TFrame, TCustomFrame)
public:
    explicit TFrame(TComponent* AOwner) : TCustomFrame(AOwner) {}
};
