// SPDX-License-Identifier: GPL-3.0-or-later
// The log page at its limit: appending entries with the deletion marker rule, and saving a full
// log. Runs on the offscreen platform.
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Headline.h"
#include "OffscreenApplication.h"
#include "trace/TraceEvent.h"
#include "ui/pages/CLogPage.h"
#include "ui/pages/CSetupPages.h"
#include "ui/pages/LogList.h"

using namespace ostrimo;

namespace {

constexpr int kLimit = 25000;

std::unique_ptr<trace::TraceEvent> Entry(int i) {
  if (i % 50 == 0)
    return std::make_unique<trace::TraceFormatError>(trace::kNoCode, "Timeout on request %d", i);
  return std::make_unique<trace::TraceFormatData>(
      trace::kNoCode, "?? [%d] Packet 0x%08x sent, %d bytes, reply %d bytes", i, 0x1000 + i, 28,
      1588);
}

// A log page in a setup container, with its list at the limit.
struct FullLog {
  explicit FullLog(int limit) {
    container.resize(480, 600);
    container.AddPage(7011, 133, 133, [] { return std::make_unique<ui::CLogPage>(); });
    page = static_cast<ui::CLogPage*>(container.PageAt(0));
    page->List()->SetLimit(limit);
    for (int i = 0; i < limit; ++i) page->Add(Entry(i));
  }
  ui::CSetupPages container;
  ui::CLogPage* page;
};

// Entries per second appended to a log at its limit; the events are made beforehand.
double AppendRate(int limit, int count) {
  FullLog log(limit);
  std::vector<std::unique_ptr<trace::TraceEvent>> events;
  events.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) events.push_back(Entry(i));
  const auto start = std::chrono::steady_clock::now();
  for (auto& e : events) log.page->Add(std::move(e));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return count / seconds;
}

void BM_LogAppendAtLimit(benchmark::State& state) {
  FullLog log(kLimit);
  int i = 0;
  for (auto _ : state) log.page->Add(Entry(i++));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogAppendAtLimit);

void BM_LogSave(benchmark::State& state) {
  FullLog log(kLimit);
  QTemporaryDir dir;
  const QString path = dir.filePath("bench.log");
  for (auto _ : state) benchmark::DoNotOptimize(log.page->SaveTo(path));
}
BENCHMARK(BM_LogSave)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::OffscreenApplication app(argc, argv);
  auto reporter = bench::RunBenchmarks(argc, argv);
  // Appending costs the same per entry whatever the limit.
  const double small = AppendRate(2500, 200000);
  const double large = AppendRate(kLimit, 200000);
  std::printf("log_append at limit 2500: %.0f entries/s\n", small);
  bench::Headline("log_append", large, "entries/s");
  bench::Headline("log_save", reporter.secondsPerIteration["BM_LogSave"] * 1e3, "ms");
  return 0;
}
