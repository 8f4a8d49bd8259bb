// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The topic names the publisher uses and the words of their values. Pure functions; any thread.

#include <string>

namespace ostrimo::publish {

// Every topic starts with this, followed by the site and the instrument.
inline constexpr const char* kTopicPrefix = "ostrimo/v1/";

// A name usable as one topic level: the wildcards "+" and "#", the level separator "/", control
// characters and white space become "_"; leading and trailing "_" and "." go. Empty when nothing
// usable is left.
std::string SanitiseTopicLevel(const std::string& name);

// The instrument's default name: "sn" and the serial number ("sn1234").
std::string InstrumentNameOf(int serialNumber);

// "ostrimo/v1/<site>/<instrument>/" of sanitised names ("unnamed" stands in for an empty one).
std::string TopicRoot(const std::string& site, const std::string& instrument);

// What the instrument does, as the retained status topic says it.
enum class InstrumentState { Online, Scanning, Stopped, Error, Offline };
const char* StateText(InstrumentState state);

// Where a mass table value lies against its row's limits.
enum class AlarmState { Ok, LowWarning, LowAlarm, HighWarning, HighAlarm };
const char* AlarmText(AlarmState state);

}  // namespace ostrimo::publish
