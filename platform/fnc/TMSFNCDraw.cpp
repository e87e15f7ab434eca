/*
 * Turns the pack's fill, stroke and bitmap objects into QPainter calls and a QImage.
 */
#include "fnc/TMSFNCDraw.h"

#include <QLinearGradient>

#include "vcl/QtBridge.h"

namespace fncdraw {

void DrawFill(QPainter& APainter, const QRect& ARect, const TTMSFNCGraphicsFill& AFill) {
    switch (AFill.Kind()) {
        case gfkNone: return;
        case gfkSolid: APainter.fillRect(ARect, ToQColor(AFill.Color())); return;
        case gfkGradient: {
            // Both points share the left edge, so the colour changes from top to bottom and not
            // across.
            QLinearGradient gradient(ARect.topLeft(), ARect.bottomLeft());
            gradient.setColorAt(0, ToQColor(AFill.Color()));
            gradient.setColorAt(1, ToQColor(AFill.ColorTo()));
            APainter.fillRect(ARect, gradient);
            return;
        }
    }
}

void DrawStroke(QPainter& APainter, const QRect& ARect, const TTMSFNCGraphicsStroke& AStroke) {
    if (AStroke.Kind() == gskNone || AStroke.Width() <= 0) return;
    QPen pen(ToQColor(AStroke.Color()));
    pen.setWidth(AStroke.Width());
    pen.setStyle(AStroke.Kind() == gskDash ? Qt::DashLine : AStroke.Kind() == gskDot ? Qt::DotLine : Qt::SolidLine);
    APainter.save();
    APainter.setPen(pen);
    APainter.setBrush(Qt::NoBrush);
    // A pen is centred on its line, so the rectangle shrinks to keep the stroke inside. For width
    // 3 in a 10 by 10 rectangle at 0 the lines run at 1 and 8 and cover 0 to 2 and 7 to 9.
    const int inset = AStroke.Width() / 2;
    APainter.drawRect(ARect.adjusted(inset, inset, -inset - 1, -inset - 1));
    APainter.restore();
}

QImage BitmapImage(const TTMSFNCBitmap& ABitmap) {
    if (ABitmap.IsEmpty()) return {};
    QImage image;
    // Data that Qt cannot decode leaves the image null.
    image.loadFromData(reinterpret_cast<const uchar*>(ABitmap.Data().data()), static_cast<int>(ABitmap.Data().size()));
    return image;
}

}  // namespace fncdraw
