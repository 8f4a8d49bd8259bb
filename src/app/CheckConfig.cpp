// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CheckConfig.h"

#include <cstdio>

#include "config/ConfigStrings.h"
#include "config/ConfigurationReader.h"
#include "config/ConfigurationWriter.h"
#include "config/FilamentProtection.h"
#include "platform/OutputFile.h"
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

// Saves as SaveConfiguration does, traces included, but the target is replaced, never written
// through: a link, pipe or device named by --write is refused.
bool Save(config::SensorConfiguration& configuration, const std::string& target) {
  const std::string text = config::WriteConfigurationText(configuration);
  std::string error;
  const bool saved = platform::WriteReplacing(
      target,
      [&text](QIODevice& out) {
        return out.write(text.data(), static_cast<qint64>(text.size())) ==
               static_cast<qint64>(text.size());
      },
      &error);
  if (!saved) {
    trace::Log<trace::TraceFormatError>(
        configuration.owner, trace::StringId{config::kIdCreateOutputFailed}, target.c_str());
    trace::Log<trace::TraceComment>(configuration.owner, error);
    return false;
  }
  trace::Log<trace::TraceFormatComment>(
      configuration.owner, trace::StringId{config::kIdSavedConfiguration}, target.c_str());
  return true;
}

}  // namespace

int RunCheckConfig(const std::string& file, const std::string& writeTo) {
  // A target that cannot be written is refused before the file is read.
  if (const std::string problem = platform::OutputTargetProblem(writeTo); !problem.empty()) {
    std::fprintf(stderr, "ostrimo: %s\n", problem.c_str());
    return 1;
  }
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
    ok = Save(configuration, writeTo);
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
