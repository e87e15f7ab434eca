// The display mark-up of the pack's texts: a small subset of HTML. Tags: FONT with color ("#RRGGBB"
// or a colour name), size (points) and face; B, I, U, S; BR. Entities: &amp; &lt; &gt; &quot;
// &apos; &nbsp; and numeric ones. Texts arrive unescaped, so parsing is forgiving: a "<" that does
// not open one of these tags, or an "&" that does not start a known entity, is shown as it stands.
// A line break in the text (LF, CR LF or CR) breaks the line like BR.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The look of a run of text, relative to the control's font and text colour.
struct TTMSFNCMarkupStyle {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    double PointSize = 0;  // 0: the control's size
    std::string Face;      // empty: the control's face
    bool HasColor = false;
    uint32_t Rgb = 0;      // 0xRRGGBB when HasColor
    bool operator==(const TTMSFNCMarkupStyle&) const = default;
};

// A run of text in one style, or a line break.
struct TTMSFNCMarkupRun {
    std::string Text;  // UTF-8, entities decoded
    int Style = 0;     // index into TTMSFNCMarkupText::Styles
    bool LineBreak = false;
};

// A parsed mark-up text: runs in order and the distinct styles they use (style 0 is the plain one).
struct TTMSFNCMarkupText {
    std::vector<TTMSFNCMarkupStyle> Styles;
    std::vector<TTMSFNCMarkupRun> Runs;
};

TTMSFNCMarkupText ParseMarkup(std::string_view ASource);
// The text a reader sees: tags removed, entities decoded, line breaks as "\n".
std::string MarkupToPlainText(std::string_view ASource);
// True when ASource has nothing that parsing would change (no "<", "&", CR or LF).
bool IsPlainMarkup(std::string_view ASource);
