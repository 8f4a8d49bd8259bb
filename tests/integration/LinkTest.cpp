// SPDX-License-Identifier: GPL-3.0-or-later
// The packet link end to end: the communications thread and the serial port against the
// simulated controller on a pseudo-terminal.

#include <gtest/gtest.h>

#include <QObject>
#include <algorithm>
#include <atomic>
#include <memory>

#include "device/CSerialThread.h"
#include "device/PacketExchange.h"
#include "platform/MessageCatalogue.h"
#include "sim/PtyServer.h"
#include "sim/SimulatedInstrument.h"
#include "support/EventLoop.h"
#include "support/TraceCapture.h"

using namespace ostrimo;
using namespace ostrimo::device;
using namespace ostrimo::platform;
using sim::ScriptedFault;

namespace {

// Plays the sensor view: receives what the communications thread reports.
class Owner : public QObject {
 public:
  // One finished exchange. The reply's serial is kept beside the request's so that a test can tell
  // whose acknowledgement was accepted.
  struct Sent {
    std::uint32_t serial;
    ErrorCode result;
    std::uint32_t replySerial;
  };
  std::vector<Sent> sent;
  std::vector<ErrorCode> portOpen;
  std::string openedName;
  bool terminated = false;
  // Stays -1 until the termination notice arrives, so that a thread ending with no reports, which
  // gives 0, can be told apart.
  int sentBeforeTermination = -1;

 protected:
  // Qt delivers posted events in the thread the receiver lives in, here the test's own, so the
  // records need no lock.
  bool event(QEvent* e) override {
    if (auto* m = AsMessage(e, UWM_PACKET_SENT)) {
      auto p = m->Take<DevicePacket>();
      sent.push_back(
          {p->Request().Serial(), static_cast<ErrorCode>(m->lParam), p->Reply().Serial()});
      return true;
    }
    if (auto* m = AsMessage(e, UWM_PORT_OPEN)) {
      auto name = m->Take<std::string>();
      // The message may come without a name, which is recorded as an empty string.
      openedName = name ? *name : "";
      portOpen.push_back(static_cast<ErrorCode>(m->lParam));
      return true;
    }
    if (AsMessage(e, UWM_THREAD_TERMINATED)) {
      terminated = true;
      // Freezes the number of reports at this moment. A report that came after the notice would be
      // missing from it.
      sentBeforeTermination = static_cast<int>(sent.size());
      return true;
    }
    return QObject::event(e);
  }
};

// Fixture with a running communications thread whose port is already open on the simulator's
// terminal. Tests script faults into the controller, post requests and compare what the owner was
// told with what the controller logged.
class Link : public ::testing::Test {
 protected:
  void SetUp() override {
    auto controller = std::make_unique<sim::SimulatedInstrument>(sim::Pacing::Unpaced);
    instrument = controller.get();
    server = std::make_unique<sim::PtyServer>(std::move(controller));
    ASSERT_TRUE(server->Start());
    thread = std::make_unique<CSerialThread>(0.0);
    thread->Start();
    thread->PostOpenPort(server->SlavePath(), &owner);
    ASSERT_TRUE(test::WaitFor([&] { return !owner.portOpen.empty(); }));
    ASSERT_EQ(owner.portOpen[0], kErrorSuccess);
    EXPECT_EQ(owner.openedName, server->SlavePath());
  }
  void TearDown() override {
    thread->PostTermination();
    // The thread is destroyed only after it has reported its end. If a test has already ended it,
    // the flag is set and the wait returns at once.
    test::WaitFor([&] { return owner.terminated; });
    thread.reset();
    server.reset();
  }

  // Builds a request without payload. It draws the next serial, so a fresh fixture's requests are
  // numbered 1, 2 and so on. The limit applies to each attempt, not to the whole exchange, and the
  // result is reported to the originator.
  std::unique_ptr<DevicePacket> Request(DeviceCommand command, std::uint32_t limitMs = 250) {
    auto p = std::make_unique<DevicePacket>();
    BuildPacket(command, 0, 0, 0, nullptr, 0, thread->NextSerial(), 0, 115200, 0, 0.0, *p);
    p->timeLimitMs = limitMs;
    p->originator = &owner;
    return p;
  }
  // Exchanges one request and returns its result.
  ErrorCode ExchangeOne(std::uint32_t limitMs = 250) {
    // Waiting for one report more than before makes sure that sent.back() belongs to this request.
    const auto before = owner.sent.size();
    thread->PostPacket(Request(DeviceCommand::get_operating_status, limitMs));
    EXPECT_TRUE(test::WaitFor([&] { return owner.sent.size() == before + 1; }, 10000));
    return owner.sent.back().result;
  }
  // Queues the faults in order, one for each reply, so a retry meets the next one in the list. The
  // delay must be set first, as a Late reply uses it; the default of 0 clears an earlier one.
  void Script(std::initializer_list<ScriptedFault> faults, int lateMs = 0) {
    server->WithController([&](sim::SimController& c) {
      auto f = c.Faults();
      f.lateMs = lateMs;
      c.SetFaults(f);
      for (auto fault : faults) c.QueueFault(fault);
    });
  }
  std::vector<sim::SimRequestRecord> Requests() {
    std::vector<sim::SimRequestRecord> out;
    server->WithController(
        [&](sim::SimController& c) { out.assign(c.RequestLog().begin(), c.RequestLog().end()); });
    return out;
  }

