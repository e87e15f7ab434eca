/*
 * Holds the values of a fill and a stroke and reports their changes. The setters ignore a value
 * that is already set and otherwise end in Changed, which raises OnChanged.
 */
#include "fnc/TMSFNCGraphicsTypes.h"

#include <algorithm>

KIVO_BEGIN_CLASS(TTMSFNCGraphicsFill, "VCL.TMSFNCGraphicsTypes")
    KIVO_PROP(Color).Default(clWhite);
    KIVO_PROP(ColorTo).Default(clWhite);
    KIVO_PROP(Kind).Default(gfkSolid);
KIVO_END_CLASS

KIVO_BEGIN_CLASS(TTMSFNCGraphicsStroke, "VCL.TMSFNCGraphicsTypes")
    KIVO_PROP(Color).Default(clGray);
    KIVO_PROP(Kind).Default(gskSolid);
    KIVO_PROP(Width).Default(1);
KIVO_END_CLASS

void TTMSFNCGraphicsFill::Assign(TPersistent* ASource) {
    // The fields are copied directly and not through the setters, so the owner gets one OnChanged
    // for the whole copy. It is raised even when the values were equal.
    if (auto* other = dynamic_cast<TTMSFNCGraphicsFill*>(ASource)) {
        FKind = other->FKind;
        FColor = other->FColor;
        FColorTo = other->FColorTo;
        Changed();
        return;
    }
    // A source of another type is left to the base class.
    TPersistent::Assign(ASource);
}

void TTMSFNCGraphicsFill::SetKind(TTMSFNCGraphicsFillKind AValue) {
    if (FKind == AValue) return;
    FKind = AValue;
    Changed();
}

void TTMSFNCGraphicsFill::SetColor(TColor AValue) {
    if (FColor == AValue) return;
    FColor = AValue;
    Changed();
}

void TTMSFNCGraphicsFill::SetColorTo(TColor AValue) {
    if (FColorTo == AValue) return;
    FColorTo = AValue;
    Changed();
}

void TTMSFNCGraphicsStroke::Assign(TPersistent* ASource) {
    if (auto* other = dynamic_cast<TTMSFNCGraphicsStroke*>(ASource)) {
        FKind = other->FKind;
        FColor = other->FColor;
        FWidth = other->FWidth;
        Changed();
        return;
    }
    TPersistent::Assign(ASource);
}

void TTMSFNCGraphicsStroke::SetKind(TTMSFNCGraphicsStrokeKind AValue) {
    if (FKind == AValue) return;
    FKind = AValue;
    Changed();
}

void TTMSFNCGraphicsStroke::SetColor(TColor AValue) {
    if (FColor == AValue) return;
    FColor = AValue;
    Changed();
}

void TTMSFNCGraphicsStroke::SetWidth(int AValue) {
    // The limit comes before the comparison: setting -3 on a stroke of width 0 is no change and
    // raises nothing.
    AValue = std::max(0, AValue);
    if (FWidth == AValue) return;
    FWidth = AValue;
    Changed();
}
