// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/ChunkWorker.h"

#include <QObject>
#include <QThread>

#include "platform/WorkerThread.h"

namespace ostrimo::data {

// Runs tasks as queued events of one worker object, which keeps them in posting order. consumers_
// has no lock, so it must be complete before the first chunk.
ChunkWorker::ChunkWorker()
    : thread_(std::make_unique<platform::WorkerThread>(std::make_unique<QObject>())) {
  thread_->Start();
}

ChunkWorker::~ChunkWorker() {
  Post([this] {
    for (ChunkConsumer* c : consumers_) c->OnStop();
  });
  // The OnStop task uses this object's members, so it must finish before they go.
  Drain();
  thread_.reset();
}

void ChunkWorker::AddConsumer(ChunkConsumer* consumer) {
  consumers_.push_back(consumer);
}

void ChunkWorker::Deliver(ChunkPtr chunk) {
  Post([this, chunk = std::move(chunk)] {
    for (ChunkConsumer* c : consumers_) c->OnChunk(chunk);
  });
}

void ChunkWorker::Post(std::function<void()> task) {
  QMetaObject::invokeMethod(thread_->Worker(), std::move(task), Qt::QueuedConnection);
}

// A blocking call from the worker's own thread would deadlock, hence the early return.
void ChunkWorker::Drain() {
  // Posted events are handled in order: this one returns after all earlier ones.
  if (QThread::currentThread() == thread_->Worker()->thread()) return;
  QMetaObject::invokeMethod(
      thread_->Worker(), [] {}, Qt::BlockingQueuedConnection);
}

}  // namespace ostrimo::data
