// The pack's image control: shows a bitmap at its own size (centred or at the top left), or
// stretched to fit while keeping its proportions. With AutoSize the control takes the picture's size.
#pragma once

#include <memory>

#include "fnc/TMSFNCBitmap.h"
#include "fnc/TMSFNCCustomControl.h"
#include "fnc/TMSFNCGraphicsTypes.h"

class QImage;

class TTMSFNCImage : public TTMSFNCCustomControl {
    KIVO_CLASS(TTMSFNCImage, TTMSFNCCustomControl)
public:
    explicit TTMSFNCImage(TComponent* AOwner);
    ~TTMSFNCImage() override;

    TTMSFNCBitmap* Bitmap() const { return FBitmap.get(); }
    void SetBitmap(TTMSFNCBitmap* AValue);
    bool Center() const { return FCenter; }
    void SetCenter(bool AValue);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool AValue);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool AValue);
    TTMSFNCGraphicsFill* Fill() const { return FFill.get(); }
    void SetFill(TTMSFNCGraphicsFill* AValue) { FFill->Assign(AValue); }
    // Where the picture is drawn, in the control's coordinates (empty without a picture).
    TRect PictureRect() const;

    bool WidgetEvent(QEvent* AEvent) override;
    void Loaded() override;
    bool IsAppearanceProperty(std::string_view APropName) const override;

private:
    void PictureChanged();
    const QImage& DecodedImage() const;
    mutable std::unique_ptr<QImage> FCache;
    mutable const void* FCacheData = nullptr;
    mutable uint64_t FCacheSample = 0;
    std::unique_ptr<TTMSFNCBitmap> FBitmap;
    std::unique_ptr<TTMSFNCGraphicsFill> FFill;
    bool FCenter = false;
    bool FAutoSize = false;
    bool FStretch = false;
};
