/*
 * Shows a row of text panels and repaints it when a panel, the fill or the stroke changes. Panel
 * setters report through Changed, the collection's Update invalidates the bar, and the next paint
 * event runs Paint. Paint asks PanelRect for each panel's place, so the layout is derived from the
 * widths on the spot and there is no stored geometry to keep in step.
 */
#include "fnc/TMSFNCStatusBar.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include "fnc/TMSFNCDraw.h"
#include "fnc/TMSFNCMarkupRender.h"
#include "vcl/QtBridge.h"

KIVO_BEGIN_CLASS(TTMSFNCStatusBarPanel, "VCL.TMSFNCStatusBar")
    KIVO_PROP(Alignment).Default(taLeftJustify);
    KIVO_PROP(Text);
    KIVO_PROP(Width).Default(100);
KIVO_END_CLASS

KIVO_IMPLEMENT_CLASS(TTMSFNCStatusBarPanels, "VCL.TMSFNCStatusBar")

KIVO_BEGIN_CLASS(TTMSFNCStatusBar, "VCL.TMSFNCStatusBar")
    c.Default("Align", alBottom);
    KIVO_PROP(Fill);
    KIVO_PROP(Panels);
    KIVO_PROP(Stroke);
KIVO_END_CLASS

void TTMSFNCStatusBarPanel::Assign(TPersistent* ASource) {
    if (auto* other = dynamic_cast<TTMSFNCStatusBarPanel*>(ASource)) {
        // The fields are copied directly and reported once, where the setters would report up to
        // three times.
        FText = other->FText;
        FWidth = other->FWidth;
        FAlignment = other->FAlignment;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(ASource);
}

void TTMSFNCStatusBarPanel::SetText(const std::string& AValue) {
    if (FText == AValue) return;
    FText = AValue;
    Changed(false);
}

void TTMSFNCStatusBarPanel::SetWidth(int AValue) {
    // Negative widths become 0, so the running left edge in PanelRect cannot move backwards.
    FWidth = std::max(0, AValue);
    Changed(false);
}

void TTMSFNCStatusBarPanel::SetAlignment(TAlignment AValue) {
    FAlignment = AValue;
    Changed(false);
}

TTMSFNCStatusBarPanels::TTMSFNCStatusBarPanels(TTMSFNCStatusBar* AStatusBar)
    : TOwnedCollection<TTMSFNCStatusBarPanel>(AStatusBar), FStatusBar(AStatusBar) {}

void TTMSFNCStatusBarPanels::Update(TCollectionItem* AItem) {
    TOwnedCollection<TTMSFNCStatusBarPanel>::Update(AItem);
    // The owner may be null, as the constructor's default argument allows, and a bar being
    // destroyed must not be asked to repaint.
    if (FStatusBar && !FStatusBar->IsDestroying()) FStatusBar->Invalidate();
}

TTMSFNCStatusBar::TTMSFNCStatusBar(TComponent* AOwner)
    : TTMSFNCCustomControl(AOwner), FPanels(std::make_unique<TTMSFNCStatusBarPanels>(this)),
      FFill(std::make_unique<TTMSFNCGraphicsFill>(gfkSolid, MakeColor(0xF0, 0xF0, 0xF0))),
      FStroke(std::make_unique<TTMSFNCGraphicsStroke>(gskSolid, MakeColor(0xC8, 0xC8, 0xC8))) {
    FControlStyle.Exclude(csSetCaption);
    FFill->OnChanged.Bind([this](TObject*) { Invalidate(); });
    FStroke->OnChanged.Bind([this](TObject*) { Invalidate(); });
    SetBounds(0, 0, 300, 20);
    SetAlign(alBottom);
}

// The panels are released in the body, while the bar's fill, stroke and base control still exist
// for any update they cause.
TTMSFNCStatusBar::~TTMSFNCStatusBar() { FPanels.reset(); }

TRect TTMSFNCStatusBar::PanelRect(int AIndex) const {
    int left = 0;
    for (int i = 0; i < FPanels->Count(); ++i) {
        const bool last = i == FPanels->Count() - 1;
        // Example: widths 100, 80 and 50 in a bar of 250 give left edges 0, 100 and 180, and the
        // last panel gets 70 instead of 50. If the earlier panels use up the bar, it gets 0.
        const int width = last ? std::max(0, Width() - left) : FPanels->Items(i)->Width();
        if (i == AIndex) return Bounds(left, 0, width, Height());
        left += width;
    }
    // Reached for a negative index, one past the end, or an empty collection.
    throw EListError(Format("List index out of bounds (%d)", AIndex));
}

void TTMSFNCStatusBar::Paint() {
    QPainter p(Widget());
    fncdraw::DrawFill(p, Widget()->rect(), *FFill);
    if (FStroke->Kind() != gskNone) {
        p.setPen(ToQColor(FStroke->Color()));
        p.drawLine(0, 0, Width(), 0);
    }
    p.setFont(Widget()->font());
    const QFontMetrics fm(Widget()->font());
    for (int i = 0; i < FPanels->Count(); ++i) {
        const TTMSFNCStatusBarPanel* panel = FPanels->Items(i);
        const QRect r = ToQRect(PanelRect(i));
        // The separator belongs to the left edge of a panel, so the first has none.
        if (i > 0 && FStroke->Kind() != gskNone) {
            p.setPen(ToQColor(FStroke->Color()));
            p.drawLine(r.left(), r.top() + 3, r.left(), r.bottom() - 3);
        }
        const Qt::Alignment h = panel->Alignment() == taCenter ? Qt::AlignHCenter
                                : panel->Alignment() == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
        const QRect textRect = r.adjusted(4, 0, -4, 0);
        p.setPen(ToQColor(Font()->Color()));
        // One '<' anywhere in the text is enough to choose this path; other text is shortened with
        // an ellipsis when it is too wide.
        if (panel->Text().find('<') != std::string::npos) {  // the display mark-up, as the pack's texts draw it
            TTMSFNCMarkupRender(panel->Text()).Paint(p, textRect, Widget()->font(), ToQColor(Font()->Color()), h | Qt::AlignVCenter, false);
            continue;
        }
        p.drawText(textRect, h | Qt::AlignVCenter | Qt::TextSingleLine,
                   fm.elidedText(QStr(panel->Text()), Qt::ElideRight, textRect.width()));
    }
}

bool TTMSFNCStatusBar::WidgetEvent(QEvent* AEvent) {
    if (AEvent->type() == QEvent::Paint) {
        Paint();
        return true;
    }
    return TTMSFNCCustomControl::WidgetEvent(AEvent);
}
