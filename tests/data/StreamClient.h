// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A client of the XML data stream for tests: a plain Unix socket that connects once the
// stream's socket exists and reads on a thread of its own, or not at all until told to.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QXmlStreamReader>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ostrimo::test {

class StreamClient {
 public:
  StreamClient() = default;
  StreamClient(const StreamClient&) = delete;
  StreamClient& operator=(const StreamClient&) = delete;
  ~StreamClient() { Close(); }

  // Connects to the socket at path, retrying while it does not exist yet. receiveBuffer > 0
  // shrinks the socket's receive buffer first (a client that takes little at a time).
  bool Connect(const std::string& path, int timeoutMs = 5000, int receiveBuffer = 0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
      fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (receiveBuffer > 0) {
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
      }
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
      if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return true;
      }
      ::close(fd_);
      fd_ = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  // Reads exactly n bytes now, on the caller's thread.
  std::string ReadExactly(std::size_t n) {
    std::string out(n, '\0');
    std::size_t done = 0;
    while (done < n) {
      const ssize_t r = ::read(fd_, out.data() + done, n - done);
      if (r <= 0) break;
      done += static_cast<std::size_t>(r);
    }
    out.resize(done);
    std::lock_guard guard(mutex_);
    text_ += out;
    return out;
  }

  // Reads everything that comes, until the stream ends, on a thread of its own.
  void StartReading() {
    reader_ = std::thread([this] {
      char buffer[65536];
      for (;;) {
        const ssize_t r = ::read(fd_, buffer, sizeof buffer);
        if (r <= 0) break;
        std::lock_guard guard(mutex_);
        text_.append(buffer, static_cast<std::size_t>(r));
        received_ += static_cast<std::size_t>(r);
      }
      ended_ = true;
    });
  }

  std::string Text() {
    std::lock_guard guard(mutex_);
    return text_;
  }
  std::size_t Received() {
    std::lock_guard guard(mutex_);
    return received_;
  }
  bool Ended() const { return ended_; }

  // Waits until the text received so far satisfies done.
  bool WaitFor(const std::function<bool(const std::string&)>& done, int timeoutMs = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
      if (done(Text())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done(Text());
  }

  void Close() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::string text_;
  std::size_t received_ = 0;
  std::atomic<bool> ended_{false};
};

inline constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\n";

struct Element {
  int sample = -1;
  std::vector<float> values;
};

// The complete "Data" elements after the declaration, each read by an XML parser on its own.
inline std::vector<Element> Elements(const std::string& text) {
  std::vector<Element> out;
  if (text.rfind(kDeclaration, 0) != 0) {
    ADD_FAILURE() << "no declaration first";
    return out;
  }
  const std::string end = "</Data>\n";
  std::size_t start = std::string(kDeclaration).size();
  for (auto at = text.find(end, start); at != std::string::npos; at = text.find(end, start)) {
    const std::string piece = kDeclaration + text.substr(start, at + end.size() - start);
    start = at + end.size();
    QXmlStreamReader reader(QByteArray::fromStdString(piece));
    Element e;
    while (!reader.atEnd()) {
      if (reader.readNext() != QXmlStreamReader::StartElement) continue;
      if (reader.name() == u"Data") e.sample = reader.attributes().value("Sample").toInt();
      if (reader.name() == u"Sample") {
        e.values.push_back(reader.attributes().value("Value").toFloat());
      }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << "\n" << piece;
    out.push_back(std::move(e));
  }
  return out;
}

inline int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace ostrimo::test
