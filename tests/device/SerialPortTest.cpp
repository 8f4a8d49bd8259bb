// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>

#include "device/SerialPort.h"
#include "support/TraceCapture.h"

using namespace ostrimo;
using namespace ostrimo::device;

namespace {

// A pseudo-terminal pair: the test plays the controller on the master side.
class Pty : public ::testing::Test {
 protected:
  void SetUp() override {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    char name[128];
    ASSERT_EQ(::ptsname_r(master, name, sizeof name), 0);
    slave = name;
  }
  void TearDown() override { ::close(master); }
  int master = -1;
  std::string slave;
};

}  // namespace

TEST_F(Pty, BytesTravelBothWays) {
  SerialPort port;
  ASSERT_TRUE(port.Open(slave));
  EXPECT_EQ(port.Name(), slave);
  const std::uint8_t out[] = {0x00, 0x0a, 0x0d, 0x11, 0x13, 0xff};  // no byte may be translated
  ASSERT_TRUE(port.Write(out, sizeof out));
  std::uint8_t in[sizeof out] = {};
  std::size_t got = 0;
  for (int tries = 0; tries < 50 && got < sizeof out; ++tries) {
    ssize_t r = ::read(master, in + got, sizeof in - got);
    if (r > 0)
      got += static_cast<std::size_t>(r);
    else
      ::usleep(2000);
  }
  ASSERT_EQ(got, sizeof out);
  EXPECT_EQ(0, std::memcmp(in, out, sizeof out));
  ASSERT_EQ(::write(master, out, sizeof out), static_cast<ssize_t>(sizeof out));
  for (auto expected : out) {
    std::uint8_t b = 0;
    ASSERT_TRUE(port.ReadByte(b));
    EXPECT_EQ(b, expected);
  }
}

TEST_F(Pty, ReadWithNoDataGivesUpAfterAboutATenthOfASecond) {
  SerialPort port;
  ASSERT_TRUE(port.Open(slave));
  std::uint8_t b;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(port.ReadByte(b));
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  start)
                .count();
  EXPECT_EQ(port.LastError(), platform::kErrorTimeout);
  EXPECT_GE(ms, 90);
  EXPECT_LT(ms, 400);
}

TEST_F(Pty, OpenErrors) {
  SerialPort first;
  ASSERT_TRUE(first.Open(slave));
  // A second open on the same object fails and leaves the first handle alone.
  EXPECT_FALSE(first.Open(slave));
  EXPECT_EQ(first.LastError(), platform::kErrorAlreadyExists);
  EXPECT_TRUE(first.IsOpen());
  EXPECT_TRUE(first.WriteByte(0x42));

  // Held by another user of the device (root included): access denied.
  SerialPort second;
  EXPECT_FALSE(second.Open(slave));
  EXPECT_EQ(second.LastError(), platform::kErrorAccessDenied);
  EXPECT_EQ(second.Name(), "");

  SerialPort unnamed;
  EXPECT_FALSE(unnamed.Open(""));
  EXPECT_EQ(unnamed.LastError(), platform::kErrorInvalidParameter);

  SerialPort notATty;
  EXPECT_FALSE(notATty.Open("/dev/null"));
  EXPECT_EQ(notATty.LastError(), platform::kErrorNotSerialDevice);
  EXPECT_FALSE(notATty.Open("/dev/ostrimo-no-such-port"));
  EXPECT_EQ(notATty.LastError(), platform::kErrorFileNotFound);

  // After the holder closes, the device opens again; the stored name is reused without one.
  test::TraceCapture capture;
  first.Close(nullptr);
  EXPECT_TRUE(second.Open(slave));
  second.Close(nullptr);
  EXPECT_TRUE(second.Open(""));
  EXPECT_EQ(capture.Messages(),
            (std::vector<std::string>{"Port handle closed", "Port handle closed"}));
}

// What the window tells its user when a port does not open: the system's own text for the real
// failure and what usually mends it.
TEST_F(Pty, OpenProblemsSayWhatWentWrongAndWhatMendsIt) {
  SerialPort holder, second, missing, notATty;
  ASSERT_TRUE(holder.Open(slave));
  ASSERT_FALSE(second.Open(slave));
  ASSERT_FALSE(missing.Open("/dev/ostrimo-no-such-port"));
  ASSERT_FALSE(notATty.Open("/dev/null"));
  auto problem = [](const std::string& port, const SerialPort& p) {
    return SerialPort::OpenProblem(port, p.LastError(), p.LastSystemError());
  };
  EXPECT_EQ(problem(slave, second), slave + ": Device or resource busy (another program holds it)");
  EXPECT_EQ(problem("/dev/ostrimo-no-such-port", missing),
            "/dev/ostrimo-no-such-port does not exist");
  EXPECT_EQ(problem("/dev/null", notATty), "/dev/null is not a serial port");
  // Root opens any device node, so the refusal of a user outside the dialout group is given.
  EXPECT_EQ(SerialPort::OpenProblem("/dev/ttyUSB0", platform::kErrorAccessDenied, EACCES),
            "/dev/ttyUSB0: Permission denied (add yourself to the dialout group, then log in "
            "again)");
  EXPECT_EQ(SerialPort::OpenProblem("/dev/ttyUSB0", platform::FromErrno(EIO), EIO),
            "/dev/ttyUSB0: Input/output error");
}

