/*
 * Draws a marked-up text inside a control. Each change of the text builds a new render object from
 * it, and each paint event hands that object the widget's rectangle, font, colour, alignment and
 * wrapping. Alignment and wrapping are not part of the render object, so their setters only ask
 * for a repaint.
 */
#include "fnc/TMSFNCHTMLText.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include "fnc/TMSFNCMarkupRender.h"
#include "vcl/QtBridge.h"

KIVO_BEGIN_CLASS(TTMSFNCHTMLText, "VCL.TMSFNCHTMLText")
    KIVO_PROP(HorizontalTextAlign).Default(gtaLeading);
    KIVO_PROP(Text);
    KIVO_PROP(VerticalTextAlign).Default(gtaCenter);
    KIVO_PROP(WordWrapping).Default(true);
KIVO_END_CLASS

namespace {
// One enumeration serves both directions: leading is left or top, trailing is right or bottom, and
// centre takes the default branch.
Qt::Alignment ToQtAlign(TTMSFNCGraphicsTextAlign AValue, bool AHorizontal) {
    switch (AValue) {
        case gtaLeading: return AHorizontal ? Qt::AlignLeft : Qt::AlignTop;
        case gtaTrailing: return AHorizontal ? Qt::AlignRight : Qt::AlignBottom;
        default: return AHorizontal ? Qt::AlignHCenter : Qt::AlignVCenter;
    }
}
}  // namespace

TTMSFNCHTMLText::TTMSFNCHTMLText(TComponent* AOwner) : TTMSFNCCustomControl(AOwner) {
    FControlStyle.Include(csAcceptsControls);
    FControlStyle.Exclude(csSetCaption);  // shows only the text it is given
    // Starts with an empty render, so Paint has an object to call even before any text is set.
    FRender = std::make_unique<TTMSFNCMarkupRender>("");
    SetBounds(0, 0, 100, 40);
}

TTMSFNCHTMLText::~TTMSFNCHTMLText() = default;

void TTMSFNCHTMLText::SetHorizontalTextAlign(TTMSFNCGraphicsTextAlign AValue) {
    FHorizontalTextAlign = AValue;
    Invalidate();
}

void TTMSFNCHTMLText::SetVerticalTextAlign(TTMSFNCGraphicsTextAlign AValue) {
    FVerticalTextAlign = AValue;
    Invalidate();
}

void TTMSFNCHTMLText::SetWordWrapping(bool AValue) {
    FWordWrapping = AValue;
    Invalidate();
}

std::string TTMSFNCHTMLText::PlainText() const { return MarkupToPlainText(Text()); }

void TTMSFNCHTMLText::TextChanged() {
    FRender = std::make_unique<TTMSFNCMarkupRender>(Text());
    TTMSFNCCustomControl::TextChanged();
    Invalidate();
}

bool TTMSFNCHTMLText::WidgetEvent(QEvent* AEvent) {
    if (AEvent->type() == QEvent::Paint) {
        Paint();
        // The event ends here; the base class does not see paint events.
        return true;
    }
    return TTMSFNCCustomControl::WidgetEvent(AEvent);
}

void TTMSFNCHTMLText::Paint() {
    QPainter p(Widget());
    // A disabled control passes a fixed grey instead of its font colour.
    const QColor color = Enabled() ? ToQColor(Font()->Color()) : QColor(160, 160, 160);
    FRender->Paint(p, Widget()->rect(), Widget()->font(), color,
                   ToQtAlign(FHorizontalTextAlign, true) | ToQtAlign(FVerticalTextAlign, false), FWordWrapping);
}
