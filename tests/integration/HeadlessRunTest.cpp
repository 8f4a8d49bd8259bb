// SPDX-License-Identifier: GPL-3.0-or-later
// The ostrimo program end to end: a headless run against the built-in simulated controller.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "config/RegistrySettings.h"

namespace {

struct Outcome {
  int exitCode = -1;
  QString out, err;
};

struct Call {
  QStringList args;
  QString configHome;
  QStringList unset = {};                   // environment variables removed
  QList<QPair<QString, QString>> set = {};  // and set
  QString errFile = {};                     // standard error into this file, not a pipe
  int waitMs = 120000;
  QString workingDirectory = {};
};

Outcome Ostrimo(const Call& run) {
  QProcess p;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", run.configHome);
  for (const auto& name : run.unset) env.remove(name);
  for (const auto& [name, value] : run.set) env.insert(name, value);
  p.setProcessEnvironment(env);
  if (!run.errFile.isEmpty()) p.setStandardErrorFile(run.errFile);
  if (!run.workingDirectory.isEmpty()) p.setWorkingDirectory(run.workingDirectory);
  p.start(OSTRIMO_BINARY, run.args);
  Outcome r;
  if (!p.waitForFinished(run.waitMs)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  if (!run.errFile.isEmpty()) {
    QFile f(run.errFile);
    if (f.open(QIODevice::ReadOnly)) r.err = QString::fromUtf8(f.readAll());
  }
  return r;
}

Outcome Ostrimo(const QStringList& args, const QString& configHome) {
  return Ostrimo(Call{args, configHome});
}

// The example mass sweep with some of its text replaced, written into dir.
QString ExampleWith(const QTemporaryDir& dir, const QString& name,
                    const QList<QPair<QByteArray, QByteArray>>& replacements) {
  QFile in(OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg");
  if (!in.open(QIODevice::ReadOnly)) return {};
  QByteArray text = in.readAll();
  for (const auto& [from, to] : replacements) {
    if (!text.contains(from)) return {};
    text.replace(from, to);
  }
  const QString path = dir.filePath(name);
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
  out.write(text);
  return path;
}

// A run with HOME set to home and started in workingDirectory.
Outcome Ostrimo(const QStringList& args, const QString& configHome, const QString& home,
                const QString& workingDirectory) {
  Call call{args, configHome};
  call.set = {{"HOME", home}};
  call.workingDirectory = workingDirectory;
  return Ostrimo(call);
}

QByteArray Example(const char* name) {
  QFile in(QString(OSTRIMO_SOURCE_DIR "/examples/%1.cfg").arg(name));
  return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& text) {
  QFile out(path);
  return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(text) == text.size();
}

// The example with recording switched on into one file of the given name.
QByteArray RecordingInto(const QByteArray& example, const QByteArray& fileName) {
  QByteArray text = example;
  text.replace("FileName=\"\"", "FileName=\"" + fileName + "\"");
  text.replace("FileRecordingOn=\"0\"", "FileRecordingOn=\"1\"");
  text.replace("<LogFileParameters\r\n      Mode=\"0\"", "<LogFileParameters\r\n      Mode=\"1\"");
  return text;
}

}  // namespace

TEST(HeadlessRun, ThreeSweepsAgainstTheSimulatorThenACleanShutdown) {
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
  ASSERT_TRUE(ostrimo::config::RegistryIntValue(ostrimo::config::kIdTraceDataPackets).Write(1));

  const Outcome r =
      Ostrimo({"--headless", "--config", OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg",
               "--simulate", "--sweeps", "3"},
              home.path());
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  // The firmware check, the parameters, the sweeps and the shutdown, in that order.
  const QStringList marks = {"Memory checksum on 24576 bytes",
                             "cmd=16 (read_firmware_checksum)",
                             "Downloaded 24576 bytes",
                             "cmd=10 (load_operating_params)",
                             "cmd=13 (start_sweep)",
                             "cmd 15 (read_sweep_data) p1=0",
                             "cmd=12 (get_operating_status)",
                             "Requesting termination of thread (document request)",
                             "Communications thread terminated successfully"};
  qsizetype at = 0;
  for (const auto& mark : marks) {
    const qsizetype found = r.err.indexOf(mark, at);
    ASSERT_GE(found, 0) << "missing or out of order: " << mark.toStdString();
    at = found;
  }
  EXPECT_EQ(r.out.count("Sweep "), 3) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("Sweep 3: total pressure "));
  // The configuration plays no tone, so no audio device is opened (nor complained about).
  EXPECT_FALSE(r.err.contains("Audio output")) << r.err.toStdString();
  EXPECT_FALSE(r.err.contains("PulseAudio")) << r.err.toStdString();
}

TEST(HeadlessRun, UnusableInputsEndWithAMessageAndStatusOne) {
  QTemporaryDir home;
  QTemporaryDir dir;
  const QString bad = dir.filePath("bad-mode.cfg");
  {
    QFile in(OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg");
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray text = in.readAll();
    text.replace("Mode=\"Mass sweep\"", "Mode=\"Mass swept\"");
    QFile out(bad);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
  }
  Outcome r = Ostrimo({"--headless", "--config", bad, "--simulate"}, home.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("Mode \"Mass swept\" is not one of the choices"))
      << r.err.toStdString();

  r = Ostrimo({"--headless", "--config", dir.filePath("missing.cfg"), "--simulate"}, home.path());
  EXPECT_EQ(r.exitCode, 1);

  // A port that cannot be opened: the instrument stays idle and the run ends with status 1.
  r = Ostrimo({"--headless", "--config", OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg", "--port",
               "/dev/null"},
              home.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("Unable to open communications port \"/dev/null\""))
      << r.err.toStdString();

  // A --firmware file that is no image: refused before anything is sent, with a status of its own.
  const QString passwd = dir.filePath("passwd");
  {
    QFile f(passwd);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("root:x:0:0:root:/root:/bin/bash\n");
  }
  r = Ostrimo({"--headless", "--config", OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg",
               "--simulate", "--firmware", passwd, "--force-download"},
              home.path());
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_TRUE(r.err.contains("Firmware image refused: line 1 is not part of a section dump"))
      << r.err.toStdString();
  EXPECT_FALSE(r.err.contains("Resetting remote device")) << r.err.toStdString();
}

TEST(HeadlessRun, RunLimitsThatDoNotFitAreRefused) {
  QTemporaryDir home;
  const struct {
    const char* option;
    const char* value;
  } cases[] = {{"--seconds", "1e300"}, {"--seconds", "2147484"}, {"--sweeps", "1e300"},
               {"--sweeps", "inf"},    {"--seconds", "nan"},     {"--sweeps", "0.5"},
               {"--sweeps", "0x10"},   {"--sweeps", "-1"},       {"--sweeps", "3x"},
               {"--seconds", "0x10"}};
  for (const auto& c : cases) {
    const Outcome r =
        Ostrimo({"--headless", "--config", OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg",
                 "--simulate", c.option, c.value},
                home.path());
    EXPECT_EQ(r.exitCode, 2) << c.option << " " << c.value;
    EXPECT_TRUE(r.err.contains(QString(c.option) + " needs a positive number"))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString("not \"%1\"").arg(c.value))) << r.err.toStdString();
  }
}

