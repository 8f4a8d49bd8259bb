// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device/CSerialThread.h"
#include "device/DevicePacket.h"
#include "device/PacketTrace.h"
#include "platform/Endian.h"
#include "support/TraceCapture.h"
#include "trace/DebugSwitches.h"

using namespace ostrimo;
using namespace ostrimo::device;

namespace {
// Builds request packets with BuildPacket and compares their bytes, reply time limits and trace
// lines with values worked out by hand. Tests of the frame read p.request directly, so a wrong
// offset or byte order shows as a wrong byte. The trace tests gather their lines in a TraceCapture
// and depend on the shared switch trace::Debug().traceDataPackets, which they turn on for the
// trace calls and off before comparing. No port is opened: reply words are written into the packet
// by hand.
std::vector<std::uint8_t> Bytes(const Frame& f, std::size_t n) {
  return {f.begin(), f.begin() + n};
}
}  // namespace

TEST(PacketFormat, EmptyPayloadRequestFrame) {
  DevicePacket p;
  BuildPacket(DeviceCommand::read_firmware_checksum, 0, 0, 0, nullptr, 0, 1, 0, 115200, 0, 1.0, p);
  // Signature, length 44, serial 1, command 16, zero words, sum of bytes 0-39 = 668.
  const std::vector<std::uint8_t> expected = {
      0x4d, 0x4f, 0x52, 0x56, 0x49, 0x4b, 0x56, 0x31, 0x2c, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
      0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9c, 0x02, 0x00, 0x00};
  EXPECT_EQ(Bytes(p.request, 44), expected);
  // With no payload the frame is 40 header bytes plus the 4-byte checksum.
  EXPECT_EQ(p.Request().Length(), 44u);
}

TEST(PacketFormat, PayloadAndParameterWordsAreLittleEndianAndCovered) {
  DevicePacket p;
  const std::uint8_t payload[3] = {0xff, 0x01, 0x80};
  BuildPacket(DeviceCommand::stop_sweep, 0x01020304, 0xA0B0C0D0, 7, payload, 3, 0x11223344, 0,
              115200, 0, 0, p);
  // The length word counts the whole frame: 40 + 3 payload bytes + 4 checksum = 47 = 0x2f. Bytes
  // 32 to 39 are not compared here, but a nonzero one would upset the sum below, which has no term
  // for them.
  const std::vector<std::uint8_t> header = {0x2f, 0x00, 0x00, 0x00, 0x44, 0x33, 0x22, 0x11,
                                            0x0e, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01,
                                            0xd0, 0xc0, 0xb0, 0xa0, 0x07, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::vector<std::uint8_t>(p.request.begin() + 8, p.request.begin() + 32), header);
  EXPECT_EQ(p.request[40], 0xff);
  EXPECT_EQ(p.request[42], 0x80);
  // 607 (signature) + 0x2f + 0x44+0x33+0x22+0x11 + 0x0e + 1+2+3+4 + 0xd0+0xc0+0xb0+0xa0 + 7 +
  // payload
  const std::uint32_t sum = 607 + 0x2f + 0x44 + 0x33 + 0x22 + 0x11 + 0x0e + 10 + 0xd0 + 0xc0 +
                            0xb0 + 0xa0 + 7 + 0xff + 0x01 + 0x80;
  // The checksum follows the payload directly, at 40 + 3 = 43, with no padding to a word boundary.
  // Payload bytes add as unsigned values, so 0xff counts as 255.
  EXPECT_EQ(platform::ReadU32(p.request.data() + 43), sum);
}

// Limits are cut to whole milliseconds, not rounded: start_sweep at 9600 baud takes 88 x 10 / 9600
// = 0.09167 s, giving 91. The ack case adds no line time to its extra second. Rows with rate 0
// must still give a finite limit.
TEST(PacketFormat, ReplyTimeLimits) {
  struct Case {
    DeviceCommand command;
    std::uint32_t payload, baud, count;
    double rate, extra;
    std::uint32_t expectedMs;
  } cases[] = {
      // (4 x 375 + 88) x 10 / 115200 + 375 / 1000 + 1.0 = 1.5128 s
      {DeviceCommand::read_sweep_data, 0, 115200, 375, 1000, 1.0, 1512},
      {DeviceCommand::read_firmware_checksum, 0, 115200, 0, 0, 1.0, 1257},
      {DeviceCommand::stop_sweep, 0, 115200, 0, 0, 1.0, 1047},
      {DeviceCommand::get_operating_status, 0, 115200, 0, 0, 1.0, 1015},
      {DeviceCommand::load_operating_params, 172, 115200, 0, 0, 1.0, 1022},
      {DeviceCommand::start_sweep, 0, 9600, 0, 0, 0.0, 91},
      // (1044 + 44) x 10 / 115200 + 2.0
      {DeviceCommand::write_arm_mem, 1000, 115200, 0, 0, 2.0, 2094},
      {DeviceCommand::ack, 0, 115200, 0, 0, 1.0, 1000},
  };
  for (const auto& c : cases) {
    DevicePacket p;
    std::vector<std::uint8_t> payload(c.payload);
    BuildPacket(c.command, 0, c.count, 0, payload.data(), c.payload, 1, c.rate, c.baud, c.count,
                c.extra, p);
    EXPECT_EQ(p.timeLimitMs, c.expectedMs) << CommandName(static_cast<std::uint32_t>(c.command));
  }
}

