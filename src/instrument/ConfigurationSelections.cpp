// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/ConfigurationSelections.h"

#include <cmath>
#include <cstring>

#include "config/ColorList.h"
#include "config/EnumerationTexts.h"
#include "config/SensorConfiguration.h"
#include "data/ScanMode.h"
#include "platform/Format.h"
#include "platform/StringTable.h"

namespace ostrimo::instrument {

namespace {

// The string id among [first, last] whose text is exactly text.
bool FindText(const std::string& text, int first, int last, int& id) {
  // Both ends are included and the first match wins. Ids without a string are skipped, and id
  // keeps its old value when nothing matches.
  for (int i = first; i <= last; ++i) {
    const char* s = platform::LoadString(i);
    if (s && text == s) {
      id = i;
      return true;
    }
  }
  return false;
}

bool Select(const char* field, const std::string& text, int first, int last, int& id,
            std::string& error) {
  if (FindText(text, first, last, id)) return true;
  error = platform::Format("%s \"%s\" is not one of the choices", field, text.c_str());
  return false;
}

}  // namespace

// Writes into c as it goes, so after a failure c may be partly derived. ConfigurationModel::Commit
// therefore runs it on a copy and discards that copy when this returns false.
bool DeriveSelections(config::SensorConfiguration& c, std::string& error) {
  using namespace config;
  auto& op = c.operatingParameters;
  auto& sel = op.Selections;
  // The chain stops at the first text that is not found, so error names that field and the later
  // ids are not updated.
  if (!Select("Mode", op.Mode, kIdModeMassSweep, kIdModeCalibration, sel.ModeTextId, error) ||
      !Select("AutoZero", op.AutoZero, kIdAutoZeroOff, kIdAutoZeroPerSample, sel.AutoZeroId,
              error) ||
      !Select("ScanMode", op.ScanMode, kIdScanModeSweep, kIdScanModeSchedule, sel.ScanModeId,
              error) ||
      !Select("PressureUnits", op.PressureUnits, kIdUnitsIonCurrent, kIdUnitsUserCal,
              sel.PressureUnitsId, error) ||
      !Select("TargetPressureUnits", op.TargetPressureUnits, kIdUnitsIonCurrent, kIdUnitsUserCal,
              sel.TargetPressureUnitsId, error)) {
    return false;
  }
  // Needs the ModeTextId found above, and must precede the scan speed check, which depends on the
  // mode.
  sel.ModeCode = data::ModeCodeOf(sel.ModeTextId);

  // The scan speed list matches by speed x 10 as a 16-bit integer, as the sweep page does.
  auto& scan = c.scanParameters;
  // A file may hold any finite speed: one beyond the range of a 64-bit integer matches nothing
  // rather than being converted.
  const double tenths = std::trunc(scan.ScanSpeed * 10);
  // NaN and infinity fail this comparison as well, so they are never converted to an integer.
  const bool convertible = std::fabs(tenths) < 9.2e18;
  const auto wanted =
      convertible ? static_cast<std::uint16_t>(static_cast<long long>(tenths)) : std::uint16_t{0};
  int index = -1;
  for (std::size_t i = 0; convertible && i < kScanSpeeds.size(); ++i) {
    if (static_cast<std::uint16_t>(std::lround(kScanSpeeds[i] * 10)) == wanted) {
      index = static_cast<int>(i);
      break;
    }
  }
  if (index >= 0) {
    scan.Dwell = index;
    // Replaces the speed with the list's value in tenths. If the list holds 12.5, a speed of 12.57
    // gives 125, matches, and is stored as 12.5.
    scan.ScanSpeed = std::lround(kScanSpeeds[static_cast<std::size_t>(index)] * 10) * 0.1;
  } else if (!data::IsMassTableMode(sel.ModeCode)) {
    error = platform::Format("ScanSpeed %g is not one of the scan speeds", scan.ScanSpeed);
    return false;
  }

  for (std::size_t i = 0; i < c.massTableParameters.Rows.size(); ++i) {
    auto& row = c.massTableParameters.Rows[i];
    row.DwellIndex = MassTableRow::DwellIndexOf(row.Dwell);
    row.ColorValue = static_cast<int>(ColorValueOf(row.Color));
    // A disabled row may keep an unknown dwell time with its negative index; enabling it makes the
    // next derivation fail.
    if (row.Enabled && row.DwellIndex < 0) {
      error = platform::Format("Mass table row %d: Dwell \"%s\" is not one of the dwell times",
                               static_cast<int>(i + 1), row.Dwell.c_str());
      return false;
    }
  }
  return true;
}

void ApplyLinkPreset(config::CommunicationParameters& link) {
  struct Preset {
    double timeout, frequency;
  };
  static constexpr Preset kPresets[] = {{1.0, 5.0}, {2.0, 2.0}, {2.0, 0.5}, {10.0, 0.2}};
  constexpr int kUserDefined = 5;
  // Zeros are replaced before the type is examined, so a user-defined link never copies a zero
  // timeout or frequency.
  if (link.PacketFrequency == 0) link.PacketFrequency = 5.0;
  if (link.PacketTimeout == 0) link.PacketTimeout = 1.0;
  if (link.UserFrequency == 0) link.UserFrequency = 5.0;
  if (link.UserTimeout == 0) link.UserTimeout = 1.0;
  if (link.CommunicationsType == 0 || link.CommunicationsType == -1) link.CommunicationsType = 1;
  const int kind = link.CommunicationsType;
  // Types 1 to 4 overwrite both values from the table: type 3 reads entry 2, timeout 2.0 and
  // frequency 0.5. Type 5 copies the user's pair, and any other type keeps the packet values it
  // has.
  if (kind >= 1 && kind < kUserDefined) {
    link.PacketTimeout = kPresets[kind - 1].timeout;
    link.PacketFrequency = kPresets[kind - 1].frequency;
  } else if (kind == kUserDefined) {
    link.PacketTimeout = link.UserTimeout;
    link.PacketFrequency = link.UserFrequency;
  }
}

}  // namespace ostrimo::instrument