  test::TraceCapture capture;
  Owner owner;
  sim::SimulatedInstrument* instrument = nullptr;
  std::unique_ptr<sim::PtyServer> server;
  std::unique_ptr<CSerialThread> thread;
};

}  // namespace

TEST_F(Link, RepliesAfterNoiseOrARestartedTransmissionAreFound) {
  Script({ScriptedFault::Noise, ScriptedFault::Restart});
  EXPECT_EQ(ExchangeOne(), kErrorSuccess);
  EXPECT_EQ(ExchangeOne(), kErrorSuccess);
  EXPECT_EQ(Requests().size(), 2u);  // nothing repeated
  EXPECT_EQ(capture.CountPrefix("packet error"), 0);
}

// A damaged reply counts as none, so the request goes out again. It is the same packet with the
// same serial, which lets the controller's log show a repeat and not a new request.
TEST_F(Link, FlippedBitIsRetriedWithTheSameSerial) {
  Script({ScriptedFault::FlipBit});
  EXPECT_EQ(ExchangeOne(), kErrorSuccess);
  auto log = Requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].serial, log[1].serial);
  EXPECT_EQ(capture.Count("packet error,will retry 1"), 1);
}

// Three attempts are the limit, and each refusal uses one up. A clear refusal is repeated without
// the retry line that a damaged or missing reply causes.
TEST_F(Link, NackIsSentThreeTimesWithoutRetryLines) {
  Script({ScriptedFault::Nack, ScriptedFault::Nack, ScriptedFault::Nack});
  EXPECT_EQ(ExchangeOne(), kErrorNotAcknowledged);
  auto log = Requests();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].serial, log[2].serial);
  EXPECT_EQ(capture.CountPrefix("packet error"), 0);
}

// The first attempt gives up at 250 ms and the request is repeated. The held-back reply arrives at
// 400 ms, 150 ms into the second attempt, and is taken because both attempts share one serial.
TEST_F(Link, LateAckOfAnEarlierAttemptIsAccepted) {
  Script({ScriptedFault::Late}, 400);
  EXPECT_EQ(ExchangeOne(250), kErrorSuccess);
  EXPECT_EQ(owner.sent.back().replySerial, owner.sent.back().serial);
  EXPECT_EQ(capture.Count("packet error,will retry 1"), 1);
  EXPECT_EQ(Requests().size(), 2u);
  // The second attempt's own ack is still on the line: the next request refuses it by serial
  // and takes its own.
  EXPECT_EQ(ExchangeOne(), kErrorSuccess);
}

// A well-formed acknowledgement with another request's serial must not complete this one. The
// request is sent a second time and then gets its own.
TEST_F(Link, AckWithAForeignSerialIsRefused) {
  Script({ScriptedFault::ForeignSerial});
  EXPECT_EQ(ExchangeOne(), kErrorSuccess);
  EXPECT_EQ(Requests().size(), 2u);
  EXPECT_EQ(capture.CountPrefix("packet error"), 0);
}

TEST_F(Link, OverlongFramesAreNeverAcceptedAndEndInATimeOut) {
  Script({ScriptedFault::Overlong, ScriptedFault::Overlong, ScriptedFault::Overlong});
  EXPECT_EQ(ExchangeOne(300), kErrorTimeout);
  EXPECT_EQ(capture.Count("packet error,will retry 3"), 1);
  EXPECT_EQ(ExchangeOne(), kErrorSuccess);  // the link recovers
}

