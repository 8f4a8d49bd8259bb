// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the registered benchmarks with the console report and keeps each run's time per
// iteration, so a program can print its headline figures as "NAME: VALUE UNIT".

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace ostrimo::bench {

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  // Without colour codes, which would run into the headline lines that follow the report (the
  // library's colour option only reaches its own default reporter).
  RecordingReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.iterations > 0) {
        secondsPerIteration[r.benchmark_name()] =
            r.real_accumulated_time / static_cast<double>(r.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> secondsPerIteration;
};

inline RecordingReporter RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter;
}

inline void Headline(const char* name, double value, const char* unit) {
  std::printf("%s: %.6g %s\n", name, value, unit);
  std::fflush(stdout);
}

}  // namespace ostrimo::bench