TEST(PacketFormat, BaudRateRequestUsesTheNewRateAndDivisor) {
  // Divisor times rate is 3456000 in both cases: 30 x 115200 and 360 x 9600.
  EXPECT_EQ(CSerialThread::BaudDivisor(115200), 30u);
  EXPECT_EQ(CSerialThread::BaudDivisor(9600), 360u);
  DevicePacket p;
  // Travelling at 115200, asking for 9600: 88 x 10 / 9600 + 1.0 = 1.0917 s.
  BuildPacket(DeviceCommand::set_badrate, 360, 0, 0, nullptr, 0, 3, 0, 9600, 0, 1.0, p);
  // Had the limit been worked out at 115200, it would be 1007 ms.
  EXPECT_EQ(p.timeLimitMs, 1091u);
}

TEST(PacketFormat, CommandNames) {
  EXPECT_STREQ(CommandName(0), "none");
  EXPECT_STREQ(CommandName(6), "set_badrate");
  EXPECT_STREQ(CommandName(16), "read_firmware_checksum");
  // 17 is the first number past the last name. 0xFFFFFFFF would be -1 as a signed index and slip
  // past a check of the upper bound alone.
  EXPECT_STREQ(CommandName(17), "?");
  EXPECT_STREQ(CommandName(0xFFFFFFFF), "?");
}

TEST(PacketTrace, RawDumpOfARequest) {
  DevicePacket p;
  BuildPacket(DeviceCommand::read_firmware_checksum, 0, 0, 0, nullptr, 0, 1, 0, 115200, 0, 1.0, p);
  // The dump ends after the 40 header bytes, so the checksum 9c 02 00 00 does not appear in it.
  EXPECT_EQ(RawPacketDump(p.request),
            "== [1]| 4d 4f 52 56 49 4b 56 31 | 2c 00 00 00 | 01 00 00 00 | 10 00 00 00 | 00 00 "
            "00 00 | 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 |\"read_firmware_checksum\" "
            "cnt=44 ser=1 cmd=16 p1=0 p2=0");
}

TEST(PacketTrace, RequestAndReplyLinesOnlyWhilePacketTracingIsOn) {
  test::TraceCapture capture;
  DevicePacket p;
  BuildPacket(DeviceCommand::read_sweep_data, 375, 375, 0, nullptr, 0, 9, 1000, 115200, 375, 1.0,
              p);
  // The reply gets serial 7 while the request has 9, so the expected lines show which header each
  // trace call reads: TraceReply the reply's, TraceReleased the request's.
  platform::WriteU32(p.reply.data() + offset::serial, 7);
  platform::WriteU32(p.reply.data() + offset::command, 2);
  platform::WriteU32(p.reply.data() + offset::length, 1588);
  // The low three bits hold the filament state, the rest the running time in tenths of a second:
  // 4500 tenths are 450 s, or 0.125 hours, and the whole word is 36000 + 5 = 36005.
  platform::WriteU32(p.reply.data() + offset::p1, 5 | (4500u << 3));

  // Set explicitly, so the silent half does not depend on what an earlier test left in the switch.
  trace::Debug().traceDataPackets = false;
  TraceRequest(p, nullptr);
  TraceReply(p, nullptr);
  EXPECT_TRUE(capture.Messages().empty());

  trace::Debug().traceDataPackets = true;
  TraceRequest(p, nullptr);
  TraceReply(p, nullptr);
  TraceReleased(p, nullptr);
  trace::Debug().traceDataPackets = false;
  EXPECT_EQ(capture.Messages(),
            (std::vector<std::string>{
                "=> [9] cmd 15 (read_sweep_data) p1=375 p2=375 t=1512",
                "<= [7] cmd = 2, (ack) length = 1588 p1=36005 fil stat= 5 elapsed time=   0.12500",
                "== [9] deleted"}));
}

// The line layout differs by command: some omit the parameters, the checksum request prints p2 in
// hexadecimal, and stop_sweep adds a length, 0 here although the frame is 44 bytes long.
// load_operating_params has no payload here, yet its limit is the same 1022 ms as with 172 bytes
// in ReplyTimeLimits, so it does not follow the payload length passed in.
TEST(PacketTrace, RequestLinePerCommand) {
  test::TraceCapture capture;
  trace::Debug().traceDataPackets = true;
  struct Case {
    DeviceCommand command;
    std::uint32_t p1, p2;
  } cases[] = {{DeviceCommand::load_operating_params, 0, 0},
               {DeviceCommand::read_firmware_checksum, 24576, 0xBEEF},
               {DeviceCommand::start_sweep, 0, 0},
               {DeviceCommand::get_operating_status, 0, 0},
               {DeviceCommand::stop_sweep, 1, 2}};
  // Serials count up from 20, tying each expected line to its case.
  std::uint32_t serial = 20;
  for (const auto& c : cases) {
    DevicePacket p;
    BuildPacket(c.command, c.p1, c.p2, 0, nullptr, 0, serial++, 0, 115200, 0, 1.0, p);
    TraceRequest(p, nullptr);
  }
  trace::Debug().traceDataPackets = false;
  EXPECT_EQ(
      capture.Messages(),
      (std::vector<std::string>{
          "=> [20] cmd=10 (load_operating_params) t=1022",
          "=> [21] cmd=16 (read_firmware_checksum) p1=24576 p2=0x0000beef t=1257",
          "=> [22] cmd=13 (start_sweep) t=1007", "=> [23] cmd=12 (get_operating_status) t=1015",
          "=> [24] cmd = 14 (stop_sweep) p1=1 p2=2 length = 0 t=1047"}));
}
