// Index: [SECTION] Properties  [SECTION] Execute and the seam  [SECTION] The dialog's window
#include "fnc/TMSFNCTaskDialog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "fnc/TMSFNCButton.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

// [SECTION] Properties

KIVO_BEGIN_CLASS(TTMSFNCTaskDialog, "VCL.TMSFNCTaskDialog")
    KIVO_PROP(CommonButtons).Default(TTMSFNCTaskDialogCommonButtons{tcbOk}.Bits());
    KIVO_PROP(Content);
    KIVO_PROP(InputControl);
    KIVO_PROP(InputText);
    KIVO_PROP(InputType).Default(titNone);
    KIVO_PROP(Instruction);
    KIVO_PROP(MinDialogWidth).Default(350);
    KIVO_PROP(Title);
    KIVO_PROP_FIELD(OnDialogClosed);
    KIVO_PROP_FIELD(OnDialogResult);
KIVO_END_CLASS

namespace {
// Converts a length given at 96 pixels per inch to the target density, rounded to the nearest
// pixel: 15 at 120 gives 18.75, so 19.
int Scaled(int AValue, int APPI) { return static_cast<int>(std::lround(AValue * APPI / 96.0)); }

// One handler is shared by every dialog. It is created on first use and starts empty, which makes
// Execute open the real window.
TTMSFNCTaskDialogHandler& Handler() {
    static TTMSFNCTaskDialogHandler handler;
    return handler;
}
}  // namespace

TTMSFNCTaskDialog::TTMSFNCTaskDialog(TComponent* AOwner) : TComponent(AOwner) {}

// Clearing the control withdraws the free notification, so the control does not later notify a
// destroyed dialog.
TTMSFNCTaskDialog::~TTMSFNCTaskDialog() { SetInputControl(nullptr); }

void TTMSFNCTaskDialog::SetInputControl(TControl* AValue) {
    if (FInputControl == AValue) return;
    if (FInputControl) FInputControl->RemoveFreeNotification(this);
    FInputControl = AValue;
    if (!FInputControl) return;
    FInputControl->FreeNotification(this);
    // The control belongs in the dialog: it does not show where its owner put it.
    if (!IsLoading()) FInputControl->Hide();
}

void TTMSFNCTaskDialog::Loaded() {
    TComponent::Loaded();
    // SetInputControl skips hiding while properties are still loading, so it is done here.
    if (FInputControl) FInputControl->Hide();
}

void TTMSFNCTaskDialog::Notification(TComponent* AComponent, TOperation AOperation) {
    TComponent::Notification(AComponent, AOperation);
    // The control can be destroyed while the dialog is open. Clearing the taken flag with the
    // pointers turns the later RestoreInputControl into a no-op.
    if (AOperation == opRemove && AComponent == FInputControl) {
        FInputControl = nullptr;
        FInputParent = nullptr;
        FInputTaken = false;
    }
}

// Rescales the stored width from the current density to the new one: 350 at 96 becomes 525 at 144.
// Zero, negative or unchanged densities are ignored.
void TTMSFNCTaskDialog::ScaleForPPI(int APPI) {
    if (APPI <= 0 || APPI == FPixelsPerInch) return;
    FMinDialogWidth = static_cast<int>(std::lround(FMinDialogWidth * double(APPI) / FPixelsPerInch));
    FPixelsPerInch = APPI;
}

// [SECTION] Execute and the seam

TTMSFNCTaskDialogHandler TTMSFNCTaskDialog::SetExecuteHandler(TTMSFNCTaskDialogHandler AHandler) {
    // The old handler is moved out before the new one replaces it, so a caller can put it back
    // afterwards. Passing an empty handler brings back the desktop window.
    TTMSFNCTaskDialogHandler previous = std::move(Handler());
    Handler() = std::move(AHandler);
    return previous;
}

int TTMSFNCTaskDialog::Execute() {
    FModalResult = Handler() ? Handler()(this) : ShowOnDesktop();
    // FModalResult is already stored when the events run, and the result event comes before the
    // closed event.
    OnDialogResult(this, FModalResult);
    OnDialogClosed(this);
    return FModalResult;
}

