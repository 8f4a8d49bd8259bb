// SPDX-License-Identifier: GPL-3.0-or-later
// The graphs' arithmetic: sliders to axes, zoom windows, tick labels, graph layouts per scan
// mode, per-kind slider memory, the per-second pressure history, reading points and peaks off a
// spectrum and the one zoom behind sliders, wheel and typed limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>

#include "config/ConfigStrings.h"
#include "config/SensorConfiguration.h"
#include "data/PressureHistory.h"
#include "ui/view/graph/AxisMemory.h"
#include "ui/view/graph/GasLabels.h"
#include "ui/view/graph/GraphLayout.h"
#include "ui/view/graph/GraphMath.h"
#include "ui/view/graph/SpectrumReading.h"
#include "ui/view/graph/ZoomModel.h"

namespace ostrimo::ui::graph {
namespace {

TEST(LogSlider, PositionsMapOntoDecadesAndBack) {
  EXPECT_NEAR(kMainScale.ValueAt(200), std::pow(10.0, -8.8), 1e-20);
  EXPECT_NEAR(kMainScale.ValueAt(0), 1e-12, 1e-24);
  EXPECT_NEAR(kMainScale.ValueAt(1000), 10000, 1e-8);
  EXPECT_NEAR(kMainZero.ValueAt(136), std::pow(10.0, 0.04), 1e-12);
  EXPECT_EQ(kPressureScale.PositionOf(10000), 833);
  EXPECT_EQ(kPressureZero.PositionOf(0.0001), 0);
  EXPECT_EQ(kMainScale.PositionOf(kMainScale.ValueAt(412)), 412);
  // Outside the range the slider stays where it is.
  EXPECT_EQ(kMainScale.PositionOf(2e4), std::nullopt);
  EXPECT_EQ(kMainZero.PositionOf(0.001), std::nullopt);
  EXPECT_EQ(kMainZero.PositionOf(std::nan("")), std::nullopt);
}

TEST(LogSlider, DefaultPositions) {
  EXPECT_EQ(DefaultScalePosition(), 200);
  EXPECT_EQ(DefaultZeroPosition(), 136);
  EXPECT_EQ(CalibrationScalePosition(), 838);
  EXPECT_EQ(CalibrationZeroPosition(), 134);
}

TEST(AxisRange, ScaleAndZeroSlidersGiveTheYRange) {
  const double f = kMainScale.ValueAt(200);
  const double z = kMainZero.ValueAt(136);
  EXPECT_NEAR(f, 1.585e-9, 1e-12);
  const YRange log = AxisRange(f, z, true);
  EXPECT_DOUBLE_EQ(log.upper, f);
  EXPECT_NEAR(log.lower / f, 1.2023e-4, 1e-7);
  const YRange linear = AxisRange(f, z, false);
  EXPECT_DOUBLE_EQ(linear.upper, f);
  EXPECT_NEAR(linear.lower / f, -0.0965, 1e-4);
}

TEST(Zoom, VisiblePointsPerPosition) {
  struct Case {
    int points, position, max, visible;
  };
  const Case cases[] = {
      {1000, 100, 100, 10},    {1000, 1, 100, 1000},    {1000, 50, 100, 510},
      {12, 100, 100, 2},       {12, 93, 100, 2},        {1, 100, 100, 1},
      {0, 1, 100, 0},          {10000, 990, 1000, 110}, {10000, 1000, 1000, 10},
      {10000, 1, 1000, 10000}, {65535, 100, 100, 655},  {1000, 0, 100, 1000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VisiblePoints(c.points, c.position, c.max), c.visible)
        << c.points << " points at " << c.position << " of " << c.max;
}

TEST(Zoom, WindowAtTheEndShowsTheLastPoint) {
  // 0-based points: a window of 110 of 10000 starts at 9890 and ends at 9999.
  EXPECT_EQ(LastWindowStart(10000, 110), 9890);
  EXPECT_EQ(LastWindowStart(5, 10), 0);
  EXPECT_EQ(ClampWindowStart(9999, 10000, 110), 9890);
  EXPECT_EQ(ClampWindowStart(-3, 10000, 110), 0);
  EXPECT_EQ(ClampWindowStart(40, 10000, 110), 40);
}

TEST(YLabels, NumberFormAndFloor) {
  struct Case {
    double value, floor;
    const char* text;
  };
  const Case cases[] = {
      {2.5e12, 0, " 2.50e+12"},
      {-4.5e-7, 0, "-4.50e-7"},
      {1.23e-5, 0, " 1.23e-5"},
      {1.0e-10, 0, " 1.00e-10"},
      {0.0, 0, "0"},
      {1.5, 0, " 1.50e+0"},
      {-250, 0, "-2.50e+2"},
      {1e-18, 1e-17, "0"},
      {-1e-18, 1e-17, "0"},
      {2e-17, 1e-17, " 2.00e-17"},
      {1e-300, 0, " 1.00e-300"},
  };
  for (const auto& c : cases) EXPECT_EQ(YLabelText(c.value, c.floor), c.text) << c.value;
  EXPECT_EQ(YLabelText(1e-18, MainLabelFloor(kMainScale.ValueAt(200))), "0");
  EXPECT_EQ(YLabelText(std::nan(""), 0), "0");
}

TEST(GraphKinds, ByModeTextId) {
  EXPECT_EQ(GraphKindOf(config::kIdModeMassSweep), GraphKind::Spectrum);
  EXPECT_EQ(GraphKindOf(config::kIdModeMassSweepBar), GraphKind::Spectrum);
  EXPECT_EQ(GraphKindOf(config::kIdModeDegas), GraphKind::Spectrum);
  EXPECT_EQ(GraphKindOf(config::kIdModeLeakDetect), GraphKind::Spectrum);
  EXPECT_EQ(GraphKindOf(config::kIdModeMassTable), GraphKind::MassTable);
  EXPECT_EQ(GraphKindOf(config::kIdModeTrend), GraphKind::MassTable);
  EXPECT_EQ(GraphKindOf(config::kIdModeCalibration), GraphKind::Calibration);
  EXPECT_EQ(GraphKindOf(config::kIdModeMassSweep - 1), GraphKind::None);
  EXPECT_EQ(GraphKindOf(0), GraphKind::None);
}

TEST(Deinterleave, PassesSplitIntoRowsWithGaps) {
  const float values[] = {1, 10, 100, 2, kNoValue, 200, 3};
  std::vector<std::vector<double>> rows;
  Deinterleave(values, 7, 3, rows);
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& r : rows) ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(rows[2][0], 100);
  EXPECT_EQ(rows[2][1], 200);
  EXPECT_TRUE(std::isnan(rows[1][1]));  // no value
  EXPECT_TRUE(std::isnan(rows[1][2]));  // the pass is not complete yet
  EXPECT_TRUE(std::isnan(rows[2][2]));
  Deinterleave(values, 7, 0, rows);
  EXPECT_TRUE(rows.empty());
}

config::SensorConfiguration Sweep(int mode, int low, int high, int spa) {
  config::SensorConfiguration c;
  c.operatingParameters.Selections.ModeTextId = mode;
  c.scanParameters.LowMass = low;
  c.scanParameters.HighMass = high;
  c.scanParameters.SamplesPerAMU = spa;
  c.plotParameters.LogYAxis = 1;
  return c;
}

TEST(GraphLayouts, MassLabelsStandAtTheirPoints) {
  const auto one = MassLabels(1, 3, 1);
  ASSERT_EQ(one.size(), 3u);
  EXPECT_EQ(one[0].point, 0);
  EXPECT_EQ(one[0].text, "   1");
  EXPECT_EQ(one[2].text, "   3");
  const auto ten = MassLabels(1, 2, 10);
  ASSERT_EQ(ten.size(), 2u);
  EXPECT_EQ(ten[0].point, 4);
  EXPECT_EQ(ten[1].point, 14);
  EXPECT_EQ(ten[1].text, "   2");
}

TEST(GraphLayouts, SpectrumKinds) {
  auto sweep = MainGraphLayout::From(Sweep(config::kIdModeMassSweep, 1, 100, 10));
  EXPECT_EQ(sweep.kind, GraphKind::Spectrum);
  EXPECT_EQ(sweep.points, 1000);
  EXPECT_TRUE(sweep.logarithmic);
  EXPECT_EQ(sweep.title, "Mass Sweep");
  EXPECT_EQ(sweep.xTitle, "MASS");
  EXPECT_EQ(sweep.yTitle, "TORR");
  EXPECT_EQ(sweep.labels.size(), 100u);
  EXPECT_FALSE(sweep.bars);

  // The bar mode delivers 8 points per amu whatever the sweep page holds.
  auto bar = MainGraphLayout::From(Sweep(config::kIdModeMassSweepBar, 1, 100, 10));
  EXPECT_TRUE(bar.bars);
  EXPECT_EQ(bar.points, 800);
  EXPECT_EQ(bar.visible, 792);
  EXPECT_EQ(bar.labels.size(), 100u);
  EXPECT_EQ(bar.labels[0].point, 3);

  // Degas data are a mass sweep and are drawn as one.
  auto degas = MainGraphLayout::From(Sweep(config::kIdModeDegas, 1, 50, 4));
  EXPECT_EQ(degas.kind, GraphKind::Spectrum);
  EXPECT_FALSE(degas.interleaved);
  EXPECT_EQ(degas.points, 200);
  EXPECT_EQ(degas.subsets.size(), 1u);

  // One mass: still a window of two points.
  auto single = MainGraphLayout::From(Sweep(config::kIdModeMassSweep, 28, 28, 1));
  EXPECT_EQ(single.points, 1);
  EXPECT_EQ(single.visible, 1);
  auto narrow = MainGraphLayout::From(Sweep(config::kIdModeMassSweep, 28, 28, 6));
  EXPECT_EQ(narrow.visible, 2);

  auto pascal = Sweep(config::kIdModeMassSweep, 1, 10, 1);
  pascal.operatingParameters.PressureUnits = "Pascal";
  EXPECT_EQ(MainGraphLayout::From(pascal).yTitle, "PASCAL");
  pascal.operatingParameters.PressureUnits = "Ion current";
  EXPECT_EQ(MainGraphLayout::From(pascal).yTitle, "CURRENT");
  pascal.plotParameters.LineColor = "Lime";
  EXPECT_EQ(MainGraphLayout::From(pascal).subsets[0].colour, 0x00FF00u);
}

TEST(GraphLayouts, CalibrationIsAlwaysLinear) {
  auto c = Sweep(config::kIdModeCalibration, 1, 100, 10);
  const auto g = MainGraphLayout::From(c);
  EXPECT_EQ(g.kind, GraphKind::Calibration);
  EXPECT_FALSE(g.logarithmic);
  EXPECT_EQ(g.yTitle, "RF Mod Volts");
  EXPECT_EQ(g.xTitle, "MSEC");
  EXPECT_EQ(g.title, "RF Calibration");
  EXPECT_EQ(g.points, 100);
  EXPECT_EQ(g.visible, 100);
}

TEST(GraphLayouts, MassTableOneSubsetPerEnabledRow) {
  auto c = Sweep(config::kIdModeTrend, 1, 100, 10);
  c.massTableParameters.Samples = 50;
  config::MassTableRow a, b, off;
  a.Enabled = 1;
  a.Mass = 28;
  a.Description = "Nitrogen";
  a.ColorValue = 0x0000FF;
  off.Mass = 32;
  b.Enabled = 1;
  b.Mass = 18;
  c.massTableParameters.Rows = {a, off, b};
  const auto g = MainGraphLayout::From(c);
  EXPECT_EQ(g.kind, GraphKind::MassTable);
  EXPECT_TRUE(g.interleaved);
  EXPECT_EQ(g.rows, 2);
  ASSERT_EQ(g.subsets.size(), 2u);
  EXPECT_EQ(g.subsets[0].label, "Nitrogen");
  EXPECT_EQ(g.subsets[0].colour, 0x0000FFu);
  EXPECT_NE(g.subsets[1].label.find("18"), std::string::npos);
  EXPECT_EQ(g.points, 50);
  EXPECT_EQ(g.title, "Mass Table");

  c.massTableParameters.Rows = {off};
  const auto none = MainGraphLayout::From(c);
  EXPECT_EQ(none.rows, 0);
  EXPECT_EQ(none.subsets.size(), 1u);
}

TEST(AxisMemoryTest, KindsKeepTheirOwnPositions) {
  AxisMemory m;
  SliderPositions out;
  ASSERT_TRUE(m.Enter(GraphKind::Spectrum, {-1, -1, 1}, out));
  EXPECT_EQ(out.scale, 200);
  EXPECT_EQ(out.zero, 136);
  EXPECT_EQ(out.zoom, 1);
  EXPECT_FALSE(m.Enter(GraphKind::Spectrum, {412, 136, 37}, out));
  EXPECT_FALSE(m.Enter(GraphKind::None, {412, 136, 37}, out));
  m.Store({412, 136, 37}, kMainScale.ValueAt(412), kMainZero.ValueAt(136));

  ASSERT_TRUE(m.Enter(GraphKind::Calibration, {412, 136, 37}, out));
  EXPECT_EQ(out.scale, 838);
  EXPECT_EQ(out.zero, 134);
  EXPECT_EQ(out.zoom, 1);
  ASSERT_TRUE(m.Enter(GraphKind::MassTable, {838, 134, 1}, out));
  EXPECT_EQ(out.scale, 838);  // a new kind starts where the sliders stand
  EXPECT_EQ(out.zoom, 1);
  ASSERT_TRUE(m.Enter(GraphKind::Spectrum, {838, 134, 1}, out));
  EXPECT_EQ(out.scale, 412);
  EXPECT_EQ(out.zero, 136);
  EXPECT_EQ(out.zoom, 37);

  config::GraphParametersData saved;
  m.Gather(saved);
  EXPECT_EQ(saved.Present, 1);
  ASSERT_EQ(saved.Entries.size(), 2u);  // calibration is not saved
  EXPECT_EQ(saved.Entries[0].Axis.Mode, 0);
  EXPECT_EQ(saved.Entries[0].Axis.ScaleAbsolute, 412);
  EXPECT_EQ(saved.Entries[0].HScale, 37);
  EXPECT_NEAR(saved.Entries[0].Axis.FullScale, kMainScale.ValueAt(412), 1e-20);
  EXPECT_EQ(saved.Entries[1].Axis.Mode, 1);
}

TEST(AxisMemoryTest, ScatterTakesKnownKindsLaterEntriesWin) {
  config::GraphParametersData in;
  auto entry = [](int mode, int scale, int zero, int zoom) {
    config::GraphParameters p;
    p.Axis.Mode = mode;
    p.Axis.ScaleAbsolute = scale;
    p.Axis.ZeroAbsolute = zero;
    p.HScale = zoom;
    return p;
  };
  in.Entries = {entry(0, 100, 10, 5), entry(0, 300, 30, 7), entry(2, 900, 90, 9),
                entry(-1, 1, 1, 1),   entry(7, 2, 2, 2),    entry(1, 5000, -1, 400)};
  AxisMemory m;
  SliderPositions out;
  m.Enter(GraphKind::Spectrum, {-1, -1, 1}, out);
  m.Scatter(in);
  EXPECT_EQ(m.Current(), GraphKind::None);
  EXPECT_EQ(m.Entry(GraphKind::Calibration), nullptr);
  ASSERT_TRUE(m.Enter(GraphKind::Spectrum, {1, 1, 1}, out));
  EXPECT_EQ(out.scale, 300);
  EXPECT_EQ(out.zero, 30);
  EXPECT_EQ(out.zoom, 7);
  // Out-of-range positions from a file are brought into the sliders' ranges.
  ASSERT_TRUE(m.Enter(GraphKind::MassTable, {1, 1, 1}, out));
  EXPECT_EQ(out.scale, 1000);
  EXPECT_EQ(out.zero, 136);
  EXPECT_EQ(out.zoom, 100);
}

using data::PressureHistory;

std::uint32_t Word(float value, std::uint32_t flags = 3) {
  std::uint32_t w;
  std::memcpy(&w, &value, sizeof w);
  return (w & ~3u) | flags;
}

TEST(PressureHistoryTest, SecondValuesFromTheLastReply) {
  using T = PressureHistory::Tick;
  const float no = PressureHistory::kNoValue;
  EXPECT_EQ(PressureHistory::PiraniValue(T{0.5f, 0, 0, true}), 0.5f);
  EXPECT_EQ(PressureHistory::PiraniValue(T{0.00009f, 0, 0, true}), 0.00009f);
  EXPECT_EQ(PressureHistory::PiraniValue(T{0.00008f, 0, 0, true}), no);
  EXPECT_EQ(PressureHistory::PiraniValue(T{0.5f, 0, 0, false}), no);

  const float t = std::bit_cast<float>(Word(2e-6f));
  EXPECT_EQ(PressureHistory::TotalValue(T{0, Word(2e-6f), 2, true}), t);
  EXPECT_EQ(PressureHistory::TotalValue(T{0, Word(2e-6f), 3, true}), t);
  EXPECT_EQ(PressureHistory::TotalValue(T{0, Word(2e-6f), 6, true}), t);
  EXPECT_EQ(PressureHistory::TotalValue(T{0, Word(2e-6f), 0, true}), no);     // filament off
  EXPECT_EQ(PressureHistory::TotalValue(T{0, Word(2e-6f, 1), 2, true}), no);  // flags
  EXPECT_EQ(PressureHistory::TotalValue(T{0, Word(2e-6f, 2), 2, true}), no);
  EXPECT_EQ(PressureHistory::TotalValue(T{0, Word(2e-6f), 2, false}), no);  // no reply
  EXPECT_EQ(PressureHistory::TotalValue(T{0, Word(0.02f), 2, true}), no);   // above 0.01
  EXPECT_EQ(PressureHistory::TotalValue(T{0, Word(1e-9f), 2, true}), 1e-7f);
  EXPECT_EQ(PressureHistory::TotalValue(T{0, 0xFFFFFFFFu, 2, true}), no);  // not a number
}

TEST(PressureHistoryTest, ShortGapsAreHalfBridged) {
  struct Case {
    int gap, filled;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {2, 1}, {4, 2}, {5, 3}, {109, 55}, {110, 0}, {500, 0}};
  for (const auto& c : cases) {
    std::vector<float> half(PressureHistory::kSeconds, PressureHistory::kNoValue);
    PressureHistory::PushInto(half.data(), 1.0f);
    for (int i = 0; i < c.gap; ++i)
      PressureHistory::PushInto(half.data(), PressureHistory::kNoValue);
    PressureHistory::PushInto(half.data(), 2.0f);
    const int last = PressureHistory::kSeconds - 1;
    int filled = 0;
    while (filled < c.gap && half[last - 1 - filled] == 2.0f) ++filled;
    EXPECT_EQ(filled, c.filled) << "gap " << c.gap;
    if (c.gap < 110) {
      EXPECT_EQ(half[last - 1 - c.gap], 1.0f) << "gap " << c.gap;
    }
    if (c.gap > c.filled) {
      EXPECT_EQ(half[last - 1 - c.filled], PressureHistory::kNoValue);
    }
  }
}

TEST(PressureHistoryTest, TicksFillBothUnitsAndHalves) {
  PressureHistory h;
  const int last = PressureHistory::kSeconds - 1;
  h.Push({0.5f, Word(2e-6f), 2, true});
  h.Push({0.00008f, Word(2e-6f), 0, true});
  EXPECT_EQ(h.Torr()[last - 1], 0.5f);
  EXPECT_FLOAT_EQ(h.Pascal()[last - 1], 0.5f * 133.3f);
  EXPECT_EQ(h.Torr()[last], PressureHistory::kNoValue);
  EXPECT_EQ(h.Pascal()[last], PressureHistory::kNoValue);
  const float t = std::bit_cast<float>(Word(2e-6f));
  EXPECT_EQ(h.Torr()[PressureHistory::kSeconds + last - 1], t);
  EXPECT_FLOAT_EQ(h.Pascal()[PressureHistory::kSeconds + last - 1], t * 133.3f);
  EXPECT_EQ(h.Torr()[PressureHistory::kSeconds + last], PressureHistory::kNoValue);
  EXPECT_EQ(h.Torr()[0], PressureHistory::kNoValue);
}

// A sweep of 1..50 amu at 10 points per amu over a noisy floor of 1e-11: water, nitrogen,
// oxygen and carbon dioxide stand out; a bump at argon's mass within the noise gets no name.
TEST(GasLabels, OnlyPeaksAboveTheNoiseAreNamed) {
  constexpr int kSpa = 10, kLow = 1, kHigh = 50;
  std::vector<float> sweep((kHigh - kLow + 1) * kSpa);
  for (std::size_t i = 0; i < sweep.size(); ++i)
    sweep[i] = 1e-11f * (1.0f + 0.3f * static_cast<float>((i * 7919) % 13) / 13.0f);
  // The point of mass m at 10 per amu: 4 + (m - 1) * 10 (where the mass label stands).
  auto peak = [&](int mass, float value, int offset = 0) {
    sweep[static_cast<std::size_t>(4 + (mass - kLow) * kSpa + offset)] = value;
  };
  peak(18, 3e-9f);
  peak(28, 2e-8f, 1);  // the highest point may lie beside the label
  peak(32, 5e-9f);
  peak(44, 4e-10f);
  peak(40, 1.2e-11f);
  sweep[100] = 99999.0f;  // a point without a reading does not count
  const auto found = FindGasPeaks(sweep.data(), sweep.size(), kLow, kSpa);
  std::vector<std::string> names;
  for (const auto& p : found) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"H2O", "N2/CO", "O2", "CO2"}));
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[1].point, 4 + 27 * kSpa + 1);
  EXPECT_FLOAT_EQ(static_cast<float>(found[1].value), 2e-8f);

  // A sweep starting above a gas's mass and one of a single sample per amu.
  std::vector<float> single(60, 1e-11f);
  single[44 - 5] = 1e-9f;  // mass 44 at point 39 when the sweep starts at 5
  single[13 - 5] = 1e-9f;  // mass 13 is no common gas
  const auto late = FindGasPeaks(single.data(), single.size(), 5, 1);
  ASSERT_EQ(late.size(), 1u);
  EXPECT_EQ(late[0].name, "CO2");
  EXPECT_TRUE(FindGasPeaks(single.data(), 2, 5, 1).empty());

  // A floor of identical readings: blips of a tenth above it at gases' masses are noise.
  std::vector<float> flat(60, 1e-12f);
  flat[18 - 1] = flat[40 - 1] = 1.1e-12f;
  flat[28 - 1] = 1e-9f;
  const auto named = FindGasPeaks(flat.data(), flat.size(), 1, 1);
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named[0].name, "N2/CO");
}

