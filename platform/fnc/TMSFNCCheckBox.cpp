/*
 * Keeps FChecked and a QCheckBox in step: the user's toggles arrive through the toggled signal,
 * and both they and code end in SetChecked.
 */
#include "fnc/TMSFNCCheckBox.h"

#include <QCheckBox>

#include "vcl/QtBridge.h"

KIVO_BEGIN_CLASS(TTMSFNCCheckBox, "VCL.TMSFNCCheckBox")
    c.Default("TabStop", true);
    KIVO_PROP(Checked).Default(false);
    KIVO_PROP(Text);
    KIVO_PROP_FIELD(OnChange);
KIVO_END_CLASS

TTMSFNCCheckBox::TTMSFNCCheckBox(TComponent* AOwner) : TTMSFNCCustomControl(AOwner, new QCheckBox) {
    QObject::connect(Box(), &QCheckBox::toggled, Widget(), [this](bool AChecked) {
        Dispatch([this, AChecked] {
            // FChecked is updated first, so that Click already finds the new state.
            SetChecked(AChecked);
            Click();
        });
    });
    SetTabStop(true);
    SetBounds(0, 0, 120, 20);
}

QCheckBox* TTMSFNCCheckBox::Box() const { return static_cast<QCheckBox*>(Widget()); }

void TTMSFNCCheckBox::SetChecked(bool AValue) {
    if (FChecked == AValue) return;
    FChecked = AValue;
    {
        // Without the blocker setChecked would emit toggled, and a change made in code would run
        // Click.
        const QSignalBlocker block(Box());
        Box()->setChecked(AValue);
    }
    if (!IsLoading()) OnChange(this);
}

void TTMSFNCCheckBox::TextChanged() {
    Box()->setText(QStr(Text()));
    TTMSFNCCustomControl::TextChanged();
}
