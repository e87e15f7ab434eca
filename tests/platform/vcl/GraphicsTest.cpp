#include <gtest/gtest.h>

#include "rtl/Streams.h"
#include "vcl/Graphics.h"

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
    bmp.Canvas()->FillRect(Rect(1, 1, 3, 2));
    EXPECT_EQ(bmp.Pixel(1, 1), MakeColor(10, 20, 30));
    EXPECT_EQ(bmp.Pixel(3, 1), clWhite);
    const uint8_t* row = bmp.ScanLine(1);
    EXPECT_EQ(row[4 + 0], 30);  // blue, green, red, alpha
    EXPECT_EQ(row[4 + 1], 20);
    EXPECT_EQ(row[4 + 2], 10);
    EXPECT_EQ(row[4 + 3], 255);
    EXPECT_THROW(bmp.ScanLine(3), EInvalidGraphic);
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

TEST(Bitmap, RefusesDataThatIsNoImage) {
    TStringStream junk("not an image at all");
    TBitmap bmp;
    EXPECT_THROW(bmp.LoadFromStream(&junk), EInvalidGraphic);
    TMemoryStream out;
    EXPECT_THROW(bmp.SaveToStream(&out), EInvalidGraphic) << "an empty bitmap has nothing to save";
}
