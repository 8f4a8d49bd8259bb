// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// DataRecorder: appends every converted sample of a running instrument to a comma-separated text
// file, one line per sample with its time stamp, mass and value, each file and each change of
// configuration headed by the whole configuration. It writes one fixed file, or a series of
// automatically named files started once per scan, on the hour, at midnight or after N sweeps.
// It appends only to a regular file that it created, that is empty or that is one of its data
// files (a header followed by sample lines), never through a symbolic link, and each reopen must
// find the same file again; anything else switches recording off with a message. Relative names
// lie in the folder of the configuration, files it creates end in ".csv", and nothing is written
// into hidden files or folders of the home folder. Writers exclude each other through a lock on
// a companion "<file>.lock" that only its owner may open.
// One per sensor document; used on its document's chunk worker thread (set up on the GUI thread
// before that thread starts).

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>

#include "config/SensorConfiguration.h"
#include "device/OperatingParameterBlock.h"
#include "platform/SystemError.h"

class QObject;

namespace ostrimo::data {

class SampleArray;

// Time in 100-ns units since 1 January 1601, of the local wall clock.
using LocalTicks = std::int64_t;
inline constexpr LocalTicks kTicksPerSecond = 10'000'000;

// The local wall-clock time of a moment given in milliseconds since the Unix epoch.
LocalTicks LocalTicksFromEpochMs(std::int64_t ms);
// "%4d/%02d/%02d %02d:%02d:%02d.%03d" of a local time.
std::string TimeStampText(LocalTicks ticks);

// "MassSpecData-%05d-%4d%02d%02d-%02d%02d%02d.csv" of the file number and the creation time.
std::string AutomaticFileName(int fileNumber, const config::SystemTime& created);
// The directory (one trailing "/" or "\" dropped, then "/"), the automatic name, made absolute.
std::string AutomaticFilePath(const std::string& directory, int fileNumber,
                              const config::SystemTime& created);

// A file or folder name of the recording settings as the recorder uses it: a relative name lies
// in base (the folder of the configuration file the instrument runs), never in the working
// directory, which is wherever the program happened to be started.
std::string ResolveRecordingName(const std::string& name, const std::string& base);

// True when path lies in the home folder and one of its names there begins with a dot, also
// when links lead there. Shells, desktops and their programs read and run what such files and
// folders hold, so data never goes there.
bool HiddenUnderHome(const std::string& path, const std::string& home);

// The configuration's file as a data file header names it: the full path when it lies under the
// user's home folder, else the file name alone (a header travels with the data and should not
// tell where other people's files are).
std::string HeaderFileName(const std::string& path, const std::string& home);

// How every data file begins: the header's text up to its root element.
std::string DataFileStart(const std::string& header);

// Mode, FileName, DirectoryName, CreationOption, NSweeps and FileRecordingOn all equal.
bool SameRecordingSettings(const config::LogFileParameters& a, const config::LogFileParameters& b);

// What the lines of a mass sweep are stamped and labelled with.
struct MassSweepTiming {
  LocalTicks sweepStart = 0;
  double scanSpeed = 0;  // amu per second: one point every 1 / scanSpeed seconds
  int samplesPerAmu = 1;
  int lowMass = 0;
  bool zeroPerSample = false;  // zeroing per sample doubles the time per point
};

// The mass list and dwell codes sent to the controller with the operating parameters.
struct MassTableTiming {
  LocalTicks sweepStart = 0;
  std::array<std::uint16_t, device::kMassTableEntries> masses{};
  std::array<std::uint16_t, device::kMassTableEntries> dwellCodes{};
  bool autoZero = false;  // the zeroing code sent was not 0

  // The leading non-zero masses.
  std::size_t Rows() const;
  // The time one value of that row takes.
  double DwellSeconds(std::size_t row) const;
  // Adds the time of values start .. start + count - 1, as writing their lines does.
  void Advance(std::uint64_t start, std::uint32_t count, double& elapsedSeconds) const;

  static MassTableTiming From(const device::OperatingParameterBlock& block, LocalTicks start);
};

class DataRecorder {
 public:
  static constexpr int kNoFileNumber = 99999;
  static constexpr int kWritesPerOpen = 10;

  using Clock = std::function<config::SystemTime()>;
  // The whole configuration as a configuration file's text (CR LF line ends).
  using HeaderSource = std::function<std::string()>;
  // Told why recording was switched off (a file the recorder must not write to).
  using StopNotice = std::function<void(const std::string& why)>;

  // Traces go to log; the clock gives the local time of file creation (the system's by default).
  explicit DataRecorder(QObject* log = nullptr, Clock clock = {});
  ~DataRecorder();
  DataRecorder(const DataRecorder&) = delete;
  DataRecorder& operator=(const DataRecorder&) = delete;

