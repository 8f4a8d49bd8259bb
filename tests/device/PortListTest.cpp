// SPDX-License-Identifier: GPL-3.0-or-later
// The serial ports offered to the user, on a made-up sysfs and device folder whose device nodes
// are pseudo-terminals watched for opens.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "device/PortList.h"

using namespace ostrimo::device;
namespace fs = std::filesystem;

namespace {

class PortFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    root_ = dir_.path().toStdString();
    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch_, 0);
  }
  void TearDown() override {
    for (int fd : masters_) ::close(fd);
    ::close(watch_);
  }
  // A character device for the fake device folder: a new pseudo-terminal, watched for opens.
  std::string Tty() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(::grantpt(master), 0);
    EXPECT_EQ(::unlockpt(master), 0);
    char name[128] = {};
    EXPECT_EQ(::ptsname_r(master, name, sizeof name), 0);
    masters_.push_back(master);
    EXPECT_GE(::inotify_add_watch(watch_, name, IN_OPEN), 0);
    return name;
  }
  // A tty class entry; with a device link when hardware is behind it, with a UART type if given.
  void SysTty(const std::string& name, bool device, const char* type = nullptr) {
    const fs::path entry = root_ / "sys/class/tty" / name;
    fs::create_directories(device ? entry / "device" : entry);
    if (type) std::ofstream(entry / "type") << type << "\n";
  }
  void Dev(const std::string& name, const std::string& target) {
    fs::create_directories((root_ / "dev" / name).parent_path());
    fs::create_symlink(target, root_ / "dev" / name);
  }
  std::string Path(const std::string& name) const { return (root_ / "dev" / name).string(); }
  std::vector<std::string> List() {
    std::vector<std::string> names;
    for (const auto& p : ListSerialPorts(Path(""), (root_ / "sys").string())) {
      EXPECT_EQ(p.access, PortAccess::Usable) << p.name;
      names.push_back(p.name);
    }
    return names;
  }
  bool AnythingOpened() {
    alignas(inotify_event) char events[4096];
    return ::read(watch_, events, sizeof events) > 0;
  }

  QTemporaryDir dir_;
  fs::path root_;
  int watch_ = -1;
  std::vector<int> masters_;
};

TEST_F(PortFolder, PortsWithHardwareInFamilyOrderThenStableNamesAndNothingOpened) {
  const std::string a = Tty(), b = Tty(), c = Tty();
  SysTty("ttyS0", true, "4");
  SysTty("ttyS1", true, "0");  // a placeholder without a UART
  SysTty("ttyS10", true, "4");
  SysTty("ttyUSB1", true);  // no device node
  SysTty("ttyUSB0", true);
  SysTty("ttyUSB2", false);  // no hardware
  SysTty("ttyACM0", true);
  SysTty("ttySX", true);
  SysTty("tty0", false);
  for (const char* name : {"ttyS0", "ttyS1", "ttyS10", "ttyUSB0", "ttyUSB2", "ttySX", "tty0"}) {
    Dev(name, a);
  }
  Dev("ttyACM0", b);
  Dev("serial/by-id/usb-FTDI_B-if00", "../../ttyUSB0");
  Dev("serial/by-id/usb-FTDI_A-if00", c);
  Dev("serial/by-id/usb-gone-if00", "../../ttyUSB9");
  std::ofstream(Path("serial/by-id/notes.txt")) << "not a device\n";

  EXPECT_EQ(List(), (std::vector<std::string>{Path("ttyS0"), Path("ttyS10"), Path("ttyUSB0"),
                                              Path("ttyACM0"), Path("serial/by-id/usb-FTDI_A-if00"),
                                              Path("serial/by-id/usb-FTDI_B-if00")}));
  EXPECT_EQ(ProbePort(Path("ttyUSB0")), PortAccess::Usable);
  EXPECT_EQ(ProbePort(Path("serial/by-id/notes.txt")), PortAccess::Absent);
  EXPECT_EQ(ProbePort(Path("ttyUSB9")), PortAccess::Absent);
  // Opening a port raises its modem lines and resets what hangs on it: listing opens nothing.
  EXPECT_FALSE(AnythingOpened());
}

TEST_F(PortFolder, NoFoldersGiveNoPorts) {
  EXPECT_TRUE(List().empty());
  SysTty("ttyUSB0", true);  // hardware, but no device node
  EXPECT_TRUE(List().empty());
}

}  // namespace
