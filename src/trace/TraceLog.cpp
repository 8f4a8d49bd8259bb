// SPDX-License-Identifier: GPL-3.0-or-later
#include "trace/TraceLog.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <atomic>

#include "platform/MessageCatalogue.h"
#include "trace/DebugSwitches.h"

namespace ostrimo::trace {

// Carries trace events from the thread that makes them to the thread that shows them. SendLog
// marks an event with its window and puts it into the installed queue, whose wake-up makes
// TraceDelivery post an event to itself. That rouses the event loop of its thread, and DeliverPass
// hands over a batch when the loop is next about to block. While no queue is installed, events are
// posted to the fallback receiver instead.
DebugSwitches& Debug() {
  static DebugSwitches switches;
  return switches;
}

void TraceQueue::Put(std::unique_ptr<TraceEvent> event) {
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    ++queued_;
    wake = wakeUp_;
  }
  // Called on a copy after the lock is released: mutex_ is not recursive, so a wake-up that used
  // this queue under the lock would deadlock.
  if (wake) wake();
}

std::vector<std::unique_ptr<TraceEvent>> TraceQueue::Take(size_t max) {
  std::vector<std::unique_ptr<TraceEvent>> out;
  std::lock_guard lock(mutex_);
  while (!events_.empty() && out.size() < max) {
    out.push_back(std::move(events_.front()));
    events_.pop_front();
  }
  return out;
}

size_t TraceQueue::Size() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

long TraceQueue::QueuedCount() const {
  std::lock_guard lock(mutex_);
  return queued_;
}

void TraceQueue::SetWakeUp(std::function<void()> wakeUp) {
  std::lock_guard lock(mutex_);
  wakeUp_ = std::move(wakeUp);
}

namespace {
std::atomic<TraceQueue*> g_queue{nullptr};
std::atomic<QObject*> g_fallback{nullptr};
}  // namespace

void InstallQueue(TraceQueue* queue) {
  g_queue.store(queue);
}
TraceQueue* InstalledQueue() {
  return g_queue.load();
}
void SetFallbackReceiver(QObject* receiver) {
  g_fallback.store(receiver);
}

void SendLog(QObject* window, std::unique_ptr<TraceEvent> event) {
  if (!event) return;
  event->origin = window;
  event->hadOrigin = window != nullptr;
  if (TraceQueue* queue = g_queue.load()) {
    queue->Put(std::move(event));
    return;
  }
  // Before start-up has finished: straight to the main frame, or nowhere (the event is freed).
  auto lParam = reinterpret_cast<platform::LParam>(window);
  platform::PostMessage(g_fallback.load(), platform::UWM_LOG, 0, lParam,
                        platform::Hand(std::move(event)));
}

namespace {
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}

TraceDelivery::TraceDelivery(TraceQueue& queue, Deliver deliver, int perPass, QObject* parent)
    : QObject(parent), queue_(queue), deliver_(std::move(deliver)), perPass_(perPass) {
  auto* dispatcher = QAbstractEventDispatcher::instance(thread());
  if (dispatcher) {
    connect(
        dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { DeliverPass(); },
        Qt::DirectConnection);
  }
  // Set before the size is checked: events queued earlier woke nobody, and one arriving in between
  // is caught by the check or by its own wake-up.
  queue_.SetWakeUp([this] { RequestWake(); });
  if (queue_.Size() > 0) RequestWake();
}

TraceDelivery::~TraceDelivery() {
  queue_.SetWakeUp({});
}

void TraceDelivery::RequestWake() {
  // The exchange lets only the first caller post: 25 events queued in a row cost one wake event
  // until event() clears the flag.
  if (!wakePending_.exchange(true)) QCoreApplication::postEvent(this, new QEvent(kWakeEvent));
}

bool TraceDelivery::event(QEvent* e) {
  if (e->type() == kWakeEvent) {
    wakePending_.store(false);
    return true;  // the idle pass that follows delivers
  }
  return QObject::event(e);
}

int TraceDelivery::DeliverPass() {
  auto events = queue_.Take(static_cast<size_t>(perPass_));
  int n = 0;
  for (auto& e : events) {
    // An event whose window has gone is deleted, never shown.
    ++n;
    if (e->hadOrigin && !e->origin) continue;
    deliver_(std::move(e));
  }
  // With 25 events and perPass_ 10 the passes take 10, 10 and 5; without this wake the loop could
  // sleep on the rest.
  if (queue_.Size() > 0) RequestWake();
  return n;
}

void PrintLine(std::FILE* out, const TraceEvent& event) {
  std::string line = event.Line();
  // Joined to the text so that both go out in one write.
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

}  // namespace ostrimo::trace
