// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lines a headless run prints on standard output and standard error. When systemd runs the
// program as a service, JOURNAL_STREAM names the journal's stream by device and inode; a line
// printed into that stream starts with its syslog priority ("<3>" error, "<4>" warning, "<6>"
// information, "<7>" debugging) so that the journal files it at that level. Messages of the
// program's own carry the local date and time (log lines carry their own time). Any thread; each
// line is one write.

#include <cstdio>
#include <string>
#include <string_view>

namespace ostrimo::trace {
class TraceEvent;
}

namespace ostrimo::app {

enum class Priority : int { Error = 3, Warning = 4, Info = 6, Debug = 7 };

// Whether stream is the journal's stream that JOURNAL_STREAM ("device:inode") names.
bool IsJournalStream(std::FILE* stream);

// "YYYY-MM-DD HH:MM:SS " of the local time now.
std::string TimeStamp();

// Prints text as one line: the priority when stream is the journal's, the time stamp when
// stamped, the text and a line end; then flushes.
void PrintLine(std::FILE* stream, Priority priority, std::string_view text, bool stamped);

// A log line: errors as errors, data traces (packets, the configuration read) as debugging,
// everything else as information.
void PrintTraceLine(std::FILE* stream, const trace::TraceEvent& event);

// Qt's own warnings (an audio back end, say) as lines of this kind on standard error.
void InstallQtMessageLines();

}  // namespace ostrimo::app