TEST(HeadlessRun, EveryShippedExampleLoadsCleanlyAndRuns) {
  QTemporaryDir home;
  for (const char* name : {"mass-sweep", "trend", "calibration"}) {
    const QString file = QString(OSTRIMO_SOURCE_DIR "/examples/%1.cfg").arg(name);
    const Outcome check = Ostrimo({"--check-config", file}, home.path());
    EXPECT_EQ(check.exitCode, 0) << name;
    EXPECT_FALSE(check.err.contains("Unknown")) << name << check.err.toStdString();
    const Outcome run =
        Ostrimo({"--headless", "--config", file, "--simulate", "--sweeps", "1"}, home.path());
    EXPECT_EQ(run.exitCode, 0) << name << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Sweep 1: total pressure ")) << name << run.out.toStdString();
  }
}

// A configuration that names someone's file, a link to one or a FIFO as its recording: the run
// still completes its sweeps, the file is unchanged byte for byte, and the log says why there
// is no recording.
TEST(HeadlessRun, ARecordingFileThatIsNotOursLeavesItUntouchedAndTheRunCompletes) {
  QTemporaryDir home;
  QTemporaryDir dir;
  const QString victim = dir.filePath("bashrc");
  // Longer than any header of ours: a check that looks only as far as the shorter of the two
  // must not take it for a data file.
  QByteArray victimText;
  for (int i = 0; i < 2000; ++i) victimText += "export PATH=$HOME/bin:$PATH\nalias ll='ls -l'\n";
  {
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(victimText);
  }
  const QString link = dir.filePath("link.csv");
  ASSERT_TRUE(QFile::link(victim, link));
  const QString fifo = dir.filePath("fifo.csv");
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  QFile in(OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg");
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray example = in.readAll();
  const struct {
    QString path;
    const char* reason;
  } cases[] = {
      {victim, "already holds other data"},
      {link, "is a symbolic link"},
      {fifo, "is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    QByteArray text = example;
    text.replace("FileName=\"\"", "FileName=\"" + c.path.toUtf8() + "\"");
    text.replace("FileRecordingOn=\"0\"", "FileRecordingOn=\"1\"");
    text.replace("<LogFileParameters\r\n      Mode=\"0\"",
                 "<LogFileParameters\r\n      Mode=\"1\"");
    const QString config = dir.filePath("record.cfg");
    QFile out(config);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(text);
    out.close();
    const Outcome r =
        Ostrimo({"--headless", "--config", config, "--simulate", "--sweeps", "2"}, home.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Sweep 2: total pressure ")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("Recording switched off: \"" + c.path + "\" " + c.reason))
        << r.err.toStdString();
    EXPECT_EQ(r.err.count("Recording switched off"), 1);
    QFile check(victim);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), victimText);
  }
}

