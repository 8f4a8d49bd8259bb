// SPDX-License-Identifier: GPL-3.0-or-later
// Publishing to a real local mosquitto broker: what handing one 1,000-point sweep to the MQTT
// publisher costs the caller, and how long a sweep takes from that call to a subscriber on the
// same machine (99th percentile).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

#include "Headline.h"
#include "publish/Broker.h"
#include "publish/MqttPublisher.h"

using namespace ostrimo;

namespace {

// Times the publisher from two sides, each benchmark with a broker and a connected publisher of
// its own from Setup. One measures only the call that hands over a sweep; the other sends numbered
// sweeps at a fixed pace and matches each arrival to its send time by the sequence number in the
// payload. The latency figures reach main through globals, because the reporter supplies only the
// time per iteration. Both benchmarks skip themselves when no connection comes about.
constexpr int kPoints = 1000;

struct Setup {
  // Declared before the publisher so that it is destroyed after it: the publisher goes away while
  // its broker object still exists.
  test::Broker broker;
  publish::MqttPublisher publisher;
  bool ok = false;
  Setup() {
    std::string error;
    ok = broker.Start() && publisher.Start({.brokerUrl = broker.Url(), .site = "bench"}, 1, &error);
    // Polls the link up to 500 times at 10 ms, about 5 s in all; if it is still not connected
    // then, ok becomes false.
    for (int i = 0; ok && i < 500 && publisher.Status().link != publish::LinkState::Connected;
         ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ok = ok && publisher.Status().link == publish::LinkState::Connected;
  }
};

std::vector<float> SweepValues() {
  std::vector<float> v(kPoints);
  // The values repeat every 97 points: point 0 holds 1e-9, point 96 holds 9.7e-8 and point 97 is
  // back at 1e-9.
  for (int i = 0; i < kPoints; ++i) v[i] = 1e-9f * static_cast<float>(1 + i % 97);
  return v;
}

// The caller's side: copy the sweep out of its buffer and hand it over.
void BM_PublishSpectrumCall(benchmark::State& state) {
  Setup s;
  if (!s.ok) {
    state.SkipWithError("no broker");
    return;
  }
  const std::vector<float> values = SweepValues();
  std::uint64_t seq = 0;
  for (auto _ : state) {
    s.publisher.PublishSpectrum({.timeMs = 0,
                                 .sequence = ++seq,
                                 .firstMass = 1,
                                 .step = 0.1,
                                 .unit = "Pa",
                                 .values = values});
  }
}
BENCHMARK(BM_PublishSpectrumCall)->Unit(benchmark::kMicrosecond);

// Stays negative until at least one sweep has been received, which is how main knows whether there
// is a latency to report.
double g_latencyP99Ms = -1;
double g_latencyMedianMs = -1;
int g_latencyReceived = 0;

// Sweeps at 50 per second, each timed from the call to its arrival at a local subscriber.
void BM_SweepLatency(benchmark::State& state) {
  Setup s;
  if (!s.ok) {
    state.SkipWithError("no broker");
    return;
  }
  test::Subscriber sub(s.broker.Port(), s.publisher.Root() + "spectrum");
  s.publisher.PublishStatus(publish::InstrumentState::Scanning);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the subscription stands
  const std::vector<float> values = SweepValues();
  std::map<std::uint64_t, std::int64_t> sentAt;
  constexpr int kSweeps = 500;
  for (auto _ : state) {
    for (int n = 1; n <= kSweeps; ++n) {
      // Stamped before the call, so the latency includes the time the caller spends inside
      // PublishSpectrum.
      sentAt[n] = test::NowMicros();
      s.publisher.PublishSpectrum({.timeMs = 0,
                                   .sequence = static_cast<std::uint64_t>(n),
                                   .firstMass = 1,
                                   .step = 0.1,
                                   .unit = "Pa",
                                   .values = values});
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Gives the last sweeps up to 2 s to arrive. Sweeps still missing then lower the received count
  // and do not enter the percentiles.
  sub.WaitFor([&] { return sub.Messages().size() >= kSweeps; }, 2000);
  std::vector<double> ms;
  for (const auto& m : sub.Messages()) {
    const auto seq =
        QJsonDocument::fromJson(QByteArray::fromStdString(m.payload)).object()["seq"].toInteger();
    // Microseconds to milliseconds: sent at 1,000,000 and received at 1,001,500 gives 1.5 ms.
    ms.push_back(static_cast<double>(m.micros - sentAt[static_cast<std::uint64_t>(seq)]) / 1000.0);
  }
  g_latencyReceived = static_cast<int>(ms.size());
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  // With all 500 sweeps received this takes index 495, the 496th smallest; the median below takes
  // index 250.
  g_latencyP99Ms = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  g_latencyMedianMs = ms[ms.size() / 2];
}
// One iteration is the whole run of 500 sweeps, at least 10 s with the pauses; a second would use
// the same sequence numbers again and overwrite their send times.
BENCHMARK(BM_SweepLatency)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  auto reporter = ostrimo::bench::RunBenchmarks(argc, argv);
  auto& t = reporter.secondsPerIteration;
  std::printf("\n");
  if (t.count("BM_PublishSpectrumCall")) {
    ostrimo::bench::Headline("mqtt_publish_cost", t["BM_PublishSpectrumCall"] * 1e6, "us");
  }
  if (g_latencyP99Ms >= 0) {
    std::printf("latency: %d of 500 sweeps arrived, median %.3f ms\n", g_latencyReceived,
                g_latencyMedianMs);
    ostrimo::bench::Headline("mqtt_latency_p99", g_latencyP99Ms, "ms");
  }
  return 0;
}
