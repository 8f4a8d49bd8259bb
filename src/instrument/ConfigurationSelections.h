#pragma once
// The values a configuration file does not store but the instrument needs (the selected mode,
// zeroing, units and scan modes as string ids, the scan speed index, each mass table row's dwell
// index and colour value), derived from the stored texts exactly as the setup pages select and
// gather them. Used where no pages exist (the headless runner) and by the pages' tests.

#include <string>

namespace ostrimo::config {
class SensorConfiguration;
}

namespace ostrimo::instrument {

// Fills the derived values. A text that matches no item is an error with a message naming the
// field and the text: an instrument must not silently run in another mode than the file says.
bool DeriveSelections(config::SensorConfiguration& configuration, std::string& error);

}  // namespace ostrimo::instrument
