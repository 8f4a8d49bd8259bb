// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The serial ports of this machine as the communications page offers them: the tty devices
// ttyS*, ttyUSB* and ttyACM* that the kernel reports with hardware behind them, and the stable
// names under serial/by-id. Learned from sysfs and the device folder without opening any
// device: opening a serial port raises its modem lines, which resets many instruments.
// Plain functions without shared state; safe on any thread.

#include <string>
#include <vector>

namespace ostrimo::device {

enum class PortAccess {
  Absent,        // no such character device
  Usable,        // this user may open it for reading and writing
  NoPermission,  // this user may not open it (the usual cure is the dialout group)
};

struct PortEntry {
  std::string name;  // the device path as a configuration names it ("/dev/ttyUSB0")
  PortAccess access = PortAccess::Absent;
};

// Whether path names a character device and whether this user may open it; looks at the
// device node's type and permissions only.
PortAccess ProbePort(const std::string& path);

enum class PathKind { Missing, Folder, NotCharacterDevice, CharacterDevice };
// What a typed port path names; looks at the file's type only.
PathKind KindOfPath(const std::string& path);

// The ports under devRoot in the order ttyS, ttyUSB, ttyACM (each by number) as far as sysRoot's
// class/tty lists them with a device (a ttyS without a UART, type 0, is a placeholder), then
// the names under serial/by-id in name order.
std::vector<PortEntry> ListSerialPorts(const std::string& devRoot = "/dev",
                                       const std::string& sysRoot = "/sys");

}  // namespace ostrimo::device
