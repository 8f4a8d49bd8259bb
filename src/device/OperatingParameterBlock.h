// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 172-byte payload of load_operating_params: the whole set-up of the measurement head
// (DAC laws, filament regulator, source voltages, sweep or mass table, zeroing, multiplier,
// Pirani and grounding thresholds, target pressure), computed from the configuration.
// A plain record owned by the sensor document and rebuilt in place on the GUI thread; fields a
// mode leaves alone keep the value of the previous build.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class QObject;

namespace ostrimo::config {
class SensorConfiguration;
}

namespace ostrimo::device {

inline constexpr std::size_t kOperatingParameterBlockSize = 172;
inline constexpr int kMassTableEntries = 15;
inline constexpr std::uint16_t kUnusedMass = 999;  // sent for a mass-table row with Mass 0

struct OperatingParameterBlock {
  std::int32_t mass_dac_init = 0;  // 0
  std::int32_t mass_dac_slope = 0;
  std::int32_t res_dac_init = 0;
  std::int32_t res_dac_slope = 0;
  std::int32_t ion_en_init = 0;
  std::int32_t ion_en_slope = 0;
  float fil_prop = 0;  // 24
  float fil_integ = 0;
  float fil_deriv = 0;
  float emission_setpoint = 0;  // A
  float PiraniRoughCutoffVoltage = 0;
  float piraniZero = 0;  // 44
  float pirani1Atm = 0;
  float electronEnergy = 0;
  float partialIntegratingCap = 0;
  std::uint16_t mode = 0;  // 60
  std::uint16_t focus1 = 0;
  std::uint16_t focus2 = 0;
  std::uint16_t el_en = 0;
  std::uint16_t sourceWord68 = 0;  // sent as computed; its use lies with the controller
  std::uint16_t sourceWord70 = 0;
  std::uint16_t total_offset = 0;
  std::uint16_t partial_offset = 0;
  std::uint16_t dwell = 0;
  std::uint16_t samples = 0;  // the document writes the points per sweep here
  std::uint16_t sw_settle_ticks = 0;
  std::uint16_t rf_settle_ticks = 0;
  std::uint16_t dac_pwm_step = 0;
  std::uint16_t autozero = 0;
  std::uint16_t Filament = 0;
  std::array<std::uint16_t, kMassTableEntries> MassTable{};       // 90
  std::array<std::uint16_t, kMassTableEntries> ScanSpeedTable{};  // 120, dwell codes
  std::uint16_t pointsPerAmu = 0;                                 // 150
  std::uint16_t degasToggle = 0;  // the document's degas toggle word
  std::uint16_t multiplierVoltage = 0;
  std::uint16_t externalIonSupply = 0;
  std::uint16_t groundThreshold = 0;
  float groundThresholdVoltage = 0;  // 160
  float piraniThresholdVoltage = 0;
  float targetPressureTorr = 0;

  // Rebuilds the block from the configuration. samples (outside the mass table modes) and
  // degasToggle are left for the document to set.
  void Build(const config::SensorConfiguration& configuration);

  std::array<std::uint8_t, kOperatingParameterBlockSize> Encode() const;
  // The controller's side: reads a received block (length must be 172).
  static bool Decode(const std::uint8_t* bytes, std::size_t length, OperatingParameterBlock& out);
};

// The texts of the dump lines traced after a load_operating_params request, in their order.
std::vector<std::string> DumpLines(const OperatingParameterBlock& block);
// Traces the dump lines to the log of a window.
void TraceDump(const OperatingParameterBlock& block, QObject* log);

// Conversion of a computed value into an integer field: toward zero, keeping the low bits of
// the integer. A value that is not a number or lies beyond the 64-bit range gives 0 (the
// controller never receives an undefined pattern).
std::int64_t TruncateTowardZero(double value);

}  // namespace ostrimo::device
