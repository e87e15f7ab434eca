// Fonts, canvases and images: TFont, TBrush, TPen, TCanvas, TGraphic, TBitmap and TPngImage.
// Images are 32 bits per pixel in memory (blue, green, red, alpha bytes, like a 32-bit device-
// independent bitmap); SaveToStream writes PNG, LoadFromStream reads PNG, BMP and JPEG.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rtl/Classes.h"
#include "rtl/Types.h"
#include "rtl/UITypes.h"

class QImage;
class QPainter;
class TStream;

KIVO_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
using TFontStyles = TSet<TFontStyle>;
KIVO_ENUM(TFontPitch, fpDefault, fpVariable, fpFixed)
KIVO_ENUM(TFontQuality, fqDefault, fqDraft, fqProof, fqNonAntialiased, fqAntialiased, fqClearType, fqClearTypeNatural)
KIVO_ENUM(TBrushStyle, bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross)
KIVO_ENUM(TPenStyle, psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame)
KIVO_ENUM(TPixelFormat, pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom)

using TFontCharset = int;
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SYMBOL_CHARSET = 2;
constexpr TFontCharset OEM_CHARSET = 255;
// Type information of the font's Charset property (an integer written by its constant's name).
const TTypeInfo* FontCharsetTypeInfo();

constexpr TColor RGB(uint8_t R, uint8_t G, uint8_t B) { return MakeColor(R, G, B); }
constexpr uint8_t GetRValue(uint32_t ARGB) { return ARGB & 0xFF; }
constexpr uint8_t GetGValue(uint32_t ARGB) { return (ARGB >> 8) & 0xFF; }
constexpr uint8_t GetBValue(uint32_t ARGB) { return (ARGB >> 16) & 0xFF; }

// Base of fonts, pens and brushes: OnChange is raised after every change.
class TGraphicsObject : public TPersistent {
    KIVO_CLASS(TGraphicsObject, TPersistent)
public:
    TNotifyEvent OnChange;

protected:
    void Changed() { OnChange(this); }
};

// A font by name, height in pixels (negative: character height, the usual form) and style.
class TFont : public TGraphicsObject {
    KIVO_CLASS(TFont, TGraphicsObject)
public:
    TFont();
    void Assign(TPersistent* ASource) override;
    bool SameAs(const TFont& AOther) const;

    const std::string& Name() const { return FName; }
    void SetName(const std::string& AValue);
    int Height() const { return FHeight; }
    void SetHeight(int AValue);
    // Points: -Height * 72 / PixelsPerInch, rounded.
    int Size() const;
    void SetSize(int AValue);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles AValue);
    TColor Color() const { return FColor; }
    void SetColor(TColor AValue);
    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset AValue);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch AValue);
    TFontQuality Quality() const { return FQuality; }
    void SetQuality(TFontQuality AValue);
    int Orientation() const { return FOrientation; }
    void SetOrientation(int AValue);
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int AValue) { FPixelsPerInch = AValue > 0 ? AValue : 96; }

private:
    std::string FName = "Tahoma";
    int FHeight = -11;
    TFontStyles FStyle;
    TColor FColor = clWindowText;
    TFontCharset FCharset = DEFAULT_CHARSET;
    TFontPitch FPitch = fpDefault;
    TFontQuality FQuality = fqDefault;
    int FOrientation = 0;
    int FPixelsPerInch = 96;
};

class TBrush : public TGraphicsObject {
    KIVO_CLASS(TBrush, TGraphicsObject)
public:
    TBrush() = default;
    void Assign(TPersistent* ASource) override;
    TColor Color() const { return FColor; }
    void SetColor(TColor AValue);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle AValue);

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};

class TPen : public TGraphicsObject {
    KIVO_CLASS(TPen, TGraphicsObject)
public:
    TPen() = default;
    void Assign(TPersistent* ASource) override;
    TColor Color() const { return FColor; }
    void SetColor(TColor AValue);
    int Width() const { return FWidth; }
    void SetWidth(int AValue);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle AValue);

private:
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = psSolid;
};

class TGraphic;

// Draws on an image with the current brush, pen and font.
class TCanvas : public TPersistent {
    KIVO_CLASS(TCanvas, TPersistent)
public:
    // The canvas draws on the image that AImage returns at the time of each call.
    explicit TCanvas(std::function<QImage*()> AImage);
    ~TCanvas() override;

    TBrush* Brush() const { return FBrush.get(); }
    TPen* Pen() const { return FPen.get(); }
    TFont* Font() const { return FFont.get(); }

