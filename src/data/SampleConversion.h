// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turns the controller's sample words into ion currents (A), pressures (Torr or Pascal) or
// calibration voltages. A converter is a snapshot of the configuration values a conversion
// reads; take a fresh one for every chunk so that a change of units, sensitivity or emission
// applies to every sample converted after it. Plain values, GUI thread.

#include <array>
#include <cstddef>
#include <cstdint>

#include "config/EnumerationTexts.h"
#include "data/SampleWord.h"

namespace ostrimo::config {
class SensorConfiguration;
}

namespace ostrimo::data {

// The no-value marker of pressure data and graphs.
inline constexpr float kNoValue = 99999.0f;

// Pressure unit choices (string ids).

inline constexpr double kTorrToPascal = 133.3;

// The configuration values a conversion reads.
struct ConversionSettings {
  int pressureUnitsId = config::kIdUnitsTorr;
  bool logYAxis = false;
  int modeCode = 0;
  int filamentStatus = 0;
  bool multiplierEnabled = false;
  double partialIntegratingCap = 0;  // pF
  double totalIntegratingCap = 0;    // pF
  double partialSensitivity = 0;     // A/Torr
  double totalSensitivity = 0;       // A/A/Torr
  double electronEnergy = 0;         // eV
  double filamentEmission = 0;       // mA
  double multiplierScale = 1;

  static ConversionSettings From(const config::SensorConfiguration& configuration);
};

class SampleConverter {
 public:
  explicit SampleConverter(const ConversionSettings& settings);
  explicit SampleConverter(const config::SensorConfiguration& configuration)
      : SampleConverter(ConversionSettings::From(configuration)) {}

  // The converted value in double precision, exactly as the formulas give it (a sensitivity,
  // emission or multiplier scale of 0 gives an infinity or NaN here).
  double Convert(SampleWord word) const;

  // The value as it is stored and shown. A result that is not a finite float (a divisor of 0 in
  // the configuration, a word that is not a number, an overflow) becomes kNoValue, so graphs,
  // data files and the XML stream never receive an infinity or NaN.
  float Store(SampleWord word) const { return StoredValue(Convert(word)); }

  // Converts n little-endian words into out[0 .. n-1].
  void ConvertChunk(const std::uint8_t* words, std::size_t n, float* out) const;

  static float StoredValue(double value);

 private:
  // v -> ((v * scale), clamped to >= 0 when clamp is set) / divisor * post
  struct TagRule {
    double scale = 1;
    double divisor = 1;
    double post = 1;
    bool clamp = false;
  };
  std::array<TagRule, 8> rules_;
};

// A calibration sample: the whole word, tag bits included, as a float, scaled to volts.
double ConvertCalibrationSample(SampleWord word);
void ConvertCalibrationChunk(const std::uint8_t* words, std::size_t n, float* out);

}  // namespace ostrimo::data
