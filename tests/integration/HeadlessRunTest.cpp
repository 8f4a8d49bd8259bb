// The ostrimo program end to end: a headless run against the built-in simulated controller.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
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
};

Outcome Ostrimo(const Call& run) {
  QProcess p;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", run.configHome);
  for (const auto& name : run.unset) env.remove(name);
  for (const auto& [name, value] : run.set) env.insert(name, value);
  p.setProcessEnvironment(env);
  if (!run.errFile.isEmpty()) p.setStandardErrorFile(run.errFile);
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
  EXPECT_TRUE(r.err.contains("Firmware image refused: the file holds no data lines"))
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
  const QByteArray victimText = "export PATH=$HOME/bin:$PATH\nalias ll='ls -l'\n";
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
