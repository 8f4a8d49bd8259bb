// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/FirmwareDownload.h"

#include <chrono>
#include <thread>

#include "device/DeviceStrings.h"
#include "device/PacketExchange.h"
#include "platform/Format.h"
#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "trace/DebugSwitches.h"
#include "trace/TraceLog.h"

namespace ostrimo::device {

using namespace platform;
using Clock = std::chrono::steady_clock;

namespace {

// Checks the controller's firmware and, where needed, replaces it, all on the communications
// thread. HandleDownloadRequest fills in the request's thread fields and calls RunDownload, which
// parses the image, lets CheckFirmware skip the work, then runs ResetController and DownloadImage
// in that order. The steps share the request: its port, its log target and progressCount, which
// grows from the reset through the boot record to the last block. The first failing step ends the
// sequence, and its code travels back to the owner view together with the request.
void PostStatus(FirmwareDownloadRequest& r, const char* text) {
  PostMessage(r.progress.data(), UWM_PROGRESS_STATUS, 0, 0,
              Hand(std::make_unique<std::string>(text)));
}

void PostCount(FirmwareDownloadRequest& r) {
  PostMessage(r.progress.data(), UWM_PROGRESS_POS, r.progressCount, 0);
}

// Step 1 marks a failed write and step 2 a missing answer; DownloadImage uses the same numbers for
// its boot record.
void TraceResetFailed(FirmwareDownloadRequest& r, int step, ErrorCode code) {
  trace::Log<trace::TraceFormatError>(r.logTarget, "Reset of remote device failed (%d)", step);
  trace::Log<trace::TraceFormatMessage>(r.logTarget, code);
}

// Waits up to 3 s for one byte from the boot loader.
ErrorCode WaitForByte(SerialPort& port, std::uint8_t& b) {
  const auto start = Clock::now();
  for (;;) {
    if (port.ReadByte(b)) return kErrorSuccess;
    // A timed-out read only means no byte yet, so the loop goes on; other errors end the wait at
    // once.
    if (port.LastError() != kErrorTimeout) return port.LastError();
    if (Clock::now() - start >= std::chrono::seconds(3)) return kErrorTimeout;
  }
}

}  // namespace

// Runs when the last holder drops the request, normally the receiver of UWM_DOWNLOAD_COMPLETE, so
// the progress window outlives the download itself.
FirmwareDownloadRequest::~FirmwareDownloadRequest() {
  PostMessage(progress.data(), UWM_SHUTDOWN_PROGRESS);
}

// The expected sum travels in the second parameter and no reply field is compared here: a
// successful exchange counts as a match. Any failure, a time-out included, returns false and so
// leads to a download.
bool CheckFirmware(FirmwareDownloadRequest& r, const FirmwareImage& image) {
  PostStatus(r, "Checking current firmware...");
  // The port must be at the configured rate before the exchange, because that is the rate the time
  // limit is computed for.
  r.port->SetBaud(r.baudRate);
  trace::Log<trace::TraceFormatComment>(r.logTarget, "Setting transmission baud rate to %d",
                                        static_cast<int>(r.baudRate));
  const std::uint32_t sum = image.Checksum();
  trace::Log<trace::TraceFormatComment>(r.logTarget, "Memory checksum on %d bytes: 0x%08x",
                                        static_cast<int>(image.length), sum);
  DevicePacket packet;
  BuildPacket(DeviceCommand::read_firmware_checksum, image.length - 1, sum, 0, nullptr, 0,
              r.thread->NextSerial(), 0, r.baudRate, 0, r.extraSeconds, packet);
  if (trace::Debug().traceDataPackets) {
    trace::Log<trace::TraceFormatData>(r.logTarget, trace::StringId{kIdTraceChecksumRequest},
                                       static_cast<int>(packet.Request().Serial()), 16,
                                       CommandName(16), static_cast<int>(image.length - 1), sum,
                                       static_cast<int>(packet.timeLimitMs));
  }
  const ErrorCode rc = r.thread->Exchange(packet);
  if (rc != kErrorSuccess) trace::Log<trace::TraceFormatMessage>(r.logTarget, rc);
  return rc == kErrorSuccess;
}

ErrorCode ResetController(FirmwareDownloadRequest& r) {
  SerialPort& port = *r.port;
  PostStatus(r, "Resetting remote device...");
  // At ten bits a byte, the 960 zero bytes below occupy the line for about one second at this
  // rate.
  port.SetBaud(9600);
  port.PurgeReceive();
  port.PurgeTransmit();
  for (std::uint32_t i = 0; i < kResetBytes; ++i) {
    // Posts at 0, 100 and so on up to 900; the exact total follows after the loop.
    if (i % 100 == 0) {
      r.progressCount = i;
      PostCount(r);
    }
    if (!port.WriteByte(0)) {
      const ErrorCode code = port.LastError();
      TraceResetFailed(r, 1, code);
      return code;
    }
  }
  r.progressCount = kResetBytes;
  PostCount(r);
  // The bytes must have left the port before the wait for the greeting starts, or sending time
  // would eat into its 3 s.
  port.WaitTransmitEmpty();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Drops whatever came in during the reset, so that the next byte read can be judged as the
  // greeting.
  port.PurgeReceive();

  std::uint8_t greeting = 0;
  if (ErrorCode rc = WaitForByte(port, greeting); rc != kErrorSuccess) {
    TraceResetFailed(r, 2, rc);
    return rc;
  }
  // A wrong byte gives kErrorBadFormat rather than a time-out, so RunDownload neither sets
  // resetUnanswered nor restores the rate.
  if (greeting != kBootGreeting) {
    trace::Log<trace::TraceFormatError>(r.logTarget, "Resetting, discarded byte %02x", greeting);
    return kErrorBadFormat;
  }
  trace::Log<trace::TraceFormatComment>(r.logTarget, "Resetting, discarded byte %02x", greeting);
  return kErrorSuccess;
}

// Expects the port as ResetController left it, with the greeting consumed, and an image holding at
// least kBootRecordBytes bytes.
ErrorCode DownloadImage(FirmwareDownloadRequest& r, const FirmwareImage& image) {
  SerialPort& port = *r.port;
  PostStatus(r, "Initializing device (bootload)");
  // The boot record goes last byte first.
  for (std::uint32_t i = kBootRecordBytes; i-- > 0;) {
    if (!port.WriteByte(image.bytes[i])) {
      const ErrorCode code = port.LastError();
      TraceResetFailed(r, 1, code);
      return code;
    }
    // Continues from kResetBytes, where ResetController left the count.
    ++r.progressCount;
    if (i % 50 == 0) PostCount(r);
  }
  PostCount(r);
  PostStatus(r, "Initializing device (download)");
  port.WaitTransmitEmpty();
  std::uint8_t answer = 0;
  // Only the arrival of a byte counts; its value is traced but not tested.
  if (ErrorCode rc = WaitForByte(port, answer); rc != kErrorSuccess) {
    TraceResetFailed(r, 2, rc);
    return rc;
  }
  trace::Log<trace::TraceFormatComment>(
      r.logTarget, "Successfully loaded boot record (%d bytes) received 0x%02x",
      static_cast<int>(kBootRecordBytes), answer);
  // Moves controller and port from the reset's 9600 baud to the configured rate before the bulk of
  // the data is sent.
  if (ErrorCode rc = r.thread->SetControllerBaud(r.baudRate); rc != kErrorSuccess) return rc;
  trace::Log<trace::TraceFormatComment>(r.logTarget, "Download baud rate %d",
                                        static_cast<int>(r.baudRate));

  // Starts at offset 0, so the boot record's bytes are sent again as part of the image. An image
  // of 2500 bytes goes as blocks of 1000, 1000 and 500, each well within kMaxPayload.
  for (std::uint32_t offset = 0; offset < image.length; offset += kDownloadBlock) {
    const std::uint32_t n = std::min(kDownloadBlock, image.length - offset);
    DevicePacket packet;
    BuildPacket(DeviceCommand::write_arm_mem, offset, 0, 0, image.bytes.data() + offset, n,
                r.thread->NextSerial(), 0, r.baudRate, 0, r.extraSeconds, packet);
    if (trace::Debug().traceDataPackets) {
      std::string line =
          platform::FormatRuntime(platform::StringOrEmpty(kIdTraceProgramBlock),
                                  static_cast<int>(packet.Request().Serial()), offset);
      // Shows at most the first 16 bytes of the block, fewer if the block is shorter.
      for (std::uint32_t i = 0; i < std::min<std::uint32_t>(16, n); ++i) {
        line += platform::Format("%02x", image.bytes[offset + i]);
      }
      line += "...";
      trace::Log<trace::TraceData>(r.logTarget, line);
    }
    // A failed block is not retried here; the download stops with the blocks before it already
    // written.
    if (ErrorCode rc = r.thread->Exchange(packet); rc != kErrorSuccess) {
      trace::Log<trace::TraceFormatMessage>(r.logTarget, rc);
      return rc;
    }
    // Counted only after the controller has accepted the block.
    r.progressCount += n;
    PostCount(r);
  }
  trace::Log<trace::TraceFormatComment>(r.logTarget, "Downloaded %d bytes",
                                        static_cast<int>(image.length));
  return kErrorSuccess;
}

namespace {

ErrorCode RunDownload(FirmwareDownloadRequest& r) {
  FirmwareImage image;
  const ErrorCode parsed = ParseFirmwareImage(r.firmware, image, r.logTarget);
  // The count runs through the reset bytes, the boot record and the image.
  PostMessage(r.progress.data(), UWM_PROGRESS_RANGE, 0,
              static_cast<LParam>(image.length + kResetBytes + kBootRecordBytes));
  // Tested after the range was posted, so the progress window receives a range even for an image
  // that failed to parse.
  if (parsed != kErrorSuccess) return parsed;
  // With force set, the check is skipped altogether and the download always goes ahead.
  if (!r.force && CheckFirmware(r, image)) {
    trace::Log<trace::TraceComment>(r.logTarget, "No download required; code is consistent");
    return kErrorSuccess;
  }
  // The window is shown only now, so a check that finds matching firmware never brings it up.
  PostMessage(r.progress.data(), UWM_PROGRESS_SHOW);
  if (ErrorCode rc = ResetController(r); rc != kErrorSuccess) {
    if (rc == kErrorTimeout) {
      // The reset did not take; the controller runs on at the configured rate.
      r.resetUnanswered = true;
      r.port->SetBaud(r.baudRate);
      trace::Log<trace::TraceFormatComment>(r.logTarget, "Setting transmission baud rate to %d",
                                            static_cast<int>(r.baudRate));
    }
    return rc;
  }
  return DownloadImage(r, image);
}

}  // namespace

void HandleDownloadRequest(CSerialThread& thread, std::unique_ptr<DownloadRequest> base) {
  auto request = std::unique_ptr<FirmwareDownloadRequest>(
      dynamic_cast<FirmwareDownloadRequest*>(base.release()));
  if (!request) return;
  // These three are filled in before RunDownload because the steps use them without null checks.
  request->thread = &thread;
  request->port = &thread.Port();
  request->logTarget = thread.LogTarget();
  const ErrorCode rc = RunDownload(*request);
  // Read before the request is moved into the message below, since the pointer is empty after
  // that.
  QObject* owner = request->ownerView.data();
  PostMessage(owner, UWM_DOWNLOAD_COMPLETE, 0, static_cast<LParam>(rc),
              Hand(std::unique_ptr<DownloadRequest>(std::move(request))));
}

}  // namespace ostrimo::device
