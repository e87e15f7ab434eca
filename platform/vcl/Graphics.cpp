/*
 * Keeps fonts, brushes, pens and pictures as plain values and turns them into Qt objects at the
 * moment something is drawn. A canvas owns its brush, pen and font but not its image: it asks a
 * function for the image on each call, which is how a bitmap's canvas follows that bitmap's
 * current picture. Graphics hold one QImage that is loaded, resized, shared by assignment and
 * encoded as PNG. Changes to fonts, brushes, pens and graphics are announced through Changed.
 */
#include "vcl/Graphics.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <cmath>
#include <cstring>

#include "rtl/Streams.h"
#include "vcl/QtBridge.h"

// [SECTION] Colour and font conversion

QColor ToQColor(TColor AColor) {
    // ColorToRGB comes first because the channel readers need a plain RGB value. The result is
    // fully opaque, as no alpha is passed on.
    const uint32_t rgb = ColorToRGB(AColor);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor FromQColor(const QColor& AColor) { return MakeColor(AColor.red(), AColor.green(), AColor.blue()); }

// The sign of the height selects its meaning: -16 asks for 16 pixel characters, while 16 is a cell
// height and gives 16 * 3 / 4 = 12. A cell height of 1 would round down to 0, so it is raised to
// 1. With height 0 no size is set and Qt's default size stays.
QFont ToQFont(const TFont& AFont) {
    QFont f(QStr(AFont.Name()));
    if (AFont.Height() < 0)
        f.setPixelSize(-AFont.Height());
    else if (AFont.Height() > 0)
        f.setPixelSize(std::max(1, AFont.Height() * 3 / 4));  // cell height includes the leading
    const TFontStyles s = AFont.Style();
    f.setBold(s.Contains(fsBold));
    f.setItalic(s.Contains(fsItalic));
    f.setUnderline(s.Contains(fsUnderline));
    f.setStrikeOut(s.Contains(fsStrikeOut));
    if (AFont.Pitch() == fpFixed) f.setFixedPitch(true);
    if (AFont.Quality() == fqNonAntialiased) f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// [SECTION] TFont, TBrush, TPen

const TTypeInfo* FontCharsetTypeInfo() {
    // Copies the 32-bit integer's type information and renames the copy, so the integer's own
    // entry keeps its name. It is built on the first call and lives as long as the program, so the
    // pointer stays valid.
    static const TTypeInfo* info = [] {
        auto* t = new TTypeInfo(*TypeInfoOf(static_cast<int32_t*>(nullptr)));
        t->Name = "TFontCharset";
        return t;
    }();
    return info;
}

KIVO_IMPLEMENT_CLASS(TGraphicsObject, "Vcl.Graphics")

KIVO_BEGIN_CLASS(TFont, "Vcl.Graphics")
    KIVO_PROP(Charset).Default(DEFAULT_CHARSET).Type(FontCharsetTypeInfo());
    KIVO_PROP(Color).Default(clWindowText);
    KIVO_PROP(Height);
    KIVO_PROP(Name);
    KIVO_PROP(Orientation).Default(0);
    KIVO_PROP(Pitch).Default(fpDefault);
    KIVO_PROP(Quality).Default(fqDefault);
    // Size is worked out from Height and the density, so Height alone carries the value.
    KIVO_PROP(Size).Stored(false);
    KIVO_PROP(Style).Default(0);
KIVO_END_CLASS

TFont::TFont() = default;

void TFont::Assign(TPersistent* ASource) {
    if (auto* f = dynamic_cast<TFont*>(ASource)) {
        // SameAs leaves the density out, so it is compared here as well; otherwise a font that
        // differs only in density would not be copied. The fields are written directly, not
        // through the setters, so that Changed runs once for the whole copy.
        if (SameAs(*f) && FPixelsPerInch == f->FPixelsPerInch) return;
        FName = f->FName;
        FHeight = f->FHeight;
        FStyle = f->FStyle;
        FColor = f->FColor;
        FCharset = f->FCharset;
        FPitch = f->FPitch;
        FQuality = f->FQuality;
        FOrientation = f->FOrientation;
        FPixelsPerInch = f->FPixelsPerInch;
        Changed();
        return;
    }
    TPersistent::Assign(ASource);
}

// Equal here means equal stored values, not equal point sizes: height -16 is size 12 at 96 pixels
// per inch but 6 at 192, and the two fonts still match.
bool TFont::SameAs(const TFont& AOther) const {
    return FName == AOther.FName && FHeight == AOther.FHeight && FStyle == AOther.FStyle && FColor == AOther.FColor &&
           FCharset == AOther.FCharset && FPitch == AOther.FPitch && FQuality == AOther.FQuality &&
           FOrientation == AOther.FOrientation;
}

// Setting the value a property already has does nothing, so Changed runs only on a real change.
// The macro serves the font, brush and pen setters and is undefined after them.
#define KIVO_SETTER(Cls, Prop, Type, Field) \
    void Cls::Set##Prop(Type AValue) {      \
        if (Field == AValue) return;        \
        Field = AValue;                     \
        Changed();                          \
    }

KIVO_SETTER(TFont, Name, const std::string&, FName)
KIVO_SETTER(TFont, Height, int, FHeight)
KIVO_SETTER(TFont, Style, TFontStyles, FStyle)
KIVO_SETTER(TFont, Color, TColor, FColor)
KIVO_SETTER(TFont, Charset, TFontCharset, FCharset)
KIVO_SETTER(TFont, Pitch, TFontPitch, FPitch)
KIVO_SETTER(TFont, Quality, TFontQuality, FQuality)
KIVO_SETTER(TFont, Orientation, int, FOrientation)

int TFont::Size() const {
    // Points are 1/72 inch: height -16 at 96 pixels per inch gives 16 * 72 / 96 = 12. A positive
    // cell height comes out as a negative size. The density must not be zero.
    return -static_cast<int>(std::lround(static_cast<double>(FHeight) * 72.0 / FPixelsPerInch));
}

void TFont::SetSize(int AValue) {
    // Size 10 at 96 pixels per inch is 13.33 pixels and is stored as height -13, which Size reads
    // back as 9.75, rounded to 10. Going through SetHeight keeps the check for an unchanged value.
    SetHeight(-static_cast<int>(std::lround(static_cast<double>(AValue) * FPixelsPerInch / 72.0)));
}

KIVO_BEGIN_CLASS(TBrush, "Vcl.Graphics")
    KIVO_PROP(Color).Default(clWhite);
    KIVO_PROP(Style).Default(bsSolid);
KIVO_END_CLASS

void TBrush::Assign(TPersistent* ASource) {
    if (auto* b = dynamic_cast<TBrush*>(ASource)) {
        FColor = b->FColor;
        FStyle = b->FStyle;
        // Raised even when both brushes were already equal, unlike in TFont::Assign.
        Changed();
        return;
    }
    TPersistent::Assign(ASource);
}

KIVO_SETTER(TBrush, Color, TColor, FColor)
KIVO_SETTER(TBrush, Style, TBrushStyle, FStyle)

KIVO_BEGIN_CLASS(TPen, "Vcl.Graphics")
    KIVO_PROP(Color).Default(clBlack);
    KIVO_PROP(Style).Default(psSolid);
    KIVO_PROP(Width).Default(1);
KIVO_END_CLASS

void TPen::Assign(TPersistent* ASource) {
    if (auto* p = dynamic_cast<TPen*>(ASource)) {
        FColor = p->FColor;
        FWidth = p->FWidth;
        FStyle = p->FStyle;
        Changed();
        return;
    }
    TPersistent::Assign(ASource);
}

KIVO_SETTER(TPen, Color, TColor, FColor)
KIVO_SETTER(TPen, Width, int, FWidth)
KIVO_SETTER(TPen, Style, TPenStyle, FStyle)

#undef KIVO_SETTER

// [SECTION] TCanvas

KIVO_IMPLEMENT_CLASS(TCanvas, "Vcl.Graphics")

TCanvas::TCanvas(std::function<QImage*()> AImage)
    : FImage(std::move(AImage)), FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TPen>()),
      FFont(std::make_unique<TFont>()) {}

