// SPDX-License-Identifier: GPL-3.0-or-later
// The read operations of the configuration blocks: which elements each block takes; the
// attributes go through the blocks' field tables.

#include <type_traits>

#include "config/ConfigStrings.h"
#include "config/FieldIo.h"
#include "config/XmlText.h"
#include "trace/TraceLog.h"

namespace ostrimo::config {

// Fills the configuration blocks from the elements of a file. A block's Read is offered an element
// name with its attributes and answers kReadTaken, or kReadNotMine when the element does not
// belong to it. Most blocks take a single element through ReadSimple; the mass table, the graphs
// and the windows take several, and there the order of calls matters, since rows and graph entries
// are appended as they arrive.
void ReportUnknownAttribute(ReadContext& context, std::string_view element, std::string_view name) {
  if (context.Quiet()) return;
  // The views need not end in a null character, but the log call takes C strings, hence the
  // copies.
  const std::string e(element), n(name);
  trace::Log<trace::TraceFormatError>(context.Owner(), trace::StringId{kIdUnknownAttribute},
                                      e.c_str(), n.c_str());
}

bool ReadFieldValue(std::string_view value, const FieldRef& field) {
  // The type of the member the field points to decides how the text is converted.
  return std::visit(
      [value](auto* member) {
        using T = std::remove_pointer_t<decltype(member)>;
        if constexpr (std::is_same_v<T, std::string>) {
          member->assign(value);
          return true;
        } else if constexpr (std::is_same_v<T, SystemTime>) {
          return true;  // never read from a file
        } else {
          const auto v = ReadNumber<T>(value);
          // Text that is not a valid number leaves the member at its earlier value, and the caller
          // learns of it through false.
          if (v) *member = *v;
          return v.has_value();
        }
      },
      field);
}

namespace {

// The simple blocks: one element, its attributes, nothing else.
template <class Block>
int ReadSimple(Block& block, std::string_view name, ReadContext& context, std::string_view element,
               const AttributeList& attributes) {
  // Another element's name leaves the block untouched.
  if (element != name) return kReadNotMine;
  ReadFields(context, element, attributes, block);
  return kReadTaken;
}

}  // namespace

int CommunicationParameters::Read(ReadContext& context, std::string_view element,
                                  const AttributeList& attributes) {
  return ReadSimple(*this, "CommunicationParameters", context, element, attributes);
}

int ConfigurationParameters::Read(ReadContext& context, std::string_view element,
                                  const AttributeList& attributes) {
  return ReadSimple(*this, "ConfigurationParameters", context, element, attributes);
}

int ScanParameters::Read(ReadContext& context, std::string_view element,
                         const AttributeList& attributes) {
  return ReadSimple(*this, "ScanParameters", context, element, attributes);
}

int OperatingParameters::Read(ReadContext& context, std::string_view element,
                              const AttributeList& attributes) {
  // The filament is reset only after the whole element has been read, so the result does not
  // depend on which of the two attributes comes first in the file.
  const int answer = ReadSimple(*this, "OperatingParameters", context, element, attributes);
  // The filament never comes on by itself after a load when the option is set.
  if (answer == kReadTaken && FilamentForceOffStartup != 0) Filament = 0;
  return answer;
}

int CalibrationParameters::Read(ReadContext& context, std::string_view element,
                                const AttributeList& attributes) {
  return ReadSimple(*this, "CalibrationParameters", context, element, attributes);
}

int LogFileParameters::Read(ReadContext& context, std::string_view element,
                            const AttributeList& attributes) {
  return ReadSimple(*this, "LogFileParameters", context, element, attributes);
}

int MassTableParameters::Read(ReadContext& context, std::string_view element,
                              const AttributeList& attributes) {
  // This exact comparison has to come before the prefix test below: "MassTableParameters" also
  // starts with "Mass" and would otherwise be added as a row.
  if (element == "MassTableParameters") {
    Present = 0;
    ReadFields(context, element, attributes, *this);
    // Set after the attributes, so the block counts as present whatever they held. Write leaves
    // out a table whose Present is 0.
    Present = 1;
    return kReadTaken;
  }
  // Any other name with this prefix makes a row, so "Mass1" and "Mass12" are treated alike.
  if (!element.starts_with("Mass")) return kReadNotMine;
  // A row; the number in its element name is not used, rows keep file order.
  MassTableRow row;
  ReadFields(context, element, attributes, row);
  // The index is derived from Dwell, so it can only be worked out once the row's attributes are
  // in.
  row.DwellIndex = MassTableRow::DwellIndexOf(row.Dwell);
  Rows.push_back(std::move(row));
  return kReadTaken;
}

int PrintingParameters::Read(ReadContext& context, std::string_view element,
                             const AttributeList& attributes) {
  return ReadSimple(*this, "PrintingParameters", context, element, attributes);
}

int GraphParametersData::Read(ReadContext& context, std::string_view element,
                              const AttributeList& attributes) {
  // The enclosing element is accepted without looking at its attributes; the content comes with
  // the entries inside it.
  if (element == "GraphParametersData") return kReadTaken;
  if (element == "GraphParameters") {
    GraphParameters entry;
    ReadFields(context, element, attributes, entry);
    Entries.push_back(entry);
    return kReadTaken;
  }
  if (element == "Y-Axis") {
    // An axis belongs to the entry read last, so it must follow its GraphParameters element.
    // Without an entry there is nothing to attach it to and the element is declined.
    if (Entries.empty()) return kReadNotMine;
    ReadFields(context, element, attributes, Entries.back().Axis);
    return kReadTaken;
  }
  return kReadNotMine;
}

int WindowParameters::Read(ReadContext& context, std::string_view element,
                           const AttributeList& attributes) {
  if (element == "WindowParameters") return kReadTaken;
  // Picks the record by element name; null stands for a name that is none of the three.
  WindowPlacementRecord* record = element == "Frame"   ? &Frame
                                  : element == "Setup" ? &Setup
                                  : element == "Main"  ? &Main
                                                       : nullptr;
  if (!record) return kReadNotMine;
  ReadFields(context, element, attributes, *record);
  // Marks only the placements found in the file, so they can be told from those still holding
  // their defaults.
  record->ReadFromFile = true;
  return kReadTaken;
}

int PlotParameters::Read(ReadContext& context, std::string_view element,
                         const AttributeList& attributes) {
  return ReadSimple(*this, "PlotParameters", context, element, attributes);
}

// The read-back values come from the controller, never from a file.
int Outputs::Read(ReadContext&, std::string_view element, const AttributeList&) {
  // The element is claimed, so it does not count as foreign, but its attributes are dropped.
  return element == "Outputs" ? kReadTaken : kReadNotMine;
}

}  // namespace ostrimo::config
