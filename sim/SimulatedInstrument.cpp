// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/SimulatedInstrument.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "config/EnumerationTexts.h"
#include "device/ReplyHeader.h"
#include "platform/Endian.h"

namespace ostrimo::sim {

using device::DeviceCommand;

namespace {

// Plays the measuring side of the instrument: it keeps the operating parameters last loaded, moves
// filament, degas and sleep through their states, and makes sweep and status readings from a gas
// spectrum with added noise. Answer is the entry point for each request. StartSweep computes all
// samples at once and PlanAcquisition notes when each would have been measured; SweepData then
// hands them out in chunks while HoldMsFor delays the reply until they are due. Nothing runs in
// the background: Advance brings the states up to the clock when a request arrives, and
// UpdateHeader must follow it before a reply is built.
constexpr std::uint32_t kMaxChunk = device::kMaxPayload / 4;  // 375 sample words
constexpr std::uint32_t kTagPartialCharge = 0, kTagPartialCurrent = 1, kTagTotalCharge = 2,
                        kTagTotalCurrent = 3;
constexpr double kChargePerPf = -1.757861957581561e-14;  // amperes per count and pF
constexpr double kCalibrationVolts = 4.586356573522023e-06;
constexpr double kAdcVolts = 4.882813082076678e-07;
constexpr double kFocusScale = 64.29113924050634;
constexpr double kVoltsToDac = 25.477849970466625;
constexpr double kRoughSeconds = 1.0;  // waiting for rough vacuum
constexpr double kHighSeconds = 2.0;   // waiting for high vacuum

// Overwrites the float's three lowest mantissa bits with the tag, which costs a tiny part of the
// value and leaves sign and exponent alone. Zero with tag 1 becomes the word 1.
std::uint32_t Tagged(double value, std::uint32_t tag) {
  return (std::bit_cast<std::uint32_t>(static_cast<float>(value)) & ~7u) | tag;
}

}  // namespace

// The clock counts seconds from construction. The header is filled at once because the base class
// also answers requests that do not pass through Answer.
SimulatedInstrument::SimulatedInstrument(Pacing pacing) : pacing_(pacing) {
  const auto start = std::chrono::steady_clock::now();
  clock_ = [start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  UpdateHeader();
}

// Zero and negative speeds are ignored, since PlanAcquisition divides by this value.
void SimulatedInstrument::SetScanSpeed(double samplesPerSecond) {
  if (samplesPerSecond > 0) scanSpeed_ = samplesPerSecond;
}

double SimulatedInstrument::AcquiredAfter(std::size_t i) const {
  return i < acquiredAfter_.size() ? acquiredAfter_[i] : 0.0;
}

// A new clock may count from another origin, so the time spent in the present state starts afresh
// on it.
void SimulatedInstrument::SetClock(Clock clock) {
  clock_ = std::move(clock);
  stateSince_ = Now();
}

// The setpoint is in amperes: 0.002 gives 2 mA. The result is held within 0 to 10 mA and is 0
// until a block has been loaded.
double SimulatedInstrument::EmissionMilliamps() const {
  return block_ ? std::clamp(static_cast<double>(block_->emission_setpoint) * 1000.0, 0.0, 10.0)
                : 0.0;
}

// The electron multiplier runs while it has a voltage and the filament operates normally.
double SimulatedInstrument::Gain() const {
  const bool on =
      block_ && block_->multiplierVoltage != 0 && (filamentState_ == 3 || filamentState_ == 6);
  return on ? kMultiplierGain : 1.0;
}

void SimulatedInstrument::SetFilamentState(int state) {
  // Setting the same state again must not restart its timer; Advance does so on each call while
  // the filament is off.
  if (state == filamentState_) return;
  filamentState_ = state;
  stateSince_ = Now();
}

// Brings the filament, degas and sleep states up to the present.
void SimulatedInstrument::Advance() {
  const double now = Now();
  const bool wanted = block_ && block_->Filament != 0;
  if (!wanted) {
    SetFilamentState(0);
    // Switching the filament off also ends a running degas.
    degasEnd_.reset();
  } else {
    if (filamentState_ == 0) {
      SetFilamentState(1);
      // The sleep time counts from switching on, so the waits for vacuum use up part of it.
      sleepDeadline_ = now + kSleepSeconds;
    }
    // A new state is timed from the call that notices it, not from when it fell due. Switched on
    // at 0 s and next asked at 10 s, the filament goes to state 2 then, and to state 3 at 12 s at
    // the earliest.
    if (filamentState_ == 1 && now - stateSince_ >= kRoughSeconds) SetFilamentState(2);
    if (filamentState_ == 2 && now - stateSince_ >= kHighSeconds) SetFilamentState(3);
    if (filamentState_ == 3 && now >= sleepDeadline_) SetFilamentState(5);
  }
  if (degasEnd_ && now >= *degasEnd_) degasEnd_.reset();
}

void SimulatedInstrument::TakeBlock(const device::OperatingParameterBlock& block) {
  // Compared before block_ is overwritten. The first block has nothing to differ from, so it never
  // counts as a toggle.
  const bool degasToggled = block_ && block_->degasToggle != block.degasToggle;
  block_ = block;
  // Must come before the toggle is judged: it clears a degas that has run out and follows a
  // changed filament switch. A toggle then ends a running degas, or starts one if the filament is
  // in state 3, and otherwise does nothing.
  Advance();
  if (!degasToggled) return;
  if (degasEnd_) {
    degasEnd_.reset();
  } else if (filamentState_ == 3) {
    degasEnd_ = Now() + kDegasSeconds;
  }
}

// A changed sleep toggle word extends the time until the filament sleeps once.
void SimulatedInstrument::TakeSleepToggle(std::uint32_t word) {
  // The first word seen is only remembered.
  const bool changed = sleepToggle_ && *sleepToggle_ != word;
  sleepToggle_ = word;
  if (!changed) return;
  const double now = Now();
  // Adds one sleep period to the deadline, or to the present if the deadline has passed, and stops
  // at four periods from now. With 2 periods left it becomes 3; with 3.5 left it becomes 4.
  sleepDeadline_ = std::min(std::max(sleepDeadline_, now) + kSleepSeconds, now + 4 * kSleepSeconds);
  // A sleeping filament wakes into state 2, so it passes the high-vacuum wait again before it is
  // back in state 3.
  if (filamentState_ == 5) SetFilamentState(2);
}

void SimulatedInstrument::UpdateHeader() {
  const double now = Now();
  SimHeader& h = Header();
  h.filamentState = static_cast<std::uint32_t>(filamentState_);
  // The time left is rounded up, so a degas with 0.2 s to go still reports 1 second and not 0.
  h.degasWord = degasEnd_ ? device::RunningDegasWord(static_cast<std::uint32_t>(
                                std::ceil(std::max(0.0, *degasEnd_ - now))))
                          : device::IdleDegasWord(kModel, serialNumber_);
  const bool counting = filamentState_ == 2 || filamentState_ == 3 || filamentState_ == 6;
  const double sleepLeft = counting ? std::max(0.0, sleepDeadline_ - now) : 0.0;
  h.sleepWord = device::SleepWord(static_cast<std::uint32_t>(sleepLeft), testState_);
  h.piraniTorr = kPiraniTorr;
  h.totalValid = Emitting();
  h.totalTorr = h.totalValid ? static_cast<float>(spectrum_.TotalPressure()) : 0.0f;
  // 12.34 s becomes 123 tenths. A clock below zero is reported as 0, as a negative value cannot be
  // converted to unsigned.
  SetElapsedTenths(static_cast<std::uint32_t>(std::max(0.0, now) * 10.0));
}

// The signal grows in proportion to emission, with kPartialSensitivity reached at 2 mA. Each call
// draws fresh noise, so the same mass gives slightly different currents, and near zero they may be
// negative.
double SimulatedInstrument::PartialCurrent(double mass) {
  std::normal_distribution<double> unit(0.0, 1.0);
  const double gain = Gain();
  double signal = 0;
  if (Emitting()) {
    signal = spectrum_.PressureAt(mass) * kPartialSensitivity * EmissionMilliamps() / 2.0 * gain;
    signal *= 1.0 + 0.01 * unit(noise_);
  }
  // Electrometer noise, larger behind the multiplier.
  return signal + 2e-15 * (gain > 1 ? 10.0 : 1.0) * unit(noise_);
}

// Tag 1: the value read back is I = v x -1e-6; tag 0: I = v x cap x -1.7578...e-14.
std::uint32_t SimulatedInstrument::PartialWord(double mass) {
  const double current = PartialCurrent(mass);
  // A capacitance above zero selects the charge form. Both factors are negative, so a positive
  // current gives a negative word: 1e-10 A without a capacitance is sent as -1e-4.
  if (partialCapPf_ > 0) return Tagged(current / (partialCapPf_ * kChargePerPf), kTagPartialCharge);
  return Tagged(-current * 1e6, kTagPartialCurrent);
}

// Tag 3: I = v x -1/332000, with I = p x emission x 0.5 x sensitivity x 0.001 at 70 eV.
std::uint32_t SimulatedInstrument::TotalPressureWord() {
  const double current =
      Emitting() ? spectrum_.TotalPressure() * EmissionMilliamps() * 0.5 * kTotalSensitivity * 0.001
                 : 0.0;
  if (totalCapPf_ > 0) return Tagged(current / (totalCapPf_ * kChargePerPf), kTagTotalCharge);
  return Tagged(-current * 332000.0, kTagTotalCurrent);
}

// When each sample of the sweep just started will have been measured. Zeroing takes a second
// measurement per point whenever it is on, so the head is never faster than the times the
// program stamps its samples with.
void SimulatedInstrument::PlanAcquisition() {
  // The times start at zero, so in unpaced mode HoldMsFor finds every sample already due.
  acquiredAfter_.assign(sweep_.size(), 0.0);
  if (pacing_ == Pacing::Unpaced || !block_ || sweep_.empty()) return;
  const auto& b = *block_;
  const double zeroing = b.autozero != 0 ? 2.0 : 1.0;
  std::vector<double> perSample{zeroing / scanSpeed_};
  if (b.mode == 2 || b.mode == 3) {
    // Each row of the table dwells its own time; the passes follow one another.
    perSample.clear();
    // A zero mass ends the table, as it does in StartSweep; the two must agree on the row count or
    // the times would belong to other samples.
    for (std::size_t k = 0; k < b.MassTable.size() && b.MassTable[k] != 0; ++k) {
      // A speed code beyond the list is taken as its last entry.
      const std::size_t code =
          std::min<std::size_t>(b.ScanSpeedTable[k], config::kScanSpeeds.size() - 1);
      // A listed speed of 2 with zeroing on gives 5 x 2 / 2 = 5 seconds for the row.
      perSample.push_back(5.0 * zeroing / config::kScanSpeeds[code]);
    }
    if (perSample.empty()) return;
  } else if (b.mode == 6) {
    perSample = {1.0 / scanSpeed_};
  }
  double t = 0;
  for (std::size_t i = 0; i < sweep_.size(); ++i) {
    // Times add up over the sweep: rows of 1 s and 3 s make the samples ready after 1, 4, 5 and 8
    // s.
    t += perSample[i % perSample.size()];
    acquiredAfter_[i] = t;
  }
}

// Milliseconds until the last of the samples asked for has been measured.
int SimulatedInstrument::HoldMsFor(std::uint32_t start, std::uint32_t count) const {
  // A count of zero has no last sample, and the subtraction below would go wrong.
  if (acquiredAfter_.empty() || count == 0) return 0;
  // The count is capped as in SweepData, so a request for 1000 samples from 300 waits for sample
  // 674. Beyond the sweep's end it waits for the last sample. The 64-bit sum keeps a large start
  // from wrapping.
  const std::uint64_t last =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(start) + std::min(count, kMaxChunk) - 1,
                              acquiredAfter_.size() - 1);
  const double wait = sweepStart_ + acquiredAfter_[last] - Now();
  // Whole milliseconds, never early (a sum of sample times may be a hair above the exact value).
  return wait > 0 ? static_cast<int>(std::ceil(wait * 1000.0 - 1e-6)) : 0;
}

void SimulatedInstrument::StartSweep() {
  sweepStart_ = Now();
  // Fills the sweep with words for zero current, which remain if the table turns out empty.
  // PlanAcquisition takes its sample count from here, so this comes first.
  sweep_.assign(block_ ? block_->samples : 0, Tagged(0.0, kTagPartialCurrent));
  PlanAcquisition();
  if (!block_ || sweep_.empty()) return;
  const auto& b = *block_;
  switch (b.mode) {
    case 2:
    case 3: {
      // Round-robin over the masses of the table, one pass after the other.
      std::size_t rows = 0;
      while (rows < b.MassTable.size() && b.MassTable[rows] != 0) ++rows;
      if (rows == 0) return;
      for (std::size_t j = 0; j < sweep_.size(); ++j) {
        const std::uint16_t mass = b.MassTable[j % rows];
        // An unused row is measured at mass 0 and not skipped, so it keeps its place in each pass.
        sweep_[j] = PartialWord(mass == device::kUnusedMass ? 0.0 : mass);
      }
      return;
    }
    case 6:
      // The RF amplifier's response over the calibration points.
      for (std::size_t i = 0; i < sweep_.size(); ++i) {
        // A bell curve centred on point 55: 4.7 V there, about 1.86 V at point 73, and 0.2 V far
        // out. These words are plain floats without a tag.
        const double x = (static_cast<double>(i) - 55.0) / 18.0;
        const double volts = 4.5 * std::exp(-x * x) + 0.2;
        sweep_[i] = std::bit_cast<std::uint32_t>(static_cast<float>(volts / kCalibrationVolts));
      }
      return;
    default: {
      // At least one point per amu, which keeps the division below from meeting zero.
      const double perAmu = b.mode == 1 ? 8.0 : std::max<double>(1.0, b.pointsPerAmu);
      // Starts below the first mass so that each mass sits near the middle of its points. With 8
      // points per amu this is 3: sample 0 lies at 0.375 amu under the first mass and sample 3
      // exactly on it.
      const double below = std::floor((perAmu - 1) / 2);
      for (std::size_t i = 0; i < sweep_.size(); ++i) {
        sweep_[i] = PartialWord(b.MassTable[0] + (static_cast<double>(i) - below) / perAmu);
      }
      return;
    }
  }
}

// Returns as many words as asked for, up to 375. Places past the end of the sweep hold the bare
// tag, which reads as zero current, so the payload length does not depend on the sweep.
std::vector<std::uint8_t> SimulatedInstrument::SweepData(std::uint32_t start,
                                                         std::uint32_t count) const {
  count = std::min(count, kMaxChunk);
  std::vector<std::uint8_t> payload(4u * count);
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint64_t i = static_cast<std::uint64_t>(start) + k;
    const std::uint32_t word = i < sweep_.size() ? sweep_[i] : kTagPartialCurrent;
    platform::WriteU32(payload.data() + 4 * k, word);
  }
  return payload;
}

