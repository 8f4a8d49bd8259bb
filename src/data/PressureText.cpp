// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/PressureText.h"

#include "data/DataStrings.h"
#include "data/SampleConversion.h"
#include "platform/Format.h"
#include "platform/StringTable.h"

namespace ostrimo::data {

// Formats the pressure readouts, picking the unit word from the string table by the units id.
// Neither function converts the value, so the caller must pass it in the unit that will be shown.
std::string PressureText(int pressureUnitsId, double value) {
  int word = 0;
  switch (pressureUnitsId) {
    case config::kIdUnitsIonCurrent:
      word = kIdWordAmps;
      break;
    case config::kIdUnitsTorr:
      word = kIdWordTorr;
      break;
    case config::kIdUnitsPascal:
      word = kIdWordPascal;
      break;
    default:
      return platform::Format("%.3e", value);
  }
  return platform::Format("%.3e %s", value, platform::StringOrEmpty(word));
}

std::string PiraniText(int pressureUnitsId, double value) {
  // Ion current units also get the torr word, so the value must then be in Torr.
  const int word = pressureUnitsId == config::kIdUnitsPascal ? kIdWordPascal : kIdWordTorr;
  return platform::Format("%.2e %s", value, platform::StringOrEmpty(word));
}

}  // namespace ostrimo::data
