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
  // Colour codes would run into the headline lines that follow the report.
  std::vector<char*> args(argv, argv + argc);
  static char noColour[] = "--benchmark_color=false";
  args.insert(args.begin() + 1, noColour);
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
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
