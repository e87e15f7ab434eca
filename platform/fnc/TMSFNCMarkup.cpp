// Index
// [SECTION] Helpers: character classes, colours, entities
// [SECTION] Tags
// [SECTION] Parser
// [SECTION] Entry points
#include "fnc/TMSFNCMarkup.h"

#include <charconv>
#include <cstring>

#include "rtl/SysUtils.h"

namespace {

// [SECTION] Helpers: character classes, colours, entities

bool IsAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct TNamedColor {
    const char* Name;
    uint32_t Rgb;
};

// The sixteen basic colour names of HTML.
constexpr TNamedColor kNamedColors[] = {
    {"black", 0x000000}, {"silver", 0xC0C0C0}, {"gray", 0x808080},   {"white", 0xFFFFFF},
    {"maroon", 0x800000}, {"red", 0xFF0000},   {"purple", 0x800080}, {"fuchsia", 0xFF00FF},
    {"green", 0x008000}, {"lime", 0x00FF00},   {"olive", 0x808000},  {"yellow", 0xFFFF00},
    {"navy", 0x000080},  {"blue", 0x0000FF},   {"teal", 0x008080},   {"aqua", 0x00FFFF},
};

bool ParseColor(std::string_view AText, uint32_t& ARgb) {
    // Exactly six hex digits must follow the "#": "#FF8000" gives 0xFF8000. For "#12xy56"
    // from_chars stops at the x and has already written 0x12, so callers must go by the result and
    // not by ARgb.
    if (AText.size() == 7 && AText[0] == '#') {
        auto [p, ec] = std::from_chars(AText.data() + 1, AText.data() + 7, ARgb, 16);
        return ec == std::errc() && p == AText.data() + 7;
    }
    for (const TNamedColor& c : kNamedColors)
        if (SameText(AText, c.Name)) {
            ARgb = c.Rgb;
            return true;
        }
    return false;
}

void AppendUtf8(std::string& AOut, uint32_t ACode) {
    // Zero, surrogates and values past the Unicode range become U+FFFD, so the output stays valid
    // UTF-8 without embedded zero bytes.
    if (ACode == 0 || ACode > 0x10FFFF || (ACode >= 0xD800 && ACode < 0xE000)) ACode = 0xFFFD;
    if (ACode < 0x80) {
        AOut.push_back(static_cast<char>(ACode));
    } else if (ACode < 0x800) {
        AOut.push_back(static_cast<char>(0xC0 | (ACode >> 6)));
        AOut.push_back(static_cast<char>(0x80 | (ACode & 0x3F)));
    } else if (ACode < 0x10000) {
        // For example, U+20AC gives E2 82 AC: the top four bits go in the first byte and six bits
        // in each of the next two.
        AOut.push_back(static_cast<char>(0xE0 | (ACode >> 12)));
        AOut.push_back(static_cast<char>(0x80 | ((ACode >> 6) & 0x3F)));
        AOut.push_back(static_cast<char>(0x80 | (ACode & 0x3F)));
    } else {
        AOut.push_back(static_cast<char>(0xF0 | (ACode >> 18)));
        AOut.push_back(static_cast<char>(0x80 | ((ACode >> 12) & 0x3F)));
        AOut.push_back(static_cast<char>(0x80 | ((ACode >> 6) & 0x3F)));
        AOut.push_back(static_cast<char>(0x80 | (ACode & 0x3F)));
    }
}

// Decodes the entity at ASource[i] ("&...;") into AOut; returns its length, 0 when it is none.
size_t DecodeEntity(std::string_view ASource, size_t i, std::string& AOut) {
    const size_t semi = ASource.find(';', i + 1);
    // The limit keeps a lone "&" in running text from pairing with a distant semicolon. It leaves
    // room for nine characters between the two, enough for "#x10FFFF".
    if (semi == std::string_view::npos || semi - i > 10) return 0;
    const std::string_view name = ASource.substr(i + 1, semi - i - 1);
    // At least two characters are required so that name[1] can be read; "&#;" falls through to the
    // names and ends as literal text.
    if (name.size() >= 2 && name[0] == '#') {
        uint32_t code = 0;
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        // The digits must fill the whole name, so "&#12a;" stays text. At most eight digits fit
        // the length limit, so the value cannot overflow: "&#99999999;" parses and AppendUtf8
        // turns it into U+FFFD.
        if (digits.empty() || ec != std::errc() || p != digits.data() + digits.size()) return 0;
        AppendUtf8(AOut, code);
        return semi - i + 1;
    }
    static constexpr std::pair<const char*, const char*> kEntities[] = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
    for (auto [entity, text] : kEntities)
        if (name == entity) {
            AOut += text;
            return semi - i + 1;
        }
    return 0;
}

// [SECTION] Tags

enum class TTagKind { None, Bold, Italic, Underline, Strike, Break, Font };

struct TTag {
    TTagKind Kind = TTagKind::None;
    bool Closing = false;
    size_t Length = 0;  // of the whole tag, "<" to ">"
    // FONT attributes
    bool HasColor = false;
    uint32_t Rgb = 0;
    double Size = 0;
    std::string Face;
};

TTagKind TagKind(std::string_view AName) {
    if (SameText(AName, "B")) return TTagKind::Bold;
    if (SameText(AName, "I")) return TTagKind::Italic;
    if (SameText(AName, "U")) return TTagKind::Underline;
    if (SameText(AName, "S")) return TTagKind::Strike;
    if (SameText(AName, "BR")) return TTagKind::Break;
    if (SameText(AName, "FONT")) return TTagKind::Font;
    return TTagKind::None;
}

void ReadAttributes(std::string_view ABody, TTag& ATag) {
    size_t i = 0;
    while (i < ABody.size()) {
        while (i < ABody.size() && (IsSpace(ABody[i]) || ABody[i] == '/')) ++i;
        // A name runs up to white space or "=", and a slash before it is skipped, so the "/" of
        // "<font/>" does not count as an attribute.
        const size_t nameStart = i;
        while (i < ABody.size() && !IsSpace(ABody[i]) && ABody[i] != '=') ++i;
        const std::string_view name = ABody.substr(nameStart, i - nameStart);
        while (i < ABody.size() && IsSpace(ABody[i])) ++i;
        std::string_view value;
        if (i < ABody.size() && ABody[i] == '=') {
            ++i;
            while (i < ABody.size() && IsSpace(ABody[i])) ++i;
            if (i < ABody.size() && (ABody[i] == '"' || ABody[i] == '\'')) {
                const char quote = ABody[i++];
                const size_t end = ABody.find(quote, i);
                // A quoted value may hold spaces, as in face="Courier New". Without a closing
                // quote it takes the rest of the tag.
                value = ABody.substr(i, (end == std::string_view::npos ? ABody.size() : end) - i);
                i = end == std::string_view::npos ? ABody.size() : end + 1;
            } else {
                const size_t start = i;
                while (i < ABody.size() && !IsSpace(ABody[i])) ++i;
                value = ABody.substr(start, i - start);
            }
        }
        // Reached with an empty name at the end of the body or at an "=" with no name before it.
        // Attributes read so far are kept.
        if (name.empty()) break;
        if (SameText(name, "color")) {
            // An unknown colour leaves HasColor false, so Apply keeps the colour of the enclosing
            // FONT.
            ATag.HasColor = ParseColor(Trim(value), ATag.Rgb);
        } else if (SameText(name, "size")) {
            double size = 0;
            // A size that is not a number or is out of range is ignored; Size then stays 0 unless
            // an earlier attribute set it, and Apply reads 0 as "not given".
            if (TryStrToFloatInvariant(Trim(value), size) && size > 0 && size < 1000) ATag.Size = size;
        } else if (SameText(name, "face")) {
            ATag.Face = Trim(value);
        }
    }
}

// The tag at ASource[i] (a "<"), or a tag of kind None when the "<" is literal text.
TTag ReadTag(std::string_view ASource, size_t i) {
    TTag tag;
    size_t j = i + 1;
    if (j < ASource.size() && ASource[j] == '/') {
        tag.Closing = true;
        ++j;
    }
    const size_t nameStart = j;
    while (j < ASource.size() && IsAlpha(ASource[j])) ++j;
    const TTagKind kind = TagKind(ASource.substr(nameStart, j - nameStart));
    // In "a < b" no letter follows the "<", so the name is empty and the kind None; the caller
    // then keeps the "<" as text.
    if (kind == TTagKind::None || j >= ASource.size()) return {};
    // The name must end here. Without this test "<b2>" would be taken for a bold tag, since the
    // scan stops at the digit.
    if (!IsSpace(ASource[j]) && ASource[j] != '>' && ASource[j] != '/') return {};
    const size_t close = ASource.find('>', j);
    if (close == std::string_view::npos) return {};
    tag.Kind = kind;
    // For "</b>" at i = 0, j ends at 3, close is 3 and the length is 4, which takes the caller
    // just past the ">".
    tag.Length = close - i + 1;
    if (kind == TTagKind::Font && !tag.Closing) ReadAttributes(ASource.substr(j, close - j), tag);
    return tag;
}

// [SECTION] Parser

class TParser {
public:
    // Style 0 is the default style and exists from the start: unformatted text finds it in
    // StyleIndex, and line breaks refer to it without a search.
    explicit TParser(TTMSFNCMarkupText& AOut) : FOut(AOut) { FOut.Styles.emplace_back(); }

