// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated controller's line rate: bytes that cross at a rate other than the controller's
// arrive as noise, and the controller changes rate where the real one does (its boot loader
// starts at 9600 baud, an acknowledged set_badrate switches after the ack).

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device/DevicePacket.h"
#include "sim/SimController.h"

namespace ostrimo::sim {
namespace {

using device::DeviceCommand;
constexpr auto kAck = static_cast<std::uint32_t>(DeviceCommand::ack);
constexpr auto kNack = static_cast<std::uint32_t>(DeviceCommand::nack);
constexpr std::uint32_t kNothing = 0;

class SimLineRate : public ::testing::Test {
 protected:
  // Sends one request at lineBaud; the reply's command (ack or nack) if one came back
  // readable, kNothing otherwise.
  std::uint32_t Exchange(DeviceCommand command, std::uint32_t p1, std::uint32_t lineBaud) {
    device::DevicePacket packet;
    device::BuildPacket(command, p1, 0, 0, nullptr, 0, ++serial, 0, 115200, 0, 0, packet);
    const auto out = sim.Receive(packet.request.data(), packet.Request().Length(), lineBaud);
    if (out.size() != 1 || out[0].bytes.size() != device::kFrameOverhead) return 0;
    device::Frame f{};
    std::copy(out[0].bytes.begin(), out[0].bytes.end(), f.begin());
    const device::FrameView reply{f};
    if (std::memcmp(out[0].bytes.data(), device::kSignature, sizeof device::kSignature) != 0 ||
        reply.Serial() != serial) {
      return 0;
    }
    return reply.Command();
  }
  // The 960 zero bytes of a reset at 9600 baud; returns what came back.
  std::vector<SimOutput> Reset() {
    const std::vector<std::uint8_t> zeros(SimController::kResetZeros, 0);
    return sim.Receive(zeros.data(), zeros.size(), 9600);
  }
  // A boot record at lineBaud; returns what came back.
  std::vector<SimOutput> BootRecord(std::uint32_t lineBaud) {
    const std::vector<std::uint8_t> record(SimController::kBootRecordSize, 0x5A);
    return sim.Receive(record.data(), record.size(), lineBaud);
  }

  SimController sim;
  std::uint32_t serial = 0;
};

TEST_F(SimLineRate, RequestsAreUnderstoodOnlyAtTheControllersRate) {
  struct Case {
    std::uint32_t controller, line;
    std::uint32_t reply;
  } cases[] = {
      {115200, 115200, kAck}, {115200, 9600, kNothing}, {9600, 115200, kNothing},
      {9600, 9600, kAck},     {0, 38400, kAck},         {57600, 0, kAck},  // not set / unknown
  };
  for (const auto& c : cases) {
    sim.SetLineRate(c.controller);
    const auto before = sim.Stats();
    EXPECT_EQ(Exchange(DeviceCommand::get_operating_status, 0, c.line), c.reply)
        << c.controller << " " << c.line;
    EXPECT_EQ(sim.Stats().garbledIn > before.garbledIn, c.reply == kNothing)
        << c.controller << " " << c.line;
  }
}

TEST_F(SimLineRate, RateFollowsTheResetAndSetBadrate) {
  sim.SetLineRate(115200);
  // The reset's zeros are heard as noise at 115200 but still hold the line low long enough.
  auto greeting = Reset();
  ASSERT_EQ(greeting.size(), 1u);
  EXPECT_EQ(greeting[0].bytes, std::vector<std::uint8_t>{0xAC});
  EXPECT_EQ(sim.LineRate(), 9600u);
  // The boot record is taken only at 9600.
  auto answer = BootRecord(9600);
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer[0].bytes, std::vector<std::uint8_t>{0x06});
  EXPECT_EQ(sim.BootRecord(), std::vector<std::uint8_t>(SimController::kBootRecordSize, 0x5A));
  // set_badrate to 57600 (divisor 60) is acknowledged at the old rate, then the rate changes.
  EXPECT_EQ(Exchange(DeviceCommand::set_badrate, 60, 57600), kNothing);
  EXPECT_EQ(sim.LineRate(), 9600u);  // not heard: nothing changes
  EXPECT_EQ(Exchange(DeviceCommand::set_badrate, 60, 9600), kAck);
  EXPECT_EQ(sim.LineRate(), 57600u);
  EXPECT_EQ(Exchange(DeviceCommand::get_operating_status, 0, 9600), kNothing);
  EXPECT_EQ(Exchange(DeviceCommand::get_operating_status, 0, 57600), kAck);
  EXPECT_EQ(sim.Stats().rateChanges, 2u);
}

TEST_F(SimLineRate, RefusedSetBadrateAndUntakenResetKeepTheRate) {
  sim.SetLineRate(115200);
  sim.QueueFault(ScriptedFault::Nack);
  EXPECT_EQ(Exchange(DeviceCommand::set_badrate, 360, 115200), kNack);
  EXPECT_EQ(sim.LineRate(), 115200u);
  SimFaults f;
  f.bootNoGreeting = true;
  sim.SetFaults(f);
  EXPECT_TRUE(Reset().empty());
  EXPECT_EQ(sim.LineRate(), 115200u);
  EXPECT_EQ(sim.Stats().rateChanges, 0u);
}

TEST_F(SimLineRate, BootRecordAtTheWrongRateArrivesGarbled) {
  Reset();
  auto answer = BootRecord(115200);
  ASSERT_EQ(answer.size(), 1u);
  ASSERT_EQ(answer[0].bytes.size(), 1u);
  EXPECT_NE(sim.BootRecord(), std::vector<std::uint8_t>(SimController::kBootRecordSize, 0x5A));
  EXPECT_EQ(sim.Stats().garbledOut, 1u);  // the answer is lost on the program's side too
}

}  // namespace
}  // namespace ostrimo::sim
