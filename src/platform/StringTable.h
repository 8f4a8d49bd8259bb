// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The numbered texts shown to the user and written to the log.

namespace ostrimo::platform {

// The text with that number, or null when the table has none.
const char* LoadString(int id);

// The text with that number, or "" when the table has none (a missing format gives an empty text).
inline const char* StringOrEmpty(int id) {
  const char* s = LoadString(id);
  return s ? s : "";
}

}  // namespace ostrimo::platform
