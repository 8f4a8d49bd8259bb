// SPDX-License-Identifier: GPL-3.0-or-later
// The data file recorder: the exact lines of mass sweeps and mass tables, file names, the
// creation policies, open failures, headers after reconfiguration, and a full disk.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "data/DataRecorder.h"
#include "data/SampleArray.h"
#include "support/SystemTimes.h"
#include "support/TraceCapture.h"

namespace ostrimo::data {
namespace {

// 2024-01-31 13:05:07 (1706706307 s after 1970) in 100-ns units since 1601.
constexpr LocalTicks kStart = 1706706307LL * 10'000'000 + 116'444'736'000'000'000;
constexpr const char* kHeader = "<ConfigurationData>\r\n</ConfigurationData>\r\n";

using test::Time;

config::LogFileParameters OneFile(const std::string& path) {
  config::LogFileParameters p;
  p.Present = 1;
  p.Mode = 1;
  p.FileName = path;
  p.FileRecordingOn = 1;
  return p;
}

config::LogFileParameters Series(const std::string& directory, int option, unsigned n = 1) {
  config::LogFileParameters p;
  p.Present = 1;
  p.Mode = 2;
  p.DirectoryName = directory;
  p.CreationOption = option;
  p.NSweeps = n;
  p.FileRecordingOn = 1;
  return p;
}

SampleArray Samples(const std::vector<float>& values) {
  SampleArray a;
  a.Resize(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) a[i] = values[i];
  return a;
}

std::string ReadFile(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return "<missing>";
  return f.readAll().toStdString();
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Every line after the headers is a whole sample line.
int SampleLines(const std::string& text) {
  static const std::regex line(
      R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\.\d{3}, +-?\d+\.\d{3}, *-?\d\.\d{4}e[+-]\d\d+,)");
  int n = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "unterminated line: " << text.substr(start);
      break;
    }
    const std::string l = text.substr(start, end - start);
    if (l.rfind("<", 0) != 0) {
      EXPECT_TRUE(std::regex_match(l, line)) << "not a sample line: " << l;
      ++n;
    }
    start = end + 2;
  }
  return n;
}

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    recorder.SetHeaderSource([] { return std::string(kHeader); });
  }

  std::string Path(const QString& name) const { return dir.filePath(name).toStdString(); }

  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (const auto& name : QDir(dir.path()).entryList(QDir::Files, QDir::Name)) {
      out.push_back(Path(name));
    }
    return out;
  }

  // One sweep of two points, its end and the boundary that follows at the given time.
  void Sweep(const config::SystemTime& boundary) {
    recorder.WriteMassSweep(two, 0, 2, sweep);
    recorder.EndOfSweep();
    now = boundary;
    recorder.SweepBoundary();
  }

  QTemporaryDir dir;
  test::TraceCapture traces;
  config::SystemTime now = Time(2024, 1, 31, 13, 5, 7);
  DataRecorder recorder{nullptr, [this] { return now; }};
  SampleArray two = Samples({1e-9f, 2e-9f});
  MassSweepTiming sweep{kStart, 10, 1, 1, false};
};

