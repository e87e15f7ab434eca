/*
 * Reads JSON text token by token, on demand, without building a tree. Peek scans the next token
 * and holds it, with its decoded text or Boolean, until a Read method takes it; the Read methods
 * check its kind first and raise with the position on a mismatch. A stack keeps one scope per open
 * array or object, and its top tells Peek whether a comma, a colon, a name or a closing bracket
 * may come next. Callers therefore read in document order: each name before its value, and the end
 * of an inner container before going on with the outer one.
 */
#include "fnc/TMSFNCJSONReader.h"

#include <charconv>
#include <cmath>
#include <cstring>

KIVO_IMPLEMENT_CLASS(TTMSFNCJSONReader, "VCL.TMSFNCPersistence")

namespace msg = TMSFNCJSONMessages;

namespace {

// Tells what may follow a number or a literal. A negative value means the end of the text, so a
// bare 12 is a complete document, while 12a and truex are rejected.
bool IsDelimiter(int c) {
    return c < 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ']' || c == '}';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Writes one to four bytes depending on the range: U+00E9 becomes C3 A9, U+1F600 becomes F0 9F 98
// 80. ScanString replaces lone surrogates before calling, so none is encoded here.
void AppendUtf8(std::string& AOut, uint32_t ACodePoint) {
    if (ACodePoint < 0x80) {
        AOut.push_back(static_cast<char>(ACodePoint));
    } else if (ACodePoint < 0x800) {
        AOut.push_back(static_cast<char>(0xC0 | (ACodePoint >> 6)));
        AOut.push_back(static_cast<char>(0x80 | (ACodePoint & 0x3F)));
    } else if (ACodePoint < 0x10000) {
        AOut.push_back(static_cast<char>(0xE0 | (ACodePoint >> 12)));
        AOut.push_back(static_cast<char>(0x80 | ((ACodePoint >> 6) & 0x3F)));
        AOut.push_back(static_cast<char>(0x80 | (ACodePoint & 0x3F)));
    } else {
        AOut.push_back(static_cast<char>(0xF0 | (ACodePoint >> 18)));
        AOut.push_back(static_cast<char>(0x80 | ((ACodePoint >> 12) & 0x3F)));
        AOut.push_back(static_cast<char>(0x80 | ((ACodePoint >> 6) & 0x3F)));
        AOut.push_back(static_cast<char>(0x80 | (ACodePoint & 0x3F)));
    }
}

const char* TokenName(TTMSFNCJSONToken AToken) {
    switch (AToken) {
        case TTMSFNCJSONToken::BeginArray: return "beginning of an array";
        case TTMSFNCJSONToken::EndArray: return "end of an array";
        case TTMSFNCJSONToken::BeginObject: return "beginning of an object";
        case TTMSFNCJSONToken::EndObject: return "end of an object";
        case TTMSFNCJSONToken::Name: return "name";
        case TTMSFNCJSONToken::String: return "string";
        case TTMSFNCJSONToken::Number: return "number";
        case TTMSFNCJSONToken::Boolean: return "Boolean";
        case TTMSFNCJSONToken::Null: return "null";
        case TTMSFNCJSONToken::EndDocument: return "end of the document";
    }
    return "token";
}

}  // namespace

TTMSFNCJSONReader::TTMSFNCJSONReader(std::string AText) : FText(std::move(AText)) {}

TTMSFNCJSONReader::TTMSFNCJSONReader(TStream* AStream) {
    if (!AStream) throw EArgumentException("TTMSFNCJSONReader: no stream");
    // The bytes are taken over as they are, with no decoding step.
    const TBytes bytes = AStream->ReadRemaining();
    FText.assign(bytes.begin(), bytes.end());
}

// Never returns; the scanners rely on that and go on after a failed check without a return of
// their own.
void TTMSFNCJSONReader::Fail(const char* AMessage) const { throw ETMSFNCJSONReaderException(AMessage, FPos); }

void TTMSFNCJSONReader::Expected(const char* AWhat) const {
    // Callers have already peeked, so this returns the held token and does not move the position;
    // the cast only gets past the non-const signature.
    const TTMSFNCJSONToken found = const_cast<TTMSFNCJSONReader*>(this)->Peek();
    throw ETMSFNCJSONReaderException(Format("%s expected but %s found", AWhat, TokenName(found)), FPos);
}

int TTMSFNCJSONReader::NextNonBlank() {
    while (FPos < FText.size()) {
        const char c = FText[FPos++];
        // The cast keeps bytes from 0x80 up positive, so that none of them can be mistaken for the
        // -1 that marks the end.
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return static_cast<unsigned char>(c);
    }
    return -1;
}

// [SECTION] Tokens

TTMSFNCJSONToken TTMSFNCJSONReader::Peek() {
    // Repeated calls give the same token until Consume drops it, so looking ahead costs nothing
    // and never skips input.
    if (FHavePeeked) return FPeeked;
    if (FStack.empty()) {
        // An empty stack means the top level: before the first value this flag is false,
        // afterwards only the end of the document is left.
        if (FDocumentStarted) {
            FPeeked = TTMSFNCJSONToken::EndDocument;
            FHavePeeked = true;
            return FPeeked;
        }
        FDocumentStarted = true;
        if (NextNonBlank() < 0) Fail(msg::EndOfInput);
        // NextNonBlank has stepped past the first character of the value; ScanValue expects to
        // stand on it.
        --FPos;
        return ScanValue();
    }
    TScope& top = FStack.back();
    int c = NextNonBlank();
    switch (top) {
        case TScope::EmptyArray:
            if (c < 0) Fail(msg::EndOfInput);
            if (c == ']') {
                FPeeked = TTMSFNCJSONToken::EndArray;
                break;
            }
            // The scope changes before the value is scanned, so that the next Peek in this array
            // demands a comma or the closing bracket.
            top = TScope::NonEmptyArray;
            --FPos;
            return ScanValue();
        case TScope::NonEmptyArray:
            if (c == ']') {
                FPeeked = TTMSFNCJSONToken::EndArray;
                break;
            }
            if (c != ',') Fail(msg::UnterminatedArray);
            if (NextNonBlank() < 0) Fail(msg::EndOfInput);
            // After a comma a value must follow: in [1,] the bracket reaches ScanValue, which
            // rejects it.
            --FPos;
            return ScanValue();
        case TScope::EmptyObject:
        case TScope::NonEmptyObject:
            if (c == '}') {
                FPeeked = TTMSFNCJSONToken::EndObject;
                break;
            }
            // Only a second or later name needs a comma before it. After that comma a closing
            // brace is no longer accepted, so {"a":1,} fails with the name-expected message.
            if (top == TScope::NonEmptyObject) {
                if (c != ',') Fail(msg::UnterminatedObject);
                c = NextNonBlank();
            }
            if (c < 0) Fail(msg::EndOfInput);
            if (c != '"') Fail(msg::NameExpected);
            FPeekedText = ScanString();
            FPeeked = TTMSFNCJSONToken::Name;
            break;
        case TScope::DanglingName:
            if (c < 0) Fail(msg::EndOfInput);
            if (c != ':') Fail(msg::ColonExpected);
            if (NextNonBlank() < 0) Fail(msg::EndOfInput);
            --FPos;
            // The pair counts as complete for this scope even if the value opens a container: that
            // container gets its own scope on top, and this one is ready for a comma once it is
            // popped.
            top = TScope::NonEmptyObject;
            return ScanValue();
    }
    FHavePeeked = true;
    return FPeeked;
}

// Expects FPos on the first character of the value and leaves it behind the token. For a brace or
// bracket only the opening character is taken; the scope is pushed later, by ReadBeginObject or
// ReadBeginArray.
TTMSFNCJSONToken TTMSFNCJSONReader::ScanValue() {
    const char c = FText[FPos];
    switch (c) {
        case '{': ++FPos; FPeeked = TTMSFNCJSONToken::BeginObject; break;
        case '[': ++FPos; FPeeked = TTMSFNCJSONToken::BeginArray; break;
        case '"':
            ++FPos;
            FPeekedText = ScanString();
            FPeeked = TTMSFNCJSONToken::String;
            break;
        case 't': ScanLiteral("true"); FPeekedBool = true; FPeeked = TTMSFNCJSONToken::Boolean; break;
        case 'f': ScanLiteral("false"); FPeekedBool = false; FPeeked = TTMSFNCJSONToken::Boolean; break;
        case 'n': ScanLiteral("null"); FPeeked = TTMSFNCJSONToken::Null; break;
        default:
            if (c != '-' && (c < '0' || c > '9')) Fail(msg::InvalidValue);
            FPeekedText = ScanNumber();
            FPeeked = TTMSFNCJSONToken::Number;
    }
    FHavePeeked = true;
    return FPeeked;
}

void TTMSFNCJSONReader::ScanLiteral(std::string_view AWord) {
    for (char w : AWord) {
        if (FPos >= FText.size()) Fail(msg::EndOfInput);
        if (FText[FPos] != w) Fail(msg::InvalidValue);
        ++FPos;
    }
    if (!IsDelimiter(FPos < FText.size() ? static_cast<unsigned char>(FText[FPos]) : -1)) Fail(msg::InvalidValue);
}

// Checks the JSON number grammar and returns the text unconverted, so that the caller chooses
// between integer and floating point.
std::string TTMSFNCJSONReader::ScanNumber() {
    const size_t start = FPos;
    auto at = [&]() -> int { return FPos < FText.size() ? static_cast<unsigned char>(FText[FPos]) : -1; };
    auto digits = [&]() {
        if (at() < 0) Fail(msg::EndOfInput);
        if (at() < '0' || at() > '9') Fail(msg::InvalidValue);
        while (at() >= '0' && at() <= '9') ++FPos;
    };
    if (at() == '-') ++FPos;
    // A leading zero stands alone: in 012 the 1 is then no delimiter and the number is rejected.
    if (at() == '0')
        ++FPos;
    else
        digits();
    if (at() == '.') {
        ++FPos;
        digits();
    }
    if (at() == 'e' || at() == 'E') {
        ++FPos;
        if (at() == '+' || at() == '-') ++FPos;
        digits();
    }
    if (!IsDelimiter(at())) Fail(msg::InvalidValue);
    return FText.substr(start, FPos - start);
}

// Starts behind the opening quote and ends behind the closing one. Stretches without quotes or
// backslashes are copied in one piece, so UTF-8 in the text passes through unchanged; only escapes
// are decoded one by one.
std::string TTMSFNCJSONReader::ScanString() {
    std::string out;
    for (;;) {
        const size_t run = FText.find_first_of("\"\\", FPos);
        if (run == std::string::npos) {
            FPos = FText.size();
            Fail(msg::EndOfInput);
        }
        out.append(FText, FPos, run - FPos);
        FPos = run + 1;
        if (FText[run] == '"') return out;
        if (FPos >= FText.size()) Fail(msg::EndOfInput);
        const char e = FText[FPos++];
        switch (e) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '/': out.push_back('/'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                auto unit = [&]() -> uint32_t {
                    uint32_t v = 0;
                    for (int i = 0; i < 4; ++i) {
                        if (FPos >= FText.size()) Fail(msg::EndOfInput);
                        const int h = HexValue(FText[FPos++]);
                        if (h < 0) Fail(msg::InvalidValue);
                        v = v * 16 + static_cast<uint32_t>(h);
                    }
                    return v;
                };
                uint32_t cp = unit();
                if (cp >= 0xD800 && cp < 0xDC00) {
                    // a high surrogate must be followed by a low one
                    if (FPos + 1 < FText.size() && FText[FPos] == '\\' && FText[FPos + 1] == 'u') {
                        const size_t save = FPos;
                        FPos += 2;
                        const uint32_t low = unit();
                        if (low >= 0xDC00 && low < 0xE000)
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        else {
                            cp = 0xFFFD;
                            FPos = save;
                        }
                    } else {
                        cp = 0xFFFD;
                    }
                } else if (cp >= 0xDC00 && cp < 0xE000) {
                    cp = 0xFFFD;
                }
                AppendUtf8(out, cp);
                break;
            }
            default: Fail(msg::InvalidValue);
        }
    }
}

