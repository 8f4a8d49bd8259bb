// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument control through the real communications thread against the simulated
// controller: the measurement cycle and the state machine driven by the controller's replies.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "config/ConfigurationReader.h"
#include "device/FirmwareImage.h"
#include "device/SerialPort.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/ConfigurationSelections.h"
#include "instrument/CycleOutputs.h"
#include "instrument/InstrumentControl.h"
#include "instrument/InstrumentHost.h"
#include "platform/MessageCatalogue.h"
#include "sim/PtyServer.h"
#include "sim/SimulatedInstrument.h"
#include "support/EventLoop.h"
#include "support/InstrumentFakes.h"
#include "support/TraceCapture.h"
#include "trace/DebugSwitches.h"

using namespace ostrimo;
using namespace ostrimo::instrument;
using device::DeviceCommand;

namespace {

// Fixture that runs the instrument control over a pseudo-terminal against the simulated
// controller. SetUp only prepares both sides. The traffic begins when a test calls
// NewConfiguration, mostly through StartScanning. Tests judge the outcome from the controller's
// request log, the captured trace lines and the records of the fake host. To look at one action
// alone, a test notes the log's length first and passes it as from.
class Instrument : public ::testing::Test {
 protected:
  void SetUp() override {
    device::FirmwareImage image;
    ASSERT_EQ(device::ParseFirmwareImage(device::kEmbeddedFirmware, image, nullptr), 0u);
    auto controller = std::make_unique<sim::SimulatedInstrument>(sim::Pacing::Unpaced);
    // The raw pointer is taken before the controller moves into the server, which owns it from
    // then on.
    instrument = controller.get();
    // Only the first image.length bytes are firmware. The controller holds the same image as the
    // program, so the start-up checksum is acknowledged and an ordinary start downloads nothing.
    controller->SetRunningImage({image.bytes.begin(), image.bytes.begin() + image.length});
    // The controller runs that firmware at the configured rate.
    controller->SetLineRate(115200);
    server = std::make_unique<sim::PtyServer>(std::move(controller));
    ASSERT_TRUE(server->Start());
    // The order counts: the selections are derived from the loaded pages, and the port is replaced
    // after loading, so the simulator's terminal is opened whatever port the example file names.
    ASSERT_TRUE(config::LoadConfigurationFile(
        host.pages, OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg", false));
    std::string error;
    ASSERT_TRUE(DeriveSelections(host.pages, error)) << error;
    host.pages.communicationParameters.Port = server->SlavePath();
    control = std::make_unique<InstrumentControl>(doc, host.Sinks(), outputs);
    control->Setup();
  }
  void TearDown() override {
    int answer = 1;
    // The control ends its thread through the same query a closing window makes. Waiting for
    // HasThread to turn false keeps the control and the server alive while the thread still uses
    // them.
    control->QueryShutdown(&answer);
    test::WaitFor([&] { return !doc.HasThread(); }, 10000);
    control.reset();
    server.reset();
    // The debug switches outlive the fixture, so the one that a test may turn on is turned off
    // here for the tests that follow.
    trace::Debug().traceDataPackets = false;
  }

  // Copies the log inside the callback, so that a test can index and measure a fixed snapshot
  // while the controller goes on adding requests.
  std::vector<sim::SimRequestRecord> Requests() {
    std::vector<sim::SimRequestRecord> out;
    server->WithController(
        [&](sim::SimController& c) { out.assign(c.RequestLog().begin(), c.RequestLog().end()); });
    return out;
  }
  // Counts the requests of one kind from index from onwards. With from set to the log's length
  // before an action, requests sent earlier do not count.
  int Count(DeviceCommand command, std::size_t from = 0) {
    auto log = Requests();
    int n = 0;
    for (std::size_t i = from; i < log.size(); ++i)
      n += log[i].command == static_cast<std::uint32_t>(command);
    return n;
  }
  // Succeeds at n or more, since a running cycle keeps sending. Tests that need an exact number
  // call Count afterwards.
  bool WaitForCount(DeviceCommand command, int n, std::size_t from = 0, int ms = 10000) {
    return test::WaitFor([&] { return Count(command, from) >= n; }, ms);
  }
  // Waits until the controller has heard nothing for 300 ms; false if the line is still busy
  // after ms, so that a cycle that never stops fails the test instead of hanging it.
  [[nodiscard]] bool WaitIdle(int ms = 15000) {
    QElapsedTimer elapsed;
    elapsed.start();
    // UINT64_MAX cannot match a real request count, so the first pass never reports idle. At least
    // two readings 300 ms apart are needed before the line counts as quiet.
    for (std::uint64_t seen = UINT64_MAX; elapsed.elapsed() < ms;) {
      const std::uint64_t now = server->Stats().requests;
      if (now == seen) return true;
      seen = now;
      // The predicate is never true, which turns the wait into a fixed pause of 300 ms.
      test::WaitFor([] { return false; }, 300);
    }
    return false;
  }
  // Reads the present faults, lets the caller change them and writes them back, so that settings
  // the caller leaves alone keep their values.
  void Faults(const std::function<void(sim::SimFaults&)>& change) {
    server->WithController([&](sim::SimController& c) {
      auto f = c.Faults();
      change(f);
      c.SetFaults(f);
    });
  }
  sim::SimStats Stats() { return server->Stats(); }
  std::uint32_t ControllerRate() {
    std::uint32_t rate = 0;
    server->WithController([&](sim::SimController& c) { rate = c.LineRate(); });
    return rate;
  }
  // Returns once the first start_sweep is in the log. The checksum and the parameters have been
  // exchanged by then, and the controller holds a parameter block.
  void StartScanning() {
    control->NewConfiguration(true);
    ASSERT_TRUE(WaitForCount(DeviceCommand::start_sweep, 1));
  }

  test::TraceCapture capture;
  // The host, the outputs and the document are declared before the control built on them. Members
  // are destroyed in reverse order, so they outlast it.
  test::FakeHost host;
  test::FakeOutputs outputs;
  CPelcorDoc doc;
  std::unique_ptr<InstrumentControl> control;
  sim::SimulatedInstrument* instrument = nullptr;  // owned by the server; use WithController
  std::unique_ptr<sim::PtyServer> server;
};

}  // namespace

TEST_F(Instrument, StartsWithTheFirmwareCheckAndCycles) {
  StartScanning();
  // Two status refreshes mean that the cycle has come round more than once, so the first four log
  // entries are certain to be there.
  ASSERT_TRUE(test::WaitFor([&] { return host.statusRefreshes >= 2; }));
  auto log = Requests();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0].command, 16u);  // read_firmware_checksum, acknowledged: no download
  EXPECT_EQ(log[1].command, 10u);  // load_operating_params
  EXPECT_EQ(log[2].command, 13u);  // start_sweep
  EXPECT_EQ(log[3].command, 15u);  // read_sweep_data
  // A download would begin with a reset. None is counted because the checksum matched.
  EXPECT_EQ(server->Stats().resets, 0u);
  EXPECT_EQ(host.connectionResults, std::vector<unsigned>{0});
  // Mass sweep 1-100 amu at 10 per amu: 1000 points read in 5 chunks of 200 (288 amu/s at 5/s
  // would be 57; the example's rate gives its own size) and one status per sweep.
  EXPECT_GE(outputs.sweepsEnded, 2);
  EXPECT_EQ(doc.SampleArray.Size(), 1000u);
  EXPECT_EQ(capture.Count("Initializing device"), 1);
  EXPECT_EQ(capture.Count("Filament is off (0)"), 1);
  // The simulated filament comes up once; an unchanged state writes nothing more.
  ASSERT_TRUE(test::WaitFor([&] { return capture.Count("Filament is on (3)") == 1; }, 10000));
  // Taken after the filament has come on. Four or more further refreshes must then leave the
  // number of filament lines as it is.
  const int before = capture.CountPrefix("Filament");
  ASSERT_TRUE(test::WaitFor([&] { return host.statusRefreshes >= 6; }));
  EXPECT_EQ(capture.CountPrefix("Filament"), before);
}