TEST_F(RecorderTest, MassSweepLinesCarryTimeMassAndValueAfterTheHeader) {
  const std::string path = Path("sweep.csv");
  recorder.Configure(OneFile(path), 1234);
  const SampleArray s = Samples({1.5e-9f, -2.25e-12f, 0.0f, 123.456f, 0, 0, 0, 0, 7e-8f, 8e-8f});
  // ScanSpeed 10, 4 points per amu from mass 2: c = 1, so the sweep starts a quarter amu low.
  MassSweepTiming t{kStart, 10, 4, 2, false};
  EXPECT_TRUE(recorder.WriteMassSweep(s, 0, 4, t));
  EXPECT_TRUE(recorder.WriteMassSweep(s, 8, 2, t));
  t.zeroPerSample = true;  // two readings per point: 0.2 s apart
  EXPECT_TRUE(recorder.WriteMassSweep(s, 0, 3, t));
  recorder.EndOfSweep();
  EXPECT_EQ(ReadFile(path), std::string(kHeader) +
                                "2024/01/31 13:05:07.000,    1.750,   1.5000e-09,\r\n"
                                "2024/01/31 13:05:07.100,    2.000,  -2.2500e-12,\r\n"
                                "2024/01/31 13:05:07.200,    2.250,   0.0000e+00,\r\n"
                                "2024/01/31 13:05:07.300,    2.500,   1.2346e+02,\r\n"
                                "2024/01/31 13:05:07.800,    3.750,   7.0000e-08,\r\n"
                                "2024/01/31 13:05:07.900,    4.000,   8.0000e-08,\r\n"
                                "2024/01/31 13:05:07.000,    1.750,   1.5000e-09,\r\n"
                                "2024/01/31 13:05:07.200,    2.000,  -2.2500e-12,\r\n"
                                "2024/01/31 13:05:07.400,    2.250,   0.0000e+00,\r\n");
  EXPECT_EQ(traces.Messages(), std::vector<std::string>{"Now writing to \"" + path + "\""});
}

TEST_F(RecorderTest, MassTableLinesFollowTheDwellOfEachRow) {
  struct Case {
    bool autoZero;
    const char* lines;
    double elapsed;
  };
  const Case cases[] = {
      // Dwell codes 0 (1000/s) and 9 (10/s): 5 readings take 5 ms and 500 ms.
      {false,
       "2024/01/31 13:05:07.005,   28.000,   1.0000e-09,\r\n"
       "2024/01/31 13:05:07.505,   44.000,   2.0000e-09,\r\n"
       "2024/01/31 13:05:07.510,   28.000,   3.0000e-09,\r\n"
       "2024/01/31 13:05:08.010,   44.000,   4.0000e-09,\r\n",
       1.01},
      // Zeroing doubles the readings: 10 ms and 1 s.
      {true,
       "2024/01/31 13:05:07.010,   28.000,   1.0000e-09,\r\n"
       "2024/01/31 13:05:08.010,   44.000,   2.0000e-09,\r\n"
       "2024/01/31 13:05:08.020,   28.000,   3.0000e-09,\r\n"
       "2024/01/31 13:05:09.020,   44.000,   4.0000e-09,\r\n",
       2.02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.autoZero);
    const std::string path = Path(c.autoZero ? "zero.csv" : "table.csv");
    recorder.Configure(OneFile(path), 1);
    MassTableTiming t;
    t.sweepStart = kStart;
    t.masses = {28, 44, 0, 18};  // the list ends at its first 0
    t.dwellCodes = {0, 9, 0, 0};
    t.autoZero = c.autoZero;
    double elapsed = 0;
    const SampleArray s = Samples({1e-9f, 2e-9f, 3e-9f, 4e-9f});
    EXPECT_TRUE(recorder.WriteMassTable(s, 0, 2, t, elapsed));
    EXPECT_TRUE(recorder.WriteMassTable(s, 2, 2, t, elapsed));
    recorder.EndOfSweep();
    EXPECT_EQ(ReadFile(path), std::string(kHeader) + c.lines);
    EXPECT_NEAR(elapsed, c.elapsed, 1e-12);
  }
}

TEST(RecorderNames, AutomaticNamesAndPaths) {
  const auto created = Time(2024, 1, 31, 13, 5, 7);
  EXPECT_EQ(AutomaticFileName(1234, created), "MassSpecData-01234-20240131-130507.csv");
  const std::string name = "/MassSpecData-01234-20240131-130507.csv";
  for (const char* directory : {"/data/run", "/data/run/", "/data/run\\"}) {
    EXPECT_EQ(AutomaticFilePath(directory, 1234, created), "/data/run" + name) << directory;
  }
  EXPECT_EQ(AutomaticFilePath("runs", 1234, created),
            QDir::current().absoluteFilePath("runs").toStdString() + name);
  EXPECT_EQ(TimeStampText(kStart + 12'345'678), "2024/01/31 13:05:08.234");
}

