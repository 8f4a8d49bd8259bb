// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The values a configuration file does not store but the instrument needs (the selected mode,
// zeroing, units and scan modes as string ids, the scan speed index, each mass table row's dwell
// index and colour value), derived from the stored texts exactly as the setup pages select and
// gather them. Used where no pages exist (the headless runner) and by the pages' tests.

#include <string>

namespace ostrimo::config {
class SensorConfiguration;
struct CommunicationParameters;
}  // namespace ostrimo::config

namespace ostrimo::instrument {

// Fills the derived values. A text that matches no item is an error with a message naming the
// field and the text: an instrument must not silently run in another mode than the file says.
bool DeriveSelections(config::SensorConfiguration& configuration, std::string& error);

// The link values as the communications page takes a configuration: zero frequencies and time
// outs get their defaults, a missing kind of link counts as a local port, and the kind selects
// PacketTimeout and PacketFrequency (local 1.0 s and 5/s, slow local 2.0 s and 2/s, LAN 2.0 s and
// 0.5/s, WAN 10.0 s and 0.2/s, user defined the user's values).
void ApplyLinkPreset(config::CommunicationParameters& link);

}  // namespace ostrimo::instrument
