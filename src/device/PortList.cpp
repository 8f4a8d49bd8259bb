#include "device/PortList.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>
#include <tuple>

#include "platform/Format.h"

namespace ostrimo::device {

namespace {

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
    if (auto n = platform::ParseInteger(digits)) return std::pair{f, *n};
  }
  return std::nullopt;
}

std::vector<std::string> FamilyPorts(const std::filesystem::path& root) {
  std::vector<std::tuple<size_t, long long, std::string>> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
    const std::string name = entry.path().filename().string();
    if (auto key = FamilyAndNumber(name)) found.emplace_back(key->first, key->second, name);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  for (const auto& [family, number, name] : found) paths.push_back((root / name).string());
  return paths;
}

std::vector<std::string> StableNames(const std::filesystem::path& byId) {
  std::vector<std::string> paths;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(byId, ec)) {
    paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

PortAccess ProbePort(const std::string& path) {
  // Only character devices are opened: a configuration or a directory may hold other names.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return PortAccess::Absent;
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM) return PortAccess::NoPermission;
    if (errno == EBUSY) return PortAccess::InUse;  // opened exclusively elsewhere
    return PortAccess::Absent;                     // a node without hardware: EIO, ENXIO, ...
  }
  PortAccess access = PortAccess::Usable;
  if (!::isatty(fd)) {
    access = PortAccess::Absent;
  } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // The serial layer holds this lock while a sensor window has the port open.
    access = errno == EWOULDBLOCK ? PortAccess::InUse : PortAccess::Usable;
  }
  ::close(fd);
  return access;
}

std::vector<PortEntry> ListSerialPorts(const std::string& devRoot, const PortProbe& probe) {
  const std::filesystem::path root(devRoot);
  std::vector<std::string> candidates = FamilyPorts(root);
  for (std::string& name : StableNames(root / "serial" / "by-id")) {
    candidates.push_back(std::move(name));
  }
  std::vector<PortEntry> ports;
  for (std::string& path : candidates) {
    const PortAccess access = probe(path);
    if (access != PortAccess::Absent) ports.push_back({std::move(path), access});
  }
  return ports;
}

}  // namespace ostrimo::device
