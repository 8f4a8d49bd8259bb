// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Command codes of the controller's packet protocol.

#include <cstdint>

namespace ostrimo::device {

enum class DeviceCommand : std::uint16_t {
  none = 0,
  start = 1,
  ack = 2,
  nack = 3,
  kill = 4,
  write_arm_mem = 5,
  set_badrate = 6,
  attach_filament_status = 7,
  send_short_packet = 8,
  read_arm_mem = 9,
  load_operating_params = 10,
  load_scanning_params = 11,
  get_operating_status = 12,
  start_sweep = 13,
  stop_sweep = 14,
  read_sweep_data = 15,
  read_firmware_checksum = 16,
};

// The command's name as the traces print it; "?" for an unknown code.
const char* CommandName(std::uint32_t code);

}  // namespace ostrimo::device
