// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/SimController.h"

#include <cstring>

#include "platform/Endian.h"

namespace ostrimo::sim {

using namespace device;
using platform::WriteF32;
using platform::WriteU32;

// Turns the raw bytes a program sends into the timed replies of a simulated instrument controller,
// and spoils those replies on request. Receive is the core: it counts zero bytes to spot a reset,
// collects a boot record, or feeds a frame receiver that fills frame_. A complete request goes
// first to AnswerFirmware and then to the overridable Answer, and BuildReply wraps the result in a
// frame with the current header words. Scripted and random faults are applied last, and a pending
// line rate takes over only once the reply's own rate has been settled.
SimController::SimController() {
  receiver_.Reset();
}

// Reseeds the generator, so the same faults and the same traffic give the same run again. Faults
// queued with QueueFault stay queued.
void SimController::SetFaults(const SimFaults& faults) {
  faults_ = faults;
  rng_.seed(faults.seed);
}

// A rate of zero returns before drawing, so a disabled fault does not shift the random sequence of
// the others. The draw lies in [0, 1), so a rate of 1 hits on each call.
bool SimController::Chance(double p) {
  if (p <= 0) return false;
  return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p;
}

std::vector<std::uint8_t> SimController::BuildReply(std::uint32_t serial, DeviceCommand command,
                                                    const std::uint8_t* payload,
                                                    std::size_t payloadLength) const {
  // A longer payload is cut to what a frame can hold, not refused.
  payloadLength = std::min(payloadLength, kMaxPayload);
  const auto length = static_cast<std::uint32_t>(kFrameOverhead + payloadLength);
  std::vector<std::uint8_t> f(length);
  std::memcpy(f.data(), kSignature, sizeof kSignature);
  WriteU32(f.data() + offset::length, length);
  WriteU32(f.data() + offset::serial, serial);
  WriteU32(f.data() + offset::command, static_cast<std::uint32_t>(command));
  // The filament state takes the low three bits and the time the rest: state 3 at 100 tenths gives
  // 3 | 800 = 803.
  WriteU32(f.data() + offset::p1, (header_.filamentState & 7u) | (elapsedTenths_ << 3));
  WriteU32(f.data() + offset::p2, header_.degasWord);
  WriteU32(f.data() + offset::p3, header_.sleepWord);
  WriteF32(f.data() + offset::piraniWord, header_.piraniTorr);
  // The total-pressure word's two low bits are its validity flags.
  std::uint32_t total = std::bit_cast<std::uint32_t>(header_.totalTorr) & ~3u;
  if (header_.totalValid) total |= 3u;
  WriteU32(f.data() + offset::totalWord, total);
  // An empty reply passes a null payload, which memcpy must not be given.
  if (payloadLength) std::memcpy(f.data() + offset::payload, payload, payloadLength);
  // Written last, when the fields and the payload are in place; it fills the frame's final four
  // bytes.
  WriteU32(f.data() + length - 4, FrameChecksum(f.data(), length));
  return f;
}

std::vector<std::uint8_t> SimController::Answer(const FrameView& request) {
  return BuildReply(request.Serial(), DeviceCommand::ack, nullptr, 0);
}

// Expects a reply that is not empty, which Receive has checked: the cases index into it or cut it.
// A case that leaves it empty makes Receive send nothing.
void SimController::ApplyScripted(ScriptedFault fault, std::uint32_t serial, SimOutput& reply) {
  auto& b = reply.bytes;
  switch (fault) {
    case ScriptedFault::FlipBit:
      ++stats_.flipped;
      b[b.size() / 2] ^= 0x10;
      break;
    // Unlike a random nack, this one comes after the request has been carried out: a write_arm_mem
    // block refused here is already in memory.
    case ScriptedFault::Nack:
      ++stats_.nacks;
      nextRate_ = 0;  // a refused set_badrate changes nothing
      b = BuildReply(serial, DeviceCommand::nack, nullptr, 0);
      break;
    case ScriptedFault::Drop:
      ++stats_.dropped;
      b.clear();
      break;
    case ScriptedFault::Late:
      ++stats_.late;
      reply.delayMs += faults_.lateMs;
      break;
    case ScriptedFault::Noise: {
      ++stats_.noise;
      static constexpr std::uint8_t kNoise[] = {0x00, 0xFF, 'M',  'O',  'R',  0x55, 'V',
                                                'I',  0x4D, 0x2C, 0x00, 0x00, 0x00, 0xAA};
      b.insert(b.begin(), std::begin(kNoise), std::end(kNoise));
      break;
    }
    case ScriptedFault::ForeignSerial:
      b = BuildReply(serial + 1000, DeviceCommand::ack, nullptr, 0);
      break;
    case ScriptedFault::Restart: {
      // The start is copied out first because a vector cannot insert a range of its own elements.
      // The minimum covers replies shorter than 30 bytes.
      std::vector<std::uint8_t> broken(b.begin(), b.begin() + std::min<std::size_t>(b.size(), 30));
      b.insert(b.begin(), broken.begin(), broken.end());
      break;
    }
    case ScriptedFault::Overlong: {
      std::vector<std::uint8_t> f(2000, 0x11);
      std::memcpy(f.data(), kSignature, sizeof kSignature);
      WriteU32(f.data() + offset::length, 2000);
      b = std::move(f);
      break;
    }
  }
}

// Bytes beyond the image read 0xFF, as after a reset, and an image larger than the memory is cut
// to fit.
void SimController::SetRunningImage(const std::vector<std::uint8_t>& image) {
  std::fill(memory_.begin(), memory_.end(), 0xFF);
  const std::size_t n = std::min(image.size(), memory_.size());
  std::copy(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n), memory_.begin());
  imageLength_ = static_cast<std::uint32_t>(n);
}