TEST(RecorderNames, HeadersNameTheFolderOnlyUnderTheHomeFolder) {
  const std::string cwd = QDir::currentPath().toStdString();
  struct Case {
    std::string path, home, expected;
  } cases[] = {
      {"/home/ann/runs/a.cfg", "/home/ann", "/home/ann/runs/a.cfg"},
      {"/home/ann/../bob/a.cfg", "/home/ann", "a.cfg"},
      {"/home/annex/a.cfg", "/home/ann", "a.cfg"},
      {"/srv/projects/secret/a.cfg", "/home/ann", "a.cfg"},
      {"/home/ann/a.cfg", "", "a.cfg"},
      {"/home/ann/a.cfg", "/", "a.cfg"},
      {"run.cfg", cwd, cwd + "/run.cfg"},
      {"", "/home/ann", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HeaderFileName(c.path, c.home), c.expected) << c.path << " in " << c.home;
  }
}

TEST_F(RecorderTest, AfterNSweepsStartsANewFileEveryNthBoundary) {
  for (unsigned n : {3u, 1u}) {
    SCOPED_TRACE(n);
    QTemporaryDir series;
    now = Time(2024, 1, 31, 13, 5, 7);
    recorder.Configure(Series(series.path().toStdString(), 3, n), 1234);
    const int sweeps = n == 3 ? 7 : 4;
    for (int i = 1; i <= sweeps; ++i) Sweep(Time(2024, 1, 31, 13, 5, 7 + i));
    recorder.Close();
    const auto files = QDir(series.path()).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), n == 3 ? 3 : 4);
    // Files of N sweeps each (the last one begun), each with one header.
    for (int f = 0; f < files.size(); ++f) {
      const std::string text = ReadFile(series.filePath(files[f]).toStdString());
      EXPECT_EQ(Count(text, "<ConfigurationData>"), 1);
      const int expected = n == 3 ? (f < 2 ? 3 : 1) : 1;
      EXPECT_EQ(SampleLines(text), 2 * expected) << files[f].toStdString();
    }
    EXPECT_EQ(files[0].toStdString(), "MassSpecData-01234-20240131-130507.csv");
  }
}

TEST_F(RecorderTest, HourAndMidnightBoundaries) {
  struct Case {
    int option;
    config::SystemTime created, boundary;
    int files;
  };
  const Case cases[] = {
      {2, Time(2024, 1, 31, 23, 59, 58), Time(2024, 2, 1, 0, 0, 1), 2},
      {2, Time(2024, 1, 31, 23, 59, 58), Time(2024, 1, 31, 23, 59, 59), 1},
      {1, Time(2024, 1, 31, 13, 5, 7), Time(2024, 1, 31, 14, 0, 0), 2},
      {1, Time(2024, 1, 31, 13, 5, 7), Time(2024, 1, 31, 13, 59, 59), 1},
      // Only the hour is compared: the same hour a day later starts nothing.
      {1, Time(2024, 1, 31, 13, 5, 7), Time(2024, 2, 1, 13, 10, 0), 1},
  };
  for (const Case& c : cases) {
    QTemporaryDir series;
    now = c.created;
    recorder.Configure(Series(series.path().toStdString(), c.option), 7);
    Sweep(c.boundary);
    recorder.WriteMassSweep(two, 0, 2, sweep);
    recorder.Close();
    EXPECT_EQ(QDir(series.path()).entryList(QDir::Files).size(), c.files)
        << c.option << " at " << c.boundary.day << " " << c.boundary.hour << ":"
        << c.boundary.minute;
  }
}

TEST_F(RecorderTest, AFileThatCannotBeOpenedIsReportedOnceAndTriedAgainAtTheNextChunk) {
  const std::string path = Path("missing/data.csv");
  recorder.Configure(OneFile(path), 1);
  const std::vector<std::string> failure = {"Failed to open data log file \"" + path + "\"",
                                            "The system cannot find the file specified."};
  EXPECT_FALSE(recorder.WriteMassSweep(two, 0, 2, sweep));
  EXPECT_EQ(traces.Messages(), failure);
  EXPECT_FALSE(recorder.Ready());
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(recorder.WriteMassSweep(two, 0, 2, sweep));
  EXPECT_EQ(traces.Messages(), failure);  // a lasting failure is not repeated per chunk

  ASSERT_TRUE(QDir(dir.path()).mkdir("missing"));
  EXPECT_TRUE(recorder.WriteMassSweep(two, 0, 2, sweep));
  EXPECT_EQ(traces.Messages().back(), "Now writing to \"" + path + "\"");
  recorder.EndOfSweep();
  EXPECT_EQ(SampleLines(ReadFile(path)), 2);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path + ".lock")));
}

