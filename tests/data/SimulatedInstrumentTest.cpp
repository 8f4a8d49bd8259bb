// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated controller's measurement side, driven through frames and read back with the
// application's own decoding: what it measures must look like a residual gas analyser.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "config/SensorConfiguration.h"
#include "data/PointsPerSweep.h"
#include "data/RecordingOutputs.h"
#include "data/SampleArray.h"
#include "data/SweepProcessor.h"
#include "device/DevicePacket.h"
#include "device/OperatingParameterBlock.h"
#include "device/ReplyHeader.h"
#include "platform/Endian.h"
#include "sim/SimulatedInstrument.h"

namespace ostrimo::data {
namespace {

using device::DeviceCommand;

// Drives the simulated controller with request frames and judges the replies after the program's
// own decoding. SendParameters loads the fixture's configuration and sizes the sample array,
// ReadSweep starts a sweep and passes its chunks through the sweep processing, and the tests then
// look at the resulting pressures. A changed configuration reaches the instrument only when the
// parameters are sent again, and the clock has to pass the filament's start-up before peaks can be
// expected. Reply keeps an answer's real length beside the frame, whose size is fixed.
struct Reply {
  device::Frame frame{};
  std::uint32_t length = 0;
  device::FrameView View() const { return {frame}; }
  device::ReplyHeader Header() const { return device::ReplyHeader::From(View()); }
  // Needs a length of at least the frame overhead, since the subtraction is unsigned.
  std::uint32_t PayloadLength() const { return length - device::kFrameOverhead; }
};

// Holds one instrument, its configuration and a clock that tests move by hand, so that no test has
// to wait for real time.
class SimulatedInstrumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The instrument asks for the time through this call, so assigning to now is all it takes to
    // let time pass.
    sim.SetClock([this] { return now; });
    auto& op = c.operatingParameters;
    op.ElectronEnergy = 70;
    op.FilamentEmission = 2.0;
    op.Filament = 1;
    op.Focus1 = -18;
    c.scanParameters.LowMass = 1;
    c.scanParameters.HighMass = 50;
    c.scanParameters.SamplesPerAMU = 10;
    // The conversion divides by the sensitivities; at 0 the samples would hold the no-value marker
    // and not a pressure.
    c.calibrationParameters.PartialSensitivity = 6e-4;
    c.calibrationParameters.TotalSensitivity = 10;
    c.calibrationParameters.TotalIntegratingCap = 10;
  }

  // Sends one request and expects exactly one reply, an acknowledgement with the same serial. The
  // serial goes up before each request, so that an answer to an earlier one cannot pass for this
  // one. Without a reply the check fails and an empty Reply comes back.
  Reply Exchange(DeviceCommand command, std::uint32_t p1 = 0, std::uint32_t p2 = 0,
                 const std::uint8_t* payload = nullptr, std::uint32_t length = 0) {
    device::DevicePacket packet;
    device::BuildPacket(command, p1, p2, sleepToggle, payload, length, ++serial, 1000, 115200, p2,
                        0, packet);
    const auto out = sim.Receive(packet.request.data(), packet.Request().Length());
    EXPECT_EQ(out.size(), 1u);
    Reply r;
    if (out.empty()) return r;
    std::copy(out[0].bytes.begin(), out[0].bytes.end(), r.frame.begin());
    r.length = static_cast<std::uint32_t>(out[0].bytes.size());
    EXPECT_EQ(r.View().Command(), static_cast<std::uint32_t>(DeviceCommand::ack));
    EXPECT_EQ(r.View().Serial(), serial);
    return r;
  }

  Reply SendParameters() {
    block.Build(c);
    // These two fields are set after Build, so that they are what gets encoded whatever Build put
    // there. The sample array takes its size from the same point count, which keeps it in step
    // with the sweep.
    block.samples = static_cast<std::uint16_t>(PointsPerSweep(c));
    block.degasToggle = degasToggle;
    samples.ResizeForSweep(PointsPerSweep(c));
    const auto bytes = block.Encode();
    return Exchange(DeviceCommand::load_operating_params, 0, 0, bytes.data(),
                    static_cast<std::uint32_t>(bytes.size()));
  }

