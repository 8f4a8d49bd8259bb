// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/DataRecorder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "data/DataStrings.h"
#include "data/NumberText.h"
#include "data/SampleArray.h"
#include "device/DwellRates.h"
#include "platform/Format.h"
#include "platform/StringTable.h"
#include "platform/WholeNumber.h"
#include "trace/TraceLog.h"

namespace ostrimo::data {

using platform::ErrorCode;
using trace::StringId;

namespace {

// The largest time offset of a line from its sweep's start: some 3,600 years in 100 ns ticks,
// far from the end of the tick range whatever the start.
constexpr LocalTicks kMaxOffset = LocalTicks{1} << 60;

// 100-ns units from 1 January 1601 to 1 January 1970.
constexpr LocalTicks kUnixEpochTicks = 116'444'736'000'000'000;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

struct Civil {
  int year, month, day, hour, minute, second;
};

// The calendar date and time of a count of seconds since 1970 (no time zone applied).
Civil CivilFromSeconds(std::int64_t seconds) {
  const std::int64_t days = FloorDiv(seconds, 86400);
  const std::int64_t secondOfDay = seconds - days * 86400;
  const std::int64_t z = days + 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  return {year,
          month,
          day,
          static_cast<int>(secondOfDay / 3600),
          static_cast<int>(secondOfDay / 60 % 60),
          static_cast<int>(secondOfDay % 60)};
}

std::string SecondText(std::int64_t unixSeconds) {
  const Civil c = CivilFromSeconds(unixSeconds);
  return platform::Format("%4d/%02d/%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                          c.second);
}

bool IsConfigured(const config::LogFileParameters& s) {
  return s.Present && s.FileRecordingOn &&
         ((s.Mode == 1 && !s.FileName.empty()) || (s.Mode == 2 && !s.DirectoryName.empty()));
}

// The extension of data files (the text of kIdFileExtension).
constexpr std::string_view kDataExtension = ".csv";

bool EndsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// True when path lies inside home (both as given) and one of its names there begins with a dot.
bool HiddenInside(const std::filesystem::path& path, const std::filesystem::path& home) {
  if (home.empty() || !home.is_absolute() || home == home.root_path()) return false;
  const std::filesystem::path inside = path.lexically_relative(home);
  if (inside.empty() || *inside.begin() == "..") return false;
  for (const auto& name : inside) {
    const std::string text = name.string();
    if (!text.empty() && text[0] == '.' && text != ".") return true;
  }
  return false;
}

// The user name of a file's owner, or its number.
std::string OwnerName(uid_t uid) {
  if (const passwd* pw = ::getpwuid(uid); pw && pw->pw_name) return pw->pw_name;
  return std::to_string(uid);
}

// Whether text begins with a sample line's time stamp, "yyyy/mm/dd hh:mm:ss.mmm, ".
bool StartsWithTimeStamp(std::string_view text) {
  constexpr std::string_view kForm = "dddd/dd/dd dd:dd:dd.ddd, ";
  if (text.size() < kForm.size()) return false;
  for (std::size_t i = 0; i < kForm.size(); ++i) {
    const char c = text[i];
    if (kForm[i] == 'd' ? (c < '0' || c > '9') : c != kForm[i]) return false;
  }
  return true;
}

// A data file begins as the header does and has a sample line right after the header's end. A
// configuration file begins the same way but ends there, so it is never taken for one.
bool HoldsDataFile(int fd, const std::string& start) {
  constexpr std::string_view kEnd = "</ConfigurationData>\r\n";
  constexpr std::size_t kLongestHeader = 1 << 20;
  std::string text(kLongestHeader, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  if (text.compare(0, start.size(), start) != 0) return false;
  const auto end = text.find(kEnd);
  return end != std::string::npos &&
         StartsWithTimeStamp(std::string_view(text).substr(end + kEnd.size()));
}

std::uint32_t ClampedCount(const SampleArray& samples, std::uint32_t start, std::uint32_t count) {
  const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{start} + count, samples.Size());
  return end > start ? static_cast<std::uint32_t>(end - start) : 0;
}

}  // namespace

bool SameRecordingSettings(const config::LogFileParameters& a, const config::LogFileParameters& b) {
  return a.Mode == b.Mode && a.FileName == b.FileName && a.DirectoryName == b.DirectoryName &&
         a.CreationOption == b.CreationOption && a.NSweeps == b.NSweeps &&
         a.FileRecordingOn == b.FileRecordingOn;
}

std::size_t MassTableTiming::Rows() const {
  std::size_t rows = 0;
  while (rows < masses.size() && masses[rows] != 0) ++rows;
  return rows;
}

double MassTableTiming::DwellSeconds(std::size_t row) const {
  const auto rate = device::DwellRate(dwellCodes[row]);
  return rate ? (autoZero ? 10.0 : 5.0) / *rate : 0.0;
}

void MassTableTiming::Advance(std::uint64_t start, std::uint32_t count,
                              double& elapsedSeconds) const {
  const std::size_t rows = Rows();
  if (rows == 0) return;
  for (std::uint64_t i = start; i < start + count; ++i) elapsedSeconds += DwellSeconds(i % rows);
}

std::string ResolveRecordingName(const std::string& name, const std::string& base) {
  namespace fs = std::filesystem;
  fs::path path(name);
  if (path.is_relative()) path = fs::path(base) / path;
  return path.lexically_normal().string();
}

bool HiddenUnderHome(const std::string& path, const std::string& home) {
  namespace fs = std::filesystem;
  if (home.empty()) return false;
  std::error_code error;
  const fs::path given = fs::path(path).lexically_normal();
  fs::path real = fs::weakly_canonical(given, error);
  if (error) real = given;
  const fs::path homeGiven = fs::path(home).lexically_normal();
  fs::path homeReal = fs::weakly_canonical(homeGiven, error);
  if (error) homeReal = homeGiven;
  // Links may lead into a hidden folder, or the home folder itself may be reached through one.
  for (const fs::path& p : {given, real}) {
    for (const fs::path& h : {homeGiven, homeReal}) {
      if (HiddenInside(p, h)) return true;
    }
  }
  return false;
}

std::string HeaderFileName(const std::string& path, const std::string& home) {
  if (path.empty()) return path;
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path full = fs::absolute(fs::path(path), error);
  if (error) full = path;
  full = full.lexically_normal();
  const fs::path base = fs::path(home).lexically_normal();
  if (!home.empty() && base.is_absolute() && base != base.root_path()) {
    const fs::path inside = full.lexically_relative(base);
    if (!inside.empty() && *inside.begin() != ".." && inside != ".") return full.string();
  }
  return full.filename().string();
}

std::string DataFileStart(const std::string& header) {
  constexpr std::string_view kRoot = "<ConfigurationData>";
  const auto root = header.find(kRoot);
  if (root != std::string::npos) return header.substr(0, root + kRoot.size());
  return "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\r\n<ConfigurationData>";
}

LocalTicks LocalTicksFromEpochMs(std::int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(FloorDiv(ms, 1000));
  std::tm local{};
  long offset = 0;
  if (::localtime_r(&seconds, &local)) offset = local.tm_gmtoff;
  return (ms + static_cast<std::int64_t>(offset) * 1000) * 10'000 + kUnixEpochTicks;
}

std::string TimeStampText(LocalTicks ticks) {
  const std::int64_t sinceEpoch = ticks - kUnixEpochTicks;
  const std::int64_t second = FloorDiv(sinceEpoch, kTicksPerSecond);
  const int ms = static_cast<int>((sinceEpoch - second * kTicksPerSecond) / 10'000);
  return SecondText(second) + platform::Format(".%03d", ms);
}

std::string AutomaticFileName(int fileNumber, const config::SystemTime& t) {
  return platform::Format("%s-%05d-%4d%02d%02d-%02d%02d%02d%s",
                          platform::StringOrEmpty(kIdFilePrefix), fileNumber, t.year, t.month,
                          t.day, t.hour, t.minute, t.second,
                          platform::StringOrEmpty(kIdFileExtension));
}

std::string AutomaticFilePath(const std::string& directory, int fileNumber,
                              const config::SystemTime& created) {
  std::string joined = directory;
  if (!joined.empty() && (joined.back() == '/' || joined.back() == '\\')) joined.pop_back();
  joined += '/';
  joined += AutomaticFileName(fileNumber, created);
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path path = fs::absolute(fs::path(joined), error);
  if (error) path = joined;
  path = path.lexically_normal();
  if (!path.has_extension()) path += platform::StringOrEmpty(kIdFileExtension);
  return path.string();
}

MassTableTiming MassTableTiming::From(const device::OperatingParameterBlock& block,
                                      LocalTicks start) {
  MassTableTiming t;
  t.sweepStart = start;
  t.masses = block.MassTable;
  t.dwellCodes = block.ScanSpeedTable;
  t.autoZero = block.autozero != 0;
  return t;
}

// ---- DataRecorder ----

DataRecorder::DataRecorder(QObject* log, Clock clock)
    : log_(log), home_(QDir::homePath().toStdString()) {
  SetClock(std::move(clock));
}

void DataRecorder::SetClock(Clock clock) {
  clock_ = clock ? std::move(clock) : Clock(&config::SystemTime::LocalNow);
}

DataRecorder::~DataRecorder() {
  CloseFile();
}

bool DataRecorder::Configured() const {
  return IsConfigured(settings_);
}

void DataRecorder::Configure(const config::LogFileParameters& block, int fileNumber,
                             const std::string& baseFolder) {
  if (SameRecordingSettings(block, settings_) && fileNumber == fileNumber_ &&
      baseFolder == baseFolder_)
    return;
  CloseFile();
  ready_ = false;
  stopped_ = false;
  accepted_ = false;
  settings_ = block;
  fileNumber_ = fileNumber;
  baseFolder_ = baseFolder;
  if (!Configured()) return;
  sweepCountdown_ = settings_.NSweeps;
  headerNeeded_ = true;
  newFileNeeded_ = true;
  announce_ = false;
  created_ = clock_();
  writeCountdown_ = kWritesPerOpen;
}

void DataRecorder::Close() {
  CloseFile();
  ready_ = false;
}

void DataRecorder::CloseFile() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ReleaseCompanion();
}

void DataRecorder::Stop(const std::string& why) {
  CloseFile();
  ready_ = false;
  stopped_ = true;
  trace::Log<trace::TraceError>(log_, why);
  if (stopNotice_) stopNotice_(why);
}

void DataRecorder::ReportFailure(ErrorCode error) {
  // A lasting failure (a missing folder, another writer) is reported once, not per chunk.
  if (currentPath_ == failedPath_ && error == failedError_) return;
  failedPath_ = currentPath_;
  failedError_ = error;
  trace::Log<trace::TraceFormatError>(log_, StringId{kIdFailedToOpen}, currentPath_.c_str());
  trace::Log<trace::TraceFormatMessage>(log_, error);
  if (error == platform::kErrorSharingViolation) {
    trace::Log<trace::TraceError>(
        log_,
        platform::Format("Recording paused: another recording holds the lock file \"%s.lock\"; "
                         "it resumes when that recording ends",
                         currentPath_.c_str()));
  }
}

// Writers of ours take an exclusive lock on "<file>.lock" beside the file, never on the data
// file itself: anyone who may read the data could hold a lock on it and so stop the recording.
// For the same reason only the owner may open the lock file, and one that another user made is
// not used: its maker could hold it for as long as they like.
ErrorCode DataRecorder::LockCompanion(std::string& why) {
  const std::string path = currentPath_ + ".lock";
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return platform::FromErrno(errno);
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      ::close(fd);
      return platform::kErrorAccessDenied;
    }
    if (held.st_uid != ::geteuid()) {
      ::close(fd);
      why = platform::Format(
          "Recording switched off: the lock file \"%s\" belongs to the user %s, who could keep "
          "this recording out of \"%s\" at will; remove it or choose another data file",
          path.c_str(), OwnerName(held.st_uid).c_str(), currentPath_.c_str());
      return platform::kErrorAccessDenied;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      ::close(fd);
      return err == EWOULDBLOCK ? platform::kErrorSharingViolation : platform::FromErrno(err);
    }
    // The holder before us removes the lock file when it is done; a lock taken on a file that
    // was removed meanwhile keeps nobody out, so it is taken again on the file now there.
    struct stat named {};
    if (::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
      lockFd_ = fd;
      lockPath_ = path;
      return platform::kErrorSuccess;
    }
    ::close(fd);
  }
  return platform::kErrorSharingViolation;
}