  void SetLog(QObject* log) { log_ = log; }
  void SetHeaderSource(HeaderSource header) { header_ = std::move(header); }
  void SetStopNotice(StopNotice notice) { stopNotice_ = std::move(notice); }
  // Another clock for file creation times and the hour and day tests; empty: the system's.
  void SetClock(Clock clock);

  // Takes the settings when they differ from the stored ones; a change closes the file and, when
  // configured, asks for a new file with a header. Relative names are taken to lie in
  // baseFolder; an empty one stands for the home folder.
  void Configure(const config::LogFileParameters& block, int fileNumber,
                 const std::string& baseFolder = {});
  // The home folder whose hidden files and folders are never written to (the user's by default).
  void SetHomeFolder(std::string home) { home_ = std::move(home); }
  // A configuration change was applied: the next lines are preceded by a header.
  void MarkHeaderNeeded() { headerNeeded_ = true; }

  // Write the chunk's lines (elements start .. start + count - 1). False when the file could not
  // be opened (traced); true otherwise, also when nothing is configured.
  bool WriteMassSweep(const SampleArray& samples, std::uint32_t start, std::uint32_t count,
                      const MassSweepTiming& timing);
  // Advances elapsedSeconds by each value's dwell time.
  bool WriteMassTable(const SampleArray& samples, std::uint32_t start, std::uint32_t count,
                      const MassTableTiming& timing, double& elapsedSeconds);
  // The same for a chunk's own copy: values[k] is element start + k.
  bool WriteMassSweep(const float* values, std::uint32_t start, std::uint32_t count,
                      const MassSweepTiming& timing);
  bool WriteMassTable(const float* values, std::uint32_t start, std::uint32_t count,
                      const MassTableTiming& timing, double& elapsedSeconds);

  // The last chunk of a sweep was handled, or the cycle stops: the file is closed until the
  // next chunk.
  void EndOfSweep() { CloseFile(); }
  // Between sweeps: starts a new file when the creation policy says so.
  void SweepBoundary();
  // Closes the file and clears the ready flag.
  void Close();

  bool Configured() const;
  bool IsOpen() const { return fd_ >= 0; }
  bool Ready() const { return ready_; }
  bool RecordingOn() const { return settings_.FileRecordingOn != 0 && !stopped_; }
  // Recording was switched off because the file was not one to write to; a new configuration
  // with other settings starts it again.
  bool Stopped() const { return stopped_; }
  const std::string& CurrentPath() const { return currentPath_; }
  const std::string& PreviousPath() const { return previousPath_; }

 private:
  bool Prepare();
  bool Begin();        // prepares the file and announces a new one; false: the open failed
  bool LinesWanted();  // recording into an open file, its header written
  void Finish();
  void CloseFile();
  // Opens the current path for appending; Refused when it names a file that is not ours.
  enum class Opened { Yes, Failed, Refused };
  Opened OpenFile(platform::ErrorCode& error, std::string& why);
  Opened OpenNamed(platform::ErrorCode& error, std::string& why);
  std::string TargetPath() const;
  Opened Accept(int fd, std::string& why);
  platform::ErrorCode LockCompanion(std::string& why);
  void ReleaseCompanion();
  void Stop(const std::string& why);
  void ReportFailure(platform::ErrorCode error);
  // Appends text; a failure leaves the file as it was, up to the last whole line when wholeLines
  // is set (all of the text counts as one unit otherwise). False when not all was written.
  bool Append(const std::string& text, bool wholeLines);
  void AppendLine(LocalTicks ticks, double mass, float value);

  QObject* log_;
  Clock clock_;
  HeaderSource header_;
  StopNotice stopNotice_;

  config::LogFileParameters settings_;
  int fileNumber_ = kNoFileNumber;
  std::string baseFolder_;
  std::string home_;
  bool ready_ = false;
  bool newFileNeeded_ = false;
  bool headerNeeded_ = true;
  bool announce_ = false;
  int writeCountdown_ = kWritesPerOpen;
  unsigned sweepCountdown_ = 1;
  config::SystemTime created_;
  std::string currentPath_;
  std::string previousPath_;
  int fd_ = -1;
  int lockFd_ = -1;  // the companion lock file, held while fd_ is open
  std::string lockPath_;
  bool stopped_ = false;
  // The file accepted for the current path; every reopen must find the same one.
  bool accepted_ = false;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
  // The last open failure reported, so that a lasting failure is reported once.
  std::string failedPath_;
  platform::ErrorCode failedError_ = platform::kErrorSuccess;

  std::string lines_;  // the chunk's text, written at once
  std::int64_t stampSecond_ = INT64_MIN;
  std::string stamp_;  // "YYYY/MM/DD hh:mm:ss" of stampSecond_
};

}  // namespace ostrimo::data