  // Reads the whole sweep in chunks of at most 375 samples into the sample array.
  void ReadSweep() {
    Exchange(DeviceCommand::start_sweep);
    const std::uint32_t total = PointsPerSweep(c);
    for (std::uint32_t s = 0; s < total;) {
      // The last chunk takes what is left: 500 points are read as 375 and 125.
      const std::uint32_t n = std::min<std::uint32_t>(375, total - s);
      const Reply r = Exchange(DeviceCommand::read_sweep_data, s, n);
      // The conversion depends on the filament status, so the one from this reply has to be stored
      // before its samples are processed.
      c.outputs.FilamentStatus = r.Header().FilamentState();
      // A fatal assertion needs a function returning void and leaves only that function; the
      // calling test carries on.
      ASSERT_TRUE(ProcessSweepChunk({s, n, r.View().Payload(), r.PayloadLength()}, c, samples,
                                    outputs, nullptr));
      s += n;
    }
  }

  // Gives the sample at the centre of a mass: with a sweep from mass 1, mass 18 is (18 - 1) x 10 +
  // 4 = point 174. Valid only for 10 samples per amu and a mass inside the swept range.
  float AtMass(int mass) const {
    // Point i lies at LowMass + (i - 4) / 10 with 10 samples per amu.
    const int i = (mass - c.scanParameters.LowMass) * 10 + 4;
    return samples[static_cast<std::size_t>(i)];
  }

  sim::SimulatedInstrument sim;
  double now = 0;
  std::uint32_t serial = 0;
  // Goes out with each request. The instrument reacts to a change of the number, which extends the
  // sleep time.
  std::uint32_t sleepToggle = 1234;
  // Goes out in the parameter block. Inverting it starts degas, and inverting it again stops it.
  std::uint16_t degasToggle = 3456;
  config::SensorConfiguration c;
  device::OperatingParameterBlock block;
  SampleArray samples;
  test::RecordingOutputs outputs;
};

TEST_F(SimulatedInstrumentTest, HeaderFollowsTheFilamentAndReportsItsIdentity) {
  const Reply first = SendParameters();
  EXPECT_EQ(first.Header().FilamentState(), 1);  // switched on: waiting for rough vacuum
  EXPECT_EQ(first.Header().TestState(), 0);      // initializing
  EXPECT_FALSE(first.Header().DegasRunning());
  // Two 16-bit numbers share one word, 1234 in the upper half and 200 in the lower.
  EXPECT_EQ(first.Header().ModelInfo(), 1234u * 65536u + 200u);
  // The filament state moves on with the clock: 1 at the start, 2 at 1.5 s and 3 at 4 s. Other
  // tests set the clock to 4 before they measure for this reason.
  now = 1.5;
  EXPECT_EQ(Exchange(DeviceCommand::get_operating_status).Header().FilamentState(), 2);
  now = 4;
  const Reply on = Exchange(DeviceCommand::get_operating_status);
  EXPECT_EQ(on.Header().FilamentState(), 3);
  EXPECT_EQ(on.Header().TestState(), 2);  // grounding test passed
  EXPECT_EQ(on.Header().RunningTenths(), 40u);
  EXPECT_NEAR(on.Header().piraniTorr, 1.2e-3, 1e-9);
  // The low two bits of the word are both set while the filament is on and both clear once it is
  // off.
  EXPECT_EQ(on.Header().totalWord & 3u, 3u);
  const std::uint32_t sleep = on.Header().SleepSeconds();
  EXPECT_GT(sleep, 3500u);

  ++sleepToggle;  // a click on the sleep time extends it once
  EXPECT_GT(Exchange(DeviceCommand::get_operating_status).Header().SleepSeconds(), sleep + 3000);

  // The operator ~ works on an int, so the result is cut back to 16 bits.
  degasToggle = static_cast<std::uint16_t>(~degasToggle);  // start degas
  EXPECT_EQ(SendParameters().Header().DegasSecondsLeft(), 600u);
  now += 100;
  EXPECT_EQ(Exchange(DeviceCommand::get_operating_status).Header().DegasSecondsLeft(), 500u);
  degasToggle = static_cast<std::uint16_t>(~degasToggle);  // and stop it
  EXPECT_FALSE(SendParameters().Header().DegasRunning());

  c.operatingParameters.Filament = 0;
  const Reply off = SendParameters();
  EXPECT_EQ(off.Header().FilamentState(), 0);
  EXPECT_EQ(off.Header().totalWord & 3u, 0u);
}

