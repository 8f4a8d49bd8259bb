// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// String ids of the instrument layer's texts (platform/strings/instrument.inc). Constants only;
// any thread.

namespace ostrimo::instrument {

inline constexpr int kIdApplyPending = 159;
inline constexpr int kIdDegasQuestion = 318;
inline constexpr int kIdSaveModifiedQuestion = 215;  // the unit's caption

// Filament states as the controller reports them.
inline constexpr int kIdFilamentOff = 257;
inline constexpr int kIdFilamentOn = 258;
inline constexpr int kIdFilamentWaitingRough = 261;
inline constexpr int kIdFilamentWaitingHigh = 262;
inline constexpr int kIdFilamentTripped = 305;
inline constexpr int kIdFilamentAsleep = 324;
inline constexpr int kIdFilamentWaitingTarget = 325;

// Start-up tests of the head.
inline constexpr int kIdPiraniBelowRough = 326;
inline constexpr int kIdGroundingPassed = 327;
inline constexpr int kIdInitializing = 328;
inline constexpr int kIdGroundingFailed = 338;

}  // namespace ostrimo::instrument