// A configuration mailed to the user records into a start-up file of their shell, named relative
// to wherever the program runs, with a command in its description. Opened from a download folder
// or from the home folder itself, the run completes without recording and the shell's file is
// never made; a plain name records beside the configuration, not in the working directory.
TEST(HeadlessRun, AConfigurationCannotRecordIntoTheShellsStartUpFiles) {
  QTemporaryDir configHome;
  QTemporaryDir root;
  const QString home = root.filePath("home");
  ASSERT_TRUE(QDir().mkpath(home + "/Downloads"));
  QByteArray example = Example("mass-sweep");
  example.replace("Description=\"", "Description=\"$(touch /tmp/owned) ");
  for (const QByteArray& name : {QByteArray(".bash_aliases"), QByteArray(".zshenv")}) {
    for (const QString& folder : {home + "/Downloads", home}) {
      SCOPED_TRACE((folder + " " + name).toStdString());
      const QString config = folder + "/offer.cfg";
      ASSERT_TRUE(WriteFile(config, RecordingInto(example, name)));
      const Outcome r = Ostrimo({"--headless", "--config", config, "--simulate", "--sweeps", "2"},
                                configHome.path(), home, home);
      EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
      EXPECT_TRUE(r.err.contains("is hidden in the home folder")) << r.err.toStdString();
      for (const QString& where : {home, home + "/Downloads"}) {
        EXPECT_FALSE(QFileInfo::exists(where + "/" + name));
        EXPECT_FALSE(QFileInfo::exists(where + "/" + name + ".csv"));
      }
    }
  }
  const QString config = home + "/Downloads/plain.cfg";
  ASSERT_TRUE(WriteFile(config, RecordingInto(example, "run")));
  const Outcome r = Ostrimo({"--headless", "--config", config, "--simulate", "--sweeps", "1"},
                            configHome.path(), home, home);
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(QFileInfo::exists(home + "/Downloads/run.csv"));
  EXPECT_FALSE(QFileInfo::exists(home + "/run"));
  EXPECT_FALSE(QFileInfo::exists(home + "/run.csv"));
}

// Values the operating parameters page refuses to protect the filament never reach the controller
// from a file: the run ends before any parameters are sent, and the checker says why.
TEST(HeadlessRun, FilamentProtectionHoldsForConfigurationFiles) {
  QTemporaryDir configHome;
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
  ASSERT_TRUE(ostrimo::config::RegistryIntValue(ostrimo::config::kIdTraceDataPackets).Write(1));
  const struct {
    const char *energy, *emission, *why;
  } cases[] = {
      {"10.0", "9.9", "Filament Emission 9.9 mA is outside 0.1 to 4.0 mA"},
      {"20.0", "2.0", "Electron Energy 20.0 eV is too low for a Filament Emission of 2.0 mA"},
      {"5.0", "0.1", "Electron Energy 5.0 eV is outside 10.0 to 150.0 eV"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    QByteArray text = Example("mass-sweep");
    text.replace("ElectronEnergy=\"70.0\"", QByteArray("ElectronEnergy=\"") + c.energy + "\"");
    text.replace("FilamentEmission=\"2.0\"", QByteArray("FilamentEmission=\"") + c.emission + "\"");
    const QString config = dir.filePath("hot.cfg");
    ASSERT_TRUE(WriteFile(config, text));
    const Outcome run = Ostrimo({"--headless", "--config", config, "--simulate", "--sweeps", "1"},
                                configHome.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(c.why)) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("load_operating_params")) << run.err.toStdString();
    const Outcome check = Ostrimo({"--check-config", config}, configHome.path());
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_TRUE(check.err.contains(c.why)) << check.err.toStdString();
  }
}

