// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/PacketExchange.h"

#include <chrono>

#include "device/FrameReceiver.h"
#include "device/PacketTrace.h"
#include "trace/DebugSwitches.h"
#include "trace/TraceLog.h"

namespace ostrimo::device {

using namespace platform;

// Sends a request and waits for its acknowledgement, repeating the exchange up to
// kExchangeAttempts times. ExchangePacket writes the request, and ReceiveFrame feeds the port's
// bytes to a FrameReceiver that assembles the frame in packet.reply. Only an ack with the
// request's serial ends the loop early as answered. Clearing run ends either function with
// kErrorConnectionClosing.
ErrorCode ReceiveFrame(SerialPort& port, DevicePacket& packet, const std::atomic<bool>& run,
                       QObject* log) {
  using Clock = std::chrono::steady_clock;
  // The limit covers the whole frame, not each byte; the steady clock ignores changes of the
  // system time.
  const auto start = Clock::now();
  const auto limit = std::chrono::milliseconds(packet.timeLimitMs);
  FrameReceiver receiver(packet.reply);
  receiver.Reset();
  packet.replyLength = 0;

  for (;;) {
    if (!run.load()) return kErrorConnectionClosing;
    std::uint8_t b = 0;
    if (!port.ReadByte(b)) {
      // A read timeout only means no byte yet, and lets run and the limit be checked again.
      if (port.LastError() != kErrorTimeout) return port.LastError();
      if (Clock::now() - start >= limit) return kErrorTimeout;
      continue;
    }
    switch (receiver.Feed(b)) {
      case FrameReceiver::Result::Pending:
        // A line that never stops chattering must not hold the thread past the limit.
        if (Clock::now() - start >= limit) return kErrorTimeout;
        continue;
      case FrameReceiver::Result::BadChecksum:
        return kErrorBadChecksum;
      case FrameReceiver::Result::Good:
        packet.replyLength = receiver.FrameLength();
        TraceReply(packet, log);
        return kErrorSuccess;
    }
  }
}

ErrorCode ExchangePacket(SerialPort& port, DevicePacket& packet, const std::atomic<bool>& run,
                         QObject* log) {
  if (trace::Debug().traceRawPackets) {
    trace::Log<trace::TraceData>(log, RawPacketDump(packet.request));
  }
  const FrameView request = packet.Request();
  // Caps the write at kFrameSize, whatever the length field says.
  const std::uint32_t length = std::min<std::uint32_t>(request.Length(), kFrameSize);

  ErrorCode result = kErrorSuccess;
  for (int attempt = 1; attempt <= kExchangeAttempts; ++attempt) {
    result = kErrorSuccess;
    if (!run.load()) {
      result = kErrorConnectionClosing;
      break;
    }
    // A failed write still waits for a reply; a receive error then replaces the write error.
    if (!port.Write(packet.request.data(), length)) result = port.LastError();

    if (ErrorCode rc = ReceiveFrame(port, packet, run, log); rc != kErrorSuccess) {
      result = rc;
      trace::Log<trace::TraceFormatComment>(log, "packet error,will retry %i", attempt);
    } else {
      const FrameView reply = packet.Reply();
      if (reply.Command() == static_cast<std::uint32_t>(DeviceCommand::ack) &&
          reply.Serial() == request.Serial()) {
        return result;  // 0 unless a write failed
      }
      // A valid frame with another command or serial also uses up an attempt, and the request is
      // sent again.
      result = kErrorNotAcknowledged;
    }
    if (!run.load()) {
      result = kErrorConnectionClosing;
      break;
    }
  }
  return result;
}

}  // namespace ostrimo::device
