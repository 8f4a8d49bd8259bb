// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Serves a simulated controller on the master side of a pseudo-terminal; any serial program
// (the application among them) talks to it through the slave device. The controller runs on
// a thread of its own; Stats and WithController may be called from any thread.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/SimController.h"

namespace ostrimo::sim {

class PtyServer {
 public:
  static constexpr std::uint32_t kFollowLine = 0xFFFFFFFFu;  // pace at the line's own rate

  explicit PtyServer(std::unique_ptr<SimController> controller);
  ~PtyServer();
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  bool Start(std::string* error = nullptr);
  void Stop();
  const std::string& SlavePath() const { return slavePath_; }

  // 0: bytes go out at once; a rate: the line is paced at that rate; kFollowLine: at the rate
  // the serial program set on its side.
  void SetPacing(std::uint32_t baud) { pacing_.store(baud); }

  SimStats Stats();
  // Microseconds from the last byte of each reply to the first byte of the next request, as
  // the controller sees them (kept while the log is on, at most a million).
  void SetTurnaroundLog(bool on) { logTurnaround_.store(on); }
  std::vector<double> Turnarounds();
  // Line time of every byte that crossed the line both ways, at the rates in force when they
  // crossed (only while pacing is on).
  double LineSeconds() const { return lineMicros_.load() / 1e6; }
  // Runs fn with the controller while the server thread keeps off it.
  void WithController(const std::function<void(SimController&)>& fn);

  // Line time in seconds of the bytes both ways at the given rate.
  static double LineSeconds(std::uint64_t bytes, std::uint32_t baud) {
    return baud ? bytes * 10.0 / baud : 0.0;
  }

 private:
  void Run();
  std::uint32_t CurrentBaud() const;
  std::uint32_t LineBaud() const;  // the rate the serial program set on its side

  std::unique_ptr<SimController> controller_;
  std::mutex mutex_;
  int master_ = -1;
  int slaveKeeper_ = -1;
  int wakeRead_ = -1, wakeWrite_ = -1;
  std::string slavePath_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint32_t> pacing_{0};
  std::atomic<std::uint64_t> lineMicros_{0};
  std::atomic<bool> logTurnaround_{false};
  std::vector<double> turnarounds_;  // guarded by mutex_
  std::thread thread_;
};

}  // namespace ostrimo::sim