void DataRecorder::ReleaseCompanion() {
  if (lockFd_ < 0) return;
  ::unlink(lockPath_.c_str());  // while still held, so no one locks a file about to go
  ::close(lockFd_);
  lockFd_ = -1;
}

// A file the recorder may append to: a regular file that is empty or begins as our data files
// do. Anything else (a user's own file named by a configuration from elsewhere) stays untouched.
DataRecorder::Opened DataRecorder::Accept(int fd, std::string& why) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = platform::Format(
        "Recording switched off: \"%s\" is not a regular file, so no data is written to it",
        currentPath_.c_str());
    return Opened::Refused;
  }
  if (accepted_) {
    if (static_cast<std::uint64_t>(st.st_dev) == device_ &&
        static_cast<std::uint64_t>(st.st_ino) == inode_) {
      return Opened::Yes;
    }
    why = platform::Format(
        "Recording switched off: \"%s\" is no longer the file recording began in (it was "
        "removed or replaced)",
        currentPath_.c_str());
    return Opened::Refused;
  }
  if (st.st_size > 0) {
    if (!HoldsDataFile(fd, DataFileStart(header_ ? header_() : std::string()))) {
      why = platform::Format(
          "Recording switched off: \"%s\" already holds other data (it does not begin with a "
          "data file header); the file was left untouched",
          currentPath_.c_str());
      return Opened::Refused;
    }
  }
  accepted_ = true;
  device_ = static_cast<std::uint64_t>(st.st_dev);
  inode_ = static_cast<std::uint64_t>(st.st_ino);
  return Opened::Yes;
}

