// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/StringTable.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace ostrimo::platform {

namespace {

// Joins the entries of the included lists into one array, indexes them by number in a hash map and
// answers lookups from that map. Table builds the map on its first call, once for the process, and
// LoadString only reads it. The map holds the entries' own pointers, so no text is copied.
struct Entry {
  int id;
  const char* text;
};

// One file of texts per layer keeps the table easy to extend without touching the others.
constexpr Entry kEntries[] = {
#include "platform/strings/app.inc"
#include "platform/strings/config.inc"
#include "platform/strings/data.inc"
#include "platform/strings/device.inc"
#include "platform/strings/general.inc"
#include "platform/strings/instrument.inc"
#include "platform/strings/params.inc"
#include "platform/strings/status.inc"
#include "platform/strings/trace.inc"
#include "platform/strings/ui.inc"
#include "platform/strings/view.inc"
};

const std::unordered_map<int, const char*>& Table() {
  static const std::unordered_map<int, const char*> table = [] {
    std::unordered_map<int, const char*> t;
    // emplace keeps the first entry when a number occurs twice.
    for (const Entry& e : kEntries) t.emplace(e.id, e.text);
    return t;
  }();
  return table;
}

}  // namespace

const char* LoadString(int id) {
  const auto& t = Table();
  auto it = t.find(id);
  return it == t.end() ? nullptr : it->second;
}

}  // namespace ostrimo::platform
