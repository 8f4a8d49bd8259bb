// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A calendar moment for tests that drive the recorder's clock.

#include <cstdint>

#include "config/SensorConfiguration.h"

namespace ostrimo::test {

inline config::SystemTime Time(int year, int month, int day, int hour, int minute, int second) {
  config::SystemTime t;
  t.year = static_cast<std::uint16_t>(year);
  t.month = static_cast<std::uint16_t>(month);
  t.day = static_cast<std::uint16_t>(day);
  t.hour = static_cast<std::uint16_t>(hour);
  t.minute = static_cast<std::uint16_t>(minute);
  t.second = static_cast<std::uint16_t>(second);
  return t;
}

}  // namespace ostrimo::test
