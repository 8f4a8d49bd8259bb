// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The simulated controller's protocol side: finds request frames in the bytes it is given
// (with the same receiver rules as the application), checks them and answers each with one
// reply frame. Faults can be injected on demand. Not thread-safe: one owner feeds it.

#include <chrono>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "device/DevicePacket.h"
#include "device/FrameReceiver.h"

namespace ostrimo::sim {

struct SimFaults {
  double flipBitRate = 0;  // probability that a reply has one bit flipped
  double nackRate = 0;     // probability that a request is refused
  double dropRate = 0;     // probability that a reply is never sent
  double lateRate = 0;     // probability that a reply is held back by lateMs
  int lateMs = 0;
  double noiseRate = 0;  // probability of noise bytes before a reply
  bool nackAll = false;  // refuse every request
  std::uint32_t seed = 1;
  // Boot loader faults.
  bool bootNoGreeting = false;      // a reset does not take: no greeting, the firmware runs on
  bool bootWrongGreeting = false;   // a reset is answered with another byte than 0xAC
  bool bootNoRecordAnswer = false;  // the boot record is not answered
  int bootNackBlock = -1;           // the write_arm_mem block with this index is refused
};

// A fault applied to the next reply, whatever the random faults say.
enum class ScriptedFault {
  FlipBit,        // one bit of the reply changed
  Nack,           // the request refused
  Drop,           // no reply
  Late,           // the reply held back by lateMs
  Noise,          // noise bytes before the reply
  ForeignSerial,  // an ack carrying another request's serial
  Restart,        // a broken-off frame, then the reply sent again from its signature
  Overlong,       // a frame whose length field promises more than a frame can hold
};

struct SimStats {
  std::uint64_t requests = 0;     // good request frames
  std::uint64_t badRequests = 0;  // request frames with a bad checksum
  std::uint64_t replies = 0;
  std::uint64_t nacks = 0;
  std::uint64_t dropped = 0;
  std::uint64_t flipped = 0;
  std::uint64_t late = 0;
  std::uint64_t noise = 0;
  std::uint64_t bytesIn = 0;
  std::uint64_t bytesOut = 0;
  std::uint64_t resets = 0;       // resets into the boot loader
  std::uint64_t bootRecords = 0;  // boot records taken
  std::uint64_t blocks = 0;       // write_arm_mem blocks stored
  std::uint64_t garbledIn = 0;    // bytes heard at a rate other than the controller's
  std::uint64_t garbledOut = 0;   // bytes sent while the program listened at another rate
  std::uint64_t rateChanges = 0;  // switches of the controller's line rate
};

struct SimRequestRecord {
  std::uint32_t serial;
  std::uint32_t command;
  std::uint32_t p1;
  std::uint32_t p3;
  std::chrono::steady_clock::time_point at;  // when the frame was complete
};

struct SimOutput {
  std::vector<std::uint8_t> bytes;
  int delayMs = 0;
};

// The instrument readings every reply header carries.
struct SimHeader {
  std::uint32_t filamentState = 0;  // bits 0-2 of p1
  std::uint32_t degasWord = 0;      // p2
  std::uint32_t sleepWord = 0;      // p3
  float piraniTorr = 7.6e2f;
  float totalTorr = 0.0f;
  bool totalValid = false;
};

class SimController {
 public:
  SimController();
  virtual ~SimController() = default;

  void SetFaults(const SimFaults& faults);
  // Applies the fault to the next reply (in the order queued).
  void QueueFault(ScriptedFault fault) { scripted_.push_back(fault); }
  const SimFaults& Faults() const { return faults_; }
  const SimStats& Stats() const { return stats_; }
  // The most recent good requests, oldest first (bounded).
  const std::deque<SimRequestRecord>& RequestLog() const { return requestLog_; }
  static constexpr std::size_t kRequestLogSize = 4096;