// A composition fit's names take the place of the common names at their masses, and name a peak
// the peak finder leaves out (argon within the noise of this sweep), at its highest point.
TEST(GasLabels, FittedGasesNameTheirPeaks) {
  constexpr int kSpa = 10, kLow = 1, kHigh = 50;
  std::vector<float> sweep((kHigh - kLow + 1) * kSpa);
  for (std::size_t i = 0; i < sweep.size(); ++i)
    sweep[i] = 1e-11f * (1.0f + 0.3f * static_cast<float>((i * 7919) % 13) / 13.0f);
  const auto at = [](int mass, int offset = 0) {
    return static_cast<std::size_t>(4 + (mass - kLow) * kSpa + offset);
  };
  sweep[at(18)] = 3e-9f;
  sweep[at(28, -2)] = 2e-8f;
  sweep[at(40, 1)] = 1.3e-11f;
  sweep[at(44)] = 4e-10f;
  const std::map<int, std::string> fitted = {{28, "N2"}, {40, "Ar"}, {44, "CO2"}};
  const auto found = FindGasPeaks(sweep.data(), sweep.size(), kLow, kSpa, true, fitted);
  std::vector<std::pair<int, std::string>> names;
  for (const auto& p : found) names.emplace_back(p.mass, p.name);
  EXPECT_EQ(names, (std::vector<std::pair<int, std::string>>{
                       {18, "H2O"}, {28, "N2"}, {40, "Ar"}, {44, "CO2"}}));
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[1].point, static_cast<int>(at(28, -2)));
  EXPECT_EQ(found[2].point, static_cast<int>(at(40, 1)));
  EXPECT_FLOAT_EQ(static_cast<float>(found[2].value), 1.3e-11f);
  // A fitted mass outside the sweep is left out.
  EXPECT_EQ(FindGasPeaks(sweep.data(), sweep.size(), kLow, kSpa, true, {{80, "Kr"}}).size(), 3u);
}

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

