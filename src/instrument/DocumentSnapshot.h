// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "&Save XML": the document's current sweep written as an XML snapshot file. GUI thread.

#include <string>

#include "platform/SystemError.h"

class QObject;

namespace ostrimo::instrument {

class CPelcorDoc;

// Writes the snapshot of the document's sample array with its current scan settings and
// pressures; a failure is traced to log with the system's text. Returns 0 or the error.
platform::ErrorCode SaveXmlSnapshot(const CPelcorDoc& doc, const std::string& path, QObject* log);

}  // namespace ostrimo::instrument
