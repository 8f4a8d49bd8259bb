// SPDX-License-Identifier: GPL-3.0-or-later
// The composition monitor between the measurement and the graphs: every graph call passes on, a
// sweep is fitted once its end is reached and the result comes back on the GUI thread.

#include <gtest/gtest.h>

#include <QThread>

#include "config/SensorConfiguration.h"
#include "data/SampleArray.h"
#include "data/ScanMode.h"
#include "instrument/CompositionMonitor.h"

namespace ostrimo::instrument {
namespace {

// Runs a CompositionMonitor in front of a display that counts its calls, on a spectrum computed
// with the fit's own model, so the pressures put in are the ones that must come out. The
// end-of-sweep rule, SweepEndsAt, is checked by itself first. The monitor then gets its library
// and gases before samples and line positions arrive, and Drain is called before each look at
// Latest.
struct RecordingGraphs final : GraphDisplay {
  int resets = 0, updates = 0, lines = 0, readings = 0;
  void ResetGraphs() override { ++resets; }
  void GraphUpdate(const data::SampleArray&, std::uint32_t) override { ++updates; }
  void LineUpdate(std::uint32_t) override { ++lines; }
  void PressureHistoryReading(const PressureReading&) override { ++readings; }
};

// Five rows whatever the argument, with the first enabledRows switched on, so a count of all rows
// would give a wrong sweep end.
config::SensorConfiguration MassTable(int enabledRows) {
  config::SensorConfiguration c;
  c.operatingParameters.Selections.ModeCode = data::kModeMassTable;
  for (int r = 0; r < 5; ++r) {
    config::MassTableRow row;
    row.Mass = 10 + r;
    row.Enabled = r < enabledRows ? 1 : 0;
    c.massTableParameters.Rows.push_back(row);
  }
  return c;
}

TEST(CompositionMonitor, SweepEndsWhereTheLastValueOrPassArrives) {
  config::SensorConfiguration sweep;
  sweep.operatingParameters.Selections.ModeCode = data::kModeMassSweep;
  struct Case {
    config::SensorConfiguration c;
    std::uint32_t points, position;
    bool ends;
  };
  // A mass sweep ends at its number of points, a mass table at its number of enabled rows:
  // position 3 ends it although points is 9. With no points or no enabled rows there is no end to
  // reach, not even at position 0 of 0.
  const Case cases[] = {
      {sweep, 500, 499, false},    {sweep, 500, 500, true},    {sweep, 0, 0, false},
      {MassTable(3), 9, 2, false}, {MassTable(3), 9, 3, true}, {MassTable(0), 9, 9, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SweepEndsAt(c.c, c.points, c.position), c.ends) << c.points << " " << c.position;
}

TEST(CompositionMonitor, PassesGraphCallsOnAndFitsEachFinishedSweep) {
  config::SensorConfiguration c;
  c.operatingParameters.Selections.ModeCode = data::kModeMassSweep;
  c.scanParameters.LowMass = 1;
  c.scanParameters.HighMass = 50;
  c.scanParameters.SamplesPerAMU = 1;
  RecordingGraphs graphs;
  // The explicit return type makes the lambda hand out c itself and not a temporary copy. Both c
  // and graphs are declared before the monitor and so outlive it.
  CompositionMonitor monitor(graphs, [&c]() -> const config::SensorConfiguration& { return c; });
  const analysis::GasLibrary library = analysis::ReadGasLibraryFile(":/analysis/gases.xml");
  monitor.SetLibrary(library);
  monitor.SetGases({"H2O", "N2", "O2", "Ar"});
  // Nitrogen, oxygen and argon in air's proportions over water, as the fit's model sees them.
  const double n2 = analysis::N2BasePeakFraction(library);
  data::SampleArray samples;
  // Masses 1 to 50 at one sample per amu, so index m - 1 holds mass m.
  samples.Resize(50);
  for (const auto& [gas, p] :
       {std::pair{"H2O", 5e-8}, {"N2", 7.8e-8}, {"O2", 2.1e-8}, {"Ar", 0.093e-8}}) {
    for (int m = 1; m <= 50; ++m)
      samples[static_cast<std::size_t>(m - 1)] +=
          static_cast<float>(p * analysis::ModelValue(*library.Find(gas), m, 1, n2));
  }
  std::vector<Qt::HANDLE> deliveredOn;
  // Connected without a context object, the lambda runs on whichever thread emits the signal,
  // which is what makes the recorded id meaningful.
  QObject::connect(&monitor, &CompositionMonitor::Fitted,
                   [&](const auto&) { deliveredOn.push_back(QThread::currentThreadId()); });

  monitor.ResetGraphs();
  monitor.GraphUpdate(samples, 50);
  monitor.LineUpdate(25);  // half a sweep: nothing to fit
  monitor.Drain();
  EXPECT_EQ(monitor.Latest(), nullptr);
  monitor.LineUpdate(50);
  monitor.Drain();
  monitor.PressureHistoryReading({});
  EXPECT_EQ(graphs.resets, 1);
  EXPECT_EQ(graphs.updates, 1);
  EXPECT_EQ(graphs.lines, 2);
  EXPECT_EQ(graphs.readings, 1);

  const auto latest = monitor.Latest();
  ASSERT_NE(latest, nullptr);
  // Comparing with a one-element list checks two things: the delivering thread, and that the half
  // sweep delivered nothing.
  ASSERT_EQ(deliveredOn, std::vector<Qt::HANDLE>{QThread::currentThreadId()});
  EXPECT_EQ(latest->sweep, 1u);
  ASSERT_EQ(latest->result.gases.size(), 4u);
  const double expected[] = {5e-8, 7.8e-8, 2.1e-8, 0.093e-8};
  for (std::size_t j = 0; j < 4; ++j) {
    // The tolerance is 0.1 % of each gas's own pressure, so argon at 9.3e-10 is held as tightly as
    // nitrogen at 7.8e-8.
    EXPECT_NEAR(latest->result.gases[j].pressure, expected[j], 1e-3 * expected[j])
        << latest->result.gases[j].name;
  }
  EXPECT_TRUE(latest->airLeak.on) << latest->airLeak.text;
  EXPECT_EQ(latest->names.at(28), "N2");
}

}  // namespace
}  // namespace ostrimo::instrument