TEST(Readout, SnapsToTheNearestPointWithAValue) {
  const std::vector<double> values = {1, 2, kNan, kNan, kNan, 6, 7};
  struct Case {
    double at;
    std::size_t point;
  };
  const Case cases[] = {
      {0.4, 0}, {0.6, 1},  // between two points: the nearer
      {-5, 0},  {100, 6},  // beyond the ends: the end
      {2.2, 1}, {3.9, 5},  // over a gap: its nearer edge
      {3.0, 1},            // in the gap's middle: the lower edge
      {5.0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    const auto snapped = SnapToPoint(values, c.at);
    ASSERT_TRUE(snapped.has_value());
    EXPECT_EQ(*snapped, c.point);
  }
  // A gap at the start, and series with nothing to read.
  EXPECT_EQ(SnapToPoint({kNan, kNan, 3}, -1).value_or(99), 2u);
  EXPECT_FALSE(SnapToPoint({kNan, kNan}, 1).has_value());
  EXPECT_FALSE(SnapToPoint({}, 0).has_value());
  EXPECT_FALSE(SnapToPoint(values, kNan).has_value());
}

// 1 .. 60 amu at 10 points per amu: a noisy floor near 1e-12 (a factor of two up and down) with
// peaks of water, nitrogen, oxygen and carbon dioxide; a noise spike of three times the floor at
// argon's mass.
struct SyntheticSweep {
  static constexpr int kSpa = 10, kLow = 1, kHigh = 60;
  // Point p stands at mass kOrigin + p / kSpa; mass m's top at point (m - kOrigin) * kSpa.
  static constexpr double kOrigin = kLow - 4.0 / kSpa;
  std::vector<double> values;

  SyntheticSweep() {
    values.resize((kHigh - kLow + 1) * kSpa);
    std::uint32_t seed = 12345;
    for (double& v : values) {
      seed = seed * 1664525u + 1013904223u;
      v = 1e-12 * std::pow(2.0, static_cast<double>(seed >> 8) / (1u << 24) * 2 - 1);
    }
    for (const auto& [mass, height] :
         std::vector<std::pair<int, double>>{{18, 3e-9}, {28, 2e-8}, {32, 5e-9}, {44, 4e-10}})
      for (std::size_t p = 0; p < values.size(); ++p) {
        const double d = kOrigin + static_cast<double>(p) / kSpa - mass;
        values[p] += height * std::exp(-d * d / (2 * 0.15 * 0.15));
      }
    values[static_cast<std::size_t>((40 - kOrigin) * kSpa)] = 3e-12;
    values[100] = kNan;  // a point without a reading
  }
  std::size_t PointOf(double mass) const {
    return static_cast<std::size_t>(std::lround((mass - kOrigin) * kSpa));
  }
  std::vector<Peak> Peaks(double fromMass, double toMass, bool logarithmic) const {
    return FindPeaks(values, PointOf(fromMass), PointOf(toMass), kOrigin, 1.0 / kSpa, logarithmic);
  }
};

std::vector<int> Masses(const std::vector<Peak>& peaks) {
  std::vector<int> m;
  for (const auto& p : peaks) m.push_back(p.mass);
  return m;
}

TEST(Peaks, KnownPeaksAreFoundNoiseIsNotAndOnlyTheVisibleRangeCounts) {
  const SyntheticSweep s;
  for (const bool log : {true, false}) {
    SCOPED_TRACE(log ? "logarithmic" : "linear");
    const auto all = s.Peaks(1, 60, log);
    EXPECT_EQ(Masses(all), (std::vector<int>{18, 28, 32, 44}));
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[1].gas, "N2/CO");
    EXPECT_EQ(all[1].point, s.PointOf(28));
    EXPECT_NEAR(all[1].height, 2e-8, 1e-10);
    EXPECT_EQ(all[3].gas, "CO2");
  }
  // The visible range: its own peaks only, and a flank cut off at its edge is no peak.
  EXPECT_EQ(Masses(s.Peaks(25, 35, true)), (std::vector<int>{28, 32}));
  EXPECT_EQ(Masses(s.Peaks(28.1, 35, true)), (std::vector<int>{32}));
  EXPECT_TRUE(s.Peaks(45, 60, true).empty());
  // A floor of identical readings with blips of a tenth above it holds no peak.
  std::vector<double> flat(200, 1e-12);
  flat[40] = flat[120] = 1.1e-12;
  EXPECT_TRUE(FindPeaks(flat, 0, 199, 1, 1, true).empty());
  flat[80] = 1e-10;
  EXPECT_EQ(Masses(FindPeaks(flat, 0, 199, 1, 1, true)), (std::vector<int>{81}));
}

