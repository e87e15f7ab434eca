// Globally unique identifiers and their braced text form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "rtl/SysUtils.h"

// A 128-bit identifier; its text is "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hex.
struct TGUID {
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    uint8_t D4[8] = {};

    // A random (version 4, variant 1) identifier from the operating system's random source.
    static TGUID NewGuid();
    static TGUID Empty() { return TGUID{}; }
    // Raises EConvertError for text that is not a braced GUID (hex digits in either case).
    static TGUID Create(std::string_view AText);

    std::string ToString() const;
    bool IsEmpty() const { return *this == TGUID{}; }
    int Version() const { return D3 >> 12; }

    bool operator==(const TGUID& AOther) const;
    bool operator!=(const TGUID& AOther) const { return !(*this == AOther); }
    bool operator<(const TGUID& AOther) const;  // an order for sorted containers
};

std::string GUIDToString(const TGUID& AGUID);
TGUID StringToGUID(std::string_view AText);  // raises EConvertError "'%s' is not a valid GUID value"
bool TryStringToGUID(std::string_view AText, TGUID& AGUID);

template <>
struct std::hash<TGUID> {
    size_t operator()(const TGUID& AGUID) const noexcept;
};
