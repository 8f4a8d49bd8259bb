// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// String ids of the configuration layer's texts (platform/strings/config.inc). Constants only;
// any thread.

namespace ostrimo::config {

// Choices a configuration stores as texts.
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
// Colour names, ids 368-392 in the order of the colour list.
inline constexpr int kIdFirstColorName = 368;
// Baud: texts of ids 700-704 are the numbers themselves.
inline constexpr int kIdFirstBaud = 700;
// Scan speeds, ids 1000-1017, and the mass table's dwell texts, ids 1100-1117.
inline constexpr int kIdFirstScanSpeed = 1000;
inline constexpr int kIdFirstDwell = 1100;

// Writing and reading configuration files.
inline constexpr int kIdCreateOutputFailed = 168;
inline constexpr int kIdSavedConfiguration = 170;
inline constexpr int kIdFileErrorBox = 205;  // file, line and message in one box text
inline constexpr int kIdFileError = 206;
inline constexpr int kIdFileErrorLine = 207;
inline constexpr int kIdUnknownAttribute = 208;
inline constexpr int kIdOpenFailed = 211;
inline constexpr int kIdReadingFile = 213;
inline constexpr int kIdReadFailed = 214;
inline constexpr int kIdUnknownElement = 255;
inline constexpr int kIdUnreadableValue = 8540;
inline constexpr int kIdReadTraceCut = 8541;
inline constexpr int kIdNotAConfigurationFile = 8542;
inline constexpr int kIdPreviewNotAConfiguration = 216;  // the open dialog's preview

// Settings: the application key and the value paths below it.
inline constexpr int kIdApplicationKey = 209;
inline constexpr int kIdTraceConfigurationRead = 210;  // int
inline constexpr int kIdLastFileName = 232;            // string
inline constexpr int kIdTraceDataPackets = 233;        // int
inline constexpr int kIdTraceRawPackets = 239;         // int
inline constexpr int kIdTraceDatapoints = 240;         // int
inline constexpr int kIdExtendedGraph = 242;           // int
inline constexpr int kIdLogMessageLimit = 247;         // int; 0: no limit
// The log limit while none is stored: a controller that sends without end cannot fill memory.
inline constexpr int kDefaultLogMessageLimit = 10000;
inline constexpr int kIdTraceXml = 298;       // int
inline constexpr int kIdUnlockLevel1 = 8570;  // string
inline constexpr int kIdUnlockLevel2 = 8571;  // string

}  // namespace ostrimo::config
