#include "config/XmlText.h"

#include <locale.h>

#include <climits>
#include <cstdlib>

#include "config/ConfigurationBlock.h"

namespace ostrimo::config {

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

bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when it is not well formed.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  size_t len;
  char32_t c;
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
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Sign and digits after leading blanks, saturated to the range of long long.
long long ReadLongLong(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    if (v > (LLONG_MAX - digit) / 10) return negative ? LLONG_MIN : LLONG_MAX;
    v = v * 10 + digit;
  }
  return negative ? -v : v;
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

int ReadInt(std::string_view text) {
  const long long v = ReadLongLong(text);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

unsigned ReadUnsigned(std::string_view text) {
  const long long v = ReadLongLong(text);
  if (v > static_cast<long long>(UINT_MAX)) return UINT_MAX;
  if (v < INT_MIN) return static_cast<unsigned>(INT_MIN);
  return static_cast<unsigned>(static_cast<long long>(v) & 0xFFFFFFFFLL);
}

double ReadDouble(std::string_view text) {
  const std::string s(text);  // strtod needs a terminated string
  char* end = nullptr;
  const double v = strtod_l(s.c_str(), &end, CLocale());
  return end == s.c_str() ? 0.0 : v;
}

}  // namespace ostrimo::config
