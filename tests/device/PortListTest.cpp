// The serial ports offered to the user, on a made-up device folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <map>

#include "device/PortList.h"
#include "device/SerialPort.h"

using namespace ostrimo::device;
namespace fs = std::filesystem;

namespace {

class PortFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    root_ = dir_.path().toStdString();
  }
  void Touch(const std::string& name) {
    fs::create_directories(fs::path(root_ / fs::path(name)).parent_path());
    std::ofstream(root_ / fs::path(name)) << "";
  }
  std::string Path(const std::string& name) const { return (root_ / fs::path(name)).string(); }
  QTemporaryDir dir_;
  fs::path root_;
};

TEST_F(PortFolder, FamiliesInNumberOrderThenStableNamesAndOnlyPresentPorts) {
  for (const char* name :
       {"ttyS10", "ttyS2", "ttyS0", "ttyACM0", "ttyUSB1", "ttyUSB0", "ttySX", "ttyS", "tty0",
        "console", "ttyAMA0", "serial/by-id/usb-FTDI_B-if00", "serial/by-id/usb-FTDI_A-if00"}) {
    Touch(name);
  }
  // What each probe would find; every name not in the table is a node without hardware.
  const std::map<std::string, PortAccess> found = {
      {Path("ttyS0"), PortAccess::Usable},
      {Path("ttyS10"), PortAccess::InUse},
      {Path("ttyUSB0"), PortAccess::NoPermission},
      {Path("ttyUSB1"), PortAccess::Usable},
      {Path("ttyACM0"), PortAccess::Usable},
      {Path("serial/by-id/usb-FTDI_A-if00"), PortAccess::Usable},
      {Path("serial/by-id/usb-FTDI_B-if00"), PortAccess::Usable},
      {Path("ttySX"), PortAccess::Usable},  // never asked: not a port family name
      {Path("tty0"), PortAccess::Usable},
  };
  std::vector<std::string> asked;
  const auto ports = ListSerialPorts(root_.string(), [&](const std::string& path) {
    asked.push_back(path);
    auto it = found.find(path);
    return it == found.end() ? PortAccess::Absent : it->second;
  });
  std::vector<std::string> names;
  for (const auto& p : ports) names.push_back(p.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{
                Path("ttyS0"), Path("ttyS10"), Path("ttyUSB0"), Path("ttyUSB1"), Path("ttyACM0"),
                Path("serial/by-id/usb-FTDI_A-if00"), Path("serial/by-id/usb-FTDI_B-if00")}));
  EXPECT_EQ(asked.size(), 8u);  // ttyS2 was asked and left out; ttySX, ttyS, tty0 never asked
  EXPECT_EQ(ports[1].access, PortAccess::InUse);
  EXPECT_EQ(ports[2].access, PortAccess::NoPermission);
}

TEST_F(PortFolder, NoFolderOrNoStableNamesGiveWhatIsThere) {
  EXPECT_TRUE(ListSerialPorts(Path("missing")).empty());
  Touch("ttyUSB0");  // a plain file is no port
  EXPECT_TRUE(ListSerialPorts(root_.string()).empty());
}

// The real probe on a pseudo-terminal: a tty opens, a character device that is no tty does not
// count, and a port held by a sensor window reports itself in use.
TEST_F(PortFolder, ProbeTellsTtysFromOtherDevicesAndSeesTheHolder) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  char slave[128];
  ASSERT_EQ(::ptsname_r(master, slave, sizeof slave), 0);
  fs::create_symlink(slave, root_ / "ttyUSB4");
  fs::create_symlink("/dev/null", root_ / "ttyUSB5");
  fs::create_symlink(Path("nowhere"), root_ / "ttyUSB6");
  Touch("ttyUSB7");

  EXPECT_EQ(ProbePort(Path("ttyUSB4")), PortAccess::Usable);
  EXPECT_EQ(ProbePort(Path("ttyUSB5")), PortAccess::Absent);
  EXPECT_EQ(ProbePort(Path("ttyUSB6")), PortAccess::Absent);
  EXPECT_EQ(ProbePort(Path("ttyUSB7")), PortAccess::Absent);
  const auto ports = ListSerialPorts(root_.string());
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].name, Path("ttyUSB4"));

  SerialPort holder;
  ASSERT_TRUE(holder.Open(slave));
  EXPECT_EQ(ProbePort(Path("ttyUSB4")), PortAccess::InUse);
  holder.Close(nullptr);
  EXPECT_EQ(ProbePort(Path("ttyUSB4")), PortAccess::Usable);
  ::close(master);
}

}  // namespace
