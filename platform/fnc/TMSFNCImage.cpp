#include "fnc/TMSFNCImage.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "fnc/TMSFNCDraw.h"
#include "vcl/QtBridge.h"

namespace {
// The outline stands around the region, so the marked pixels themselves stay visible.
void DrawMark(QPainter& APainter, const TRect& ARect, const TTMSFNCImageMark& AMark) {
    const int w = AMark.Width;
    const QColor color = ToQColor(AMark.Color);
    const QRect r(ARect.Left - w, ARect.Top - w, ARect.Width() + 2 * w, ARect.Height() + 2 * w);
    APainter.fillRect(r.left(), r.top(), r.width(), w, color);
    APainter.fillRect(r.left(), r.bottom() - w + 1, r.width(), w, color);
    APainter.fillRect(r.left(), r.top(), w, r.height(), color);
    APainter.fillRect(r.right() - w + 1, r.top(), w, r.height(), color);
}
}  // namespace

KIVO_BEGIN_CLASS(TTMSFNCImage, "VCL.TMSFNCImage")
    KIVO_PROP(AutoSize).Default(false);
    KIVO_PROP(Bitmap);
    KIVO_PROP(Center).Default(false);
    KIVO_PROP(Fill);
    KIVO_PROP(ShrinkOnly).Default(false);
    KIVO_PROP(Stretch).Default(false);
KIVO_END_CLASS

TTMSFNCImage::TTMSFNCImage(TComponent* AOwner)
    : TTMSFNCCustomControl(AOwner), FBitmap(std::make_unique<TTMSFNCBitmap>()),
      FFill(std::make_unique<TTMSFNCGraphicsFill>(gfkNone, clWhite)) {
    FControlStyle.Exclude(csSetCaption);
    FFill->OnChanged.Bind([this](TObject*) { Invalidate(); });
    SetBounds(0, 0, 100, 100);
}

TTMSFNCImage::~TTMSFNCImage() = default;

void TTMSFNCImage::SetBitmap(TTMSFNCBitmap* AValue) {
    FBitmap->Assign(AValue);
    FMarks.clear();
    PictureChanged();
}

void TTMSFNCImage::AddMark(const TRectF& ARect, TColor AColor, int AWidth) {
    FMarks.push_back({ARect, AColor, std::max(1, AWidth)});
    Invalidate();
}

void TTMSFNCImage::ClearMarks() {
    if (FMarks.empty()) return;
    FMarks.clear();
    Invalidate();
}

TRect TTMSFNCImage::MarkRect(int AIndex) const {
    const TRect picture = PictureRect();
    if (picture.IsEmpty() || AIndex < 0 || AIndex >= static_cast<int>(FMarks.size())) return {};
    const TRectF& r = FMarks[AIndex].Rect;
    const double sx = double(picture.Width()) / FBitmap->Width(), sy = double(picture.Height()) / FBitmap->Height();
    const double left = std::min(r.Left, r.Right), right = std::max(r.Left, r.Right);
    const double top = std::min(r.Top, r.Bottom), bottom = std::max(r.Top, r.Bottom);
    const int x1 = picture.Left + static_cast<int>(std::floor(left * sx));
    const int y1 = picture.Top + static_cast<int>(std::floor(top * sy));
    const int x2 = std::max(x1 + 1, picture.Left + static_cast<int>(std::ceil(right * sx)));
    const int y2 = std::max(y1 + 1, picture.Top + static_cast<int>(std::ceil(bottom * sy)));
    return Rect(x1, y1, x2, y2);
}

void TTMSFNCImage::SetCenter(bool AValue) {
    FCenter = AValue;
    Invalidate();
}

void TTMSFNCImage::SetAutoSize(bool AValue) {
    FAutoSize = AValue;
    PictureChanged();
}

void TTMSFNCImage::SetStretch(bool AValue) {
    FStretch = AValue;
    Invalidate();
}

void TTMSFNCImage::SetShrinkOnly(bool AValue) {
    FShrinkOnly = AValue;
    Invalidate();
}

void TTMSFNCImage::PictureChanged() {
    // An aligned control keeps the size its alignment gives it.
    if (FAutoSize && !IsLoading() && FBitmap->Width() > 0 && (Align() == alNone || Align() == alCustom))
        SetBounds(Left(), Top(), FBitmap->Width(), FBitmap->Height());
    Invalidate();
}

void TTMSFNCImage::Loaded() {
    TTMSFNCCustomControl::Loaded();
    PictureChanged();
}

TRect TTMSFNCImage::PictureRect() const {
    const int w = FBitmap->Width(), h = FBitmap->Height();
    if (w <= 0 || h <= 0) return {};
    if (FStretch) {
        double scale = std::min(double(Width()) / w, double(Height()) / h);
        if (FShrinkOnly) scale = std::min(scale, 1.0);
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
            for (int i = 0; i < static_cast<int>(FMarks.size()); ++i) DrawMark(p, MarkRect(i), FMarks[i]);
        }
        return true;
    }
    return TTMSFNCCustomControl::WidgetEvent(AEvent);
}

const QImage& TTMSFNCImage::DecodedImage() const {
    // Decoding a screenshot is slow: keep the picture until the bitmap's data changes.
    const TBytes& data = FBitmap->Data();
    uint64_t sample = data.size();
    for (size_t i = 0; i < data.size(); i += std::max<size_t>(1, data.size() / 64)) sample = sample * 131 + data[i];
    if (!FCache || FCacheData != data.data() || FCacheSample != sample) {
        FCache = std::make_unique<QImage>(fncdraw::BitmapImage(*FBitmap));
        FCacheData = data.data();
        FCacheSample = sample;
    }
    return *FCache;
}

bool TTMSFNCImage::IsAppearanceProperty(std::string_view APropName) const {
    for (std::string_view name : {"Center", "ShrinkOnly", "Stretch"})
        if (SameText(APropName, name)) return true;
    return TTMSFNCCustomControl::IsAppearanceProperty(APropName);
}
