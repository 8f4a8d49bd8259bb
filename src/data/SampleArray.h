// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The converted values of the current sweep, one float per point. Owned by the sensor document
// and used on the GUI thread only. It survives between sweeps; each sweep overwrites it chunk by
// chunk.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostrimo::data {

class SampleArray {
 public:
  // Kept elements keep their values, added ones are 0; a size of 0 releases the storage.
  void Resize(std::size_t size);
  // The size for a sweep of that many points: the array length is a 16-bit quantity.
  void ResizeForSweep(std::uint32_t pointsPerSweep) { Resize(pointsPerSweep & 0xFFFFu); }
  // Sets every element to 0 (a new kind of sweep starts from a clean graph).
  void Zero();

  std::size_t Size() const { return values_.size(); }
  bool Empty() const { return values_.empty(); }
  float* Data() { return values_.data(); }
  const float* Data() const { return values_.data(); }
  float& operator[](std::size_t i) { return values_[i]; }
  float operator[](std::size_t i) const { return values_[i]; }
  std::size_t Capacity() const { return values_.capacity(); }

 private:
  std::vector<float> values_;
};

}  // namespace ostrimo::data
