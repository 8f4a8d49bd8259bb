// ostrimo-sim: a simulated controller on a pseudo-terminal. Prints the device path on the first
// line of standard output and serves until stopped (SIGINT, SIGTERM).

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Format.h"
#include "platform/WholeNumber.h"
#include "sim/PtyServer.h"
#include "sim/SimulatedInstrument.h"

using namespace ostrimo;

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) {
  g_stop = 1;
}

void Usage() {
  std::printf(
      "Usage: ostrimo-sim [options]\n"
      "  --pace RATE        pace the line at RATE baud (\"line\": at the rate the program sets)\n"
      "  --flip P           probability of one flipped bit in a reply\n"
      "  --nack P           probability of a refused request\n"
      "  --drop P           probability of a lost reply\n"
      "  --late P MS        probability of a reply held back by MS milliseconds\n"
      "  --noise P          probability of noise bytes before a reply\n"
      "  --seed N           seed of the fault generator\n"
      "  --rate BAUD        the controller's line rate at start (default: any, until a reset\n"
      "                     or set_badrate sets it)\n"
      "  --help             this text\n");
}

double Number(const char* s) {
  auto v = platform::ParseDouble(s ? s : "");
  if (!v) {
    std::fprintf(stderr, "ostrimo-sim: not a number: %s\n", s ? s : "");
    std::exit(2);
  }
  return *v;
}

// A whole number of type T, or exit with status 2.
template <typename T>
T Whole(const char* s) {
  const auto v = platform::TruncateTo<T>(Number(s));
  if (!v) {
    std::fprintf(stderr, "ostrimo-sim: out of range: %s\n", s ? s : "");
    std::exit(2);
  }
  return *v;
}

}  // namespace

int main(int argc, char** argv) {
  sim::SimFaults faults;
  std::uint32_t pace = 0;
  std::uint32_t rate = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else if (a == "--pace") {
      const char* v = next();
      pace =
          v && std::strcmp(v, "line") == 0 ? sim::PtyServer::kFollowLine : Whole<std::uint32_t>(v);
    } else if (a == "--flip") {
      faults.flipBitRate = Number(next());
    } else if (a == "--nack") {
      faults.nackRate = Number(next());
    } else if (a == "--drop") {
      faults.dropRate = Number(next());
    } else if (a == "--late") {
      faults.lateRate = Number(next());
      faults.lateMs = Whole<int>(next());
    } else if (a == "--noise") {
      faults.noiseRate = Number(next());
    } else if (a == "--rate") {
      rate = Whole<std::uint32_t>(next());
    } else if (a == "--seed") {
      faults.seed = Whole<std::uint32_t>(next());
    } else {
      std::fprintf(stderr, "ostrimo-sim: unknown option %s\n", a.c_str());
      Usage();
      return 2;
    }
  }

  auto controller = std::make_unique<sim::SimulatedInstrument>();
  controller->SetFaults(faults);
  controller->SetLineRate(rate);
  sim::PtyServer server(std::move(controller));
  server.SetPacing(pace);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "ostrimo-sim: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", server.SlavePath().c_str());
  std::fflush(stdout);

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  while (!g_stop) ::pause();
  server.Stop();
  const auto s = server.Stats();
  std::fprintf(stderr, "ostrimo-sim: %llu requests, %llu replies, %llu nacks, %llu dropped\n",
               static_cast<unsigned long long>(s.requests),
               static_cast<unsigned long long>(s.replies), static_cast<unsigned long long>(s.nacks),
               static_cast<unsigned long long>(s.dropped));
  return 0;
}
