// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/XmlDataItem.h"

#include <algorithm>

#include "config/SensorConfiguration.h"
#include "config/XmlText.h"
#include "data/NumberText.h"
#include "data/SampleArray.h"
#include "platform/Format.h"

namespace ostrimo::data {

// Captures a run of converted samples with the settings and pressures in force, and renders them
// as the pieces of an XML element. FromChunk fills the fields through From and copies the values,
// so the finished item no longer depends on the configuration or the sample array. A writer then
// asks for StartTag, SampleText for each index below Count, and EndTag, in that order.
XmlDataFields XmlDataFields::From(const config::SensorConfiguration& c, int sample) {
  XmlDataFields f;
  f.LowMass = c.scanParameters.LowMass;
  f.HighMass = c.scanParameters.HighMass;
  f.SamplesPerAMU = c.scanParameters.SamplesPerAMU;
  f.Units = c.operatingParameters.PressureUnits;
  f.PiraniPressure = c.outputs.PiraniPressureOut;
  f.TotalPressure = c.outputs.TotalPressureOut;
  f.FilamentStatus = c.outputs.FilamentStatus;
  f.Sample = sample;
  return f;
}

XmlDataItem XmlDataItem::FromChunk(const config::SensorConfiguration& c, const SampleArray& samples,
                                   std::uint32_t start, std::uint32_t count) {
  const std::size_t first = std::min<std::size_t>(start, samples.Size());
  // Both ends are cut to the array: start 90 and count 20 in an array of 100 give 10 values, and a
  // start beyond the array gives none.
  const std::size_t last = std::min<std::size_t>(std::size_t{start} + count, samples.Size());
  // The Sample attribute keeps the start as requested, even where the values were cut.
  return XmlDataItem(XmlDataFields::From(c, static_cast<int>(start)),
                     std::vector<float>(samples.Data() + first, samples.Data() + last));
}

std::string DataAttributes(const XmlDataFields& f) {
  // The units text comes from a configuration file: escaped, so that it cannot end the
  // attribute or the element.
  return platform::Format(
      " LowMass=\"%d\" HighMass=\"%d\" SamplesPerAMU=\"%d\" Units=\"%s\" PiraniPressure=\"%g\" "
      "TotalPressure=\"%g\" FilamentStatus=\"%d\" Sample=\"%d\"",
      f.LowMass, f.HighMass, f.SamplesPerAMU, config::AttributeText(f.Units).c_str(),
      static_cast<double>(f.PiraniPressure), static_cast<double>(f.TotalPressure), f.FilamentStatus,
      f.Sample);
}

std::string XmlDataItem::StartTag() const {
  return std::string("<") + ElementName() + DataAttributes(fields_) + ">\n";
}

std::string XmlDataItem::EndTag() {
  return std::string("</") + ElementName() + ">\n";
}

// The index is not checked; it must be below Count().
std::string XmlDataItem::SampleText(std::size_t i) const {
  std::string text = "<Sample Value=\"";
  AppendGeneral(text, static_cast<double>(values_[i]));
  text += "\"/>\n";
  return text;
}

}  // namespace ostrimo::data
