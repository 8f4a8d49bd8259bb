#pragma once
// Texts and numbers of configuration files: escaping of attribute values on the way out and the
// lenient number conversions of the reader. Locale-independent; safe on any thread.

#include <string>
#include <string_view>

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

// The reader's conversions: leading blanks, an optional sign, then as much as converts; text
// that does not convert gives 0. Integers saturate at the limits of their type.
int ReadInt(std::string_view text);
unsigned ReadUnsigned(std::string_view text);
double ReadDouble(std::string_view text);

}  // namespace ostrimo::config
