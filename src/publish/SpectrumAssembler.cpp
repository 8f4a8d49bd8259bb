// SPDX-License-Identifier: GPL-3.0-or-later
#include "publish/SpectrumAssembler.h"

#include <algorithm>
#include <limits>

namespace ostrimo::publish {

// Gathers a sweep in a buffer that starts as all NaN, so points without a chunk stay recognisable
// as missing. Chunk and EndSweep do nothing unless BeginSweep has opened a sweep. Beginning again
// before EndSweep discards the unfinished sweep and reuses its number.
void SpectrumAssembler::BeginSweep(std::int64_t timeMs, double firstMass, double step,
                                   std::string unit, std::uint32_t points) {
  spectrum_ =
      Spectrum{.timeMs = timeMs,
               .sequence = sweeps_ + 1,
               .firstMass = firstMass,
               .step = step,
               .unit = std::move(unit),
               .values = std::vector<float>(points, std::numeric_limits<float>::quiet_NaN())};
  open_ = true;
}

void SpectrumAssembler::Chunk(std::uint32_t start, std::span<const float> values) {
  if (!open_ || start >= spectrum_.values.size()) return;
  // start is below the size here, so the subtraction cannot wrap: of 20 values at 90 in 100
  // points, 10 are copied.
  const std::size_t n = std::min(values.size(), spectrum_.values.size() - start);
  std::copy_n(values.begin(), n, spectrum_.values.begin() + start);
}

std::uint64_t SpectrumAssembler::EndSweep() {
  if (!open_) return 0;
  open_ = false;
  ++sweeps_;
  // Taken before the move below gives the values away.
  const auto points = static_cast<qint64>(spectrum_.values.size());
  publisher_.PublishSpectrum(std::move(spectrum_));
  publisher_.PublishEvent("sweep-end",
                          {{"sweep", static_cast<qint64>(sweeps_)}, {"points", points}});
  return sweeps_;
}

}  // namespace ostrimo::publish
