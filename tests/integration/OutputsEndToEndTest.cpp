// SPDX-License-Identifier: GPL-3.0-or-later
// The headless instrument with its outputs against the simulated controller: the data file
// holds what the controller measured, a stream client sees every sweep, and a data file on a
// full device does not stop the measurement, nor do a full file system and a client that never
// reads slow the cycle down.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "app/HeadlessRunner.h"
#include "config/SensorConfiguration.h"
#include "data/StreamClient.h"
#include "data/XmlStreamServer.h"
#include "device/DeviceCommand.h"
#include "device/DevicePacket.h"
#include "platform/Endian.h"
#include "platform/Format.h"
#include "sim/PtyServer.h"
#include "sim/SimulatedInstrument.h"
#include "support/EventLoop.h"
#include "support/TraceCapture.h"

namespace ostrimo {
namespace {

using device::DeviceCommand;

// The simulated controller, keeping every sample word it sends and, if asked, holding each
// sweep or each chunk of data back until something is ready.
class RecordingInstrument : public sim::SimulatedInstrument {
 public:
  // Unpaced: the line, not the head's scan time, sets the pace these tests measure.
  RecordingInstrument() : SimulatedInstrument(sim::Pacing::Unpaced) {}
  std::function<void()> beforeSweep;  // runs on the simulator's thread
  std::function<void()> beforeData;   // likewise, before each chunk is read out

  std::vector<std::uint32_t> Words() {
    std::lock_guard guard(mutex_);
    return words_;
  }

 protected:
  std::vector<std::uint8_t> Answer(const device::FrameView& request) override {
    const auto command = static_cast<DeviceCommand>(request.Command());
    if (command == DeviceCommand::start_sweep && beforeSweep) beforeSweep();
    if (command == DeviceCommand::read_sweep_data && beforeData) beforeData();
    auto reply = SimulatedInstrument::Answer(request);
    if (command == DeviceCommand::read_sweep_data) {
      std::lock_guard guard(mutex_);
      for (std::uint32_t k = 0; k < request.P2(); ++k) {
        words_.push_back(platform::ReadU32(reply.data() + device::offset::payload + 4 * k));
      }
    }
    return reply;
  }

 private:
  std::mutex mutex_;
  std::vector<std::uint32_t> words_;
};

// The value the application must show for a sample word of examples/mass-sweep.cfg: a partial
// ion current in Torr (PartialSensitivity 1e-4, PartialIntegratingCap 3 pF, no multiplier), a
// negative current shown as 0 on its logarithmic axis.
float Expected(std::uint32_t word) {
  const double v = std::bit_cast<float>(word & ~7u);
  double current = 0;
  switch (word & 7u) {
    case 0:
      current = v * 3.0 * -1.757861957581561e-14;
      break;
    case 1:
      current = v * -1e-6;
      break;
    default:
      ADD_FAILURE() << "unexpected tag in " << word;
      break;
  }
  if (!(current >= 0)) current = 0;
  return static_cast<float>(current / 1e-4);
}

void ExpectClose(double actual, float expected, double relative, const std::string& where) {
  EXPECT_NEAR(actual, expected, std::abs(static_cast<double>(expected)) * relative + 1e-30)
      << where;
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
    auto owned = std::make_unique<RecordingInstrument>();
    instrument = owned.get();
    pty = std::make_unique<sim::PtyServer>(std::move(owned));
    std::string error;
    ASSERT_TRUE(pty->Start(&error)) << error;
  }

