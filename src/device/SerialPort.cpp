// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/Format.h"
#include "trace/TraceLog.h"

namespace ostrimo::device {

using namespace platform;

namespace {

speed_t SpeedConstant(std::uint32_t rate) {
  switch (rate) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    default:
      return 0;
  }
}

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The controlling terminal a /proc/PID/stat line names (its seventh field), as a device number.
std::optional<dev_t> ControllingTerminalOf(const std::string& stat) {
  // The command name in parentheses may hold blanks: the fields are counted after it.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  long long ppid = 0, pgrp = 0, session = 0;
  unsigned long long ttyNr = 0;
  if (!(fields >> state >> ppid >> pgrp >> session >> ttyNr) || ttyNr == 0) return std::nullopt;
  const auto major = static_cast<unsigned>((ttyNr >> 8) & 0xfff);
  const auto minor = static_cast<unsigned>((ttyNr & 0xff) | ((ttyNr >> 12) & 0xfff00));
  return makedev(major, minor);
}

// Whether the open terminal is the controlling terminal of any process's session, this
// program's included. The kernel tells a terminal's session only to its own processes, so the
// processes' controlling terminals are compared instead.
bool IsControllingTerminal(int fd) {
  pid_t session = 0;
  if (::ioctl(fd, TIOCGSID, &session) == 0) return true;  // our own
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() ||
        !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    std::ifstream in(entry.path() / "stat");
    std::string line;
    if (!std::getline(in, line)) continue;  // the process has ended
    if (ControllingTerminalOf(line) == st.st_rdev) return true;
  }
  return false;
}

}  // namespace

SerialPort::~SerialPort() {
  CloseHandle();
}

std::string SerialPort::DevicePath(const std::string& name) {
  if (name.rfind("COM", 0) == 0 && name.size() > 3) {
    if (auto n = ParseInteger(name.substr(3)); n && *n >= 1 && *n <= 256) {
      return Format("/dev/ttyS%lld", *n - 1);
    }
  }
  if (name.find('/') == std::string::npos) return "/dev/" + name;
  return name;
}

bool SerialPort::Fail(ErrorCode code, int err) {
  lastError_ = code;
  lastErrno_ = err;
  return false;
}

std::string SerialPort::OpenProblem(const std::string& port, ErrorCode code, int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return port + " does not exist";
    case EACCES:
    case EPERM:
      return port + ": " + std::strerror(err) +
             " (add yourself to the dialout group, then log in again)";
    case EBUSY:
      return port + ": " + std::strerror(err) + " (another program holds it)";
    case 0:
      break;
    default:
      return port + ": " + std::strerror(err);
  }
  if (code == kErrorNotSerialDevice) return port + " is not a serial port";
  const auto text = platform::SystemErrorText(code);
  return port + ": " + text.value_or(Format("error %u", code));
}

bool SerialPort::Open(const std::string& requested) {
  if (fd_ >= 0) return Fail(kErrorAlreadyExists);
  const std::string name = requested.empty() ? name_ : requested;
  if (name.empty()) return Fail(kErrorInvalidParameter);

  // Only a character device is opened at all: opening a file, FIFO or folder that a
  // configuration names as its port could have effects of its own.
  struct stat st {};
  if (::stat(DevicePath(name).c_str(), &st) != 0) return Fail(FromErrno(errno), errno);
  if (!S_ISCHR(st.st_mode)) return Fail(kErrorNotSerialDevice);
  int fd = ::open(DevicePath(name).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Fail(FromErrno(errno), errno);
  auto failWith = [&](ErrorCode code, int err = 0) {
    ::close(fd);
    return Fail(code, err);
  };
  if (!::isatty(fd)) return failWith(kErrorNotSerialDevice);
  // Someone types at a session's terminal; raw binary frames would garble it.
  if (IsControllingTerminal(fd)) return failWith(kErrorTerminalInUse);
  // TIOCEXCL keeps other users out, but root ignores it; the lock covers that case too.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // The lock is held: another program has the port (EWOULDBLOCK itself reads as a retry).
    if (errno == EWOULDBLOCK) return failWith(kErrorAccessDenied, EBUSY);
    return failWith(FromErrno(errno), errno);
  }
  ::ioctl(fd, TIOCEXCL);

  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return failWith(FromErrno(errno), errno);
  saved_ = tio;
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | IGNPAR);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, B115200);
  ::cfsetospeed(&tio, B115200);
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
    const int err = errno;
    ::ioctl(fd, TIOCNXCL);
    return failWith(FromErrno(err), err);
  }
  // DTR and RTS held off; a pseudo-terminal has no modem lines and refuses, which is fine.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd, TIOCMBIC, &lines);

  fd_ = fd;
  baud_ = 115200;
  head_ = tail_ = 0;
  name_ = name;
  lastError_ = 0;
  lastErrno_ = 0;
  return true;
}