// The second StopScan finds the stop already requested and must have no effect of its own, which
// the single STOP line shows. The request counter then has to stand still until StartScan.
TEST_F(Instrument, StopScanTwiceAndResume) {
  StartScanning();
  control->StopScan();
  control->StopScan();
  EXPECT_EQ(capture.Count("User requested scan STOP"), 1);
  ASSERT_TRUE(WaitIdle());
  const auto stoppedAt = server->Stats().requests;
  test::WaitFor([] { return false; }, 300);
  EXPECT_EQ(server->Stats().requests, stoppedAt);  // the cycle sends nothing more
  control->StartScan();
  EXPECT_EQ(capture.Count("User requested scan RESUME"), 1);
  EXPECT_TRUE(
      WaitForCount(DeviceCommand::start_sweep, 1, static_cast<std::size_t>(Requests().size())));
}

// OneScanCommand during a sweep acts as a delayed stop: the data are read to the end, the status
// is fetched, and only then does the control stop itself. By then the one-scan flag is cleared and
// the stop flag set, with the same trace line as a stop by the user.
TEST_F(Instrument, OneScanFinishesTheSweepReadsItsStatusThenStops) {
  StartScanning();
  control->OneScanCommand();
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(control->StopRequested());
  EXPECT_FALSE(control->OneScan());
  EXPECT_EQ(capture.Count("User requested scan STOP"), 1);
  auto log = Requests();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.back().command, 12u);  // the sweep's get_operating_status came last
  EXPECT_EQ(log[log.size() - 2].command, 15u);
}

