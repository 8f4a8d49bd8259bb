// SPDX-License-Identifier: GPL-3.0-or-later
// ostrimo: operates a residual gas analyser through its controller on a serial line.

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/CheckConfig.h"
#include "app/CommandLine.h"
#include "app/ConsoleLog.h"
#include "app/ConvertRecording.h"
#include "app/GuiMain.h"
#include "app/HeadlessRunner.h"
#include "app/PlantMain.h"
#include "config/DebugSettings.h"
#include "platform/Format.h"
#include "platform/OutputFile.h"
#include "trace/TraceLog.h"

using namespace ostrimo;

namespace {

// Reads the command line and takes one route: checking a configuration, converting a recording, a
// headless run, the plant overview or the sensor windows. The headless route ties a runner to a
// trace queue and Qt's event loop. The signal handler only sets this flag, and a timer in the loop
// acts on it, because very little may be done inside a handler.
std::atomic<bool> g_stop{false};
void OnSignal(int) {
  g_stop = true;
}

int RunHeadless(const char* program, app::CommandLine& o) {
  std::FILE* log = stderr;
  if (!o.logFile.empty()) {
    std::string error;
    log = platform::OpenAppendOutput(o.logFile, &error);
    if (!log) {
      std::fprintf(stderr, "ostrimo: the log file: %s\n", error.c_str());
      return 1;
    }
  }

  // Every option has been read: the application object gets the program's name alone.
  int argc = 1;
  // Qt keeps using argc and argv for as long as the application object lives, so both are locals
  // declared before it. The array ends with a null pointer as main's own does.
  char* argv[] = {const_cast<char*>(program), nullptr};
  QCoreApplication application(argc, argv);
  app::InstallQtMessageLines();
  config::ReadDebugSwitches();
  trace::TraceQueue queue;
  trace::InstallQueue(&queue);
  trace::TraceDelivery delivery(queue, [log](auto e) {
    if (log == stderr) {
      app::PrintTraceLine(log, *e);
    } else {
      trace::PrintLine(log, *e);
    }
  });

  int code = 1;
  {
    // The inner block destroys the runner before the last delivery passes below, while the queue
    // is still installed, so lines traced during its teardown are not lost.
    app::HeadlessRunner runner(o.headless);
    std::string error;
    if (!runner.Load(&error)) {
      // Delivers what loading has traced first, so the details come out ahead of the final error
      // line.
      while (delivery.DeliverPass() > 0) {
      }
      app::PrintLine(stderr, app::Priority::Error, platform::Format("ostrimo: %s", error.c_str()),
                     true);
      trace::InstallQueue(nullptr);
      return 1;
    }
    // Queued, so that exit() is called from the running event loop; a call made before exec()
    // would have no effect.
    QObject::connect(
        &runner, &app::HeadlessRunner::Finished, &application,
        [](int c) { QCoreApplication::exit(c); }, Qt::QueuedConnection);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    QTimer signalPoll;
    QObject::connect(&signalPoll, &QTimer::timeout, &runner, [&] {
      // exchange() reads and clears the flag in one step, so a signal arriving in between is not
      // lost. Two signals within one 100 ms interval count as one.
      if (!g_stop.exchange(false) || !runner.StopSignal()) return;
      // A second signal while the connection closes: its thread may still wait on the
      // device, so the process ends without joining it.
      while (delivery.DeliverPass() > 0) {
      }
      std::fprintf(stderr, "ostrimo: stopped without waiting for the connection to close\n");
      // _Exit() runs no destructors and need not flush stdio buffers, so the log is flushed by
      // hand.
      std::fflush(log);
      std::_Exit(1);
    });
    signalPoll.start(100);
    QTimer::singleShot(0, &runner, [&runner] { runner.Start(); });
    code = application.exec();
  }
  while (delivery.DeliverPass() > 0) {
  }
  trace::InstallQueue(nullptr);
  if (log != stderr) std::fclose(log);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  app::CommandLine o;
  const app::ParseResult parsed = app::ParseCommandLine({argv, argv + argc}, o);
  if (!parsed.proceed) {
    std::fputs(parsed.out.c_str(), stdout);
    std::fputs(parsed.err.c_str(), stderr);
    return parsed.status;
  }
  if (!o.checkConfig.empty()) return app::RunCheckConfig(o.checkConfig, o.writeTo);
  if (!o.convert.empty()) return app::RunConvert(o.convert, o.convertTo);
  const char* program = argc > 0 ? argv[0] : "ostrimo";
  if (o.headlessMode) return RunHeadless(program, o);
  app::GuiOptions gui;
  if (!o.files.empty()) gui.file = o.files.front();
  if (o.files.size() > 1) gui.moreFiles.assign(o.files.begin() + 1, o.files.end());
  gui.simulate = o.headless.simulate;
  gui.screenshot = o.screenshot;
  gui.exportGraph = o.exportGraph;
  gui.printPdf = o.printPdf;
  // Without a positive sweep limit, the default in GuiOptions stays in force.
  if (o.headless.sweeps > 0) gui.sweeps = o.headless.sweeps;
  gui.minSeconds = o.headless.seconds;
  gui.page = o.page;
  // The windows' application object takes Qt's own options, and nothing else.
  std::vector<std::string> qtArguments{program};
  qtArguments.insert(qtArguments.end(), o.qtArguments.begin(), o.qtArguments.end());
  std::vector<char*> qtArgv;
  // The pointers lead into the strings of qtArguments, so that vector must not change or go away
  // while Qt uses them.
  for (std::string& a : qtArguments) qtArgv.push_back(a.data());
  qtArgv.push_back(nullptr);
  int qtArgc = static_cast<int>(qtArguments.size());
  if (o.plant) {
    // The option's default of -1 means no limit, which makes no sense for a delay, so 5 seconds
    // are used instead.
    const double seconds = o.headless.seconds > 0 ? o.headless.seconds : 5;
    return app::RunPlant(qtArgc, qtArgv.data(), {o.plantUrl, o.screenshot, o.exportCsv, seconds});
  }
  return app::RunGui(qtArgc, qtArgv.data(), gui);
}