void SerialPort::CloseHandle() {
  if (fd_ < 0) return;
  ::tcsetattr(fd_, TCSANOW, &saved_);
  // Without clearing the exclusive mode the next open of a pseudo-terminal fails.
  ::ioctl(fd_, TIOCNXCL);
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
  head_ = tail_ = 0;
}

void SerialPort::Close(QObject* logTarget) {
  if (fd_ >= 0) {
    CloseHandle();
    trace::Log<trace::TraceComment>(logTarget, "Port handle closed");
  } else {
    trace::Log<trace::TraceComment>(logTarget, "Port handle is NULL");
  }
}

bool SerialPort::SetBaud(std::uint32_t rate) {
  if (fd_ < 0) return Fail(kErrorInvalidHandle);
  speed_t speed = SpeedConstant(rate);
  if (!speed) return Fail(kErrorInvalidParameter);
  termios tio{};
  if (::tcgetattr(fd_, &tio) != 0) return Fail(FromErrno(errno));
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  if (::tcsetattr(fd_, TCSANOW, &tio) != 0) return Fail(FromErrno(errno));
  baud_ = rate;
  return true;
}

bool SerialPort::WriteByte(std::uint8_t b) {
  return Write(&b, 1);
}

bool SerialPort::Write(const std::uint8_t* data, std::size_t n, std::size_t* written) {
  std::size_t done = 0;
  auto finish = [&](bool ok) {
    if (written) *written = done;
    return ok;
  };
  if (fd_ < 0) return finish(Fail(kErrorInvalidHandle));
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(kWriteBaseMs + kWritePerByteMs * n);
  while (done < n) {
    ssize_t w = ::write(fd_, data + done, n - done);
    if (w > 0) {
      done += static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno != EAGAIN && errno != EINTR) return finish(Fail(FromErrno(errno)));
    int left = MillisecondsLeft(deadline);
    if (left == 0) return finish(Fail(kErrorTimeout));
    pollfd p{fd_, POLLOUT, 0};
    ::poll(&p, 1, left);
  }
  return finish(true);
}

bool SerialPort::ReadByte(std::uint8_t& b) {
  if (fd_ < 0) return Fail(kErrorInvalidHandle);
  if (head_ == tail_) {
    // Serve single-byte reads from a small buffer: one system call per burst, not per byte.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
    for (;;) {
      ssize_t r = ::read(fd_, buffer_, sizeof buffer_);
      if (r > 0) {
        head_ = 0;
        tail_ = static_cast<std::size_t>(r);
        break;
      }
      if (r < 0 && errno != EAGAIN && errno != EINTR) return Fail(FromErrno(errno));
      int left = MillisecondsLeft(deadline);
      if (left == 0) return Fail(kErrorTimeout);
      pollfd p{fd_, POLLIN, 0};
      int rc = ::poll(&p, 1, left);
      // A hung-up peer (pseudo-terminal master gone) reports POLLHUP without data: wait it out.
      if (rc > 0 && (p.revents & POLLHUP) && !(p.revents & POLLIN)) {
        ::usleep(static_cast<useconds_t>(MillisecondsLeft(deadline)) * 1000);
      }
    }
  }
  b = buffer_[head_++];
  return true;
}

void SerialPort::WaitTransmitEmpty() {
  if (fd_ >= 0) ::tcdrain(fd_);
}

void SerialPort::PurgeReceive() {
  head_ = tail_ = 0;
  if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
}

void SerialPort::PurgeTransmit() {
  if (fd_ >= 0) ::tcflush(fd_, TCOFLUSH);
}

}  // namespace ostrimo::device
