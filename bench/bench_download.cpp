// SPDX-License-Identifier: GPL-3.0-or-later
// A full download of the embedded firmware image to a simulated controller that runs another
// image, with the line paced at the rates the program sets (9600 baud for the reset and the
// boot record, 115200 for the blocks): the bytes' line time against the measured time.
// The controller is unpaced; a download reads no sweep, so its pacing would change nothing.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "Headline.h"
#include "device/FirmwareDownload.h"
#include "platform/MessageCatalogue.h"
#include "sim/PtyServer.h"
#include "sim/SimulatedInstrument.h"

using namespace ostrimo;
using namespace ostrimo::device;
using namespace ostrimo::platform;

namespace {

void BM_ParseEmbeddedImage(benchmark::State& state) {
  FirmwareImage image;
  for (auto _ : state)
    benchmark::DoNotOptimize(ParseFirmwareImage(kEmbeddedFirmware, image, nullptr));
}
BENCHMARK(BM_ParseEmbeddedImage);

class View : public QObject {
 public:
  ErrorCode result = 1;

 protected:
  bool event(QEvent* e) override {
    if (AsMessage(e, UWM_PORT_OPEN)) return QCoreApplication::exit(0), true;
    if (auto* m = AsMessage(e, UWM_DOWNLOAD_COMPLETE)) {
      m->Take<DownloadRequest>();
      result = static_cast<ErrorCode>(m->lParam);
      return QCoreApplication::exit(0), true;
    }
    return QObject::event(e);
  }
};

}  // namespace

int main(int argc, char** argv) {
  auto reporter = bench::RunBenchmarks(argc, argv);
  QCoreApplication app(argc, argv);
  sim::PtyServer server(std::make_unique<sim::SimulatedInstrument>(sim::Pacing::Unpaced));
  server.SetPacing(sim::PtyServer::kFollowLine);
  if (!server.Start()) return 1;
  CSerialThread thread(1.0);
  thread.Start();
  View view;
  thread.PostOpenPort(server.SlavePath(), &view);
  app.exec();

  const double lineBefore = server.LineSeconds();
  QElapsedTimer timer;
  timer.start();
  auto request = std::make_unique<FirmwareDownloadRequest>();
  request->ownerView = &view;
  PostMessage(thread.Queue(), UWM_REQUEST_DOWNLOAD, 0, 0,
              Hand(std::unique_ptr<DownloadRequest>(std::move(request))));
  app.exec();
  const double measured = timer.nsecsElapsed() / 1e9;
  const double line = server.LineSeconds() - lineBefore;
  thread.PostTermination();
  thread.Wait(5000);
  if (view.result != 0) {
    std::fprintf(stderr, "download failed: %u\n", view.result);
    return 1;
  }
  std::printf("download: %.3f s measured, %.3f s of line time\n", measured, line);
  bench::Headline("download_seconds", measured, "s");
  bench::Headline("download_line_efficiency", 100.0 * line / measured, "%");
  bench::Headline("firmware_parse", reporter.secondsPerIteration["BM_ParseEmbeddedImage"] * 1e3,
                  "ms");
  return 0;
}
