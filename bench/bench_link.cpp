// SPDX-License-Identifier: GPL-3.0-or-later
// Packet link figures: the receiver's cost per byte, and read_sweep_data exchanges per second
// through the communications thread and the serial port against a simulator on a
// pseudo-terminal that answers at once (request posted from, reply handled on the main thread).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstring>
#include <vector>

#include "Headline.h"
#include "device/CSerialThread.h"
#include "device/FrameReceiver.h"
#include "platform/Endian.h"
#include "platform/MessageCatalogue.h"
#include "sim/PtyServer.h"

using namespace ostrimo;
using namespace ostrimo::device;

namespace {

// Measures the link at two levels. First the receiver alone is fed a prebuilt reply byte by byte
// under the benchmark library. Then the whole path is timed with a Driver that keeps one request
// in flight: its packet goes to the communications thread, the simulator answers over the
// pseudo-terminal, and the completion event on the main thread posts the next request. The
// application's event loop runs twice, once until the port reports its opening and once until the
// last exchange is done.
constexpr std::uint32_t kSamples = 375;  // 1,588-byte reply

std::vector<std::uint8_t> SweepReply() {
  sim::SimController c;
  std::vector<std::uint8_t> payload(4 * kSamples, 0x3c);
  return c.BuildReply(1, DeviceCommand::ack, payload.data(), payload.size());
}

void BM_ReceiveFrame(benchmark::State& state) {
  const auto reply = SweepReply();
  Frame buffer{};
  FrameReceiver rx(buffer);
  for (auto _ : state) {
    // Each iteration begins a new frame, so no state carries over from the one before; of the
    // per-byte results only the last is kept.
    rx.Reset();
    FrameReceiver::Result r = FrameReceiver::Result::Pending;
    for (auto b : reply) r = rx.Feed(b);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_ReceiveFrame);

// Answers every request at once with a 375-sample payload.
class SweepAnswerer : public sim::SimController {
 protected:
  std::vector<std::uint8_t> Answer(const FrameView& request) override {
    std::vector<std::uint8_t> payload(4 * kSamples, 0x3c);
    // The reply repeats the serial number of the request it answers.
    return BuildReply(request.Serial(), DeviceCommand::ack, payload.data(), payload.size());
  }
};

class Driver : public QObject {
 public:
  Driver(CSerialThread& t, int total) : thread_(t), total_(total) {}
  void Send() {
    auto p = std::make_unique<DevicePacket>();
    BuildPacket(DeviceCommand::read_sweep_data, 0, kSamples, 0, nullptr, 0, thread_.NextSerial(),
                1000, 115200, kSamples, 1.0, *p);
    // The completion message comes back to this object's event(), which keeps the chain of
    // requests going.
    p->originator = this;
    thread_.PostPacket(std::move(p));
  }
  int done = 0, failed = 0;
  bool opened = false;

 protected:
  bool event(QEvent* e) override {
    if (auto* m = platform::AsMessage(e, platform::UWM_PORT_OPEN)) {
      opened = m->lParam == 0;
      QCoreApplication::exit(0);
      return true;
    }
    if (auto* m = platform::AsMessage(e, platform::UWM_PACKET_SENT)) {
      auto p = m->Take<DevicePacket>();
      if (m->lParam != 0) ++failed;
      // A failed exchange counts as done too, so a reported failure does not stall the run. With a
      // total of 20,000, ExchangeRate sends the first request and this handler the other 19,999.
      if (++done == total_) {
        QCoreApplication::exit(0);
      } else {
        Send();
      }
      return true;
    }
    return QObject::event(e);
  }

 private:
  CSerialThread& thread_;
  int total_;
};

double ExchangeRate(int argc, char** argv, int exchanges) {
  QCoreApplication app(argc, argv);
  sim::PtyServer server(std::make_unique<SweepAnswerer>());
  if (!server.Start()) return 0;
  CSerialThread thread(1.0);
  thread.Start();
  Driver driver(thread, exchanges);
  thread.PostOpenPort(server.SlavePath(), &driver);
  app.exec();
  if (!driver.opened) return 0;
  // The clock starts after the port has opened, so opening it does not lower the rate; 20,000
  // exchanges in 4 s would give 5,000 per second.
  QElapsedTimer timer;
  timer.start();
  driver.Send();
  app.exec();
  const double seconds = timer.nsecsElapsed() / 1e9;
  thread.PostTermination();
  thread.Wait(5000);
  if (driver.failed) std::fprintf(stderr, "%d exchanges failed\n", driver.failed);
  return driver.done / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  auto reporter = bench::RunBenchmarks(argc, argv);
  const double perFrame = reporter.secondsPerIteration["BM_ReceiveFrame"];
  const double rate = ExchangeRate(argc, argv, 20000);
  bench::Headline("exchange_rate", rate, "/s");
  bench::Headline("receiver_cost", perFrame * 1e9 / (44 + 4 * kSamples), "ns/byte");
  return 0;
}
