#pragma once
// String ids and values of the choices a configuration stores as texts. A file stores the text the
// user saw in the combo box; pages find the item again by comparing texts.

#include <array>
#include <string_view>

namespace ostrimo::config {

// AutoZero
inline constexpr int kIdAutoZeroOff = 136;
inline constexpr int kIdAutoZeroPerScan = 137;
inline constexpr int kIdAutoZeroPerSample = 138;
// ScanMode
inline constexpr int kIdScanModeSweep = 139;
inline constexpr int kIdScanModeSchedule = 140;
// PressureUnits and TargetPressureUnits
inline constexpr int kIdUnitsIonCurrent = 143;
inline constexpr int kIdUnitsTorr = 144;
inline constexpr int kIdUnitsPascal = 145;
inline constexpr int kIdUnitsUserCal = 146;
// Mode: ModeCode = ModeTextId - 147
inline constexpr int kIdModeMassSweep = 147;
inline constexpr int kIdModeMassSweepBar = 148;
inline constexpr int kIdModeMassTable = 149;
inline constexpr int kIdModeTrend = 150;
inline constexpr int kIdModeDegas = 151;
inline constexpr int kIdModeLeakDetect = 152;
inline constexpr int kIdModeCalibration = 153;

// Packs a Mode combo item: string id x 65536 + controller mode number.
constexpr int ModeItemData(int textId) {
  return textId * 65536 + (textId - kIdModeMassSweep);
}

// Baud: texts of ids 700-704 are the numbers themselves.
inline constexpr int kIdFirstBaud = 700;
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
inline constexpr int kIdFirstScanSpeed = 1000;
inline constexpr int kIdFirstDwell = 1100;
inline constexpr std::array<double, 18> kScanSpeeds = {1000, 500, 288, 144, 72, 48, 24,  20,  12,
                                                       10,   6,   5,   3,   2,  1,  0.5, 0.2, 0.1};

// Colour names, ids 368-392 in this order.
inline constexpr int kIdFirstColorName = 368;
inline constexpr int kColorNameCount = 25;

// The text of a scan speed index, dwell index or colour index (empty when out of range).
std::string_view ScanSpeedText(int index);
std::string_view DwellText(int index);
std::string_view ColorNameText(int index);

}  // namespace ostrimo::config
