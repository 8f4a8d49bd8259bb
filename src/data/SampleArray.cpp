// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/SampleArray.h"

#include <algorithm>

namespace ostrimo::data {

// Sizes and clears the sweep's values; size 0 swaps with an empty vector because resize alone
// keeps the capacity.
void SampleArray::Resize(std::size_t size) {
  if (size == 0) {
    std::vector<float>().swap(values_);
    return;
  }
  values_.resize(size, 0.0f);
}

void SampleArray::Zero() {
  std::fill(values_.begin(), values_.end(), 0.0f);
}

}  // namespace ostrimo::data