TEST_F(Link, RequestsAreExchangedStrictlyInOrder) {
  // The first reply is held back; the second request must not reach the line before it.
  Script({ScriptedFault::Late}, 150);
  // The limit of 1000 ms is far above the delay of 150 ms, so no retry can add a third entry to
  // the log.
  thread->PostPacket(Request(DeviceCommand::get_operating_status, 1000));
  thread->PostPacket(Request(DeviceCommand::start_sweep, 1000));
  ASSERT_TRUE(test::WaitFor([&] { return owner.sent.size() == 2; }));
  auto log = Requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].serial, 1u);
  EXPECT_EQ(log[1].serial, 2u);
  // The gap shows that the second request waited for the first reply. 140 leaves 10 ms of
  // tolerance below the scripted 150.
  EXPECT_GE(log[1].at - log[0].at, std::chrono::milliseconds(140));
  EXPECT_EQ(owner.sent[0].serial, 1u);
  EXPECT_EQ(owner.sent[1].serial, 2u);
}

TEST_F(Link, TerminationWaitsForEveryQueuedRequest) {
  for (int i = 0; i < 3; ++i) thread->PostPacket(Request(DeviceCommand::get_operating_status));
  // Posted behind the three requests, so the thread has to work through them before it may end.
  thread->PostTermination();
  ASSERT_TRUE(test::WaitFor([&] { return owner.terminated; }));
  EXPECT_EQ(owner.sentBeforeTermination, 3);
  for (const auto& s : owner.sent) EXPECT_EQ(s.result, kErrorSuccess);
  EXPECT_EQ(capture.Count("Closing COM port " + server->SlavePath()), 1);
  EXPECT_EQ(capture.Count("Port handle closed"), 1);
  // Requests posted after the end are freed with the thread, never reported.
  thread->PostPacket(Request(DeviceCommand::get_operating_status));
}

TEST_F(Link, SetControllerBaudSwitchesThePortOnlyWhenTheControllerAgreed) {
  struct Case {
    // The rate times its divisor is 3,456,000 in every case, for example 115200 x 30 and 9600 x
    // 360.
    std::uint32_t rate, divisor;
    int nacks;
    ErrorCode result;
    std::uint32_t portRate;  // afterwards
  } cases[] = {
      {115200, 30, 0, kErrorSuccess, 115200},
      {9600, 360, 0, kErrorSuccess, 9600},
      {57600, 60, 3, kErrorNotAcknowledged, 9600},  // refused: the old rate stays
  };
  // The cases share one thread and port, so the rate carries over: the refused change to 57600
  // must leave the 9600 set by the case before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    const auto before = Requests().size();
    std::vector<ScriptedFault> nacks(static_cast<std::size_t>(c.nacks), ScriptedFault::Nack);
    server->WithController([&](sim::SimController& sc) {
      for (auto f : nacks) sc.QueueFault(f);
    });
    // Runs on the communications thread as the download does.
    std::atomic<ErrorCode> rc{1};
    std::atomic<std::uint32_t> portRate{0};
    // The thread's queue object lives in the communications thread, so Qt runs the lambda there
    // and not here. It captures locals by reference, which is why the test must wait for its
    // result.
    QMetaObject::invokeMethod(thread->Queue(), [&] {
      rc = thread->SetControllerBaud(c.rate);
      portRate = thread->Port().Baud();
    });
    ASSERT_TRUE(test::WaitFor([&] { return rc.load() != 1; }, 15000));
    EXPECT_EQ(rc.load(), c.result);
    EXPECT_EQ(portRate.load(), c.portRate);
    auto log = Requests();
    // An accepted change takes one request; a refused one takes all three attempts.
    ASSERT_EQ(log.size(), before + std::max(1, c.nacks));
    EXPECT_EQ(log.back().command, 6u);
    EXPECT_EQ(log.back().p1, c.divisor);
  }
}

// Stands outside the Link fixture, whose SetUp requires the port to open. The other holder must
// keep the port for the whole attempt.
TEST(LinkOpen, PortHeldByAnotherProgramReportsAccessDenied) {
  sim::PtyServer server(std::make_unique<sim::SimulatedInstrument>(sim::Pacing::Unpaced));
  ASSERT_TRUE(server.Start());
  SerialPort other;
  ASSERT_TRUE(other.Open(server.SlavePath()));
  Owner owner;
  CSerialThread thread(0.0);
  thread.Start();
  thread.PostOpenPort(server.SlavePath(), &owner);
  ASSERT_TRUE(test::WaitFor([&] { return !owner.portOpen.empty(); }));
  EXPECT_EQ(owner.portOpen[0], kErrorAccessDenied);
  // The thread reports its end even though its port never opened. The owner is declared before the
  // thread and so is still there to receive that.
  thread.PostClosePort();
  ASSERT_TRUE(test::WaitFor([&] { return owner.terminated; }));
}