// Only the first apply has a running sweep to stop. The other two raise the pending count to 3,
// which falls by one as each parameter send is answered. At zero the scan restarts and sends the
// parameters once more, so three applies give 3 + 1 = 4 sends.
TEST_F(Instrument, ThreeAppliesDuringOneSweepStopItOnceAndSendTheParametersFourTimes) {
  trace::Debug().traceDataPackets = true;
  server->SetPacing(115200);  // sweeps long enough to apply inside one
  StartScanning();
  // A read_sweep_data in the log proves that the sweep is under way, so the applies below meet a
  // sweep that has to be stopped.
  ASSERT_TRUE(WaitForCount(DeviceCommand::read_sweep_data, 1));
  const std::size_t from = Requests().size();
  control->RestartScan();
  control->RestartScan();
  control->RestartScan();
  ASSERT_TRUE(WaitForCount(DeviceCommand::start_sweep, 1, from, 15000));
  EXPECT_EQ(Count(DeviceCommand::stop_sweep, from), 1);
  // From the stop to the next start_sweep: four parameter sends.
  auto log = Requests();
  int loads = 0;
  // The count ends at the first start_sweep (13), so parameters sent by anything later cannot add
  // to it.
  for (std::size_t i = from; i < log.size() && log[i].command != 13u; ++i)
    loads += log[i].command == 10u;
  EXPECT_EQ(loads, 4);
  EXPECT_EQ(capture.Count("Apply operation(s) pending [1]: 3"), 1);
  EXPECT_EQ(capture.Count("Apply operation(s) pending [1]: 2"), 1);
  EXPECT_EQ(capture.Count("Apply operation(s) pending [1]: 1"), 1);
  EXPECT_EQ(capture.Count("Scan restarted (3)"), 1);
  EXPECT_EQ(control->ApplyPending(), 0);
}

// A new configuration is not just another parameter send: the running thread is ended and a fresh
// connection starts again from the checksum. Once sweeping resumes, neither the apply count nor
// the pending flag may be left over.
TEST_F(Instrument, NewConfigurationWhileScanningRestartsWithAFirmwareCheck) {
  StartScanning();
  const std::size_t from = Requests().size();
  control->NewConfiguration(true);
  EXPECT_EQ(capture.Count("New configuration request accepted (1)"), 1);
  ASSERT_TRUE(WaitForCount(DeviceCommand::start_sweep, 1, from, 15000));
  EXPECT_GE(Count(DeviceCommand::read_firmware_checksum, from), 1);
  EXPECT_GE(capture.Count("Communications thread terminated successfully"), 2);
  EXPECT_EQ(control->ApplyPending(), 0);
  EXPECT_FALSE(control->NewConfigurationPending());
}

// QueryShutdown takes its answer in and out. While the thread runs, it changes 1 to 2, which puts
// the closing off. When the thread has ended, the control asks the host to close, and a second
// query leaves the 1 alone.
TEST_F(Instrument, ClosingWhileSweepingWaitsForTheThread) {
  StartScanning();
  int answer = 1;
  control->QueryShutdown(&answer);
  EXPECT_EQ(answer, 2);
  // The close request comes from the control once the thread is gone. The test does not ask again
  // before it has arrived.
  ASSERT_TRUE(test::WaitFor([&] { return host.closeRequests == 1; }));
  EXPECT_GE(capture.Count("Deferred shutdown may now be completed"), 1);
  EXPECT_EQ(capture.Count("Communications thread terminated successfully"), 2);
  answer = 1;
  control->QueryShutdown(&answer);
  EXPECT_EQ(answer, 1);
}