// Adds the bytes up to imageLength_ as unsigned values, modulo 2^32. An image of 01 02 FF sums to
// 258, so read_firmware_checksum is acknowledged for p1 = 2 and p2 = 258.
std::uint32_t SimController::RunningChecksum() const {
  std::uint32_t sum = 0;
  for (std::uint32_t i = 0; i < imageLength_; ++i) sum += memory_[i];
  return sum;
}

// Receive tries this ahead of Answer, so the three commands handled here never reach an override,
// and their replies carry the header words as they were last set.
bool SimController::AnswerFirmware(const FrameView& request, std::vector<std::uint8_t>& reply) {
  switch (static_cast<DeviceCommand>(request.Command())) {
    case DeviceCommand::read_firmware_checksum: {
      // p1 is the image length less one, p2 the sum of its bytes.
      const bool same = request.P1() + 1 == imageLength_ && request.P2() == RunningChecksum();
      reply =
          BuildReply(request.Serial(), same ? DeviceCommand::ack : DeviceCommand::nack, nullptr, 0);
      return true;
    }
    case DeviceCommand::set_badrate:
      // The rate is only noted here; Receive switches to it after the reply. Divisor 30 gives
      // 55296000 / 480 = 115200. Divisor 0 gives 0, which is acknowledged but leaves the rate as
      // it is.
      nextRate_ = RateOfDivisor(request.P1());
      reply = BuildReply(request.Serial(), DeviceCommand::ack, nullptr, 0);
      return true;
    case DeviceCommand::write_arm_mem: {
      const std::uint32_t offset = request.P1();
      const std::uint32_t n = request.Length() - static_cast<std::uint32_t>(kFrameOverhead);
      // Blocks are counted in steps of 1000 bytes, so bootNackBlock = 2 refuses offsets 2000 to
      // 2999. A negative value turns the fault off.
      if (faults_.bootNackBlock >= 0 &&
          offset / 1000 == static_cast<std::uint32_t>(faults_.bootNackBlock)) {
        ++stats_.nacks;
        reply = BuildReply(request.Serial(), DeviceCommand::nack, nullptr, 0);
        return true;
      }
      if (offset + n > memory_.size()) {
        reply = BuildReply(request.Serial(), DeviceCommand::nack, nullptr, 0);
        return true;
      }
      std::copy(request.Payload(), request.Payload() + n, memory_.begin() + offset);
      // The length is the highest end written, not a sum, so a block sent twice after a lost ack
      // does not lengthen the image.
      imageLength_ = std::max(imageLength_, offset + n);
      ++stats_.blocks;
      reply = BuildReply(request.Serial(), DeviceCommand::ack, nullptr, 0);
      return true;
    }
    default:
      return false;
  }
}

// Draws from a generator of its own, so garbled bytes do not change which random faults strike.
std::uint8_t SimController::Garbled() {
  return static_cast<std::uint8_t>(lineNoise_());
}

void SimController::GarbleOutput(std::vector<std::uint8_t>& bytes, std::uint32_t lineBaud) {
  if (!RateMismatch(lineBaud)) return;
  stats_.garbledOut += bytes.size();
  for (auto& b : bytes) b = Garbled();
}

