// The pack's check box: a caption (Text) beside a tick box. OnChange follows every change of
// Checked, by the user or by code (not while the form is being read).
#pragma once

#include "fnc/TMSFNCCustomControl.h"

class QCheckBox;

class TTMSFNCCheckBox : public TTMSFNCCustomControl {
    KIVO_CLASS(TTMSFNCCheckBox, TTMSFNCCustomControl)
public:
    explicit TTMSFNCCheckBox(TComponent* AOwner);

    bool Checked() const { return FChecked; }
    void SetChecked(bool AValue);

    TNotifyEvent OnChange;

protected:
    void TextChanged() override;
    bool ClicksFromMouse() const override { return false; }

private:
    QCheckBox* Box() const;
    bool FChecked = false;
};