TEST_F(RecorderTest, TwoWritersNeverShareAFileButAReaderCannotStopTheRecording) {
  const std::string path = Path("shared.csv");
  recorder.Configure(OneFile(path), 1);
  ASSERT_TRUE(recorder.WriteMassSweep(two, 0, 2, sweep));
  recorder.EndOfSweep();

  // Anyone who can read the file can lock it; the recording goes on regardless.
  const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::flock(reader, LOCK_EX | LOCK_NB), 0);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(recorder.WriteMassSweep(two, 0, 2, sweep));
  EXPECT_TRUE(recorder.IsOpen());

  // A second writer of ours is kept out while the first holds the file, reported once.
  traces.Since();
  DataRecorder second{nullptr, [this] { return now; }};
  second.SetHeaderSource([] { return std::string(kHeader); });
  second.Configure(OneFile(path), 1);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(second.WriteMassSweep(two, 0, 2, sweep));
  const std::vector<std::string> busy = {
      "Failed to open data log file \"" + path + "\"",
      "The process cannot access the file because it is being used by another process.",
      "Recording paused: another recording holds the lock file \"" + path +
          ".lock\"; it resumes when that recording ends"};
  EXPECT_EQ(traces.Since(), busy);
  recorder.EndOfSweep();
  EXPECT_TRUE(second.WriteMassSweep(two, 0, 2, sweep));
  EXPECT_FALSE(recorder.WriteMassSweep(two, 0, 2, sweep));
  second.Close();
  ::close(reader);
  EXPECT_EQ(SampleLines(ReadFile(path)), 2 + 3 * 2 + 2);
}

// Files the recorder must not write to: a user's own file named by a configuration from
// elsewhere, a symbolic link to one, a FIFO, a device, a folder. Each switches recording off
// with its reason in the log and in the notice to the window, and leaves the file as it was.
TEST_F(RecorderTest, ForeignFilesLinksAndSpecialFilesAreRefusedAndLeftUntouched) {
  const std::string victim = Path("bashrc");
  const std::string victimText = "alias ls='ls --color'\nexport PATH=$HOME/bin:$PATH\n";
  {
    QFile f(QString::fromStdString(victim));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(victimText.data(), static_cast<qint64>(victimText.size()));
  }
  const std::string link = Path("link.csv");
  ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
  const std::string fifo = Path("fifo.csv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = Path("folder.csv");
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.csv"));
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {victim,
       "already holds other data (it does not begin with a data file header); the file "
       "was left untouched"},
      {link, "is a symbolic link, so no data is written to it"},
      {fifo, "is not a regular file, so no data is written to it"},
      {"/dev/full", "is not a regular file, so no data is written to it"},
      {folder, "is not a regular file, so no data is written to it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    traces.Since();
    std::vector<std::string> notices;
    recorder.SetStopNotice([&](const std::string& why) { notices.push_back(why); });
    recorder.Configure(OneFile(c.path), 1);
    EXPECT_FALSE(recorder.WriteMassSweep(two, 0, 2, sweep));
    const std::string why = "Recording switched off: \"" + c.path + "\" " + c.reason;
    EXPECT_EQ(traces.Since(), std::vector<std::string>{why});
    EXPECT_EQ(notices, std::vector<std::string>{why});
    EXPECT_TRUE(recorder.Stopped());
    // Recording stays off: later chunks neither write nor report again.
    for (int i = 0; i < 3; ++i) recorder.WriteMassSweep(two, 0, 2, sweep);
    recorder.SweepBoundary();
    recorder.WriteMassSweep(two, 0, 2, sweep);
    EXPECT_TRUE(traces.Since().empty());
    EXPECT_EQ(ReadFile(victim), victimText);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(c.path + ".lock")));
  }
  // Other settings start recording again.
  const std::string fresh = Path("fresh.csv");
  recorder.Configure(OneFile(fresh), 1);
  EXPECT_TRUE(recorder.WriteMassSweep(two, 0, 2, sweep));
  EXPECT_FALSE(recorder.Stopped());
  recorder.EndOfSweep();
  EXPECT_EQ(SampleLines(ReadFile(fresh)), 2);
}