TCanvas::~TCanvas() = default;

// The painter lives for one call only, so pen, brush and font settings do not carry over and each
// drawing method sets what it needs. Without an image, or with a null one, the drawing is skipped
// silently.
void TCanvas::Paint(const std::function<void(QPainter&)>& AProc) {
    QImage* image = FImage();
    if (!image || image->isNull()) return;
    QPainter p(image);
    AProc(p);
}

namespace {
QBrush ToQBrush(const TBrush& B) {
    if (B.Style() == bsClear) return Qt::NoBrush;
    static const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush, Qt::HorPattern, Qt::VerPattern,
                                            Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    // The style's number is the index into the table, so the table must keep the order of
    // TBrushStyle.
    return QBrush(ToQColor(B.Color()), styles[B.Style()]);
}

QPen ToQPen(const TPen& P) {
    if (P.Style() == psClear) return Qt::NoPen;
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine, Qt::NoPen, Qt::SolidLine};
    QPen pen(ToQColor(P.Color()));
    // A width of 0 or less is drawn as 1. The style table below is indexed by the style's number
    // and must follow the order of TPenStyle.
    pen.setWidth(std::max(1, P.Width()));
    pen.setStyle(styles[P.Style()]);
    return pen;
}
}  // namespace

void TCanvas::FillRect(const TRect& ARect) {
    Paint([&](QPainter& p) { p.fillRect(ToQRect(ARect), ToQBrush(*FBrush)); });
}

