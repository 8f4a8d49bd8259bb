// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One 32-bit reading of the controller: a single-precision value whose three low bits are
// replaced by a tag that says what the value is.

#include <bit>
#include <cstdint>

namespace ostrimo::data {

enum class SampleTag : std::uint8_t {
  PartialCharge = 0,   // partial ion current, integrated on PartialIntegratingCap
  PartialCurrent = 1,  // partial ion current, microamperes
  TotalCharge = 2,     // total ion current, integrated on TotalIntegratingCap
  TotalCurrent = 3,    // total ion current, scaled by 1/332000
  DegasCharge = 4,     // total ion current during degas, integrated
  DegasCurrent = 5,    // total ion current during degas, scaled
  Torr = 6,            // already a pressure in Torr
  Raw = 7,             // used as it is
};

struct SampleWord {
  std::uint32_t bits = 0;

  // The value with the tag bits cleared.
  float Value() const { return std::bit_cast<float>(bits & ~7u); }
  SampleTag Tag() const { return static_cast<SampleTag>(bits & 7u); }
  // The whole word, tag bits included, read as a float (calibration samples).
  float WholeWord() const { return std::bit_cast<float>(bits); }

  static SampleWord Make(float value, SampleTag tag) {
    return {(std::bit_cast<std::uint32_t>(value) & ~7u) | static_cast<std::uint32_t>(tag)};
  }
};

}  // namespace ostrimo::data