TEST_F(RecorderTest, NewEmptyAndOwnDataFilesAreAppendedTo) {
  const std::string empty = Path("empty.csv");
  const std::string own = Path("own.csv");
  {
    QFile e(QString::fromStdString(empty));
    ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    QFile o(QString::fromStdString(own));
    ASSERT_TRUE(o.open(QIODevice::WriteOnly));
    o.write(kHeader);
    o.write("2024/01/31 13:05:07.000,    1.000,   1.0000e-09,\r\n");
  }
  for (const std::string& path : {Path("new.csv"), empty, own}) {
    SCOPED_TRACE(path);
    const std::string before = ReadFile(path) == "<missing>" ? "" : ReadFile(path);
    recorder.Configure(OneFile(path), 1);
    EXPECT_TRUE(recorder.WriteMassSweep(two, 0, 2, sweep));
    recorder.EndOfSweep();
    const std::string after = ReadFile(path);
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_EQ(SampleLines(after.substr(before.size())), 2);
    EXPECT_FALSE(recorder.Stopped());
  }
  // The real header's first lines are what marks a data file.
  EXPECT_EQ(DataFileStart("<?xml version=\"1.0\" encoding=\"us-ascii\"?>\r\n<ConfigurationData>\r\n"
                          "<ScanParameters/>\r\n</ConfigurationData>\r\n"),
            "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\r\n<ConfigurationData>");
}

TEST_F(RecorderTest, AFilePlantedUnderTheNextAutomaticNameIsRefused) {
  QTemporaryDir series;
  const std::string planted =
      series.filePath("MassSpecData-01234-20240131-130508.csv").toStdString();
  ASSERT_EQ(::symlink(Path("victim").c_str(), planted.c_str()), 0);
  recorder.Configure(Series(series.path().toStdString(), 0), 1234);
  Sweep(Time(2024, 1, 31, 13, 5, 8));  // the first file; the next one is due at 13:05:08
  EXPECT_FALSE(recorder.WriteMassSweep(two, 0, 2, sweep));
  EXPECT_TRUE(recorder.Stopped());
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Path("victim"))));
  EXPECT_EQ(traces.Messages().back(), "Recording switched off: \"" + planted +
                                          "\" is a symbolic link, so no data is "
                                          "written to it");
}

// Between two opens of a recording another user swaps the file for a link into someone else's
// file, or for another file: the reopen finds a different file and recording stops.
TEST_F(RecorderTest, AFileSwappedBetweenWritesStopsTheRecording) {
  const std::string victim = Path("victim.txt");
  for (bool viaLink : {true, false}) {
    SCOPED_TRACE(viaLink);
    {
      QFile f(QString::fromStdString(victim));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write("precious\n");
    }
    const std::string path = Path(viaLink ? "swapped-link.csv" : "swapped-file.csv");
    recorder.Configure(OneFile(path), 1);
    ASSERT_TRUE(recorder.WriteMassSweep(two, 0, 2, sweep));
    recorder.EndOfSweep();
    // The replacement is made beside the file and renamed over it.
    const std::string replacement = path + ".new";
    if (viaLink) {
      ASSERT_EQ(::symlink(victim.c_str(), replacement.c_str()), 0);
    } else {
      QFile f(QString::fromStdString(replacement));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(kHeader);  // even a file that looks like ours is not the one recording began in
    }
    ASSERT_EQ(::rename(replacement.c_str(), path.c_str()), 0);
    const std::string before = ReadFile(path);
    EXPECT_FALSE(recorder.WriteMassSweep(two, 0, 2, sweep));
    EXPECT_TRUE(recorder.Stopped());
    EXPECT_EQ(ReadFile(victim), "precious\n");
    EXPECT_EQ(ReadFile(path), before);
    const std::string reason = viaLink ? "is a symbolic link, so no data is written to it"
                                       : "is no longer the file recording began in (it was "
                                         "removed or replaced)";
    EXPECT_EQ(traces.Messages().back(), "Recording switched off: \"" + path + "\" " + reason);
  }
}