TEST(ZoomModelTest, SlidersWheelAndTypedLimitsAgree) {
  ZoomModel z;
  z.Reset(1000, true);
  EXPECT_EQ(z.Count(), 1000);
  // Slider positions give the range and come back from it.
  z.SetFromScaleAndZero(200, 136);
  const YRange fromSliders = AxisRange(kMainScale.ValueAt(200), kMainZero.ValueAt(136), true);
  EXPECT_DOUBLE_EQ(z.Y().upper, fromSliders.upper);
  EXPECT_DOUBLE_EQ(z.Y().lower, fromSliders.lower);
  EXPECT_EQ(z.ScalePosition(), 200);
  EXPECT_EQ(z.ZeroPosition(), 136);
  for (const int position : {1, 37, 50, 99, 100}) {
    z.SetFromZoom(position, 5000);
    EXPECT_EQ(z.ZoomPosition(), position);
    EXPECT_EQ(z.First() + z.Count(), 1000) << position;  // a start beyond the end is held
  }
  // A wheel leaves fractional keys: whole points inside them, the slider at its nearest.
  ASSERT_TRUE(z.SetWindowRange(100.2, 199.7));
  EXPECT_EQ(z.First(), 101);
  EXPECT_EQ(z.Count(), 99);
  EXPECT_EQ(z.ZoomPosition(), 91);
  ASSERT_TRUE(z.SetWindowRange(-300, 5000));  // zoomed out beyond the data: all of it
  EXPECT_EQ(z.First(), 0);
  EXPECT_EQ(z.Count(), 1000);
  // Typed limits are kept exactly; the sliders show the nearest positions.
  ASSERT_TRUE(z.SetYLimits(2e-11, 3e-8));
  EXPECT_DOUBLE_EQ(z.Y().lower, 2e-11);
  EXPECT_DOUBLE_EQ(z.Y().upper, 3e-8);
  EXPECT_EQ(z.ScalePosition(), *kMainScale.PositionOf(3e-8));
  EXPECT_EQ(z.ZeroPosition(), *kMainZero.PositionOf(100 * std::sqrt(2e-11 / 3e-8)));
  // Refused: not increasing, not finite, not above 0 on a log axis; the range stays.
  for (const auto& [lower, upper] : std::vector<std::pair<double, double>>{
           {1e-9, 1e-10}, {1e-9, 1e-9}, {kNan, 1e-9}, {0, 1e-9}, {-1e-9, 1e-9}, {1e-9, HUGE_VAL}})
    EXPECT_FALSE(z.SetYLimits(lower, upper)) << lower << " " << upper;
  EXPECT_DOUBLE_EQ(z.Y().upper, 3e-8);
  EXPECT_FALSE(z.SetWindowRange(5, 5));
  z.Reset(1000, false);
  EXPECT_TRUE(z.SetYLimits(-1e-9, 1e-9));  // a linear axis may go below 0
}

