// SPDX-License-Identifier: GPL-3.0-or-later
#include "publish/Topics.h"

#include "platform/Format.h"

namespace ostrimo::publish {

// Builds topic names and the words for states and alarms. TopicRoot sends site and instrument
// through SanitiseTopicLevel, so neither can add a level or a wildcard. The cleaning goes byte by
// byte and leaves bytes from 0x80 up alone, which keeps UTF-8 letters whole: " Pump #2_" becomes
// "Pump__2".
std::string SanitiseTopicLevel(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (unsigned char c : name) {
    const bool bad = c == '+' || c == '#' || c == '/' || c <= 0x20 || c == 0x7f;
    out.push_back(bad ? '_' : static_cast<char>(c));
  }
  const auto first = out.find_first_not_of("_.");
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of("_.") - first + 1);
}

std::string InstrumentNameOf(int serialNumber) {
  return platform::Format("sn%d", serialNumber);
}

std::string TopicRoot(const std::string& site, const std::string& instrument) {
  auto level = [](const std::string& name) {
    std::string s = SanitiseTopicLevel(name);
    return s.empty() ? std::string("unnamed") : s;
  };
  // Site "Lab/1" with an empty instrument gives "ostrimo/v1/Lab_1/unnamed/".
  return kTopicPrefix + level(site) + "/" + level(instrument) + "/";
}

const char* StateText(InstrumentState state) {
  switch (state) {
    case InstrumentState::Online:
      return "online";
    case InstrumentState::Scanning:
      return "scanning";
    case InstrumentState::Stopped:
      return "stopped";
    case InstrumentState::Error:
      return "error";
    case InstrumentState::Offline:
      return "offline";
  }
  // Reached only by a value outside the enumerators; without a default label, compilers can warn
  // about a state that lacks its word.
  return "error";
}

const char* AlarmText(AlarmState state) {
  switch (state) {
    case AlarmState::Ok:
      return "ok";
    case AlarmState::LowWarning:
      return "low-warning";
    case AlarmState::LowAlarm:
      return "low-alarm";
    case AlarmState::HighWarning:
      return "high-warning";
    case AlarmState::HighAlarm:
      return "high-alarm";
  }
  return "ok";
}

}  // namespace ostrimo::publish
