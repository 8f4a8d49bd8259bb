// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary byte streams to the reply receiver. Every frame it accepts must be a whole,
// well-formed frame whose sum checks, and it must never touch memory outside its buffer.

#include <cstdint>
#include <cstdlib>

#include "device/DevicePacket.h"
#include "device/FrameReceiver.h"
#include "platform/Endian.h"

using namespace ostrimo::device;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Frame buffer{};
  FrameReceiver receiver(buffer);
  receiver.Reset();
  for (std::size_t i = 0; i < size; ++i) {
    auto result = receiver.Feed(data[i]);
    if (result == FrameReceiver::Result::Pending) continue;
    const std::uint32_t length = receiver.FrameLength();
    if (length < kFrameOverhead || length > kFrameSize) std::abort();
    if (result == FrameReceiver::Result::Good) {
      if (FrameView{buffer}.Length() != length) std::abort();
      if (FrameChecksum(buffer.data(), length) !=
          ostrimo::platform::ReadU32(buffer.data() + length - 4))
        std::abort();
    }
    receiver.Reset();
  }
  return 0;
}
