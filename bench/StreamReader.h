// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A client of an XML data stream that reads and discards everything on a thread of its own,
// connecting again whenever the stream starts over; for benchmarks with the stream in use.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

namespace ostrimo::bench {

// A connected socket to the stream at path, or -1 when nobody listens there (yet).
inline int ConnectToStream(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  ::close(fd);
  return -1;
}

class StreamReader {
 public:
  explicit StreamReader(std::string path) : thread_([this, p = std::move(path)] { Run(p); }) {}
  ~StreamReader() {
    stop_ = true;
    if (const int fd = fd_.load(); fd >= 0) ::shutdown(fd, SHUT_RDWR);
    thread_.join();
  }
  StreamReader(const StreamReader&) = delete;
  StreamReader& operator=(const StreamReader&) = delete;

  std::uint64_t Bytes() const { return bytes_; }

 private:
  void Run(const std::string& path) {
    char buffer[65536];
    while (!stop_) {
      const int fd = ConnectToStream(path);
      if (fd >= 0) {
        fd_ = fd;
        for (ssize_t n; !stop_ && (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes_ += n;
        fd_ = -1;
        ::close(fd);
      }
      if (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<int> fd_{-1};
  std::atomic<std::uint64_t> bytes_{0};
  std::thread thread_;
};

}  // namespace ostrimo::bench
