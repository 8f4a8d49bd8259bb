#include "data/PressureText.h"

#include "data/SampleConversion.h"
#include "platform/Format.h"
#include "platform/StringTable.h"

namespace ostrimo::data {

namespace {

constexpr int kWordTorr = 243, kWordPascal = 244, kWordAmps = 245;

}  // namespace

std::string PressureText(int pressureUnitsId, double value) {
  int word = 0;
  switch (pressureUnitsId) {
    case config::kIdUnitsIonCurrent:
      word = kWordAmps;
      break;
    case config::kIdUnitsTorr:
      word = kWordTorr;
      break;
    case config::kIdUnitsPascal:
      word = kWordPascal;
      break;
    default:
      return platform::Format("%.3e", value);
  }
  return platform::Format("%.3e %s", value, platform::StringOrEmpty(word));
}

std::string PiraniText(int pressureUnitsId, double value) {
  const int word = pressureUnitsId == config::kIdUnitsPascal ? kWordPascal : kWordTorr;
  return platform::Format("%.2e %s", value, platform::StringOrEmpty(word));
}

}  // namespace ostrimo::data
