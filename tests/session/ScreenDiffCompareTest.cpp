// Comparing two images: score, and regions that cover every changed pixel tightly and stay few.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "session/VCL.NV.SupportSessionDiffCompute.h"

namespace {

// An image held in a buffer whose rows may be wider than the image (Stride > Width).
struct TPixels {
    // A stride of 0 means rows without padding. Data's size uses Stride, so Stride must stay
    // declared ahead of Data: members are initialized in the order of declaration, not of this
    // list.
    TPixels(int AWidth, int AHeight, int AStride = 0, uint32_t AFill = 0xFFF0F0F0u)
        : Width(AWidth), Height(AHeight), Stride(AStride ? AStride : AWidth),
          Data(static_cast<size_t>(Stride) * AHeight, AFill) {}
    // Rows are Stride apart, not Width. There is no range check, and an X from Width up to Stride
    // - 1 lands in the padding.
    uint32_t& At(int X, int Y) { return Data[static_cast<size_t>(Y) * Stride + X]; }
    void Fill(const TRect& R, uint32_t AColour) {
        for (int y = R.Top; y < R.Bottom; ++y)
            for (int x = R.Left; x < R.Right; ++x) At(x, y) = AColour;
    }
    // The view points into Data without copying, so it is valid only while this object lives and
    // Data keeps its size.
    TNVSDiffImage View() const { return {Data.data(), Width, Height, Stride}; }
    int Width, Height, Stride;
    std::vector<uint32_t> Data;
};

// Right and Bottom are exclusive: Rect(5, 7, 6, 8) holds the single pixel 5,7.
bool Inside(const TRect& R, int X, int Y) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; }

// Every changed pixel lies in a region, each region's four edges touch a changed pixel, and the
// count of changed pixels and the score agree with it.
void CheckRegions(const TPixels& A, const TPixels& B, const TNVSScreenCompare& C) {
    // The mask drops the top byte, so a change of alpha alone does not count. Each image is
    // indexed with its own stride.
    auto changed = [&](int X, int Y) {
        return ((A.Data[size_t(Y) * A.Stride + X] ^ B.Data[size_t(Y) * B.Stride + X]) & 0xFFFFFFu) != 0;
    };
    int64_t count = 0;
    for (int y = 0; y < A.Height; ++y)
        for (int x = 0; x < A.Width; ++x) {
            if (!changed(x, y)) continue;
            ++count;
            bool covered = false;
            for (const TRect& r : C.Diffs) covered = covered || Inside(r, x, y);
            // A failed ASSERT leaves this helper only; the calling test goes on with its own
            // checks.
            ASSERT_TRUE(covered) << "pixel " << x << "," << y << " outside every region";
        }
    EXPECT_EQ(C.DifferingPixels, count);
    // One changed pixel in 200 x 160 gives 1 - 1/32000 = 0.99996875.
    EXPECT_DOUBLE_EQ(C.Score, 1.0 - double(count) / (double(A.Width) * A.Height));
    for (const TRect& r : C.Diffs) {
        bool top = false, bottom = false, left = false, right = false;
        // The last column and row of a region are Right - 1 and Bottom - 1, as both edges are
        // exclusive.
        for (int x = r.Left; x < r.Right; ++x) top = top || changed(x, r.Top), bottom = bottom || changed(x, r.Bottom - 1);
        for (int y = r.Top; y < r.Bottom; ++y) left = left || changed(r.Left, y), right = right || changed(r.Right - 1, y);
        EXPECT_TRUE(top && bottom && left && right) << "region not tight: " << r.Left << "," << r.Top << " " << r.Width() << "x"
                                                    << r.Height();
    }
}

// Glyph-like strokes: vertical bars 1-2 px wide with 2-3 px gaps, words 5 px apart.
void DrawText(TPixels& P, int AX, int AY, int AChars) {
    for (int i = 0; i < AChars; ++i) {
        // Six pixels per character and five more after each fifth one: character 4 starts at AX +
        // 24, character 5 at AX + 35.
        const int x = AX + i * 6 + (i / 5) * 5;
        P.Fill(Rect(x, AY + (i % 3), x + 1 + i % 2, AY + 11), 0xFF000000u);
        // Odd characters get a crossbar four pixels wide, which reaches beyond their own bar.
        if (i % 2) P.Fill(Rect(x, AY + 5, x + 4, AY + 6), 0xFF000000u);
    }
}

}  // namespace

