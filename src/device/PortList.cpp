// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/PortList.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <tuple>

#include "platform/Format.h"

namespace ostrimo::device {

namespace {

// Collects candidate ports from two places and filters them by what the device node allows. Tty
// names from sysfs are matched against this family list, whose order is also the sort order,
// checked for hardware and sorted; the by-id names follow. ListSerialPorts then drops candidates
// that ProbePort finds absent and stores the access result with the others. Link targets are not
// compared, so one device can be listed under both its tty name and its by-id name.
constexpr std::array<std::string_view, 3> kFamilies = {"ttyS", "ttyUSB", "ttyACM"};

// The family index and number of a device name such as "ttyUSB3"; nullopt for other names.
std::optional<std::pair<size_t, long long>> FamilyAndNumber(std::string_view name) {
  for (size_t f = 0; f < kFamilies.size(); ++f) {
    if (!name.starts_with(kFamilies[f])) continue;
    const std::string_view digits = name.substr(kFamilies[f].size());
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;  // "ttyS" is a prefix of "ttySX"; only digits follow a port family
    }
    // The number is kept as an integer so that ttyS2 sorts before ttyS10; sorting by text would
    // reverse them.
    if (auto n = platform::ParseInteger(digits)) return std::pair{f, *n};
  }
  return std::nullopt;
}

// Whether the kernel has hardware behind a tty: a device link, and for an 8250-style port a
// UART type other than 0 (the driver registers placeholders for ports that are not fitted).
bool HasHardware(const std::filesystem::path& ttyClass) {
  std::error_code ec;
  // The error code form does not throw; a failed lookup counts as no hardware.
  if (!std::filesystem::exists(ttyClass / "device", ec)) return false;
  std::ifstream type(ttyClass / "type");
  int uart = -1;
  // Only a type that reads as 0 rules the port out. A tty without a readable type file passes,
  // because the extraction fails.
  return !(type >> uart) || uart != 0;
}

std::vector<std::string> FamilyPorts(const std::filesystem::path& devRoot,
                                     const std::filesystem::path& ttyClasses) {
  std::vector<std::tuple<size_t, long long, std::string>> found;
  std::error_code ec;
  // With ec, a folder that cannot be opened gives an empty range instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(ttyClasses, ec)) {
    const std::string name = entry.path().filename().string();
    auto key = FamilyAndNumber(name);
    if (key && HasHardware(entry.path())) found.emplace_back(key->first, key->second, name);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  for (const auto& [family, number, name] : found) paths.push_back((devRoot / name).string());
  return paths;
}

std::vector<std::string> StableNames(const std::filesystem::path& byId) {
  std::vector<std::string> paths;
  std::error_code ec;
  // A missing by-id folder likewise just yields no names.
  for (const auto& entry : std::filesystem::directory_iterator(byId, ec)) {
    paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

PortAccess ProbePort(const std::string& path) {
  struct stat st {};
  // stat follows links, so a by-id name is judged by the device it points to, and a dangling link
  // is Absent. Other stat failures count as Absent too.
  if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return PortAccess::Absent;
  return ::access(path.c_str(), R_OK | W_OK) == 0 ? PortAccess::Usable : PortAccess::NoPermission;
}

PathKind KindOfPath(const std::string& path) {
  struct stat st {};
  // Any stat failure reads as Missing, including a parent folder that may not be searched.
  if (::stat(path.c_str(), &st) != 0) return PathKind::Missing;
  if (S_ISDIR(st.st_mode)) return PathKind::Folder;
  return S_ISCHR(st.st_mode) ? PathKind::CharacterDevice : PathKind::NotCharacterDevice;
}

std::vector<PortEntry> ListSerialPorts(const std::string& devRoot, const std::string& sysRoot) {
  const std::filesystem::path root(devRoot);
  std::vector<std::string> candidates =
      FamilyPorts(root, std::filesystem::path(sysRoot) / "class" / "tty");
  for (std::string& name : StableNames(root / "serial" / "by-id")) {
    candidates.push_back(std::move(name));
  }
  std::vector<PortEntry> ports;
  for (std::string& path : candidates) {
    const PortAccess access = ProbePort(path);
    // The path is moved only after ProbePort has used it; candidates is not read again.
    if (access != PortAccess::Absent) ports.push_back({std::move(path), access});
  }
  return ports;
}

}  // namespace ostrimo::device
