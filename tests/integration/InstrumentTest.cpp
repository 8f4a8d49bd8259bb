// The instrument control through the real communications thread against the simulated
// controller: the measurement cycle and the state machine driven by the controller's replies.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "config/ConfigurationReader.h"
#include "device/FirmwareImage.h"
#include "device/SerialPort.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/ConfigurationSelections.h"
#include "instrument/CycleOutputs.h"
#include "instrument/InstrumentControl.h"
#include "instrument/InstrumentHost.h"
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

class Instrument : public ::testing::Test {
 protected:
  void SetUp() override {
    device::FirmwareImage image;
    ASSERT_EQ(device::ParseFirmwareImage(device::kEmbeddedFirmware, image, nullptr), 0u);
    auto controller = std::make_unique<sim::SimulatedInstrument>();
    controller->SetRunningImage({image.bytes.begin(), image.bytes.begin() + image.length});
    server = std::make_unique<sim::PtyServer>(std::move(controller));
    ASSERT_TRUE(server->Start());
    ASSERT_TRUE(config::LoadConfigurationFile(host.pages, OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg", false));
    std::string error;
    ASSERT_TRUE(DeriveSelections(host.pages, error)) << error;
    host.pages.communicationParameters.Port = server->SlavePath();
    control = std::make_unique<InstrumentControl>(doc, host.Sinks(), outputs);
    control->Setup();
  }
  void TearDown() override {
    int answer = 1;
    control->QueryShutdown(&answer);
    test::WaitFor([&] { return !doc.HasThread(); }, 10000);
    control.reset();
    server.reset();
    trace::Debug().traceDataPackets = false;
  }

  std::vector<sim::SimRequestRecord> Requests() {
    std::vector<sim::SimRequestRecord> out;
    server->WithController([&](sim::SimController& c) { out.assign(c.RequestLog().begin(), c.RequestLog().end()); });
    return out;
  }
  int Count(DeviceCommand command, std::size_t from = 0) {
    auto log = Requests();
    int n = 0;
    for (std::size_t i = from; i < log.size(); ++i) n += log[i].command == static_cast<std::uint32_t>(command);
    return n;
  }
  bool WaitForCount(DeviceCommand command, int n, std::size_t from = 0, int ms = 10000) {
    return test::WaitFor([&] { return Count(command, from) >= n; }, ms);
  }
  // Waits until the controller has heard nothing for a while.
  void WaitIdle() {
    std::size_t last = SIZE_MAX;
    test::WaitFor([&] {
      const std::size_t now = static_cast<std::size_t>(server->Stats().requests);
      const bool still = now == last;
      last = now;
      return still;
    }, 5000);
    for (std::size_t seen = SIZE_MAX; seen != static_cast<std::size_t>(server->Stats().requests);) {
      seen = static_cast<std::size_t>(server->Stats().requests);
      test::WaitFor([] { return false; }, 300);
    }
  }
  void StartScanning() {
    control->NewConfiguration(true);
    ASSERT_TRUE(WaitForCount(DeviceCommand::start_sweep, 1));
  }

  test::TraceCapture capture;
  test::FakeHost host;
  test::FakeOutputs outputs;
  CPelcorDoc doc;
  std::unique_ptr<InstrumentControl> control;
  std::unique_ptr<sim::PtyServer> server;
};

}  // namespace

TEST_F(Instrument, StartsWithTheFirmwareCheckAndCycles) {
  StartScanning();
  ASSERT_TRUE(test::WaitFor([&] { return host.statusRefreshes >= 2; }));
  auto log = Requests();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0].command, 16u);  // read_firmware_checksum, acknowledged: no download
  EXPECT_EQ(log[1].command, 10u);  // load_operating_params
  EXPECT_EQ(log[2].command, 13u);  // start_sweep
  EXPECT_EQ(log[3].command, 15u);  // read_sweep_data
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
  const int before = capture.CountPrefix("Filament");
  ASSERT_TRUE(test::WaitFor([&] { return host.statusRefreshes >= 6; }));
  EXPECT_EQ(capture.CountPrefix("Filament"), before);
}

TEST_F(Instrument, StopScanTwiceAndResume) {
  StartScanning();
  control->StopScan();
  control->StopScan();
  EXPECT_EQ(capture.Count("User requested scan STOP"), 1);
  WaitIdle();
  const auto stoppedAt = server->Stats().requests;
  test::WaitFor([] { return false; }, 300);
  EXPECT_EQ(server->Stats().requests, stoppedAt);  // the cycle sends nothing more
  control->StartScan();
  EXPECT_EQ(capture.Count("User requested scan RESUME"), 1);
  EXPECT_TRUE(WaitForCount(DeviceCommand::start_sweep, 1, static_cast<std::size_t>(Requests().size())));
}

