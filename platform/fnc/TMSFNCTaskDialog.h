// The pack's task dialog: a modal dialog with a title, an instruction, a content text, an input
// (an edit, or any control of the program: the custom input) and a row of common buttons.
// Execute shows it through a replaceable seam (tests answer it), then raises OnDialogResult with
// the modal result and OnDialogClosed. A custom input control lives in the dialog while it shows;
// otherwise it is kept hidden.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "rtl/Classes.h"
#include "vcl/Controls.h"

class TForm;

// Results of modal dialogs.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrRetry = 4;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrClose = 8;

KIVO_ENUM(TTMSFNCTaskDialogInputType, titNone, titEdit, titCustom)
KIVO_ENUM(TTMSFNCTaskDialogCommonButton, tcbOk, tcbYes, tcbNo, tcbCancel, tcbRetry, tcbClose)
using TTMSFNCTaskDialogCommonButtons = TSet<TTMSFNCTaskDialogCommonButton>;
KIVO_EVENT_TYPE(TTMSFNCTaskDialogResultEvent, TObject*, int);

class TTMSFNCTaskDialog;
// Shows the dialog modally and answers its modal result (mrCancel when it was closed otherwise).
using TTMSFNCTaskDialogHandler = std::function<int(TTMSFNCTaskDialog* ADialog)>;

class TTMSFNCTaskDialog : public TComponent {
    KIVO_CLASS(TTMSFNCTaskDialog, TComponent)
public:
    explicit TTMSFNCTaskDialog(TComponent* AOwner);
    ~TTMSFNCTaskDialog() override;

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& AValue) { FTitle = AValue; }
    const std::string& Instruction() const { return FInstruction; }
    void SetInstruction(const std::string& AValue) { FInstruction = AValue; }
    const std::string& Content() const { return FContent; }
    void SetContent(const std::string& AValue) { FContent = AValue; }
    TTMSFNCTaskDialogInputType InputType() const { return FInputType; }
    void SetInputType(TTMSFNCTaskDialogInputType AValue) { FInputType = AValue; }
    // The edit's text (titEdit), before and after the dialog.
    const std::string& InputText() const { return FInputText; }
    void SetInputText(const std::string& AValue) { FInputText = AValue; }
    // The program's control shown as the input (titCustom); not owned.
    TControl* InputControl() const { return FInputControl; }
    void SetInputControl(TControl* AValue);
    TTMSFNCTaskDialogCommonButtons CommonButtons() const { return FCommonButtons; }
    void SetCommonButtons(TTMSFNCTaskDialogCommonButtons AValue) { FCommonButtons = AValue; }
    // The narrowest the dialog's content area gets, in pixels at the dialog's density.
    int MinDialogWidth() const { return FMinDialogWidth; }
    void SetMinDialogWidth(int AValue) { FMinDialogWidth = AValue > 0 ? AValue : 1; }
    // The density the dialog is laid out for; ScaleForPPI rescales its sizes to APPI.
    int PixelsPerInch() const { return FPixelsPerInch; }
    void ScaleForPPI(int APPI);
    // The result of the last Execute (mrNone before the first).
    int ModalResult() const { return FModalResult; }

    // Shows the dialog; answers the modal result after raising OnDialogResult and OnDialogClosed.
    int Execute();
    // Builds the dialog's window without showing it (the desktop seam shows it; tests look at it).
    // The custom input control is moved into it until RestoreInputControl.
    std::unique_ptr<TForm> CreateDialogForm();
    void RestoreInputControl();

    // Replaces how the dialog is shown (an empty handler restores the desktop's); returns the one in place.
    static TTMSFNCTaskDialogHandler SetExecuteHandler(TTMSFNCTaskDialogHandler AHandler);

    TTMSFNCTaskDialogResultEvent OnDialogResult;
    TNotifyEvent OnDialogClosed;

    void Notification(TComponent* AComponent, TOperation AOperation) override;
    void Loaded() override;

private:
    int ShowOnDesktop();
    std::string FTitle;
    std::string FInstruction;
    std::string FContent;
    TTMSFNCTaskDialogInputType FInputType = titNone;
    std::string FInputText;
    TControl* FInputControl = nullptr;
    TTMSFNCTaskDialogCommonButtons FCommonButtons{tcbOk};
    int FMinDialogWidth = 350;
    int FPixelsPerInch = 96;
    int FModalResult = mrNone;
    // Where the input control was before the dialog took it.
    TWinControl* FInputParent = nullptr;
    int32_t FInputParentId = 0;
    TAlign FInputAlign = alNone;
    TRect FInputBounds;
    bool FInputTaken = false;
};