// A --firmware naming a FIFO: the run does not wait for a writer but ends at once with a status
// of its own and says why. Should it hang, SIGTERM is tried before the process is killed.
TEST(HeadlessRun, AFirmwareFifoEndsTheRunAtOnce) {
  QTemporaryDir home;
  QTemporaryDir dir;
  const QString fifo = dir.filePath("firmware.dump");
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  QProcess p;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", home.path());
  p.setProcessEnvironment(env);
  p.start(OSTRIMO_BINARY, {"--headless", "--config", OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg",
                           "--simulate", "--firmware", fifo});
  ASSERT_TRUE(p.waitForStarted());
  const bool ended = p.waitForFinished(20000);
  if (!ended) {
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    if (!p.waitForFinished(5000)) p.kill();
    p.waitForFinished();
  }
  const QString err = QString::fromUtf8(p.readAllStandardError());
  ASSERT_TRUE(ended) << "the run waits on the FIFO; after SIGTERM: " << err.toStdString();
  EXPECT_EQ(p.exitCode(), 3);
  EXPECT_TRUE(err.contains("Firmware image refused: \"" + fifo + "\" is not a regular file"))
      << err.toStdString();
}

// A controller that does not answer keeps the communications thread in its exchanges for
// seconds; the first SIGTERM waits for it, a second one ends the run at once.
TEST(HeadlessRun, ASecondSignalEndsARunWhoseConnectionIsBusy) {
  QTemporaryDir home;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  char slave[128];
  ASSERT_EQ(::ptsname_r(master, slave, sizeof slave), 0);
  QProcess p;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", home.path());
  p.setProcessEnvironment(env);
  p.start(OSTRIMO_BINARY, {"--headless", "--config", OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg",
                           "--port", slave});
  ASSERT_TRUE(p.waitForStarted());
  QString err;
  QElapsedTimer waited;
  waited.start();
  while (!err.contains("Memory checksum") && waited.elapsed() < 30000 &&
         p.state() == QProcess::Running) {
    p.waitForReadyRead(200);
    err += QString::fromUtf8(p.readAllStandardError());
  }
  ASSERT_TRUE(err.contains("Memory checksum")) << err.toStdString();
  const auto pid = static_cast<pid_t>(p.processId());
  ::kill(pid, SIGTERM);
  EXPECT_FALSE(p.waitForFinished(1000));  // the checksum question is still unanswered
  ::kill(pid, SIGTERM);
  const bool ended = p.waitForFinished(4000);
  if (!ended) {
    p.kill();
    p.waitForFinished();
  }
  err += QString::fromUtf8(p.readAllStandardError());
  ::close(master);
  ASSERT_TRUE(ended) << "the second signal did not end the run: " << err.toStdString();
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(err.contains("a second signal stops without waiting")) << err.toStdString();
  EXPECT_TRUE(err.contains("stopped without waiting for the connection to close"));
}

// Configurations with which no sweep can ever complete end the run with status 1 and the reason,
// however many sweeps were asked for.
TEST(HeadlessRun, ASweepThatCannotComeEndsTheRunWithTheReason) {
  QTemporaryDir home;
  QTemporaryDir dir;
  const struct {
    const char* name;
    QList<QPair<QByteArray, QByteArray>> change;
    const char* reason;
  } cases[] = {
      {"empty-table.cfg",
       {{"Mode=\"Mass sweep\"", "Mode=\"Mass table\""}},
       "no sweep can come: the mass table has no enabled row"},
      {"too-long.cfg",
       {{"SamplesPerAMU=\"10\"", "SamplesPerAMU=\"1000\""}},
       "more than the 65535 the controller can take"},
      {"no-speed.cfg",
       {{"Baud=\"115200\"", "Baud=\"0\""}},
       "A communication speed has not been selected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString config = ExampleWith(dir, c.name, c.change);
    ASSERT_FALSE(config.isEmpty());
    const Outcome r =
        Ostrimo(Call{{"--headless", "--config", config, "--simulate", "--sweeps", "3"},
                     home.path(),
                     {},
                     {},
                     {},
                     60000});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.reason)) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains("Sweep ")) << r.out.toStdString();
  }
}

