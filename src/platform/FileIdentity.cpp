// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileIdentity.h"

#include <sys/stat.h>

namespace ostrimo::platform {

namespace {

// Captures a file's device, inode and change time through stat or fstat, and asks lstat separately
// whether the path itself is a link, because stat looks through links. ReplacedAt takes a fresh
// capture and compares it with the stored one.
bool IsLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

FileIdentity From(const struct stat& st, bool link) {
  FileIdentity id;
  id.known = true;
  id.link = link;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.inode = static_cast<std::uint64_t>(st.st_ino);
  id.changedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  return id;
}

}  // namespace

FileIdentity FileIdentity::Of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return From(st, IsLink(path));
}

FileIdentity FileIdentity::OfOpen(int fd, const std::string& path) {
  struct stat st {};
  // The numbers come from the descriptor, so they describe the opened file even if the path has
  // since been renamed or removed.
  if (::fstat(fd, &st) != 0) return {};
  return From(st, IsLink(path));
}

bool FileIdentity::ReplacedAt(const std::string& path) const {
  // Without a first capture there is nothing to compare, so no replacement is reported.
  if (!known) return false;
  const FileIdentity now = Of(path);
  if (!now.known) return IsLink(path);  // a dangling link was planted where the file was
  return now.link != link || now.device != device || now.inode != inode ||
         now.changedNs != changedNs;
}

}  // namespace ostrimo::platform
