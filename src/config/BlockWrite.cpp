// SPDX-License-Identifier: GPL-3.0-or-later
// The write operations of the configuration blocks: element names, their nesting and the line
// of each attribute as its field table gives it.

#include <type_traits>

#include "config/ConfigurationWriter.h"
#include "config/FieldIo.h"
#include "config/XmlText.h"
#include "platform/Format.h"

namespace ostrimo::config {

namespace {

// Writes the configuration blocks as XML text, piece by piece, into a ConfigurationText. A block
// whose Present flag is 0 writes nothing and still returns 1; Outputs alone ignores the flag.
// Blocks with attributes only go through WriteSimple, while the mass table, graphs and windows
// write their nested elements themselves. WriteField makes one line per attribute, with ValueText
// turning the member into text by its type.
constexpr std::string_view kBlockIndent = "      ";
constexpr std::string_view kRowIndent = "            ";

std::string ValueText(const FieldRef& field, const char* format, unsigned flags) {
  return std::visit(
      [format, flags](auto* member) -> std::string {
        using T = std::remove_pointer_t<decltype(member)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return AttributeText(*member);
        } else if constexpr (std::is_same_v<T, SystemTime>) {
          const SystemTime& t = *member;
          // All eight parts are passed in this order, so the field's format must take them in the
          // same order, with the day of the week ahead of the day.
          return platform::FormatRuntime(format, t.year, t.month, t.dayOfWeek, t.day, t.hour,
                                         t.minute, t.second, t.milliseconds);
        } else if constexpr (std::is_floating_point_v<T>) {
          const double v = *member;
          // With the flag set, 0.5 is written as "0.5", while 1 and above use the field's own
          // format. The negated comparison also sends a NaN to the tenths format.
          const bool tenths = (flags & kFieldTenthsBelowOne) && !(v >= 1);
          return platform::FormatRuntime(tenths ? "%0.1f" : format, v);
        } else {
          return platform::FormatRuntime(format, *member);
        }
      },
      field);
}

}  // namespace

void WriteField(ConfigurationText& out, std::string_view indent, std::string_view name,
                const FieldRef& field, const char* format, unsigned flags) {
  if (flags & kFieldOmitEmpty) {
    // Only text can be left out as empty. For other types get_if gives null, so a number is
    // written even when it is 0.
    const auto* text = std::get_if<std::string*>(&field);
    if (text && (*text)->empty()) return;
  }
  std::string line;
  line.reserve(64);
  line.append(indent).append(name).append("=\"");
  line.append(ValueText(field, format, flags)).append("\"\n");
  out.Write(line);
}

namespace {

// A block of one element with attributes only.
template <class Block>
int WriteSimple(ConfigurationText& out, std::string_view name, Block& block) {
  if (!block.Present) return 1;
  // The start tag stays open here so that the attribute lines land inside it; the "/>" after them
  // closes the element.
  out.Write(std::string("   <").append(name).append("\n"));
  WriteFields(out, kBlockIndent, block);
  out.Write("   />\n");
  return 1;
}

}  // namespace

int CommunicationParameters::Write(ConfigurationText& out) {
  return WriteSimple(out, "CommunicationParameters", *this);
}

int ConfigurationParameters::Write(ConfigurationText& out) {
  // The text form of the time is renewed from TimeStamp just before writing, so the two agree in
  // the file.
  if (Present) DateTime = DateTimeText(TimeStamp);
  return WriteSimple(out, "ConfigurationParameters", *this);
}

int ScanParameters::Write(ConfigurationText& out) {
  return WriteSimple(out, "ScanParameters", *this);
}

int OperatingParameters::Write(ConfigurationText& out) {
  return WriteSimple(out, "OperatingParameters", *this);
}

int CalibrationParameters::Write(ConfigurationText& out) {
  return WriteSimple(out, "CalibrationParameters", *this);
}

int LogFileParameters::Write(ConfigurationText& out) {
  return WriteSimple(out, "LogFileParameters", *this);
}

int MassTableParameters::Write(ConfigurationText& out) {
  if (!Present) return 1;
  out.Write("   <MassTableParameters\n");
  WriteFields(out, kBlockIndent, *this);
  // Ends the start tag but not the element, because the rows follow as its children.
  out.Write("   > \n");
  int n = 0;
  for (MassTableRow& row : Rows) {
    // Rows are numbered from 1 in their current order: Mass1, Mass2 and so on. Reading ignores the
    // number but needs the "Mass" prefix.
    out.Write(platform::Format("       <Mass%d\n", ++n));
    WriteFields(out, kRowIndent, row);
    out.Write("       />\n");
  }
  out.Write("   </MassTableParameters>\n");
  return 1;
}

int PrintingParameters::Write(ConfigurationText& out) {
  return WriteSimple(out, "PrintingParameters", *this);
}

int GraphParametersData::Write(ConfigurationText& out) {
  if (!Present) return 1;
  out.Write("   <GraphParametersData>\n");
  for (GraphParameters& entry : Entries) {
    // An axis mode of -1 leaves out the whole entry. Reading appends entries in file order, so of
    // three entries with the middle one left out, the third comes back as the second.
    if (entry.Axis.Mode == -1) continue;
    out.Write("      <GraphParameters\n");
    WriteFields(out, "             ", entry);
    out.Write("      >\n");
    // The axis goes inside its own entry and after that entry's attributes, since reading gives an
    // axis to the entry read last.
    out.Write("          <Y-Axis\n");
    WriteFields(out, "               ", entry.Axis);
    out.Write("          />\n");
    out.Write("      </GraphParameters>\n");
  }
  out.Write("   </GraphParametersData>\n");
  return 1;
}

namespace {

void WritePlacement(ConfigurationText& out, std::string_view name, WindowPlacementRecord& r) {
  out.Write(std::string("       <").append(name).append("\n"));
  WriteFields(out, kRowIndent, r);
  out.Write("       />\n");
  // Writing also changes the record in memory: Valid is 1 from here on.
  r.Valid = 1;
}

}  // namespace

int WindowParameters::Write(ConfigurationText& out) {
  if (!Present) return 1;
  out.Write("   <WindowParameters>\n");
  WritePlacement(out, "Frame", Frame);
  WritePlacement(out, "Setup", Setup);
  WritePlacement(out, "Main", Main);
  out.Write("   </WindowParameters>\n");
  return 1;
}

int PlotParameters::Write(ConfigurationText& out) {
  return WriteSimple(out, "PlotParameters", *this);
}

// Written whatever its Present flag.
int Outputs::Write(ConfigurationText& out) {
  out.Write("   <Outputs\n");
  WriteFields(out, kBlockIndent, *this);
  out.Write("   />\n");
  return 1;
}

}  // namespace ostrimo::config
