// SPDX-License-Identifier: GPL-3.0-or-later
// The plant overview under load: what share of the GUI thread's time the overview window takes
// while 200 simulated instruments publish once a second through a real local mosquitto broker
// (one test publisher, not 200 simulators), and the memory one instrument's hour of history
// takes in the plant model (resident set size, measured).

#include <benchmark/benchmark.h>
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include "FakePlant.h"
#include "Headline.h"
#include "OffscreenApplication.h"
#include "publish/Broker.h"
#include "publish/PlantModel.h"
#include "ui/plant/PlantWindow.h"

using namespace ostrimo;

namespace {

constexpr int kInstruments = 200;
constexpr int kChannels = 4;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

void RunEventLoopFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(1);
  }
}

// The GUI thread's busy share, in per cent, over measureSeconds with the plant publishing.
double GuiBusyPercent(int measureSeconds) {
  test::Broker broker;
  if (!broker.Start()) return -1;
  ui::plant::PlantWindow window;
  window.show();
  std::string error;
  if (!window.Start({.brokerUrl = broker.Url()}, &error)) return -1;
  bench::FakePlant plant({.instruments = kInstruments, .channels = kChannels});
  if (!plant.Connect(broker.Port())) return -1;
  std::atomic<bool> stop{false};
  std::thread publisher([&] {
    auto next = std::chrono::steady_clock::now();
    for (long round = 0; !stop; ++round) {
      plant.Publish(round);
      next += std::chrono::seconds(1);
      std::this_thread::sleep_until(next);
    }
  });
  RunEventLoopFor(5000);  // every instrument known, its row made
  const double cpu0 = ThreadCpuSeconds();
  QElapsedTimer wall;
  wall.start();
  // The event loop waits in the dispatcher as an application's does; only work costs CPU time.
  QEventLoop loop;
  QTimer::singleShot(measureSeconds * 1000, &loop, &QEventLoop::quit);
  loop.exec();
  const double busy = (ThreadCpuSeconds() - cpu0) / (static_cast<double>(wall.elapsed()) / 1000);
  std::printf("# overview rows: %d, messages not understood: %llu, dropped: %llu\n",
              window.Model().Size(), static_cast<unsigned long long>(window.Model().Ignored()),
              static_cast<unsigned long long>(window.Subscriber()->Dropped()));
  stop = true;
  publisher.join();
  return busy * 100;
}

// Resident bytes per instrument after an hour of once-a-second pressures and channel values for
// kInstruments instruments, and the model's own count of them.
std::pair<double, double> BytesPerInstrumentForAnHour() {
  const long before = ResidentBytes();
  auto model = std::make_unique<publish::PlantModel>();
  const std::int64_t start = 1'800'000'000'000;
  std::vector<std::string> roots;
  for (int k = 0; k < kInstruments; ++k)
    roots.push_back(publish::TopicRoot("hall" + std::to_string(k % 3), "sn" + std::to_string(k)));
  for (int second = 0; second < publish::SecondsHistory::kSeconds; ++second) {
    const std::int64_t now = start + second * 1000LL;
    for (const std::string& root : roots) {
      const QByteArray value = publish::NumberText(1e-7 * (1 + second % 7));
      model->Apply(root + "pressure/total", value, false, now, nullptr);
      model->Apply(root + "pressure/pirani", value, false, now, nullptr);
      for (int c = 1; c <= kChannels; ++c)
        model->Apply(root + "masstable/" + std::to_string(c) + "/value", value, false, now,
                     nullptr);
      if (second == 0) {
        model->Apply(root + "status", "scanning", true, now, nullptr);
        for (int c = 1; c <= kChannels; ++c)
          model->Apply(root + "masstable/" + std::to_string(c) + "/alarm", "ok", true, now,
                       nullptr);
      }
    }
  }
  // The latest spectrum and a full list of events, as a sweeping instrument has them.
  publish::Spectrum s;
  s.firstMass = 1;
  s.step = 0.1;
  s.unit = "Pa";
  s.values.assign(1000, 1e-9f);
  const QByteArray spectrum = publish::SpectrumJson(s);
  for (const std::string& root : roots) {
    model->Apply(root + "spectrum", spectrum, false, start, nullptr);
    model->Apply(root + "meta", publish::MetaJson({.serialNumber = 1, .model = "RGA-200"}), true,
                 start, nullptr);
    for (int e = 0; e < 60; ++e)
      model->Apply(root + "event", publish::EventJson(e + 1, start, "sweep-end", {}), false, start,
                   nullptr);
  }
  const long after = ResidentBytes();
  double counted = 0;
  for (int k = 0; k < model->Size(); ++k) counted += static_cast<double>(model->At(k).Bytes());
  return {static_cast<double>(after - before) / kInstruments, counted / kInstruments};
}

// What taking one second of the plant's pressures and channel values costs the GUI thread.
void BM_PlantModelOneSecondOf200(benchmark::State& state) {
  publish::PlantModel model;
  std::int64_t now = 1'800'000'000'000;
  for (auto _ : state) {
    now += 1000;
    for (int k = 0; k < kInstruments; ++k) {
      const std::string root = "ostrimo/v1/hall/sn" + std::to_string(k) + "/";
      model.Apply(root + "pressure/total", "1.5e-07", false, now, nullptr);
      model.Apply(root + "pressure/pirani", "0.02", false, now, nullptr);
      for (int c = 1; c <= kChannels; ++c)
        model.Apply(root + "masstable/" + std::to_string(c) + "/value", "2e-09", false, now,
                    nullptr);
    }
  }
}
BENCHMARK(BM_PlantModelOneSecondOf200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::OffscreenApplication app(argc, argv);
  // Measured first, on a heap that nothing has freed memory into yet.
  const auto [resident, counted] = BytesPerInstrumentForAnHour();
  bench::RunBenchmarks(argc, argv);
  std::printf("# the model's own count: %.0f bytes per instrument\n", counted);
  bench::Headline("plant_rss_per_instrument", resident / 1024, "KiB");
  bench::Headline("plant_200_gui_busy", GuiBusyPercent(20), "%");
  return 0;
}
