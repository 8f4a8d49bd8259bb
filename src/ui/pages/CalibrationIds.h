// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Control ids of the calibration parameters page (each spin is its edit's id + 1, except the
// Pirani fields'). Constants only; no thread.

namespace ostrimo::ui::calibration {

inline constexpr int kLowMass = 1029;
inline constexpr int kLowResolution = 1033;
inline constexpr int kLowIonEnergy = 1035;
inline constexpr int kLowPosition = 1055;
inline constexpr int kHighMass = 1037;
inline constexpr int kHighResolution = 1039;
inline constexpr int kHighIonEnergy = 1041;
inline constexpr int kHighPosition = 1057;
inline constexpr int kTotalCap = 1047;
inline constexpr int kPartialCap = 1049;
inline constexpr int kPirani1Atm = 1134;
inline constexpr int kPirani1AtmSpin = 1146;
inline constexpr int kPiraniZero = 1133;
inline constexpr int kPiraniZeroSpin = 1147;
inline constexpr int kTotalSensitivity = 1151;
inline constexpr int kPartialSensitivity = 1077;
inline constexpr int kAutoRecal = 1136;
inline constexpr int kRecal1Atm = 1137;
inline constexpr int kRecalZero = 1135;
inline constexpr int kModel = 1159;
inline constexpr int kSerial = 1160;
inline constexpr int kUnlock = 1078;

}  // namespace ostrimo::ui::calibration
