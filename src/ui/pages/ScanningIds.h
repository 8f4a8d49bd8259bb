// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Control ids of the sweep parameters page. Constants only; no thread.

namespace ostrimo::ui::scanning {

inline constexpr int kSpeed = 1023;
inline constexpr int kLowMass = 1017;
inline constexpr int kLowMassSpin = 1021;
inline constexpr int kHighMass = 1024;
inline constexpr int kHighMassSpin = 1026;
inline constexpr int kSamples = 1022;
inline constexpr int kSamplesSpin = 1025;

}  // namespace ostrimo::ui::scanning