TEST_F(SimulatedInstrumentTest, MassSweepShowsTheResidualGasPeaks) {
  SendParameters();
  now = 4;
  ReadSweep();
  EXPECT_EQ(samples.Size(), 500u);
  EXPECT_NEAR(AtMass(18), 1e-7, 0.1e-7);   // water
  EXPECT_NEAR(AtMass(28), 4e-8, 0.4e-8);   // nitrogen
  EXPECT_NEAR(AtMass(2), 3e-8, 0.3e-8);    // hydrogen
  EXPECT_LT(std::fabs(AtMass(8)), 1e-10);  // between the peaks: noise only
  EXPECT_LT(std::fabs(AtMass(23)), 1e-10);
  // Water is the tallest peak, centred on mass 18 (point 174).
  const auto tallest = std::max_element(samples.Data(), samples.Data() + samples.Size());
  // Two points are 0.2 amu, the room left for noise on the flat top of the peak.
  EXPECT_NEAR(static_cast<double>(tallest - samples.Data()), 174, 2);
}

TEST_F(SimulatedInstrumentTest, MultiplierGainIsTakenOutAgain) {
  c.operatingParameters.EnableElectronMultiplier = 1;
  c.operatingParameters.MultiplierVoltage = 1500;
  SendParameters();
  now = 4;
  ReadSweep();
  // The same pressure as without the multiplier: the conversion has to divide out the gain that
  // the instrument put in, and a gain counted on one side only would miss the peak's height.
  EXPECT_NEAR(AtMass(28), 4e-8, 0.4e-8);
}

TEST_F(SimulatedInstrumentTest, FilamentOffGivesNoPeaks) {
  c.operatingParameters.Filament = 0;
  SendParameters();
  ReadSweep();
  EXPECT_LT(std::fabs(AtMass(18)), 1e-10);
}

TEST_F(SimulatedInstrumentTest, MassTablePassesAndCalibration) {
  c.operatingParameters.Selections.ModeCode = 2;
  c.massTableParameters.Samples = 10;
  config::MassTableRow water, nitrogen, none;
  water.Enabled = nitrogen.Enabled = none.Enabled = 1;
  water.Mass = 18;
  nitrogen.Mass = 28;
  none.Mass = 0;  // sent as 999: nothing there
  water.DwellIndex = nitrogen.DwellIndex = none.DwellIndex = 3;
  c.massTableParameters.Rows = {water, nitrogen, none};
  SendParameters();
  now = 4;
  ReadSweep();
  ASSERT_EQ(samples.Size(), 30u);
  // Each pass reads the rows in turn, so every third sample belongs to the same row: water at j,
  // nitrogen at j + 1 and the empty row at j + 2.
  for (std::size_t j = 0; j < 30; j += 3) {
    EXPECT_NEAR(samples[j], 1e-7, 0.1e-7) << j;
    EXPECT_NEAR(samples[j + 1], 4e-8, 0.4e-8) << j;
    EXPECT_LT(std::fabs(samples[j + 2]), 1e-10) << j;
  }

  c.operatingParameters.Selections.ModeCode = 6;
  // Sending the parameters again also resizes the sample array, from the 30 mass table points to
  // the 100 of calibration.
  SendParameters();
  ReadSweep();
  ASSERT_EQ(samples.Size(), 100u);
  const auto peak = std::max_element(samples.Data(), samples.Data() + 100) - samples.Data();
  EXPECT_NEAR(static_cast<double>(peak), 55, 2);
  EXPECT_NEAR(samples[static_cast<std::size_t>(peak)], 4.7, 0.1);  // volts
  EXPECT_NEAR(samples[0], 0.2, 0.05);
}

