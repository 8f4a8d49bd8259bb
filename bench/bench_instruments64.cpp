// SPDX-License-Identifier: GPL-3.0-or-later
// Sixty-four instruments without windows, each a sensor session (document, communications
// thread, outputs, instrument control) on a simulated controller of its own paced at 115200 baud,
// all publishing to one local mosquitto broker: the lowest line utilisation among them over ten
// seconds, and what a subscriber to every instrument received meanwhile. One run; the figures
// depend on how many cores the machine gives the 64 x 4 threads.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Headline.h"
#include "config/ConfigurationReader.h"
#include "device/FirmwareImage.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/ConfigurationSelections.h"
#include "instrument/InstrumentControl.h"
#include "instrument/SensorSession.h"
#include "publish/Broker.h"
#include "sim/PtyServer.h"
#include "sim/SimulatedInstrument.h"
#include "support/EventLoop.h"
#include "support/InstrumentFakes.h"

using namespace ostrimo;

namespace {

constexpr int kInstruments = 64;
constexpr int kSeconds = 10;

// One instrument: its simulated controller (already holding the firmware, so no download) and
// a sensor session publishing as instrument "iNN" of site "bench".
class Instrument {
 public:
  // brokerUrl empty: no publishing (the comparison run).
  Instrument(int number, const std::string& brokerUrl) {
    device::FirmwareImage image;
    device::ParseFirmwareImage(device::kEmbeddedFirmware, image, nullptr);
    auto controller = std::make_unique<sim::SimulatedInstrument>(sim::Pacing::Unpaced);
    controller->SetRunningImage({image.bytes.begin(), image.bytes.begin() + image.length});
    server = std::make_unique<sim::PtyServer>(std::move(controller));
    server->SetPacing(115200);
    server->Start();
    config::LoadConfigurationFile(host.pages, OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg", false);
    std::string error;
    instrument::DeriveSelections(host.pages, error);
    host.pages.communicationParameters.Port = server->SlavePath();
    host.pages.communicationParameters.NamedPort.clear();
    instrument::SessionOptions options;
    options.port = server->SlavePath();
    options.pacedSimulator = false;
    char name[16];
    std::snprintf(name, sizeof name, "i%02d", number);
    options.publish =
        publish::PublishSettings{.brokerUrl = brokerUrl, .site = "bench", .instrument = name};
    session = std::make_unique<instrument::SensorSession>(
        std::make_unique<instrument::CPelcorDoc>(), host.Sinks(), nullptr, options);
    session->Control().Setup();
    session->Control().NewConfiguration(true);
  }
  ~Instrument() {
    int answer = 1;
    session->Control().QueryShutdown(&answer);
    test::WaitFor([&] { return !session->Document().HasThread(); }, 20000);
    session.reset();
  }

  test::FakeHost host;
  std::unique_ptr<sim::PtyServer> server;
  std::unique_ptr<instrument::SensorSession> session;
};

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir runtime;
  qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  QCoreApplication app(argc, argv);
  // "without-publishing" runs the same instruments without a broker, for comparison.
  const bool publishing = !(argc > 1 && std::string(argv[1]) == "without-publishing");
  test::Broker broker;
  if (!broker.Start()) {
    std::fprintf(stderr, "bench_instruments64: mosquitto does not start\n");
    return 1;
  }
  test::Subscriber sub(broker.Port(), "ostrimo/v1/bench/#");

  std::vector<std::unique_ptr<Instrument>> instruments;
  for (int i = 0; i < kInstruments; ++i) {
    instruments.push_back(std::make_unique<Instrument>(i, publishing ? broker.Url() : ""));
  }
  // Every instrument has completed a sweep before the measurement begins.
  const bool allRunning = test::WaitFor(
      [&] {
        return std::all_of(instruments.begin(), instruments.end(),
                           [](const auto& i) { return i->host.statusRefreshes >= 1; });
      },
      120000);
  if (!allRunning) std::printf("not every instrument completed a sweep within 120 s\n");

  std::vector<double> line0;
  for (auto& i : instruments) line0.push_back(i->server->LineSeconds());
  const std::size_t messages0 = sub.Messages().size();
  QElapsedTimer wall;
  wall.start();
  test::WaitFor([] { return false; }, kSeconds * 1000);
  const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
  double lowest = 100, sum = 0;
  std::printf("%d instruments %s, line utilisation %%:", kInstruments,
              publishing ? "publishing" : "without publishing");
  for (std::size_t i = 0; i < instruments.size(); ++i) {
    const double u = 100.0 * (instruments[i]->server->LineSeconds() - line0[i]) / seconds;
    std::printf(" %.1f", u);
    lowest = std::min(lowest, u);
    sum += u;
  }
  std::printf(" (mean %.1f)\n", sum / kInstruments);

  std::size_t spectra = 0, sent = 0, dropped = 0;
  const auto messages = sub.Messages();
  for (std::size_t k = messages0; k < messages.size(); ++k) {
    spectra += messages[k].topic.ends_with("/spectrum");
  }
  for (auto& i : instruments) {
    if (auto* p = i->session->Publisher()) {
      const auto s = p->Status();
      sent += s.spectraSent;
      dropped += s.spectraDropped;
    }
  }
  std::printf("%zu messages, %zu spectra received in %.1f s; spectra sent %zu, dropped %zu\n",
              messages.size() - messages0, spectra, seconds, sent, dropped);
  if (!publishing) {
    bench::Headline("instruments64_line_utilisation_min_without_publishing", lowest, "%");
    instruments.clear();
    return 0;
  }
  bench::Headline("instruments64_line_utilisation_min", lowest, "%");
  bench::Headline("instruments64_spectra_received_per_s", static_cast<double>(spectra) / seconds,
                  "1/s");
  instruments.clear();
  return 0;
}
