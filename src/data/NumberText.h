// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fast, locale-independent appends of the printf conversions the data outputs write many times
// a second: the result is the same text as the printf format named with each function, with the
// full stop as decimal separator. Safe on any thread.

#include <string>

namespace ostrimo::data {

// "%<width>.<precision>f"
void AppendFixed(std::string& out, double value, int width, int precision);
// "%<width>.<precision>e"
void AppendScientific(std::string& out, double value, int width, int precision);
// "%g"
void AppendGeneral(std::string& out, double value);

}  // namespace ostrimo::data