device::StatusPayload SimulatedInstrument::Status() {
  std::normal_distribution<double> unit(0.0, 1.0);
  auto jitter = [&](double v, double spread) {
    return static_cast<float>(v + spread * unit(noise_));
  };
  device::StatusPayload s;
  const bool on = Emitting();
  const double emissionAmps = EmissionMilliamps() * 0.001;
  // Voltages go out as converter counts with the fraction cut off: 0.0012 V is 2457 counts.
  s.groundReference = static_cast<std::int32_t>(0.0012 / kAdcVolts);
  s.referenceVoltage = static_cast<std::int32_t>(2.5 / kAdcVolts);
  s.source1Current = on ? jitter(emissionAmps * 0.55, 1e-6) : 0.0f;
  s.source2Current = on ? jitter(emissionAmps * 0.45, 1e-6) : 0.0f;
  s.rfAmpVoltage = jitter(120.0 / 9.392857142857142, 0.01);
  s.piraniTemp = std::bit_cast<std::uint32_t>(jitter(38.5, 0.05));
  s.piraniCorr = std::bit_cast<std::uint32_t>(1.0f);
  s.piraniPress = std::bit_cast<std::uint32_t>(kPiraniTorr);
  s.degasCurrent = degasEnd_ ? jitter(0.02, 1e-4) : 0.0f;
  s.dcPlusFB = std::bit_cast<std::uint32_t>(jitter(15.1, 0.01));
  s.dcMinusFB = std::bit_cast<std::uint32_t>(jitter(-15.05, 0.01));
  // The focus read-backs come back near the voltages the block set.
  if (block_) {
    const double emissionTerm = std::clamp(EmissionMilliamps() * 0.5, 0.0, 10.0);
    const double m = 160.72784810126586 - 0.33 * emissionTerm - 0.7;
    // Uses the jittered source current set above, so that must be filled in first. At 2 mA the two
    // terms nearly cancel: 0.33 - 330 x 0.0011 = -0.033, which is the small offset left between
    // the set and the read-back focus.
    const double d = 160.72784810126586 - 330.0 * s.source1Current - 0.7;
    s.focus1 = static_cast<float>((block_->focus1 / kVoltsToDac - m + d) / kFocusScale);
    s.focus2 = static_cast<float>((block_->focus2 / kVoltsToDac - m + d) / kFocusScale);
  }
  s.electronicsTemperature = jitter(1.01, 0.001);
  s.powerSupply = jitter(24.1 / 12.265822784810128, 0.001);
  s.totalPressureWord = TotalPressureWord();
  s.filamentCurrent = on ? jitter(2.1, 0.005) : 0.0f;
  s.sensorTemperature = std::bit_cast<std::uint32_t>(jitter(35.0, 0.05));
  s.piraniPressureOut = std::bit_cast<std::uint32_t>(kPiraniTorr);
  s.filamentDacA = on ? 120 : 0;
  s.filamentDacB = on ? 150 : 0;
  s.filamentDacCoarse = s.filamentDacA;
  s.filamentDacFine = s.filamentDacB;
  return s;
}