    void Run(std::string_view ASource) {
        size_t i = 0;
        while (i < ASource.size()) {
            const char c = ASource[i];
            if (c == '<') {
                const TTag tag = ReadTag(ASource, i);
                if (tag.Kind != TTagKind::None) {
                    Apply(tag);
                    i += tag.Length;
                    continue;
                }
            } else if (c == '&') {
                // The decoded text goes straight to FText and is not scanned again, so "&lt;b&gt;"
                // shows as "<b>" and does not turn on bold.
                if (const size_t n = DecodeEntity(ASource, i, FText)) {
                    i += n;
                    continue;
                }
            } else if (c == '\r' || c == '\n') {
                LineBreak();
                // "\r\n" counts as one break; a lone "\r" or "\n" also counts as one.
                i += (c == '\r' && i + 1 < ASource.size() && ASource[i + 1] == '\n') ? 2 : 1;
                continue;
            } else if (c == '\t') {
                FText += ' ';
                ++i;
                continue;
            }
            // Whatever was not consumed above lands here, including a "<" or "&" that starts no
            // known tag or entity.
            FText += c;
            ++i;
        }
        // Text after the last tag or break is still pending and would be missing without this.
        Flush();
    }

private:
    TTMSFNCMarkupStyle Current() const {
        // The FONT stack supplies colour, size and face, and the counters supply the four
        // switches. Bold and FONT tags can therefore overlap or close in a different order than
        // they opened.
        TTMSFNCMarkupStyle s = FFonts.empty() ? TTMSFNCMarkupStyle{} : FFonts.back();
        s.Bold = FBold > 0;
        s.Italic = FItalic > 0;
        s.Underline = FUnderline > 0;
        s.StrikeOut = FStrike > 0;
        return s;
    }