    void FillRect(const TRect& ARect);                // brush only
    void Rectangle(const TRect& ARect);               // pen outline, brush inside
    void Rectangle(int X1, int Y1, int X2, int Y2) { Rectangle(::Rect(X1, Y1, X2, Y2)); }
    void FrameRect(const TRect& ARect);               // one-pixel outline in the brush colour
    void MoveTo(int X, int Y) { FPenPos = {X, Y}; }
    void LineTo(int X, int Y);
    TPoint PenPos() const { return FPenPos; }
    void TextOut(int X, int Y, const std::string& AText);  // top-left at X,Y; background by brush style
    int TextWidth(const std::string& AText) const;
    int TextHeight(const std::string& AText) const;
    void Draw(int X, int Y, const TGraphic* AGraphic);
    void StretchDraw(const TRect& ARect, const TGraphic* AGraphic);
    TColor Pixels(int X, int Y) const;  // clNone outside the image
    void SetPixel(int X, int Y, TColor AColor);

private:
    void Paint(const std::function<void(QPainter&)>& AProc);
    std::function<QImage*()> FImage;
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TFont> FFont;
    TPoint FPenPos;
};

// An image that can be drawn, copied and streamed.
class TGraphic : public TPersistent {
    KIVO_CLASS(TGraphic, TPersistent)
public:
    TGraphic();
    ~TGraphic() override;

    int Width() const;
    int Height() const;
    void SetWidth(int AValue) { SetSize(AValue, Height()); }
    void SetHeight(int AValue) { SetSize(Width(), AValue); }
    // Keeps the pixels that still fit; new pixels are white.
    virtual void SetSize(int AWidth, int AHeight);
    bool Empty() const;
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool AValue) { FTransparent = AValue; }

    // Raises EInvalidGraphic when the data is not an image.
    virtual void LoadFromStream(TStream* AStream);
    virtual void SaveToStream(TStream* AStream) const = 0;
    void LoadFromFile(const std::string& AFileName);
    void SaveToFile(const std::string& AFileName) const;
    void Assign(TPersistent* ASource) override;

    // The pixels (platform code only).
    const QImage& Image() const { return *FImage; }
    QImage& Image() { return *FImage; }
    void SetImage(const QImage& AImage);

    TNotifyEvent OnChange;

protected:
    void AssignTo(TPersistent* ADest) override;
    void Changed() { OnChange(this); }
    // PNG with libpng at the zlib level; without alpha when every pixel is opaque.
    void WritePng(TStream* AStream, int ACompressionLevel, bool AAdaptiveFilter) const;

private:
    std::unique_ptr<QImage> FImage;
    bool FTransparent = false;
};

KIVO_EXCEPTION(EInvalidGraphic, Exception);

// A device-independent bitmap with a canvas; saved as PNG.
class TBitmap : public TGraphic {
    KIVO_CLASS(TBitmap, TGraphic)
public:
    TBitmap();
    TBitmap(int AWidth, int AHeight);
    ~TBitmap() override;

    TCanvas* Canvas() const { return FCanvas.get(); }
    TPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat AValue) { FPixelFormat = AValue; }
    // One row of 32-bit pixels: blue, green, red, alpha bytes. Raises EInvalidGraphic for a row
    // outside the image.
    uint8_t* ScanLine(int ARow);
    const uint8_t* ScanLine(int ARow) const;
    TColor Pixel(int X, int Y) const { return FCanvas->Pixels(X, Y); }
    void SetPixel(int X, int Y, TColor AColor) { FCanvas->SetPixel(X, Y, AColor); }
    // Same size and the same colour at every pixel (alpha ignored).
    bool SamePixels(const TBitmap& AOther) const;

    void SaveToStream(TStream* AStream) const override;  // PNG

private:
    std::unique_ptr<TCanvas> FCanvas;
    TPixelFormat FPixelFormat = pf32bit;
};

// A PNG image; CompressionLevel 0 (fastest) to 9 (smallest).
class TPngImage : public TGraphic {
    KIVO_CLASS(TPngImage, TGraphic)
public:
    TPngImage() = default;
    int CompressionLevel() const { return FCompressionLevel; }
    void SetCompressionLevel(int AValue) { FCompressionLevel = AValue < 0 ? 0 : AValue > 9 ? 9 : AValue; }
    void SaveToStream(TStream* AStream) const override;

private:
    int FCompressionLevel = 6;
};