TEST_F(RecorderTest, SwitchingRecordingOffAndOnWritesANewHeaderToTheSameFile) {
  const std::string path = Path("one.csv");
  auto settings = OneFile(path);
  recorder.Configure(settings, 1);
  recorder.WriteMassSweep(two, 0, 2, sweep);
  settings.FileRecordingOn = 0;
  recorder.Close();  // as the document does before configuring with recording off
  recorder.Configure(settings, 1);
  EXPECT_FALSE(recorder.IsOpen());
  EXPECT_TRUE(recorder.WriteMassSweep(two, 0, 2, sweep));  // nothing is written while off
  settings.FileRecordingOn = 1;
  recorder.Configure(settings, 1);
  recorder.WriteMassSweep(two, 0, 2, sweep);
  recorder.MarkHeaderNeeded();  // an applied configuration change
  recorder.WriteMassSweep(two, 0, 2, sweep);
  recorder.EndOfSweep();
  const std::string text = ReadFile(path);
  EXPECT_EQ(Count(text, "<ConfigurationData>"), 3);
  EXPECT_EQ(SampleLines(text), 6);
}

TEST_F(RecorderTest, TheFileIsClosedAfterTenChunksAndReopenedForAppending) {
  const std::string path = Path("ten.csv");
  recorder.Configure(OneFile(path), 1);
  for (int i = 0; i < 9; ++i) recorder.WriteMassSweep(two, 0, 2, sweep);
  EXPECT_TRUE(recorder.IsOpen());
  recorder.WriteMassSweep(two, 0, 2, sweep);
  EXPECT_FALSE(recorder.IsOpen());
  recorder.WriteMassSweep(two, 0, 2, sweep);
  EXPECT_TRUE(recorder.IsOpen());
  recorder.EndOfSweep();
  const std::string text = ReadFile(path);
  EXPECT_EQ(Count(text, "<ConfigurationData>"), 1);
  EXPECT_EQ(SampleLines(text), 22);
}

// A full file system takes part of a chunk: the recorder keeps whole lines only, the earlier
// lines stay as they were, and recording goes on once there is room again.
void FillAndRecover(DataRecorder& recorder, const std::string& path, const SampleArray& chunk,
                    const MassSweepTiming& timing, const std::function<void(bool full)>& space) {
  ASSERT_TRUE(recorder.WriteMassSweep(chunk, 0, 3, timing));
  recorder.EndOfSweep();
  const std::string before = ReadFile(path);
  ASSERT_EQ(SampleLines(before), 3);
  space(true);
  constexpr int kChunks = 100;  // more than the last page of a file system can still take
  for (int i = 0; i < kChunks; ++i) EXPECT_TRUE(recorder.WriteMassSweep(chunk, 0, 3, timing));
  recorder.EndOfSweep();
  const std::string full = ReadFile(path);
  EXPECT_EQ(full.substr(0, before.size()), before);
  const int kept = SampleLines(full);
  EXPECT_LT(kept, 3 + 3 * kChunks);
  space(false);
  EXPECT_TRUE(recorder.WriteMassSweep(chunk, 0, 3, timing));
  recorder.EndOfSweep();
  EXPECT_EQ(SampleLines(ReadFile(path)), kept + 3);
}

