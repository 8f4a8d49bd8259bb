// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/StatusRules.h"

#include <algorithm>
#include <cctype>

#include "platform/Format.h"

namespace ostrimo::ui {

using platform::Format;

namespace {
constexpr std::uint32_t kSleepCountsPerSecond = 288000;
constexpr std::uint32_t kDegasCountsPerSecond = 36000;
constexpr int kTipTestFailed = 338, kTipInitializing = 328;
}  // namespace

// Up to and including 120 the seconds are shown as they are; above that, whole minutes plus one,
// so 121 gives " 3  minutes" and 180 gives " 4  minutes". The leading space and the double space
// are part of the text.
std::string DurationText(int seconds) {
  if (seconds <= 120) return Format(" %d %s", seconds, " seconds");
  return Format(" %d %s", (seconds + 60) / 60, " minutes");
}

std::string SleepTimeText(std::uint32_t sleepWord) {
  // The division drops part seconds; even the largest word gives 14913, so the cast cannot
  // overflow.
  return DurationText(static_cast<int>(sleepWord / kSleepCountsPerSecond));
}

// The condition c changes only the tip, and only in states 0 and 1.
std::optional<FilamentLook> FilamentLookFor(int f, int c) {
  switch (f) {
    case 0:
      return FilamentLook{151, "filament-off", c == 1 ? kTipTestFailed : 164, false, false, true};
    case 1: {
      const int tip = c == 1 ? kTipTestFailed : c != 0 ? 163 : kTipInitializing;
      return FilamentLook{152, "filament-rough", tip, false, false, true};
    }
    case 2:
      return FilamentLook{154, "filament-high", 162, true, false, true};
    case 3:
      return FilamentLook{153, "filament-on", 161, false, false, false};
    case 4:
      return FilamentLook{191, "filament-tripped", 304, false, false, true};
    case 5:
      return FilamentLook{204, "filament-asleep", 321, true, true, true};
    case 6:
      return FilamentLook{205, "filament-target", 322, true, false, false};
    default:
      // For an unknown state FilamentDisplay returns early and keeps what it showed before.
      return std::nullopt;
  }
}

DegasLook DegasLookFor(std::uint32_t degasWord, int filamentStateShown) {
  // The top bit means no degas runs; past this test the word is below 2^31 and its seconds fit an
  // int.
  if (degasWord & 0x80000000u) return {"Start Degas", 340, false, 0};
  const int seconds = static_cast<int>(degasWord / kDegasCountsPerSecond);
  if (filamentStateShown == 3) {
    // The button shows two lines; a Qt label breaks at a line feed.
    return {"Degas Time\n" + DurationText(seconds).substr(1), 341, true, seconds};
  }
  return {"Degas Not\nRunning", filamentStateShown != 0 ? 342 : 345, true, seconds};
}

bool NoFilamentEmission(int filamentStateShown) {
  return filamentStateShown == 0 || filamentStateShown == 1 || filamentStateShown == 5;
}

std::string ReadoutText(const std::string& pressureText) {
  return pressureText.empty() ? kNoReadingText : pressureText;
}

std::string TotalReadoutText(const std::string& pressureText, int filamentStateShown) {
  // The pressure text is ignored here, even when it holds a value.
  if (NoFilamentEmission(filamentStateShown)) return Format("%.3e %s", 0.0, "No Fil Emission");
  return ReadoutText(pressureText);
}

ActivityPosition StepActivity(ActivityPosition at, int width, int height) {
  const int s = std::min(width, height);
  // With width 100 and height 10 the block steps by 10 from 0 to 80, turns back to 70, runs down
  // to 0 and then goes to 10.
  const bool room = at.position + 2 * s < width - 1;
  if (at.rightwards) {
    if (room) {
      at.position += s;
    } else {
      at.rightwards = false;
      at.position -= s;
    }
  } else if (room) {
    at.position -= s;
    if (at.position < 0) {
      at.rightwards = true;
      at.position = s;
    }
  } else {
    at.position += s;
  }
  return at;
}

// "1.50e-07 Torr" splits into mantissa "1.50", exponent "-7" and rest " Torr".
ReadoutParts SplitReadout(const std::string& text) {
  std::string t = text;
  std::replace(t.begin(), t.end(), 'e', 'E');
  ReadoutParts parts;
  const auto e = t.find('E');
  if (e == std::string::npos) {
    parts.mantissa = t;
    return parts;
  }
  parts.mantissa = t.substr(0, e);
  // A sign is expected right after the E, as %e writes it.
  std::string sign = e + 1 < t.size() ? t.substr(e + 1, 1) : std::string();
  std::size_t i = e + 1 + sign.size();
  const std::size_t digitsStart = i;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
  std::string digits = t.substr(digitsStart, i - digitsStart);
  parts.rest = t.substr(i);
  // For all zeros find_first_not_of returns npos, and min then erases every digit: "0.000e+00"
  // shows no exponent.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  if (!digits.empty()) {
    parts.raised = true;
    parts.exponent = sign + digits;
  }
  return parts;
}

}  // namespace ostrimo::ui
