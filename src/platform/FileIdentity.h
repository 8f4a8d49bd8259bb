// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which file a path led to when a program opened it, so that a later save can tell whether
// someone replaced the file meanwhile (in a shared folder, by a link into another user's files).
// A plain value; any thread.

#include <cstdint>
#include <string>

namespace ostrimo::platform {

struct FileIdentity {
  bool known = false;
  bool link = false;  // the path itself was a symbolic link
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // The inode's change time: a file removed and made anew may get the same inode number.
  std::int64_t changedNs = 0;

  // The file the path leads to now; unknown when there is none.
  static FileIdentity Of(const std::string& path);
  // The identity of an open file, named by path (whose link flag is taken from the path).
  static FileIdentity OfOpen(int fd, const std::string& path);

  // True when path now leads to another file (or the same inode changed by someone), or is a link
  // where it was none (or the reverse).
  // A file that is gone was not replaced: saving makes it anew.
  bool ReplacedAt(const std::string& path) const;
};

}  // namespace ostrimo::platform
