#pragma once
// Colours as stored: 32 bits with red in the low byte, then green, then blue.
// A high byte of FF marks a system colour whose number is the low byte;
// 1FFFFFFF is "no colour" and 20000000 the default colour.
#include <cstdint>
#include <string>

namespace lectorio {

using TColor = std::uint32_t;

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clRed = 0x0000FF;

constexpr TColor RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
constexpr std::uint8_t RedOf(TColor c) { return c & 0xFF; }
constexpr std::uint8_t GreenOf(TColor c) { return (c >> 8) & 0xFF; }
constexpr std::uint8_t BlueOf(TColor c) { return (c >> 16) & 0xFF; }
constexpr bool IsSystemColour(TColor c) { return (c >> 24) == 0xFF; }
constexpr std::uint8_t SystemColourNumber(TColor c) { return c & 0xFF; }

// The RGB value of a colour: system colours resolved through the classic
// desktop palette, "no colour" and the default as black. Plain colours are
// returned without the high byte.
TColor ColourToRGB(TColor c);
// "#RRGGBB" of the resolved colour.
std::string ColourToHtml(TColor c);

}  // namespace lectorio
