// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Collects the trace events made while it is installed, for tests that check trace lines.

#include <mutex>
#include <string>
#include <vector>

#include "trace/TraceLog.h"

namespace ostrimo::test {

class TraceCapture {
 public:
  TraceCapture() { trace::InstallQueue(&queue_); }
  ~TraceCapture() { trace::InstallQueue(nullptr); }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  // Messages (the text after the time) of every event queued so far, in order.
  std::vector<std::string> Messages() {
    for (auto& e : queue_.Take(1u << 30)) events_.push_back(std::move(e));
    std::vector<std::string> out;
    for (const auto& e : events_) {
      std::string text = e->Text();
      out.push_back(text.size() >= 10 ? text.substr(10) : text);  // drop "HH:MM:SS  "
    }
    return out;
  }
  // Messages queued since the last call of Since (or since installation).
  std::vector<std::string> Since() {
    std::vector<std::string> all = Messages();
    std::vector<std::string> out(all.begin() + static_cast<long>(seen_), all.end());
    seen_ = all.size();
    return out;
  }
  // Forgets everything captured so far.
  void Clear() {
    queue_.Take(1u << 30);
    events_.clear();
    seen_ = 0;
  }
  int Count(const std::string& message) {
    int n = 0;
    for (const auto& m : Messages()) n += m == message;
    return n;
  }
  int CountPrefix(const std::string& prefix) {
    int n = 0;
    for (const auto& m : Messages()) n += m.rfind(prefix, 0) == 0;
    return n;
  }

 private:
  trace::TraceQueue queue_;
  std::vector<std::unique_ptr<trace::TraceEvent>> events_;
  std::size_t seen_ = 0;
};

}  // namespace ostrimo::test