TEST_F(RecorderTest, AFullFileSizeLimitKeepsWholeLinesAndRecordingResumes) {
  const std::string path = Path("limit.csv");
  recorder.Configure(OneFile(path), 1);
  const SampleArray chunk = Samples({1e-9f, 2e-9f, 3e-9f});
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  FillAndRecover(recorder, path, chunk, sweep, [&](bool full) {
    rlimit limit = saved;
    // Room for one line and a half more than the file holds now.
    if (full)
      limit.rlim_cur = static_cast<rlim_t>(QFileInfo(QString::fromStdString(path)).size() + 75);
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
}

TEST_F(RecorderTest, ASmallTmpfsRunsFullAndRecordingResumesWhenSpaceReturns) {
  QTemporaryDir mountPoint;
  const std::string where = mountPoint.path().toStdString();
  if (::mount("tmpfs", where.c_str(), "tmpfs", 0, "size=16k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  const std::string path = where + "/data.csv";
  const std::string filler = where + "/filler";
  recorder.Configure(OneFile(path), 1);
  const SampleArray chunk = Samples({1e-9f, 2e-9f, 3e-9f});
  FillAndRecover(recorder, path, chunk, sweep, [&](bool full) {
    if (!full) {
      ::unlink(filler.c_str());
      return;
    }
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string block(512, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {  // the last bytes of a partly used block
    }
    ::close(fd);
  });
  recorder.Close();
  ::umount2(where.c_str(), MNT_DETACH);
}

TEST_F(RecorderTest, AnUnconfiguredRecorderWritesNothingAndReportsTheChunkHandled) {
  auto settings = OneFile("");
  recorder.Configure(settings, 1);  // one file without a name
  EXPECT_FALSE(recorder.Configured());
  EXPECT_TRUE(recorder.WriteMassSweep(two, 0, 2, sweep));
  settings.FileName = Path("x.csv");
  settings.Present = 0;
  recorder.Configure(settings, 1);
  EXPECT_TRUE(recorder.WriteMassSweep(two, 0, 2, sweep));
  EXPECT_TRUE(Files().empty());
  EXPECT_TRUE(traces.Messages().empty());
}

// A configuration from elsewhere names a file the user's shell or desktop reads: a start-up file
// of the shell in the home folder, given relative or absolute, a folder of desktop autostart
// entries, a link that leads into a hidden folder. Nothing is created there and the reason says
// what the rule is.
TEST_F(RecorderTest, HiddenFilesAndFoldersOfTheHomeFolderAreNeverWrittenTo) {
  const QString home = dir.filePath("home");
  ASSERT_TRUE(QDir().mkpath(home + "/.config/autostart"));
  ASSERT_TRUE(QDir().mkpath(home + "/runs"));
  ASSERT_EQ(
      ::symlink((home + "/.config").toUtf8().constData(), (home + "/data").toUtf8().constData()),
      0);
  recorder.SetHomeFolder(home.toStdString());
  const std::string h = home.toStdString();
  struct Case {
    config::LogFileParameters settings;
    std::string base, refused;
  } cases[] = {
      {OneFile(".bash_aliases"), h, h + "/.bash_aliases"},
      {OneFile(".bash_aliases"), "", h + "/.bash_aliases"},
      {OneFile("../.zshenv"), h + "/runs", h + "/.zshenv"},
      {OneFile(h + "/.bash_profile"), "", h + "/.bash_profile"},
      {OneFile(h + "/.config/autostart/run.csv"), "", h + "/.config/autostart/run.csv"},
      {OneFile(h + "/data/run.csv"), "", h + "/data/run.csv"},
      {Series(".config/autostart", 0), h,
       h + "/.config/autostart/MassSpecData-00001-20240131-130507.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    traces.Since();
    recorder.Configure(c.settings, 1, c.base);
    EXPECT_FALSE(recorder.WriteMassSweep(two, 0, 2, sweep));
    EXPECT_TRUE(recorder.Stopped());
    EXPECT_EQ(traces.Since(),
              std::vector<std::string>{
                  "Recording switched off: \"" + c.refused +
                  "\" is hidden in the home folder (a name on its way there begins with a dot, "
                  "where shells and desktops keep what they run), so no data is written to it; "
                  "choose a data file elsewhere"});
    for (const char* made : {"/.bash_aliases", "/.bash_aliases.csv", "/.zshenv", "/.zshenv.csv",
                             "/.bash_profile", "/.bash_profile.csv"}) {
      EXPECT_FALSE(QFileInfo::exists(home + made)) << made;
    }
    EXPECT_TRUE(QDir(home + "/.config/autostart").isEmpty());
    recorder.Configure(Series(dir.path().toStdString(), 0), 2);  // a change of settings
  }
}

// Relative names lie in the configuration's folder whatever the working directory; a file the
// recorder creates ends in ".csv", an existing data file is appended to under its own name.
TEST_F(RecorderTest, RelativeNamesLieInTheConfigurationsFolderAndNewFilesEndInCsv) {
  const QString base = dir.filePath("config");
  ASSERT_TRUE(QDir().mkpath(base));
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  {
    QFile own(base + "/older.dat");
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write(kHeader);
    own.write("2024/01/31 13:05:07.000,    1.000,   1.0000e-09,\r\n");
  }
  struct Case {
    std::string name, written;
  } cases[] = {
      {"run.csv", "/run.csv"},
      {"notes", "/notes.csv"},
      {"sub/../plain.txt", "/plain.txt.csv"},
      {"older.dat", "/older.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder.Configure(OneFile(c.name), 1, base.toStdString());
    EXPECT_TRUE(recorder.WriteMassSweep(two, 0, 2, sweep));
    recorder.EndOfSweep();
    EXPECT_EQ(recorder.CurrentPath(), base.toStdString() + c.written);
    EXPECT_GE(SampleLines(ReadFile(base.toStdString() + c.written)), 2);
  }
  EXPECT_FALSE(QFileInfo::exists(base + "/notes"));
  EXPECT_FALSE(QFileInfo::exists(base + "/plain.txt"));
  EXPECT_TRUE(Files().empty());  // nothing in the working directory
  ASSERT_TRUE(QDir::setCurrent(before));
}

// A configuration file begins as a data file's header does; recording into one would bury it
// under sample lines.
TEST_F(RecorderTest, AConfigurationFileIsNotTakenForADataFile) {
  const std::string cfg = Path("sn1234.cfg");
  const std::string text = std::string(kHeader);
  {
    QFile f(QString::fromStdString(cfg));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
  }
  recorder.Configure(OneFile(cfg), 1);
  EXPECT_FALSE(recorder.WriteMassSweep(two, 0, 2, sweep));
  EXPECT_TRUE(recorder.Stopped());
  EXPECT_EQ(ReadFile(cfg), text);
}

// Another user who can read the data must not be able to hold its lock; a lock file another user
// made is not used, and the reason names it.
TEST_F(RecorderTest, TheLockFileIsTheOwnersAloneAndAForeignOneStopsTheRecording) {
  const std::string path = Path("locked.csv");
  recorder.Configure(OneFile(path), 1);
  ASSERT_TRUE(recorder.WriteMassSweep(two, 0, 2, sweep));
  struct stat st {};
  ASSERT_EQ(::stat((path + ".lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  recorder.EndOfSweep();

  if (::geteuid() != 0) GTEST_SKIP() << "a lock file of another user needs root to make";
  const std::string other = Path("other.csv");
  const int planted = ::open((other + ".lock").c_str(), O_RDWR | O_CREAT, 0666);
  ASSERT_GE(planted, 0);
  ASSERT_EQ(::fchown(planted, 65534, 65534), 0);
  ::close(planted);
  traces.Since();
  recorder.Configure(OneFile(other), 1);
  EXPECT_FALSE(recorder.WriteMassSweep(two, 0, 2, sweep));
  EXPECT_TRUE(recorder.Stopped());
  const auto messages = traces.Since();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(
      messages[0].rfind(
          "Recording switched off: the lock file \"" + other + ".lock\" belongs to the user ", 0),
      0u)
      << messages[0];
  for (int i = 0; i < 3; ++i) recorder.WriteMassSweep(two, 0, 2, sweep);
  EXPECT_TRUE(traces.Since().empty());
}

}  // namespace
}  // namespace ostrimo::data
