// Form-file text: lexer, parser and printer.
//
// [SECTION] UTF-8 and UTF-16
// [SECTION] Lexer
// [SECTION] Parser
// [SECTION] Printer
#include "rtl/StreamingText.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "rtl/SysUtils.h"

namespace streaming {

// Turns form-file text into a tree of objects, properties and values, and writes such a tree back
// as text. For reading, a lexer cuts the characters into tokens on demand and a recursive-descent
// parser with one token of lookahead builds the tree from them. For writing, a printer walks the
// tree and appends to a single output string. Strings sit in the tree as UTF-8 but pass through
// UTF-16 both ways, because character codes in the text are UTF-16 units. Malformed text ends in
// the exception raised here, so a caller gets a whole tree or none.
void ParserError(const std::string& AReason, int ALine) { throw EParserError(Format("%s on line %d", AReason.c_str(), ALine)); }

// [SECTION] UTF-8 and UTF-16

std::u16string Utf8ToUtf16(std::string_view AText) {
    std::u16string out;
    // An upper bound: one to three input bytes give at most one unit and four give two, so the
    // loop never has to grow the string.
    out.reserve(AText.size());
    size_t i = 0;
    while (i < AText.size()) {
        const auto b = static_cast<unsigned char>(AText[i]);
        // These defaults stand for a bad byte: one U+FFFD, and only one byte consumed, so decoding
        // picks up again at the very next byte.
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else {
            // The lead byte gives the sequence length; 0 marks a stray continuation byte or an
            // impossible lead byte. The bounds check that follows keeps a sequence cut off by the
            // end of the text from being read past it.
            const size_t need = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
            if (need && i + need <= AText.size()) {
                // Strips the length marker from the lead byte. For C3 A9 need is 2, the mask is
                // 0x1F and v starts as 3; the second byte then makes it (3 << 6) | 0x29 = 0xE9.
                uint32_t v = b & (0xFF >> (need + 1));
                bool ok = true;
                for (size_t k = 1; k < need; ++k) {
                    const auto c = static_cast<unsigned char>(AText[i + k]);
                    if ((c & 0xC0) != 0x80) {
                        ok = false;
                        break;
                    }
                    v = (v << 6) | (c & 0x3F);
                }
                // Indexed by sequence length: the smallest code point that needs that many bytes.
                // It turns down overlong forms; C0 80 decodes to 0, below 0x80, and so becomes two
                // U+FFFD, one per byte.
                static const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
                if (ok && v >= minimum[need] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                    cp = v;
                    len = need;
                }
            }
        }
        if (cp >= 0x10000) {
            // Splits the value into a surrogate pair. U+1F600 leaves 0xF600 after the subtraction,
            // which gives D83D (0xD800 + 0x3D) and DE00 (0xDC00 + 0x200).
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return out;
}

// Expects a code point up to 0x10FFFF that is not a surrogate; the caller replaces lone surrogates
// first. U+20AC takes the three-byte branch and comes out as E2 82 AC.
static void AppendUtf8(std::string& AOut, uint32_t ACodePoint) {
    if (ACodePoint < 0x80) {
        AOut += static_cast<char>(ACodePoint);
    } else if (ACodePoint < 0x800) {
        AOut += static_cast<char>(0xC0 | (ACodePoint >> 6));
        AOut += static_cast<char>(0x80 | (ACodePoint & 0x3F));
    } else if (ACodePoint < 0x10000) {
        AOut += static_cast<char>(0xE0 | (ACodePoint >> 12));
        AOut += static_cast<char>(0x80 | ((ACodePoint >> 6) & 0x3F));
        AOut += static_cast<char>(0x80 | (ACodePoint & 0x3F));
    } else {
        AOut += static_cast<char>(0xF0 | (ACodePoint >> 18));
        AOut += static_cast<char>(0x80 | ((ACodePoint >> 12) & 0x3F));
        AOut += static_cast<char>(0x80 | ((ACodePoint >> 6) & 0x3F));
        AOut += static_cast<char>(0x80 | (ACodePoint & 0x3F));
    }
}

std::string Utf16ToUtf8(std::u16string_view AText) {
    std::string out;
    out.reserve(AText.size());
    for (size_t i = 0; i < AText.size(); ++i) {
        uint32_t cp = AText[i];
        // A high surrogate counts only with a low one right behind it. D83D DE00 gives 0x10000 +
        // 0xF400 + 0x200 = 0x1F600, and the extra ++i skips the second half. Any other surrogate
        // falls through to U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

// [SECTION] Lexer

namespace {

enum class TTok : uint8_t { Eof, Ident, Integer, Float, String, Binary, Symbol };

// Kind tells which of the value fields is meaningful; the others keep their defaults. Line is
// where the token starts, which for a binary value can be well above the line where it ends.
struct TToken {
    TTok Kind = TTok::Eof;
    int Line = 1;
    char Symbol = 0;
    std::string Text;       // Ident, Binary (bytes)
    int64_t Int = 0;
    bool Hex = false;
    double Float = 0;
    std::u16string Units;   // String: UTF-16, so that #nnn surrogate pairs join across pieces
};

bool IsIdentStart(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
bool IsIdentChar(char C) { return IsIdentStart(C) || (C >= '0' && C <= '9'); }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
// Returns -1 for anything that is not a hexadecimal digit, so callers use it both as a test and as
// a conversion.
int HexDigit(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

// Hands out one token per call to Next and keeps only a view of the text, so the characters must
// outlive the lexer.
class TLexer {
public:
    explicit TLexer(std::string_view AText) : FText(AText) {
        // Skips a UTF-8 byte order mark, whose first byte would otherwise be reported as an
        // invalid character.
        if (FText.substr(0, 3) == "\xEF\xBB\xBF") FPos = 3;
    }

    TToken Next() {
        SkipBlanks();
        TToken t;
        t.Line = FLine;
        // At the end of the text the default token, Eof, is returned, and further calls return it
        // again.
        if (FPos >= FText.size()) return t;
        const char c = FText[FPos];
        if (IsIdentStart(c)) {
            t.Kind = TTok::Ident;
            t.Text = ReadIdent();
        } else if (IsDigit(c) || c == '$' || ((c == '-' || c == '+') && FPos + 1 < FText.size() && (IsDigit(FText[FPos + 1]) || FText[FPos + 1] == '$'))) {
            // A sign belongs to a number only if a digit or '$' follows at once. This test has to
            // come before the symbol branch, since '+' is also the string continuation symbol; a
            // '-' on its own is an invalid character.
            ReadNumber(t);
        } else if (c == '\'' || c == '#') {
            t.Kind = TTok::String;
            ReadString(t);
        } else if (c == '{') {
            t.Kind = TTok::Binary;
            ReadBinary(t);
        } else if (std::string_view(":=[](),<>+").find(c) != std::string_view::npos) {
            t.Kind = TTok::Symbol;
            t.Symbol = c;
            ++FPos;
        } else {
            const auto b = static_cast<unsigned char>(c);
            ParserError(b >= 32 && b < 127 ? Format("Invalid character '%c'", c) : Format("Invalid character #%u", b), FLine);
        }
        return t;
    }

    int Line() const { return FLine; }

private:
    void SkipBlanks() {
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            if (c == '\n') {
                ++FLine;
            } else if (c == '\r') {
                // In a CR LF pair only the LF is counted, so the pair is one line; a CR alone
                // counts as a line end of its own.
                if (FPos + 1 >= FText.size() || FText[FPos + 1] != '\n') ++FLine;
            } else if (c != ' ' && c != '\t' && c != '\f' && c != '\v') {
                return;
            }
            ++FPos;
        }
    }

    std::string ReadIdent() {
        const size_t start = FPos;
        for (;;) {
            while (FPos < FText.size() && IsIdentChar(FText[FPos])) ++FPos;
            // Dotted names (Font.Name, dmMain.Table1) are one token.
            if (FPos + 1 < FText.size() && FText[FPos] == '.' && IsIdentStart(FText[FPos + 1])) {
                // The dot is taken only when another name part follows. In "Font." the token is
                // Font, and the dot left over is rejected by the next call.
                ++FPos;
                continue;
            }
            break;
        }
        return std::string(FText.substr(start, FPos - start));
    }

    // Next has already seen a digit or '$' at this position or right after the sign, so reading
    // one character past the sign stays inside the text.
    void ReadNumber(TToken& AToken) {
        bool negative = false;
        if (FText[FPos] == '-' || FText[FPos] == '+') negative = FText[FPos++] == '-';
        if (FText[FPos] == '$') {
            ++FPos;
            uint64_t v = 0;
            int digits = 0;
            while (FPos < FText.size() && HexDigit(FText[FPos]) >= 0) {
                // Sixteen digits fill the 64 bits of v, and leading zeros count towards the limit.
                // $FFFFFFFF gives 4294967295; only a value with the top bit of all 64 set turns
                // negative in the cast below.
                if (++digits > 16) ParserError("Integer value too large", FLine);
                v = (v << 4) | static_cast<uint64_t>(HexDigit(FText[FPos++]));
            }
            if (digits == 0) ParserError("Invalid hexadecimal number", FLine);
            AToken.Kind = TTok::Integer;
            AToken.Hex = true;
            AToken.Int = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
            CheckNumberEnd();
            return;
        }
        const size_t start = FPos;
        while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
        bool isFloat = false;
        // Needs a digit after the dot, so "1." stops before it and CheckNumberEnd then raises the
        // error.
        if (FPos + 1 < FText.size() && FText[FPos] == '.' && IsDigit(FText[FPos + 1])) {
            isFloat = true;
            ++FPos;
            while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
        }
        if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
            // Looks ahead with a separate index and moves FPos only once an exponent digit is
            // found. "1e5" becomes a float even without a dot, while "1e" stays at the 'e' and
            // fails in CheckNumberEnd.
            size_t p = FPos + 1;
            if (p < FText.size() && (FText[p] == '+' || FText[p] == '-')) ++p;
            if (p < FText.size() && IsDigit(FText[p])) {
                isFloat = true;
                FPos = p;
                while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
            }
        }
        // The slice leaves out the sign, which both branches below apply afterwards.
        const std::string_view digits = FText.substr(start, FPos - start);
        if (isFloat) {
            double d = 0;
            const std::string text(digits);
            if (!TryStrToFloatInvariant(text, d) || !std::isfinite(d)) ParserError("Invalid floating point value", FLine);
            AToken.Kind = TTok::Float;
            AToken.Float = negative ? -d : d;
            // A type letter (single, currency, date) may follow a float.
            if (FPos < FText.size() && std::string_view("sScCdDfF").find(FText[FPos]) != std::string_view::npos) ++FPos;
        } else {
            uint64_t v = 0;
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
            (void)end;
            // The negative range reaches one further: 9223372036854775808 is accepted with a minus
            // sign and refused without one. A number too big even for 64 unsigned bits is caught
            // through ec.
            const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1 : uint64_t(std::numeric_limits<int64_t>::max());
            if (ec != std::errc() || v > limit) ParserError("Integer value too large", FLine);
            AToken.Kind = TTok::Integer;
            // Negating while still unsigned avoids signed overflow for the lowest value, whose
            // magnitude has no positive int64_t counterpart.
            AToken.Int = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
        }
        CheckNumberEnd();
    }

    // Without this check "12abc" would split into the number 12 and the identifier abc, and the
    // mistake would surface later with a misleading message.
    void CheckNumberEnd() {
        if (FPos < FText.size() && (IsIdentChar(FText[FPos]) || FText[FPos] == '.')) ParserError("Invalid number", FLine);
    }

    // Adjacent quoted pieces and #nnn character codes form one string.
    void ReadString(TToken& AToken) {
        // Pieces must touch: 'a'#13#10'b' is one string of four units, but a blank ends the token,
        // so 'a' 'b' is two strings. Lists depend on that to separate their elements.
        for (;;) {
            if (FPos < FText.size() && FText[FPos] == '\'') {
                ++FPos;
                std::string piece;
                for (;;) {
                    // A quoted piece has to close on its own line; longer strings are continued
                    // with '+', which the parser joins.
                    if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r') ParserError("Unterminated string", FLine);
                    const char c = FText[FPos++];
                    if (c == '\'') {
                        // A doubled quote stands for one quote character, so 'It''s' reads as
                        // It's.
                        if (FPos < FText.size() && FText[FPos] == '\'') {
                            ++FPos;
                            piece += '\'';
                            continue;
                        }
                        break;
                    }
                    piece += c;
                }
                AToken.Units += Utf8ToUtf16(piece);
            } else if (FPos < FText.size() && FText[FPos] == '#') {
                ++FPos;
                uint32_t v = 0;
                int digits = 0;
                if (FPos < FText.size() && FText[FPos] == '$') {
                    ++FPos;
                    // Stopping as soon as v exceeds 0xFFFF keeps it from overflowing however many
                    // digits follow. The range check after the loops then reports the code: #65536
                    // ends with v = 65536 and raises.
                    while (FPos < FText.size() && HexDigit(FText[FPos]) >= 0 && v <= 0xFFFF) {
                        v = (v << 4) | static_cast<uint32_t>(HexDigit(FText[FPos++]));
                        ++digits;
                    }
                } else {
                    while (FPos < FText.size() && IsDigit(FText[FPos]) && v <= 0xFFFF) {
                        v = v * 10 + static_cast<uint32_t>(FText[FPos++] - '0');
                        ++digits;
                    }
                }
                if (digits == 0 || v > 0xFFFF) ParserError("Invalid character code", FLine);
                // Surrogate halves are stored unchecked. They are paired only when the parser
                // converts the whole string, so #55357#56832 becomes a single character.
                AToken.Units += static_cast<char16_t>(v);
            } else {
                return;
            }
        }
    }

    void ReadBinary(TToken& AToken) {
        ++FPos;  // '{'
        // Holds the first digit of a byte until its partner arrives; -1 means none is waiting.
        // Blanks and line breaks may fall between the two digits, so {4 A} is the one byte 4A.
        int high = -1;
        for (;;) {
            if (FPos >= FText.size()) ParserError("Unterminated binary value", FLine);
            const char c = FText[FPos++];
            if (c == '}') break;
            if (c == '\n') {
                // SkipBlanks does not run inside the braces, so line ends have to be counted here
                // or the lines of later tokens would be too low.
                ++FLine;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r') continue;
            const int d = HexDigit(c);
            if (d < 0) ParserError("Invalid binary value", FLine);
            if (high < 0) {
                high = d;
            } else {
                AToken.Text += static_cast<char>((high << 4) | d);
                high = -1;
            }
        }
        if (high >= 0) ParserError("Invalid binary value: odd number of digits", FLine);
    }

    std::string_view FText;
    size_t FPos = 0;
    int FLine = 1;
};

// [SECTION] Parser

constexpr int kMaxDepth = 200;

const char* TokenDescription(const TToken& AToken) {
    switch (AToken.Kind) {
        case TTok::Eof: return "end of file";
        case TTok::Ident: return "identifier";
        case TTok::Integer: return "integer";
        case TTok::Float: return "floating point number";
        case TTok::String: return "string";
        case TTok::Binary: return "binary value";
        case TTok::Symbol: return "symbol";
    }
    return "token";
}

// Each Parse method starts with FTok on the first token of its construct and returns with FTok on
// the first token after it. New methods have to keep to this, as callers go on from FTok without
// checking where it stands.
class TParser {
public:
    explicit TParser(std::string_view AText) : FLexer(AText) {
        // Both tokens are filled before parsing starts, so a lexer error in either of the first
        // two is raised from the constructor.
        FTok = FLexer.Next();
        FNext = FLexer.Next();
    }

    TTextObject ParseRoot() {
        if (!IsHeaderKeyword()) ParserError("'object' expected but " + Describe(FTok) + " found", FTok.Line);
        TTextObject root = ParseObject(0);
        // The text holds exactly one root object; anything but blanks after its 'end' is an error.
        if (FTok.Kind != TTok::Eof) ParserError("End of file expected but " + Describe(FTok) + " found", FTok.Line);
        return root;
    }

private:
    static std::string Describe(const TToken& AToken) {
        switch (AToken.Kind) {
            case TTok::Ident: return "'" + AToken.Text + "'";
            case TTok::Symbol: return std::string("'") + AToken.Symbol + "'";
            default: return TokenDescription(AToken);
        }
    }

    void Advance() {
        FTok = std::move(FNext);
        // After Eof the token is repeated and the lexer is left alone, so the lookahead stays
        // valid at the end of the text.
        FNext = FTok.Kind == TTok::Eof ? FTok : FLexer.Next();
    }

    bool IsSymbol(char C) const { return FTok.Kind == TTok::Symbol && FTok.Symbol == C; }
    bool IsWord(const char* AWord) const { return FTok.Kind == TTok::Ident && SameText(FTok.Text, AWord); }
    bool IsHeaderKeyword() const {
        // `Inline = True` would be a property, not a header.
        const bool nextIsEquals = FNext.Kind == TTok::Symbol && FNext.Symbol == '=';
        return !nextIsEquals && (IsWord("object") || IsWord("inherited") || IsWord("inline"));
    }

    void Expect(char C) {
        if (!IsSymbol(C)) ParserError(std::string("'") + C + "' expected but " + Describe(FTok) + " found", FTok.Line);
        Advance();
    }

    std::string ExpectSimpleIdent(const char* AWhat) {
        // Dotted names arrive as one identifier token, so a place that allows only a plain name
        // has to look for the dot itself.
        if (FTok.Kind != TTok::Ident || FTok.Text.find('.') != std::string::npos)
            ParserError(std::string(AWhat) + " expected but " + Describe(FTok) + " found", FTok.Line);
        std::string s = FTok.Text;
        Advance();
        return s;
    }

    // The caller passes its own by-value copy of the depth, so the increment reaches nested calls
    // but not siblings, and nothing has to be undone on return. Objects and values each count one
    // level: a list in a property of the root is at 2 and its elements are at 3.
    void Enter(int& ADepth) {
        if (++ADepth > kMaxDepth) ParserError("Nesting too deep", FTok.Line);
    }

    TTextObject ParseObject(int ADepth) {
        Enter(ADepth);
        TTextObject obj;
        obj.Line = FTok.Line;
        // Callers have already checked for a header keyword, so whatever is neither of the first
        // two can only be 'object'.
        obj.Kind = IsWord("inherited") ? THeaderKind::Inherited : IsWord("inline") ? THeaderKind::Inline : THeaderKind::Object;
        Advance();
        // Whether this is the name or the class is known only from the next token: "object
        // Button1: TButton" has a colon, "object TButton" does not and leaves Name empty.
        std::string first = ExpectSimpleIdent("Component name or class name");
        if (IsSymbol(':')) {
            Advance();
            obj.Name = std::move(first);
            obj.ClassName = ExpectSimpleIdent("Class name");
        } else {
            obj.ClassName = std::move(first);
        }
        if (IsSymbol('[')) {
            Advance();
            if (FTok.Kind != TTok::Integer || FTok.Int < 0 || FTok.Int > std::numeric_limits<int>::max())
                ParserError("Position expected but " + Describe(FTok) + " found", FTok.Line);
            // The range test above makes this cast lossless. Without brackets Position keeps its
            // -1, which the printer takes as absent.
            obj.Position = static_cast<int>(FTok.Int);
            Advance();
            Expect(']');
        }
        for (;;) {
            if (FTok.Kind == TTok::Eof) ParserError("'end' expected for " + (obj.Name.empty() ? obj.ClassName : obj.Name) + " but end of file found", FTok.Line);
            // As with the header keywords, a following '=' makes this a property that happens to
            // be called end.
            if (IsWord("end") && !(FNext.Kind == TTok::Symbol && FNext.Symbol == '=')) {
                Advance();
                return obj;
            }
            if (IsHeaderKeyword()) {
                // Children and properties may be mixed in the text but go into separate vectors,
                // so their order relative to each other is not kept.
                obj.Children.push_back(ParseObject(ADepth));
                continue;
            }
            obj.Props.push_back(ParseProperty(ADepth));
        }
    }

    TTextProperty ParseProperty(int ADepth) {
        TTextProperty p;
        p.Line = FTok.Line;
        if (FTok.Kind != TTok::Ident) ParserError("Property name expected but " + Describe(FTok) + " found", FTok.Line);
        p.Name = FTok.Text;
        Advance();
        Expect('=');
        p.Value = ParseValue(ADepth);
        return p;
    }

    TTextValue ParseValue(int ADepth) {
        // Counting here bounds lists and collections as well as objects, because their elements
        // and item properties all come back through this method.
        Enter(ADepth);
        TTextValue v;
        v.Line = FTok.Line;
        switch (FTok.Kind) {
            case TTok::Integer:
                v.Kind = TTextValueKind::Integer;
                v.Int = FTok.Int;
                v.Hex = FTok.Hex;
                Advance();
                return v;
            case TTok::Float:
                v.Kind = TTextValueKind::Float;
                v.Float = FTok.Float;
                Advance();
                return v;
            case TTok::String: {
                v.Kind = TTextValueKind::String;
                // Taken out before Advance overwrites FTok. The pieces are joined as UTF-16 and
                // converted once at the end, so even a surrogate pair split by a '+' comes
                // together.
                std::u16string units = std::move(FTok.Units);
                Advance();
                while (IsSymbol('+')) {
                    Advance();
                    if (FTok.Kind != TTok::String) ParserError("String expected after '+' but " + Describe(FTok) + " found", FTok.Line);
                    units += FTok.Units;
                    Advance();
                }
                v.Str = Utf16ToUtf8(units);
                return v;
            }
            case TTok::Ident:
                // In "Caption =" followed by "end", taking the word as a value would swallow the
                // end of the object and shift the error to a much later line.
                if (IsWord("end")) break;  // a missing value, not an identifier
                v.Kind = TTextValueKind::Ident;
                v.Str = FTok.Text;
                Advance();
                return v;
            case TTok::Binary:
                v.Kind = TTextValueKind::Binary;
                v.Bytes = std::move(FTok.Text);
                Advance();
                return v;
            case TTok::Symbol:
                // The started value is handed on so that its Line stays that of the opening
                // bracket; the three helpers set Kind and fill in their own part.
                if (IsSymbol('[')) return ParseSet(std::move(v));
                if (IsSymbol('(')) return ParseList(std::move(v), ADepth);
                if (IsSymbol('<')) return ParseCollection(std::move(v), ADepth);
                break;
            case TTok::Eof: break;
        }
        // ParserError never returns, which is why the method needs no return statement after it.
        ParserError("Property value expected but " + Describe(FTok) + " found", FTok.Line);
    }

    TTextValue ParseSet(TTextValue AValue) {
        AValue.Kind = TTextValueKind::Set;
        Advance();  // '['
        if (IsSymbol(']')) {
            Advance();
            return AValue;
        }
        for (;;) {
            // An element is required after each comma, so "[a,]" raises at the bracket; the empty
            // set is dealt with before the loop.
            AValue.SetItems.push_back(ExpectSimpleIdent("Set element"));
            if (IsSymbol(']')) {
                Advance();
                return AValue;
            }
            if (!IsSymbol(',')) ParserError("',' or ']' expected but " + Describe(FTok) + " found", FTok.Line);
            Advance();
        }
    }

    TTextValue ParseList(TTextValue AValue, int ADepth) {
        AValue.Kind = TTextValueKind::List;
        Advance();  // '('
        while (!IsSymbol(')')) {
            if (FTok.Kind == TTok::Eof) ParserError("')' expected but end of file found", FTok.Line);
            // Elements have no separator and may be of any kind, nested lists included: (1 'a'
            // 'b') has three elements, while (1 'a' + 'b') has two.
            AValue.List.push_back(ParseValue(ADepth));
        }
        Advance();
        return AValue;
    }

    TTextValue ParseCollection(TTextValue AValue, int ADepth) {
        AValue.Kind = TTextValueKind::Collection;
        Advance();  // '<'
        while (!IsSymbol('>')) {
            if (!IsWord("item")) ParserError("'item' or '>' expected but " + Describe(FTok) + " found", FTok.Line);
            TTextItem item;
            item.Line = FTok.Line;
            Advance();
            if (IsSymbol('[')) {  // an order index; the items are read in text order
                Advance();
                if (FTok.Kind != TTok::Integer) ParserError("Position expected but " + Describe(FTok) + " found", FTok.Line);
                // The index is checked to be an integer and then dropped; an item's place in Items
                // comes from the text order alone.
                Advance();
                Expect(']');
            }
            for (;;) {
                if (FTok.Kind == TTok::Eof) ParserError("'end' expected for collection item but end of file found", FTok.Line);
                if (IsWord("end") && !(FNext.Kind == TTok::Symbol && FNext.Symbol == '=')) {
                    Advance();
                    break;
                }
                // An item counts no level of its own: its property values are one level below the
                // collection value.
                item.Props.push_back(ParseProperty(ADepth));
            }
            AValue.Items.push_back(std::move(item));
        }
        Advance();
        return AValue;
    }

    TLexer FLexer;
    TToken FTok;
    TToken FNext;
};

// [SECTION] Printer

constexpr size_t kStringChunk = 64;  // columns of a string per line before a '+' continuation
// Counted in bytes, so a full line has 64 digits plus the indentation.
constexpr size_t kBinaryChunk = 32;  // bytes per line of a binary value
const char* const kLineBreak = "\r\n";

class TPrinter {
public:
    std::string Print(const TTextObject& AObject) {
        PrintObject(AObject, 0);
        // FOut is a member, so it would be copied without the explicit move. The printer is left
        // without its text and serves for one call.
        return std::move(FOut);
    }

private:
    void Indent(int ALevel) { FOut.append(static_cast<size_t>(ALevel) * 2, ' '); }

    void PrintObject(const TTextObject& AObject, int ALevel) {
        Indent(ALevel);
        FOut += AObject.Kind == THeaderKind::Inherited ? "inherited " : AObject.Kind == THeaderKind::Inline ? "inline " : "object ";
        if (!AObject.Name.empty()) FOut += AObject.Name + ": ";
        FOut += AObject.ClassName;
        if (AObject.Position >= 0) FOut += " [" + IntToStr(AObject.Position) + "]";
        FOut += kLineBreak;
        // Properties come before children whatever their order was in the source text.
        for (const TTextProperty& p : AObject.Props) PrintProperty(p, ALevel + 1);
        for (const TTextObject& c : AObject.Children) PrintObject(c, ALevel + 1);
        Indent(ALevel);
        FOut += "end";
        FOut += kLineBreak;
    }

    void PrintProperty(const TTextProperty& AProp, int ALevel) {
        Indent(ALevel);
        FOut += AProp.Name + " = ";
        PrintValue(AProp.Value, ALevel);
        FOut += kLineBreak;
    }

    void PrintValue(const TTextValue& AValue, int ALevel) {
        switch (AValue.Kind) {
            case TTextValueKind::Integer: FOut += IntToStr(AValue.Int); break;
            case TTextValueKind::Float: FOut += FloatText(AValue.Float); break;
            // Continuation lines of a long string are indented one level deeper than the property
            // they belong to.
            case TTextValueKind::String: PrintString(AValue.Str, ALevel + 1); break;
            case TTextValueKind::Ident: FOut += AValue.Str; break;
            case TTextValueKind::Set: {
                FOut += '[';
                for (size_t i = 0; i < AValue.SetItems.size(); ++i) FOut += (i ? ", " : "") + AValue.SetItems[i];
                FOut += ']';
                break;
            }
            case TTextValueKind::List: {
                FOut += '(';
                for (const TTextValue& v : AValue.List) {
                    // The break goes before each element rather than after it, so the closing
                    // bracket follows the last element on its line and an empty list prints as ().
                    FOut += kLineBreak;
                    Indent(ALevel + 1);
                    PrintValue(v, ALevel + 1);
                }
                FOut += ')';
                break;
            }
            case TTextValueKind::Collection: {
                FOut += '<';
                for (const TTextItem& item : AValue.Items) {
                    FOut += kLineBreak;
                    Indent(ALevel + 1);
                    FOut += "item";
                    FOut += kLineBreak;
                    // Items sit one level below the property and their own properties two, so the
                    // 'end' lines up with its 'item'.
                    for (const TTextProperty& p : item.Props) PrintProperty(p, ALevel + 2);
                    Indent(ALevel + 1);
                    FOut += "end";
                }
                FOut += '>';
                break;
            }
            case TTextValueKind::Binary: {
                FOut += '{';
                static const char* const hex = "0123456789ABCDEF";
                for (size_t i = 0; i < AValue.Bytes.size(); ++i) {
                    // Starts a new line before bytes 0, 32, 64 and so on: 33 bytes give a full
                    // line and a line with one byte, and an empty value prints as {}.
                    if (i % kBinaryChunk == 0) {
                        FOut += kLineBreak;
                        Indent(ALevel + 1);
                    }
                    const auto b = static_cast<unsigned char>(AValue.Bytes[i]);
                    FOut += hex[b >> 4];
                    FOut += hex[b & 15];
                }
                FOut += '}';
                break;
            }
        }
    }

    // Shortest text that reads back to the same double, always recognisable as a float.
    static std::string FloatText(double AValue) {
        char buf[64];
        // Without a precision argument to_chars gives the shortest digits that read back to the
        // same double.
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, AValue);
        std::string s = ec == std::errc() ? std::string(buf, end) : std::string("0");
        // The lexer tells floats from integers by a dot or an exponent, so a bare 5 would come
        // back as an Integer. 5 becomes 5.0, and 1e+20 gets its ".0" before the exponent: 1.0e+20.
        if (s.find_first_of(".eE") == std::string::npos) s += ".0";
        else if (s.find('.') == std::string::npos) s.insert(s.find_first_of("eE"), ".0");
        return s;
    }

    // Printable ASCII in quotes, everything else as #nnn; a long string continues on the next line.
    void PrintString(const std::string& AText, int AContinuationLevel) {
        const std::u16string units = Utf8ToUtf16(AText);
        // The loop writes nothing for an empty string, which would leave the property without a
        // value and make the text unreadable for the parser.
        if (units.empty()) {
            FOut += "''";
            return;
        }
        // Tells whether a quote is open in the output, so it can be closed before a character
        // code, a continuation or the end. An a, a CR and a b come out as 'a'#13'b'.
        bool quoted = false;
        size_t onLine = 0;
        for (size_t i = 0; i < units.size(); ++i) {
            const char16_t u = units[i];
            // Utf8ToUtf16 produces surrogates only in pairs, so the unit after a high one is its
            // low half.
            const bool pair = u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size();
            // Tested before a character is written, so a line can run a little past the limit but
            // no character is cut. The open quote must be closed first, or the '+' would become
            // part of the string.
            if (onLine >= kStringChunk && !(u >= 0xDC00 && u <= 0xDFFF)) {
                if (quoted) FOut += '\'';
                quoted = false;
                FOut += " +";
                FOut += kLineBreak;
                Indent(AContinuationLevel);
                onLine = 0;
            }
            const size_t before = FOut.size();
            if (u >= 32 && u < 127) {
                if (!quoted) FOut += '\'';
                quoted = true;
                // Doubles the quote character, the form ReadString turns back into one.
                if (u == '\'') FOut += '\'';
                FOut += static_cast<char>(u);
            } else {
                if (quoted) FOut += '\'';
                quoted = false;
                // Printable digits are always written inside quotes, so a 1 after a CR gives
                // #13'1' and cannot run into the code as #131.
                FOut += '#' + IntToStr(u);
                if (pair) {  // keep a surrogate pair on one line
                    FOut += '#' + IntToStr(units[++i]);
                }
            }
            // Counts what was really written, added quotes and codes included; the indentation of
            // a continuation line is left out.
            onLine += FOut.size() - before;
        }
        if (quoted) FOut += '\'';
    }

    std::string FOut;
};

}  // namespace

// The parser only views AText, and only during this call; the returned tree owns its strings, so
// the text may be released afterwards.
TTextObject ParseObjectText(std::string_view AText) { return TParser(AText).ParseRoot(); }

std::string PrintObjectText(const TTextObject& AObject) { return TPrinter().Print(AObject); }

}  // namespace streaming