TEST_F(Instrument, FailedExchangeRestartsCommunications) {
  StartScanning();
  const std::size_t from = Requests().size();
  server->WithController([](sim::SimController& c) {
    // An exchange is tried three times, so three refusals in a row use up every attempt and the
    // request fails. One or two would be hidden by the retries.
    for (int i = 0; i < 3; ++i) c.QueueFault(sim::ScriptedFault::Nack);
  });
  ASSERT_TRUE(WaitForCount(DeviceCommand::read_firmware_checksum, 1, from, 15000));
  ASSERT_TRUE(WaitForCount(DeviceCommand::start_sweep, 1, from, 15000));
  // The first start writes this line too, so the restart after the failure makes it at least two.
  EXPECT_GE(capture.Count("Communication thread is restarting"), 2);
}

// Even with no sweep to wait for, the old thread must release the port before the new one opens
// it. Otherwise the second connection would find the port in use, and the absence of that message
// is checked below.
TEST_F(Instrument, ReinitializeWhileStoppedEndsTheOldConnectionFirst) {
  StartScanning();
  control->StopScan();
  ASSERT_TRUE(WaitIdle());
  control->ReinitializeDevice();
  EXPECT_EQ(capture.Count("User requested download; can start immediately"), 1);
  ASSERT_TRUE(test::WaitFor([&] { return host.connectionResults.size() == 2; }, 20000));
  EXPECT_EQ(host.connectionResults[1], 0u);
  // The controller already holds the right firmware, so this reset shows that the download was
  // forced and did not depend on the checksum.
  EXPECT_EQ(server->Stats().resets, 1u);
  EXPECT_EQ(capture.Count("The serial port is in use by another program"), 0);
  EXPECT_TRUE(control->StopRequested());  // it was stopped, and stays so
}

TEST_F(Instrument, ForcedDownloadRequestedWhileParametersTravelIsHeldOver) {
  StartScanning();
  control->StopScan();
  ASSERT_TRUE(WaitIdle());
  // Resume posts load_operating_params; the download request meets its reply.
  control->StartScan();
  // Called straight after StartScan with no wait between, so the reply to the parameters is still
  // outstanding and the download cannot begin at once.
  control->ReinitializeDevice();
  ASSERT_TRUE(test::WaitFor([&] { return server->Stats().resets == 1; }, 20000));
  // Noted after the reset, so only a sweep started after the download satisfies the next wait.
  const std::size_t from = Requests().size();
  ASSERT_TRUE(WaitForCount(DeviceCommand::start_sweep, 1, from, 15000));  // sweeping resumes
  EXPECT_FALSE(control->DeferredDownload());
  EXPECT_FALSE(control->StopRequested());
}

TEST_F(Instrument, ProgramAndControllerAgreeOnTheRateThroughDownloadAndCycle) {
  // Another image in the controller: reset at 9600, boot record, set_badrate, blocks, cycle.
  server->WithController([](sim::SimController& c) { c.SetRunningImage({1, 2, 3}); });
  control->NewConfiguration(true);
  // The first status request closes a complete sweep, so by now the download and one whole cycle
  // have passed. The long limit leaves time for both.
  ASSERT_TRUE(WaitForCount(DeviceCommand::get_operating_status, 1, 0, 30000));
  const auto s = Stats();
  EXPECT_EQ(s.resets, 1u);
  EXPECT_EQ(s.blocks, 25u);
  EXPECT_EQ(s.rateChanges, 2u);  // to 9600 at the reset, back to 115200 at set_badrate
  // Only the reset's zeros, sent at 9600 to the firmware at 115200, cross at the wrong rate
  // (the last one completes the reset).
  EXPECT_EQ(s.garbledIn, sim::SimController::kResetZeros - 1);
  // No reply from the controller was sent at a rate other than the one the program was listening
  // at.
  EXPECT_EQ(s.garbledOut, 0u);
  EXPECT_EQ(ControllerRate(), 115200u);
  EXPECT_EQ(host.connectionResults, std::vector<unsigned>{0});
}

