// SPDX-License-Identifier: GPL-3.0-or-later
// The ostrimo program publishing to a real mosquitto broker while it measures the simulated
// controller: what a subscriber sees matches the data file, retained topics reach late
// subscribers and come back after a broker restart, the Last Will stands in for a killed
// program, refusals are said in the log without stopping the measurement, and a broker that
// stops reading leaves the serial line as busy as without publishing.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <numeric>
#include <optional>
#include <thread>

#include "app/HeadlessRunner.h"
#include "device/DeviceCommand.h"
#include "instrument/SensorSession.h"
#include "publish/Broker.h"
#include "publish/MqttPublisher.h"
#include "publish/Payloads.h"
#include "publish/PublishSettings.h"
#include "sim/PtyServer.h"
#include "sim/SimulatedInstrument.h"
#include "support/EventLoop.h"
#include "support/TraceCapture.h"

namespace ostrimo {
namespace {

using test::Broker;
using test::Subscriber;

// The simulated controller's serial number names the instrument.
const std::string kRoot = "ostrimo/v1/lab/sn1234/";

// A payload that is not a JSON object gives an empty object here, so its fields read as 0 or as
// empty text. A malformed message therefore fails the comparison that follows instead of stopping
// the program.
QJsonObject Json(const std::string& text) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// An example recording into dataFile, without an XML stream; edit changes it more.
QString Configuration(const QTemporaryDir& dir, const QString& dataFile,
                      const QString& example = "mass-sweep",
                      const std::function<void(QByteArray&)>& edit = {}) {
  QFile in(OSTRIMO_SOURCE_DIR "/examples/" + example + ".cfg");
  EXPECT_TRUE(in.open(QIODevice::ReadOnly));
  QByteArray text = in.readAll();
  // The edit sees the example as it stands on disk, before the replacements below, so it has to
  // search for the example's own values, such as FileRecordingOn="0". A replacement that finds no
  // match changes nothing and reports nothing.
  if (edit) edit(text);
  text.replace("NamedPort=\"ostrimo\"", "NamedPort=\"\"");
  text.replace("FileName=\"\"", "FileName=\"" + dataFile.toUtf8() + "\"");
  text.replace("FileRecordingOn=\"0\"", "FileRecordingOn=\"1\"");
  // The pattern spans the CRLF line end and the indentation, so only the Mode of LogFileParameters
  // changes and other elements with a Mode of 0 stay as they are.
  text.replace("<LogFileParameters\r\n      Mode=\"0\"", "<LogFileParameters\r\n      Mode=\"1\"");
  // The name is fixed, so a second call with the same directory overwrites the first
  // configuration.
  const QString path = dir.filePath("run.cfg");
  QFile out(path);
  EXPECT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(text);
  return path;
}

// The headless program against its built-in simulated controller.
class Program {
 public:
  // Without a configuration, the constructor writes the default mass sweep into dir itself. The
  // directory has to outlive the program, which keeps its settings, log and data there, so the
  // tests declare it first.
  Program(const QTemporaryDir& dir, QStringList args, const QString& configuration = {}) {
    auto env = QProcessEnvironment::systemEnvironment();
    // The settings folder lies in the test's directory, which keeps the settings of whoever runs
    // the tests out of the result.
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("OSTRIMO_SIM_UNPACED", "1");
    process_.setProcessEnvironment(env);
    // With the standard error in a file, Log can read everything said so far while the program
    // still runs. Standard output stays on the pipe that Out reads.
    process_.setStandardErrorFile(dir.filePath("log.txt"));
    logFile_ = dir.filePath("log.txt");
    process_.start(OSTRIMO_BINARY, QStringList{"--headless", "--config",
                                               configuration.isEmpty()
                                                   ? Configuration(dir, dir.filePath("data.csv"))
                                                   : configuration,
                                               "--simulate"} +
                                       args);
    EXPECT_TRUE(process_.waitForStarted());
  }
  // A failed ASSERT leaves the test at once, perhaps with the program still measuring. It is
  // killed here, before the broker and the directory declared ahead of it go away.
  ~Program() {
    if (process_.state() != QProcess::NotRunning) Kill();
  }
  // The exit code once it ended, -1 when it did not within ms.
  int Wait(int ms = 120000) {
    // A timeout gives -1 and an end by a signal gives -2, so neither can pass for the expected 0.
    // After a timeout the program is still running.
    if (!process_.waitForFinished(ms)) return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -2;
  }
  // SIGTERM lets the program shut down by itself and return an exit code. SIGKILL below cannot be
  // caught, so the program gets no chance to say goodbye to the broker.
  void Terminate() { ::kill(static_cast<pid_t>(process_.processId()), SIGTERM); }
  void Kill() {
    ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
    // Waiting collects the ended process and sets the state to NotRunning, so the destructor does
    // not signal it a second time.
    process_.waitForFinished();
  }
  // Reading takes the output off the pipe: a second call returns only what was written since the
  // first.
  QString Out() { return QString::fromUtf8(process_.readAllStandardOutput()); }
  std::string Log() const {
    QFile f(logFile_);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
  }