int TTMSFNCTaskDialog::ShowOnDesktop() {
    std::unique_ptr<TForm> form = CreateDialogForm();
    // Declared after the form, so it is destroyed first: the input control leaves the form before
    // the form is deleted, also when an exception ends the loop.
    struct TRestore {
        TTMSFNCTaskDialog* Dialog;
        ~TRestore() { Dialog->RestoreInputControl(); }
    } restore{this};
    form->Widget()->setWindowModality(Qt::ApplicationModal);
    // The loop below runs only while the result is mrNone, so it must be reset before the window
    // shows.
    form->SetModalResult(mrNone);
    form->Show();
    // A button with a modal result ends the dialog; closing the window cancels it.
    while (form->ModalResult() == mrNone && form->Visible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const int result = form->ModalResult() != mrNone ? form->ModalResult() : mrCancel;
    // The edit exists only for titEdit; otherwise the lookup yields null and FInputText stays as
    // it was. The text is copied whichever way the dialog ended, including cancel.
    if (auto* edit = dynamic_cast<TEdit*>(form->FindComponent("InputEdit"))) FInputText = edit->Text();
    form->Hide();
    return result;
}

// [SECTION] The dialog's window

std::unique_ptr<TForm> TTMSFNCTaskDialog::CreateDialogForm() {
    std::unique_ptr<TForm> form(TForm::CreateNew(nullptr));
    const int ppi = FPixelsPerInch;
    const int margin = Scaled(12, ppi);
    form->SetCaption(FTitle.empty() ? Application->Title() : FTitle);
    form->SetBorderStyle(bsDialog);
    form->Font()->SetHeight(-Scaled(12, ppi));

    // Already in pixels of the current density through ScaleForPPI, so it must not go through
    // Scaled again.
    int contentWidth = FMinDialogWidth;
    if (FInputType == titCustom && FInputControl) contentWidth = std::max(contentWidth, FInputControl->Width());
    int y = margin;
    auto addLabel = [&](const std::string& AName, const std::string& AText, bool AInstruction) {
        auto* label = new TLabel(form.get());
        label->SetName(AName);
        label->SetParent(form.get());
        if (AInstruction) {
            label->Font()->SetHeight(-Scaled(15, ppi));
            label->Font()->SetColor(RGB(0x1E, 0x39, 0x8C));
        }
        label->SetWordWrap(true);
        // The height starts at 0 and is read back only after the caption is set, so y advances by
        // the height of the wrapped text.
        label->SetBounds(margin, y, contentWidth, 0);
        label->SetCaption(AText);
        y += label->Height() + margin;
    };
    if (!FInstruction.empty()) addLabel("InstructionLabel", FInstruction, true);
    if (!FContent.empty()) addLabel("ContentLabel", FContent, false);

    if (FInputType == titEdit) {
        auto* edit = new TEdit(form.get());
        edit->SetName("InputEdit");
        edit->SetParent(form.get());
        edit->SetBounds(margin, y, contentWidth, Scaled(24, ppi));
        edit->SetText(FInputText);
        y += edit->Height() + margin;
    } else if (FInputType == titCustom && FInputControl) {
        // Remembers where the control lived for RestoreInputControl. The object id is kept beside
        // the pointer because the pointer alone cannot tell whether the parent still exists.
        FInputParent = FInputControl->Parent();
        FInputParentId = FInputParent ? FInputParent->ObjectId() : 0;
        FInputAlign = FInputControl->Align();
        FInputBounds = FInputControl->BoundsRect();
        FInputTaken = true;
        // Alignment is dropped first, so the form's layout does not override the bounds set below.
        FInputControl->SetAlign(alNone);
        FInputControl->SetParent(form.get());
        FInputControl->SetBounds(margin, y, contentWidth, FInputControl->Height());
        FInputControl->Show();
        y += FInputControl->Height() + margin;
    }

    // The common buttons, right-aligned, in the classic order.
    static const std::pair<TTMSFNCTaskDialogCommonButton, std::pair<const char*, int>> kButtons[] = {
        {tcbYes, {"Yes", mrYes}}, {tcbNo, {"No", mrNo}},       {tcbOk, {"OK", mrOk}},
        {tcbCancel, {"Cancel", mrCancel}}, {tcbRetry, {"Retry", mrRetry}}, {tcbClose, {"Close", mrClose}}};
    std::vector<TTMSFNCButton*> buttons;
    for (const auto& [kind, caption] : kButtons) {
        if (!FCommonButtons.Contains(kind)) continue;
        auto* button = new TTMSFNCButton(form.get());
        button->SetName(std::string(caption.first) + "Button");
        button->SetParent(form.get());
        button->SetText(caption.first);
        button->SetModalResult(caption.second);
        buttons.push_back(button);
    }
    const int buttonWidth = Scaled(80, ppi), buttonHeight = Scaled(26, ppi), gap = Scaled(6, ppi);
    int x = margin + contentWidth;
    // Placed from the last button leftwards, which keeps the table's order on screen. At 96 pixels
    // per inch with content 350 wide, x starts at 362, the last button sits at 282 and the one
    // before it at 196.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        x -= buttonWidth;
        (*it)->SetBounds(x, y, buttonWidth, buttonHeight);
        x -= gap;
    }
    // Without buttons, y already ends with the margin below the last element.
    if (!buttons.empty()) y += buttonHeight + margin;
    form->SetClientWidth(contentWidth + 2 * margin);
    form->SetClientHeight(y);
    return form;
}

void TTMSFNCTaskDialog::RestoreInputControl() {
    if (!FInputTaken || !FInputControl) return;
    FInputTaken = false;
    FInputControl->Hide();
    // The parent may have gone while the dialog was open.
    FInputControl->SetParent(FInputParent && ObjectRegistry::IsAlive(FInputParentId, FInputParent) ? FInputParent : nullptr);
    // The saved bounds are relative to the old parent, so they follow SetParent; the alignment
    // comes last, once the control is back in place.
    FInputControl->SetBoundsRect(FInputBounds);
    FInputControl->SetAlign(FInputAlign);
    FInputParent = nullptr;
}
