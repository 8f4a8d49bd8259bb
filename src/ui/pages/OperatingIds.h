// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Control ids of the operating parameters page (each spin is its edit's id + 1, except the
// multiplier voltage's). Constants only; no thread.

namespace ostrimo::ui::operating {

inline constexpr int kMode = 1013;
inline constexpr int kFocus1 = 1007;
inline constexpr int kFocus2 = 1009;
inline constexpr int kElectronEnergy = 1011;
inline constexpr int kEmission = 1014;
inline constexpr int kEnableMultiplier = 1193;
inline constexpr int kDisableMultiplier = 1195;
inline constexpr int kMultiplierVoltage = 1017;
inline constexpr int kMultiplierVoltageSpin = 1019;
inline constexpr int kMultiplierVoltageLabel = 1192;
inline constexpr int kMultiplierVoltageUnit = 1194;
inline constexpr int kMultiplierScale = 1236;
inline constexpr int kMultiplierScaleLabel = 1259;
inline constexpr int kPressureUnits = 1020;
inline constexpr int kAutoZero = 1016;
inline constexpr int kScanMode = 1018;
inline constexpr int kScanModeLabel = 1145;
inline constexpr int kFilamentOn = 1196;
inline constexpr int kFilamentOff = 1197;
inline constexpr int kForceOff = 1198;
inline constexpr int kForceOffUncheck = 1199;
inline constexpr int kTargetPressure = 1235;
inline constexpr int kTargetUnits = 1023;
inline constexpr int kEnergyWarning = 1255;
inline constexpr int kTargetInfo = 1257;
inline constexpr int kMultiplierInfo = 1258;

}  // namespace ostrimo::ui::operating
