// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/XmlSnapshot.h"

#include "data/NumberText.h"
#include "data/SampleArray.h"
#include "platform/WholeFile.h"

namespace ostrimo::data {

std::string XmlSnapshotText(const XmlDataFields& fields, const SampleArray& samples) {
  XmlDataFields f = fields;
  f.Sample = 0;
  std::string text = "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\r\n";
  text.reserve(text.size() + 160 + 28 * samples.Size());
  text += std::string("<") + XmlDataItem::ElementName() + DataAttributes(f) + ">\r\n";
  for (std::size_t i = 0; i < samples.Size(); ++i) {
    text += "<Sample Value=\"";
    AppendGeneral(text, static_cast<double>(samples[i]));
    text += "\"/>\r\n";
  }
  text += std::string("</") + XmlDataItem::ElementName() + ">\r\n";
  return text;
}

platform::ErrorCode WriteXmlSnapshot(const std::string& path, const XmlDataFields& fields,
                                     const SampleArray& samples) {
  // The snapshot replaces what is at path, a link included, and never writes through it into
  // the file it leads to; a failed write leaves the old snapshot whole.
  if (const int err = platform::ReplaceWholeFile(path, XmlSnapshotText(fields, samples), false))
    return platform::FromErrno(err);
  return platform::kErrorSuccess;
}

}  // namespace ostrimo::data
