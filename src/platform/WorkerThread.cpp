// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WorkerThread.h"

#include <climits>

namespace ostrimo::platform {

// Ties a worker object to a thread of its own: the constructor moves it there, Start begins the
// event loop, and the destructor ends the loop, waits and only then deletes the worker.
WorkerThread::WorkerThread(std::unique_ptr<QObject> worker, std::function<void()> onFinished)
    : worker_(std::move(worker)) {
  worker_->moveToThread(&thread_);
  if (onFinished) {
    // thread_ itself belongs to the owner's thread, so a queued connection would run the callback
    // there; DirectConnection keeps it on the worker thread.
    QObject::connect(&thread_, &QThread::finished, &thread_, std::move(onFinished),
                     Qt::DirectConnection);
  }
}

WorkerThread::~WorkerThread() {
  thread_.quit();
  thread_.wait();
  // Undelivered messages are deleted with the worker, freeing whatever they carried.
  worker_.reset();
}

void WorkerThread::Start() {
  thread_.start();
}

void WorkerThread::Quit() {
  thread_.quit();
}

bool WorkerThread::Wait(unsigned long ms) {
  return ms == ULONG_MAX ? thread_.wait() : thread_.wait(QDeadlineTimer(static_cast<qint64>(ms)));
}

bool WorkerThread::IsRunning() const {
  return thread_.isRunning();
}

}  // namespace ostrimo::platform
