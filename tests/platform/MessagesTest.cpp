// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <memory>

#include "platform/MessageCatalogue.h"
#include "platform/Messages.h"

using namespace ostrimo::platform;

namespace {

// Counts its own destruction, to prove handed-over objects are freed.
struct Tracked {
  explicit Tracked(int* d) : deaths(d) {}
  ~Tracked() { ++*deaths; }
  int* deaths;
};

class Receiver : public QObject {
 public:
  using QObject::QObject;
  QEvent::Type listenFor = QEvent::None;
  int calls = 0;
  WParam lastW = 0;
  LResult answer = 0;
  std::unique_ptr<Tracked> taken;

 protected:
  bool event(QEvent* e) override {
    if (auto* m = AsMessage(e, listenFor)) {
      ++calls;
      lastW = m->wParam;
      m->result = answer;
      taken = m->Take<Tracked>();
      return true;
    }
    return QObject::event(e);
  }
};

}  // namespace

TEST(Messages, SameStringSameTypeAndTheTwoUpdatesDiffer) {
  EXPECT_EQ(RegisterMessage("UWM_LOG-{CBCBD209-97AB-436c-9C2F-29431CA632DF}"), UWM_LOG);
  EXPECT_EQ(RegisterMessage("UWM_LOG-{CBCBD209-97AB-436c-9C2F-29431CA632DF}"),
            RegisterMessage("UWM_LOG-{CBCBD209-97AB-436c-9C2F-29431CA632DF}"));
  EXPECT_NE(UWM_UPDATE, UWM_UPDATE_PRINTING);
  // Messages sharing a GUID are still different messages.
  EXPECT_NE(UWM_RESTART_SCAN, UWM_RESTART_COMMUNICATIONS);
  EXPECT_NE(UWM_OPEN_PORT, UWM_PORT_OPEN);
  EXPECT_GE(static_cast<int>(UWM_LOG), QEvent::User);
}

TEST(Messages, GenericUpdateReceiverIgnoresThePrintingPagesUpdate) {
  Receiver r;
  r.listenFor = UWM_UPDATE;
  SendMessage(&r, UWM_UPDATE_PRINTING, 1, 0);
  EXPECT_EQ(r.calls, 0);
  SendMessage(&r, UWM_UPDATE, 1, 0);
  EXPECT_EQ(r.calls, 1);
}

TEST(Messages, SendReturnsTheReceiversResult) {
  Receiver r;
  r.listenFor = UWM_QUERY_CHANGE;
  r.answer = 42;
  EXPECT_EQ(SendMessage(&r, UWM_QUERY_CHANGE, 7, 0), 42);
  EXPECT_EQ(r.lastW, 7u);
  EXPECT_EQ(SendMessage(nullptr, UWM_QUERY_CHANGE), 0);
}

TEST(Messages, PostedObjectGoesToTheReceiverOrIsFreed) {
  int deaths = 0;
  {
    Receiver r;
    r.listenFor = UWM_SEND_PACKET;
    PostMessage(&r, UWM_SEND_PACKET, 0, 0, Hand(std::make_unique<Tracked>(&deaths)));
    QCoreApplication::sendPostedEvents(&r);
    ASSERT_TRUE(r.taken);
    EXPECT_EQ(deaths, 0);
  }
  EXPECT_EQ(deaths, 1);  // the receiver's copy died with it

  // Never delivered: the receiver goes away with the event still queued.
  {
    Receiver r;
    PostMessage(&r, UWM_SEND_PACKET, 0, 0, Hand(std::make_unique<Tracked>(&deaths)));
  }
  EXPECT_EQ(deaths, 2);
  // No receiver at all.
  PostMessage(nullptr, UWM_SEND_PACKET, 0, 0, Hand(std::make_unique<Tracked>(&deaths)));
  EXPECT_EQ(deaths, 3);
  // A receiver that does not take it: freed with the event.
  {
    Receiver r;
    r.listenFor = UWM_SEND_PACKET;
    PostMessage(&r, UWM_PORT_OPEN, 0, 0, Hand(std::make_unique<Tracked>(&deaths)));
    QCoreApplication::sendPostedEvents(&r);
  }
  EXPECT_EQ(deaths, 4);
}

TEST(Messages, DeepBroadcastReachesAllGenerationsShallowOnlyChildren) {
  QObject root;
  auto* child = new Receiver(&root);
  auto* grandChild = new Receiver(child);
  for (auto* r : {child, grandChild}) r->listenFor = UWM_APPLY;

  BroadcastShallow(&root, UWM_APPLY);
  EXPECT_EQ(child->calls, 1);
  EXPECT_EQ(grandChild->calls, 0);

  BroadcastDeep(&root, UWM_APPLY);
  EXPECT_EQ(child->calls, 2);
  EXPECT_EQ(grandChild->calls, 1);
}

TEST(Messages, QueryAnswerKeepsItsInitialValueWhenNobodyAnswers) {
  QObject root;
  new QObject(&root);
  int allValid = 1, anyModified = 0;
  BroadcastDeep(&root, UWM_QUERY_VALIDITY, reinterpret_cast<WParam>(&allValid),
                reinterpret_cast<LParam>(&anyModified));
  EXPECT_EQ(allValid, 1);
  EXPECT_EQ(anyModified, 0);
}
