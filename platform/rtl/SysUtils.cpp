/*
 * Turns numbers, floats and booleans into text and back, and supplies the ASCII-level trimming,
 * comparing, searching and splitting around them. The integer parsers share one path:
 * TryStrToInt64 does the reading and reports failure by its result, while StrToInt64 and StrToInt
 * call it and raise EConvertError instead. Comparisons go through CompareText, which SameText,
 * StartsText and EndsText narrow by length first. The functions keep no state between calls and
 * return new strings, so views passed in need to live only for the call.
 */
#include "rtl/SysUtils.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// Formats twice: the first pass only measures, the second writes into a string of that size. An
// empty result or a formatting error gives "".
std::string Format(const char* AFormat, ...) {
    va_list args;
    va_start(args, AFormat);
    // A va_list is used up by vsnprintf, so the measuring pass works on a copy and leaves args for
    // the second pass.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, AFormat, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, AFormat, args);
    va_end(args);
    return out;
}

std::string IntToStr(int64_t AValue) { return std::to_string(AValue); }

// ADigits is a minimum width, filled with zeros: 255 with 4 digits gives "00FF", while 0x12345
// with 2 keeps all five digits.
std::string IntToHex(uint64_t AValue, int ADigits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llX", ADigits, static_cast<unsigned long long>(AValue));
    return buf;
}

// Accepts surrounding whitespace, one sign, and hexadecimal after '$' or "0x". AValue is written
// only on success.
bool TryStrToInt64(std::string_view AText, int64_t& AValue) {
    std::string_view s = AText;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    if (s.empty()) return false;
    bool neg = false;
    if (s.front() == '+' || s.front() == '-') {
        neg = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (!s.empty() && s.front() == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) return false;
    uint64_t v = 0;
    // Parsing into an unsigned type makes from_chars refuse a second minus, as in "--5"; the end
    // check refuses trailing characters.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (ec != std::errc() || p != s.data() + s.size()) return false;
    // Only decimals are held to the signed range, with one more allowed below zero. Hexadecimal
    // may fill all 64 bits, so "$FFFFFFFFFFFFFFFF" becomes -1.
    if (base == 10 && v > (neg ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX))) return false;
    // Negating while unsigned lets 9223372036854775808 with a minus reach INT64_MIN without signed
    // overflow.
    AValue = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
    return true;
}

int64_t StrToInt64(std::string_view AText) {
    int64_t v;
    if (!TryStrToInt64(AText, v)) throw EConvertError("'" + std::string(AText) + "' is not a valid integer value");
    return v;
}

int StrToInt(std::string_view AText) {
    int64_t v;
    // Values up to UINT32_MAX pass and wrap to 32 bits: "$FFFFFFFF" and "4294967295" both give -1.
    if (!TryStrToInt64(AText, v) || v < INT32_MIN || v > UINT32_MAX)
        throw EConvertError("'" + std::string(AText) + "' is not a valid integer value");
    return static_cast<int>(static_cast<int64_t>(static_cast<int32_t>(v)));
}

std::string FloatToStrInvariant(double AValue) {
    if (std::isnan(AValue)) return "NAN";
    if (std::isinf(AValue)) return AValue > 0 ? "INF" : "-INF";
    // Catches negative zero too, which would otherwise print as "-0".
    if (AValue == 0) return "0";
    // to_chars, not printf: the GUI toolkit switches LC_NUMERIC to the user's locale, which would
    // turn the '.' into a ',' under many locales.
    char buf[64];
    // Fifteen digits hide binary rounding: 0.1 + 0.2 gives "0.3". From 1e15 upwards the general
    // form switches to an exponent.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, AValue, std::chars_format::general, 15);
    return std::string(buf, ec == std::errc() ? end : buf);
}

// The whole trimmed text must be a number; a leading '+' is refused. Use AValue only when the
// result is true.
bool TryStrToFloatInvariant(std::string_view AText, double& AValue) {
    std::string s = Trim(AText);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), AValue);
    return ec == std::errc() && p == s.data() + s.size();
}