  // Feeds bytes from the line, which the program drives at lineBaud (0: unknown); returns what
  // the controller sends back, in order. Bytes that cross at a rate other than the controller's
  // own arrive as noise, both ways.
  std::vector<SimOutput> Receive(const std::uint8_t* data, std::size_t n,
                                 std::uint32_t lineBaud = 0);

  // The rate the controller's UART runs at. 0 (the start) means not set yet: the controller
  // hears any rate until a reset (9600) or set_badrate fixes it.
  void SetLineRate(std::uint32_t baud) { lineRate_ = baud; }
  std::uint32_t LineRate() const { return lineRate_; }
  static constexpr std::uint32_t kBootLoaderRate = 9600;
  // The rate a set_badrate divisor selects (55296000 / (divisor x 16)); 0 for divisor 0.
  static std::uint32_t RateOfDivisor(std::uint32_t divisor) {
    return divisor ? 55296000u / (divisor * 16u) : 0u;
  }

  // The firmware the controller runs: read_firmware_checksum is acknowledged only for it.
  void SetRunningImage(const std::vector<std::uint8_t>& image);
  std::uint32_t RunningLength() const { return imageLength_; }
  std::uint32_t RunningChecksum() const;
  const std::vector<std::uint8_t>& Memory() const { return memory_; }
  const std::vector<std::uint8_t>& BootRecord() const { return bootRecord_; }

  static constexpr std::uint32_t kResetZeros = 960;
  static constexpr std::uint32_t kBootRecordSize = 2560;
  static constexpr int kGreetingDelayMs = 150;  // after the program has purged its input

  // Running time in tenths of a second, as the controller reports it.
  void SetElapsedTenths(std::uint32_t tenths) { elapsedTenths_ = tenths; }
  SimHeader& Header() { return header_; }

  // Builds a reply frame: ack or nack with the request's serial and the header words.
  std::vector<std::uint8_t> BuildReply(std::uint32_t serial, device::DeviceCommand command,
                                       const std::uint8_t* payload,
                                       std::size_t payloadLength) const;

 protected:
  // Answers one good request; the default acknowledges with an empty payload.
  virtual std::vector<std::uint8_t> Answer(const device::FrameView& request);
  // Called by Answer: the reply leaves only ms milliseconds after the request came in (the
  // controller is still busy with what was asked).
  void HoldReply(int ms) { holdMs_ = ms; }

 private:
  enum class Mode { Application, BootRecord };

  bool Chance(double p);
  // Answers the commands of the controller's own firmware layer; false for the others.
  bool AnswerFirmware(const device::FrameView& request, std::vector<std::uint8_t>& reply);
  bool RateMismatch(std::uint32_t lineBaud) const {
    return lineRate_ != 0 && lineBaud != 0 && lineBaud != lineRate_;
  }
  // What a byte sent at the wrong rate turns into at the other end.
  std::uint8_t Garbled();
  void GarbleOutput(std::vector<std::uint8_t>& bytes, std::uint32_t lineBaud);
  void ApplyScripted(ScriptedFault fault, std::uint32_t serial, SimOutput& reply);

  device::Frame frame_{};
  device::FrameReceiver receiver_{frame_};
  SimFaults faults_;
  SimStats stats_;
  SimHeader header_;
  std::uint32_t elapsedTenths_ = 0;
  std::mt19937 rng_{1};
  std::deque<ScriptedFault> scripted_;
  std::deque<SimRequestRecord> requestLog_;
  Mode mode_ = Mode::Application;
  std::uint32_t zeroRun_ = 0;
  std::vector<std::uint8_t> memory_ = std::vector<std::uint8_t>(0x8000, 0xFF);
  std::uint32_t imageLength_ = 0;
  std::vector<std::uint8_t> bootRecord_;
  std::uint32_t lineRate_ = 0;
  std::uint32_t nextRate_ = 0;  // set_badrate takes effect once its ack has gone out
  int holdMs_ = 0;              // the hold Answer asked for the reply being built
  std::minstd_rand lineNoise_{12345};
};

}  // namespace ostrimo::sim
