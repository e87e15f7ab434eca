// Colour types shared by the controls and the record JSON form.
#pragma once

#include <cstdint>

#include "rtl/TypInfo.h"

// 0x00BBGGRR for plain colours; system colours have the high byte 0xFF; -1 (clNone/gcNull) is no colour.
enum TColor : int32_t {};
enum TAlphaColor : uint32_t {};

const TTypeInfo* TypeInfoOf(TColor*);
const TTypeInfo* TypeInfoOf(TAlphaColor*);

constexpr TColor MakeColor(uint8_t R, uint8_t G, uint8_t B) { return TColor(R | (G << 8) | (B << 16)); }
// Red, green and blue bytes of a colour, system colours resolved to their usual RGB values.
uint32_t ColorToRGB(TColor AColor);

constexpr TColor clNone = TColor(0x1FFFFFFF);
constexpr TColor clDefault = TColor(0x20000000);
constexpr TColor clBlack = TColor(0x000000);
constexpr TColor clMaroon = TColor(0x000080);
constexpr TColor clGreen = TColor(0x008000);
constexpr TColor clOlive = TColor(0x008080);
constexpr TColor clNavy = TColor(0x800000);
constexpr TColor clPurple = TColor(0x800080);
constexpr TColor clTeal = TColor(0x808000);
constexpr TColor clGray = TColor(0x808080);
constexpr TColor clSilver = TColor(0xC0C0C0);
constexpr TColor clRed = TColor(0x0000FF);
constexpr TColor clLime = TColor(0x00FF00);
constexpr TColor clYellow = TColor(0x00FFFF);
constexpr TColor clBlue = TColor(0xFF0000);
constexpr TColor clFuchsia = TColor(0xFF00FF);
constexpr TColor clAqua = TColor(0xFFFF00);
constexpr TColor clWhite = TColor(0xFFFFFF);
constexpr TColor clSkyBlue = TColor(0xF0CAA6);
constexpr TColor clCream = TColor(0xF0FBFF);
// System colours
constexpr TColor clBtnFace = TColor(static_cast<int32_t>(0xFF00000F));
constexpr TColor clWindow = TColor(static_cast<int32_t>(0xFF000005));
constexpr TColor clWindowText = TColor(static_cast<int32_t>(0xFF000008));
constexpr TColor clBtnText = TColor(static_cast<int32_t>(0xFF000012));
constexpr TColor clHighlight = TColor(static_cast<int32_t>(0xFF00000D));
constexpr TColor clHighlightText = TColor(static_cast<int32_t>(0xFF00000E));
constexpr TColor clGrayText = TColor(static_cast<int32_t>(0xFF000011));
constexpr TColor clInfoBk = TColor(static_cast<int32_t>(0xFF000018));
constexpr TColor clHotLight = TColor(static_cast<int32_t>(0xFF00001A));
