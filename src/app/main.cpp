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
#include "app/GuiMain.h"
#include "app/HeadlessRunner.h"
#include "config/DebugSettings.h"
#include "platform/Format.h"
#include "platform/OutputFile.h"
#include "platform/Version.h"
#include "platform/WholeNumber.h"
#include "trace/TraceLog.h"

using namespace ostrimo;

namespace {

std::atomic<bool> g_stop{false};
void OnSignal(int) {
  g_stop = true;
}

void Usage(std::FILE* out) {
  std::fprintf(
      out,
      "Usage: ostrimo [options] [FILE.cfg...]\n"
      "  (no --headless)       open the windows; each FILE.cfg is loaded into a sensor\n"
      "                        window of its own (default: one window with the\n"
      "                        configuration used last)\n"
      "  --headless --config FILE [--port DEVICE | --simulate]\n"
      "             [--sweeps N | --seconds S] [--log FILE] [--firmware FILE]\n"
      "                        run one instrument without a display; every trace event\n"
      "                        is printed as its log line (standard error, or appended\n"
      "                        to the --log file); SIGINT/SIGTERM shut down cleanly\n"
      "  --simulate            talk to the built-in simulated controller\n"
      "  --screenshot OUT.png [--sweeps N]\n"
      "                        (windows) after N complete sweeps (default 3) of the\n"
      "                        first sensor window, save a picture of the main window\n"
      "                        and exit 0; several windows are tiled and each sweeps\n"
      "  --page N              with --screenshot: show the setup pages at tab N\n"
      "                        (1 = Configuration)\n"
      "  --export-graph OUT.{png,pdf,jpg,bmp,csv} [--sweeps N]\n"
      "                        the same for the main graph alone (csv: its data)\n"
      "  --seconds S           (with the pictures) wait at least S seconds as well\n"
      "  --print-pdf OUT.pdf [--sweeps N]\n"
      "                        the same, printing the sensor window's page into a PDF\n"
      "                        file as File > Print does\n"
      "  --port DEVICE         serial device of the controller (/dev/ttyUSB0, COM1, ...)\n"
      "  --firmware FILE       download this section dump instead of the embedded image;\n"
      "                        a file that is no usable image ends the run with status 3\n"
      "                        before anything is sent\n"
      "  --force-download      download the firmware even when the controller has it\n"
      "  --check-config FILE [--write OUT]\n"
      "                        read a configuration file as a sensor window loads it,\n"
      "                        print its trace lines, exit 0 when it loads and 1 when not;\n"
      "                        with --write, save the loaded configuration as OUT\n"
      "  --version             print the version\n"
      "  --help                this text\n");
}

struct Options {
  app::HeadlessOptions headless;
  bool headlessMode = false, simulate = false;
  std::string checkConfig, writeTo, logFile, file, screenshot, exportGraph, printPdf;
  std::vector<std::string> moreFiles;  // windows of their own
  int page = 0;
};

// Parses the command line; returns -1 to go on, otherwise the exit status.
int Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) return nullptr;
      return argv[++i];
    };
    auto needs = [&](const char* v) {
      if (!v) std::fprintf(stderr, "ostrimo: %s needs a value\n", a.c_str());
      return v != nullptr;
    };
    const char* v = nullptr;
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("Ostrimo Version %s\n", platform::kProgramVersion);
      return 0;
    } else if (a == "--headless") {
      o.headlessMode = true;
    } else if (a == "--simulate") {
      o.simulate = true;
    } else if (a == "--force-download") {
      o.headless.forceDownload = true;
    } else if (a == "--config" || a == "--port" || a == "--log" || a == "--firmware" ||
               a == "--check-config" || a == "--write" || a == "--screenshot" ||
               a == "--export-graph" || a == "--print-pdf") {
      if (!needs(v = next())) return 2;
      if (a == "--config") o.headless.configFile = v;
      if (a == "--port") o.headless.port = v;
      if (a == "--log") o.logFile = v;
      if (a == "--firmware") o.headless.firmware = v;
      if (a == "--check-config") o.checkConfig = v;
      if (a == "--write") o.writeTo = v;
      if (a == "--screenshot") o.screenshot = v;
      if (a == "--export-graph") o.exportGraph = v;
      if (a == "--print-pdf") o.printPdf = v;
    } else if (a == "--sweeps" || a == "--seconds") {
      if (!needs(v = next())) return 2;
      auto n = platform::ParseDouble(v);
      // Sweeps are counted in a long, the run time in milliseconds of an int.
      const bool fits = n && (a == "--sweeps" ? platform::TruncateTo<long>(*n).has_value()
                                              : platform::TruncateTo<int>(*n * 1000).has_value());
      if (!n || *n <= 0 || !fits) {
        std::fprintf(stderr, "ostrimo: %s needs a positive number%s\n", a.c_str(),
                     a == "--seconds" ? " up to 2147483" : "");
        return 2;
      }
      if (a == "--sweeps")
        o.headless.sweeps = *platform::TruncateTo<long>(*n);
      else
        o.headless.seconds = *n;
    } else if (a == "--page") {
      if (!needs(v = next())) return 2;
      const auto n = platform::ParseDouble(v);
      const auto page = n ? platform::TruncateTo<int>(*n) : std::nullopt;
      if (!page || *page < 1) {
        std::fprintf(stderr, "ostrimo: --page needs a tab number from 1\n");
        return 2;
      }
      o.page = *page;
    } else if (!a.empty() && a[0] != '-') {
      (o.file.empty() ? o.file : o.moreFiles.emplace_back()) = a;
    } else {
      std::fprintf(stderr, "ostrimo: unknown option %s\n", a.c_str());
      Usage(stderr);
      return 2;
    }
  }
  return -1;
}

