// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The simulated instrument: a controller with a plausible vacuum behind it. It takes the
// operating parameter block and measures accordingly: mass sweeps of a residual gas spectrum,
// mass-table passes, RF calibration points, total and Pirani pressures, read-backs in the
// operating status, and the filament, degas and sleep states in every reply header.
// Like a real head it measures a sweep over time from its start: a request for samples not yet
// measured is answered once they are (Pacing::ScanSpeed); Pacing::Unpaced has every sample at
// once, for tests and benchmarks that need speed.
// Used by one owner at a time (the pty server's thread or a test).

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "device/OperatingParameterBlock.h"
#include "device/StatusPayload.h"
#include "sim/ResidualGas.h"
#include "sim/SimController.h"

namespace ostrimo::sim {

// When the samples of a sweep become available.
enum class Pacing { ScanSpeed, Unpaced };

class SimulatedInstrument : public SimController {
 public:
  static constexpr std::uint32_t kModel = 200;
  // What the head delivers; the calibration page's default sensitivities expect these.
  static constexpr double kPartialSensitivity = 6e-4;  // A/Torr at 2 mA emission
  static constexpr double kTotalSensitivity = 10.0;    // A/A/Torr
  static constexpr double kMultiplierGain = 1000.0;
  static constexpr float kPiraniTorr = 1.2e-3f;
  static constexpr double kDegasSeconds = 600;
  static constexpr double kSleepSeconds = 3600;
  // The mass-sweep speed until one is set: that of the demonstration configurations.
  static constexpr double kDefaultScanSpeed = 288;

  // Controller time in seconds; the default follows the steady clock from construction.
  using Clock = std::function<double()>;

  explicit SimulatedInstrument(Pacing pacing = Pacing::ScanSpeed);

  void SetClock(Clock clock);
  void SetSerialNumber(std::uint32_t serialNumber) { serialNumber_ = serialNumber; }
  void SetSeed(std::uint32_t seed) { noise_.seed(seed); }
  // The head's mass-sweep and calibration speed in samples per second. The parameter block does
  // not carry it (the mass table's dwell codes do), so the owner tells the head as a user sets it
  // up; values that are not positive are ignored.
  void SetScanSpeed(double samplesPerSecond);
  double ScanSpeed() const { return scanSpeed_; }
  Pacing SamplePacing() const { return pacing_; }
  // Seconds from the start of the current sweep until sample i has been measured (0 unpaced).
  double AcquiredAfter(std::size_t i) const;
  // Integrating amplifiers: sample and total-pressure words carry the charge collected on
  // capacitors of these sizes in pF (tags 0 and 2) instead of currents (tags 1 and 3, the
  // default, 0 pF).
  void SetIntegrating(double partialCapPf, double totalCapPf) {
    partialCapPf_ = partialCapPf;
    totalCapPf_ = totalCapPf;
  }

  // The last operating parameter block received, if any.
  const std::optional<device::OperatingParameterBlock>& Block() const { return block_; }
  int FilamentState() const { return filamentState_; }
  bool DegasRunning() const { return degasEnd_.has_value(); }
  const Spectrum& Gas() const { return spectrum_; }
  // Lets air into the simulated vacuum system, or stops the leak.
  void SetAirLeak(bool on) { spectrum_ = Spectrum(on); }

 protected:
  std::vector<std::uint8_t> Answer(const device::FrameView& request) override;

 private:
  double Now() const { return clock_(); }
  void Advance();
  void SetFilamentState(int state);
  void TakeBlock(const device::OperatingParameterBlock& block);
  void TakeSleepToggle(std::uint32_t word);
  void UpdateHeader();

  bool Emitting() const {
    return filamentState_ == 2 || filamentState_ == 3 || filamentState_ == 6;
  }
  double EmissionMilliamps() const;
  double Gain() const;
  double PartialCurrent(double mass);
  std::uint32_t PartialWord(double mass);
  std::uint32_t TotalPressureWord();
  void StartSweep();
  void PlanAcquisition();
  int HoldMsFor(std::uint32_t start, std::uint32_t count) const;
  std::vector<std::uint8_t> SweepData(std::uint32_t start, std::uint32_t count) const;
  device::StatusPayload Status();

  Clock clock_;
  Spectrum spectrum_;
  std::mt19937 noise_{7};
  std::uint32_t serialNumber_ = 1234;
  double partialCapPf_ = 0;
  double totalCapPf_ = 0;
  std::optional<device::OperatingParameterBlock> block_;
  std::vector<std::uint32_t> sweep_;  // sample words of the current sweep
  Pacing pacing_;
  double scanSpeed_ = kDefaultScanSpeed;
  double sweepStart_ = 0;
  std::vector<double> acquiredAfter_;  // per sample of the sweep, seconds from its start

  int filamentState_ = 0;
  double stateSince_ = 0;
  double sleepDeadline_ = 0;
  std::optional<double> degasEnd_;
  std::optional<std::uint32_t> sleepToggle_;
  int testState_ = 0;
  std::uint64_t answered_ = 0;
};

}  // namespace ostrimo::sim
