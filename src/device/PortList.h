#pragma once
// The serial ports of this machine as the communications page offers them: the tty devices
// ttyS*, ttyUSB* and ttyACM* and the stable names under serial/by-id, each kept when it opens or
// answers that it is in use or closed to this user. Ports that exist as device nodes but have no
// hardware behind them (most ttyS*) fail to open with another error and are left out.
// Plain functions without shared state; safe on any thread.

#include <functional>
#include <string>
#include <vector>

namespace ostrimo::device {

enum class PortAccess {
  Absent,        // no such tty, or it does not open
  Usable,        // opens for reading and writing
  InUse,         // held by another program
  NoPermission,  // this user may not open it (the usual cure is the dialout group)
};

struct PortEntry {
  std::string name;  // the device path as a configuration names it ("/dev/ttyUSB0")
  PortAccess access = PortAccess::Absent;
};

// Opens the device briefly to learn whether it is a serial port this user can use; closes it
// again at once.
PortAccess ProbePort(const std::string& path);

using PortProbe = std::function<PortAccess(const std::string&)>;

// The ports under devRoot in the order ttyS, ttyUSB, ttyACM (each by number), then the names
// under serial/by-id in name order; ports the probe finds absent are left out.
std::vector<PortEntry> ListSerialPorts(const std::string& devRoot = "/dev",
                                       const PortProbe& probe = ProbePort);

}  // namespace ostrimo::device