// The file the current path names when it exists; a new one is created only under a name that
// ends in ".csv", so the recorder never makes a file that other programs take for their own.
DataRecorder::Opened DataRecorder::OpenFile(ErrorCode& error, std::string& why) {
  if (HiddenUnderHome(currentPath_, home_)) {
    why = platform::Format(
        "Recording switched off: \"%s\" is hidden in the home folder (a name on its way there "
        "begins with a dot, where shells and desktops keep what they run), so no data is "
        "written to it; choose a data file elsewhere",
        currentPath_.c_str());
    return Opened::Refused;
  }
  const Opened opened = OpenNamed(error, why);
  if (opened != Opened::Failed || error != platform::kErrorFileNotFound ||
      EndsWith(currentPath_, kDataExtension)) {
    return opened;
  }
  currentPath_ += kDataExtension;
  error = platform::kErrorSuccess;
  return OpenNamed(error, why);
}

DataRecorder::Opened DataRecorder::OpenNamed(ErrorCode& error, std::string& why) {
  // No symbolic links (one planted in a shared folder would redirect the data into someone's
  // file) and no waiting: a FIFO without a reader must not hold up the thread.
  const int create = EndsWith(currentPath_, kDataExtension) ? O_CREAT : 0;
  const int fd = ::open(currentPath_.c_str(),
                        O_RDWR | create | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int err = errno;
    struct stat st {};
    if (err == ELOOP || err == ENXIO || err == ENODEV || err == EISDIR ||
        (::lstat(currentPath_.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) {
      why = platform::Format(
          "Recording switched off: \"%s\" is %s, so no data is written to it", currentPath_.c_str(),
          err == ELOOP || S_ISLNK(st.st_mode) ? "a symbolic link" : "not a regular file");
      return Opened::Refused;
    }
    error = platform::FromErrno(err);
    return Opened::Failed;
  }
  if (const Opened accepted = Accept(fd, why); accepted != Opened::Yes) {
    ::close(fd);
    return accepted;
  }
  if (error = LockCompanion(why); error != platform::kErrorSuccess) {
    ::close(fd);
    return why.empty() ? Opened::Failed : Opened::Refused;
  }
  fd_ = fd;
  return Opened::Yes;
}

bool DataRecorder::Prepare() {
  if (!Configured() || settings_.Mode == 0 || stopped_) {
    ready_ = false;
    return true;
  }
  if (IsOpen()) return true;
  if (newFileNeeded_) {
    newFileNeeded_ = false;
    headerNeeded_ = true;
    announce_ = true;
    accepted_ = false;
    const std::string base = baseFolder_.empty() ? home_ : baseFolder_;
    if (settings_.Mode == 1) {
      currentPath_ = ResolveRecordingName(settings_.FileName, base);
    } else {
      previousPath_ = currentPath_;
      created_ = clock_();
      currentPath_ = AutomaticFilePath(ResolveRecordingName(settings_.DirectoryName, base),
                                       fileNumber_, created_);
    }
  }
  ErrorCode error = platform::kErrorSuccess;
  std::string why;
  switch (OpenFile(error, why)) {
    case Opened::Refused:
      Stop(why);
      return false;
    case Opened::Failed:
      ReportFailure(error);
      Close();
      return false;
    case Opened::Yes:
      break;
  }
  failedPath_.clear();
  failedError_ = platform::kErrorSuccess;
  writeCountdown_ = kWritesPerOpen;
  ready_ = true;
  return true;
}

bool DataRecorder::Begin() {
  if (!Prepare()) return false;
  if (announce_ && IsOpen()) {
    trace::Log<trace::TraceFormatComment>(log_, StringId{kIdNowWriting}, currentPath_.c_str());
    announce_ = false;
  }
  return true;
}

void DataRecorder::Finish() {
  if (!RecordingOn()) return;
  if (writeCountdown_-- == 1) CloseFile();
}

bool DataRecorder::LinesWanted() {
  if (!RecordingOn() || !IsOpen()) return false;
  if (!headerNeeded_) return true;
  headerNeeded_ = false;
  // Lines without their header would not say how they were measured: a header that did not fit
  // is written again before the next lines, and this chunk's lines are dropped with it.
  if (!Append(header_ ? header_() : std::string(), false)) {
    headerNeeded_ = true;
    return false;
  }
  return true;
}

bool DataRecorder::Append(const std::string& text, bool wholeLines) {
  if (fd_ < 0) return false;
  if (text.empty()) return true;
  struct stat st {};
  const bool regular = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  const off_t before = regular ? st.st_size : 0;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done == text.size()) return true;
  // A full disk takes part of a write: cut what it took back to the last whole line, so that
  // the lines written once space returns start on a line of their own.
  if (done > 0 && regular) {
    std::size_t keep = 0;
    if (wholeLines) {
      const std::size_t lineEnd = text.rfind('\n', done - 1);
      keep = lineEnd == std::string::npos ? 0 : lineEnd + 1;
    }
    if (::ftruncate(fd_, before + static_cast<off_t>(keep)) != 0) {
      // Nothing more can be done about it; the next lines are still written.
    }
  }
  return false;
}

void DataRecorder::AppendLine(LocalTicks ticks, double mass, float value) {
  const std::int64_t sinceEpoch = ticks - kUnixEpochTicks;
  const std::int64_t second = FloorDiv(sinceEpoch, kTicksPerSecond);
  if (second != stampSecond_) {
    stampSecond_ = second;
    stamp_ = SecondText(second);
  }
  const int ms = static_cast<int>((sinceEpoch - second * kTicksPerSecond) / 10'000);
  lines_ += stamp_;
  const char fraction[] = {'.',
                           static_cast<char>('0' + ms / 100),
                           static_cast<char>('0' + ms / 10 % 10),
                           static_cast<char>('0' + ms % 10),
                           ',',
                           ' '};
  lines_.append(fraction, sizeof fraction);
  AppendFixed(lines_, mass, 8, 3);
  lines_ += ',';
  AppendScientific(lines_, static_cast<double>(value), 13, 4);
  lines_ += ",\r\n";
}

bool DataRecorder::WriteMassSweep(const SampleArray& samples, std::uint32_t start,
                                  std::uint32_t count, const MassSweepTiming& timing) {
  return WriteMassSweep(samples.Data() + std::min<std::size_t>(start, samples.Size()), start,
                        ClampedCount(samples, start, count), timing);
}

bool DataRecorder::WriteMassTable(const SampleArray& samples, std::uint32_t start,
                                  std::uint32_t count, const MassTableTiming& timing,
                                  double& elapsedSeconds) {
  return WriteMassTable(samples.Data() + std::min<std::size_t>(start, samples.Size()), start,
                        ClampedCount(samples, start, count), timing, elapsedSeconds);
}

bool DataRecorder::WriteMassSweep(const float* values, std::uint32_t start, std::uint32_t count,
                                  const MassSweepTiming& timing) {
  if (!Begin()) return false;
  if (LinesWanted()) {
    double t = timing.scanSpeed > 0 ? 1.0 / timing.scanSpeed : 0.0;
    if (timing.zeroPerSample) t *= 2;
    const int perAmu = timing.samplesPerAmu > 0 ? timing.samplesPerAmu : 1;
    const std::int64_t c = (perAmu - 1) / 2;
    const std::uint64_t end = std::uint64_t{start} + count;
    lines_.clear();
    for (std::uint64_t i = start; i < end; ++i) {
      // A scan speed from a file can make this any size; it is held where the sum still fits.
      const auto offset = std::min(kMaxOffset, platform::TruncateClamped<LocalTicks>(
                                                   std::floor(static_cast<double>(i) * t * 1e7)));
      const double mass =
          timing.lowMass + static_cast<double>(static_cast<std::int64_t>(i) - c) / perAmu;
      AppendLine(timing.sweepStart + offset, mass, values[i - start]);
    }
    Append(lines_, true);  // a line that cannot be written is lost; the next chunk tries again
  }
  Finish();
  return true;
}

bool DataRecorder::WriteMassTable(const float* values, std::uint32_t start, std::uint32_t count,
                                  const MassTableTiming& timing, double& elapsedSeconds) {
  if (!Begin()) return false;
  const bool write = LinesWanted();
  const std::size_t rows = timing.Rows();
  if (rows > 0) {
    const std::uint64_t end = std::uint64_t{start} + count;
    lines_.clear();
    for (std::uint64_t i = start; i < end; ++i) {
      const std::size_t r = i % rows;
      elapsedSeconds += timing.DwellSeconds(r);
      if (!write) continue;
      const auto offset = std::min(
          kMaxOffset, platform::TruncateClamped<LocalTicks>(std::floor(elapsedSeconds * 1e7)));
      AppendLine(timing.sweepStart + offset, timing.masses[r], values[i - start]);
    }
    if (write) Append(lines_, true);
  }
  Finish();
  return true;
}

void DataRecorder::SweepBoundary() {
  if (!RecordingOn()) return;
  if (settings_.Mode == 1) {
    CloseFile();
    return;
  }
  if (settings_.Mode != 2) return;
  switch (settings_.CreationOption) {
    case 0:  // a new file per scan
      CloseFile();
      newFileNeeded_ = true;
      break;
    case 1:  // on the hour: only the hour is compared
      if (clock_().hour != created_.hour) {
        newFileNeeded_ = true;
        CloseFile();
      }
      break;
    case 2:  // at midnight
      if (clock_().day != created_.day) {
        CloseFile();
        newFileNeeded_ = true;
      }
      break;
    case 3:  // after N sweeps
      if (sweepCountdown_-- == 1) {
        CloseFile();
        newFileNeeded_ = true;
        sweepCountdown_ = settings_.NSweeps;
      }
      break;
    case -1:
      Close();
      break;
    default:
      break;
  }
}

}  // namespace ostrimo::data
