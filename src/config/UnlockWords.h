// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two words that unlock the diagnostics page's fields. They are an editing interlock that
// keeps service settings from being changed by accident, not access control: the words are
// ordinary per-user settings that anyone with the account can read and change. They are never
// written to a log or a trace. Safe on any thread (each call reads the settings afresh).

#include <string_view>

#include "config/ConfigStrings.h"

namespace ostrimo::config {

// The words used while a setting is missing; the settings paths are kIdUnlockLevel1 and
// kIdUnlockLevel2.
inline constexpr const char* kFactoryUnlockLevel1 = "quelby";
inline constexpr const char* kFactoryUnlockLevel2 = "quelby58";

struct UnlockMatch {
  bool first = false;   // the text is the first-level word
  bool second = false;  // the text is the second-level word
};

// Compares the typed text with both words exactly: byte for byte, letter case and blanks
// included. An empty word never matches, so clearing the field always locks the page.
UnlockMatch MatchUnlockWords(std::string_view typed);

}  // namespace ostrimo::config
