// SPDX-License-Identifier: GPL-3.0-or-later
// A headless run with --composition against the built-in simulated controller: one CSV line per
// sweep, the simulator's residual gas fitted as its gases in its proportions.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <tuple>

#include "analysis/CompositionFit.h"
#include "sim/ResidualGas.h"

namespace {

using ostrimo::analysis::GasLibrary;

struct Outcome {
  int exitCode = -1;
  QString err;
};

Outcome Ostrimo(const QStringList& args, const QTemporaryDir& home) {
  QProcess p;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  env.insert("XDG_DATA_HOME", home.filePath("data"));  // no gas library of the user's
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

// The pressure the simulator's peak at the gas's strongest mass stands for.
double Expected(const GasLibrary& library, const char* gas, int baseMass) {
  const ostrimo::sim::Spectrum spectrum;
  return spectrum.PressureAt(baseMass) /
         ostrimo::analysis::ModelValue(*library.Find(gas), baseMass, 1,
                                       ostrimo::analysis::N2BasePeakFraction(library));
}

TEST(CompositionRun, OneLinePerSweepWithTheSimulatorsGases) {
  QTemporaryDir home;
  const QString csv = home.filePath("composition.csv");
  const Outcome r =
      Ostrimo({"--headless", "--config", OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg",
               "--simulate", "--seconds", "5", "--composition", csv},
              home);
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  QFile file(csv);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  // The header, the sweeps, the empty rest after the last line end; the filament emits after
  // about three seconds.
  ASSERT_GE(lines.size(), 4);
  const GasLibrary library = ostrimo::analysis::ReadGasLibraryFile(":/analysis/gases.xml");
  QByteArray header = "time";
  for (const auto& gas : library.gases) header += "," + QByteArray::fromStdString(gas.name);
  EXPECT_EQ(lines[0], header + ",residual\r");
  const QList<QByteArray> row = lines[lines.size() - 2].trimmed().split(',');
  ASSERT_EQ(row.size(), static_cast<qsizetype>(library.gases.size()) + 2);
  EXPECT_TRUE(QDateTime::fromString(QString::fromLatin1(row[0]), Qt::ISODateWithMs).isValid())
      << row[0].toStdString();
  std::map<std::string, double> p;
  double total = 0;
  for (std::size_t j = 0; j < library.gases.size(); ++j) {
    bool ok = false;
    p[library.gases[j].name] = row[static_cast<qsizetype>(j) + 1].toDouble(&ok);
    ASSERT_TRUE(ok && p[library.gases[j].name] >= 0) << library.gases[j].name;
    total += p[library.gases[j].name];
  }
  // Water, hydrogen, nitrogen (with carbon monoxide at 28), oxygen, argon, carbon dioxide, in
  // the simulator's proportions (its readings carry the configuration's sensitivity as a scale).
  const double scale = p["H2O"] / Expected(library, "H2O", 18);
  const std::vector<std::tuple<const char*, int, double>> gases = {
      {"H2", 2, 0.15}, {"O2", 32, 0.2}, {"Ar", 40, 0.2}, {"CO2", 44, 0.2}};
  for (const auto& [gas, base, tolerance] : gases) {
    const double expected = scale * Expected(library, gas, base);
    EXPECT_NEAR(p[gas], expected, tolerance * expected) << gas;
  }
  const double atMass28 = scale * Expected(library, "N2", 28);
  EXPECT_NEAR(p["N2"] + p["CO"], atMass28, 0.2 * atMass28);
  for (const char* absent : {"He", "Ne", "Kr", "Xe", "SF6", "Acetone"})
    EXPECT_LT(p[absent], 0.01 * total) << absent;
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
