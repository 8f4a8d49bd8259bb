// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Format.h"

#include <locale.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace ostrimo::platform {

namespace {

// Formats and parses numbers under one shared C locale, created on first use and kept for the life
// of the process. Format and FormatRuntime both pass their arguments to FormatV, which tries a
// stack buffer before allocating. The parsers trim blanks, convert, and accept a result only if
// the whole text was used and the value fits.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// Switches the calling thread to the C locale for the lifetime of the guard.
class CLocaleScope {
 public:
  // uselocale affects the calling thread alone and returns its former locale, which the destructor
  // puts back on every return path.
  CLocaleScope() : previous_(uselocale(CLocale())) {}
  ~CLocaleScope() { uselocale(previous_); }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t previous_;
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string FormatV(const char* format, va_list args) {
  if (!format) return {};
  CLocaleScope scope;
  char small[256];
  va_list copy;
  // The first vsnprintf uses up its list, so it gets a copy and args stays fresh for the second
  // pass.
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return {};
  // n leaves out the terminator: 255 characters fit in small, while 256 need the second pass.
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = FormatV(format, args);
  va_end(args);
  return s;
}

std::string FormatRuntime(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = FormatV(format, args);
  va_end(args);
  return s;
}

std::optional<double> ParseDouble(std::string_view text) {
  // The copy supplies the terminating null that strtod needs and a string_view may lack.
  std::string s(Trim(text));
  if (s.empty()) return std::nullopt;
  CLocaleScope scope;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(s.c_str(), &end);
  // "12,5" stops at the comma and "1e999" sets ERANGE, so both give nullopt.
  if (end != s.c_str() + s.size() || errno == ERANGE) return std::nullopt;
  return v;
}

std::optional<long long> ParseInteger(std::string_view text) {
  std::string s(Trim(text));
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (end != s.c_str() + s.size() || errno == ERANGE) return std::nullopt;
  return v;
}

}  // namespace ostrimo::platform
