/*
 * Creates random GUIDs, converts them to and from braced hex text, and supplies the comparison and
 * hashing that containers need. Parsing has a single path: TGUID::Create calls StringToGUID, which
 * calls TryStringToGUID and turns its false into EConvertError. ToString writes the same layout
 * that TryStringToGUID accepts, so a value survives the round trip. Equality, order and hash read
 * the same fields and must stay in step, or sorted and hashed containers would disagree about
 * which keys are equal.
 */
#include "rtl/GUID.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <tuple>

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads ADigits hex digits at APos.
bool ReadHex(std::string_view AText, size_t& APos, int ADigits, uint64_t& AValue) {
    // No bounds check here: TryStringToGUID fixes the text length before the first call. "1F"
    // gives 1, then 1 * 16 + 15 = 31.
    AValue = 0;
    for (int i = 0; i < ADigits; ++i, ++APos) {
        const int v = HexValue(AText[APos]);
        if (v < 0) return false;
        AValue = AValue << 4 | static_cast<uint64_t>(v);
    }
    return true;
}

void FillRandom(void* ABuffer, size_t ASize) {
    auto* p = static_cast<uint8_t*>(ABuffer);
    while (ASize > 0) {
        // getrandom may deliver fewer bytes than asked, so the loop continues behind what has
        // arrived.
        const ssize_t n = getrandom(p, ASize, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EOSError(std::string("No random source for a new GUID: ") + std::strerror(errno));
        }
        p += n;
        ASize -= static_cast<size_t>(n);
    }
}

}  // namespace

TGUID TGUID::NewGuid() {
    TGUID g;
    FillRandom(&g.D1, sizeof g.D1);
    FillRandom(&g.D2, sizeof g.D2);
    FillRandom(&g.D3, sizeof g.D3);
    FillRandom(g.D4, sizeof g.D4);
    // The mask keeps the low 12 bits, so 0xABCD becomes 0x4BCD and Version() returns 4.
    g.D3 = static_cast<uint16_t>((g.D3 & 0x0FFF) | 0x4000);   // version 4: random
    g.D4[0] = static_cast<uint8_t>((g.D4[0] & 0x3F) | 0x80);  // variant 1 (RFC 4122)
    return g;
}

TGUID TGUID::Create(std::string_view AText) { return StringToGUID(AText); }

std::string TGUID::ToString() const {
    return Format("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", D1, D2, D3, D4[0], D4[1], D4[2], D4[3], D4[4],
                  D4[5], D4[6], D4[7]);
}

bool TGUID::operator==(const TGUID& AOther) const {
    return D1 == AOther.D1 && D2 == AOther.D2 && D3 == AOther.D3 && std::memcmp(D4, AOther.D4, sizeof D4) == 0;
}

bool TGUID::operator<(const TGUID& AOther) const {
    if (std::tie(D1, D2, D3) != std::tie(AOther.D1, AOther.D2, AOther.D3))
        return std::tie(D1, D2, D3) < std::tie(AOther.D1, AOther.D2, AOther.D3);
    return std::memcmp(D4, AOther.D4, sizeof D4) < 0;
}

std::string GUIDToString(const TGUID& AGUID) { return AGUID.ToString(); }

bool TryStringToGUID(std::string_view AText, TGUID& AGUID) {
    // 32 digits, 4 dashes and 2 braces make 38; this check keeps the unchecked indexing below in
    // range.
    if (AText.size() != 38 || AText.front() != '{' || AText.back() != '}') return false;
    size_t p = 1;
    uint64_t v;
    TGUID g;
    if (!ReadHex(AText, p, 8, v) || AText[p++] != '-') return false;
    g.D1 = static_cast<uint32_t>(v);
    if (!ReadHex(AText, p, 4, v) || AText[p++] != '-') return false;
    g.D2 = static_cast<uint16_t>(v);
    if (!ReadHex(AText, p, 4, v) || AText[p++] != '-') return false;
    g.D3 = static_cast<uint16_t>(v);
    for (int i = 0; i < 8; ++i) {
        // The last dash stands between the second and third byte of D4.
        if (i == 2 && AText[p++] != '-') return false;
        if (!ReadHex(AText, p, 2, v)) return false;
        g.D4[i] = static_cast<uint8_t>(v);
    }
    // Assigned only after the whole text has parsed, so a failure leaves the caller's value
    // untouched.
    AGUID = g;
    return true;
}

TGUID StringToGUID(std::string_view AText) {
    TGUID g;
    if (!TryStringToGUID(AText, g)) throw EConvertError("'" + std::string(AText) + "' is not a valid GUID value");
    return g;
}

size_t std::hash<TGUID>::operator()(const TGUID& AGUID) const noexcept {
    const uint64_t a = static_cast<uint64_t>(AGUID.D1) << 32 | static_cast<uint64_t>(AGUID.D2) << 16 | AGUID.D3;
    uint64_t b;
    std::memcpy(&b, AGUID.D4, 8);
    return std::hash<uint64_t>()(a ^ (b * 0x9E3779B97F4A7C15ULL));
}
