// SPDX-License-Identifier: GPL-3.0-or-later
// Throughput of the data outputs: lines per second the data file recorder writes (chunks of a
// 288 amu/s sweep into a file), samples per second the XML stream delivers to a client that reads
// as fast as it can (posted so that nothing is dropped), and what handing a chunk to the stream
// costs the measurement cycle's thread.

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

#include "Headline.h"
#include "StreamReader.h"
#include "config/SensorConfiguration.h"
#include "data/DataRecorder.h"
#include "data/SampleArray.h"
#include "data/XmlDataItem.h"
#include "data/XmlStreamServer.h"

using namespace ostrimo;

namespace {

constexpr std::uint32_t kChunk = 375;  // the largest chunk a mass sweep asks for
constexpr std::uint32_t kSweep = 3750;

data::SampleArray Spectrum() {
  std::mt19937 rng(1);
  std::lognormal_distribution<float> value(-20.0f, 2.0f);
  data::SampleArray s;
  s.Resize(kSweep);
  for (std::uint32_t i = 0; i < kSweep; ++i) s[i] = value(rng);
  return s;
}

void BM_RecorderLines(benchmark::State& state) {
  QTemporaryDir dir;
  data::DataRecorder recorder(nullptr);
  recorder.SetHeaderSource(
      [] { return std::string("<ConfigurationData>\r\n</ConfigurationData>\r\n"); });
  config::LogFileParameters settings;
  settings.Present = 1;
  settings.Mode = 1;
  settings.FileName = dir.filePath("bench.csv").toStdString();
  settings.FileRecordingOn = 1;
  recorder.Configure(settings, 1234);
  const auto samples = Spectrum();
  const data::MassSweepTiming timing{data::LocalTicksFromEpochMs(1706706307000), 288, 10, 1, false};
  std::uint32_t start = 0;
  for (auto _ : state) {
    recorder.WriteMassSweep(samples, start, kChunk, timing);
    start = (start + kChunk) % kSweep;
    if (start == 0) recorder.EndOfSweep();
  }
  recorder.EndOfSweep();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kChunk));
}
BENCHMARK(BM_RecorderLines)->Unit(benchmark::kMicrosecond);

// Reads the stream as fast as it can and counts its lines.
class Reader {
 public:
  explicit Reader(const std::string& path) {
    for (int attempt = 0; attempt < 5000 && fd_ < 0; ++attempt) {
      fd_ = bench::ConnectToStream(path);
      if (fd_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread_ = std::thread([this] {
      char buffer[1 << 16];
      ssize_t n;
      while (fd_ >= 0 && (n = ::read(fd_, buffer, sizeof buffer)) > 0) {
        long count = 0;
        for (const char* p = buffer; (p = static_cast<const char*>(std::memchr(
                                          p, '\n', static_cast<std::size_t>(buffer + n - p))));
             ++p) {
          ++count;
        }
        lines_.fetch_add(count);
      }
    });
  }
  ~Reader() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  long Lines() const { return lines_.load(); }

 private:
  int fd_ = -1;
  std::atomic<long> lines_{0};
  std::thread thread_;
};

void WaitUntil(const std::function<bool()>& done) {
  while (!done()) std::this_thread::sleep_for(std::chrono::microseconds(20));
}

void BM_StreamSamples(benchmark::State& state) {
  QTemporaryDir runtime;
  qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  QObject report;
  data::XmlStreamServer server(nullptr);
  server.Start();
  server.PostOpen("bench", &report);
  Reader reader(data::StreamSocketPath("bench"));
  WaitUntil([&] { return server.Connected() && reader.Lines() == 1; });
  const auto samples = Spectrum();
  const config::SensorConfiguration configuration;
  std::uint64_t posted = 0;
  long expected = 1;
  for (auto _ : state) {
    // One sweep in chunks, each posted once the stream has room for it: nothing is dropped.
    for (std::uint32_t start = 0; start < kSweep; start += kChunk) {
      WaitUntil([&] {
        const auto waiting = posted - server.ItemsHandled();
        return server.Outstanding() + (waiting + 1) * kChunk <=
               data::XmlStreamServer::kOutstandingLimit;
      });
      server.PostData(std::make_unique<data::XmlDataItem>(
          data::XmlDataItem::FromChunk(configuration, samples, start, kChunk)));
      ++posted;
    }
    server.PostEndOfSweep();
    expected += kSweep + 2;  // the samples, the start and the end tag
    WaitUntil([&] { return reader.Lines() == expected; });
  }
  if (server.Discarded() != 0) state.SkipWithError("items were dropped");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSweep));
  server.PostClose();
  server.Wait();
}
BENCHMARK(BM_StreamSamples)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the measurement cycle's thread spends to hand one chunk to the stream.
void BM_StreamChunkPost(benchmark::State& state) {
  data::XmlStreamServer server(nullptr);  // never opened: its thread drops what it gets
  server.Start();
  const auto samples = Spectrum();
  const config::SensorConfiguration configuration;
  for (auto _ : state) {
    server.PostData(std::make_unique<data::XmlDataItem>(
        data::XmlDataItem::FromChunk(configuration, samples, 0, kChunk)));
  }
  server.Wait(0);
}
BENCHMARK(BM_StreamChunkPost)->Unit(benchmark::kMicrosecond)->Iterations(20000);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  auto reporter = ostrimo::bench::RunBenchmarks(argc, argv);
  auto& t = reporter.secondsPerIteration;
  // The console report ends its last line with a colour reset: the figures start a line of their
  // own.
  std::printf("\n");
  if (t.count("BM_RecorderLines")) {
    ostrimo::bench::Headline("recorder_lines", kChunk / t["BM_RecorderLines"], "lines/s");
  }
  if (t.count("BM_StreamSamples/real_time")) {
    ostrimo::bench::Headline("stream_samples", kSweep / t["BM_StreamSamples/real_time"],
                             "samples/s");
  }
  if (t.count("BM_StreamChunkPost/iterations:20000")) {
    ostrimo::bench::Headline("stream_chunk_post", t["BM_StreamChunkPost/iterations:20000"] * 1e6,
                             "us");
  }
  return 0;
}