std::string BoolToStr(bool AValue, bool AUseBoolStrs) {
    if (AUseBoolStrs) return AValue ? "True" : "False";
    return AValue ? "-1" : "0";
}

// Control characters count as blanks. The cast keeps UTF-8 bytes from 0x80 up from turning
// negative where char is signed, which would trim them away.
static bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string Trim(std::string_view AText) {
    size_t b = 0, e = AText.size();
    while (b < e && IsBlank(AText[b])) ++b;
    while (e > b && IsBlank(AText[e - 1])) --e;
    return std::string(AText.substr(b, e - b));
}

std::string TrimLeft(std::string_view AText) {
    size_t b = 0;
    while (b < AText.size() && IsBlank(AText[b])) ++b;
    return std::string(AText.substr(b));
}

std::string TrimRight(std::string_view AText) {
    size_t e = AText.size();
    while (e > 0 && IsBlank(AText[e - 1])) --e;
    return std::string(AText.substr(0, e));
}

std::string UpperCase(std::string_view AText) {
    std::string s(AText);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

std::string LowerCase(std::string_view AText) {
    std::string s(AText);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

static char FoldUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Compares byte by byte; when one text is a prefix of the other, the shorter comes first. Folding
// upwards puts '_' (95) after the letters (65 to 90), so "ab" sorts before "a_".
int CompareText(std::string_view A, std::string_view B) {
    const size_t n = std::min(A.size(), B.size());
    for (size_t i = 0; i < n; ++i) {
        const auto a = static_cast<unsigned char>(FoldUpper(A[i]));
        const auto b = static_cast<unsigned char>(FoldUpper(B[i]));
        if (a != b) return a < b ? -1 : 1;
    }
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

bool SameText(std::string_view A, std::string_view B) { return A.size() == B.size() && CompareText(A, B) == 0; }

bool StartsText(std::string_view ASubText, std::string_view AText) {
    return AText.size() >= ASubText.size() && SameText(AText.substr(0, ASubText.size()), ASubText);
}

bool EndsText(std::string_view ASubText, std::string_view AText) {
    return AText.size() >= ASubText.size() && SameText(AText.substr(AText.size() - ASubText.size()), ASubText);
}

std::string StringReplaceAll(std::string_view AText, std::string_view AFrom, std::string_view ATo) {
    // An empty AFrom would match at every position without advancing, and the loop would not end.
    if (AFrom.empty()) return std::string(AText);
    std::string out;
    size_t pos = 0;
    for (;;) {
        const size_t hit = AText.find(AFrom, pos);
        if (hit == std::string_view::npos) break;
        out.append(AText.substr(pos, hit - pos));
        out.append(ATo);
        // Resumes behind the match, so inserted text is not searched again: "aaa" with "aa"
        // replaced by "a" gives "aa".
        pos = hit + AFrom.size();
    }
    out.append(AText.substr(pos));
    return out;
}

// Yields one part more than there are delimiters, keeping empty ones: "a,,b" gives "a", "" and
// "b", and an empty text gives one empty part.
std::vector<std::string> SplitString(std::string_view AText, char ADelimiter) {
    std::vector<std::string> parts;
    size_t pos = 0;
    for (;;) {
        const size_t hit = AText.find(ADelimiter, pos);
        parts.emplace_back(AText.substr(pos, hit == std::string_view::npos ? std::string_view::npos : hit - pos));
        if (hit == std::string_view::npos) break;
        pos = hit + 1;
    }
    return parts;
}

// ASCII letters, digits and '_' only, with no digit in front; a dotted name fails.
bool IsValidIdent(std::string_view AIdent) {
    if (AIdent.empty()) return false;
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!alpha(AIdent[0])) return false;
    return std::all_of(AIdent.begin() + 1, AIdent.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

void OutputDebugString(const std::string& AText) { std::fprintf(stderr, "%s\n", AText.c_str()); }
