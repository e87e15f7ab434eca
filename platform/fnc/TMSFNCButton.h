// The pack's push button: a caption (Text) and a click; a click with a modal result set closes the
// modal form that holds the button with that result.
#pragma once

#include "fnc/TMSFNCCustomControl.h"

class QPushButton;

class TTMSFNCButton : public TTMSFNCCustomControl {
    KIVO_CLASS(TTMSFNCButton, TTMSFNCCustomControl)
public:
    explicit TTMSFNCButton(TComponent* AOwner);

    int ModalResult() const { return FModalResult; }
    void SetModalResult(int AValue) { FModalResult = AValue; }
    void Click() override;

protected:
    void TextChanged() override;
    bool ClicksFromMouse() const override { return false; }

private:
    QPushButton* Button() const;
    int FModalResult = 0;
};