void TCanvas::Rectangle(const TRect& ARect) {
    Paint([&](QPainter& p) {
        p.fillRect(ToQRect(ARect), ToQBrush(*FBrush));
        p.setPen(ToQPen(*FPen));
        p.setBrush(Qt::NoBrush);
        // With a one pixel pen, QPainter's drawRect covers one pixel more than the given width and
        // height. For a rectangle from 0 to 10, a size of 9 puts the outline on pixels 0 to 9,
        // inside the filled area. An empty rectangle gets no outline.
        if (ARect.Width() > 0 && ARect.Height() > 0)
            p.drawRect(QRect(ARect.Left, ARect.Top, ARect.Width() - 1, ARect.Height() - 1));
    });
}

void TCanvas::FrameRect(const TRect& ARect) {
    Paint([&](QPainter& p) {
        // The frame takes the brush's colour, whatever its style, and is one pixel wide; the
        // canvas pen is not used.
        p.setPen(ToQColor(FBrush->Color()));
        if (ARect.Width() > 0 && ARect.Height() > 0)
            p.drawRect(QRect(ARect.Left, ARect.Top, ARect.Width() - 1, ARect.Height() - 1));
    });
}

void TCanvas::LineTo(int X, int Y) {
    const TPoint from = FPenPos;
    Paint([&](QPainter& p) {
        p.setPen(ToQPen(*FPen));
        p.drawLine(from.X, from.Y, X, Y);
    });
    // Set outside Paint, so the pen position moves even when there is no image to draw on.
    FPenPos = {X, Y};
}

void TCanvas::TextOut(int X, int Y, const std::string& AText) {
    Paint([&](QPainter& p) {
        const QFont f = ToQFont(*FFont);
        p.setFont(f);
        const QFontMetrics fm(f);
        const QRect r(X, Y, fm.horizontalAdvance(QStr(AText)), fm.height());
        // The box behind the text is filled with the plain brush colour, even for a hatched brush;
        // only bsClear leaves the background as it is.
        if (FBrush->Style() != bsClear) p.fillRect(r, ToQColor(FBrush->Color()));
        p.setPen(ToQColor(FFont->Color()));
        // Y is the top of the text, while QPainter expects the baseline, hence the ascent: with Y
        // 20 and an ascent of 12 the baseline is at 32.
        p.drawText(QPoint(X, Y + fm.ascent()), QStr(AText));
    });
    FPenPos = {X + TextWidth(AText), Y};
}

int TCanvas::TextWidth(const std::string& AText) const {
    return QFontMetrics(ToQFont(*FFont)).horizontalAdvance(QStr(AText));
}

// The height of one line in the current font; the text itself plays no part.
int TCanvas::TextHeight(const std::string&) const { return QFontMetrics(ToQFont(*FFont)).height(); }