 private:
  QProcess process_;
  QString logFile_;
};

// The site has to be the one in kRoot, otherwise the subscribers listen on topics that are never
// published.
QStringList Mqtt(const Broker& broker) {
  return {"--mqtt", QString::fromStdString(broker.Url()), "--mqtt-site", "lab"};
}

// The data file's lines after its header: mass and value of each.
std::vector<std::pair<double, double>> DataLines(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string text = file.readAll().toStdString();
  std::vector<std::pair<double, double>> lines;
  const auto body = text.find("</ConfigurationData>\r\n");
  EXPECT_NE(body, std::string::npos);
  // The end tag is 20 characters long and its CRLF makes 22, so the search starts at the first
  // character of the first data line.
  for (std::size_t at = body + 22; at < text.size();) {
    const auto end = text.find("\r\n", at);
    // A last line without its line end is left out. The callers compare the number of lines, so a
    // cut line shows up there.
    if (end == std::string::npos) break;
    // The commas stand at positions 23, 33 and 47 of a 48-character line, which puts the mass in
    // the 8 characters from 25 and the value in the 13 from 34.
    const std::string l = text.substr(at, end - at);
    at = end + 2;
    // "YYYY/MM/DD hh:mm:ss.mmm,    m.mmm,   v.vvvve-xx,"
    if (l.size() == 48) lines.emplace_back(std::stod(l.substr(25, 8)), std::stod(l.substr(34, 13)));
  }
  return lines;
}

// QoS 1 may deliver an event more than once, so repeats are dropped while the order of first
// arrival is kept. Arrivals 1, 2, 2, 3 give 1, 2, 3, but 1, 3, 2 stays as it is and fails against
// a rising sequence.
std::vector<qint64> EventNumbers(Subscriber& sub) {
  std::vector<qint64> seen;
  for (const auto& m : sub.On(kRoot + "event")) {
    const qint64 seq = Json(m.payload)["seq"].toInteger();
    if (std::find(seen.begin(), seen.end(), seq) == seen.end()) seen.push_back(seq);
  }
  return seen;
}

TEST(PublishRun, SpectraEqualTheDataFileAndALateSubscriberGetsTheRetainedState) {
  QTemporaryDir dir;
  Broker broker;
  ASSERT_TRUE(broker.Start());
  Subscriber sub(broker.Port(), "ostrimo/#");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // its subscription is in place

  Program run(dir, QStringList{"--sweeps", "3"} + Mqtt(broker));
  ASSERT_EQ(run.Wait(), 0) << run.Log();
  // The program's end does not mean that its messages have reached the subscriber. The offline
  // status marks the end of the run, so the test waits for it before it looks at what arrived.
  ASSERT_TRUE(sub.WaitFor([&] { return sub.Last(kRoot + "status") == "offline"; })) << run.Log();

  // Every published sweep is the data file's lines of that sweep: masses and values, in order.
  const auto lines = DataLines(dir.filePath("data.csv"));
  // Three sweeps of 1000 points. This has to be an ASSERT because the loop below indexes the lines
  // by sweep and point.
  ASSERT_EQ(lines.size(), 3000u);
  const auto spectra = sub.On(kRoot + "spectrum");
  ASSERT_EQ(spectra.size(), 3u);
  for (std::size_t s = 0; s < spectra.size(); ++s) {
    const QJsonObject o = Json(spectra[s].payload);
    EXPECT_EQ(o["seq"].toInteger(), static_cast<qint64>(s + 1));
    EXPECT_EQ(o["unit"].toString(), "Torr");
    EXPECT_EQ(spectra[s].qos, 0);
    const QJsonArray values = o["values"].toArray();
    ASSERT_EQ(values.size(), 1000);
    for (qsizetype i = 0; i < values.size(); ++i) {
      const auto& [mass, value] = lines[s * 1000 + static_cast<std::size_t>(i)];
      const std::string where = "sweep " + std::to_string(s + 1) + " point " + std::to_string(i);
      // The payload carries no list of masses, only the first one and the step, so each mass is
      // rebuilt from its index. The tolerance is half of the last of the file's three decimals.
      EXPECT_NEAR(o["firstMass"].toDouble() + static_cast<double>(i) * o["step"].toDouble(), mass,
                  5e-4)
          << where;
      // The file holds five significant digits.
      EXPECT_NEAR(values[i].toDouble(), value, std::abs(value) * 6e-5 + 1e-30) << where;
    }
  }

  // Events at QoS 1, numbered from 1 without gaps; the download came before the serial number
  // named the instrument and is there all the same.
  std::vector<qint64> expected(EventNumbers(sub).size());
  // The expected list is as long as the list received, so this finds gaps and wrong order but not
  // a short list: 2, 3 fails against 1, 2. The counts further down cover the number of sweeps.
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(EventNumbers(sub), expected);
  int sweepEnds = 0, downloads = 0;
  for (const auto& m : sub.On(kRoot + "event")) {
    EXPECT_EQ(m.qos, 1);
    const QString kind = Json(m.payload)["kind"].toString();
    sweepEnds += kind == "sweep-end";
    downloads += kind == "download";
  }
  EXPECT_EQ(sweepEnds, 3);
  EXPECT_GE(downloads, 2) << run.Log();
  EXPECT_FALSE(sub.Last(kRoot + "pressure/pirani").empty());

  // A subscriber that comes later still learns what the instrument is and that it is gone.
  Subscriber later(broker.Port(), kRoot + "#");
  ASSERT_TRUE(later.WaitFor([&] { return !later.On(kRoot + "meta").empty(); }));
  // A broker sets the retained flag when it delivers a stored message to a new subscription, so
  // the flag shows that meta came from the store and not from a live publish.
  EXPECT_TRUE(later.On(kRoot + "meta").back().retained);
  const QJsonObject meta = Json(later.Last(kRoot + "meta"));
  EXPECT_EQ(meta["serial"].toInt(), 1234);
  EXPECT_EQ(meta["mode"].toString(), "Mass sweep");
  EXPECT_EQ(meta["units"].toString(), "Torr");
  const QString cfg = dir.filePath("run.cfg");
  EXPECT_EQ(meta["configuration"]["file"].toString(), QFileInfo(cfg).absoluteFilePath());
  // The hash is taken from the file now, after the run, which works because nothing rewrites
  // run.cfg once the program has started.
  EXPECT_EQ(meta["configuration"]["sha256"].toString().toStdString(),
            publish::FileSha256(cfg.toStdString()));
  EXPECT_TRUE(later.WaitForPayload(kRoot + "status", "offline"));
}

TEST(PublishRun, MassTablePassesAndTheirAlarmsFollowTheDataFile) {
  QTemporaryDir dir;
  Broker broker;
  ASSERT_TRUE(broker.Start());
  Subscriber sub(broker.Port(), "ostrimo/#");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The first row (H2) has a low warning level above anything measured.
  const QString cfg = Configuration(dir, dir.filePath("data.csv"), "trend", [](QByteArray& t) {
    // The first match belongs to the first row, and 14 is the length of LowWarning="0". Replacing
    // by position leaves the same text in the other rows alone, where a replacement by pattern
    // would change them as well.
    const qsizetype at = t.indexOf("LowWarning=\"0\"");
    t.replace(at, 14, "LowWarning=\"1\"");
  });
  Program run(dir, QStringList{"--sweeps", "2"} + Mqtt(broker), cfg);
  ASSERT_EQ(run.Wait(), 0) << run.Log();
  ASSERT_TRUE(sub.WaitFor([&] { return sub.Last(kRoot + "status") == "offline"; })) << run.Log();

  // Five rows, 100 passes a sweep: the retained values are the last pass's lines of the file.
  const auto lines = DataLines(dir.filePath("data.csv"));
  ASSERT_EQ(lines.size(), 1000u);
  const double masses[] = {2, 18, 28, 32, 44};
  for (int n = 1; n <= 5; ++n) {
    const auto& [mass, value] = lines[995 + static_cast<std::size_t>(n - 1)];
    // An exact comparison works because the whole-number masses have no rounding error when read
    // back from three decimals.
    EXPECT_EQ(mass, masses[n - 1]);
    const std::string channel = kRoot + "masstable/" + std::to_string(n) + "/";
    EXPECT_NEAR(std::stod(sub.Last(channel + "value")), value, std::abs(value) * 6e-5 + 1e-30) << n;
    EXPECT_EQ(sub.Last(channel + "alarm"), n == 1 ? "low-warning" : "ok") << n;
  }
  const QJsonArray channels = Json(sub.Last(kRoot + "meta"))["channels"].toArray();
  ASSERT_EQ(channels.size(), 5);
  // The array counts from 0 and the channel topics from 1, so index 2 is the third row, mass 28.
  EXPECT_EQ(channels[2].toObject()["description"].toString(), "N2");
  EXPECT_EQ(channels[2].toObject()["mass"].toDouble(), 28.0);

  // One alarm event when the first pass crossed the level; each sweep ends with its passes.
  int alarms = 0, sweepEnds = 0;
  for (const auto& m : sub.On(kRoot + "event")) {
    const QJsonObject o = Json(m.payload);
    if (o["kind"] == "alarm") {
      ++alarms;
      EXPECT_EQ(o["channel"].toInt(), 1);
      EXPECT_EQ(o["state"].toString(), "low-warning");
    }
    if (o["kind"] == "sweep-end") {
      ++sweepEnds;
      EXPECT_EQ(o["passes"].toInt(), 100);
    }
  }
  // The first row stays below its level through all 200 passes. An event for each pass would give
  // 200, so a single one shows that only the change of state is reported.
  EXPECT_EQ(alarms, 1);
  EXPECT_EQ(sweepEnds, 2);
  EXPECT_TRUE(sub.On(kRoot + "spectrum").empty());
}

TEST(PublishRun, ALateSubscriberSeesScanningAndAKilledProgramLeavesOffline) {
  QTemporaryDir dir;
  Broker broker;
  ASSERT_TRUE(broker.Start());
  // The time limit is far longer than the test needs, so the program is still measuring when the
  // test kills it.
  Program run(dir, QStringList{"--seconds", "120"} + Mqtt(broker));
  Subscriber later(broker.Port(), kRoot + "#");
  ASSERT_TRUE(later.WaitFor([&] { return !later.On(kRoot + "spectrum").empty(); }, 60000))
      << run.Log();
  // This subscriber joins after a spectrum has been seen, so the program is already measuring and
  // the first status it gets has to be the retained one.
  Subscriber latest(broker.Port(), kRoot + "#");
  ASSERT_TRUE(latest.WaitForPayload(kRoot + "status", "scanning"));
  EXPECT_TRUE(latest.On(kRoot + "status").front().retained);
  EXPECT_TRUE(latest.WaitFor([&] { return !latest.On(kRoot + "meta").empty(); }));

  run.Kill();
  // The killed program could not publish this itself. The broker sends the Last Will when it sees
  // the connection drop.
  EXPECT_TRUE(latest.WaitForPayload(kRoot + "status", "offline", 10000));
}

TEST(PublishRun, ABrokerRestartIsFollowedByTheRetainedTopicsAndNoGapInTheEvents) {
  for (const bool persistence : {false, true}) {
    SCOPED_TRACE(persistence ? "the broker keeps sessions" : "the broker keeps nothing");
    QTemporaryDir dir;
    Broker broker("allow_anonymous true\n", persistence);
    ASSERT_TRUE(broker.Start());
    // A persistent session keeps the events that come while the watcher is away.
    auto watcher = std::make_unique<Subscriber>(broker.Port(), kRoot + "#", "event-watcher", false);
    Program run(dir, QStringList{"--seconds", "120"} + Mqtt(broker));
    ASSERT_TRUE(watcher->WaitFor([&] { return EventNumbers(*watcher).size() >= 5; }, 60000))
        << run.Log();

    broker.Stop();
    // The program keeps measuring during this pause, so events come up while there is no broker to
    // take them.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(broker.Start());
    // A broker that keeps nothing comes back without retained messages, so the status and meta
    // seen here must have been published again. The program knows only the URL it was started
    // with, so the broker has to return on the same port.
    Subscriber after(broker.Port(), kRoot + "#");
    EXPECT_TRUE(after.WaitForPayload(kRoot + "status", "scanning", 20000)) << run.Log();
    EXPECT_TRUE(after.WaitFor([&] { return !after.On(kRoot + "meta").empty(); }));
    EXPECT_TRUE(after.WaitFor([&] { return !after.On(kRoot + "spectrum").empty(); }, 20000));
    EXPECT_NE(run.Log().find("MQTT: disconnected from 127.0.0.1:"), std::string::npos);

    // Without persistence the watcher's session is lost with the broker, and events sent before it
    // subscribes again would be missing. The numbering can only be checked when sessions are kept.
    if (persistence) {
      // More than five further events have to arrive after the restart, so that the sequence
      // checked below covers the time before, during and after the outage.
      const std::size_t before = EventNumbers(*watcher).size();
      ASSERT_TRUE(
          watcher->WaitFor([&] { return EventNumbers(*watcher).size() > before + 5; }, 20000));
      run.Terminate();
      EXPECT_EQ(run.Wait(), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const auto seen = EventNumbers(*watcher);
      std::vector<qint64> expected(seen.size());
      std::iota(expected.begin(), expected.end(), 1);
      EXPECT_EQ(seen, expected);
    }
  }
}

// A test authority, a broker certificate it signed for 127.0.0.1, and an authority nobody uses.
bool MakeCertificates(const std::string& dir) {
  // This is the form in which openssl takes the parameter file written next, so that all keys are
  // made on the same curve.
  const std::string ec = "ec:" + dir + "/params";
  if (test::RunProgram({"openssl", "ecparam", "-name", "prime256v1", "-out", dir + "/params"}))
    return false;
  for (const char* ca : {"ca", "other"}) {
    // Both authorities are self-signed and differ in name and key. With -nodes the keys are stored
    // unencrypted, so nothing asks for a passphrase.
    if (test::RunProgram({"openssl", "req", "-x509", "-newkey", ec, "-nodes", "-keyout",
                          dir + "/" + ca + ".key", "-out", dir + "/" + ca + ".pem", "-days", "2",
                          "-subj", std::string("/CN=Test ") + ca}) != 0)
      return false;
  }
  // The program connects by address, so the certificate has to name the IP address as an
  // alternative name. The signing step reads it from this file.
  test::WriteText(QString::fromStdString(dir + "/ext"), "subjectAltName=IP:127.0.0.1\n");
  // The broker's key and request come first and are then signed by ca. If the request fails, the
  // signing is not tried.
  return test::RunProgram({"openssl", "req", "-newkey", ec, "-nodes", "-keyout",
                           dir + "/server.key", "-out", dir + "/server.csr", "-subj",
                           "/CN=127.0.0.1"}) == 0 &&
         test::RunProgram({"openssl", "x509", "-req", "-in", dir + "/server.csr", "-CA",
                           dir + "/ca.pem", "-CAkey", dir + "/ca.key", "-CAcreateserial", "-out",
                           dir + "/server.pem", "-days", "2", "-extfile", dir + "/ext"}) == 0;
}

TEST(PublishRun, AWrongPasswordOrAnUntrustedBrokerIsSaidAndTheInstrumentMeasuresOn) {
  QTemporaryDir dir;
  const std::string d = dir.path().toStdString();
  ASSERT_EQ(test::RunProgram({"mosquitto_passwd", "-c", "-b", d + "/passwords", "rga", "right"}),
            0);
  ASSERT_TRUE(MakeCertificates(d));
  test::WriteText(dir.filePath("wrong"), "Wr0ngPass\n");
  ::chmod((d + "/wrong").c_str(), 0600);
  // One broker: a plain listener with passwords, a TLS one whose certificate the test CA signed.
  const int tlsPort = test::FreePort();
  Broker broker("allow_anonymous false\npassword_file " + d + "/passwords\nlistener " +
                std::to_string(tlsPort) + " 127.0.0.1\ncafile " + d + "/ca.pem\ncertfile " + d +
                "/server.pem\nkeyfile " + d + "/server.key\n");
  ASSERT_TRUE(broker.Start());
  // This subscriber uses the right password and watches every topic, to show at the end that
  // neither run published a status or a spectrum.
  Subscriber sub(broker.Port(), "#", {}, true, "rga", "right");
  const QString tls = QString("mqtts://127.0.0.1:%1").arg(tlsPort);

  struct Case {
    QStringList args;
    // Every group must be present, and within a group one wording is enough: the first case needs
    // the refusal and either of its two reasons.
    std::vector<std::vector<std::string>> said;  // one of each group in the log
  };
  // The second case also carries the wrong password, but it is given the authority that did not
  // sign the broker's certificate, so it already fails in the TLS handshake.
  const Case cases[] = {
      {{"--mqtt", QString::fromStdString(broker.Url()), "--mqtt-user", "rga",
        "--mqtt-password-file", dir.filePath("wrong")},
       {{"refused the connection: "}, {"Not authorized", "Bad user name or password"}}},
      {{"--mqtt", tls, "--mqtt-user", "rga", "--mqtt-password-file", dir.filePath("wrong"),
        "--mqtt-ca", dir.filePath("other.pem")},
       {{"TLS handshake failed"}, {"certificate verify failed"}}},
  };
  for (const Case& c : cases) {
    // Each case gets its own directory, so the log searched below holds the messages of this run
    // alone.
    QTemporaryDir runDir;
    Program run(runDir, QStringList{"--sweeps", "3", "--mqtt-site", "lab"} + c.args);
    EXPECT_EQ(run.Wait(), 0) << run.Log();
    // A run that cannot publish still has to report each of its three sweeps on standard output.
    EXPECT_EQ(run.Out().count("Sweep "), 3);
    const std::string log = run.Log();
    for (const auto& group : c.said) {
      EXPECT_TRUE(
          std::any_of(group.begin(), group.end(),
                      [&](const std::string& part) { return log.find(part) != std::string::npos; }))
          << group[0] << "\n"
          << log;
    }
    EXPECT_EQ(log.find("MQTT: connected"), std::string::npos) << log;
    EXPECT_EQ(log.find("Wr0ngPass"), std::string::npos);
  }
  // A message still on its way would make the checks for absence pass too early.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(sub.On(kRoot + "status").empty());
  EXPECT_TRUE(sub.On(kRoot + "spectrum").empty());
}

// The controller with a hook before each sweep, for timing the line.
class TimedInstrument : public sim::SimulatedInstrument {
 public:
  TimedInstrument() : SimulatedInstrument(sim::Pacing::Unpaced) {}
  std::function<void()> beforeSweep;  // runs on the simulator's thread

 protected:
  std::vector<std::uint8_t> Answer(const device::FrameView& request) override {
    // The hook runs before the base class answers, so the controller's reply to start_sweep waits
    // until the hook returns.
    if (request.Command() == static_cast<std::uint8_t>(device::DeviceCommand::start_sweep) &&
        beforeSweep)
      beforeSweep();
    return SimulatedInstrument::Answer(request);
  }
};

struct LineRun {
  double utilisation = 0;  // %
  publish::PublisherStatus publisher;
};

// The share of the line's time spent on bytes between the start of the second sweep and the
// start of the last, at 115200 baud, of a headless run in this process, and what its publisher
// did.
LineRun LineUtilisation(const QTemporaryDir& dir, std::optional<publish::PublishSettings> publish,
                        int sweeps) {
  auto owned = std::make_unique<TimedInstrument>();
  // The server takes ownership in the next line. The reference stays valid as long as pty lives,
  // which is to the end of this function.
  TimedInstrument& instrument = *owned;
  sim::PtyServer pty(std::move(owned));
  std::string error;
  EXPECT_TRUE(pty.Start(&error)) << error;
  pty.SetPacing(115200);
  int started = 0;
  double line0 = 0, line1 = 0;
  std::chrono::steady_clock::time_point t0, t1;
  instrument.beforeSweep = [&] {
    // The first sweep is left out because the start of the run falls before and into it. With six
    // sweeps the window covers sweeps 2 to 5. It takes at least three sweeps: with two, t1 is
    // never set and the result is 0.
    if (++started == 2) {
      t0 = std::chrono::steady_clock::now();
      line0 = pty.LineSeconds();
    } else if (started == sweeps) {
      t1 = std::chrono::steady_clock::now();
      line1 = pty.LineSeconds();
    }
  };
  app::HeadlessOptions options;
  options.configFile = Configuration(dir, dir.filePath("data.csv")).toStdString();
  options.port = pty.SlavePath();
  options.sweeps = sweeps;
  options.publish = std::move(publish);
  int code = -1;
  LineRun result;
  {
    app::HeadlessRunner runner(options);
    EXPECT_TRUE(runner.Load(&error)) << error;
    bool finished = false;
    QObject::connect(&runner, &app::HeadlessRunner::Finished, [&](int c) {
      finished = true;
      code = c;
    });
    runner.Start();
    EXPECT_TRUE(test::WaitFor([&] { return finished; }, 120000));
    // The publisher belongs to the runner's session, so its status is copied before the block ends
    // and the runner is destroyed. Without publishing there is none and the status keeps its
    // defaults.
    if (auto* p = runner.Session().Publisher()) result.publisher = p->Status();
  }
  EXPECT_EQ(code, 0);
  // The hook refers to local variables that are destroyed before pty, so it is removed while they
  // still exist.
  instrument.beforeSweep = {};
  const double wall = std::chrono::duration<double>(t1 - t0).count();
  // If the line was busy for 8 of 10 seconds, this gives 80 %. A run that never reached the last
  // sweep has no positive wall time and gives 0 instead.
  result.utilisation = wall > 0 ? 100.0 * (line1 - line0) / wall : 0.0;
  return result;
}

TEST(PublishRun, ABrokerThatStopsReadingLeavesTheLineAsBusyAsWithoutPublishing) {
  QTemporaryDir dir;
  // The runner works inside this process, so the settings folder has to be set in the test's own
  // environment, unlike for Program.
  qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
  test::TraceCapture trace;
  constexpr int kSweeps = 6;
  const double without = LineUtilisation(dir, std::nullopt, kSweeps).utilisation;

  Broker broker;
  ASSERT_TRUE(broker.Start());
  Subscriber sub(broker.Port(), kRoot + "#");
  // Stopped once the program is connected: its socket fills and stays full.
  std::atomic<bool> paused{false};
  std::thread stopper([&] {
    // A status on the subscriber's side proves that the program is connected. If none comes,
    // paused stays false and the test fails further down instead of comparing two undisturbed
    // runs.
    if (!sub.WaitFor([&] { return !sub.On(kRoot + "status").empty(); }, 60000)) return;
    broker.Pause();
    paused = true;
  });
  const LineRun with = LineUtilisation(
      dir, publish::PublishSettings{.brokerUrl = broker.Url(), .site = "lab"}, kSweeps);
  // The thread has to be finished before the broker is resumed, otherwise a late Pause could leave
  // it stopped.
  stopper.join();
  broker.Resume();
  std::printf(
      "line utilisation: %.1f %% without publishing, %.1f %% with a stopped broker "
      "(spectra sent %llu, dropped %llu)\n",
      without, with.utilisation, static_cast<unsigned long long>(with.publisher.spectraSent),
      static_cast<unsigned long long>(with.publisher.spectraDropped));
  ASSERT_TRUE(paused);
  // A single connect shows that the stalled connection was kept throughout and not replaced by a
  // new one.
  EXPECT_EQ(with.publisher.connects, 1u);
  // Two nearly idle lines would also agree with each other, so the comparison only counts if the
  // line was busy without publishing.
  EXPECT_GT(without, 50.0);
  // Only a loss counts: with 90 % without publishing, the run with the stopped broker has to stay
  // above 88 %.
  EXPECT_GT(with.utilisation, without - 2.0);
}

// Without --mqtt the user's settings apply, and only while their publishing switch is on.
TEST(PublishRun, WithoutTheOptionTheUsersSwitchDecides) {
  Broker broker;
  ASSERT_TRUE(broker.Start());
  // The switched-off run comes first, while nothing has published to this broker yet, so a
  // spectrum left by the other run cannot be mistaken for its own.
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "switched on" : "switched off");
    QTemporaryDir dir;
    {
      // The store writes its file at the latest when it is destroyed, so the block ends before the
      // program starts and reads the settings.
      QSettings store(dir.filePath("config/Morvik/Ostrimo.ini"), QSettings::IniFormat);
      publish::SavePublishSettings(store,
                                   {.enabled = on, .brokerUrl = broker.Url(), .site = "lab"});
    }
    Subscriber sub(broker.Port(), kRoot + "#");
    Program run(dir, QStringList{"--sweeps", "2"});
    EXPECT_EQ(run.Wait(), 0) << run.Log();
    // WaitFor returns whether a spectrum came, which has to equal the switch. The program has
    // already ended, so one second is enough to see that nothing arrives.
    EXPECT_EQ(sub.WaitFor([&] { return !sub.On(kRoot + "spectrum").empty(); }, on ? 10000 : 1000),
              on)
        << run.Log();
  }
}

}  // namespace
}  // namespace ostrimo
