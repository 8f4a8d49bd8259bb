// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One request/reply exchange with the controller. A packet belongs to the poster until it is
// posted to the communications thread, to that thread until it is posted back, then to the
// receiver of the reply.

#include <QObject>
#include <QPointer>
#include <array>
#include <cstdint>

#include "device/DeviceCommand.h"

namespace ostrimo::device {

inline constexpr std::size_t kFrameSize = 1544;
inline constexpr std::size_t kHeaderSize = 40;
inline constexpr std::size_t kFrameOverhead = 44;  // header and checksum
inline constexpr std::size_t kMaxPayload = kFrameSize - kFrameOverhead;
inline constexpr char kSignature[8] = {'M', 'O', 'R', 'V', 'I', 'K', 'V', '1'};

// Field offsets within a frame.
namespace offset {
inline constexpr std::size_t length = 8, serial = 12, command = 16, p1 = 20, p2 = 24, p3 = 28,
                             piraniWord = 32, totalWord = 36, payload = 40;
}

using Frame = std::array<std::uint8_t, kFrameSize>;

// Read-only view of a frame's header fields.
struct FrameView {
  const Frame& f;
  std::uint32_t Length() const;
  std::uint32_t Serial() const;
  std::uint32_t Command() const;
  std::uint32_t P1() const;
  std::uint32_t P2() const;
  std::uint32_t P3() const;
  std::uint32_t PiraniWord() const;
  std::uint32_t TotalWord() const;
  const std::uint8_t* Payload() const { return f.data() + offset::payload; }
};

struct DevicePacket {
  Frame request{};
  Frame reply{};
  // Bytes of the reply frame actually received for the accepted frame (0 when none).
  std::uint32_t replyLength = 0;
  std::uint32_t continuation = 0;
  bool lastChunk = false;
  QPointer<QObject> originator;
  QPointer<QObject> logTarget;
  std::uint32_t timeLimitMs = 1000;

  FrameView Request() const { return {request}; }
  FrameView Reply() const { return {reply}; }
  // The reply's payload length, bounded by what was actually received.
  std::uint32_t ReplyPayloadLength() const;
};

// Sum modulo 2^32 of the bytes before the checksum field.
std::uint32_t FrameChecksum(const std::uint8_t* frame, std::uint32_t length);

// Reply time limit in milliseconds.
std::uint32_t ComputeTimeLimit(const DevicePacket& packet, std::uint32_t baudRate, double sweepRate,
                               std::uint32_t sampleCount, double extraSeconds);

// Fills the request frame. The caller sets originator, logTarget, continuation and lastChunk.
void BuildPacket(DeviceCommand command, std::uint32_t p1, std::uint32_t p2, std::uint32_t p3,
                 const std::uint8_t* payload, std::uint32_t payloadLength, std::uint32_t serial,
                 double sweepRate, std::uint32_t baudRate, std::uint32_t sampleCount,
                 double extraSeconds, DevicePacket& packet);

}  // namespace ostrimo::device