// [SECTION] Reading

void TTMSFNCJSONReader::Push(TScope AScope) {
    // Limits the nesting. Callers push before they consume, so when this raises, the opening token
    // is still the held one.
    if (static_cast<int>(FStack.size()) >= MaxDepth) Fail(msg::MaxDepth);
    FStack.push_back(AScope);
}

// Clears only the flag. The text and the Boolean stay until the next scan, which is why the Read
// methods can consume first and return the value afterwards.
void TTMSFNCJSONReader::Consume() { FHavePeeked = false; }

// True for a name as well as for a value, so one loop form serves objects and arrays. It peeks, so
// malformed input raises here too.
bool TTMSFNCJSONReader::HasNext() {
    const TTMSFNCJSONToken t = Peek();
    return t != TTMSFNCJSONToken::EndArray && t != TTMSFNCJSONToken::EndObject && t != TTMSFNCJSONToken::EndDocument;
}

void TTMSFNCJSONReader::ReadBeginArray() {
    if (Peek() != TTMSFNCJSONToken::BeginArray) Expected("Beginning of an array");
    Push(TScope::EmptyArray);
    Consume();
}

void TTMSFNCJSONReader::ReadEndArray() {
    if (Peek() != TTMSFNCJSONToken::EndArray) Expected("End of an array");
    // Peek reports this token only when an array is on top of the stack, so the pop always removes
    // the matching scope.
    FStack.pop_back();
    Consume();
}

