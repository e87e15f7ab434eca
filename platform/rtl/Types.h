// Points, sizes and rectangles in integer pixels (rectangles exclude Right and Bottom).
#pragma once

#include <algorithm>

// Plain value type with member-wise equality; like the size and rectangle types below, its fields
// default to zero.
struct TPoint {
    int X = 0;
    int Y = 0;
    constexpr bool operator==(const TPoint&) const = default;
};

struct TSize {
    int cx = 0;
    int cy = 0;
    constexpr bool operator==(const TSize&) const = default;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    // Negative extents count as empty too, so an inverted rectangle needs no separate check.
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    // Half-open on both axes: Rect(0, 0, 10, 10) contains (9, 9) but not (10, 9), so two
    // rectangles sharing an edge never both claim a point.
    constexpr bool Contains(TPoint P) const { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
    constexpr TPoint TopLeft() const { return {Left, Top}; }
    // Integer division truncates toward zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
    constexpr TPoint CenterPoint() const { return {(Left + Right) / 2, (Top + Bottom) / 2}; }
    constexpr bool operator==(const TRect&) const = default;
};

constexpr TPoint Point(int X, int Y) { return {X, Y}; }
constexpr TRect Rect(int ALeft, int ATop, int ARight, int ABottom) { return {ALeft, ATop, ARight, ABottom}; }
constexpr TRect Bounds(int ALeft, int ATop, int AWidth, int AHeight) {
    return {ALeft, ATop, ALeft + AWidth, ATop + AHeight};
}
// The overlap of two rectangles; empty (all zero) when they do not overlap.
constexpr TRect IntersectRect(const TRect& A, const TRect& B) {
    // Spans 0..10 and 20..30 give Left 20 and Right 10, which IsEmpty catches below.
    TRect r{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom)};
    return r.IsEmpty() ? TRect{} : r;
}
