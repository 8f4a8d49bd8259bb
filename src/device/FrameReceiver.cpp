#include "device/FrameReceiver.h"

#include <cstring>

#include "platform/Endian.h"

namespace ostrimo::device {

namespace {
constexpr std::uint32_t kSignatureHeadSum = 'M' + 'O' + 'R' + 'V';
}

void FrameReceiver::Reset() {
  write_ = 8;
  expected_ = 0xFFFF;
  sum_ = 0;
  inFrame_ = false;
}

FrameReceiver::Result FrameReceiver::Feed(std::uint8_t b) {
  buf_[write_] = b;
  std::memmove(buf_.data(), buf_.data() + 1, 7);
  buf_[7] = b;
  // The running sum covers every byte of the frame but the last four received.
  sum_ += buf_[3];

  if (std::memcmp(buf_.data(), kSignature, sizeof kSignature) == 0) {
    expected_ = 0xFFFF;
    sum_ = kSignatureHeadSum;
    write_ = 8;
    inFrame_ = true;
    return Result::Pending;
  }

  ++write_;
  if (write_ >= 12) expected_ = platform::ReadU32(buf_.data() + offset::length);
  // A length field outside the possible frame sizes never completes a frame.
  if (inFrame_ && write_ == expected_ && expected_ >= kFrameOverhead && expected_ <= kFrameSize) {
    inFrame_ = false;
    frameLength_ = expected_;
    const std::uint32_t received = platform::ReadU32(buf_.data() + 4);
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
