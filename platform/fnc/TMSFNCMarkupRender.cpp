/*
 * Keeps a mark-up text as Qt strings with their styles, and measures and paints it from one cached
 * line layout. The constructor fills the styles, pieces and plain text. Size and Paint both call
 * Layout first, then read the fonts, lines and total size it leaves behind. Fragments hold just a
 * piece index and a character range, so the pieces must not change once a layout exists. That
 * cache is filled from const methods, so one object must not be used by two threads at once.
 */
#include "fnc/TMSFNCMarkupRender.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

TTMSFNCMarkupRender::TTMSFNCMarkupRender(std::string_view ASource) {
    // Style 0 has to exist even on this short cut, because Layout takes the height of empty lines
    // from it.
    if (IsPlainMarkup(ASource)) {
        FStyles.emplace_back();
        FPieces.push_back({QString::fromUtf8(ASource.data(), static_cast<qsizetype>(ASource.size())), 0, false});
        FPlain = FPieces.back().Text;
        return;
    }
    TTMSFNCMarkupText parsed = ParseMarkup(ASource);
    FStyles = std::move(parsed.Styles);
    FPieces.reserve(parsed.Runs.size());
    for (const TTMSFNCMarkupRun& r : parsed.Runs) {
        FPieces.push_back({QString::fromStdString(r.Text), r.Style, r.LineBreak});
        FPlain += r.LineBreak ? QStringLiteral("\n") : FPieces.back().Text;
    }
}

// A style can add to the control's font but not take away: in a bold control a run without B stays
// bold. Size 0 and an empty face keep what ABase has.
QFont TTMSFNCMarkupRender::StyleFont(const QFont& ABase, int AStyle) const {
    const TTMSFNCMarkupStyle& s = FStyles[static_cast<size_t>(AStyle)];
    QFont f = ABase;
    if (s.Bold) f.setBold(true);
    if (s.Italic) f.setItalic(true);
    if (s.Underline) f.setUnderline(true);
    if (s.StrikeOut) f.setStrikeOut(true);
    if (s.PointSize > 0) f.setPointSizeF(s.PointSize);
    if (!s.Face.empty()) f.setFamilies({QString::fromStdString(s.Face)});
    return f;
}

