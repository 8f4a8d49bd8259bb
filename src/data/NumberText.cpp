// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/NumberText.h"

#include <charconv>
#include <cstring>

namespace ostrimo::data {

namespace {

// Large enough for any double in fixed notation with a few decimals.
constexpr int kBufferSize = 360;

// Formats into a stack buffer, then pads on the left: 3.14159 at width 8 and precision 3 becomes
// three spaces and 3.142. Longer text is never cut to the width. If to_chars fails, the length is
// 0 and only the padding is written.
template <class... Args>
void Append(std::string& out, int width, double value, Args... args) {
  char buffer[kBufferSize];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, args...);
  const auto length = result.ec == std::errc() ? static_cast<int>(result.ptr - buffer) : 0;
  if (length < width) out.append(static_cast<std::size_t>(width - length), ' ');
  out.append(buffer, static_cast<std::size_t>(length));
}

}  // namespace

void AppendFixed(std::string& out, double value, int width, int precision) {
  Append(out, width, value, std::chars_format::fixed, precision);
}

void AppendScientific(std::string& out, double value, int width, int precision) {
  Append(out, width, value, std::chars_format::scientific, precision);
}

void AppendGeneral(std::string& out, double value) {
  // The precision has to be given, since to_chars without one does not use the 6 of a plain %g.
  Append(out, 0, value, std::chars_format::general, 6);
}

}  // namespace ostrimo::data
