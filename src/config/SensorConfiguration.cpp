// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/SensorConfiguration.h"

#include <QDateTime>

#include "config/EnumerationTexts.h"

namespace ostrimo::config {

// Date and time are taken from one reading of the clock; two readings around midnight could pair
// the old date with the new time.
SystemTime SystemTime::LocalNow() {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  SystemTime s;
  s.year = static_cast<std::uint16_t>(d.year());
  s.month = static_cast<std::uint16_t>(d.month());
  // Sunday becomes 7 % 7 = 0, while Monday to Saturday keep 1 to 6.
  s.dayOfWeek = static_cast<std::uint16_t>(d.dayOfWeek() % 7);  // Qt counts Monday 1 .. Sunday 7
  s.day = static_cast<std::uint16_t>(d.day());
  s.hour = static_cast<std::uint16_t>(t.hour());
  s.minute = static_cast<std::uint16_t>(t.minute());
  s.second = static_cast<std::uint16_t>(t.second());
  s.milliseconds = static_cast<std::uint16_t>(t.msec());
  return s;
}

// The comparison is exact, so a text that differs in case or spacing gives -1, and CycleSum leaves
// out a row with that index.
int MassTableRow::DwellIndexOf(std::string_view dwell) {
  for (int i = 0; i < static_cast<int>(kScanSpeeds.size()); ++i)
    if (DwellText(i) == dwell) return i;
  return -1;
}

bool MassTableParameters::AnyEnabled() const {
  return EnabledCount() > 0;
}

int MassTableParameters::EnabledCount() const {
  int n = 0;
  for (const MassTableRow& row : Rows)
    if (row.Enabled != 0) ++n;
  return n;
}

// With enabled rows at indexes 0 (1000 amu/s) and 9 (10 amu/s) the sum is 0.001 + 0.1 = 0.101 and
// the result 0.505. Without a usable row it is 0.
double MassTableParameters::CycleSum() const {
  double sum = 0;
  for (const MassTableRow& row : Rows) {
    if (row.Enabled == 0) continue;
    // Tested before the cast to size_t, which would turn the default index -1 into a huge one.
    if (row.DwellIndex < 0 || row.DwellIndex >= static_cast<int>(kScanSpeeds.size())) continue;
    sum += 1.0 / kScanSpeeds[static_cast<size_t>(row.DwellIndex)];
  }
  return 5 * sum;
}

void SensorConfiguration::ClearPresence() {
  for (ConfigurationBlock* block : WriteOrder()) block->Present = 0;
}

// Changes the Present flags of this object and does not restore them. ExceptCalibration leaves the
// other blocks' flags as they were.
void SensorConfiguration::ApplySaveScope(SaveScope scope) {
  switch (scope) {
    case SaveScope::Everything:
      break;
    case SaveScope::ExceptCalibration:
      calibrationParameters.Present = 0;
      break;
    case SaveScope::OnlyCalibration:
      // Must come first, as it clears the calibration flag too.
      ClearPresence();
      calibrationParameters.Present = 1;
      break;
  }
}

// The pointers refer to members of this object and are valid only as long as it lives.
// ClearPresence relies on this list being complete.
std::array<ConfigurationBlock*, 12> SensorConfiguration::WriteOrder() {
  return {&communicationParameters, &configurationParameters, &scanParameters,
          &operatingParameters,     &calibrationParameters,   &logFileParameters,
          &massTableParameters,     &printingParameters,      &graphParametersData,
          &windowParameters,        &plotParameters,          &outputs};
}

// Differs from WriteOrder only in that the plot block comes before the window block.
std::array<ConfigurationBlock*, 12> SensorConfiguration::ReadOrder() {
  return {&communicationParameters, &configurationParameters, &scanParameters,
          &operatingParameters,     &calibrationParameters,   &logFileParameters,
          &massTableParameters,     &printingParameters,      &graphParametersData,
          &plotParameters,          &windowParameters,        &outputs};
}

}  // namespace ostrimo::config
