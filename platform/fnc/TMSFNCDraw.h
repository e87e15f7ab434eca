// Platform-private drawing helpers of the pack: fills, strokes and images on a QPainter. Only the
// pack's .cpp files include this header.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

#include "fnc/TMSFNCBitmap.h"
#include "fnc/TMSFNCGraphicsTypes.h"

namespace fncdraw {

// Paints ARect with the fill (nothing for gfkNone).
void DrawFill(QPainter& APainter, const QRect& ARect, const TTMSFNCGraphicsFill& AFill);
// Outlines ARect inside its bounds with the stroke (nothing for gskNone or width 0).
void DrawStroke(QPainter& APainter, const QRect& ARect, const TTMSFNCGraphicsStroke& AStroke);
// The decoded image of a bitmap (null for an empty or unreadable one).
QImage BitmapImage(const TTMSFNCBitmap& ABitmap);

}  // namespace fncdraw