TEST_F(Instrument, UnansweredResetCarriesOnAtTheConfiguredRate) {
  Faults([](auto& f) { f.bootNoGreeting = true; });
  // The firmware matches, so without this the checksum would be acknowledged and the reset under
  // test would never be sent.
  control->ForceNextDownload();
  control->NewConfiguration(true);
  ASSERT_TRUE(test::WaitFor([&] { return !host.connectionResults.empty(); }, 20000));
  EXPECT_EQ(host.connectionResults[0], 1460u);
  // The connection reports a failure, yet measuring starts all the same, because the controller
  // never left its running firmware. Silence later in the download, tested next, gives false here.
  EXPECT_EQ(host.measuring, std::vector<bool>{true});
  // The reset's zeros went out at 9600 and reached the controller as noise; after them the
  // program speaks the controller's rate again, so the cycle's requests are understood.
  const auto garbled = Stats().garbledIn;
  ASSERT_TRUE(WaitForCount(DeviceCommand::get_operating_status, 2, 0, 20000));
  EXPECT_EQ(Stats().garbledIn, garbled);
  EXPECT_EQ(Stats().resets, 0u);
  EXPECT_EQ(ControllerRate(), 115200u);
  EXPECT_EQ(capture.Count("Communication thread is restarting"), 1);  // the first start only
}

