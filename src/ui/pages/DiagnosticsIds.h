// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Control ids of the diagnostics page. Several of them name other controls on other pages, so
// they are looked up inside this page only. Constants only; no thread.

namespace ostrimo::ui::diagnostics {

inline constexpr int kIdTotalAmpOffset = 1043;    // spin 1044
inline constexpr int kIdPartialAmpOffset = 1045;  // spin 1046
inline constexpr int kIdFilamentControlD = 1050;
inline constexpr int kIdRfSettleTime = 1051;  // spin 1052
inline constexpr int kIdSwSettleTime = 1053;  // spin 1054
inline constexpr int kIdFilamentControlP = 1055;
inline constexpr int kIdExternalIonSupply = 1064;
inline constexpr int kIdFilamentControlI = 1066;
inline constexpr int kIdGroundThreshold = 1074;         // spin 1075
inline constexpr int kIdGroundThresholdVoltage = 1076;  // spin 1077
inline constexpr int kIdPiraniThreshold = 1078;         // spin 1079
inline constexpr int kIdLockIcon = 1160;

// The lock icon's pictures.
inline constexpr int kIdClosedPadlock = 149;
inline constexpr int kIdOpenPadlock = 150;

}  // namespace ostrimo::ui::diagnostics
