// ostrimo: operates a residual gas analyser through its controller on a serial line.

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/CheckConfig.h"
#include "app/HeadlessRunner.h"
#include "platform/Format.h"
#include "sim/PtyServer.h"
#include "sim/SimulatedInstrument.h"
#include "trace/DebugSwitches.h"
#include "trace/TraceLog.h"

using namespace ostrimo;

namespace {

constexpr const char* kVersion = "Version 1.0.47";

void Usage(std::FILE* out) {
  std::fprintf(out,
               "Usage: ostrimo [options]\n"
               "  --headless            run one instrument without a display\n"
               "  --simulate            talk to the built-in simulated controller\n"
               "  --port DEVICE         serial device of the controller (/dev/ttyUSB0, COM1, ...)\n"
               "  --exchanges N         requests to exchange before stopping (default 3)\n"
               "  --trace-packets       trace data packets\n"
               "  --trace-raw           trace raw packets\n"
               "  --firmware FILE       download this section dump instead of the embedded image\n"
               "  --force-download      download the firmware even when the controller has it\n"
               "  --check-config FILE [--write OUT]\n"
               "                        read a configuration file as a sensor window loads it,\n"
               "                        print its trace lines, exit 0 when it loads and 1 when not;\n"
               "                        with --write, save the loaded configuration as OUT\n"
               "  --version             print the version\n"
               "  --help                this text\n");
}

}  // namespace

int main(int argc, char** argv) {
  // --check-config runs on its own, before anything else starts.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--check-config") != 0) continue;
    if (i + 1 >= argc) {
      std::fprintf(stderr, "ostrimo: --check-config needs a file\n");
      return 2;
    }
    std::string writeTo;
    for (int k = 1; k < argc; ++k) {
      if (std::strcmp(argv[k], "--write") != 0) continue;
      if (k + 1 >= argc) {
        std::fprintf(stderr, "ostrimo: --write needs a file\n");
        return 2;
      }
      writeTo = argv[k + 1];
    }
    return app::RunCheckConfig(argv[i + 1], writeTo);
  }

  app::HeadlessOptions options;
  bool headless = false, simulate = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "ostrimo: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("Ostrimo %s\n", kVersion);
      return 0;
    } else if (a == "--headless") {
      headless = true;
    } else if (a == "--simulate") {
      simulate = true;
    } else if (a == "--port") {
      options.port = next();
    } else if (a == "--exchanges") {
      auto n = platform::ParseInteger(next());
      if (!n || *n < 1) {
        std::fprintf(stderr, "ostrimo: --exchanges needs a positive number\n");
        return 2;
      }
      options.exchanges = static_cast<int>(*n);
    } else if (a == "--trace-packets") {
      trace::Debug().traceDataPackets = true;
    } else if (a == "--firmware") {
      options.firmware = next();
    } else if (a == "--force-download") {
      options.forceDownload = true;
    } else if (a == "--trace-raw") {
      trace::Debug().traceRawPackets = true;
    } else {
      std::fprintf(stderr, "ostrimo: unknown option %s\n", a.c_str());
      Usage(stderr);
      return 2;
    }
  }
  if (!headless) {
    std::fprintf(stderr, "ostrimo: the windowed application is not built yet; use --headless\n");
    return 2;
  }
  if (!simulate && options.port.empty()) {
    std::fprintf(stderr, "ostrimo: name a port with --port DEVICE, or use --simulate\n");
    return 2;
  }

  QCoreApplication application(argc, argv);
  trace::TraceQueue queue;
  trace::InstallQueue(&queue);
  trace::TraceDelivery delivery(queue, [](std::unique_ptr<trace::TraceEvent> e) {
    trace::PrintLine(stderr, *e);
  });

  std::unique_ptr<sim::PtyServer> simulator;
  if (simulate) {
    simulator = std::make_unique<sim::PtyServer>(std::make_unique<sim::SimulatedInstrument>());
    std::string error;
    if (!simulator->Start(&error)) {
      std::fprintf(stderr, "ostrimo: cannot start the simulated controller: %s\n", error.c_str());
      return 1;
    }
    options.port = simulator->SlavePath();
  }

  app::HeadlessRunner runner(options);
  QObject::connect(&runner, &app::HeadlessRunner::Finished, &application,
                   [&](int code) { QCoreApplication::exit(code); }, Qt::QueuedConnection);
  QTimer::singleShot(0, &runner, [&] { runner.Start(); });
  const int code = application.exec();
  // Deliver what is still queued before leaving.
  while (delivery.DeliverPass() > 0) {
  }
  trace::InstallQueue(nullptr);
  return code;
}
