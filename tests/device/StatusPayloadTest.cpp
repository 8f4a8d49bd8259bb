// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding of the operating status reply into the read-back values, against values worked out
// by hand from a hand-made payload.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "config/SensorConfiguration.h"
#include "device/StatusPayload.h"

namespace ostrimo::device {
namespace {

void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutF32(std::uint8_t* p, float v) {
  PutU32(p, std::bit_cast<std::uint32_t>(v));
}
void PutU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

struct Payload {
  std::uint8_t b[kStatusPayloadSize] = {};
  Payload() {
    PutU32(b + 0, 2048);      // ground reference counts
    PutU32(b + 4, 5120000);   // reference voltage counts
    PutF32(b + 8, 0.0009f);   // source 2, A
    PutF32(b + 12, 0.001f);   // source 1, A
    PutF32(b + 16, 10.0f);    // RF amplifier
    PutF32(b + 20, 38.5f);    // Pirani temperature (copied)
    PutF32(b + 24, 1.25f);    // Pirani correction (copied)
    PutF32(b + 28, 1.2e-3f);  // Pirani pressure (copied)
    PutF32(b + 32, 0.02f);    // degas current, A
    PutF32(b + 36, 15.1f);    // DC+ feedback (copied)
    PutF32(b + 40, 1.5f);     // focus 2
    PutF32(b + 44, -15.05f);  // DC- feedback (copied)
    PutF32(b + 48, 0.9f);     // electronics temperature
    PutF32(b + 52, 2.0f);     // focus 1
    PutF32(b + 60, 2.2f);     // power supply
    PutU32(b + 64, (std::bit_cast<std::uint32_t>(-0.001f) & ~7u) | 3u);  // total, tag 3
    PutF32(b + 68, 2.5f);                                                // filament current g
    PutF32(b + 72, 35.0f);    // sensor temperature (copied)
    PutF32(b + 76, 3.4e-4f);  // Pirani pressure out (copied)
    PutU16(b + 84, 120);      // filament DAC a
    PutU16(b + 86, 150);      // filament DAC b
    PutU16(b + 88, 300);      // coarse
    PutU16(b + 90, 400);      // fine
  }
  config::Outputs Decode(double totalCap = 10.0) const {
    auto s = StatusPayload::Decode(b, sizeof b);
    EXPECT_TRUE(s.has_value());
    config::Outputs o;
    if (s) DecodeReadBack(*s, totalCap, o);
    return o;
  }
};

// Every payload field carries its own value, so a read-back taken from the wrong offset or
// stored in the wrong field shows.
TEST(StatusPayload, HandMadePayloadDecodesToTheReadBacks) {
  const config::Outputs r = Payload().Decode();
  const struct {
    const char* name;
    float config::Outputs::*field;
    double expected;
    double tolerance;
  } rows[] = {
      {"GroundReference", &config::Outputs::GroundReference, 0.0010000001, 1e-9},
      {"ReferenceVoltage", &config::Outputs::ReferenceVoltage, 2.5000003, 1e-6},
      {"Source2Current", &config::Outputs::Source2Current, 0.9, 1e-6},
      {"Source1Current", &config::Outputs::Source1Current, 1.0, 1e-6},
      {"RFAmpVoltage", &config::Outputs::RFAmpVoltage, 93.928571, 1e-4},
      {"PiraniTemp", &config::Outputs::PiraniTemp, 38.5, 0},
      {"PiraniCorr", &config::Outputs::PiraniCorr, 1.25, 0},
      {"PiraniPress", &config::Outputs::PiraniPress, 1.2e-3f, 0},
      {"DegasCurrent", &config::Outputs::DegasCurrent, 20.0, 1e-5},
      {"DCPlusFB", &config::Outputs::DCPlusFB, 15.1f, 0},
      {"DCMinusFB", &config::Outputs::DCMinusFB, -15.05f, 0},
      // d = 160.72784810126586 - 330 x 0.001 - 0.7 = 159.697848; focus = f x 64.291139 - d
      {"Focus2", &config::Outputs::Focus2, -63.261139, 1e-4},
      {"Focus1", &config::Outputs::Focus1, -31.115570, 1e-4},
      {"ElectronicsTemperature", &config::Outputs::ElectronicsTemperature, 30.0, 1e-4},
      {"PowerSupply", &config::Outputs::PowerSupply, 26.984810, 1e-4},
      {"BACurrent", &config::Outputs::BACurrent, 3.012048e-9, 1e-14},  // tag 3: x -1/332000
      {"SensorTemperature", &config::Outputs::SensorTemperature, 35.0, 0},
      {"PiraniPressureOut", &config::Outputs::PiraniPressureOut, 3.4e-4f, 0},
      {"FilamentDACCoarse", &config::Outputs::FilamentDACCoarse, 300.0, 0},
      {"FilamentDACFine", &config::Outputs::FilamentDACFine, 400.0, 0},
      // e = 150 x 0.0033333334 + 120 = 120.5
      {"FilamentPWM", &config::Outputs::FilamentPWM, 63.0, 1e-5},
      {"FilamentVoltage", &config::Outputs::FilamentVoltage, 1.39273525, 1e-6},
      {"FilamentResistance", &config::Outputs::FilamentResistance, 1.39273525 / 2.5, 1e-6},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_NEAR(r.*row.field, row.expected, row.tolerance);
    for (const auto& other : rows) {
      if (&other != &row) {
        EXPECT_NE(row.expected, other.expected) << "with " << other.name;
      }
    }
  }
}

TEST(StatusPayload, SmallSecondSourceCurrentSharesTheFirst) {
  Payload p;
  PutF32(p.b + 8, 0.00005f);  // 0.05 mA < 0.1 x 1.0 mA
  const config::Outputs r = p.Decode();
  EXPECT_FLOAT_EQ(r.Source1Current, 0.5f);
  EXPECT_FLOAT_EQ(r.Source2Current, 0.5f);
}

TEST(StatusPayload, IntegratedTotalWordUsesTheCapacitor) {
  Payload p;
  PutU32(p.b + 64, (std::bit_cast<std::uint32_t>(-1000.0f) & ~7u) | 2u);  // bit 0 clear
  EXPECT_NEAR(p.Decode(10.0).BACurrent, 1.757861957581561e-10, 1e-16);
}

TEST(StatusPayload, FilamentCurrentLimits) {
  struct Case {
    float g;
    double divisor;
  } cases[] = {{0.0f, 0.00001}, {std::nanf(""), -10.0}, {7.0f, 5.0},
               {-20.0f, -10.0}, {-0.0f, 0.00001},       {1.5f, 1.5}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.g);
    Payload p;
    PutF32(p.b + 68, k.g);
    const config::Outputs r = p.Decode();
    EXPECT_NEAR(r.FilamentResistance, r.FilamentVoltage / k.divisor,
                std::fabs(r.FilamentVoltage / k.divisor) * 1e-6);
  }
}

TEST(StatusPayload, ShortReplyIsNotDecoded) {
  Payload p;
  EXPECT_FALSE(StatusPayload::Decode(p.b, kStatusPayloadSize - 1).has_value());
  EXPECT_FALSE(StatusPayload::Decode(nullptr, kStatusPayloadSize).has_value());
}

TEST(StatusPayload, EncodeRoundTripsAndReadBacksReachTheOutputsBlock) {
  Payload p;
  const auto s = StatusPayload::Decode(p.b, sizeof p.b);
  ASSERT_TRUE(s);
  const auto bytes = s->Encode();
  // Offsets 56, 80 and 92 are not used; the hand-made payload left them 0.
  EXPECT_EQ(0, std::memcmp(bytes.data(), p.b, kStatusPayloadSize));

  config::Outputs o;
  o.FilamentStatus = 3;
  o.TotalPressureOut = 7.0f;
  DecodeReadBack(*s, 10.0, o);
  EXPECT_NEAR(o.FilamentVoltage, 1.39273525, 1e-6);
  EXPECT_EQ(o.PiraniTemp, 38.5f);
  EXPECT_EQ(o.FilamentStatus, 3);       // not in the payload
  EXPECT_EQ(o.TotalPressureOut, 7.0f);  // converted by the sweep processing, not here
}

}  // namespace
}  // namespace ostrimo::device
