// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 96-byte payload of the reply to get_operating_status, and the controller's read-back
// values it stands for. Plain records, any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace ostrimo::config {
struct Outputs;
}

namespace ostrimo::device {

inline constexpr std::size_t kStatusPayloadSize = 96;

// The payload's fields as the controller sends them.
struct StatusPayload {
  std::int32_t groundReference = 0;     // 0
  std::int32_t referenceVoltage = 0;    // 4
  float source2Current = 0;             // 8, amperes
  float source1Current = 0;             // 12, amperes
  float rfAmpVoltage = 0;               // 16
  std::uint32_t piraniTemp = 0;         // 20, float bits passed on unchanged
  std::uint32_t piraniCorr = 0;         // 24
  std::uint32_t piraniPress = 0;        // 28
  float degasCurrent = 0;               // 32, amperes
  std::uint32_t dcPlusFB = 0;           // 36
  float focus2 = 0;                     // 40
  std::uint32_t dcMinusFB = 0;          // 44
  float electronicsTemperature = 0;     // 48
  float focus1 = 0;                     // 52
  float powerSupply = 0;                // 60
  std::uint32_t totalPressureWord = 0;  // 64, a sample word
  float filamentCurrent = 0;            // 68, g
  std::uint32_t sensorTemperature = 0;  // 72
  std::uint32_t piraniPressureOut = 0;  // 76
  std::uint16_t filamentDacA = 0;       // 84
  std::uint16_t filamentDacB = 0;       // 86
  std::uint16_t filamentDacCoarse = 0;  // 88
  std::uint16_t filamentDacFine = 0;    // 90

  // nullopt when fewer than 96 bytes were received: a short reply is never decoded.
  static std::optional<StatusPayload> Decode(const std::uint8_t* bytes, std::size_t length);
  std::array<std::uint8_t, kStatusPayloadSize> Encode() const;
};

// Decodes the payload's read-back values into the configuration's Outputs block.
// totalIntegratingCap (pF) scales the total-pressure word when its bit 0 is clear. FilamentStatus,
// DegasTimeLeft and the total pressure are not in the payload and are left alone.
void DecodeReadBack(const StatusPayload& payload, double totalIntegratingCap,
                    config::Outputs& outputs);

}  // namespace ostrimo::device
