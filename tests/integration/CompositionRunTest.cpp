// SPDX-License-Identifier: GPL-3.0-or-later
// A headless run with --composition against the built-in simulated controller: one CSV line per
// sweep, the simulator's residual gas fitted as its gases in its proportions, and an air leak
// let into the simulator seen as one.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <map>

#include "analysis/CompositionFit.h"
#include "sim/ResidualGas.h"

namespace {

using ostrimo::analysis::GasLibrary;

struct Outcome {
  int exitCode = -1;
  QString err;
};

Outcome Ostrimo(const QStringList& args, const QTemporaryDir& home, bool airLeak = false) {
  QProcess p;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  env.insert("XDG_DATA_HOME", home.filePath("data"));  // no gas library of the user's
  env.insert("OSTRIMO_SIM_AIR_LEAK", airLeak ? "1" : "0");
  env.insert("OSTRIMO_SIM_UNPACED",
             "1");  // many sweeps once the filament emits, on a busy machine too
  p.setProcessEnvironment(env);
  p.start(OSTRIMO_BINARY, args);
  Outcome r;
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

// The last sweep's partial pressures by gas, read from the CSV file after checking its header.
std::map<std::string, double> LastSweep(const QString& csv, const GasLibrary& library) {
  std::map<std::string, double> p;
  QFile file(csv);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  // The header, the sweeps, the empty rest after the last line end; the filament emits after
  // about three seconds.
  EXPECT_GE(lines.size(), 4);
  if (lines.size() < 4) return p;
  QByteArray header = "time";
  for (const auto& gas : library.gases) header += "," + QByteArray::fromStdString(gas.name);
  EXPECT_EQ(lines[0], header + ",residual\r");
  const QList<QByteArray> row = lines[lines.size() - 2].trimmed().split(',');
  EXPECT_EQ(row.size(), static_cast<qsizetype>(library.gases.size()) + 2);
  if (row.size() != static_cast<qsizetype>(library.gases.size()) + 2) return p;
  EXPECT_TRUE(QDateTime::fromString(QString::fromLatin1(row[0]), Qt::ISODateWithMs).isValid())
      << row[0].toStdString();
  for (std::size_t j = 0; j < library.gases.size(); ++j) {
    bool ok = false;
    const double v = row[static_cast<qsizetype>(j) + 1].toDouble(&ok);
    EXPECT_TRUE(ok && v >= 0) << library.gases[j].name;
    p[library.gases[j].name] = v;
  }
  return p;
}

// The simulator's gases in its proportions (its readings carry the configuration's sensitivity
// as a common scale, so shares of the six are compared), the others absent.
void ExpectSimulatorsGases(const std::map<std::string, double>& fitted, bool airLeak) {
  const ostrimo::sim::Spectrum spectrum(airLeak);
  double simulated = 0, found = 0, total = 0;
  for (const auto& gas : spectrum.Gases()) {
    simulated += gas.torr;
    found += fitted.at(gas.name);
  }
  for (const auto& [name, p] : fitted) total += p;
  ASSERT_EQ(spectrum.Gases().size(), 6u);
  ASSERT_GT(found, 0);
  for (const auto& gas : spectrum.Gases()) {
    const double expected = gas.torr / simulated;
    EXPECT_NEAR(fitted.at(gas.name) / found, expected, 0.1 * expected) << gas.name;
  }
  for (const char* absent : {"CO", "He", "Ne", "Kr", "Xe", "SF6", "Acetone"})
    EXPECT_LT(fitted.at(absent), 0.01 * total) << absent;
}

TEST(CompositionRun, FitsTheSimulatorsGasesAndSeesAnAirLeakOnlyWhenThereIsOne) {
  const GasLibrary library = ostrimo::analysis::ReadGasLibraryFile(":/analysis/gases.xml");
  for (const bool airLeak : {false, true}) {
    SCOPED_TRACE(airLeak ? "air leak" : "no leak");
    QTemporaryDir home;
    const QString csv = home.filePath("composition.csv");
    const Outcome r =
        Ostrimo({"--headless", "--config", OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg",
                 "--simulate", "--seconds", "6", "--composition", csv},
                home, airLeak);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ExpectSimulatorsGases(LastSweep(csv, library), airLeak);
    EXPECT_EQ(r.err.contains("composition: air leak? N2:O2"), airLeak) << r.err.toStdString();
  }
}

TEST(CompositionRun, RefusesAFileOfAnotherGasList) {
  QTemporaryDir home;
  const QString csv = home.filePath("other.csv");
  QFile file(csv);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("time,H2,residual\r\n");
  file.close();
  const Outcome r =
      Ostrimo({"--headless", "--config", OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg",
               "--simulate", "--sweeps", "1", "--composition", csv},
              home);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("holds the composition of another gas list")) << r.err.toStdString();
}

}  // namespace
