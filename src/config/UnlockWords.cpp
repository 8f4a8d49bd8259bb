// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/UnlockWords.h"

#include <string>

#include "config/RegistrySettings.h"

namespace ostrimo::config {

namespace {

// Reads the stored word afresh on each call, with the factory word as fallback, and refuses an
// empty stored word, so that a blank setting cannot match blank input.
bool Matches(std::string_view typed, int pathId, const char* factory) {
  const std::string word = RegistryStringValue(pathId).Read(factory);
  return !word.empty() && typed == word;
}

}  // namespace

UnlockMatch MatchUnlockWords(std::string_view typed) {
  return {Matches(typed, kIdUnlockLevel1, kFactoryUnlockLevel1),
          Matches(typed, kIdUnlockLevel2, kFactoryUnlockLevel2)};
}

}  // namespace ostrimo::config
