// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/PtyServer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

namespace ostrimo::sim {

using Clock = std::chrono::steady_clock;

namespace {

// The B constants are codes, not rates, so each one is mapped by hand. A speed missing from the
// list yields 0, which the callers treat as no pacing.
std::uint32_t RateOf(speed_t s) {
  switch (s) {
    case B1200:
      return 1200;
    case B2400:
      return 2400;
    case B4800:
      return 4800;
    case B9600:
      return 9600;
    case B19200:
      return 19200;
    case B38400:
      return 38400;
    case B57600:
      return 57600;
    case B115200:
      return 115200;
    case B230400:
      return 230400;
    default:
      return 0;
  }
}

// A byte costs ten bit times, a start bit, eight data bits and a stop bit, so one byte at 115200
// baud takes about 87 µs. A rate of 0 takes no time at all.
Clock::duration ByteTime(std::uint32_t baud, std::uint64_t bytes) {
  if (!baud) return Clock::duration::zero();
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(bytes * 10.0 / baud));
}

// A paced line hands over what crossed it in the last millisecond at once, as a UART's receive
// FIFO or a USB serial adapter's frames do, not one byte per wake-up: per-byte hand-over costs
// the reading program two system calls per byte and measures the simulator, not the program.
std::size_t BurstBytes(std::uint32_t baud) {
  // At 115200 baud this gives 11 bytes, about 0.95 ms of line time. At 9600 the division gives 0,
  // and the floor of one byte keeps the output moving.
  return std::max<std::size_t>(1, baud / 10000);
}

// One reply waiting to go out. Pacing is reckoned from started, which means something only once
// begun is set.
struct Pending {
  std::vector<std::uint8_t> bytes;
  std::size_t sent = 0;
  Clock::time_point notBefore;
  Clock::time_point started{};
  bool begun = false;
};

}  // namespace

PtyServer::PtyServer(std::unique_ptr<SimController> controller)
    : controller_(std::move(controller)) {}

PtyServer::~PtyServer() {
  Stop();
}

// A failed step leaves the descriptors opened so far in the members, where Stop, also run by the
// destructor, closes them.
bool PtyServer::Start(std::string* error) {
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    return false;
  };
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return fail("posix_openpt");
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return fail("unlockpt");
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) return fail("ptsname");
  slavePath_ = name;
  // Holding the slave open keeps the master readable across the program's closes and lets
  // the server see the line settings the program chose.
  slaveKeeper_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (slaveKeeper_ < 0) return fail("open slave");
  // Raw mode matters before the program sets up the line itself: with echo on, the terminal would
  // send the replies back to the master, where they would be read as requests.
  termios tio{};
  ::tcgetattr(slaveKeeper_, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(slaveKeeper_, TCSANOW, &tio);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return fail("pipe");
  wakeRead_ = pipeFds[0];
  wakeWrite_ = pipeFds[1];
  stop_.store(false);
  thread_ = std::thread([this] { Run(); });
  return true;
}

