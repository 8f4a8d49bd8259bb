// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "device/DevicePacket.h"
#include "device/FrameReceiver.h"
#include "platform/Endian.h"

using namespace ostrimo;
using namespace ostrimo::device;

namespace {

// A reply frame built by hand: signature, header, payload, sum of everything before the sum.
std::vector<std::uint8_t> Reply(std::uint32_t serial, std::size_t payload,
                                std::optional<std::uint32_t> lengthField = std::nullopt) {
  std::vector<std::uint8_t> f(44 + payload, 0);
  std::memcpy(f.data(), "MORVIKV1", 8);
  platform::WriteU32(f.data() + 8, lengthField.value_or(static_cast<std::uint32_t>(f.size())));
  platform::WriteU32(f.data() + 12, serial);
  platform::WriteU32(f.data() + 16, 2);
  for (std::size_t i = 0; i < payload; ++i) f[40 + i] = static_cast<std::uint8_t>(i * 7);
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 4 < f.size(); ++i) sum += f[i];
  platform::WriteU32(f.data() + f.size() - 4, sum);
  return f;
}

struct Outcome {
  int good = 0, bad = 0;
  std::uint32_t lastSerial = 0, lastLength = 0;
};

Outcome FeedAll(FrameReceiver& rx, const Frame& buf, const std::vector<std::uint8_t>& bytes) {
  Outcome o;
  for (auto b : bytes) {
    switch (rx.Feed(b)) {
      case FrameReceiver::Result::Good:
        ++o.good;
        o.lastSerial = FrameView{buf}.Serial();
        o.lastLength = rx.FrameLength();
        rx.Reset();
        break;
      case FrameReceiver::Result::BadChecksum:
        ++o.bad;
        rx.Reset();
        break;
      case FrameReceiver::Result::Pending:
        break;
    }
  }
  return o;
}

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class Receiver : public ::testing::Test {
 protected:
  Frame buf{};
  FrameReceiver rx{buf};
  void SetUp() override { rx.Reset(); }
};

}  // namespace

TEST_F(Receiver, NoiseBeforeAGoodFrameIsIgnored) {
  std::vector<std::uint8_t> noise = {0x00, 'M', 'O', 'R', 'V', 0xff, 0x2c, 0, 0, 0, 'M', 'O'};
  auto o = FeedAll(rx, buf, Join({noise, Reply(5, 16)}));
  EXPECT_EQ(o.good, 1);
  EXPECT_EQ(o.bad, 0);
  EXPECT_EQ(o.lastSerial, 5u);
  EXPECT_EQ(o.lastLength, 60u);
  EXPECT_EQ(buf[40 + 3], 21);  // payload in place
}

TEST_F(Receiver, RestartedTransmissionIsAssembledFromTheLastSignature) {
  auto full = Reply(9, 100);
  std::vector<std::uint8_t> broken(full.begin(), full.begin() + 70);
  auto o = FeedAll(rx, buf, Join({broken, full}));
  EXPECT_EQ(o.good, 1);
  EXPECT_EQ(o.bad, 0);
  EXPECT_EQ(o.lastSerial, 9u);
}

TEST_F(Receiver, OneFlippedBitFailsTheSum) {
  auto f = Reply(3, 8);
  f[20] ^= 0x04;
  auto o = FeedAll(rx, buf, f);
  EXPECT_EQ(o.good, 0);
  EXPECT_EQ(o.bad, 1);
}

TEST_F(Receiver, ImpossibleLengthFieldsNeverCompleteAFrame) {
  // Length fields below the header size or above the largest frame: such a "frame" is never
  // taken, however well its sum matches, and the next good frame still is.
  for (std::uint32_t length : {0u, 12u, 20u, 43u, 1545u, 2000u, 0xFFFFFFFFu}) {
    rx.Reset();
    auto bogus = Reply(1, 30, length);
    auto o = FeedAll(rx, buf, Join({bogus, std::vector<std::uint8_t>(1600, 0x5a), Reply(2, 4)}));
    EXPECT_EQ(o.good, 1) << length;
    EXPECT_EQ(o.lastSerial, 2u) << length;
  }
}

TEST_F(Receiver, LargestFrameIsAcceptedLongerStreamsAreNot) {
  auto o = FeedAll(rx, buf, Reply(4, kMaxPayload));
  EXPECT_EQ(o.good, 1);
  EXPECT_EQ(o.lastLength, 1544u);
  // A signature followed by 5000 bytes and no end: nothing accepted, nothing written out of bounds.
  std::vector<std::uint8_t> endless(5000, 0x01);
  std::memcpy(endless.data(), "MORVIKV1", 8);
  o = FeedAll(rx, buf, endless);
  EXPECT_EQ(o.good + o.bad, 0);
}

TEST_F(Receiver, BytesWithoutAnySignatureAreNeverAFrame) {
  // A well-formed frame body whose signature was lost on the line.
  auto f = Reply(6, 10);
  f[0] = 'X';
  auto o = FeedAll(rx, buf, f);
  EXPECT_EQ(o.good + o.bad, 0);
}

TEST_F(Receiver, FrameShorterThanItsHeaderIsNotTakenEvenWithAMatchingSum) {
  // Signature, a length field below the header size and, where that length ends, the sum of
  // the bytes before it: everything a frame needs except a possible length.
  for (std::uint32_t length : {16u, 20u, 36u, 43u}) {
    rx.Reset();
    std::vector<std::uint8_t> f(length, 0);
    std::memcpy(f.data(), "MORVIKV1", 8);
    platform::WriteU32(f.data() + 8, length);
    platform::WriteU32(f.data() + 12, 1);  // serial
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 4 < length; ++i) sum += f[i];
    platform::WriteU32(f.data() + length - 4, sum);
    auto o = FeedAll(rx, buf, Join({f, Reply(2, 4)}));
    EXPECT_EQ(o.good, 1) << length;
    EXPECT_EQ(o.lastSerial, 2u) << length;
    EXPECT_EQ(o.lastLength, 48u) << length;
  }
}
