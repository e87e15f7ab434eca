/*
 * Wraps a QPushButton: Qt's clicked signal runs Click through Dispatch, and Click hands a modal
 * result to the parent form before the inherited Click runs.
 */
#include "fnc/TMSFNCButton.h"

#include <QPushButton>

#include "vcl/Forms.h"
#include "vcl/QtBridge.h"

KIVO_BEGIN_CLASS(TTMSFNCButton, "VCL.TMSFNCButton")
    c.Default("TabStop", true);
    KIVO_PROP(ModalResult).Default(0);
    KIVO_PROP(Text);
KIVO_END_CLASS

TTMSFNCButton::TTMSFNCButton(TComponent* AOwner) : TTMSFNCCustomControl(AOwner, new QPushButton) {
    QObject::connect(Button(), &QPushButton::clicked, Widget(), [this] { Dispatch([this] { Click(); }); });
    SetTabStop(true);
    SetBounds(0, 0, 100, 25);
}

QPushButton* TTMSFNCButton::Button() const { return static_cast<QPushButton*>(Widget()); }

void TTMSFNCButton::TextChanged() {
    Button()->setText(QStr(Text()));
    TTMSFNCCustomControl::TextChanged();
}

void TTMSFNCButton::Click() {
    // Zero means that no modal result is set, so the form is left alone.
    if (FModalResult != 0)
        if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(FModalResult);
    TTMSFNCCustomControl::Click();
}