// The flag is set before the byte is written, so the woken thread sees it at once instead of
// sleeping out its wait. Descriptors are closed only after the join because Run still uses them,
// and resetting them to -1 lets a second call do nothing.
void PtyServer::Stop() {
  if (thread_.joinable()) {
    stop_.store(true);
    char b = 1;
    [[maybe_unused]] auto w = ::write(wakeWrite_, &b, 1);
    thread_.join();
  }
  for (int* fd : {&master_, &slaveKeeper_, &wakeRead_, &wakeWrite_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

std::vector<double> PtyServer::Turnarounds() {
  std::lock_guard lock(mutex_);
  return turnarounds_;
}

SimStats PtyServer::Stats() {
  std::lock_guard lock(mutex_);
  return controller_->Stats();
}

// The mutex is not recursive, so fn must not call Stats, Turnarounds or WithController on this
// server.
void PtyServer::WithController(const std::function<void(SimController&)>& fn) {
  std::lock_guard lock(mutex_);
  fn(*controller_);
}

std::uint32_t PtyServer::CurrentBaud() const {
  std::uint32_t p = pacing_.load();
  if (p != kFollowLine) return p;
  return LineBaud();
}

std::uint32_t PtyServer::LineBaud() const {
  termios tio{};
  if (::tcgetattr(slaveKeeper_, &tio) != 0) return 0;
  return RateOf(::cfgetospeed(&tio));
}

void PtyServer::Run() {
  std::deque<Pending> queue;
  Clock::time_point rxFreeAt = Clock::now();
  Clock::time_point replyDoneAt{};
  bool replyDone = false;
  const auto started = Clock::now();
  std::uint8_t buf[4096];

  while (!stop_.load()) {
    const auto now = Clock::now();
    const std::uint32_t baud = CurrentBaud();
    // Sleep exactly until the next byte is due (a paced line), at most 50 ms.
    std::chrono::microseconds wait(50000);
    if (!queue.empty()) {
      auto due = queue.front().notBefore;
      if (const Pending& p = queue.front(); p.begun) {
        const std::size_t burst = std::min(BurstBytes(baud), p.bytes.size() - p.sent);
        // The wake-up is set for the last byte of the next burst. The minus one matches the plus
        // one in the send loop, where the first byte is due at time zero: with 11 bytes sent at
        // 115200 baud, the next 11 are due 21 byte times after the start.
        due = p.started + ByteTime(baud, p.sent + burst - 1);
      }
      const auto us = std::chrono::duration_cast<std::chrono::microseconds>(due - now);
      wait = std::clamp(us, std::chrono::microseconds(0), wait);
    }
    const timespec timeout{static_cast<time_t>(wait.count() / 1000000),
                           static_cast<long>(wait.count() % 1000000) * 1000};
    pollfd fds[2] = {{master_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    ::ppoll(fds, 2, &timeout, nullptr);
    if (fds[1].revents & POLLIN) {
      while (::read(wakeRead_, buf, sizeof buf) > 0) {
      }
    }
    if (fds[0].revents & POLLIN) {
      ssize_t r = ::read(master_, buf, sizeof buf);
      if (r > 0) {
        const auto t = Clock::now();
        if (replyDone && logTurnaround_.load()) {
          std::lock_guard lock(mutex_);
          if (turnarounds_.size() < 1000000) {
            turnarounds_.push_back(
                std::chrono::duration<double, std::micro>(t - replyDoneAt).count());
          }
        }
        // Cleared even when the log is off, so later pieces of the same request are not taken for
        // a new turnaround.
        replyDone = false;
        // With pacing, a request is complete only when its last byte would have crossed the line.
        rxFreeAt = std::max(rxFreeAt, t) + ByteTime(baud, static_cast<std::uint64_t>(r));
        // Ten bits times a million microseconds per byte, divided by the rate: 11 bytes at 115200
        // baud add 954 µs, rounded down.
        if (baud) lineMicros_ += static_cast<std::uint64_t>(r) * 10'000'000ull / baud;
        std::vector<SimOutput> outputs;
        {
          std::lock_guard lock(mutex_);
          controller_->SetElapsedTenths(static_cast<std::uint32_t>(
              std::chrono::duration_cast<std::chrono::milliseconds>(t - started).count() / 100));
          // The controller is told the rate set on the slave side, even when pacing runs at
          // another fixed rate or is off.
          outputs = controller_->Receive(buf, static_cast<std::size_t>(r), LineBaud());
        }
        for (auto& o : outputs) {
          Pending p;
          p.bytes = std::move(o.bytes);
          // An 8-byte request at 9600 baud on an idle line takes 8.3 ms, so a reply with a 2 ms
          // delay starts no sooner than 10.3 ms after the read.
          p.notBefore = (baud ? rxFreeAt : t) + std::chrono::milliseconds(o.delayMs);
          queue.push_back(std::move(p));
        }
      }
    }
    // Send what is due, paced at the line rate when pacing is on.
    while (!queue.empty()) {
      Pending& p = queue.front();
      const auto t = Clock::now();
      if (!p.begun) {
        // Replies leave strictly in order; a later one waits behind the front even if its own time
        // has come.
        if (t < p.notBefore) break;
        p.begun = true;
        p.started = t;
      }
      std::size_t allowed = p.bytes.size() - p.sent;
      if (baud) {
        const double elapsed = std::chrono::duration<double>(t - p.started).count();
        const auto due = static_cast<std::size_t>(elapsed * baud / 10.0) + 1;
        const std::size_t burst = std::min(BurstBytes(baud), allowed);
        // The comparison keeps the unsigned subtraction from wrapping when the rate drops in
        // mid-reply and fewer bytes are due than were already sent.
        allowed = due > p.sent ? std::min(allowed, due - p.sent) : 0;
        // Less than a full burst is held back. The burst shrinks to what remains, so 25 bytes at
        // 115200 baud go out as 11, 11 and 3.
        if (allowed < burst) allowed = 0;
      }
      if (allowed == 0) break;
      ssize_t w = ::write(master_, p.bytes.data() + p.sent, allowed);
      if (w <= 0) break;  // the program is not reading; try again later
      p.sent += static_cast<std::size_t>(w);
      if (baud) lineMicros_ += static_cast<std::uint64_t>(w) * 10'000'000ull / baud;
      if (p.sent < p.bytes.size()) break;
      queue.pop_front();
      // The turnaround clock starts only when the whole queue is empty, not between queued
      // replies.
      if (queue.empty()) {
        replyDone = true;
        replyDoneAt = Clock::now();
      }
    }
  }
}

}  // namespace ostrimo::sim
