// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Replaces a file's whole content at once: the text goes into a new file beside it, which is
// then renamed over the old one, so a save that fails part-way (full disk, size limit) leaves
// the old file as it was. For files the user saves again (a configuration, a sweep), where a link
// of the user's own may be followed; output files that must never be links are written through
// OutputFile, whose new-file step this shares. Any thread.

#include <string>

namespace ostrimo::platform {

// followLink: a link at path is followed and the file it names is replaced (the user's own link
// to a configuration kept elsewhere), a device or pipe just takes the text; otherwise the path
// itself gets the new file, whatever was there, and nothing it led to is touched. An existing
// regular file keeps its permission bits. 0 on success, else the errno of the failing call.
int ReplaceWholeFile(const std::string& path, const std::string& text, bool followLink);

}  // namespace ostrimo::platform
