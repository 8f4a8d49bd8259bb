// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The number of points of one sweep, computed from the configuration whenever it is needed.

#include <cstdint>

class QObject;

namespace ostrimo::config {
class SensorConfiguration;
}

namespace ostrimo::data {

// The controller's sample count and the sample array length are 16-bit quantities.
inline constexpr std::uint32_t kMaxPointsPerSweep = 65535;

// Points of one sweep in the configured mode. A count below 0 (a mass range upside down) or
// beyond 32 bits reads as 0xFFFFFFFF, which SweepSizeSupported refuses.
std::uint32_t PointsPerSweep(const config::SensorConfiguration& configuration);

// False, with an error traced to log, when the configured sweep has more points than the
// controller and the sample array can hold; nothing may then be sent to the controller.
bool SweepSizeSupported(const config::SensorConfiguration& configuration, QObject* log);

}  // namespace ostrimo::data
