// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Control ids of the sensor view: its buttons, the graph area and the controls of the two graph
// panels inside it. The graph panels are the lowest part of the view that names controls, so the
// view's ids live here. Constants only; no thread.

namespace ostrimo::ui {

inline constexpr int kIdSensorView = 101;
inline constexpr int kIdSettingsButton = 1064;
inline constexpr int kIdApplyButton = 1027;
inline constexpr int kIdGraphArea = 1000;  // the frame and the graphs that fill it

// The status strip at the top of the view.
inline constexpr int kIdCommActivity = 1131;   // the communication strip under Settings
inline constexpr int kIdStreamPicture = 1184;  // the data stream's state
inline constexpr int kIdTotalLabel = 1245;
inline constexpr int kIdTotalReadout = 1076;
inline constexpr int kIdPiraniLabel = 1246;
inline constexpr int kIdPiraniReadout = 1077;
inline constexpr int kIdFilamentGroup = 1248;
inline constexpr int kIdFilamentPicture = 1165;
inline constexpr int kIdFilamentOn = 1231;
inline constexpr int kIdFilamentOff = 1232;
inline constexpr int kIdFilamentWarning = 1258;  // not at full emission
inline constexpr int kIdSleepLabel = 1247;
inline constexpr int kIdSleepTime = 1078;  // a click asks for the sleep extension
inline constexpr int kIdDegasButton = 1189;
inline constexpr int kIdPressureButton = 1065;  // shows or hides the pressure panel
inline constexpr int kIdRecordButton = 1166;
inline constexpr int kIdRecordActivity = 1132;  // the recording strip under the record button
inline constexpr int kIdUnusedBang = 1031;      // "!": hidden, disabled, does nothing

// The main graph panel.
inline constexpr int kIdMainScale = 1001;
inline constexpr int kIdMainGraph = 1002;
inline constexpr int kIdMainZero = 1004;
inline constexpr int kIdMainZoom = 1148;

// The pressure history panel.
inline constexpr int kIdPressurePanel = 1005;
inline constexpr int kIdPressureScale = 1006;
inline constexpr int kIdPressureZero = 1007;
inline constexpr int kIdPressureGraph = 1008;
inline constexpr int kIdPressureZoom = 1150;
// The information column at the panel's right: captions with their pictures, one under the other.
inline constexpr int kIdPressureColumn = 1009;
inline constexpr int kIdPiraniInfo = 1252;
inline constexpr int kIdTotalInfo = 1253;
inline constexpr int kIdPiraniInfoPicture = 1254;
inline constexpr int kIdTotalInfoPicture = 1255;
inline constexpr int kIdEnergyText = 1256;  // "Low Electron Energy", only while the warning is on
inline constexpr int kIdEnergyWarning = 1257;

}  // namespace ostrimo::ui