int RunHeadless(int argc, char** argv, Options& o) {
  if (o.headless.configFile.empty()) {
    std::fprintf(stderr, "ostrimo: --headless needs --config FILE\n");
    return 2;
  }
  if (!o.simulate && o.headless.port.empty()) {
    std::fprintf(stderr, "ostrimo: name a port with --port DEVICE, or use --simulate\n");
    return 2;
  }
  std::FILE* log = stderr;
  if (!o.logFile.empty()) {
    std::string error;
    log = platform::OpenAppendOutput(o.logFile, &error);
    if (!log) {
      std::fprintf(stderr, "ostrimo: the log file: %s\n", error.c_str());
      return 1;
    }
  }

  QCoreApplication application(argc, argv);
  config::ReadDebugSwitches();
  trace::TraceQueue queue;
  trace::InstallQueue(&queue);
  trace::TraceDelivery delivery(queue, [log](auto e) { trace::PrintLine(log, *e); });

  o.headless.simulate = o.simulate;

  int code = 1;
  {
    app::HeadlessRunner runner(o.headless);
    std::string error;
    if (!runner.Load(&error)) {
      while (delivery.DeliverPass() > 0) {
      }
      std::fprintf(stderr, "ostrimo: %s\n", error.c_str());
      trace::InstallQueue(nullptr);
      return 1;
    }
    QObject::connect(
        &runner, &app::HeadlessRunner::Finished, &application,
        [](int c) { QCoreApplication::exit(c); }, Qt::QueuedConnection);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    QTimer signalPoll;
    QObject::connect(&signalPoll, &QTimer::timeout, &runner, [&] {
      if (!g_stop.exchange(false) || !runner.StopSignal()) return;
      // A second signal while the connection closes: its thread may still wait on the
      // device, so the process ends without joining it.
      while (delivery.DeliverPass() > 0) {
      }
      std::fprintf(stderr, "ostrimo: stopped without waiting for the connection to close\n");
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
  Options o;
  if (int rc = Parse(argc, argv, o); rc >= 0) return rc;
  if (!o.checkConfig.empty()) return app::RunCheckConfig(o.checkConfig, o.writeTo);
  if (o.headlessMode) {
    // Nothing a user names is ignored in silence.
    if (!o.file.empty()) {
      std::fprintf(stderr, "ostrimo: --headless runs the one configuration named by --config\n");
      return 2;
    }
    return RunHeadless(argc, argv, o);
  }
  app::GuiOptions gui;
  gui.file = o.file;
  gui.moreFiles = o.moreFiles;
  gui.simulate = o.simulate;
  gui.screenshot = o.screenshot;
  gui.exportGraph = o.exportGraph;
  gui.printPdf = o.printPdf;
  if (o.headless.sweeps > 0) gui.sweeps = o.headless.sweeps;
  gui.minSeconds = o.headless.seconds;
  gui.page = o.page;
  return app::RunGui(argc, argv, gui);
}
