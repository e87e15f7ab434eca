/*
 * Checks font size conversion, direct pixel access and the PNG round trip without needing a form.
 * Bitmaps are filled through the canvas or straight through ScanLine, saved into a memory stream,
 * read into a fresh bitmap and compared. Saving leaves the stream at its end, so it is set back to
 * position 0 before each read.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "rtl/Streams.h"
#include "vcl/Graphics.h"

// Size is -height * 72 / 96, rounded: -11 gives 8.25 and so 8, -13 gives 9.75 and so 10. In the
// other direction size 12 gives height -16.
TEST(Font, SizeAndHeightConvertAt96PixelsPerInch) {
    const std::pair<int, int> cases[] = {{-11, 8}, {-13, 10}, {-16, 12}, {-32, 24}};
    for (auto [height, size] : cases) {
        TFont font;
        font.SetHeight(height);
        EXPECT_EQ(font.Size(), size) << height;
    }
    TFont font;
    int changes = 0;
    font.OnChange.Bind([&](TObject*) { ++changes; });
    font.SetSize(12);
    EXPECT_EQ(font.Height(), -16);
    font.SetStyle({fsBold, fsItalic});
    // Setting the same style again raises no OnChange, so the count is 2: one for the size and one
    // for the first style.
    font.SetStyle({fsBold, fsItalic});
    EXPECT_EQ(changes, 2);
    TFont copy;
    copy.Assign(&font);
    EXPECT_TRUE(copy.SameAs(font));
    EXPECT_EQ(GetPropText(&font, "Style"), "[fsBold,fsItalic]");
}

TEST(Bitmap, PixelsCanvasAndScanLines) {
    TBitmap bmp(4, 3);
    EXPECT_EQ(bmp.Pixel(0, 0), clWhite);
    bmp.Canvas()->Brush()->SetColor(MakeColor(10, 20, 30));
    // The right and bottom edges are excluded, so only pixels (1, 1) and (2, 1) are filled and (3,
    // 1) stays white.
    bmp.Canvas()->FillRect(Rect(1, 1, 3, 2));
    EXPECT_EQ(bmp.Pixel(1, 1), MakeColor(10, 20, 30));
    EXPECT_EQ(bmp.Pixel(3, 1), clWhite);
    // A pixel takes four bytes, so offset 4 is the pixel at x = 1.
    const uint8_t* row = bmp.ScanLine(1);
    EXPECT_EQ(row[4 + 0], 30);  // blue, green, red, alpha
    EXPECT_EQ(row[4 + 1], 20);
    EXPECT_EQ(row[4 + 2], 10);
    EXPECT_EQ(row[4 + 3], 255);
    EXPECT_THROW(bmp.ScanLine(3), EInvalidGraphic);
    // Reading a pixel outside the bitmap yields clNone, while a row outside it raises
    // EInvalidGraphic.
    EXPECT_EQ(bmp.Pixel(9, 9), clNone);
    bmp.SetSize(6, 3);  // existing pixels stay
    EXPECT_EQ(bmp.Pixel(1, 1), MakeColor(10, 20, 30));
    EXPECT_EQ(bmp.Pixel(5, 2), clWhite);
}

TEST(Bitmap, SavesPngAndReadsItBack) {
    TBitmap bmp(20, 10);
    bmp.Canvas()->Brush()->SetColor(clBlue);
    bmp.Canvas()->FillRect(Rect(0, 0, 10, 10));
    TMemoryStream stream;
    bmp.SaveToStream(&stream);
    EXPECT_EQ(std::string(static_cast<const char*>(stream.Memory()) + 1, 3), "PNG");
    stream.SetPosition(0);
    TBitmap back;
    back.LoadFromStream(&stream);
    EXPECT_TRUE(back.SamePixels(bmp));

    TPngImage png;
    png.Assign(&bmp);
    png.SetCompressionLevel(9);
    TMemoryStream pngStream;
    png.SaveToStream(&pngStream);
    pngStream.SetPosition(0);
    TBitmap fromPng;
    fromPng.LoadFromStream(&pngStream);
    EXPECT_TRUE(fromPng.SamePixels(bmp));
}

namespace {
// The colour type byte of a PNG's header: 2 RGB, 3 palette, 6 RGBA.
int PngColourType(const TMemoryStream& APng) { return static_cast<const uint8_t*>(APng.Memory())[25]; }

// Compares the raw four bytes per pixel, so a difference in alpha alone counts too. Sizes are
// compared first, because ScanLine raises for a row that the other bitmap lacks.
bool SameBytes(const TBitmap& A, const TBitmap& B) {
    if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
    for (int y = 0; y < A.Height(); ++y)
        if (std::memcmp(A.ScanLine(y), B.ScanLine(y), static_cast<size_t>(A.Width()) * 4) != 0) return false;
    return true;
}
}  // namespace

// The rows sit on both sides of the limits: a palette holds at most 256 entries, so the 257th
// colour forces RGB, and one translucent pixel forces RGBA even with two colours.
TEST(Bitmap, PngKeepsEveryPixelInTheSmallestColourType) {
    struct Case {
        const char* Name;
        int Colours;  // distinct opaque colours painted
        bool Translucent;
        int ColourType;
    } const cases[] = {
        {"two colours", 2, false, 3},
        {"256 colours", 256, false, 3},
        {"257 colours", 257, false, 2},
        {"a translucent pixel", 2, true, 6},
    };
    for (const Case& c : cases) {
        TBitmap bmp(40, 30);
        for (int i = 0; i < 40 * 30; ++i) {
            // The 1200 pixels cycle through the colours, so even 257 of them all occur. Colour 256
            // has blue 0 and green 1; without the high byte in green it would equal colour 0.
            const int colour = i % c.Colours;
            uint8_t* p = bmp.ScanLine(i / 40) + 4 * (i % 40);
            p[0] = static_cast<uint8_t>(colour), p[1] = static_cast<uint8_t>(colour >> 8), p[2] = 7, p[3] = 255;
        }
        // Changes only the alpha byte of the pixel at x = 5, y = 3.
        if (c.Translucent) bmp.ScanLine(3)[4 * 5 + 3] = 128;
        for (int level : {0, 1, 9}) {
            TPngImage png;
            png.Assign(&bmp);
            png.SetCompressionLevel(level);
            for (TGraphic* writer : {static_cast<TGraphic*>(&bmp), static_cast<TGraphic*>(&png)}) {
                TMemoryStream stream;
                writer->SaveToStream(&stream);
                EXPECT_EQ(PngColourType(stream), c.ColourType) << c.Name;
                stream.SetPosition(0);
                TBitmap back;
                back.LoadFromStream(&stream);
                EXPECT_TRUE(SameBytes(back, bmp)) << c.Name << ", level " << level << ", " << writer->ClassName();
            }
        }
    }
}

TEST(Bitmap, RefusesDataThatIsNoImage) {
    TStringStream junk("not an image at all");
    TBitmap bmp;
    EXPECT_THROW(bmp.LoadFromStream(&junk), EInvalidGraphic);
    TMemoryStream out;
    EXPECT_THROW(bmp.SaveToStream(&out), EInvalidGraphic) << "an empty bitmap has nothing to save";
}
