// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading and writing a record's attributes through its field table. Used by the block read and
// write operations on the thread that owns the configuration.

#include <string_view>

#include "config/ConfigurationFields.h"

namespace ostrimo::config {

// Converts value into the field; false when it is not a value the field can take (the field is
// then left as it was).
bool ReadFieldValue(std::string_view value, const FieldRef& field);
void ReportUnknownAttribute(ReadContext& context, std::string_view element, std::string_view name);

// Takes the attributes in document order: names the table does not know are traced, values the
// field cannot take are reported, and fields without an attribute keep their values.
template <class Record>
void ReadFields(ReadContext& context, std::string_view element, const AttributeList& attributes,
                Record& record) {
  for (const Attribute& a : attributes) {
    const Field<Record>* field = FindField<Record>(a.name);
    if (!field) {
      ReportUnknownAttribute(context, element, a.name);
    } else if (!(field->flags & kFieldNotRead) && !ReadFieldValue(a.value, field->at(record))) {
      context.ReportUnreadable(element, a);
    }
  }
}

// Appends one attribute line: indent, name="value", line end.
void WriteField(ConfigurationText& out, std::string_view indent, std::string_view name,
                const FieldRef& field, const char* format, unsigned flags);

// Writes the record's attributes in table order.
template <class Record>
void WriteFields(ConfigurationText& out, std::string_view indent, Record& record) {
  for (const Field<Record>& f : FieldsOf<Record>()) {
    if (f.flags & kFieldNotWritten) continue;
    WriteField(out, indent, f.name, f.at(record), f.format, f.flags);
  }
}

}  // namespace ostrimo::config