TEST_F(Instrument, OneScanFinishesTheSweepReadsItsStatusThenStops) {
  StartScanning();
  control->OneScanCommand();
  WaitIdle();
  EXPECT_TRUE(control->StopRequested());
  EXPECT_FALSE(control->OneScan());
  EXPECT_EQ(capture.Count("User requested scan STOP"), 1);
  auto log = Requests();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.back().command, 12u);  // the sweep's get_operating_status came last
  EXPECT_EQ(log[log.size() - 2].command, 15u);
}

TEST_F(Instrument, ThreeAppliesDuringOneSweepStopItOnceAndSendTheParametersFourTimes) {
  trace::Debug().traceDataPackets = true;
  server->SetPacing(115200);  // sweeps long enough to apply inside one
  StartScanning();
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
  for (std::size_t i = from; i < log.size() && log[i].command != 13u; ++i) loads += log[i].command == 10u;
  EXPECT_EQ(loads, 4);
  EXPECT_EQ(capture.Count("Apply operation(s) pending [1]: 3"), 1);
  EXPECT_EQ(capture.Count("Apply operation(s) pending [1]: 2"), 1);
  EXPECT_EQ(capture.Count("Apply operation(s) pending [1]: 1"), 1);
  EXPECT_EQ(capture.Count("Scan restarted (3)"), 1);
  EXPECT_EQ(control->ApplyPending(), 0);
}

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

TEST_F(Instrument, ClosingWhileSweepingWaitsForTheThread) {
  StartScanning();
  int answer = 1;
  control->QueryShutdown(&answer);
  EXPECT_EQ(answer, 2);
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
    for (int i = 0; i < 3; ++i) c.QueueFault(sim::ScriptedFault::Nack);
  });
  ASSERT_TRUE(WaitForCount(DeviceCommand::read_firmware_checksum, 1, from, 15000));
  ASSERT_TRUE(WaitForCount(DeviceCommand::start_sweep, 1, from, 15000));
  EXPECT_GE(capture.Count("Communication thread is restarting"), 2);
}

TEST_F(Instrument, ReinitializeWhileStoppedEndsTheOldConnectionFirst) {
  StartScanning();
  control->StopScan();
  WaitIdle();
  control->ReinitializeDevice();
  EXPECT_EQ(capture.Count("User requested download; can start immediately"), 1);
  ASSERT_TRUE(test::WaitFor([&] { return host.connectionResults.size() == 2; }, 20000));
  EXPECT_EQ(host.connectionResults[1], 0u);
  EXPECT_EQ(server->Stats().resets, 1u);
  EXPECT_EQ(capture.Count("The serial port is in use by another program"), 0);
  EXPECT_TRUE(control->StopRequested());  // it was stopped, and stays so
}

TEST_F(Instrument, ForcedDownloadRequestedWhileParametersTravelIsHeldOver) {
  StartScanning();
  control->StopScan();
  WaitIdle();
  // Resume posts load_operating_params; the download request meets its reply.
  control->StartScan();
  control->ReinitializeDevice();
  ASSERT_TRUE(test::WaitFor([&] { return server->Stats().resets == 1; }, 20000));
  const std::size_t from = Requests().size();
  ASSERT_TRUE(WaitForCount(DeviceCommand::start_sweep, 1, from, 15000));  // sweeping resumes
  EXPECT_FALSE(control->DeferredDownload());
  EXPECT_FALSE(control->StopRequested());
}

TEST_F(Instrument, NoGreetingStillStartsTheCycle) {
  server->WithController([](sim::SimController& c) {
    auto f = c.Faults();
    f.bootNoGreeting = true;
    c.SetFaults(f);
  });
  control->ForceNextDownload();
  control->NewConfiguration(true);
  ASSERT_TRUE(test::WaitFor([&] { return !host.connectionResults.empty(); }, 20000));
  EXPECT_EQ(host.connectionResults[0], 1460u);
  EXPECT_TRUE(WaitForCount(DeviceCommand::load_operating_params, 1));
}

// A port that cannot be opened for want of access: the advice about the dialout group comes
// with the serial port's failure only, never with the system's text for access denied, which
// data, configuration and socket files share.
TEST_F(Instrument, ThePortHeldElsewhereGetsTheSerialAdviceAndOnlyIt) {
  device::SerialPort holder;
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
  holder.Close(nullptr);
}