TEST_F(Instrument, SilenceAfterTheResetLeavesTheInstrumentIdleWithAMessage) {
  struct Case {
    const char* what;
    std::function<void(sim::SimController&)> fault;
  } cases[] = {
      {"boot record unanswered",
       [](sim::SimController& c) {
         auto f = c.Faults();
         f.bootNoRecordAnswer = true;
         c.SetFaults(f);
       }},
      {"set_badrate unanswered",
       [](sim::SimController& c) {
         // Three drops cover all three attempts of the exchange, so the request stays unanswered
         // to the end.
         for (int i = 0; i < 3; ++i) c.QueueFault(sim::ScriptedFault::Drop);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The control of the previous case may still have its thread. It must be gone before that
    // control is replaced.
    if (doc.HasThread()) {
      int answer = 1;
      control->QueryShutdown(&answer);
      ASSERT_TRUE(test::WaitFor([&] { return !doc.HasThread(); }, 10000));
    }
    control = std::make_unique<InstrumentControl>(doc, host.Sinks(), outputs);
    // The checks below read the first entry and the exact size of these records, so each case has
    // to start with empty ones.
    host.connectionResults.clear();
    host.measuring.clear();
    host.messages.clear();
    server->WithController([&](sim::SimController& sc) {
      // Faults of the previous case are cleared before this one sets its own, so that only one
      // fault acts at a time.
      sc.SetFaults(sim::SimFaults());
      c.fault(sc);
    });
    const std::size_t from = Requests().size();
    control->ForceNextDownload();
    control->NewConfiguration(true);
    ASSERT_TRUE(test::WaitFor([&] { return !host.connectionResults.empty(); }, 30000));
    EXPECT_EQ(host.connectionResults[0], 1460u);
    EXPECT_EQ(host.measuring, std::vector<bool>{false});
    ASSERT_TRUE(WaitIdle());
    // The parameters are the first request of the measuring cycle, so none after from means that
    // the cycle did not begin.
    EXPECT_EQ(Count(DeviceCommand::load_operating_params, from), 0);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("File > Reinitialize device"), std::string::npos);
    // The trace is not cleared between the cases, so the second pass also sees the line of the
    // first, and the check asks for at least one.
    EXPECT_GE(capture.Count("The controller stopped answering while it took its firmware; "
                            "measuring does not start"),
              1);
  }
}

// After a failed connection nothing is left to wait for, so one request by the user must start the
// download at once. The cases fail at different depths: one before the port is open, the other
// inside the boot loader.
TEST_F(Instrument, ReinitializeAfterAFailedConnectionStartsAtOnce) {
  struct Case {
    const char* what;
    std::string port;  // empty: the simulator's
    std::function<void(sim::SimFaults&)> fault;
    unsigned failure;
  } cases[] = {
      {"port that does not open", "/nonexistent/ttyQ9", [](sim::SimFaults&) {}, 2u},
      {"download refused by the boot loader", "",
       [](sim::SimFaults& f) { f.bootWrongGreeting = true; }, 11u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (doc.HasThread()) {
      int answer = 1;
      control->QueryShutdown(&answer);
      ASSERT_TRUE(test::WaitFor([&] { return !doc.HasThread(); }, 10000));
    }
    control = std::make_unique<InstrumentControl>(doc, host.Sinks(), outputs);
    host.connectionResults.clear();
    // The trace lines are counted exactly in each pass, so the lines of the previous case must go.
    capture.Clear();
    host.pages.communicationParameters.Port = c.port.empty() ? server->SlavePath() : c.port;
    Faults([&](auto& f) {
      f = sim::SimFaults();
      c.fault(f);
    });
    control->ForceNextDownload();
    control->NewConfiguration(true);
    ASSERT_TRUE(test::WaitFor([&] { return !host.connectionResults.empty(); }, 20000));
    EXPECT_EQ(host.connectionResults[0], c.failure);
    EXPECT_EQ(capture.Count("Device is not responding. Check connections and power supply and "
                            "try an explicit File > Reinitialize device"),
              1);
    // The user mends the cause and asks once.
    host.pages.communicationParameters.Port = server->SlavePath();
    Faults([](auto& f) { f = sim::SimFaults(); });
    // The server's counters run on through both cases, so the forced reset is checked as a
    // difference and not as an absolute number.
    const auto resets = Stats().resets;
    control->ReinitializeDevice();
    EXPECT_EQ(capture.Count("User requested download; can start immediately"), 1);
    ASSERT_TRUE(test::WaitFor([&] { return host.connectionResults.size() == 2; }, 20000));
    EXPECT_EQ(host.connectionResults[1], 0u);
    EXPECT_EQ(Stats().resets, resets + 1);  // a forced download
    const std::size_t from = Requests().size();
    EXPECT_TRUE(WaitForCount(DeviceCommand::start_sweep, 1, from, 15000));
  }
}

TEST_F(Instrument, BackToBackRestartNoticesOpenOneConnection) {
  // A communications-page apply on a fresh window.
  platform::PostMessage(control.get(), platform::UWM_NEW_CONFIGURATION, 1);
  // Both notices are queued before either is handled. The second arrives while the first is
  // already opening the connection and must not open another.
  platform::PostMessage(control.get(), platform::UWM_RESTART_COMMUNICATIONS);
  ASSERT_TRUE(WaitForCount(DeviceCommand::get_operating_status, 2, 0, 20000));
  EXPECT_EQ(capture.Count("Opening COM port"), 1);
  EXPECT_EQ(host.connectionResults, std::vector<unsigned>{0});
  EXPECT_FALSE(control->DownloadBusy());
  EXPECT_TRUE(doc.HasThread());
}

// A port that cannot be opened for want of access: the advice about the dialout group comes
// with the serial port's failure only, never with the system's text for access denied, which
// data, configuration and socket files share.
TEST_F(Instrument, ThePortHeldElsewhereGetsTheSerialAdviceAndOnlyIt) {
  device::SerialPort holder;
  // Holding the simulator's terminal open here makes the control's own attempt to open it fail.
  ASSERT_TRUE(holder.Open(server->SlavePath()));
  control->NewConfiguration(true);
  ASSERT_TRUE(test::WaitFor([&] { return !host.connectionResults.empty(); }));
  EXPECT_EQ(host.connectionResults[0], platform::kErrorAccessDenied);
  EXPECT_GE(capture.Count("Access is denied."), 1);
  EXPECT_EQ(capture.Count("The serial port is in use by another program, or this user may not "
                          "open it: serial ports need membership of the dialout group"),
            1);
  int dialout = 0;
  for (const auto& m : capture.Messages()) dialout += m.find("dialout") != std::string::npos;
  EXPECT_EQ(dialout, 1);
  // The communications page's error box and the window's connection line say, in the system's
  // words, what holds the port.
  const std::string busy =
      server->SlavePath() + ": Device or resource busy (another program holds it)";
  EXPECT_EQ(host.communicationsError,
            busy + "\nUnable to open communications port \"" + server->SlavePath() + "\"");
  ASSERT_FALSE(host.connectionStates.empty());
  EXPECT_EQ(host.connectionStates.back(), "Not connected: " + busy);
  holder.Close(nullptr);
}

TEST_F(Instrument, DegasStartAndStopTravelInTheNextParameterBlock) {
  host.confirmDegas = true;
  StartScanning();
  // Reads the degas word from the last parameter block the controller received. It goes through
  // WithController because the server owns the instrument. A block must have arrived already,
  // which StartScanning ensures.
  auto blockWord = [&] {
    std::uint16_t word = 0;
    server->WithController([&](sim::SimController&) { word = instrument->Block()->degasToggle; });
    return word;
  };
  EXPECT_EQ(blockWord(), 3456);
  // Each StartDegas inverts the 16-bit word: 3456 becomes 65535 - 3456 = 62079, and the next
  // inversion brings 3456 back. The cast is needed because ~ works on int and would give -3457.
  for (const std::uint16_t expected : {std::uint16_t(~3456), std::uint16_t(3456)}) {
    const std::size_t from = Requests().size();
    control->StartDegas();
    EXPECT_EQ(doc.DegasToggle(), expected);
    // Checked before any waiting, while the apply is still outstanding.
    EXPECT_EQ(control->ApplyPending(), 1);
    ASSERT_TRUE(WaitForCount(DeviceCommand::start_sweep, 1, from, 15000));
    // The sweep is stopped, the parameters go once for the apply and once more to resume.
    EXPECT_EQ(Count(DeviceCommand::stop_sweep, from), 1);
    EXPECT_EQ(Count(DeviceCommand::load_operating_params, from), 2);
    EXPECT_EQ(blockWord(), expected);
    EXPECT_EQ(control->ApplyPending(), 0);
  }
}

TEST_F(Instrument, SleepExtensionInvertsTheWordEveryRequestCarries) {
  StartScanning();
  const std::size_t from = Requests().size();
  control->ExtendSleep();
  // The inversion is over 32 bits: 1234 becomes 4294967295 - 1234 = 4294966061.
  EXPECT_EQ(doc.SleepToggle(), ~1234u);
  ASSERT_TRUE(WaitForCount(DeviceCommand::get_operating_status, 1, from, 15000));
  ASSERT_TRUE(WaitForCount(DeviceCommand::start_sweep, 1, from, 15000));
  // Requests built after the click carry the new word (one already queued may carry the old).
  int carried = 0;
  // The whole log can be searched, because requests sent before the click carry another word and
  // add nothing to carried.
  for (const auto& r : Requests()) {
    if (r.command == 12u || r.command == 13u || r.command == 15u || r.command == 10u) {
      carried += r.p3 == ~1234u;
    }
    if (r.command == 14u) {
      EXPECT_EQ(r.p3, 0u);  // stop_sweep carries 0
    }
  }
  EXPECT_GE(carried, 3);
  const auto log = Requests();
  EXPECT_EQ(log.back().p3, ~1234u);
}

TEST_F(Instrument, OneScanWhileStoppedRunsOneSweepAndStopsAgain) {
  StartScanning();
  control->StopScan();
  ASSERT_TRUE(WaitIdle());
  const std::size_t from = Requests().size();
  control->OneScanCommand();
  EXPECT_EQ(capture.Count("User requested scan RESUME"), 1);
  ASSERT_TRUE(WaitIdle());
  // Exactly one sweep and one status request: a cycle that went on after the single scan would
  // raise both.
  EXPECT_EQ(Count(DeviceCommand::start_sweep, from), 1);
  EXPECT_EQ(Count(DeviceCommand::get_operating_status, from), 1);
  EXPECT_EQ(Requests().back().command, 12u);
  EXPECT_TRUE(control->StopRequested());
  EXPECT_FALSE(control->OneScan());
  // One STOP line comes from StopScan above, the other from the control stopping itself after the
  // single sweep.
  EXPECT_EQ(capture.Count("User requested scan STOP"), 2);
}

TEST_F(Instrument, SweepLongerThanTheControllersCounterIsNeverSent) {
  // Both end masses count, so 1 to 300 is 300 amu, and 300 x 250 samples make the 75,000 points.
  // The example's 1 to 100 at 10 per amu gives 1000 in the same way.
  host.pages.scanParameters.LowMass = 1;
  host.pages.scanParameters.HighMass = 300;
  host.pages.scanParameters.SamplesPerAMU = 250;  // 75,000 points
  control->NewConfiguration(true);
  ASSERT_TRUE(test::WaitFor([&] { return !host.connectionResults.empty(); }, 20000));
  ASSERT_TRUE(WaitIdle());
  // The connection itself is made. The sweep is refused before the parameters go out, so the
  // controller receives neither them nor a start.
  EXPECT_EQ(Count(DeviceCommand::load_operating_params), 0);
  EXPECT_EQ(Count(DeviceCommand::start_sweep), 0);
  EXPECT_EQ(host.messages,
            std::vector<std::string>{"The sweep has 75000 points, more than the 65535 the "
                                     "controller can take. Reduce the mass range or the samples "
                                     "per amu."});
  EXPECT_TRUE(control->StopRequested());
}
