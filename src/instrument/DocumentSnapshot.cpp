// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/DocumentSnapshot.h"

#include "data/DataStrings.h"
#include "data/XmlSnapshot.h"
#include "instrument/CPelcorDoc.h"
#include "trace/TraceLog.h"

namespace ostrimo::instrument {

// Takes the fields and samples straight from the document, without waiting for a sweep to finish.
// The fields are built for start index 0, because the array is written from its first sample.
platform::ErrorCode SaveXmlSnapshot(const CPelcorDoc& doc, const std::string& path, QObject* log) {
  const auto error = data::WriteXmlSnapshot(path, data::XmlDataFields::From(doc.configuration, 0),
                                            doc.SampleArray);
  if (error != platform::kErrorSuccess) {
    // The first line names the path, the second gives the system's reason.
    trace::Log<trace::TraceFormatError>(log, trace::StringId{data::kIdUnableToSaveXml},
                                        path.c_str());
    trace::Log<trace::TraceFormatMessage>(log, error);
  }
  return error;
}

}  // namespace ostrimo::instrument
