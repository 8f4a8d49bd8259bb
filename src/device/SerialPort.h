// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The only code that touches a serial device: raw 8N1 bytes at a settable rate, no flow
// control, modem lines off, a single-byte read that gives up after about 100 ms and writes
// limited to 20 ms per byte plus 500 ms. Belongs to one communications thread; no locking.

#include <termios.h>

#include <QObject>
#include <cstdint>
#include <string>

#include "platform/SystemError.h"

namespace ostrimo::device {

using platform::ErrorCode;

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens the named port ("COM3" is /dev/ttyS2; "ttyUSB0" is /dev/ttyUSB0; paths as they stand).
  // A terminal that is some session's controlling terminal (a user's shell, this program's own)
  // is refused with kErrorTerminalInUse. Close gives the device back its former line settings.
  bool Open(const std::string& name);
  void Close(QObject* logTarget);
  bool SetBaud(std::uint32_t rate);
  bool WriteByte(std::uint8_t b);
  // Writes a whole buffer under the same per-byte limit; on failure *written tells how far it got.
  bool Write(const std::uint8_t* data, std::size_t n, std::size_t* written = nullptr);
  bool ReadByte(std::uint8_t& b);
  void WaitTransmitEmpty();
  void PurgeReceive();
  void PurgeTransmit();

  const std::string& Name() const { return name_; }
  bool IsOpen() const { return fd_ >= 0; }
  ErrorCode LastError() const { return lastError_; }
  // The errno behind the last failure (EBUSY for a port another program holds); 0 when the
  // refusal was this class's own (not a serial device, a session's terminal).
  int LastSystemError() const { return lastErrno_; }
  std::uint32_t Baud() const { return baud_; }

  static std::string DevicePath(const std::string& name);
  // Why a port could not be opened, as its user reads it: the port, the system's own text for
  // err and what usually mends it ("/dev/ttyUSB0 does not exist", "/dev/ttyUSB0: Permission
  // denied (add yourself to the dialout group, then log in again)").
  static std::string OpenProblem(const std::string& port, ErrorCode code, int err);

  static constexpr int kReadTimeoutMs = 100;
  static constexpr int kWritePerByteMs = 20;
  static constexpr int kWriteBaseMs = 500;

 private:
  bool Fail(ErrorCode code, int err = 0);
  void CloseHandle();

  std::string name_;
  int fd_ = -1;
  termios saved_{};  // the device's line settings before Open
  std::uint32_t baud_ = 0;
  ErrorCode lastError_ = 0;
  int lastErrno_ = 0;
  std::uint8_t buffer_[4096];
  std::size_t head_ = 0, tail_ = 0;
};

}  // namespace ostrimo::device
