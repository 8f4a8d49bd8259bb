// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The controller's scan modes. The selected mode is kept both as its text's string id
// (ModeTextId, 147 to 153) and as the controller's mode number (ModeCode = ModeTextId - 147).

#include "config/EnumerationTexts.h"

namespace ostrimo::data {

enum ModeCode : int {
  kModeMassSweep = 0,
  kModeMassSweepBar = 1,  // 8 points per amu
  kModeMassTable = 2,
  kModeTrend = 3,
  kModeDegas = 4,  // mass sweep while degassing
  kModeLeakDetect = 5,
  kModeCalibration = 6,  // RF calibration, 100 points
};

inline constexpr int kModeTextIdFirst = config::kIdModeMassSweep;

inline constexpr int ModeTextId(int modeCode) {
  return modeCode + kModeTextIdFirst;
}
inline constexpr int ModeCodeOf(int modeTextId) {
  return modeTextId - kModeTextIdFirst;
}

inline constexpr bool IsMassTableMode(int modeCode) {
  return modeCode == kModeMassTable || modeCode == kModeTrend;
}

}  // namespace ostrimo::data
