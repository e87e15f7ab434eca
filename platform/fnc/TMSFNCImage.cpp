/*
 * Shows a bitmap over a background fill. A change of the bitmap or of AutoSize goes through
 * PictureChanged, which may resize the control before it repaints; the other setters only repaint.
 * Painting draws the fill, then the decoded picture into the rectangle PictureRect works out, and
 * the decoded picture is kept between paints.
 */
#include "fnc/TMSFNCImage.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "fnc/TMSFNCDraw.h"
#include "vcl/QtBridge.h"

KIVO_BEGIN_CLASS(TTMSFNCImage, "VCL.TMSFNCImage")
    KIVO_PROP(AutoSize).Default(false);
    KIVO_PROP(Bitmap);
    KIVO_PROP(Center).Default(false);
    KIVO_PROP(Fill);
    KIVO_PROP(Stretch).Default(false);
KIVO_END_CLASS

TTMSFNCImage::TTMSFNCImage(TComponent* AOwner)
    : TTMSFNCCustomControl(AOwner), FBitmap(std::make_unique<TTMSFNCBitmap>()),
      FFill(std::make_unique<TTMSFNCGraphicsFill>(gfkNone, clWhite)) {
    FControlStyle.Exclude(csSetCaption);
    // SetFill only assigns to this object, so its repaint comes from this handler.
    FFill->OnChanged.Bind([this](TObject*) { Invalidate(); });
    SetBounds(0, 0, 100, 100);
}

TTMSFNCImage::~TTMSFNCImage() = default;

void TTMSFNCImage::SetBitmap(TTMSFNCBitmap* AValue) {
    FBitmap->Assign(AValue);
    PictureChanged();
}

void TTMSFNCImage::SetCenter(bool AValue) {
    FCenter = AValue;
    Invalidate();
}

// Switching it off leaves the control at the size it has.
void TTMSFNCImage::SetAutoSize(bool AValue) {
    FAutoSize = AValue;
    PictureChanged();
}

void TTMSFNCImage::SetStretch(bool AValue) {
    FStretch = AValue;
    Invalidate();
}

void TTMSFNCImage::PictureChanged() {
    // An aligned control keeps the size its alignment gives it.
    if (FAutoSize && !IsLoading() && FBitmap->Width() > 0 && (Align() == alNone || Align() == alCustom))
        SetBounds(Left(), Top(), FBitmap->Width(), FBitmap->Height());
    Invalidate();
}

// PictureChanged does not resize while the control is loading, so the sizing is made up for here.
void TTMSFNCImage::Loaded() {
    TTMSFNCCustomControl::Loaded();
    PictureChanged();
}

// Stretch wins over Center. In a 100 x 100 control a 200 x 50 picture is scaled by min(0.5, 2) =
// 0.5 to 100 x 25 and placed at (0, 37). With Center alone it keeps its size at (-50, 25), so both
// sides are cut off.
TRect TTMSFNCImage::PictureRect() const {
    const int w = FBitmap->Width(), h = FBitmap->Height();
    if (w <= 0 || h <= 0) return {};
    if (FStretch) {
        const double scale = std::min(double(Width()) / w, double(Height()) / h);
        const int sw = static_cast<int>(w * scale), sh = static_cast<int>(h * scale);
        return Bounds((Width() - sw) / 2, (Height() - sh) / 2, sw, sh);
    }
    if (FCenter) return Bounds((Width() - w) / 2, (Height() - h) / 2, w, h);
    return Bounds(0, 0, w, h);
}

bool TTMSFNCImage::WidgetEvent(QEvent* AEvent) {
    if (AEvent->type() == QEvent::Paint) {
        QPainter p(Widget());
        fncdraw::DrawFill(p, Widget()->rect(), *FFill);
        const QImage& image = DecodedImage();
        if (!image.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform, FStretch);
            p.drawImage(ToQRect(PictureRect()), image);
        }
        return true;
    }
    return TTMSFNCCustomControl::WidgetEvent(AEvent);
}

const QImage& TTMSFNCImage::DecodedImage() const {
    // Decoding a screenshot is slow: keep the picture until the bitmap's data changes.
    const TBytes& data = FBitmap->Data();
    uint64_t sample = data.size();
    // Data shorter than 64 bytes would give a step of 0 and a loop that never ends, hence the
    // minimum of 1. With 6400 bytes every 100th byte is taken.
    for (size_t i = 0; i < data.size(); i += std::max<size_t>(1, data.size() / 64)) sample = sample * 131 + data[i];
    if (!FCache || FCacheData != data.data() || FCacheSample != sample) {
        // A null image is cached like any other, so data that gives none is not decoded again at
        // each paint. The returned reference holds until the next decode.
        FCache = std::make_unique<QImage>(fncdraw::BitmapImage(*FBitmap));
        FCacheData = data.data();
        FCacheSample = sample;
    }
    return *FCache;
}

bool TTMSFNCImage::IsAppearanceProperty(std::string_view APropName) const {
    // These two change only how the picture is drawn; AutoSize, which can change the bounds, is
    // left to the base class.
    for (std::string_view name : {"Center", "Stretch"})
        if (SameText(APropName, name)) return true;
    return TTMSFNCCustomControl::IsAppearanceProperty(APropName);
}
