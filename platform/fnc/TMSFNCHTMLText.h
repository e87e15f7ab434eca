// The pack's mark-up text control: a text in the display mark-up (FONT, B, BR ...) drawn inside the
// control, aligned and wrapped. It may hold other controls (a caption bar with a check box).
#pragma once

#include <memory>
#include <string>

#include "fnc/TMSFNCCustomControl.h"

class TTMSFNCMarkupRender;

KIVO_ENUM(TTMSFNCGraphicsTextAlign, gtaCenter, gtaLeading, gtaTrailing)

class TTMSFNCHTMLText : public TTMSFNCCustomControl {
    KIVO_CLASS(TTMSFNCHTMLText, TTMSFNCCustomControl)
public:
    explicit TTMSFNCHTMLText(TComponent* AOwner);
    ~TTMSFNCHTMLText() override;

    TTMSFNCGraphicsTextAlign HorizontalTextAlign() const { return FHorizontalTextAlign; }
    void SetHorizontalTextAlign(TTMSFNCGraphicsTextAlign AValue);
    TTMSFNCGraphicsTextAlign VerticalTextAlign() const { return FVerticalTextAlign; }
    void SetVerticalTextAlign(TTMSFNCGraphicsTextAlign AValue);
    bool WordWrapping() const { return FWordWrapping; }
    void SetWordWrapping(bool AValue);
    // The text as a reader sees it (tags removed, entities decoded).
    std::string PlainText() const;

    bool WidgetEvent(QEvent* AEvent) override;

protected:
    void TextChanged() override;

private:
    void Paint();
    std::unique_ptr<TTMSFNCMarkupRender> FRender;
    TTMSFNCGraphicsTextAlign FHorizontalTextAlign = gtaLeading;
    TTMSFNCGraphicsTextAlign FVerticalTextAlign = gtaCenter;
    bool FWordWrapping = true;
};
