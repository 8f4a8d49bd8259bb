// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The XML snapshot of a sweep ("&Save XML"): the declaration, one "Data" element with the scan
// settings and pressures, and one "Sample" element per value, lines ended by CR LF. Plain
// functions, used on the GUI thread.

#include <string>

#include "data/XmlDataItem.h"
#include "platform/SystemError.h"

namespace ostrimo::data {

class SampleArray;

// The file's text; the element's Sample attribute is always 0.
std::string XmlSnapshotText(const XmlDataFields& fields, const SampleArray& samples);

// Writes the text to path, replacing the file; the error of the failing call, or 0.
platform::ErrorCode WriteXmlSnapshot(const std::string& path, const XmlDataFields& fields,
                                     const SampleArray& samples);

}  // namespace ostrimo::data