    int StyleIndex(const TTMSFNCMarkupStyle& AStyle) {
        // Equal styles share one entry. Entries are only added at the end, so the indexes already
        // stored in runs stay valid.
        for (size_t k = 0; k < FOut.Styles.size(); ++k)
            if (FOut.Styles[k] == AStyle) return static_cast<int>(k);
        FOut.Styles.push_back(AStyle);
        return static_cast<int>(FOut.Styles.size()) - 1;
    }

    void Flush() {
        if (FText.empty()) return;
        const int style = StyleIndex(Current());
        // Text joins the previous run when the style is the same: "a<b></b>b" gives one run "ab".
        // A line break in between prevents it.
        if (!FOut.Runs.empty() && !FOut.Runs.back().LineBreak && FOut.Runs.back().Style == style)
            FOut.Runs.back().Text += FText;
        else
            FOut.Runs.push_back({std::move(FText), style, false});
        // Needed after both branches: the appended text is still there, and a moved-from string
        // has no specified content.
        FText.clear();
    }

    void LineBreak() {
        Flush();
        FOut.Runs.push_back({{}, 0, true});
    }

    // A counter handles nesting: in "<b><b>x</b>y</b>" it goes 1, 2, 1, 0, so y is still bold. A
    // closing tag with no opening one stays at 0 and does not cancel a later opening tag.
    static void Count(int& ACounter, bool AClosing) { ACounter = AClosing ? std::max(0, ACounter - 1) : ACounter + 1; }

    void Apply(const TTag& ATag) {
        if (ATag.Kind == TTagKind::Break) {
            LineBreak();
            return;
        }
        // Pending text belongs to the style before this tag, so it must be written out before the
        // counters or the stack change.
        Flush();
        switch (ATag.Kind) {
            case TTagKind::Bold: Count(FBold, ATag.Closing); break;
            case TTagKind::Italic: Count(FItalic, ATag.Closing); break;
            case TTagKind::Underline: Count(FUnderline, ATag.Closing); break;
            case TTagKind::Strike: Count(FStrike, ATag.Closing); break;
            case TTagKind::Font:
                if (ATag.Closing) {
                    // A closing FONT without an open one is ignored.
                    if (!FFonts.empty()) FFonts.pop_back();
                } else {
                    // A nested FONT starts as a copy of the enclosing one and replaces just what
                    // it names: size 12 inside red stays red.
                    TTMSFNCMarkupStyle s = FFonts.empty() ? TTMSFNCMarkupStyle{} : FFonts.back();
                    if (ATag.HasColor) s.HasColor = true, s.Rgb = ATag.Rgb;
                    if (ATag.Size > 0) s.PointSize = ATag.Size;
                    if (!ATag.Face.empty()) s.Face = ATag.Face;
                    // Pushed even when no attribute was usable, so that its closing tag removes
                    // this entry and not the enclosing one.
                    FFonts.push_back(std::move(s));
                }
                break;
            default: break;
        }
    }

    // A reference to the caller's result, which must outlive the parser.
    TTMSFNCMarkupText& FOut;
    std::string FText;
    std::vector<TTMSFNCMarkupStyle> FFonts;  // open FONT tags, innermost last
    int FBold = 0, FItalic = 0, FUnderline = 0, FStrike = 0;
};

}  // namespace

// [SECTION] Entry points

bool IsPlainMarkup(std::string_view ASource) { return ASource.find_first_of("<&\r\n\t") == std::string_view::npos; }

TTMSFNCMarkupText ParseMarkup(std::string_view ASource) {
    TTMSFNCMarkupText out;
    TParser(out).Run(ASource);
    return out;
}

std::string MarkupToPlainText(std::string_view ASource) {
    // Without any of the characters that Run treats specially, parsing would give back the same
    // text, so it is skipped.
    if (IsPlainMarkup(ASource)) return std::string(ASource);
    const TTMSFNCMarkupText parsed = ParseMarkup(ASource);
    std::string out;
    for (const TTMSFNCMarkupRun& r : parsed.Runs) out += r.LineBreak ? std::string("\n") : r.Text;
    return out;
}
