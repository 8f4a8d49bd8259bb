// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Output files the user names (pictures, graph exports, PDF pages, saved configurations, run
// logs). Nothing is ever written through another file: a target that exists must be a regular
// file, not a symbolic link, pipe, folder or device, and a whole file is written as a new file
// beside the target and then renamed over it, so a planted link is replaced, never followed, and
// readers see the old file or the new one. Any thread; the writers run on the calling thread.

#include <QIODevice>
#include <QString>
#include <cstdio>
#include <functional>
#include <string>

namespace ostrimo::platform {

// A new file in target's folder under a fresh name, opened for writing; it never opens an existing
// name, so a link planted under the new name fails the open instead of being followed. -1 with
// errno set when none could be made; name receives the new file's path.
int CreateBeside(const std::string& target, std::string& name);

// Why path cannot be written as an output file ("cannot write PATH: it is a symbolic link, not a
// regular file"), or "" when it can: it does not exist yet or is a regular file.
std::string OutputTargetProblem(const std::string& path);

// Writes target as a whole through write, which gets the new file as a device and returns
// false when it could not write. On failure the target is unchanged, the new file removed and
// *error (when given) says why.
bool WriteReplacing(const std::string& target, const std::function<bool(QIODevice&)>& write,
                    std::string* error = nullptr);

// The same for writers that take only a file name (a printer, a picture library): write gets a
// path in a private temporary folder, and what it wrote is then copied into place as above.
bool WriteReplacingByName(const std::string& target,
                          const std::function<bool(const QString& path)>& write,
                          std::string* error = nullptr);

// Opens path to append to it over a run: a missing file is created, an existing one must be a
// regular file (not followed when it is a link, never waited on when it is a pipe). A log grows
// as it is written, so it cannot be written beside and renamed. nullptr with *error on failure.
std::FILE* OpenAppendOutput(const std::string& path, std::string* error = nullptr);

}  // namespace ostrimo::platform
