// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/DocTemplate.h"

namespace ostrimo::ui {

// Skips one newline per index to find the field's start; a list that ends sooner gives an empty
// text, and the last field runs to the end.
std::string DocTemplate::Field(int index) const {
  size_t start = 0;
  for (int i = 0; i < index; ++i) {
    start = strings.find('\n', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const size_t end = strings.find('\n', start);
  return strings.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace ostrimo::ui