void TTMSFNCMarkupRender::Layout(const QFont& ABase, int AWrapWidth) const {
    // Colours are not part of the key, since Paint applies them without measuring.
    if (FLaidOut && FLayoutWrap == AWrapWidth && FLayoutFont == ABase) return;
    FLaidOut = true;
    FLayoutFont = ABase;
    FLayoutWrap = AWrapWidth;
    FFonts.clear();
    std::vector<QFontMetrics> metrics;
    for (size_t k = 0; k < FStyles.size(); ++k) {
        FFonts.push_back(StyleFont(ABase, static_cast<int>(k)));
        metrics.emplace_back(FFonts.back());
    }
    FLines.assign(1, TLine{});
    // Words of one piece that follow each other on a line grow a single fragment: for "ab cd",
    // range 0 to 3 and then 3 to 5 become one of length 5, drawn with one call.
    auto addFragment = [&](int APiece, int AFrom, int ALength, int AWidth) {
        TLine& line = FLines.back();
        const QFontMetrics& fm = metrics[static_cast<size_t>(FPieces[static_cast<size_t>(APiece)].Style)];
        line.Ascent = std::max(line.Ascent, fm.ascent());
        line.Descent = std::max(line.Descent, fm.descent());
        if (!line.Fragments.empty() && line.Fragments.back().Piece == APiece &&
            line.Fragments.back().From + line.Fragments.back().Length == AFrom) {
            line.Fragments.back().Length += ALength;
            line.Fragments.back().Width += AWidth;
        } else {
            line.Fragments.push_back({APiece, AFrom, ALength, AWidth});
        }
        line.Width += AWidth;
    };
    for (size_t p = 0; p < FPieces.size(); ++p) {
        const TPiece& piece = FPieces[p];
        if (piece.Break) {
            if (FLines.back().Ascent == 0) {
                FLines.back().Ascent = metrics[0].ascent();
                FLines.back().Descent = metrics[0].descent();
            }
            FLines.emplace_back();
            continue;
        }
        const QFontMetrics& fm = metrics[static_cast<size_t>(piece.Style)];
        if (AWrapWidth < 0) {
            addFragment(static_cast<int>(p), 0, static_cast<int>(piece.Text.size()), fm.horizontalAdvance(piece.Text));
            continue;
        }
        // Words with their trailing blanks; a word that does not fit starts a new line.
        int i = 0;
        const int n = static_cast<int>(piece.Text.size());
        while (i < n) {
            int j = i;
            while (j < n && piece.Text[j] != QLatin1Char(' ')) ++j;
            while (j < n && piece.Text[j] == QLatin1Char(' ')) ++j;
            const int w = fm.horizontalAdvance(piece.Text.mid(i, j - i));
            // The test for Width > 0 lets a word wider than the wrap width stay on an empty line,
            // instead of leaving a blank line above it.
            if (FLines.back().Width > 0 && FLines.back().Width + w > AWrapWidth) FLines.emplace_back();
            addFragment(static_cast<int>(p), i, j - i, w);
            i = j;
        }
    }
    int width = 0, height = 0;
    for (TLine& line : FLines) {
        // No fragment came to this line, as with an empty text or after a closing break, so it
        // takes the height of style 0.
        if (line.Ascent == 0) {
            line.Ascent = metrics[0].ascent();
            line.Descent = metrics[0].descent();
        }
        width = std::max(width, line.Width);
        height += line.Ascent + line.Descent;
    }
    FSize = QSize(width, height);
}

QSize TTMSFNCMarkupRender::Size(const QFont& ABase, int AWrapWidth) const {
    Layout(ABase, AWrapWidth);
    return FSize;
}

void TTMSFNCMarkupRender::Paint(QPainter& APainter, const QRect& ARect, const QFont& ABase, const QColor& ABaseColor,
                                Qt::Alignment AAlign, bool AWrap) const {
    // A negative wrap width means no wrapping, so a rectangle with a negative width is raised to
    // 1.
    Layout(ABase, AWrap ? std::max(1, ARect.width()) : -1);
    APainter.save();
    APainter.setClipRect(ARect, Qt::IntersectClip);
    int y = ARect.top();
    // The offset turns negative when the text is higher than the rectangle: 30 in 20 starts at -5,
    // and the clip cuts both ends equally.
    if (AAlign & Qt::AlignVCenter) y += (ARect.height() - FSize.height()) / 2;
    else if (AAlign & Qt::AlignBottom) y += ARect.height() - FSize.height();
    for (const TLine& line : FLines) {
        int x = ARect.left();
        if (AAlign & Qt::AlignRight) x += ARect.width() - line.Width;
        else if (AAlign & Qt::AlignHCenter) x += (ARect.width() - line.Width) / 2;
        // Runs of different sizes share this baseline, set by the tallest ascent of the line.
        const int baseline = y + line.Ascent;
        for (const TFragment& f : line.Fragments) {
            const TPiece& piece = FPieces[static_cast<size_t>(f.Piece)];
            const TTMSFNCMarkupStyle& s = FStyles[static_cast<size_t>(piece.Style)];
            APainter.setFont(FFonts[static_cast<size_t>(piece.Style)]);
            APainter.setPen(s.HasColor ? QColor(QRgb(0xFF000000u | s.Rgb)) : ABaseColor);
            APainter.drawText(QPoint(x, baseline), f.From == 0 && f.Length == piece.Text.size() ? piece.Text : piece.Text.mid(f.From, f.Length));
            x += f.Width;
        }
        y += line.Ascent + line.Descent;
    }
    APainter.restore();
}