// Zero run, mode and half-received frame live in members, so the caller may split the stream at
// any point and one call may return several replies. Zeros are counted on the bytes as given,
// before any garbling.
std::vector<SimOutput> SimController::Receive(const std::uint8_t* data, std::size_t n,
                                              std::uint32_t lineBaud) {
  std::vector<SimOutput> out;
  stats_.bytesIn += n;
  for (std::size_t i = 0; i < n; ++i) {
    // 960 zero bytes at 9600 baud hold the line low long enough to reset the controller,
    // whatever it is doing.
    zeroRun_ = data[i] == 0 && lineBaud == 9600 ? zeroRun_ + 1 : 0;
    if (zeroRun_ == kResetZeros) {
      zeroRun_ = 0;
      // A controller whose reset does not take stays silent and runs on with its firmware.
      if (faults_.bootNoGreeting) continue;
      ++stats_.resets;
      mode_ = Mode::BootRecord;
      // The boot loader always starts at 9600 baud.
      if (lineRate_ != kBootLoaderRate) ++stats_.rateChanges;
      lineRate_ = kBootLoaderRate;
      nextRate_ = 0;
      bootRecord_.clear();
      // With length and memory cleared, the old image's checksum is no longer acknowledged until
      // blocks have been written again.
      imageLength_ = 0;
      std::fill(memory_.begin(), memory_.end(), 0xFF);
      SimOutput greeting{{static_cast<std::uint8_t>(faults_.bootWrongGreeting ? 0x55 : 0xAC)},
                         kGreetingDelayMs};
      GarbleOutput(greeting.bytes, lineBaud);
      out.push_back(std::move(greeting));
      continue;
    }
    std::uint8_t byte = data[i];
    if (RateMismatch(lineBaud)) {
      ++stats_.garbledIn;
      byte = Garbled();
    }
    if (mode_ == Mode::BootRecord) {
      // The boot loader takes the boot record byte by byte, last byte first.
      bootRecord_.insert(bootRecord_.begin(), byte);
      if (bootRecord_.size() == kBootRecordSize) {
        mode_ = Mode::Application;
        ++stats_.bootRecords;
        // The zeros that led to the reset went through the receiver, which may still hold part of
        // a frame; it must start clean for the first request.
        receiver_.Reset();
        if (!faults_.bootNoRecordAnswer) {
          SimOutput answer{{0x06}, 10};
          GarbleOutput(answer.bytes, lineBaud);
          out.push_back(std::move(answer));
        }
      }
      continue;
    }
    auto result = receiver_.Feed(byte);
    if (result == FrameReceiver::Result::Pending) continue;
    if (result == FrameReceiver::Result::BadChecksum) {
      ++stats_.badRequests;
      continue;  // a damaged request is not answered; the application times out and repeats
    }
    ++stats_.requests;
    const FrameView request{frame_};
    requestLog_.push_back({request.Serial(), request.Command(), request.P1(), request.P3(),
                           std::chrono::steady_clock::now()});
    if (requestLog_.size() > kRequestLogSize) requestLog_.pop_front();
    SimOutput reply;
    // A request refused here is not carried out at all, so it leaves the instrument's state alone.
    if (faults_.nackAll || Chance(faults_.nackRate)) {
      ++stats_.nacks;
      reply.bytes = BuildReply(request.Serial(), DeviceCommand::nack, nullptr, 0);
    } else if (!AnswerFirmware(request, reply.bytes)) {
      // Cleared before each call, or a hold asked for by an earlier Answer would delay this reply
      // too.
      holdMs_ = 0;
      reply.bytes = Answer(request);
      reply.delayMs = holdMs_;
    }
    // An Answer override can stay silent by returning nothing; a queued scripted fault then waits
    // for the next reply.
    if (reply.bytes.empty()) continue;
    // The reply leaves at the rate the request came in; an acknowledged set_badrate switches
    // the controller right after it, whether or not the ack survives the line.
    const bool garble = RateMismatch(lineBaud);
    // A scripted fault takes the place of the random drop only; noise, a flipped bit and lateness
    // can still be added below.
    if (!scripted_.empty()) {
      const ScriptedFault fault = scripted_.front();
      scripted_.pop_front();
      ApplyScripted(fault, request.Serial(), reply);
    } else if (Chance(faults_.dropRate)) {
      ++stats_.dropped;
      reply.bytes.clear();
    }
    if (nextRate_) {
      if (nextRate_ != lineRate_) ++stats_.rateChanges;
      lineRate_ = nextRate_;
      nextRate_ = 0;
    }
    if (reply.bytes.empty()) continue;
    if (Chance(faults_.noiseRate)) {
      ++stats_.noise;
      // Gives 1 to 40 bytes.
      std::vector<std::uint8_t> noise(1 + rng_() % 40);
      for (auto& b : noise) b = static_cast<std::uint8_t>(rng_());
      reply.bytes.insert(reply.bytes.begin(), noise.begin(), noise.end());
    }
    if (Chance(faults_.flipBitRate)) {
      ++stats_.flipped;
      // The position is drawn over the whole reply, so the flipped bit may fall in the noise put
      // before the frame.
      const std::size_t at = rng_() % reply.bytes.size();
      reply.bytes[at] ^= static_cast<std::uint8_t>(1u << (rng_() % 8));
    }
    if (Chance(faults_.lateRate)) {
      ++stats_.late;
      reply.delayMs += faults_.lateMs;
    }
    if (garble) {
      stats_.garbledOut += reply.bytes.size();
      for (auto& b : reply.bytes) b = Garbled();
    }
    ++stats_.replies;
    stats_.bytesOut += reply.bytes.size();
    out.push_back(std::move(reply));
  }
  return out;
}

}  // namespace ostrimo::sim
