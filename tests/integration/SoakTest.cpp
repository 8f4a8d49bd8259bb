// SPDX-License-Identifier: GPL-3.0-or-later
// A long run over a faulty line: flipped bits, refused requests, lost replies, noise between
// frames and one controller restart in the middle of a sweep. The cycle must never stall:
// every failure is retried or ends in a restart of communications with a new thread and a
// firmware check, and sweeping resumes. OSTRIMO_SOAK_EXCHANGES sets the length of the run.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

#include "config/ConfigurationReader.h"
#include "device/FirmwareImage.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/ConfigurationSelections.h"
#include "instrument/InstrumentControl.h"
#include "sim/PtyServer.h"
#include "sim/SimulatedInstrument.h"
#include "support/EventLoop.h"
#include "support/InstrumentFakes.h"
#include "support/TraceCapture.h"

using namespace ostrimo;

TEST(Soak, FaultyLineNeverStalls) {
  long target = 1500;
  if (const char* n = std::getenv("OSTRIMO_SOAK_EXCHANGES")) target = std::atol(n);

  test::TraceCapture capture;
  device::FirmwareImage image;
  ASSERT_EQ(device::ParseFirmwareImage(device::kEmbeddedFirmware, image, nullptr), 0u);
  auto controller = std::make_unique<sim::SimulatedInstrument>(sim::Pacing::Unpaced);
  controller->SetRunningImage({image.bytes.begin(), image.bytes.begin() + image.length});
  sim::SimFaults faults;
  faults.flipBitRate = 0.02;
  faults.nackRate = 0.01;
  faults.dropRate = 0.01;
  faults.noiseRate = 0.05;
  faults.seed = 20261215;
  controller->SetFaults(faults);
  sim::PtyServer server(std::move(controller));
  ASSERT_TRUE(server.Start());

  test::FakeHost host;
  test::FakeOutputs outputs;
  ASSERT_TRUE(config::LoadConfigurationFile(host.pages,
                                            OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg", false));
  std::string error;
  ASSERT_TRUE(instrument::DeriveSelections(host.pages, error)) << error;
  host.pages.communicationParameters.Port = server.SlavePath();
  host.pages.communicationParameters.PacketTimeout = 0.2;  // lost replies cost little time
  instrument::CPelcorDoc doc;
  instrument::InstrumentControl control(doc, host.Sinks(), outputs);
  control.Setup();
  control.NewConfiguration(true);

  QElapsedTimer clock;
  clock.start();
  std::uint64_t lastRequests = 0;
  qint64 lastProgress = 0;
  bool restarted = false;
  int sweepsAtRestart = 0;
  for (;;) {
    test::WaitFor([] { return false; }, 200);
    const auto s = server.Stats();
    if (s.requests != lastRequests) {
      lastRequests = s.requests;
      lastProgress = clock.elapsed();
    }
    ASSERT_LT(clock.elapsed() - lastProgress, 10000)
        << "stalled after " << s.requests << " requests";
    if (!restarted && static_cast<long>(s.requests) >= target / 2) {
      // The controller restarts in the middle of a sweep: silent for the next requests.
      server.WithController([](sim::SimController& c) {
        for (int i = 0; i < 3; ++i) c.QueueFault(sim::ScriptedFault::Drop);
      });
      restarted = true;
      sweepsAtRestart = host.statusRefreshes;
    }
    if (static_cast<long>(s.requests) >= target && host.statusRefreshes > sweepsAtRestart + 2)
      break;
  }
  int answer = 1;
  control.QueryShutdown(&answer);
  ASSERT_TRUE(test::WaitFor([&] { return host.closeRequests > 0; }, 20000));

  const auto s = server.Stats();
  const int retries = capture.CountPrefix("packet error,will retry");
  const int restarts = capture.Count("Communication thread is restarting") - 1;  // the first start
  int checks = 0;
  for (const auto& m : capture.Messages()) checks += m.rfind("Memory checksum on", 0) == 0;
  std::printf(
      "soak: %llu exchanges (%llu replies, %llu bad request frames), %llu flipped, %llu nacked, "
      "%llu lost, %llu with noise; %d retries, %d restarts of communications, %d firmware "
      "checks, %d sweeps completed in %.1f s\n",
      static_cast<unsigned long long>(s.requests), static_cast<unsigned long long>(s.replies),
      static_cast<unsigned long long>(s.badRequests), static_cast<unsigned long long>(s.flipped),
      static_cast<unsigned long long>(s.nacks), static_cast<unsigned long long>(s.dropped),
      static_cast<unsigned long long>(s.noise), retries, restarts, checks, host.statusRefreshes,
      clock.elapsed() / 1000.0);
  EXPECT_GE(restarts, 1);
  EXPECT_EQ(checks, restarts + 1);  // every new connection checked the firmware
  EXPECT_GT(retries, 0);
  EXPECT_GT(host.statusRefreshes, sweepsAtRestart);
}
