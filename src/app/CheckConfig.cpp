#include "app/CheckConfig.h"

#include <cstdio>

#include "config/ConfigurationReader.h"
#include "config/ConfigurationWriter.h"
#include "config/FilamentProtection.h"
#include "trace/DebugSwitches.h"
#include "trace/TraceLog.h"

namespace ostrimo::app {

namespace {

void PrintQueued(trace::TraceQueue& queue) {
  for (;;) {
    auto events = queue.Take(64);
    if (events.empty()) return;
    for (const auto& e : events) trace::PrintLine(stderr, *e);
  }
}

}  // namespace

int RunCheckConfig(const std::string& file, const std::string& writeTo) {
  trace::TraceQueue queue;
  trace::TraceQueue* previousQueue = trace::InstalledQueue();
  trace::InstallQueue(&queue);
  const bool previousSwitch = trace::Debug().traceConfigurationRead.exchange(true);
  // The message box of a parse error becomes text on standard error, after the lines before it.
  config::SetParseErrorReporter([&queue](const std::string& message) {
    PrintQueued(queue);
    std::fprintf(stderr, "%s\n", message.c_str());
  });

  config::SensorConfiguration configuration;
  int ok = config::LoadConfigurationFile(configuration, file, true);
  const std::string unsafe =
      ok ? config::FilamentProtectionProblem(configuration.operatingParameters) : std::string();
  if (!unsafe.empty()) ok = 0;
  if (ok && !writeTo.empty()) {
    // As Save As would: the new name, and the time stamp of the gather that a save starts with.
    configuration.configurationParameters.Filename = writeTo;
    configuration.configurationParameters.TimeStamp = config::SystemTime::LocalNow();
    ok = config::SaveConfiguration(configuration);
  }

  PrintQueued(queue);
  if (!unsafe.empty()) {
    std::fprintf(stderr, "%s: %s; the application would not send these operating parameters\n",
                 file.c_str(), unsafe.c_str());
  }
  config::SetParseErrorReporter(nullptr);
  trace::Debug().traceConfigurationRead = previousSwitch;
  trace::InstallQueue(previousQueue);
  return ok ? 0 : 1;
}

}  // namespace ostrimo::app
