// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <cstdio>
#include <set>
#include <thread>
#include <vector>

#include "platform/MessageCatalogue.h"
#include "support/EventLoop.h"
#include "trace/TraceLog.h"

using namespace ostrimo;
using namespace ostrimo::trace;

namespace {

// Exercises the path of a trace event from Log, on one or several threads, to its receiver. The
// fixture installs a queue that Log fills, and a TraceDelivery built on it hands the events to a
// callback, either through direct DeliverPass calls or from the running event loop. The last test
// works without a queue, where events reach a fallback receiver as posted Qt messages.
struct Collector {
  std::vector<std::unique_ptr<TraceEvent>> events;
  std::vector<int> passSizes;
};

class InstalledQueue : public ::testing::Test {
 protected:
  void SetUp() override { InstallQueue(&queue); }
  // The installed pointer refers to a member of the fixture, so it must be withdrawn before the
  // fixture is destroyed.
  void TearDown() override { InstallQueue(nullptr); }
  TraceQueue queue;
};

}  // namespace

TEST_F(InstalledQueue, EventsFromSeveralThreadsKeepTheirSequenceOrder) {
  QObject window;
  Collector got;
  // The callback refers to got, so got is declared first and outlives delivery.
  TraceDelivery delivery(queue, [&](auto e) { got.events.push_back(std::move(e)); });
  constexpr int kPerThread = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&window, t] {
      for (int i = 0; i < kPerThread; ++i) Log<TraceFormatComment>(&window, "t%d i%d", t, i);
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_TRUE(test::WaitFor([&] { return got.events.size() == 4 * kPerThread; }));
  // Each producer's events arrive in the order made; sequence numbers are unique.
  std::vector<int> lastPerThread(4, -1);
  std::set<int> sequences;
  for (const auto& e : got.events) {
    sequences.insert(e->sequence);
    int t = 0, i = 0;
    ASSERT_EQ(std::sscanf(static_cast<TraceComment&>(*e).Message().c_str(), "t%d i%d", &t, &i), 2);
    // Starting from -1, the first index expected of a thread is 0. A lost, repeated or swapped
    // event fails here, while interleaving between threads is allowed.
    EXPECT_EQ(i, lastPerThread[static_cast<size_t>(t)] + 1);
    lastPerThread[static_cast<size_t>(t)] = i;
  }
  EXPECT_EQ(sequences.size(), got.events.size());
  // Still 800 after everything was delivered: the count is of events ever queued, not of those
  // waiting.
  EXPECT_EQ(queue.QueuedCount(), 4 * kPerThread);
}

TEST_F(InstalledQueue, AtMostTenPerIdlePassInQueueOrder) {
  QObject window;
  Collector got;
  TraceDelivery delivery(queue, [&](auto e) { got.events.push_back(std::move(e)); });
  for (int i = 0; i < 25; ++i) Log<TraceFormatComment>(&window, "%d", i);
  // No event loop runs between logging and these calls, so the passes alone drain the queue: 25 =
  // 10 + 10 + 5, then 0 when it is empty.
  EXPECT_EQ(delivery.DeliverPass(), 10);
  EXPECT_EQ(delivery.DeliverPass(), 10);
  EXPECT_EQ(delivery.DeliverPass(), 5);
  EXPECT_EQ(delivery.DeliverPass(), 0);
  ASSERT_EQ(got.events.size(), 25u);
  for (int i = 0; i < 25; ++i) {
    EXPECT_EQ(static_cast<TraceComment&>(*got.events[static_cast<size_t>(i)]).Message(),
              std::to_string(i));
  }
}

TEST_F(InstalledQueue, TheEventLoopDeliversEverythingWithoutBeingAsked) {
  QObject window;
  Collector got;
  TraceDelivery delivery(queue, [&](auto e) { got.events.push_back(std::move(e)); });
  std::thread producer([&] {
    for (int i = 0; i < 35; ++i) Log<TraceComment>(&window, "x");
  });
  producer.join();
  // At ten per pass, 35 events need at least four passes, so delivery must carry on by itself
  // after the first one.
  EXPECT_TRUE(test::WaitFor([&] { return got.events.size() == 35; }));
}

TEST_F(InstalledQueue, EventForAClosedWindowIsDeletedNotShown) {
  Collector got;
  TraceDelivery delivery(queue, [&](auto e) { got.events.push_back(std::move(e)); });
  auto window = std::make_unique<QObject>();
  Log<TraceComment>(window.get(), "for the window");
  Log<TraceComment>(nullptr, "for everybody");
  // The window dies while its event is still queued, so the pass below meets an origin that is
  // gone.
  window.reset();
  delivery.DeliverPass();
  ASSERT_EQ(got.events.size(), 1u);
  EXPECT_EQ(static_cast<TraceComment&>(*got.events[0]).Message(), "for everybody");
  // hadOrigin tells an event logged without a window from one whose window has since vanished.
  EXPECT_FALSE(got.events[0]->hadOrigin);
}

namespace {
class FrameStub : public QObject {
 public:
  std::vector<std::unique_ptr<TraceEvent>> got;

 protected:
  bool event(QEvent* e) override {
    if (auto* m = platform::AsMessage(e, platform::UWM_LOG)) {
      // Take passes ownership to got, so the event outlives the Qt message that carried it.
      got.push_back(m->Take<TraceEvent>());
      return true;
    }
    return QObject::event(e);
  }
};
}  // namespace

TEST(SendLog, BeforeTheQueueExistsEventsArePostedToTheMainFrame) {
  InstallQueue(nullptr);
  FrameStub frame;
  SetFallbackReceiver(&frame);
  Log<TraceComment>(nullptr, "early");
  QCoreApplication::sendPostedEvents(&frame);
  // Withdrawn before frame goes out of scope, and so that the last Log finds no receiver.
  SetFallbackReceiver(nullptr);
  ASSERT_EQ(frame.got.size(), 1u);
  EXPECT_EQ(static_cast<TraceComment&>(*frame.got[0]).Message(), "early");
  // With neither queue nor frame the event is simply freed (the sanitizer would see a leak).
  Log<TraceComment>(nullptr, "nowhere");
}
