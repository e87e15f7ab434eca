// Unit VCL.NV.SupportSessionDiffCompute: compares two screenshots. The result is a similarity score
// and the differing regions, clustered so that one changed caption or panel is one or a few
// rectangles rather than one per pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rtl/Types.h"

// A read-only view of 32-bit pixels (blue, green, red, alpha bytes), row by row.
struct TNVSDiffImage {
    const uint32_t* Pixels = nullptr;
    int Width = 0;
    int Height = 0;
    ptrdiff_t Stride = 0;  // pixels from the start of one row to the start of the next

    const uint32_t* Row(int AY) const { return Pixels + AY * Stride; }
    bool Empty() const { return Width <= 0 || Height <= 0 || !Pixels; }
};

struct TNVSScreenDiffOptions {
    int CellSize = 8;   // changed pixels are grouped on a grid of cells this wide (1 to 32)
    int MergeGap = 8;   // regions at most this many pixels apart become one
    int MaxRects = 32;  // more regions than this: the gap doubles until they fit
};

struct TNVSScreenCompare {
    // 1 - differing pixels / pixels of the larger extent: exactly 1 only for identical images.
    double Score = 1;
    int64_t DifferingPixels = 0;
    // The differing regions, exact bounds of their changed pixels, top to bottom then left to right.
    std::vector<TRect> Diffs;
};

// Compares the colours of two images (alpha is ignored). Images of different sizes differ as a
// whole: one rectangle covering both extents, score 0. Two empty images are identical.
TNVSScreenCompare CompareScreenImages(const TNVSDiffImage& ABefore, const TNVSDiffImage& AAfter,
                                      const TNVSScreenDiffOptions& AOptions = {});
