// Index
// [SECTION] Changed cells
// [SECTION] Regions
// [SECTION] Comparison
#include "session/VCL.NV.SupportSessionDiffCompute.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr uint32_t kColourMask = 0x00FFFFFFu;

bool IsSet(const TRect& ABox) { return ABox.Right > ABox.Left; }

void Extend(TRect& ABox, const TRect& AAdd) {
    if (!IsSet(ABox)) {
        ABox = AAdd;
        return;
    }
    ABox.Left = std::min(ABox.Left, AAdd.Left);
    ABox.Top = std::min(ABox.Top, AAdd.Top);
    ABox.Right = std::max(ABox.Right, AAdd.Right);
    ABox.Bottom = std::max(ABox.Bottom, AAdd.Bottom);
}

// [SECTION] Changed cells

// A grid over the image; each cell keeps the exact bounds of its changed pixels, so regions built
// from cells are as tight as the pixels themselves.
struct TCells {
    TCells(int AWidth, int AHeight, int ASize)
        : Size(ASize), Columns((AWidth + ASize - 1) / ASize), Rows((AHeight + ASize - 1) / ASize),
          Boxes(static_cast<size_t>(Columns) * Rows) {}

    TRect& At(int ACol, int ARow) { return Boxes[static_cast<size_t>(ARow) * Columns + ACol]; }

    int Size;
    int Columns;
    int Rows;
    std::vector<TRect> Boxes;  // unset (Right <= Left) where nothing changed
    int64_t Changed = 0;
};

// One row known to differ somewhere: each cell's span is skipped by memcmp when equal, else its
// pixels become a bit mask whose first and last bits give the changed span.
void MarkRow(const uint32_t* A, const uint32_t* B, int AWidth, int AY, TCells& ACells) {
    const int row = AY / ACells.Size;
    for (int col = 0, x0 = 0; x0 < AWidth; ++col, x0 += ACells.Size) {
        const int n = std::min(ACells.Size, AWidth - x0);
        if (std::memcmp(A + x0, B + x0, static_cast<size_t>(n) * 4) == 0) continue;
        uint32_t bits = 0;
        for (int i = 0; i < n; ++i) bits |= uint32_t(((A[x0 + i] ^ B[x0 + i]) & kColourMask) != 0) << i;
        if (!bits) continue;  // only alpha differs
        ACells.Changed += std::popcount(bits);
        Extend(ACells.At(col, row), Rect(x0 + std::countr_zero(bits), AY, x0 + 32 - std::countl_zero(bits), AY + 1));
    }
}

// [SECTION] Regions

// Changed cells that touch (also diagonally) form one region.
std::vector<TRect> CellRegions(TCells& ACells) {
    std::vector<TRect> regions;
    std::vector<char> seen(ACells.Boxes.size(), 0);
    std::vector<int> stack;
    for (size_t start = 0; start < ACells.Boxes.size(); ++start) {
        if (seen[start] || !IsSet(ACells.Boxes[start])) continue;
        TRect region{};
        seen[start] = 1;
        stack.push_back(static_cast<int>(start));
        while (!stack.empty()) {
            const int cell = stack.back();
            stack.pop_back();
            Extend(region, ACells.Boxes[cell]);
            const int cx = cell % ACells.Columns, cy = cell / ACells.Columns;
            for (int ny = std::max(0, cy - 1); ny <= std::min(ACells.Rows - 1, cy + 1); ++ny)
                for (int nx = std::max(0, cx - 1); nx <= std::min(ACells.Columns - 1, cx + 1); ++nx) {
                    const int next = ny * ACells.Columns + nx;
                    if (seen[next] || !IsSet(ACells.Boxes[next])) continue;
                    seen[next] = 1;
                    stack.push_back(next);
                }
        }
        regions.push_back(region);
    }
    return regions;
}

// Overlapping, touching or at most AGap pixels apart on both axes.
bool Near(const TRect& A, const TRect& B, int AGap) {
    const int dx = std::max(A.Left, B.Left) - std::min(A.Right, B.Right);
    const int dy = std::max(A.Top, B.Top) - std::min(A.Bottom, B.Bottom);
    return dx <= AGap && dy <= AGap;
}

// Merges near regions until no two are near: a grown region may reach one it was not near before,
// so passes repeat until one merges nothing.
void MergeNear(std::vector<TRect>& ARegions, int AGap) {
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < ARegions.size(); ++i)
            for (size_t j = i + 1; j < ARegions.size();) {
                if (!Near(ARegions[i], ARegions[j], AGap)) {
                    ++j;
                    continue;
                }
                Extend(ARegions[i], ARegions[j]);
                ARegions[j] = ARegions.back();
                ARegions.pop_back();
                merged = true;
                j = i + 1;  // the grown region may now reach one already passed
            }
    }
}

}  // namespace

// [SECTION] Comparison

TNVSScreenCompare CompareScreenImages(const TNVSDiffImage& ABefore, const TNVSDiffImage& AAfter,
                                      const TNVSScreenDiffOptions& AOptions) {
    TNVSScreenCompare result;
    const int bw = ABefore.Empty() ? 0 : ABefore.Width, bh = ABefore.Empty() ? 0 : ABefore.Height;
    const int aw = AAfter.Empty() ? 0 : AAfter.Width, ah = AAfter.Empty() ? 0 : AAfter.Height;
    if (bw != aw || bh != ah) {
        const int w = std::max(bw, aw), h = std::max(bh, ah);
        result.Score = 0;
        result.DifferingPixels = int64_t(w) * h;
        result.Diffs.push_back(Rect(0, 0, w, h));
        return result;
    }
    if (bw == 0 || bh == 0) return result;

    TCells cells(bw, bh, std::clamp(AOptions.CellSize, 1, 32));
    const size_t rowBytes = static_cast<size_t>(bw) * 4;
    for (int y = 0; y < bh; ++y) {
        const uint32_t* a = ABefore.Row(y);
        const uint32_t* b = AAfter.Row(y);
        if (std::memcmp(a, b, rowBytes) != 0) MarkRow(a, b, bw, y, cells);
    }
    if (cells.Changed == 0) return result;

    result.DifferingPixels = cells.Changed;
    result.Score = 1.0 - double(cells.Changed) / (double(bw) * bh);
    result.Diffs = CellRegions(cells);
    int gap = std::max(0, AOptions.MergeGap);
    MergeNear(result.Diffs, gap);
    while (result.Diffs.size() > static_cast<size_t>(std::max(1, AOptions.MaxRects))) {
        gap = std::max(1, gap * 2);
        MergeNear(result.Diffs, gap);
    }
    std::sort(result.Diffs.begin(), result.Diffs.end(), [](const TRect& A, const TRect& B) {
        return A.Top != B.Top ? A.Top < B.Top : A.Left < B.Left;
    });
    return result;
}
