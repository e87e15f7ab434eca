/*
 * Keeps a QToolButton in step with the speed button's own state. FDown decides and Qt's checked
 * flag follows it. A click travels from Qt's clicked signal through Dispatch to Click, which
 * applies the group rules with SetDown before the inherited Click runs.
 */
#include "vcl/Buttons.h"

#include <QToolButton>

#include "vcl/ActnList.h"
#include "vcl/QtBridge.h"

KIVO_BEGIN_CLASS(TSpeedButton, "Vcl.Buttons")
    KIVO_PROP(Action);
    KIVO_PROP(AllowAllUp).Default(false);
    KIVO_PROP(Caption);
    KIVO_PROP(Down).Default(false);
    KIVO_PROP(Flat).Default(false);
    KIVO_PROP(GroupIndex).Default(0);
KIVO_END_CLASS

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner, new QToolButton) {
    Button()->setFocusPolicy(Qt::NoFocus);
    Button()->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Qt does not emit clicked for setChecked, so SetDown cannot set off another Click.
    QObject::connect(Button(), &QToolButton::clicked, Widget(), [this] { Dispatch([this] { Click(); }); });
    SetBounds(0, 0, 23, 22);
}

QToolButton* TSpeedButton::Button() const { return static_cast<QToolButton*>(Widget()); }

void TSpeedButton::SetFlat(bool AValue) {
    FFlat = AValue;
    Button()->setAutoRaise(AValue);
}

void TSpeedButton::SetGroupIndex(int AValue) {
    FGroupIndex = AValue;
    Button()->setCheckable(AValue != 0);
    if (AValue == 0) SetDown(false);
}

void TSpeedButton::SetDown(bool AValue) {
    // Outside a group a button cannot stay down, so SetDown(true) counts as false.
    if (FGroupIndex == 0) AValue = false;
    if (FDown == AValue) return;
    FDown = AValue;
    Button()->setChecked(AValue);
    // Only a button going down releases others; one going up leaves its group alone.
    if (!AValue || !Parent()) return;
    for (TControl* c : Parent()->ControlList()) {
        auto* other = dynamic_cast<TSpeedButton*>(c);
        if (other && other != this && other->FGroupIndex == FGroupIndex && other->FDown) {
            other->FDown = false;
            other->Button()->setChecked(false);
        }
    }
}

void TSpeedButton::Click() {
    if (FGroupIndex != 0) {
        // The user's click toggled the Qt button; the group rules decide.
        if (FDown && FAllowAllUp)
            SetDown(false);
        else {
            // Example: in group 1 the button is down and AllowAllUp is off. The click has
            // unchecked the Qt button, but FDown is still true, so SetDown(true) alone would
            // return early and leave it looking up. Clearing FDown first forces setChecked(true).
            FDown = false;
            SetDown(true);
        }
    }
    TGraphicControl::Click();
}

void TSpeedButton::TextChanged() {
    Button()->setText(QStr(Caption()));
    TGraphicControl::TextChanged();
}

void TSpeedButton::EnabledChanged() { Button()->setEnabled(Enabled()); }
