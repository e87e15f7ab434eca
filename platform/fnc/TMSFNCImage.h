// The pack's image control: shows a bitmap at its own size (centred or at the top left), or
// stretched to fit while keeping its proportions. With AutoSize the control takes the picture's size.
// Marks are outlines drawn over the picture (highlighted regions), given in the picture's own pixels
// so that they follow it wherever and at whatever scale it is drawn.
#pragma once

#include <memory>
#include <vector>

#include "fnc/TMSFNCBitmap.h"
#include "fnc/TMSFNCCustomControl.h"
#include "fnc/TMSFNCGraphicsTypes.h"
#include "rtl/RectF.h"

class QImage;

struct TTMSFNCImageMark {
    TRectF Rect;  // in picture pixels; a rectangle with negative width or height is normalised
    TColor Color = clRed;
    int Width = 2;  // of the outline, in control pixels
};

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
    // With Stretch: a picture that fits is drawn at its own size, only a larger one is scaled down.
    bool ShrinkOnly() const { return FShrinkOnly; }
    void SetShrinkOnly(bool AValue);
    TTMSFNCGraphicsFill* Fill() const { return FFill.get(); }
    void SetFill(TTMSFNCGraphicsFill* AValue) { FFill->Assign(AValue); }
    // Where the picture is drawn, in the control's coordinates (empty without a picture).
    TRect PictureRect() const;

    // Marks belong to the picture: a new picture drops them.
    void AddMark(const TRectF& ARect, TColor AColor = clRed, int AWidth = 2);
    void ClearMarks();
    const std::vector<TTMSFNCImageMark>& Marks() const { return FMarks; }
    // Where a mark's outline is drawn, in the control's coordinates: the picture rectangle mapped to
    // where the picture is drawn, at least one pixel wide and high (empty without a picture).
    TRect MarkRect(int AIndex) const;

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
    std::vector<TTMSFNCImageMark> FMarks;
    bool FCenter = false;
    bool FAutoSize = false;
    bool FStretch = false;
    bool FShrinkOnly = false;
};
