// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts and numbers of configuration files: escaping of attribute values on the way out and the
// lenient number conversions of the reader. Locale-independent; safe on any thread.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace ostrimo::config {

// Replaces "&", "<", ">", the double quote and "'" by their entities.
std::string XmlEscape(std::string_view text);

// An attribute value as the writer puts it into a file declared "us-ascii": XmlEscape, and
// besides
// - every character outside printable US-ASCII as a numeric character reference (the text is
//   taken as UTF-8; a byte that is not part of a UTF-8 sequence is taken as Latin-1), so that
//   the parser gives the same UTF-8 text back;
// - tab, line feed and carriage return as references, since the parser turns raw ones into
//   blanks;
// - other control characters, which XML cannot carry at all, as blanks;
// - the "/" of "/ConfigurationData" as a reference, because the reader cuts the text after the
//   first occurrence of that name.
std::string AttributeText(std::string_view text);

// The reader's conversions. After leading blanks a value must begin with a decimal number: an
// optional sign and digits, for floating-point fields also a fraction and a decimal exponent.
// The conversion stops at the first character that does not belong to the number ("12abc" and
// "12.7" give the integer 12). nullopt, so that the field keeps its value, for text without
// digits, for hexadecimal numbers, for "inf" and "nan", and for values outside the field's range.
// Unsigned fields take the range of int and unsigned together; a negative value wraps as the
// integer conversion into the unsigned field does ("-1" gives 4294967295).
std::optional<int> ReadInt(std::string_view text);
std::optional<unsigned> ReadUnsigned(std::string_view text);
std::optional<double> ReadDouble(std::string_view text);
std::optional<float> ReadFloat(std::string_view text);

template <class T>
std::optional<T> ReadNumber(std::string_view text) {
  if constexpr (std::is_same_v<T, int>) return ReadInt(text);
  if constexpr (std::is_same_v<T, unsigned>) return ReadUnsigned(text);
  if constexpr (std::is_same_v<T, double>) return ReadDouble(text);
  if constexpr (std::is_same_v<T, float>) return ReadFloat(text);
}

}  // namespace ostrimo::config
