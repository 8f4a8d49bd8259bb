// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/PointsPerSweep.h"

#include "config/SensorConfiguration.h"
#include "data/DataStrings.h"
#include "data/ScanMode.h"
#include "trace/TraceLog.h"

namespace ostrimo::data {

namespace {

// Computed in 64 bits so that no product of two configured ints can overflow.
long long Points(const config::SensorConfiguration& c) {
  const auto& scan = c.scanParameters;
  const long long span = static_cast<long long>(scan.HighMass) - scan.LowMass;
  switch (c.operatingParameters.Selections.ModeCode) {
    case kModeMassSweepBar:
      // Eight points for each mass, both ends included: masses 1 to 50 give 49 * 8 + 8 = 400.
      return span * 8 + 8;
    case kModeMassTable:
    case kModeTrend:
      return static_cast<long long>(c.massTableParameters.EnabledCount()) *
             c.massTableParameters.Samples;
    case kModeCalibration:
      return 100;
    default:
      // The + 1 counts both end masses: 1 to 50 at 10 samples each gives 500.
      return (span + 1) * scan.SamplesPerAMU;
  }
}

}  // namespace

std::uint32_t PointsPerSweep(const config::SensorConfiguration& configuration) {
  const long long n = Points(configuration);
  // Checked before the cast, which would otherwise wrap: 4294967296 would read as 0 points and
  // look acceptable.
  if (n < 0 || n > 0xFFFFFFFFLL) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(n);
}

bool SweepSizeSupported(const config::SensorConfiguration& configuration, QObject* log) {
  const long long n = Points(configuration);
  // Tests the 64-bit count, so a negative one is refused as well; exactly kMaxPointsPerSweep still
  // passes.
  if (n >= 0 && n <= kMaxPointsPerSweep) return true;
  trace::Log<trace::TraceFormatError>(log, trace::StringId{kIdErrorTooManyPoints}, n,
                                      kMaxPointsPerSweep);
  return false;
}

}  // namespace ostrimo::data