void TCanvas::Draw(int X, int Y, const TGraphic* AGraphic) {
    if (!AGraphic || AGraphic->Empty()) return;
    Paint([&](QPainter& p) { p.drawImage(QPoint(X, Y), AGraphic->Image()); });
}

void TCanvas::StretchDraw(const TRect& ARect, const TGraphic* AGraphic) {
    if (!AGraphic || AGraphic->Empty()) return;
    Paint([&](QPainter& p) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(ToQRect(ARect), AGraphic->Image());
    });
}

TColor TCanvas::Pixels(int X, int Y) const {
    QImage* image = FImage();
    // Positions outside the image read as clNone, and SetPixel ignores them.
    if (!image || !image->valid(X, Y)) return clNone;
    return FromQColor(image->pixelColor(X, Y));
}

void TCanvas::SetPixel(int X, int Y, TColor AColor) {
    QImage* image = FImage();
    if (!image || !image->valid(X, Y)) return;
    // Writes the pixel directly, without blending, and always opaque.
    image->setPixel(X, Y, 0xFF000000u | ToQColor(AColor).rgb());
}

// [SECTION] TGraphic

KIVO_BEGIN_CLASS(TGraphic, "Vcl.Graphics")
    KIVO_PROP(Height);
    KIVO_PROP(Transparent).Default(false);
    KIVO_PROP(Width);
KIVO_END_CLASS

TGraphic::TGraphic() : FImage(std::make_unique<QImage>()) {}

// Defined here, where QImage is a complete type, because deleting it through a unique_ptr needs
// that.
TGraphic::~TGraphic() = default;

int TGraphic::Width() const { return FImage->width(); }
int TGraphic::Height() const { return FImage->height(); }
bool TGraphic::Empty() const { return FImage->isNull(); }

// Negative sizes count as 0, and if either side is 0 the whole image becomes null: SetSize(0, 50)
// leaves both Width and Height at 0. Otherwise the old picture stays at the top left, cropped if
// need be, and new area is opaque white.
void TGraphic::SetSize(int AWidth, int AHeight) {
    AWidth = std::max(0, AWidth);
    AHeight = std::max(0, AHeight);
    if (AWidth == Width() && AHeight == Height()) return;
    if (AWidth == 0 || AHeight == 0) {
        *FImage = QImage();
    } else {
        QImage next(AWidth, AHeight, QImage::Format_ARGB32);
        next.fill(0xFFFFFFFFu);
        if (!FImage->isNull()) {
            QPainter p(&next);
            // Source mode copies the old pixels with their alpha; the default mode would blend
            // translucent ones with the white fill.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(0, 0, *FImage);
        }
        *FImage = std::move(next);
    }
    Changed();
}

// Other formats are converted to 32 bits per pixel, which SamePixels relies on when it reads rows
// as 32-bit words.
void TGraphic::SetImage(const QImage& AImage) {
    // Both formats keep blue, green, red and alpha bytes; an opaque one (a screenshot) is written to
    // PNG without an alpha channel.
    const bool kept = AImage.format() == QImage::Format_ARGB32 || AImage.format() == QImage::Format_RGB32;
    *FImage = AImage.isNull() ? QImage() : kept ? AImage : AImage.convertToFormat(QImage::Format_ARGB32);
    Changed();
}

void TGraphic::LoadFromStream(TStream* AStream) {
    // Takes everything up to the end of the stream, so nothing else can follow the picture. Data
    // that is empty or cannot be decoded throws before SetImage, and the current picture stays.
    const TBytes bytes = AStream->ReadRemaining();
    QImage image;
    if (bytes.empty() || !image.loadFromData(bytes.data(), static_cast<int>(bytes.size())))
        throw EInvalidGraphic("Unsupported image format");
    SetImage(image);
}

void TGraphic::LoadFromFile(const std::string& AFileName) {
    TFileStream fs(AFileName, fmOpenRead);
    LoadFromStream(&fs);
}

void TGraphic::SaveToFile(const std::string& AFileName) const {
    TFileStream fs(AFileName, fmCreate);
    // SaveToStream decides the format; the extension of the file name has no influence.
    SaveToStream(&fs);
}