  // examples/mass-sweep.cfg recording to dataFile and streaming as "e2e"; edit changes it more.
  std::string Configuration(const std::string& dataFile,
                            const std::function<void(QByteArray&)>& edit = {}) {
    QFile in(OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg");
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray text = in.readAll();
    text.replace("NamedPort=\"ostrimo\"", "NamedPort=\"e2e\"");
    text.replace("FileName=\"\"", "FileName=\"" + QByteArray::fromStdString(dataFile) + "\"");
    text.replace("FileRecordingOn=\"0\"", "FileRecordingOn=\"1\"");
    text.replace("<LogFileParameters\r\n      Mode=\"0\"",
                 "<LogFileParameters\r\n      Mode=\"1\"");
    if (edit) edit(text);
    const QString path = dir.filePath("run.cfg");
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
    return path.toStdString();
  }

  // Runs sweeps sweeps headless; the exit code, or -1 when the run did not end.
  int Run(const std::string& configuration, long sweeps) {
    app::HeadlessOptions options;
    options.configFile = configuration;
    options.port = pty->SlavePath();
    options.sweeps = sweeps;
    app::HeadlessRunner runner(options);
    std::string error;
    EXPECT_TRUE(runner.Load(&error)) << error;
    bool finished = false;
    int code = -1;
    QObject::connect(&runner, &app::HeadlessRunner::Finished, [&](int c) {
      finished = true;
      code = c;
    });
    runner.Start();
    EXPECT_TRUE(test::WaitFor([&] { return finished; }, 120000));
    return code;
  }

  QTemporaryDir dir;
  test::TraceCapture traces;
  RecordingInstrument* instrument = nullptr;
  std::unique_ptr<sim::PtyServer> pty;
};

TEST_F(EndToEnd, TheDataFileAndTheStreamHoldWhatTheControllerMeasured) {
  const std::string csv = dir.filePath("data.csv").toStdString();
  const std::string configuration = Configuration(csv);

  // The client attaches as soon as the stream exists; the first sweep waits for it.
  test::StreamClient client;
  std::atomic<bool> attached{false};
  std::thread attach([&] {
    if (!client.Connect(data::StreamSocketPath("e2e"), 60000)) return;
    if (client.ReadExactly(std::string(test::kDeclaration).size()) != test::kDeclaration) return;
    client.StartReading();
    attached = true;
  });
  instrument->beforeSweep = [&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!attached && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  // The stream drops whole chunks while more than 1000 writes wait, which an unthrottled
  // controller reaches whenever the stream's writer thread gets little processor time. A real
  // controller is far slower; here each chunk waits until the client holds every sample sent
  // before it, so what arrives shows what the stream does with a client that keeps up.
  instrument->beforeData = [&] {
    if (!attached) return;
    const int sent = static_cast<int>(instrument->Words().size());
    client.WaitFor([&](const std::string& t) { return test::CountOf(t, "<Sample ") >= sent; },
                   10000);
  };
  EXPECT_EQ(Run(configuration, 5), 0);
  attach.join();
  ASSERT_TRUE(attached);
  ASSERT_TRUE(client.WaitFor([&](const std::string&) { return client.Ended(); }, 10000));
  pty->Stop();

  const auto words = instrument->Words();
  ASSERT_EQ(words.size(), 5000u);  // 5 sweeps of 1000 points
  // The filament has not lit yet: the values are the electrometer's noise, half of them shown.
  EXPECT_GT(std::count_if(words.begin(), words.end(), [](auto w) { return Expected(w) > 0; }),
            1000);

  // The data file: one header, then one line per sample received.
  QFile file(QString::fromStdString(csv));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string text = file.readAll().toStdString();
  EXPECT_EQ(test::CountOf(text, "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\r\n"), 1);
  const auto body = text.find("</ConfigurationData>\r\n");
  ASSERT_NE(body, std::string::npos);
  std::size_t at = body + 22;
  std::size_t line = 0;
  while (at < text.size()) {
    const auto end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string l = text.substr(at, end - at);
    at = end + 2;
    ASSERT_LT(line, words.size());
    // "YYYY/MM/DD hh:mm:ss.mmm,    m.mmm,   v.vvvve-xx,"
    ASSERT_EQ(l.size(), 48u) << l;
    const double mass = std::stod(l.substr(25, 8));
    const double value = std::stod(l.substr(34, 13));
    const std::string where = "line " + std::to_string(line) + ": " + l;
    EXPECT_NEAR(mass, 0.6 + static_cast<double>(line % 1000) / 10, 5e-4) << where;
    ExpectClose(value, Expected(words[line]), 6e-5, where);
    ++line;
  }
  EXPECT_EQ(line, words.size());

  // The stream: five whole sweeps from their first sample.
  const auto elements = test::Elements(client.Text());
  ASSERT_EQ(elements.size(), 5u);
  for (std::size_t e = 0; e < elements.size(); ++e) {
    EXPECT_EQ(elements[e].sample, 0);
    ASSERT_EQ(elements[e].values.size(), 1000u);
    for (std::size_t j = 0; j < 1000; ++j) {
      ExpectClose(elements[e].values[j], Expected(words[e * 1000 + j]), 1e-5,
                  "sweep " + std::to_string(e) + " sample " + std::to_string(j));
    }
  }
  EXPECT_EQ(traces.Count("Now writing to \"" + csv + "\""), 1);
}

TEST_F(EndToEnd, ADataFileOnADeviceIsRefusedAndTheMeasurementGoesOn) {
  EXPECT_EQ(Run(Configuration("/dev/full"), 5), 0);
  EXPECT_EQ(instrument->Words().size(), 5000u);
  EXPECT_EQ(traces.Count("Recording switched off: \"/dev/full\" is not a regular file, so no "
                         "data is written to it"),
            1);
  EXPECT_EQ(traces.CountPrefix("Now writing to"), 0);
}

// "After N sweeps" through the real cycle: with N = 2, five sweeps make three files of two, two
// and one sweep, each headed by the configuration as gathered, naming the file loaded.
TEST_F(EndToEnd, ANewFileEveryTwoSweepsThroughTheCycle) {
  const QString series = dir.filePath("series");
  ASSERT_TRUE(QDir().mkpath(series));
  qputenv("HOME", dir.path().toUtf8());
  const std::string configuration = Configuration("", [&](QByteArray& text) {
    text.replace("Mode=\"1\"", "Mode=\"2\"");
    text.replace("DirectoryName=\"\"", "DirectoryName=\"" + series.toUtf8() + "\"");
    text.replace("CreationOption=\"0\"", "CreationOption=\"3\"");
    text.replace("NSweeps=\"1\"", "NSweeps=\"2\"");
  });
  const config::SystemTime before = config::SystemTime::LocalNow();
  EXPECT_EQ(Run(configuration, 5), 0);
  ASSERT_EQ(instrument->Words().size(), 5000u);

  // Files started within one second share a name and follow each other in it: what counts is
  // the order of the headers and the lines after each.
  std::vector<std::size_t> linesPerHeader;
  std::vector<std::string> headers;
  const QStringList files = QDir(series).entryList({"*.csv"}, QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty());
  for (const QString& name : files) {
    QFile f(QDir(series).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string text = f.readAll().toStdString();
    ASSERT_EQ(text.rfind("<?xml", 0), 0u) << name.toStdString();
    for (std::size_t at = 0; at < text.size();) {
      const auto end = text.find("</ConfigurationData>\r\n", at);
      ASSERT_NE(end, std::string::npos);
      headers.push_back(text.substr(at, end - at));
      at = end + 22;
      const auto next = std::min(text.find("<?xml", at), text.size());
      linesPerHeader.push_back(static_cast<std::size_t>(std::count(
          text.begin() + static_cast<long>(at), text.begin() + static_cast<long>(next), '\n')));
      at = next;
    }
  }
  EXPECT_EQ(linesPerHeader, (std::vector<std::size_t>{2000, 2000, 1000}));
  const std::string loaded =
      QFileInfo(QString::fromStdString(configuration)).absoluteFilePath().toStdString();
  for (const std::string& header : headers) {
    EXPECT_NE(header.find("Filename=\"" + loaded + "\""), std::string::npos) << header;
    EXPECT_EQ(header.find("TimeStamp=\"00000000"), std::string::npos) << header;
    EXPECT_EQ(header.find("DateTime=\"\""), std::string::npos) << header;
    EXPECT_NE(header.find(platform::Format("TimeStamp=\"%04x%04x", before.year, before.month)),
              std::string::npos)
        << header;
  }
}

// Each sweep's Data element reaches the stream client closed before the controller is asked for
// the next sweep: the next sweep is held back until the client has it.
TEST_F(EndToEnd, TheClientSeesEachSweepClosedBeforeTheNextOneStarts) {
  const std::string configuration = Configuration(dir.filePath("data.csv").toStdString());
  test::StreamClient client;
  std::atomic<bool> attached{false};
  std::thread attach([&] {
    if (!client.Connect(data::StreamSocketPath("e2e"), 60000)) return;
    if (client.ReadExactly(std::string(test::kDeclaration).size()) != test::kDeclaration) return;
    client.StartReading();
    attached = true;
  });
  int started = 0;
  std::vector<int> closedAtStart;
  instrument->beforeSweep = [&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!attached && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Every sweep before this one must have arrived closed; a late end never arrives while the
    // sweep is held, so a bounded wait tells the two apart.
    const int ended = started++;
    client.WaitFor(
        [&](const std::string& t) {
          return static_cast<int>(test::CountOf(t, "</Data>")) >= ended;
        },
        3000);
    closedAtStart.push_back(static_cast<int>(test::CountOf(client.Text(), "</Data>")));
  };
  EXPECT_EQ(Run(configuration, 4), 0);
  attach.join();
  ASSERT_TRUE(attached);
  EXPECT_EQ(closedAtStart, (std::vector<int>{0, 1, 2, 3}));
}

// A file system of 64 KiB mounted over a folder and filled to the last block, taken down again
// at the end. Mounting needs root (as in CI).
class FullFileSystem {
 public:
  explicit FullFileSystem(const QString& folder) : folder_(folder.toStdString()) {
    QDir().mkpath(folder);
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=64k") == 0;
    if (!mounted_) return;
    QFile filler(folder + "/filler");
    if (filler.open(QIODevice::WriteOnly)) {
      const QByteArray block(4096, 'x');
      while (filler.write(block) == block.size() && filler.flush()) {
      }
    }
  }
  ~FullFileSystem() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  FullFileSystem(const FullFileSystem&) = delete;
  FullFileSystem& operator=(const FullFileSystem&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

class PacedEndToEnd : public EndToEnd {
 protected:
  // The share of the line's time spent on bytes between the start of the second sweep and the
  // start of the last of sweeps sweeps, with the line paced at 115200 baud.
  double LineUtilisation(const std::string& configuration, int sweeps) {
    pty->SetPacing(115200);
    int started = 0;
    double line0 = 0, line1 = 0;
    std::chrono::steady_clock::time_point t0, t1;
    instrument->beforeSweep = [&] {
      ++started;
      if (started == 2) {
        t0 = std::chrono::steady_clock::now();
        line0 = pty->LineSeconds();
      } else if (started == sweeps) {
        t1 = std::chrono::steady_clock::now();
        line1 = pty->LineSeconds();
      }
    };
    EXPECT_EQ(Run(configuration, sweeps), 0);
    instrument->beforeSweep = {};
    const double wall = std::chrono::duration<double>(t1 - t0).count();
    return wall > 0 ? 100.0 * (line1 - line0) / wall : 0.0;
  }
};

TEST_F(PacedEndToEnd, AFullFileSystemAndAClientThatNeverReadsLeaveTheLineAsBusyAsWithout) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting the full file system needs root";
  FullFileSystem full(dir.filePath("full"));
  if (!full.Mounted()) GTEST_SKIP() << "no tmpfs could be mounted here";
  constexpr int kSweeps = 5;

  const double without = LineUtilisation(
      Configuration("",
                    [](QByteArray& text) {
                      text.replace("NamedPort=\"e2e\"", "NamedPort=\"\"");
                      text.replace("FileRecordingOn=\"1\"", "FileRecordingOn=\"0\"");
                    }),
      kSweeps);

  const std::string csv = dir.filePath("full/data.csv").toStdString();
  test::StreamClient client;
  std::thread attach([&] { client.Connect(data::StreamSocketPath("e2e"), 60000, 4096); });
  const double with = LineUtilisation(Configuration(csv), kSweeps);
  attach.join();

  std::printf("line utilisation: %.1f %% without, %.1f %% with the full disk and stalled client\n",
              without, with);
  EXPECT_GT(without, 50.0);
  EXPECT_NEAR(with, without, 2.0);
  // The recording met the full file system and the stream its stalled client.
  QFile file(QString::fromStdString(csv));
  ASSERT_TRUE(file.exists());
  EXPECT_EQ(file.size(), 0);
  EXPECT_GE(traces.Count("XML client slow to respond, started discarding packets"), 1);
}

}  // namespace
}  // namespace ostrimo
