// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole numbers from doubles that may come from outside (files, typed text, command lines,
// controller words): the conversion happens only when the result fits, so that a value such as
// 1e300, infinity or NaN is refused instead of being undefined behaviour. Any thread.

#include <charconv>
#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <string_view>

namespace ostrimo::platform {

// v truncated toward zero, or none when v is not finite or the result does not fit T.
template <std::integral T>
std::optional<T> TruncateTo(double v) {
  // The lower limit is 0 or a negated power of two and the upper one a power of two less one:
  // as doubles the lower is exact and max + 1 is exact.
  constexpr double kLow = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double kHighPlusOne = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
  const double t = std::trunc(v);
  if (!(t >= kLow && t < kHighPlusOne)) return std::nullopt;  // NaN fails too
  return static_cast<T>(t);
}

// The same, with results out of range held at T's nearest end and NaN giving 0.
template <std::integral T>
T TruncateClamped(double v) {
  if (auto t = TruncateTo<T>(v)) return *t;
  if (std::isnan(v)) return 0;
  return v < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

// A whole number written in decimal digits alone, or none when the text holds anything else (a
// sign, a blank, a point, an exponent, "0x") or the number does not fit T. For counts typed on a
// command line, where strtod would read "0x10" as 16 and "0.5" as a half.
template <std::integral T>
std::optional<T> ParseDecimalDigits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  T value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace ostrimo::platform
