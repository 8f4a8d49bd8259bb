// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement cycle against the simulated controller on a pseudo-terminal, through the real
// communications thread and instrument control:
//  - cycle turnaround: from the last byte of a reply to the first byte of the next request, as
//    the controller sees them (line not paced); once with the outputs counted only, once with
//    the document's real outputs recording to a file and streaming to a reading client;
//  - line utilisation: line time of every byte exchanged during sweeps over the wall time, with
//    the line paced at 115200 baud;
//  - the lowest line utilisation of sixteen instruments paced at 115200 baud at once, without
//    windows: what the simulators, the communications threads and the cycle alone reach on this
//    machine (the sensor-window benchmark runs the same with the windows);
//  - resident memory after 1,000 and after 100,000 exchanges.
// The controller is unpaced (every sample of a sweep at once): these figures are about the link
// and the cycle, not about the time a head takes to measure.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Headline.h"
#include "StreamReader.h"
#include "config/ConfigurationReader.h"
#include "data/XmlStreamServer.h"
#include "device/FirmwareImage.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/ConfigurationSelections.h"
#include "instrument/DocumentOutputs.h"
#include "instrument/InstrumentControl.h"
#include "sim/PtyServer.h"
#include "sim/SimulatedInstrument.h"
#include "support/EventLoop.h"
#include "support/InstrumentFakes.h"

using namespace ostrimo;

namespace {

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// One instrument running its cycle against the simulator; with recordTo set, through the
// document's real outputs, recording to that file and streaming under the name "bench".
class Rig {
 public:
  explicit Rig(std::uint32_t pacing, const std::string& recordTo = {}) {
    device::FirmwareImage image;
    device::ParseFirmwareImage(device::kEmbeddedFirmware, image, nullptr);
    auto controller = std::make_unique<sim::SimulatedInstrument>(sim::Pacing::Unpaced);
    controller->SetRunningImage({image.bytes.begin(), image.bytes.begin() + image.length});
    server = std::make_unique<sim::PtyServer>(std::move(controller));
    server->SetPacing(pacing);
    server->Start();
    config::LoadConfigurationFile(host.pages, OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg", false);
    std::string error;
    instrument::DeriveSelections(host.pages, error);
    host.pages.communicationParameters.Port = server->SlavePath();
    instrument::CycleOutputs* cycleOutputs = &outputs;
    if (!recordTo.empty()) {
      auto& log = host.pages.logFileParameters;
      log.Present = 1;
      log.Mode = 1;
      log.FileName = recordTo;
      log.FileRecordingOn = 1;
      host.pages.communicationParameters.NamedPort = "bench";
      realOutputs = std::make_unique<instrument::DocumentOutputs>(doc, nullptr, host, host.graphs);
      cycleOutputs = realOutputs.get();
    }
    control = std::make_unique<instrument::InstrumentControl>(doc, host.Sinks(), *cycleOutputs);
    control->Setup();
    control->NewConfiguration(true);
    WaitFor([&] { return host.statusRefreshes >= 1; }, 60000);
  }
  ~Rig() {
    int answer = 1;
    control->QueryShutdown(&answer);
    WaitFor([&] { return !doc.HasThread(); }, 20000);
  }
  static bool WaitFor(const std::function<bool()>& done, int ms) { return test::WaitFor(done, ms); }
  std::uint64_t Requests() { return server->Stats().requests; }
  void RunUntilRequests(std::uint64_t n) {
    WaitFor([&] { return Requests() >= n; }, 3600000);
  }

  test::FakeHost host;
  test::FakeOutputs outputs;
  instrument::CPelcorDoc doc;
  std::unique_ptr<instrument::DocumentOutputs> realOutputs;
  std::unique_ptr<instrument::InstrumentControl> control;
  std::unique_ptr<sim::PtyServer> server;
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

// The lowest line utilisation of sixteen instruments running at once.
void Sixteen() {
  std::vector<std::unique_ptr<Rig>> rigs;
  for (int i = 0; i < 16; ++i) rigs.push_back(std::make_unique<Rig>(115200));
  std::vector<double> line0;
  for (auto& r : rigs) line0.push_back(r->server->LineSeconds());
  QElapsedTimer wall;
  wall.start();
  Rig::WaitFor([] { return false; }, 10000);
  const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
  double lowest = 100, sum = 0;
  std::printf("16 instruments without windows, line utilisation %%:");
  for (std::size_t i = 0; i < rigs.size(); ++i) {
    const double u = 100.0 * (rigs[i]->server->LineSeconds() - line0[i]) / seconds;
    std::printf(" %.1f", u);
    lowest = std::min(lowest, u);
    sum += u;
  }
  std::printf(" (mean %.1f)\n", sum / 16);
  bench::Headline("line_utilisation_16_headless_min", lowest, "%");
}

int main(int argc, char** argv) {
  QTemporaryDir runtime;
  qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  QCoreApplication app(argc, argv);
  // "sixteen" runs only the sixteen-instrument part.
  if (argc > 1 && std::string(argv[1]) == "sixteen") {
    Sixteen();
    return 0;
  }
  {
    Rig rig(0);
    rig.server->SetTurnaroundLog(true);
    rig.RunUntilRequests(rig.Requests() + 5000);
    auto t = rig.server->Turnarounds();
    std::printf("turnaround: %zu samples\n", t.size());
    bench::Headline("cycle_turnaround_p50", Percentile(t, 0.50), "us");
    bench::Headline("cycle_turnaround_p99", Percentile(t, 0.99), "us");
  }
  {
    bench::StreamReader client(data::StreamSocketPath("bench"));
    Rig rig(0, runtime.filePath("bench.csv").toStdString());
    rig.RunUntilRequests(rig.Requests() + 500);  // the client is in
    rig.server->SetTurnaroundLog(true);
    rig.RunUntilRequests(rig.Requests() + 5000);
    auto t = rig.server->Turnarounds();
    std::printf("turnaround with recording and a stream client: %zu samples, %llu bytes streamed\n",
                t.size(), static_cast<unsigned long long>(client.Bytes()));
    bench::Headline("chunk_turnaround_p50_outputs_on", Percentile(t, 0.50), "us");
    bench::Headline("chunk_turnaround_p99_outputs_on", Percentile(t, 0.99), "us");
  }
  {
    Rig rig(115200);
    const double line0 = rig.server->LineSeconds();
    QElapsedTimer wall;
    wall.start();
    Rig::WaitFor([] { return false; }, 10000);
    const double line = rig.server->LineSeconds() - line0;
    const double seconds = wall.nsecsElapsed() / 1e9;
    std::printf("paced at 115200: %.3f s of line time in %.3f s, %d sweeps\n", line, seconds,
                rig.host.statusRefreshes);
    bench::Headline("line_utilisation", 100.0 * line / seconds, "%");
  }
  Sixteen();
  {
    Rig rig(0);
    rig.RunUntilRequests(1000);
    const long at1k = ResidentKiB();
    rig.RunUntilRequests(100000);
    const long at100k = ResidentKiB();
    std::printf("resident memory: %ld KiB after 1,000 exchanges, %ld KiB after 100,000\n", at1k,
                at100k);
    bench::Headline("rss_after_1k_exchanges", static_cast<double>(at1k), "KiB");
    bench::Headline("rss_after_100k_exchanges", static_cast<double>(at100k), "KiB");
  }
  return 0;
}
