// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The controller's dwell codes and the sampling rates they stand for. The same list, in the same
// order, gives the scan speed choices and the mass table's dwell times.

#include <array>
#include <optional>

namespace ostrimo::device {

inline constexpr int kDwellCodeCount = 18;

// Samples per second of dwell codes 0 to 17 (code 0 is the fastest).
inline constexpr std::array<double, kDwellCodeCount> kDwellRates = {
    1000, 500, 288, 144, 72, 48, 24, 20, 12, 10, 6, 5, 3, 2, 1, 0.5, 0.2, 0.1};

inline bool IsDwellCode(int code) {
  return code >= 0 && code < kDwellCodeCount;
}

// The sampling rate of a dwell code; nullopt for a code outside the table.
inline std::optional<double> DwellRate(int code) {
  if (!IsDwellCode(code)) return std::nullopt;
  return kDwellRates[static_cast<std::size_t>(code)];
}

}  // namespace ostrimo::device