std::vector<std::uint8_t> SimulatedInstrument::Answer(const device::FrameView& request) {
  const auto command = static_cast<DeviceCommand>(request.Command());
  const std::uint32_t serial = request.Serial();
  const std::uint32_t payloadLength =
      request.Length() >= device::kFrameOverhead ? request.Length() - device::kFrameOverhead : 0;
  std::vector<std::uint8_t> payload;
  bool refuse = false;

  switch (command) {
    case DeviceCommand::load_operating_params: {
      device::OperatingParameterBlock block;
      // A block that cannot be decoded changes nothing: the earlier one stays in force and the
      // sleep toggle word is not taken.
      if (!device::OperatingParameterBlock::Decode(request.Payload(), payloadLength, block)) {
        refuse = true;
        break;
      }
      // The block goes before the toggle word because switching the filament on sets the sleep
      // deadline, which a changed word then extends.
      TakeBlock(block);
      TakeSleepToggle(request.P3());
      break;
    }
    case DeviceCommand::start_sweep:
      TakeSleepToggle(request.P3());
      // The samples are computed right away, so the filament state has to be current before the
      // sweep starts.
      Advance();
      StartSweep();
      break;
    case DeviceCommand::read_sweep_data:
      TakeSleepToggle(request.P3());
      payload = SweepData(request.P1(), request.P2());
      // The data is ready now; only its departure waits, by the time its last sample still needs.
      HoldReply(HoldMsFor(request.P1(), request.P2()));
      break;
    case DeviceCommand::get_operating_status: {
      TakeSleepToggle(request.P3());
      Advance();
      const auto bytes = Status().Encode();
      payload.assign(bytes.begin(), bytes.end());
      break;
    }
    default:
      break;  // stop_sweep, the checksum query and the boot loader's commands: ack
  }

  // BuildReply copies the header words, so states and header are refreshed before it, after the
  // command has taken effect. The test state changes only afterwards and shows from the second
  // answer on.
  Advance();
  UpdateHeader();
  // The grounding test has run by the time the first reply has gone out.
  if (answered_++ == 0) testState_ = 2;
  if (refuse) return BuildReply(serial, DeviceCommand::nack, nullptr, 0);
  return BuildReply(serial, DeviceCommand::ack, payload.data(), payload.size());
}

}  // namespace ostrimo::sim
