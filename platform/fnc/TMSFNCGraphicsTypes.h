// The pack's appearance objects: a fill (kind and colours) and a stroke (kind, colour and width),
// shared by every control that draws its own background or border. A change raises OnChanged so
// that the control owning the object repaints.
#pragma once

#include "rtl/Classes.h"
#include "rtl/UITypes.h"

KIVO_ENUM(TTMSFNCGraphicsFillKind, gfkNone, gfkSolid, gfkGradient)
KIVO_ENUM(TTMSFNCGraphicsStrokeKind, gskNone, gskSolid, gskDash, gskDot)

class TTMSFNCGraphicsFill : public TPersistent {
    KIVO_CLASS(TTMSFNCGraphicsFill, TPersistent)
public:
    TTMSFNCGraphicsFill() = default;
    TTMSFNCGraphicsFill(TTMSFNCGraphicsFillKind AKind, TColor AColor) : FKind(AKind), FColor(AColor) {}
    void Assign(TPersistent* ASource) override;

    TTMSFNCGraphicsFillKind Kind() const { return FKind; }
    void SetKind(TTMSFNCGraphicsFillKind AValue);
    TColor Color() const { return FColor; }
    void SetColor(TColor AValue);
    // The second colour of a gradient, from the top edge (Color) to the bottom edge (ColorTo).
    TColor ColorTo() const { return FColorTo; }
    void SetColorTo(TColor AValue);

    TNotifyEvent OnChanged;

private:
    void Changed() { OnChanged(this); }
    TTMSFNCGraphicsFillKind FKind = gfkSolid;
    TColor FColor = clWhite;
    TColor FColorTo = clWhite;
};

class TTMSFNCGraphicsStroke : public TPersistent {
    KIVO_CLASS(TTMSFNCGraphicsStroke, TPersistent)
public:
    TTMSFNCGraphicsStroke() = default;
    TTMSFNCGraphicsStroke(TTMSFNCGraphicsStrokeKind AKind, TColor AColor) : FKind(AKind), FColor(AColor) {}
    void Assign(TPersistent* ASource) override;

    TTMSFNCGraphicsStrokeKind Kind() const { return FKind; }
    void SetKind(TTMSFNCGraphicsStrokeKind AValue);
    TColor Color() const { return FColor; }
    void SetColor(TColor AValue);
    int Width() const { return FWidth; }
    void SetWidth(int AValue);

    TNotifyEvent OnChanged;

private:
    void Changed() { OnChanged(this); }
    TTMSFNCGraphicsStrokeKind FKind = gskSolid;
    TColor FColor = clGray;
    int FWidth = 1;
};
