// Platform-private: measuring and painting the display mark-up with Qt. Only platform .cpp files
// include this header.
//
// A TTMSFNCMarkupRender is built once per text and kept by its owner (a node value, a table item, a
// mark-up text control); the line layout is computed on first use and cached for the last font and
// wrap width, so painting the same rows again costs no parsing and no measuring.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <string_view>
#include <vector>

#include "fnc/TMSFNCMarkup.h"

class QPainter;

class TTMSFNCMarkupRender {
public:
    explicit TTMSFNCMarkupRender(std::string_view ASource);

    // The size the text takes with ABase as the control's font; AWrapWidth < 0: no wrapping.
    QSize Size(const QFont& ABase, int AWrapWidth = -1) const;
    // Paints inside ARect (clipped to it) with the given alignment; runs without a colour of their
    // own use ABaseColor.
    void Paint(QPainter& APainter, const QRect& ARect, const QFont& ABase, const QColor& ABaseColor,
               Qt::Alignment AAlign, bool AWrap) const;
    const QString& PlainText() const { return FPlain; }

private:
    struct TPiece {
        QString Text;
        int Style = 0;
        bool Break = false;
    };
    struct TFragment {
        int Piece = 0;
        int From = 0;
        int Length = 0;
        int Width = 0;
    };
    struct TLine {
        std::vector<TFragment> Fragments;
        int Width = 0;
        int Ascent = 0;
        int Descent = 0;
    };
    void Layout(const QFont& ABase, int AWrapWidth) const;
    QFont StyleFont(const QFont& ABase, int AStyle) const;

    std::vector<TTMSFNCMarkupStyle> FStyles;
    std::vector<TPiece> FPieces;
    QString FPlain;
    // the layout for the last base font and wrap width
    mutable bool FLaidOut = false;
    mutable QFont FLayoutFont;
    mutable int FLayoutWrap = -1;
    mutable std::vector<QFont> FFonts;
    mutable std::vector<TLine> FLines;
    mutable QSize FSize;
};
