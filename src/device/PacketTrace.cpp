// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/PacketTrace.h"

#include "device/DeviceStrings.h"
#include "platform/Format.h"
#include "trace/DebugSwitches.h"
#include "trace/TraceLog.h"

namespace ostrimo::device {

using platform::Format;
using trace::StringId;
using trace::TraceFormatData;

// Turns packets into log text. RawPacketDump builds its line from a frame whatever the switches
// say, while the trace functions ask the packet tracing switch on each call and return before
// reading the packet when it is off. Past that check, each one reads header fields through a
// FrameView and passes them to trace::Log under a string id; in TraceRequest the command picks the
// id and which fields go with it.
std::string RawPacketDump(const Frame& frame) {
  const FrameView v{frame};
  std::string s = Format("== [%d]", static_cast<int>(v.Serial()));
  for (std::size_t i = 0; i < kHeaderSize; ++i) {
    // Bars go before bytes 0, 8, 12, 16, 20 and 24, so the dump shows one group of eight bytes,
    // four groups of four, then whatever follows.
    if (i == 0 || i == 8 || i == 12 || i == 16 || i == 20 || i == 24) s += "| ";
    s += Format("%02x ", frame[i]);
  }
  s += "|\"";
  s += CommandName(v.Command());
  s += "\" ";
  // The casts match %d, so a word with bit 31 set prints as negative: 0xFFFFFFFF shows as -1.
  s += Format("cnt=%d ser=%d cmd=%d p1=%d p2=%d", static_cast<int>(v.Length()),
              static_cast<int>(v.Serial()), static_cast<int>(v.Command()), static_cast<int>(v.P1()),
              static_cast<int>(v.P2()));
  return s;
}

void TraceRequest(const DevicePacket& packet, QObject* log) {
  if (!trace::Debug().traceDataPackets) return;
  const FrameView r = packet.Request();
  const int serial = static_cast<int>(r.Serial());
  const int cmd = static_cast<int>(r.Command());
  const char* name = CommandName(r.Command());
  const int t = static_cast<int>(packet.timeLimitMs);
  switch (static_cast<DeviceCommand>(r.Command())) {
    case DeviceCommand::read_sweep_data:
      trace::Log<TraceFormatData>(log, StringId{kIdTraceSweepRequest}, serial, cmd, name,
                                  static_cast<int>(r.P1()), static_cast<int>(r.P2()), t);
      break;
    case DeviceCommand::load_operating_params:
      trace::Log<TraceFormatData>(log, StringId{kIdTraceParamsRequest}, serial, cmd, name, t);
      break;
    case DeviceCommand::read_firmware_checksum:
      // P2 is passed without the cast to int used for the other fields, so a value from 0x80000000
      // up does not turn negative.
      trace::Log<TraceFormatData>(log, StringId{kIdTraceChecksumRequest}, serial, cmd, name,
                                  static_cast<int>(r.P1()), r.P2(), t);
      break;
    case DeviceCommand::start_sweep:
    case DeviceCommand::get_operating_status:
      trace::Log<TraceFormatData>(log, StringId{kIdTraceStatusRequest}, serial, cmd, name, t);
      break;
    default:
      // The sixth value is the frame length less kFrameOverhead; a request of exactly that length
      // logs 0.
      trace::Log<TraceFormatData>(log, StringId{kIdTraceRequest}, serial, cmd, name,
                                  static_cast<int>(r.P1()), static_cast<int>(r.P2()),
                                  static_cast<int>(r.Length() - kFrameOverhead), t);
      break;
  }
}

void TraceReply(const DevicePacket& packet, QObject* log) {
  if (!trace::Debug().traceDataPackets) return;
  const FrameView r = packet.Reply();
  const std::uint32_t p1 = r.P1();
  // P1 packs the filament state in its low three bits and the running time in tenths of a second
  // above them; 36000 tenths make an hour. For example, 288003 logs state 3 and 1.0 hours.
  trace::Log<TraceFormatData>(log, StringId{kIdTraceReply}, static_cast<int>(r.Serial()),
                              static_cast<int>(r.Command()), CommandName(r.Command()),
                              static_cast<int>(r.Length()), static_cast<int>(p1),
                              static_cast<int>(p1 & 7u), (p1 >> 3) / 36000.0);
}

// The serial number is taken from the request, so this line does not depend on a reply having
// arrived.
void TraceReleased(const DevicePacket& packet, QObject* log) {
  if (!trace::Debug().traceDataPackets) return;
  trace::Log<TraceFormatData>(log, StringId{kIdTraceReleased},
                              static_cast<int>(packet.Request().Serial()));
}

}  // namespace ostrimo::device