// The XML stream's socket, its lock file and the folder the run made for them go when the run
// ends; a folder that was there before stays with whatever else it holds.
TEST(HeadlessRun, TheStreamLeavesNothingBehind) {
  QTemporaryDir home;
  QTemporaryDir dir;
  const QString name = QString("cleanup-%1").arg(QCoreApplication::applicationPid());
  const QString config = ExampleWith(
      dir, "named.cfg", {{"NamedPort=\"ostrimo\"", "NamedPort=\"" + name.toUtf8() + "\""}});
  ASSERT_FALSE(config.isEmpty());
  const QStringList args = {"--headless", "--config", config, "--simulate", "--sweeps", "1"};

  QTemporaryDir runtime;
  const QString folder = runtime.filePath("ostrimo");
  Outcome r = Ostrimo(Call{args, home.path(), {}, {{"XDG_RUNTIME_DIR", runtime.path()}}});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  ASSERT_TRUE(r.err.contains("Create XML pipe \"" + folder + "/" + name + "\""))
      << r.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(folder))
      << QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();

  ASSERT_TRUE(QDir().mkdir(folder));
  QFile other(folder + "/other.lock");
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.close();
  r = Ostrimo(Call{args, home.path(), {}, {{"XDG_RUNTIME_DIR", runtime.path()}}});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{"other.lock"});

  // Without XDG_RUNTIME_DIR the folder is /tmp/ostrimo-UID, which other programs of the user
  // may share: this run's files go, and the folder too unless it was there before or others use
  // it now.
  const QString shared = QString("/tmp/ostrimo-%1").arg(::getuid());
  const bool before = QFileInfo::exists(shared);
  r = Ostrimo(Call{args, home.path(), {"XDG_RUNTIME_DIR"}});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  ASSERT_TRUE(r.err.contains("Create XML pipe \"" + shared + "/" + name + "\""))
      << r.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(shared + "/" + name));
  EXPECT_FALSE(QFileInfo::exists(shared + "/" + name + ".lock"));
  if (!before && QFileInfo::exists(shared)) {
    EXPECT_FALSE(QDir(shared).isEmpty())
        << "the run left its empty folder " << shared.toStdString();
  }
}

// Standard error into the journal: each line starts with its priority; elsewhere (JOURNAL_STREAM
// inherited, the output redirected) it does not. The program's own lines carry date and time.
TEST(HeadlessRun, LinesCarryTheirTimeAndInTheJournalTheirPriority) {
  QTemporaryDir home;
  QTemporaryDir dir;
  const QString errFile = dir.filePath("err.txt");
  QFile(errFile).open(QIODevice::WriteOnly);
  struct stat st {};
  ASSERT_EQ(::stat(errFile.toLocal8Bit().constData(), &st), 0);
  const QString journal = QString("%1:%2").arg(st.st_dev).arg(st.st_ino);
  const QString noSpeed = ExampleWith(dir, "no-speed.cfg", {{"Baud=\"115200\"", "Baud=\"0\""}});
  const QRegularExpression stamped(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d Progress: )",
                                   QRegularExpression::MultilineOption);

  Outcome r = Ostrimo(Call{{"--headless", "--config", OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg",
                            "--simulate", "--sweeps", "1"},
                           home.path(),
                           {},
                           {{"JOURNAL_STREAM", journal}},
                           errFile});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
  ASSERT_FALSE(lines.isEmpty());
  for (const QString& line : lines) {
    EXPECT_TRUE(QRegularExpression("^<[3467]>").match(line).hasMatch()) << line.toStdString();
  }
  EXPECT_TRUE(QRegularExpression(R"(^<6>\d{3}\|.*Sucessfully opened connection)",
                                 QRegularExpression::MultilineOption)
                  .match(r.err)
                  .hasMatch())
      << r.err.toStdString();
  EXPECT_TRUE(QRegularExpression(R"(^<6>\d{4}-\d\d-\d\d \d\d:\d\d:\d\d Progress: )",
                                 QRegularExpression::MultilineOption)
                  .match(r.err)
                  .hasMatch())
      << r.err.toStdString();
  // Standard output is a pipe here, not the journal.
  EXPECT_TRUE(r.out.startsWith("Sweep 1: total pressure ")) << r.out.toStdString();

  r = Ostrimo(Call{{"--headless", "--config", noSpeed, "--simulate"},
                   home.path(),
                   {},
                   {{"JOURNAL_STREAM", journal}},
                   errFile,
                   60000});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("<3>")) << r.err.toStdString();
  EXPECT_TRUE(QRegularExpression("^<3>[0-9-]+ [0-9:]+ ostrimo: A communication speed",
                                 QRegularExpression::MultilineOption)
                  .match(r.err)
                  .hasMatch())
      << r.err.toStdString();

  // The variable alone is not the journal: standard error is a pipe now.
  r = Ostrimo(Call{{"--headless", "--config", OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg",
                    "--simulate", "--sweeps", "1"},
                   home.path(),
                   {},
                   {{"JOURNAL_STREAM", journal}}});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_FALSE(r.err.contains("<6>")) << r.err.toStdString();
  EXPECT_TRUE(stamped.match(r.err).hasMatch()) << r.err.toStdString();
}
