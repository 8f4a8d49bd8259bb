// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// String ids and values of the choices a configuration stores as texts. A file stores the text the
// user saw in the combo box; pages find the item again by comparing texts.

#include <array>
#include <string_view>

#include "config/ConfigStrings.h"

namespace ostrimo::config {

// Packs a Mode combo item: string id x 65536 + controller mode number.
constexpr int ModeItemData(int textId) {
  return textId * 65536 + (textId - kIdModeMassSweep);
}

// Baud rates, in the order of their texts.
inline constexpr std::array<int, 5> kBaudRates = {9600, 19200, 38400, 57600, 115200};

// CommunicationsType values and their texts.
struct CommunicationsTypeText {
  int type;
  const char* text;
};
inline constexpr std::array<CommunicationsTypeText, 5> kCommunicationsTypes = {{
    {1, "Local COM port"},
    {2, "Slow machine local COM port"},
    {3, "LAN Network COM port"},
    {4, "WAN Network COM port"},
    {5, "User defined"},
}};

// Scan speeds (amu per second) by index; texts of ids 1000-1017. The dwell rate table of the
// controller uses the same list, and the mass table's dwell texts (ids 1100-1117) follow it.
inline constexpr std::array<double, 18> kScanSpeeds = {1000, 500, 288, 144, 72, 48, 24,  20,  12,
                                                       10,   6,   5,   3,   2,  1,  0.5, 0.2, 0.1};

// Colour names, from kIdFirstColorName on.
inline constexpr int kColorNameCount = 25;

// The text of a scan speed index, dwell index or colour index (empty when out of range).
std::string_view ScanSpeedText(int index);
std::string_view DwellText(int index);
std::string_view ColorNameText(int index);

}  // namespace ostrimo::config
