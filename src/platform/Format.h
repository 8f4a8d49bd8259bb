// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// printf-style formatting and number parsing that ignore the user's locale: the decimal
// separator is always the full stop. Safe on any thread.

#include <cstdarg>
#include <optional>
#include <string>
#include <string_view>

namespace ostrimo::platform {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args);
// For formats taken from the string table at run time.
std::string FormatRuntime(const char* format, ...);

// Parses the whole text (surrounding blanks allowed) as a number; nullopt otherwise.
std::optional<double> ParseDouble(std::string_view text);
std::optional<long long> ParseInteger(std::string_view text);

}  // namespace ostrimo::platform