void TTMSFNCJSONReader::ReadBeginObject() {
    if (Peek() != TTMSFNCJSONToken::BeginObject) Expected("Beginning of an object");
    Push(TScope::EmptyObject);
    Consume();
}

void TTMSFNCJSONReader::ReadEndObject() {
    if (Peek() != TTMSFNCJSONToken::EndObject) Expected("End of an object");
    FStack.pop_back();
    Consume();
}

std::string TTMSFNCJSONReader::ReadName() {
    if (Peek() != TTMSFNCJSONToken::Name) Fail(msg::NameExpected);
    // From here on Peek insists on a colon and a value, so a second name cannot be read before the
    // value is taken.
    FStack.back() = TScope::DanglingName;
    Consume();
    return std::move(FPeekedText);
}

std::string TTMSFNCJSONReader::ReadString() {
    if (Peek() != TTMSFNCJSONToken::String) Expected("String");
    Consume();
    return std::move(FPeekedText);
}

std::string TTMSFNCJSONReader::ReadNumberText() {
    if (Peek() != TTMSFNCJSONToken::Number) Expected("Number");
    Consume();
    return std::move(FPeekedText);
}

double TTMSFNCJSONReader::ReadDouble() {
    const std::string text = ReadNumberText();
    double v = 0;
    // from_chars ignores the locale, so the decimal separator is always a point.
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc::result_out_of_range) v = text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    else if (ec != std::errc() || p != text.data() + text.size()) Fail(msg::InvalidValue);
    return v;
}

