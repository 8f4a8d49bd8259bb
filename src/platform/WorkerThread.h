// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A worker object living in its own thread with its own event loop. Messages posted to
// Worker() are handled on that thread in the order they were posted.
// Thread contract: constructed, started, waited for and destroyed on the owner's thread.

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

namespace ostrimo::platform {

class WorkerThread {
 public:
  // onFinished runs on the worker thread right after its event loop has ended.
  WorkerThread(std::unique_ptr<QObject> worker, std::function<void()> onFinished = {});
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  void Start();
  QObject* Worker() const { return worker_.get(); }
  // Ends the event loop; callable from the worker's own handlers.
  void Quit();
  bool Wait(unsigned long ms = ULONG_MAX);
  bool IsRunning() const;

 private:
  QThread thread_;
  std::unique_ptr<QObject> worker_;
};

}  // namespace ostrimo::platform