void TGraphic::Assign(TPersistent* ASource) {
    if (auto* g = dynamic_cast<TGraphic*>(ASource)) {
        *FImage = *g->FImage;  // implicitly shared: the copy happens on the first write
        FTransparent = g->FTransparent;
        Changed();
        return;
    }
    TPersistent::Assign(ASource);
}

void TGraphic::AssignTo(TPersistent* ADest) {
    if (auto* g = dynamic_cast<TGraphic*>(ADest)) {
        // Leaves the copying to the destination's Assign, so both directions follow the same
        // rules.
        g->Assign(this);
        return;
    }
    TPersistent::AssignTo(ADest);
}

// Encodes into memory first, so a failed encoding throws before anything reaches AStream. Levels
// run from 0 to 9: level 1 becomes quality 89, level 6 becomes 34 and level 9 becomes 0.
void TGraphic::WritePng(TStream* AStream, int ACompressionLevel) const {
    if (FImage->isNull()) throw EInvalidGraphic("Cannot save an empty image");
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Qt's PNG writer takes a quality from 0 (smallest) to 100 (fastest); map the zlib level onto it.
    writer.setQuality(100 - ACompressionLevel * 100 / 9);
    if (!writer.write(*FImage)) throw EInvalidGraphic("PNG encoding failed: " + StdStr(writer.errorString()));
    AStream->WriteBuffer(data.constData(), data.size());
}

// [SECTION] TBitmap and TPngImage

KIVO_BEGIN_CLASS(TBitmap, "Vcl.Graphics")
    KIVO_PROP(PixelFormat).Default(pf32bit);
KIVO_END_CLASS

TBitmap::TBitmap() : FCanvas(std::make_unique<TCanvas>([this] { return &Image(); })) {}

// The delegated constructor sets up the canvas first; SetSize then creates the white picture, or
// leaves it empty if a side is 0.
TBitmap::TBitmap(int AWidth, int AHeight) : TBitmap() { SetSize(AWidth, AHeight); }

TBitmap::~TBitmap() = default;

uint8_t* TBitmap::ScanLine(int ARow) {
    if (ARow < 0 || ARow >= Height()) throw EInvalidGraphic(Format("Scan line index out of range (%d)", ARow));
    // The writable scanLine first detaches pixels shared through Assign, so writing to the row
    // does not alter the other graphic. The pointer must not be kept once the image is replaced or
    // resized.
    return Image().scanLine(ARow);
}

const uint8_t* TBitmap::ScanLine(int ARow) const {
    if (ARow < 0 || ARow >= Height()) throw EInvalidGraphic(Format("Scan line index out of range (%d)", ARow));
    return Image().constScanLine(ARow);
}

// Compares colours only: the mask drops the alpha byte, so 0xFF102030 equals 0x00102030. Two empty
// bitmaps are equal. The const ScanLine is used, so shared pixels are not copied.
bool TBitmap::SamePixels(const TBitmap& AOther) const {
    if (Width() != AOther.Width() || Height() != AOther.Height()) return false;
    for (int y = 0; y < Height(); ++y) {
        const auto* a = reinterpret_cast<const uint32_t*>(ScanLine(y));
        const auto* b = reinterpret_cast<const uint32_t*>(AOther.ScanLine(y));
        for (int x = 0; x < Width(); ++x)
            if (((a[x] ^ b[x]) & 0x00FFFFFFu) != 0) return false;
    }
    return true;
}

// Level 1: on screenshots it is faster than the default level and the files are no larger
// (bench/FormScreenshotBench.cpp, BM_PngEncodeLevel).
void TBitmap::SaveToStream(TStream* AStream) const { WritePng(AStream, 1); }

// Unlike a bitmap, which saves at a fixed level, this class passes its own CompressionLevel on to
// WritePng.
KIVO_BEGIN_CLASS(TPngImage, "Vcl.Imaging.pngimage")
    KIVO_PROP(CompressionLevel).Default(6);
KIVO_END_CLASS

void TPngImage::SaveToStream(TStream* AStream) const { WritePng(AStream, FCompressionLevel); }