int64_t TTMSFNCJSONReader::ReadInt64() {
    const std::string text = ReadNumberText();
    int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end check matters: for 1.5 the integer parse succeeds with 1 and stops at the point.
    if (ec == std::errc() && p == text.data() + text.size()) return v;
    double d = 0;
    auto [q, ec2] = std::from_chars(text.data(), text.data() + text.size(), d);
    // Accepts whole numbers written otherwise, such as 1e3 or 5.0, while 1.5 is refused. The limit
    // of 9.2e18 lies just below 2^63 (about 9.223e18), so the cast cannot overflow.
    if (ec2 == std::errc() && q == text.data() + text.size() && std::trunc(d) == d && d >= -9.2e18 && d <= 9.2e18)
        return static_cast<int64_t>(d);
    throw ETMSFNCJSONReaderException("'" + text + "' is not a valid integer value", FPos);
}

int TTMSFNCJSONReader::ReadInteger() {
    const int64_t v = ReadInt64();
    // Checked before the cast, so 3000000000 raises instead of wrapping to a negative number.
    if (v < INT32_MIN || v > INT32_MAX) throw ETMSFNCJSONReaderException(Format("'%lld' is not a valid integer value", static_cast<long long>(v)), FPos);
    return static_cast<int>(v);
}

bool TTMSFNCJSONReader::ReadBoolean() {
    if (Peek() != TTMSFNCJSONToken::Boolean) Expected("Boolean");
    Consume();
    return FPeekedBool;
}

void TTMSFNCJSONReader::ReadNull() {
    if (Peek() != TTMSFNCJSONToken::Null) Expected("Null");
    Consume();
}

// Skips one value with all it contains, through the Read methods so that the scope stack stays in
// step. For [1,{"a":2}] depth runs 1, 2, 1, 0 and the loop ends at 0; a plain value ends it at
// once.
void TTMSFNCJSONReader::SkipValue() {
    int depth = 0;
    for (;;) {
        switch (Peek()) {
            case TTMSFNCJSONToken::BeginArray: ReadBeginArray(); ++depth; break;
            case TTMSFNCJSONToken::BeginObject: ReadBeginObject(); ++depth; break;
            case TTMSFNCJSONToken::EndArray:
                // At depth 0 a closing bracket belongs to a container the caller opened, so there
                // is no value to skip.
                if (depth == 0) Expected("Value");
                ReadEndArray();
                --depth;
                break;
            case TTMSFNCJSONToken::EndObject:
                if (depth == 0) Expected("Value");
                ReadEndObject();
                --depth;
                break;
            // Goes round the depth test below, which at depth 0 would return with the name taken
            // and its value still unread.
            case TTMSFNCJSONToken::Name: ReadName(); continue;  // its value follows
            case TTMSFNCJSONToken::EndDocument: Fail(msg::EndOfInput);
            default: Consume(); break;
        }
        if (depth == 0) return;
    }
}
