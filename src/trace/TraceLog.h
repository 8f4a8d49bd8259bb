// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hands trace events from any thread to the GUI thread. SendLog is callable from any thread;
// TraceDelivery lives on the GUI thread and delivers at most a few events per idle pass.

#include <QObject>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "trace/TraceEvent.h"

namespace ostrimo::trace {

// A first-in first-out queue with many producers and one consumer.
class TraceQueue {
 public:
  void Put(std::unique_ptr<TraceEvent> event);
  std::vector<std::unique_ptr<TraceEvent>> Take(size_t max);
  size_t Size() const;
  long QueuedCount() const;
  // Called after every Put, on the producer's thread.
  void SetWakeUp(std::function<void()> wakeUp);

 private:
  mutable std::mutex mutex_;
  std::deque<std::unique_ptr<TraceEvent>> events_;
  long queued_ = 0;
  std::function<void()> wakeUp_;
};

// The application's queue; SendLog posts UWM_LOG to the fallback receiver while none is installed.
void InstallQueue(TraceQueue* queue);
TraceQueue* InstalledQueue();
void SetFallbackReceiver(QObject* receiver);

// Hands an event over; from then on the caller does not touch it.
void SendLog(QObject* window, std::unique_ptr<TraceEvent> event);

template <class Event, class... Args>
void Log(QObject* window, Args&&... args) {
  SendLog(window, std::make_unique<Event>(kNoCode, std::forward<Args>(args)...));
}

// Delivers queued events on the thread it lives on, at most perPass on each idle pass of that
// thread's event loop, waking the loop while events remain.
class TraceDelivery : public QObject {
  Q_OBJECT
 public:
  using Deliver = std::function<void(std::unique_ptr<TraceEvent>)>;
  TraceDelivery(TraceQueue& queue, Deliver deliver, int perPass = 10, QObject* parent = nullptr);
  ~TraceDelivery() override;

  // One idle pass: takes at most perPass events and delivers those whose window still exists;
  // returns how many were taken.
  int DeliverPass();

 protected:
  bool event(QEvent* e) override;

 private:
  void RequestWake();

  TraceQueue& queue_;
  Deliver deliver_;
  int perPass_;
  std::atomic<bool> wakePending_{false};
};

// Writes each event's whole line to a stream (the headless runner's log).
void PrintLine(std::FILE* out, const TraceEvent& event);

}  // namespace ostrimo::trace
