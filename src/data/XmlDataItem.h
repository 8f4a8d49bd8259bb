// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// XmlDataItem: one chunk of a sweep on its way to the XML data stream, with the scan settings
// and pressures of the moment it was measured. Made by the document on the GUI thread, handed
// over to the stream thread, which writes and deletes it.

#include <cstdint>
#include <string>
#include <vector>

namespace ostrimo::config {
class SensorConfiguration;
}

namespace ostrimo::data {

class SampleArray;

// The attributes of a "Data" element.
struct XmlDataFields {
  int LowMass = 0;
  int HighMass = 0;
  int SamplesPerAMU = 0;
  std::string Units;  // the PressureUnits text
  float PiraniPressure = 0;
  float TotalPressure = 0;
  int FilamentStatus = 0;
  int Sample = 0;  // index of the first sample in the sweep

  // The scan settings, units and last pressures of a configuration.
  static XmlDataFields From(const config::SensorConfiguration& configuration, int sample);
};

class XmlDataItem {
 public:
  XmlDataItem(XmlDataFields fields, std::vector<float> values)
      : fields_(std::move(fields)), values_(std::move(values)) {}
  // Elements start .. start + count - 1 of the sweep's samples, with the configuration's fields.
  static XmlDataItem FromChunk(const config::SensorConfiguration& configuration,
                               const SampleArray& samples, std::uint32_t start,
                               std::uint32_t count);

  static const char* ElementName() { return "Data"; }
  // "<Data LowMass=... Sample=\"%d\">\n"
  std::string StartTag() const;
  // "</Data>\n"
  static std::string EndTag();
  int FirstSample() const { return fields_.Sample; }
  std::size_t Count() const { return values_.size(); }
  // "<Sample Value=\"%g\"/>\n" of value i
  std::string SampleText(std::size_t i) const;

  const XmlDataFields& Fields() const { return fields_; }
  const std::vector<float>& Values() const { return values_; }

 private:
  XmlDataFields fields_;
  std::vector<float> values_;
};

// The attribute part shared by the stream's start tag and the snapshot's, without the "<Data"
// and the closing ">".
std::string DataAttributes(const XmlDataFields& fields);

}  // namespace ostrimo::data