TEST(ScreenDiffCompare, RegionsAndScores) {
    const struct {
        const char* Name;
        std::function<void(TPixels&)> Change;
        std::vector<TRect> Expected;  // empty: only the count below is checked
        int MinRects, MaxRects;
    } cases[] = {
        {"nothing", [](TPixels&) {}, {}, 0, 0},
        {"one pixel", [](TPixels& P) { P.At(5, 7) = 0xFF000000u; }, {Rect(5, 7, 6, 8)}, 1, 1},
        {"alpha only", [](TPixels& P) { P.Fill(Rect(0, 0, 50, 50), 0x00F0F0F0u); }, {}, 0, 0},
        {"panel", [](TPixels& P) { P.Fill(Rect(37, 21, 141, 99), 0xFFFF0000u); }, {Rect(37, 21, 141, 99)}, 1, 1},
        {"two far apart",
         [](TPixels& P) {
             P.Fill(Rect(3, 4, 13, 14), 0xFF0000FFu);
             P.Fill(Rect(150, 120, 170, 130), 0xFF0000FFu);
         },
         {Rect(3, 4, 13, 14), Rect(150, 120, 170, 130)}, 2, 2},
        {"two close", [](TPixels& P) {
             // Seven unchanged columns, 50 to 56, separate the two blocks, few enough for one
             // region spanning both.
             P.Fill(Rect(40, 40, 50, 50), 0xFF0000FFu);
             P.Fill(Rect(57, 44, 60, 47), 0xFF0000FFu);
         },
         {Rect(40, 40, 60, 50)}, 1, 1},
        {"caption", [](TPixels& P) { DrawText(P, 20, 30, 24); }, {}, 1, 1},
        {"two captions", [](TPixels& P) {
             // The captions fill rows 30 to 40 and 120 to 130, so the wide band between them must
             // keep them apart.
             DrawText(P, 20, 30, 10);
             DrawText(P, 20, 120, 10);
         },
         {}, 2, 2},
        {"last column and row", [](TPixels& P) { P.At(199, 159) = 0; }, {Rect(199, 159, 200, 160)}, 1, 1},
        {"scattered dots", [](TPixels& P) {
             // Eight rows of ten dots make 80 changed spots, more than the 32 regions allowed
             // below, so some have to share a region.
             for (int y = 0; y < 160; y += 20)
                 for (int x = 0; x < 200; x += 20) P.At(x, y) = 0;
         },
         {}, 1, 32},
        {"noise", [](TPixels& P) {
             uint32_t seed = 12345;
             // The generator's top bit picks the pixels to clear, and unsigned overflow wraps, so
             // each run gives the same noise. The loop also changes the padding columns, which
             // must not be counted.
             for (uint32_t& p : P.Data) p = (seed = seed * 1103515245u + 12345u) >> 31 ? 0 : p;
         },
         {}, 1, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both strides exceed the width and differ from each other, so code that assumes packed
        // rows or one common stride reads wrong pixels.
        TPixels before(200, 160, 211), after(200, 160, 203);
        c.Change(after);
        const TNVSScreenCompare result = CompareScreenImages(before.View(), after.View());
        CheckRegions(before, after, result);
        EXPECT_GE(int(result.Diffs.size()), c.MinRects);
        EXPECT_LE(int(result.Diffs.size()), c.MaxRects);
        if (!c.Expected.empty()) {
            // The order of the regions is compared too: in "two far apart" the upper block comes
            // first.
            EXPECT_EQ(result.Diffs, c.Expected);
        }
        if (result.DifferingPixels == 0) {
            EXPECT_EQ(result.Score, 1.0) << "identical means exactly 1";
        } else {
            EXPECT_LT(result.Score, 1.0);
        }
    }
}

TEST(ScreenDiffCompare, SizesThatDifferMakeTheWholeUnionDiffer) {
    const struct {
        int BW, BH, AW, AH;
        TRect Union;
    } cases[] = {
        {100, 80, 120, 80, Rect(0, 0, 120, 80)},
        {100, 90, 60, 120, Rect(0, 0, 100, 120)},
        {0, 0, 40, 30, Rect(0, 0, 40, 30)},
        {40, 30, 0, 0, Rect(0, 0, 40, 30)},
    };
    for (auto& c : cases) {
        // Both images have the same fill, so the size alone makes them differ. For 100 x 90
        // against 60 x 120 the union is 100 x 120, or 12000 differing pixels.
        TPixels before(c.BW, c.BH), after(c.AW, c.AH);
        const TNVSScreenCompare result = CompareScreenImages(before.View(), after.View());
        EXPECT_EQ(result.Score, 0.0);
        EXPECT_EQ(result.Diffs, std::vector<TRect>{c.Union});
        EXPECT_EQ(result.DifferingPixels, int64_t(c.Union.Width()) * c.Union.Height());
    }
    // Two empty images count as identical, although there are no pixels to divide by.
    const TNVSScreenCompare empty = CompareScreenImages(TNVSDiffImage{}, TNVSDiffImage{});
    EXPECT_EQ(empty.Score, 1.0);
    EXPECT_TRUE(empty.Diffs.empty());
}

TEST(ScreenDiffCompare, OptionsBoundTheRegionCount) {
    TPixels before(320, 240), after(320, 240);
    // Eight rows of eleven dots give 88 changed pixels.
    for (int y = 0; y < 240; y += 30)
        for (int x = 0; x < 320; x += 30) after.At(x, y) = 0;
    for (int maxRects : {1, 4, 100}) {
        TNVSScreenDiffOptions options;
        options.MaxRects = maxRects;
        const TNVSScreenCompare result = CompareScreenImages(before.View(), after.View(), options);
        CheckRegions(before, after, result);
        EXPECT_LE(int(result.Diffs.size()), maxRects);
        if (maxRects == 100) {
            // The limit of 100 is above the 88 dots, so nothing has to be joined to meet it.
            EXPECT_EQ(result.Diffs.size(), 88u) << "dots 30 px apart stay apart";
        }
    }
    TNVSScreenDiffOptions odd;
    odd.CellSize = 500;  // clamped
    odd.MergeGap = -3;
    // A limit of 0 still yields one region, since changed pixels have to be covered: here the box
    // from 0,0 to 301,211.
    odd.MaxRects = 0;
    const TNVSScreenCompare clamped = CompareScreenImages(before.View(), after.View(), odd);
    CheckRegions(before, after, clamped);
    EXPECT_EQ(clamped.Diffs.size(), 1u);
}
