// Points and rectangles in floating-point coordinates.
#pragma once

struct TPointF {
    double X = 0;
    double Y = 0;
    constexpr bool operator==(const TPointF&) const = default;
};

// Left, top, right and bottom as given: a rectangle is not normalised, so a negative width stays.
struct TRectF {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;

    constexpr double Width() const { return Right - Left; }
    constexpr double Height() const { return Bottom - Top; }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    constexpr bool operator==(const TRectF&) const = default;
};

constexpr TRectF RectF(double ALeft, double ATop, double ARight, double ABottom) { return {ALeft, ATop, ARight, ABottom}; }