TEST(SerialPort, ClosedPortOperations) {
  test::TraceCapture capture;
  SerialPort port;
  port.Close(nullptr);
  EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Port handle is NULL"});
  std::uint8_t b;
  EXPECT_FALSE(port.ReadByte(b));
  EXPECT_EQ(port.LastError(), platform::kErrorInvalidHandle);
  EXPECT_FALSE(port.WriteByte(1));
  EXPECT_EQ(port.LastError(), platform::kErrorInvalidHandle);
}

TEST(SerialPort, PortNamesMapToDevices) {
  EXPECT_EQ(SerialPort::DevicePath("COM1"), "/dev/ttyS0");
  EXPECT_EQ(SerialPort::DevicePath("COM10"), "/dev/ttyS9");
  EXPECT_EQ(SerialPort::DevicePath("ttyUSB0"), "/dev/ttyUSB0");
  EXPECT_EQ(SerialPort::DevicePath("/dev/pts/3"), "/dev/pts/3");
  EXPECT_EQ(SerialPort::DevicePath("COMX"), "/dev/COMX");
}

// A configured port that is not a character device is refused before it is opened: a file, a
// FIFO or a folder named as the port sees no open at all.
TEST(SerialPort, OnlyCharacterDevicesAreOpened) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("bashrc").toStdString();
  {
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const std::string fifo = dir.filePath("fifo").toStdString();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir.filePath("folder").toStdString();
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  for (const std::string& path : {file, fifo, folder}) {
    SCOPED_TRACE(path);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, path.c_str(), IN_OPEN), 0);
    SerialPort port;
    EXPECT_FALSE(port.Open(path));
    EXPECT_EQ(port.LastError(), platform::kErrorNotSerialDevice);
    alignas(inotify_event) char events[4096];
    EXPECT_LE(::read(watch, events, sizeof events), 0) << "the port was opened";
    ::close(watch);
  }
}

namespace {

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && ::cfgetospeed(&a) == ::cfgetospeed(&b) &&
         std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

}  // namespace

// The port is switched to raw 8N1 while open; closing gives the device the settings it had, so
// a terminal opened by mistake is not left in raw mode.
TEST_F(Pty, CloseRestoresTheLineSettings) {
  const int observer = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(observer, 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(observer, &before), 0);
  ASSERT_TRUE(before.c_lflag & ICANON);
  SerialPort port;
  ASSERT_TRUE(port.Open(slave));
  ASSERT_TRUE(port.SetBaud(9600));
  termios raw{};
  ASSERT_EQ(::tcgetattr(observer, &raw), 0);
  EXPECT_FALSE(raw.c_lflag & ICANON);
  port.Close(nullptr);
  termios after{};
  ASSERT_EQ(::tcgetattr(observer, &after), 0);
  EXPECT_TRUE(SameSettings(before, after));
  ::close(observer);
}

// A terminal in which some session runs (a child here makes the pseudo-terminal its session's
// controlling terminal, as a login shell's terminal is) is refused before anything is changed
// or written; once that session has gone the same device opens.
TEST_F(Pty, AnotherSessionsTerminalIsRefused) {
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only async-signal-safe calls between fork and _exit.
    char c = 0;
    if (::setsid() < 0) ::_exit(1);
    const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0 || ::ioctl(fd, TIOCSCTTY, 0) != 0) ::_exit(2);
    if (::write(ready[1], "x", 1) != 1) ::_exit(3);
    if (::read(release[0], &c, 1) < 0) ::_exit(4);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  const int observer = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(observer, 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(observer, &before), 0);

  SerialPort port;
  EXPECT_FALSE(port.Open(slave));
  EXPECT_EQ(port.LastError(), platform::kErrorTerminalInUse);
  termios after{};
  ASSERT_EQ(::tcgetattr(observer, &after), 0);
  EXPECT_TRUE(SameSettings(before, after));
  EXPECT_EQ(platform::SystemErrorText(port.LastError()),
            "The device is the terminal of a login session, not a serial port.");

  ASSERT_EQ(::write(release[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(port.Open(slave)) << port.LastError();
  ::close(observer);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}
