// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/XmlText.h"

#include <locale.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "config/ConfigurationBlock.h"

namespace ostrimo::config {

// Converts text and numbers between their in-memory form and that of configuration files. On the
// way out, Write expands line feeds to CR LF, while XmlEscape and AttributeText share EntityOf, to
// which AttributeText adds UTF-8 decoding and numeric references. On the way in, the integer
// readers go through ReadInteger and the floating-point ones through ReadDouble. Both of these let
// DecimalNumber mark the span of the number first, so the accepted syntax is decided in one place.
void ConfigurationText::Write(std::string_view text) {
  size_t start = 0;
  for (size_t nl = text.find('\n'); nl != std::string_view::npos; nl = text.find('\n', start)) {
    bytes_.append(text.substr(start, nl - start));
    bytes_.append("\r\n");
    start = nl + 1;
  }
  bytes_.append(text.substr(start));
}

namespace {

constexpr std::string_view kRootEnd = "/ConfigurationData";

const char* EntityOf(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&apos;";
    default:
      return nullptr;
  }
}

// U+FFFE and U+FFFF are well-formed UTF-8 but not XML characters, which is why AttributeText asks
// here even after a successful decode.
bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when it is not well formed.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  size_t len;
  char32_t c;
  // C0 and C1 could only begin overlong two-byte forms, so they are refused here and the overlong
  // test below needs to look at lengths 3 and 4 alone.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    c = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    c = b0 & 0x07;
  } else {
    return 0;
  }
  if (i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x02 over 0x82 to 0x20AC.
    c = (c << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
  if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
      (c >= 0xD800 && c <= 0xDFFF))
    return 0;
  out = c;
  return len;
}

void AppendReference(std::string& out, char32_t c) {
  out += "&#";
  out += std::to_string(static_cast<unsigned long>(c));
  out += ';';
}

locale_t CLocale() {
  // Created once, on first use, and kept for the life of the process. Without it strtod would
  // follow the process locale, and under one with a decimal comma "1.5" would stop at the point.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

size_t SkipDigits(std::string_view text, size_t i) {
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i;
}

// The decimal number at the start of text after blanks: its first and end position, the end
// being the first character that does not belong to it. Integers end before a point or an
// exponent. Empty when there are no digits, or when the digits are the 0 of "0x".
struct NumberSpan {
  size_t begin = 0;
  size_t end = 0;
  bool empty() const { return end == begin; }
};

NumberSpan DecimalNumber(std::string_view text, bool floating) {
  NumberSpan n;
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  n.begin = n.end = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t digits = i;
  i = SkipDigits(text, i);
  bool any = i > digits;
  // begin and end are still equal here, so the caller sees an empty span.
  if (any && i < text.size() && (text[i] == 'x' || text[i] == 'X')) return n;  // hexadecimal
  if (floating && i < text.size() && text[i] == '.') {
    const size_t fraction = i + 1;
    i = SkipDigits(text, fraction);
    // Digits on either side of the point are enough: "5." and ".5" both count, a lone "." does
    // not.
    any = any || i > fraction;
  }
  if (!any) return n;
  if (floating && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t e = i + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    const size_t exponentEnd = SkipDigits(text, e);
    // An exponent without digits is left outside the number, so "1.5e+" ends after 1.5.
    if (exponentEnd > e) i = exponentEnd;
  }
  n.end = i;
  return n;
}

// The integer at the start of text, when it lies within [low, high].
std::optional<long long> ReadInteger(std::string_view text, long long low, long long high) {
  const NumberSpan n = DecimalNumber(text, false);
  if (n.empty()) return std::nullopt;
  size_t i = n.begin;
  const bool negative = text[i] == '-';
  if (text[i] == '+' || text[i] == '-') ++i;
  long long v = 0;
  for (; i < n.end; ++i) {
    const int digit = text[i] - '0';
    // Tested before the multiplication, since signed overflow is undefined: v * 10 + digit fits
    // exactly when v is at most (LLONG_MAX - digit) / 10.
    if (v > (LLONG_MAX - digit) / 10) return std::nullopt;
    v = v * 10 + digit;
  }
  if (negative) v = -v;
  if (v < low || v > high) return std::nullopt;
  return v;
}

}  // namespace

std::string XmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (const char* entity = EntityOf(c))
      out += entity;
    else
      out += c;
  }
  return out;
}

std::string AttributeText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    if (const char* entity = EntityOf(c)) {
      out += entity;
    } else if (c == '\t' || c == '\n' || c == '\r') {
      AppendReference(out, u);
    } else if (u < 0x20) {
      out += ' ';
    } else if (u < 0x7F) {
      if (c == '/' && text.substr(i, kRootEnd.size()) == kRootEnd)
        out += "&#47;";
      else
        out += c;
    } else if (u == 0x7F) {
      AppendReference(out, u);
    } else {
      char32_t cp = 0;
      const size_t len = DecodeUtf8(text, i, cp);
      if (len == 0) {
        // Only this one byte is consumed: a lone E9 gives "&#233;" and decoding resumes at the
        // next byte. The well-formed pair C3 A9 gives the same reference but advances by two.
        AppendReference(out, u);  // a stray byte, taken as Latin-1
      } else {
        if (IsXmlChar(cp))
          AppendReference(out, cp);
        else
          out += ' ';
        i += len;
        continue;
      }
    }
    ++i;
  }
  return out;
}

std::optional<int> ReadInt(std::string_view text) {
  const auto v = ReadInteger(text, INT_MIN, INT_MAX);
  if (!v) return std::nullopt;
  return static_cast<int>(*v);
}

std::optional<unsigned> ReadUnsigned(std::string_view text) {
  const auto v = ReadInteger(text, INT_MIN, UINT_MAX);
  if (!v) return std::nullopt;
  // The mask keeps the low 32 bits, so -2 becomes 4294967294.
  return static_cast<unsigned>(static_cast<unsigned long long>(*v) & 0xFFFFFFFFull);
}

std::optional<double> ReadDouble(std::string_view text) {
  const NumberSpan n = DecimalNumber(text, true);
  if (n.empty()) return std::nullopt;
  const std::string s(text.substr(n.begin, n.end - n.begin));  // strtod needs a terminated string
  const double v = strtod_l(s.c_str(), nullptr, CLocale());
  // A number too large for a double, such as "1e999", comes back from strtod as infinity and is
  // refused here.
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<float> ReadFloat(std::string_view text) {
  const auto v = ReadDouble(text);
  // Compared as a double before narrowing, because converting an out-of-range value to float is
  // undefined. "1e39" is a finite double but lies above FLT_MAX.
  if (!v || std::fabs(*v) > static_cast<double>(FLT_MAX)) return std::nullopt;
  return static_cast<float>(*v);
}

}  // namespace ostrimo::config