TEST_F(SimulatedInstrumentTest, IntegratingAmplifiersConvertWithTheirOwnCapacitors) {
  // Distinct capacitors, so that one taken for the other shows as a factor of 10 / 3.
  c.calibrationParameters.PartialIntegratingCap = 3;
  c.calibrationParameters.TotalIntegratingCap = 10;
  sim.SetIntegrating(3, 10);
  SendParameters();
  now = 4;
  Exchange(DeviceCommand::start_sweep);
  // Only a look at the raw words; ReadSweep below starts a sweep of its own and reads it from the
  // first sample.
  const Reply chunk = Exchange(DeviceCommand::read_sweep_data, 0, 8);
  for (std::uint32_t k = 0; k < 8; ++k) {
    EXPECT_EQ(platform::ReadU32(chunk.View().Payload() + 4 * k) & 7u, 0u) << k;  // charge tag
  }
  ReadSweep();
  EXPECT_NEAR(AtMass(18), 1e-7, 0.1e-7);
  EXPECT_NEAR(AtMass(28), 4e-8, 0.4e-8);
  const Reply status = Exchange(DeviceCommand::get_operating_status);
  c.outputs.FilamentStatus = status.Header().FilamentState();
  ASSERT_TRUE(
      ApplyOperatingStatus(status.View().Payload(), status.PayloadLength(), c, outputs, nullptr));
  // This status word carries its tag in the low three bits as the sweep samples do, here 2, where
  // the partial samples had 0.
  EXPECT_EQ(platform::ReadU32(status.View().Payload() + 64) & 7u, 2u);
  EXPECT_NEAR(c.outputs.TotalPressureOut, sim.Gas().TotalPressure(),
              sim.Gas().TotalPressure() * 0.01);
}

TEST_F(SimulatedInstrumentTest, OperatingStatusDecodesToPlausibleReadBacks) {
  SendParameters();
  now = 4;
  const Reply r = Exchange(DeviceCommand::get_operating_status);
  ASSERT_EQ(r.PayloadLength(), device::kStatusPayloadSize);
  c.outputs.FilamentStatus = r.Header().FilamentState();
  ASSERT_TRUE(ApplyOperatingStatus(r.View().Payload(), r.PayloadLength(), c, outputs, nullptr));
  const auto& o = c.outputs;
  EXPECT_NEAR(o.TotalPressureOut, sim.Gas().TotalPressure(), sim.Gas().TotalPressure() * 0.01);
  EXPECT_NEAR(o.Focus1, -18, 0.5);
  EXPECT_NEAR(o.ElectronicsTemperature, 41, 1);
  EXPECT_NEAR(o.PowerSupply, 24.1, 0.1);
  // The emission may be shared between the two sources in any way, so only the sum is checked.
  EXPECT_NEAR(o.Source1Current + o.Source2Current, 2.0, 0.05);  // the emission, mA
  EXPECT_GT(o.FilamentVoltage, 1.0f);
  EXPECT_LT(o.FilamentVoltage, 2.0f);
  EXPECT_GT(o.FilamentResistance, 0.3f);
  EXPECT_LT(o.FilamentResistance, 1.0f);
  EXPECT_NEAR(o.PiraniPressureOut, 1.2e-3, 1e-9);
  // The fixture sets no pressure unit, so this also shows that the configuration starts out in
  // Torr.
  EXPECT_EQ(o.TotalPressureText.substr(o.TotalPressureText.size() - 4), "torr");
}

}  // namespace
}  // namespace ostrimo::data

