// SPDX-License-Identifier: GPL-3.0-or-later
// The status words of reply headers, the dwell rate table and the Pirani curve.

#include <gtest/gtest.h>

#include "device/DwellRates.h"
#include "device/PiraniCurve.h"
#include "device/ReplyHeader.h"

namespace ostrimo::device {
namespace {

TEST(ReplyHeader, FilamentStateAndRunningTime) {
  ReplyHeader h;
  h.p1 = 3u | (36000u << 3);
  EXPECT_EQ(h.FilamentState(), 3);
  EXPECT_EQ(h.RunningTenths(), 36000u);
  EXPECT_EQ(FilamentWord(6, 123), 6u | (123u << 3));
}

TEST(ReplyHeader, DegasWordCarriesTimerOrIdentity) {
  ReplyHeader h;
  h.p2 = 0x80000000u | (200u << 16) | 1234u;  // no degas: model 200, serial 1234
  EXPECT_FALSE(h.DegasRunning());
  EXPECT_EQ(h.DegasSecondsLeft(), 0u);
  EXPECT_EQ(h.ModelInfo(), 1234u * 65536u + 200u);
  EXPECT_EQ(IdleDegasWord(200, 1234), h.p2);

  h.p2 = 0x80000000u | (1300u << 16) | 7u;  // the model number is taken modulo 1000
  EXPECT_EQ(h.ModelInfo(), 7u * 65536u + 300u);

  h.p2 = 36000u * 240u;  // degas running, 240 s left
  EXPECT_TRUE(h.DegasRunning());
  EXPECT_EQ(h.DegasSecondsLeft(), 240u);
  EXPECT_EQ(RunningDegasWord(240), h.p2);
}

TEST(ReplyHeader, SleepWordCarriesTimeAndTestState) {
  ReplyHeader h;
  h.p3 = 288000u * 150u + (2u << 1);
  EXPECT_EQ(h.SleepSeconds(), 150u);
  EXPECT_EQ(h.TestState(), 2);
  EXPECT_EQ(SleepWord(150, 2), h.p3);
  h.p3 = 6;
  EXPECT_EQ(h.TestState(), 3);
  EXPECT_EQ(h.SleepSeconds(), 0u);
}

TEST(DwellRates, TableAndCodes) {
  EXPECT_EQ(DwellRate(0), 1000.0);
  EXPECT_EQ(DwellRate(9), 10.0);
  EXPECT_EQ(DwellRate(17), 0.1);
  EXPECT_FALSE(DwellRate(-1).has_value());
  EXPECT_FALSE(DwellRate(18).has_value());
}

TEST(PiraniCurve, VoltageForPressure) {
  EXPECT_NEAR(PiraniCurveVoltage(0.03), 0.393, 1e-6);
  EXPECT_NEAR(PiraniCurveVoltage(0.02), 0.3715, 1e-6);  // halfway between 0.01 and 0.03 Torr
  EXPECT_NEAR(PiraniCurveVoltage(1e-9), 0.328, 1e-6);   // raised to 0.0001
  EXPECT_NEAR(PiraniCurveVoltage(1e5), 2.337, 1e-6);    // lowered to 760
  // 0.33 + 1.87 x (0.393 - 0.328) / (2.337 - 0.328)
  EXPECT_NEAR(PiraniRoughCutoffVoltage(0.33, 2.2), 0.3905027, 1e-6);
  EXPECT_NEAR(PiraniRoughCutoffVoltage(0.3, 1.5), 0.3 + 1.2 * 0.065 / 2.009, 1e-6);
}

}  // namespace
}  // namespace ostrimo::device
