// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/ReplyHeader.h"

#include <bit>

namespace ostrimo::device {

// Copies the status words out of a reply header and, in the other direction, packs such words from
// plain values; the packers must keep the bit layout that the ReplyHeader accessors read.
ReplyHeader ReplyHeader::From(const FrameView& reply) {
  ReplyHeader h;
  h.p1 = reply.P1();
  h.p2 = reply.P2();
  h.p3 = reply.P3();
  h.piraniTorr = std::bit_cast<float>(reply.PiraniWord());
  h.totalWord = reply.TotalWord();
  return h;
}

std::uint32_t ReplyHeader::ModelInfo() const {
  const std::uint32_t a = p2 & 0x7FFFFFFFu;
  // Swaps the halves: model 300 with serial 1234 arrives with 300 on top and leaves with 1234 on
  // top. The model is reduced modulo 1000.
  return (a << 16) + (a >> 16) % 1000u;
}

std::uint32_t FilamentWord(int filamentState, std::uint32_t runningTenths) {
  return (static_cast<std::uint32_t>(filamentState) & 7u) | (runningTenths << 3);
}

std::uint32_t IdleDegasWord(std::uint32_t model, std::uint32_t serialNumber) {
  return 0x80000000u | (model & 0x7FFFu) << 16 | (serialNumber & 0xFFFFu);
}

std::uint32_t RunningDegasWord(std::uint32_t secondsLeft) {
  // The mask keeps bit 31 clear, which marks a running degas; above 59652 seconds the product no
  // longer fits and the time wraps.
  return (secondsLeft * 36000u) & 0x7FFFFFFFu;
}

std::uint32_t SleepWord(std::uint32_t secondsUntilSleep, int testState) {
  // 288000 is a multiple of 8, so bits 1 and 2 are free for the test state. Ten seconds with state
  // 2 gives 2880004.
  return secondsUntilSleep * 288000u + ((static_cast<std::uint32_t>(testState) & 3u) << 1);
}

}  // namespace ostrimo::device
