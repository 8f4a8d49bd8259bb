// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finds reply frames in a byte stream that need not start at a frame boundary. Bytes are fed
// one at a time and assembled in the given buffer; an 8-byte sliding window looks for the
// signature and ends up in the buffer's first 8 bytes. Used by the application and the simulator.

#include <cstdint>

#include "device/DevicePacket.h"

namespace ostrimo::device {

class FrameReceiver {
 public:
  enum class Result { Pending, Good, BadChecksum };

  explicit FrameReceiver(Frame& buffer) : buf_(buffer) {}

  // Starts looking for a new frame; the window keeps its bytes.
  void Reset();
  Result Feed(std::uint8_t b);
  // Length of the frame that Feed last completed.
  std::uint32_t FrameLength() const { return frameLength_; }

 private:
  Frame& buf_;
  std::uint64_t window_ = 0;  // the last 8 bytes received, oldest in the low byte
  std::uint32_t write_ = 8;
  std::uint32_t expected_ = 0xFFFF;
  std::uint32_t sum_ = 0;
  std::uint32_t frameLength_ = 0;
  bool inFrame_ = false;  // a signature has been seen and the frame not yet abandoned
};

}  // namespace ostrimo::device
