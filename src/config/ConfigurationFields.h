// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The field tables of the configuration blocks: for every element, its attributes in file order,
// each with the member it fills and the format it is written with. The reader looks attribute
// names up here, the writer walks the tables, and the setup pages bind their controls through
// them. Constant tables, safe on any thread; the records they reach are used on one thread.

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "config/SensorConfiguration.h"

namespace ostrimo::config {

// Where a field's value lives.
using FieldRef = std::variant<int*, unsigned*, double*, float*, std::string*, SystemTime*>;

enum FieldFlags : unsigned {
  kFieldPlain = 0,
  kFieldNotRead = 1,         // accepted when reading and ignored
  kFieldNotWritten = 2,      // read, never written
  kFieldOmitEmpty = 4,       // a text that is written only when it is not empty
  kFieldTenthsBelowOne = 8,  // a value below 1 is written with one decimal instead of format
};

template <class Record>
struct Field {
  std::string_view name;    // the attribute name
  FieldRef (*at)(Record&);  // the member
  const char* format;       // printf format of a number; unused for texts
  unsigned flags = kFieldPlain;
};

// The tables, one per record, in file order.
template <class Record>
std::span<const Field<Record>> FieldsOf();

template <>
std::span<const Field<CommunicationParameters>> FieldsOf();
template <>
std::span<const Field<ConfigurationParameters>> FieldsOf();
template <>
std::span<const Field<ScanParameters>> FieldsOf();
template <>
std::span<const Field<OperatingParameters>> FieldsOf();
template <>
std::span<const Field<CalibrationParameters>> FieldsOf();
template <>
std::span<const Field<LogFileParameters>> FieldsOf();
template <>
std::span<const Field<MassTableParameters>> FieldsOf();
template <>
std::span<const Field<MassTableRow>> FieldsOf();
template <>
std::span<const Field<PrintingParameters>> FieldsOf();
template <>
std::span<const Field<GraphParameters>> FieldsOf();
template <>
std::span<const Field<YAxis>> FieldsOf();
template <>
std::span<const Field<WindowPlacementRecord>> FieldsOf();
template <>
std::span<const Field<PlotParameters>> FieldsOf();
template <>
std::span<const Field<Outputs>> FieldsOf();

// The field of that attribute name, or null.
template <class Record>
const Field<Record>* FindField(std::string_view name) {
  for (const Field<Record>& f : FieldsOf<Record>())
    if (f.name == name) return &f;
  return nullptr;
}

}  // namespace ostrimo::config
