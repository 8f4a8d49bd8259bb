// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The colour list of the colour combos: names with their colour values (0x00BBGGRR), and the
// conversions between names and values that pages and the headless runner share.

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrimo::config {

struct NamedColor {
  int stringId;
  const char* name;
  std::uint32_t value;  // 0x00BBGGRR
};

inline constexpr std::uint32_t Rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 |
         static_cast<std::uint32_t>(b) << 16;
}

// The list in the combos' order.
inline constexpr NamedColor kColorList[] = {
    {374, "Black", Rgb(0, 0, 0)},
    {381, "Maroon", Rgb(128, 0, 0)},
    {369, "Green", Rgb(0, 128, 0)},
    {382, "Olive", Rgb(128, 128, 0)},
    {384, "Navy", Rgb(0, 0, 128)},
    {383, "Purple", Rgb(128, 0, 128)},
    {379, "Teal", Rgb(0, 128, 128)},
    {377, "Silver", Rgb(192, 192, 192)},
    {385, "Pale green", Rgb(192, 220, 192)},
    {386, "Sky blue", Rgb(166, 202, 240)},
    {387, "Cream", Rgb(255, 251, 240)},
    {388, "Md Gray", Rgb(160, 160, 164)},
    {375, "Gray", Rgb(128, 128, 128)},
    {368, "Red", Rgb(255, 0, 0)},
    {380, "Lime", Rgb(0, 255, 0)},
    {373, "Yellow", Rgb(255, 255, 0)},
    {370, "Blue", Rgb(0, 0, 255)},
    {372, "Fuschia", Rgb(255, 0, 255)},
    {371, "Aqua", Rgb(0, 255, 255)},
    {376, "White", Rgb(255, 255, 255)},
    {378, "Dk. Gray", Rgb(63, 63, 63)},
    {389, "Md Blue", Rgb(0, 0, 192)},
    {390, "Orange", Rgb(255, 224, 64)},
    {391, "Pink", Rgb(255, 192, 192)},
    {392, "Lt Green", Rgb(192, 255, 192)},
};

// The list entry with exactly that name, else a text "RGB(r,g,b)" (blanks allowed before each
// part, the letters in any case), else 0.
std::uint32_t ColorValueOf(std::string_view name);
// The list entry's name for the value, else "RGB(%d,%d,%d)".
std::string ColorNameOf(std::uint32_t value);

}  // namespace ostrimo::config
