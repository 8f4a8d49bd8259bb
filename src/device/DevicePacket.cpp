// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/DevicePacket.h"

#include <algorithm>
#include <cstring>

#include "platform/Endian.h"

namespace ostrimo::device {

using platform::ReadU32;
using platform::WriteU32;

// Builds and reads the fixed-size frames exchanged with the controller. BuildPacket lays out
// header, payload and checksum in a packet's request buffer, and calls ComputeTimeLimit, which
// reads the command and length back through FrameView to work out how long a reply may take. The
// FrameView getters decode one header word each, without checking it. On the reply side,
// ReplyPayloadLength derives the payload size from the count of bytes received, not from the
// frame's own length field.
const char* CommandName(std::uint32_t code) {
  // Indexed by the DeviceCommand value, so the order must match the enum; a new command needs its
  // name at the same position.
  static constexpr const char* kNames[] = {"none",
                                           "start",
                                           "ack",
                                           "nack",
                                           "kill",
                                           "write_arm_mem",
                                           "set_badrate",
                                           "attach_filament_status",
                                           "send_short_packet",
                                           "read_arm_mem",
                                           "load_operating_params",
                                           "load_scanning_params",
                                           "get_operating_status",
                                           "start_sweep",
                                           "stop_sweep",
                                           "read_sweep_data",
                                           "read_firmware_checksum"};
  return code < std::size(kNames) ? kNames[code] : "?";
}

std::uint32_t FrameView::Length() const {
  return ReadU32(f.data() + offset::length);
}
std::uint32_t FrameView::Serial() const {
  return ReadU32(f.data() + offset::serial);
}
std::uint32_t FrameView::Command() const {
  return ReadU32(f.data() + offset::command);
}
std::uint32_t FrameView::P1() const {
  return ReadU32(f.data() + offset::p1);
}
std::uint32_t FrameView::P2() const {
  return ReadU32(f.data() + offset::p2);
}
std::uint32_t FrameView::P3() const {
  return ReadU32(f.data() + offset::p3);
}
std::uint32_t FrameView::PiraniWord() const {
  return ReadU32(f.data() + offset::piraniWord);
}
std::uint32_t FrameView::TotalWord() const {
  return ReadU32(f.data() + offset::totalWord);
}

// Clamping before the subtraction keeps the result within 0 to kMaxPayload: 60 received bytes give
// 16, 2000 give 1500, and fewer than 44 give 0 instead of wrapping around.
std::uint32_t DevicePacket::ReplyPayloadLength() const {
  if (replyLength < kFrameOverhead) return 0;
  return std::min<std::uint32_t>(replyLength, static_cast<std::uint32_t>(kFrameSize)) -
         static_cast<std::uint32_t>(kFrameOverhead);
}

// The last four bytes hold the checksum and are left out: a 44-byte frame sums its 40 header
// bytes. The guard stops length - 4 from wrapping.
std::uint32_t FrameChecksum(const std::uint8_t* frame, std::uint32_t length) {
  std::uint32_t sum = 0;
  if (length < 4) return 0;
  for (std::uint32_t i = 0; i < length - 4; ++i) sum += frame[i];
  return sum;
}

std::uint32_t ComputeTimeLimit(const DevicePacket& packet, std::uint32_t baudRate, double sweepRate,
                               std::uint32_t sampleCount, double extraSeconds) {
  const FrameView req = packet.Request();
  // Seconds per byte, counting ten bits for each; an unknown rate of 0 drops the transmission
  // time.
  const double e = baudRate ? 10.0 / baudRate : 0.0;
  double t = 0.0;
  switch (static_cast<DeviceCommand>(req.Command())) {
    case DeviceCommand::start:
    case DeviceCommand::set_badrate:
    case DeviceCommand::start_sweep:
      t = 88 * e;
      break;
    case DeviceCommand::write_arm_mem:
      t = (req.Length() + 44.0) * e;
      break;
    case DeviceCommand::load_operating_params:
    case DeviceCommand::load_scanning_params:
      t = 260 * e;
      break;
    case DeviceCommand::get_operating_status:
      t = 184 * e;
      break;
    case DeviceCommand::stop_sweep:
      t = 88 * e + 0.04;
      break;
    // Adds the time the samples take to acquire: 100 samples at 10 per second and 115200 baud need
    // about 0.042 s on the line plus 10 s.
    case DeviceCommand::read_sweep_data:
      t = (4.0 * sampleCount + 88) * e + (sweepRate > 0 ? sampleCount / sweepRate : 0.0);
      break;
    case DeviceCommand::read_firmware_checksum:
      t = 88 * e + 0.25;
      break;
    // Other commands get extraSeconds alone.
    default:
      t = 0;
      break;
  }
  const double ms = (t + extraSeconds) * 1000.0;
  // Written as a negation so that NaN also ends up as 0. The next test saturates, since converting
  // a double beyond the 32-bit range is undefined.
  if (!(ms > 0)) return 0;
  if (ms >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(ms);
}

void BuildPacket(DeviceCommand command, std::uint32_t p1, std::uint32_t p2, std::uint32_t p3,
                 const std::uint8_t* payload, std::uint32_t payloadLength, std::uint32_t serial,
                 double sweepRate, std::uint32_t baudRate, std::uint32_t sampleCount,
                 double extraSeconds, DevicePacket& packet) {
  // An oversized payload is cut to 1500 bytes without notice, so callers must split longer data
  // themselves.
  payloadLength = std::min<std::uint32_t>(payloadLength, kMaxPayload);
  const std::uint32_t length = static_cast<std::uint32_t>(kFrameOverhead) + payloadLength;
  auto* f = packet.request.data();
  // Cleared here, so a caller wanting the packet posted back must set the originator after this
  // call.
  packet.originator = nullptr;
  std::memcpy(f, kSignature, sizeof kSignature);
  WriteU32(f + offset::length, length);
  WriteU32(f + offset::serial, serial);
  WriteU32(f + offset::command, static_cast<std::uint16_t>(command));
  WriteU32(f + offset::p1, p1);
  WriteU32(f + offset::p2, p2);
  WriteU32(f + offset::p3, p3);
  WriteU32(f + offset::piraniWord, 0);
  WriteU32(f + offset::totalWord, 0);
  if (payloadLength) std::memcpy(f + offset::payload, payload, payloadLength);
  // Needs the command and length already in the frame.
  packet.timeLimitMs = ComputeTimeLimit(packet, baudRate, sweepRate, sampleCount, extraSeconds);
  // Must come last, as it covers all bytes before it: a 1000-byte payload makes length 1044 and
  // puts the sum at 1040.
  WriteU32(f + length - 4, FrameChecksum(f, length));
}

}  // namespace ostrimo::device