namespace ostrimo::data {
namespace {

// A head measures a sweep over time: the reply to a request for samples it has not measured yet
// leaves once the last of them has been measured, counted from the start of the sweep.
TEST_F(SimulatedInstrumentTest, SamplesAreMeasuredAtTheScanSpeedFromTheSweepsStart) {
  // Sends one request and returns the delay attached to its reply, or -1 if none came. The
  // instrument is a parameter so that the paced and the unpaced one go through the same steps.
  // Nothing is converted here, so the sample array is left alone.
  auto holdMs = [this](sim::SimulatedInstrument& instrument, DeviceCommand command,
                       std::uint32_t p1 = 0, std::uint32_t p2 = 0) {
    device::DevicePacket packet;
    if (command == DeviceCommand::load_operating_params) {
      block.Build(c);
      block.samples = static_cast<std::uint16_t>(PointsPerSweep(c));
      const auto bytes = block.Encode();
      device::BuildPacket(command, 0, 0, sleepToggle, bytes.data(),
                          static_cast<std::uint32_t>(bytes.size()), ++serial, 1000, 115200, 0, 0,
                          packet);
    } else {
      device::BuildPacket(command, p1, p2, sleepToggle, nullptr, 0, ++serial, 1000, 115200, p2, 0,
                          packet);
    }
    const auto out = instrument.Receive(packet.request.data(), packet.Request().Length());
    EXPECT_EQ(out.size(), 1u);
    return out.empty() ? -1 : out[0].delayMs;
  };

  // 500 points at 100 samples per second: five seconds a sweep.
  sim.SetScanSpeed(100);
  EXPECT_EQ(holdMs(sim, DeviceCommand::load_operating_params), 0);
  now = 10;
  EXPECT_EQ(holdMs(sim, DeviceCommand::start_sweep), 0);
  // The hold is the time at which the last requested sample is ready, less the time since the
  // start at 10 s, and not below 0. At 11.0 s, samples up to 300 need 3 s and 1 s has passed: 2000
  // ms. A request past the end counts only to point 500, so at 14.0 s 450 + 375 waits 5 - 4 = 1 s.
  const struct {
    double now;
    std::uint32_t start, count;
    int holdMs;
  } reads[] = {
      {10.0, 0, 100, 1000},  {10.4, 0, 100, 600},    {11.0, 0, 100, 0},   {11.0, 100, 200, 2000},
      {14.0, 300, 150, 500}, {14.0, 450, 375, 1000}, {30.0, 400, 100, 0},
  };
  for (const auto& r : reads) {
    now = r.now;
    EXPECT_EQ(holdMs(sim, DeviceCommand::read_sweep_data, r.start, r.count), r.holdMs)
        << "at " << r.now << " s: " << r.start << " + " << r.count;
  }

  // Zeroing every sample doubles the time; unpaced, every sample is there at once.
  c.operatingParameters.Selections.AutoZeroId = 138;
  holdMs(sim, DeviceCommand::load_operating_params);
  now = 40;
  holdMs(sim, DeviceCommand::start_sweep);
  // 100 samples take 1 s at this speed, doubled to 2 s, and the count began anew with the start at
  // 40 s.
  EXPECT_EQ(holdMs(sim, DeviceCommand::read_sweep_data, 0, 100), 2000);
  sim::SimulatedInstrument unpaced(sim::Pacing::Unpaced);
  // A new instrument shares nothing with the first one: it needs its own clock and parameters
  // before it can start a sweep.
  unpaced.SetClock([this] { return now; });
  holdMs(unpaced, DeviceCommand::load_operating_params);
  holdMs(unpaced, DeviceCommand::start_sweep);
  EXPECT_EQ(holdMs(unpaced, DeviceCommand::read_sweep_data, 0, 375), 0);

  // A mass table: each row dwells its own time (5 samples of its rate), pass after pass.
  c.operatingParameters.Selections.AutoZeroId = 136;
  c.operatingParameters.Selections.ModeCode = 2;
  c.operatingParameters.Selections.ModeTextId = 149;
  c.massTableParameters.Samples = 2;
  c.massTableParameters.Rows.assign(2, config::MassTableRow{});
  for (auto& row : c.massTableParameters.Rows) row.Enabled = 1;
  c.massTableParameters.Rows[0].Mass = 18;
  c.massTableParameters.Rows[0].DwellIndex = 9;  // 10 samples per second: 0.5 s
  c.massTableParameters.Rows[1].Mass = 28;
  c.massTableParameters.Rows[1].DwellIndex = 0;  // 1000 per second: 5 ms
  holdMs(sim, DeviceCommand::load_operating_params);
  now = 50;
  holdMs(sim, DeviceCommand::start_sweep);
  EXPECT_EQ(holdMs(sim, DeviceCommand::read_sweep_data, 0, 1), 500);
  // Four samples are two full passes over both rows: 2 x (500 + 5) = 1010 ms. The scan speed of
  // 100 set above plays no part in a mass table.
  EXPECT_EQ(holdMs(sim, DeviceCommand::read_sweep_data, 0, 4), 1010);
}

}  // namespace
}  // namespace ostrimo::data
