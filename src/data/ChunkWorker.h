// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ChunkWorker: the one thread per sensor document on which the outputs after the graph (the data
// file, further consumers) do their work, so that a slow disk never holds up the next request.
// Everything posted runs there in the order it was posted.
// Thread contract: created, posted to, drained and destroyed on the GUI thread; its tasks and
// consumers run on its own thread.

#include <functional>
#include <memory>
#include <vector>

#include "data/ChunkConsumer.h"

namespace ostrimo::platform {
class WorkerThread;
}

namespace ostrimo::data {

class ChunkWorker {
 public:
  ChunkWorker();
  // Drains, stops every consumer and ends the thread.
  ~ChunkWorker();
  ChunkWorker(const ChunkWorker&) = delete;
  ChunkWorker& operator=(const ChunkWorker&) = delete;

  // Consumers are added before the first chunk; the worker does not own them.
  void AddConsumer(ChunkConsumer* consumer);
  // Hands the chunk to every consumer.
  void Deliver(ChunkPtr chunk);
  // Runs task on the worker thread after everything posted before.
  void Post(std::function<void()> task);
  // Returns once everything posted before has been done.
  void Drain();

 private:
  std::vector<ChunkConsumer*> consumers_;
  std::unique_ptr<platform::WorkerThread> thread_;
};

}  // namespace ostrimo::data
