// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

namespace ostrimo::platform {

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no file";
}

std::string Cannot(const std::string& path, const std::string& why) {
  return "cannot write " + path + ": " + why;
}

std::string NotRegular(const std::string& path, mode_t mode) {
  return Cannot(path, std::string("it is ") + KindOf(mode) + ", not a regular file");
}

bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

bool FailErrno(std::string* error, const std::string& path, int err) {
  return Fail(error, Cannot(path, std::strerror(err)));
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes through write into fd, gives the file the old target's permission bits and makes it
// durable before the rename. Closes fd. "" on success.
std::string WriteNewFile(int fd, const std::string& target, const struct stat* old,
                         const std::function<bool(QIODevice&)>& write) {
  QFile file;
  if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return Cannot(target, file.errorString().toStdString());
  }
  const bool written = write(file) && file.flush();
  int err = 0;
  if (written && old && ::fchmod(fd, old->st_mode & 07777) != 0) err = errno;
  if (written && err == 0 && ::fsync(fd) != 0) err = errno;
  file.close();
  if (err != 0) return Cannot(target, std::strerror(err));
  if (file.error() != QFileDevice::NoError) return Cannot(target, file.errorString().toStdString());
  if (!written) return Cannot(target, "the data could not be written");
  return {};
}

}  // namespace

// A new file beside target that nobody else has made: O_EXCL never opens an existing name, so
// a link planted under the new name fails the open instead of being followed.
int CreateBeside(const std::string& target, std::string& name) {
  const std::string folder = FolderOf(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name =
        folder + "/.ostrimo-" + std::to_string(QRandomGenerator::system()->generate64()) + ".new";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

std::string OutputTargetProblem(const std::string& path) {
  struct stat st {};
  // A target that cannot be looked at is for the write itself to report.
  if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  return NotRegular(path, st.st_mode);
}

bool WriteReplacing(const std::string& target, const std::function<bool(QIODevice&)>& write,
                    std::string* error) {
  struct stat old {};
  const bool exists = ::lstat(target.c_str(), &old) == 0;
  if (std::string problem = OutputTargetProblem(target); !problem.empty())
    return Fail(error, std::move(problem));
  std::string temporary;
  const int fd = CreateBeside(target, temporary);
  if (fd < 0) return FailErrno(error, target, errno);
  std::string problem = WriteNewFile(fd, target, exists ? &old : nullptr, write);
  // rename replaces whatever now has the target's name, a link included, and never follows it.
  if (problem.empty() && ::rename(temporary.c_str(), target.c_str()) != 0)
    problem = Cannot(target, std::strerror(errno));
  if (problem.empty()) return true;
  ::unlink(temporary.c_str());
  return Fail(error, std::move(problem));
}

bool WriteReplacingByName(const std::string& target,
                          const std::function<bool(const QString& path)>& write,
                          std::string* error) {
  if (std::string problem = OutputTargetProblem(target); !problem.empty())
    return Fail(error, std::move(problem));
  // The folder is the user's own (mode 0700): nobody can put a link where the writer writes.
  QTemporaryDir folder;
  if (!folder.isValid()) return Fail(error, Cannot(target, "no temporary folder"));
  const QString suffix = QFileInfo(QString::fromStdString(target)).suffix();
  const QString made = folder.filePath(suffix.isEmpty() ? "output" : "output." + suffix);
  if (!write(made)) return Fail(error, Cannot(target, "the data could not be written"));
  QFile in(made);
  if (!in.open(QIODevice::ReadOnly)) return Fail(error, Cannot(target, "nothing was written"));
  return WriteReplacing(
      target,
      [&in](QIODevice& out) {
        char buffer[65536];
        for (;;) {
          const qint64 n = in.read(buffer, sizeof buffer);
          if (n <= 0) return n == 0;
          if (out.write(buffer, n) != n) return false;
        }
      },
      error);
}

std::FILE* OpenAppendOutput(const std::string& path, std::string* error) {
  // O_NONBLOCK: opening a pipe nobody reads returns at once instead of waiting for a reader.
  const int fd = ::open(path.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int err = errno;
    const std::string problem = OutputTargetProblem(path);
    Fail(error, problem.empty() ? Cannot(path, std::strerror(err)) : problem);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    Fail(error, NotRegular(path, st.st_mode));
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(fd, "a");
  if (!file) {
    const int err = errno;
    ::close(fd);
    Fail(error, Cannot(path, std::strerror(err)));
  }
  return file;
}

}  // namespace ostrimo::platform