TEST(ZoomModelTest, AutoscaleTakesTheVisibleValuesWithAMargin) {
  const std::vector<double> v = {1e-6, 2e-10, kNan, 1e-9, 4e-10, 0, 1e-3};
  // Points 1 .. 5 are visible: 2e-10 .. 1e-9 (the zero has no place on a log axis).
  const auto log = AutoscaleRange(v, 1, 5, true);
  ASSERT_TRUE(log.has_value());
  const double decades = std::log10(1e-9 / 2e-10);
  EXPECT_NEAR(std::log10(log->lower), std::log10(2e-10) - 0.05 * decades, 1e-9);
  EXPECT_NEAR(std::log10(log->upper), -9 + 0.05 * decades, 1e-9);
  const auto linear = AutoscaleRange(v, 1, 5, false);
  ASSERT_TRUE(linear.has_value());
  EXPECT_NEAR(linear->lower, -0.05e-9, 1e-18);
  EXPECT_NEAR(linear->upper, 1.05e-9, 1e-18);
  // A flat stretch still gets a span; nothing to read gives nothing.
  const auto flat = AutoscaleRange({5e-9, 5e-9}, 0, 2, true);
  ASSERT_TRUE(flat.has_value());
  EXPECT_LT(flat->lower, 5e-9);
  EXPECT_GT(flat->upper, 5e-9);
  EXPECT_FALSE(AutoscaleRange({kNan, 0}, 0, 2, true).has_value());
}

}  // namespace
}  // namespace ostrimo::ui::graph
