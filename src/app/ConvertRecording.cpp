// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ConvertRecording.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "data/DataFileTable.h"
#include "platform/OutputFile.h"

namespace ostrimo::app {

namespace {

// A recording is turned into a table in one pass: RunConvert checks both paths, then
// ConvertDataFile reads the input and hands pieces of text to a callback that writes them to the
// device WriteReplacing provides. Refusals go through Refuse, whose 1 becomes the exit status. The
// path checks come before any output is opened.
int Refuse(const std::string& message) {
  std::fprintf(stderr, "ostrimo: %s\n", message.c_str());
  return 1;
}

// The same file under two names is one file: the table would replace the recording.
bool SameFile(const struct stat& a, const std::string& path) {
  struct stat b {};
  // A table that does not exist yet makes stat fail and so counts as another file. Inode numbers
  // are unique only within one device, hence both comparisons.
  return ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int RunConvert(const std::string& dataFile, const std::string& table) {
  struct stat in {};
  if (::stat(dataFile.c_str(), &in) != 0)
    return Refuse("cannot read " + dataFile + ": " + std::strerror(errno));
  // A pipe or a device would never end or block the conversion.
  if (!S_ISREG(in.st_mode)) return Refuse("cannot read " + dataFile + ": not a regular file");
  if (SameFile(in, table)) return Refuse(table + " is the data file itself; name another table");
  if (const std::string problem = platform::OutputTargetProblem(table); !problem.empty())
    return Refuse(problem);
  std::ifstream file(dataFile, std::ios::binary);
  if (!file) return Refuse("cannot read " + dataFile + ": " + std::strerror(errno));

  data::DataFileConversion result;
  std::string why, error;
  // Two texts can explain a failure: the conversion fills why, the replacing of the file fills
  // error. A write that takes fewer bytes than it was given is reported to the conversion as
  // false.
  const bool written = platform::WriteReplacing(
      table,
      [&](QIODevice& out) {
        return data::ConvertDataFile(
            file,
            [&out](std::string_view text) {
              return out.write(text.data(), static_cast<qint64>(text.size())) ==
                     static_cast<qint64>(text.size());
            },
            result, &why);
      },
      &error);
  if (!written) {
    // The conversion's own reason goes first, with the data file's name; error serves when why
    // stayed empty.
    const std::string reason = why.empty() ? error : dataFile + ": " + why;
    return Refuse(reason + "; " + table + " was not written");
  }
  // Lines left out are only reported: the table stands and the status stays 0.
  if (result.skipped > 0) {
    std::fprintf(stderr,
                 "ostrimo: %s: %llu lines that are not complete sample lines were left out, the "
                 "first at line %llu\n",
                 dataFile.c_str(), static_cast<unsigned long long>(result.skipped),
                 static_cast<unsigned long long>(result.firstSkipped));
  }
  std::printf("%s: %llu rows of %llu sweeps, values in %s\n", table.c_str(),
              static_cast<unsigned long long>(result.rows),
              static_cast<unsigned long long>(result.sweeps), result.unit.c_str());
  return 0;
}

}  // namespace ostrimo::app
