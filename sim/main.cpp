// SPDX-License-Identifier: GPL-3.0-or-later
// ostrimo-sim: a simulated controller on a pseudo-terminal. Prints the device path on the first
// line of standard output and serves until stopped (SIGINT, SIGTERM).

#include <getopt.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/Format.h"
#include "platform/Version.h"
#include "platform/WholeNumber.h"
#include "sim/PtyServer.h"
#include "sim/SimulatedInstrument.h"

using namespace ostrimo;

namespace {

// Turns the command line into settings, builds a simulated controller from them and serves it on a
// pseudo-terminal until a signal arrives. The options are all checked before anything starts, so a
// bad one ends the run with status 2 and no device path. The controller is set up while main still
// owns it, then handed to the server. Once the path is printed, main sleeps until a handler sets
// this flag, then stops the server and reports its counts.
volatile std::sig_atomic_t g_stop = 0;

// The handler does nothing but set the flag, because printing or stopping the server is not
// allowed at an arbitrary point of interruption. Its return also makes pause() return, so that
// main looks at the flag again.
void OnSignal(int) {
  g_stop = 1;
}

constexpr const char* kHelp =
    "Usage: ostrimo-sim [OPTION]...\n"
    "Run a simulated controller on a pseudo-terminal: the first line of standard\n"
    "output is the device to point Ostrimo at. SIGINT and SIGTERM end it.\n"
    "\n"
    "Options:\n"
    "      --pace=RATE        pace the line at RATE baud (line: at the rate set)\n"
    "      --rate=BAUD        the line rate at start (default: any until a reset)\n"
    "      --flip=P           probability of one flipped bit in a reply\n"
    "      --nack=P           probability of a refused request\n"
    "      --drop=P           probability of a lost reply\n"
    "      --late=P MS        probability of a reply held back by MS milliseconds\n"
    "      --noise=P          probability of noise bytes before a reply\n"
    "      --seed=N           seed of the fault generator\n"
    "      --scan-speed=R     mass-sweep speed in samples per second (288); set\n"
    "                         it to the ScanSpeed of the configuration you run\n"
    "      --unpaced          have every sample of a sweep at once, not measured\n"
    "                         over time at the scan speed\n"
    "  -h, --help             show this help and exit\n"
    "      --version          show the version and exit\n"
    "\n"
    "P is a probability from 0 to 1; R a number of samples per second; RATE,\n"
    "BAUD, MS and N are whole numbers in decimal digits.\n";

// Being noreturn, it lets callers dereference a parsed value right after their check, without an
// else branch. Status 2 marks a command-line mistake; a server that does not start gives 1.
[[noreturn]] void UsageError(const std::string& message) {
  std::fprintf(stderr, "ostrimo-sim: %s\nTry 'ostrimo-sim --help' for more information.\n",
               message.c_str());
  std::exit(2);
}

// A probability from 0 to 1, or exit with status 2.
double Probability(const char* option, const char* s) {
  const auto v = platform::ParseDouble(s);
  // Written as a negated range so that NaN, for which these comparisons are false, is refused as
  // well.
  if (!v || !(*v >= 0 && *v <= 1))
    UsageError(platform::Format("--%s needs a probability from 0 to 1, not \"%s\"", option, s));
  return *v;
}

// A whole number of type T in decimal digits, or exit with status 2.
template <typename T>
T Whole(const char* option, const char* s) {
  const auto v = platform::ParseDecimalDigits<T>(s);
  if (!v) {
    UsageError(
        platform::Format("--%s needs a whole number in decimal digits, not \"%s\"", option, s));
  }
  return *v;
}

// The initial values stand for options not given. Parse overwrites a field each time its option
// appears, so of --flip=0.1 --flip=0.2 the 0.2 counts.
struct Settings {
  sim::SimFaults faults;
  std::uint32_t pace = 0;
  std::uint32_t rate = 0;
  double scanSpeed = sim::SimulatedInstrument::kDefaultScanSpeed;
  sim::Pacing pacing = sim::Pacing::ScanSpeed;
  bool airLeak = false;
};

// Reads the options; exits for --help, --version and mistakes.
Settings Parse(int argc, char** argv) {
  enum {
    // Codes from 256 up lie above every character, so no long option can be mistaken for 'h', ':'
    // or the '?' that getopt_long returns for errors.
    kPace = 256,
    kFlip,
    kNack,
    kDrop,
    kLate,
    kNoise,
    kSeed,
    kRate,
    kVersion,
    kScanSpeed,
    kUnpaced,
    kAirLeak
  };
  // Null flag pointers make getopt_long return the fourth field, which the switch below tests; the
  // all-zero row ends the table.
  static const option kOptions[] = {{"pace", required_argument, nullptr, kPace},
                                    {"flip", required_argument, nullptr, kFlip},
                                    {"nack", required_argument, nullptr, kNack},
                                    {"drop", required_argument, nullptr, kDrop},
                                    {"late", required_argument, nullptr, kLate},
                                    {"noise", required_argument, nullptr, kNoise},
                                    {"seed", required_argument, nullptr, kSeed},
                                    {"rate", required_argument, nullptr, kRate},
                                    {"scan-speed", required_argument, nullptr, kScanSpeed},
                                    {"unpaced", no_argument, nullptr, kUnpaced},
                                    {"air-leak", no_argument, nullptr, kAirLeak},
                                    {"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, kVersion},
                                    {nullptr, 0, nullptr, 0}};
  Settings s;
  opterr = 0;  // the messages below name the program as its users know it
  // "+": no reordering, so that --late can take the word after its probability.
  int c = 0;
  while ((c = getopt_long(argc, argv, "+:h", kOptions, nullptr)) != -1) {
    const char* name = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    switch (c) {
      case 'h':
        std::fputs(kHelp, stdout);
        std::exit(0);
      case kVersion:
        std::printf("ostrimo-sim (Ostrimo) Version %s\n", platform::kProgramVersion);
        std::exit(0);
      case kPace:
        s.pace = std::strcmp(optarg, "line") == 0 ? sim::PtyServer::kFollowLine
                                                  : Whole<std::uint32_t>("pace", optarg);
        break;
      case kFlip:
        s.faults.flipBitRate = Probability("flip", optarg);
        break;
      case kNack:
        s.faults.nackRate = Probability("nack", optarg);
        break;
      case kDrop:
        s.faults.dropRate = Probability("drop", optarg);
        break;
      case kLate:
        s.faults.lateRate = Probability("late", optarg);
        if (optind >= argc) UsageError("--late needs a probability and milliseconds");
        // getopt_long hands over just one value, so the second is taken by hand and optind moved
        // past it. With --late 0.1 200, optarg is 0.1 and argv[optind] is 200; left in place, 200
        // would end the option loop and be reported as an unexpected argument.
        s.faults.lateMs = Whole<int>("late", argv[optind++]);
        break;
      case kNoise:
        s.faults.noiseRate = Probability("noise", optarg);
        break;
      case kSeed:
        s.faults.seed = Whole<std::uint32_t>("seed", optarg);
        break;
      case kRate:
        s.rate = Whole<std::uint32_t>("rate", optarg);
        break;
      case kScanSpeed: {
        const auto v = platform::ParseDouble(optarg);
        // SetScanSpeed would ignore a value that is not positive, so it is refused here, where the
        // user gets a message. The negated form refuses NaN too.
        if (!v || !(*v > 0 && *v <= 1000)) {
          UsageError(platform::Format(
              "--scan-speed needs samples per second above 0 and up to 1000, not \"%s\"", optarg));
        }
        s.scanSpeed = *v;
        break;
      }
      case kUnpaced:
        s.pacing = sim::Pacing::Unpaced;
        break;
      case kAirLeak:
        s.airLeak = true;
        break;
      // A missing value arrives as ':' because the option string has a colon after the plus;
      // without that colon it would come as '?' and be called an unknown option.
      case ':':
        UsageError(std::string(name) + " needs a value");
      default:
        UsageError(std::string("unknown option ") + name);
    }
  }
  // Parsing stops at the first word that is no option, so with foo --seed=3 the message names foo
  // and the seed is not read.
  if (optind < argc) UsageError(std::string("unexpected argument ") + argv[optind]);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = Parse(argc, argv);
  sim::SimFaults faults = settings.faults;
  const std::uint32_t pace = settings.pace;
  const std::uint32_t rate = settings.rate;

  auto controller = std::make_unique<sim::SimulatedInstrument>(settings.pacing);
  controller->SetScanSpeed(settings.scanSpeed);
  controller->SetAirLeak(settings.airLeak);
  controller->SetFaults(faults);
  controller->SetLineRate(rate);
  // The move leaves controller empty, so its settings have to be made before this line.
  sim::PtyServer server(std::move(controller));
  server.SetPacing(pace);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "ostrimo-sim: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", server.SlavePath().c_str());
  // Standard output is fully buffered when it is a pipe; without the flush a script waiting for
  // the path would see nothing while main sleeps.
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
