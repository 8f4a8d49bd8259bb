// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/EnumerationTexts.h"

#include "platform/StringTable.h"

namespace ostrimo::config {

namespace {
// The texts of a list have consecutive ids, so scan speed index 2 reads 1000 + 2 = 1002. Without
// the range check, index 18 would read past the list's last id.
std::string_view TextOf(int firstId, int count, int index) {
  if (index < 0 || index >= count) return {};
  return platform::StringOrEmpty(firstId + index);
}
}  // namespace

std::string_view ScanSpeedText(int index) {
  return TextOf(kIdFirstScanSpeed, static_cast<int>(kScanSpeeds.size()), index);
}

std::string_view DwellText(int index) {
  // Counted by kScanSpeeds because both lists share their indexes.
  return TextOf(kIdFirstDwell, static_cast<int>(kScanSpeeds.size()), index);
}

std::string_view ColorNameText(int index) {
  return TextOf(kIdFirstColorName, kColorNameCount, index);
}

}  // namespace ostrimo::config
