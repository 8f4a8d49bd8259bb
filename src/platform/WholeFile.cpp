// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/OutputFile.h"

namespace ostrimo::platform {

namespace {

// Writes all of text to fd; 0 on success, else the errno of the failing call.
int WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // write may take only part of the text; the next round goes on from the first byte not yet
    // taken.
    done += static_cast<size_t>(n);
  }
  return 0;
}

// A device or pipe named as the file just takes the text.
int WriteInPlace(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int err = WriteAll(fd, text);
  if (::close(fd) != 0 && err == 0) return errno;
  return err;
}

}  // namespace

int ReplaceWholeFile(const std::string& given, const std::string& text, bool followLink) {
  std::string path = given;
  // realpath gives null when the file does not exist yet; path then stays as given.
  if (char* real = followLink ? ::realpath(given.c_str(), nullptr) : nullptr) {
    path = real;
    std::free(real);
  }
  struct stat old {};
  // Without followLink a link or device counts as not existing, so the rename replaces it and its
  // mode is not copied.
  const bool exists =
      (followLink ? ::stat(path.c_str(), &old) : ::lstat(path.c_str(), &old)) == 0 &&
      (followLink || S_ISREG(old.st_mode));
  if (exists && !S_ISREG(old.st_mode)) return WriteInPlace(path, text);

  std::string temporary;
  const int fd = CreateBeside(path, temporary);
  if (fd < 0) return errno;
  int err = WriteAll(fd, text);
  // Done before the rename, so the new file never stands under the final name with other
  // permission bits.
  if (err == 0 && exists && ::fchmod(fd, old.st_mode & 07777) != 0) err = errno;
  // An error from close counts too, since some file systems report a failed write only there.
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temporary.c_str());
  return err;
}

}  // namespace ostrimo::platform
