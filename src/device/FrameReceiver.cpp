// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/FrameReceiver.h"

#include <cstring>

#include "platform/Endian.h"

namespace ostrimo::device {

namespace {
constexpr std::uint32_t kSignatureHeadSum = 'M' + 'O' + 'R' + 'V';
constexpr std::uint64_t kSignatureWord = [] {
  std::uint64_t w = 0;
  for (int i = 7; i >= 0; --i) w = w << 8 | static_cast<std::uint8_t>(kSignature[i]);
  return w;
}();
}  // namespace

void FrameReceiver::Reset() {
  write_ = 8;
  expected_ = 0xFFFF;
  sum_ = 0;
  inFrame_ = false;
}

FrameReceiver::Result FrameReceiver::Feed(std::uint8_t b) {
  buf_[write_] = b;
  window_ = window_ >> 8 | static_cast<std::uint64_t>(b) << 56;
  // The running sum covers every byte of the frame but the last four received.
  sum_ += static_cast<std::uint8_t>(window_ >> 24);

  if (window_ == kSignatureWord) {
    expected_ = 0xFFFF;
    sum_ = kSignatureHeadSum;
    write_ = 8;
    inFrame_ = true;
    return Result::Pending;
  }

  ++write_;
  if (write_ == 12) expected_ = platform::ReadU32(buf_.data() + offset::length);
  // A length field outside the possible frame sizes never completes a frame.
  if (inFrame_ && write_ == expected_ && expected_ >= kFrameOverhead && expected_ <= kFrameSize) {
    inFrame_ = false;
    frameLength_ = expected_;
    const auto received = static_cast<std::uint32_t>(window_ >> 32);
    const bool good = received == sum_;
    write_ = 8;
    expected_ = 0xFFFF;
    sum_ = 0;
    if (!good) return Result::BadChecksum;
    std::memcpy(buf_.data(), kSignature, sizeof kSignature);
    return Result::Good;
  }
  if (write_ >= kFrameSize) {
    // An over-long frame is abandoned; wait for the next signature.
    write_ = 8;
    inFrame_ = false;
  }
  return Result::Pending;
}

}  // namespace ostrimo::device
