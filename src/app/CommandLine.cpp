// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>
#include <map>
#include <optional>

#include "platform/Format.h"
#include "platform/Version.h"
#include "platform/WholeNumber.h"
#include "publish/PublishSettings.h"

namespace ostrimo::app {

namespace {

using platform::Format;

// Options that take a value; every other option of ours is a switch.
constexpr const char* kValueOptions[] = {"config",       "port",
                                         "log",          "firmware",
                                         "check-config", "write",
                                         "screenshot",   "export-graph",
                                         "print-pdf",    "sweeps",
                                         "seconds",      "page",
                                         "convert",      "to",
                                         "composition",  "mqtt",
                                         "mqtt-site",    "mqtt-instrument",
                                         "mqtt-user",    "mqtt-password-file",
                                         "mqtt-ca",      "mqtt-cert",
                                         "mqtt-key"};
// AddOptions registers these without a value, so "--headless=x" is a parse error. A new option
// goes into exactly one of the two tables; help is missing here because it is registered apart,
// together with its short form.
constexpr const char* kSwitches[] = {"headless", "simulate", "force-download", "version",
                                     "mqtt-insecure"};
// The options that only go with --mqtt.
constexpr const char* kMqttDetails[] = {"mqtt-site",          "mqtt-instrument", "mqtt-user",
                                        "mqtt-password-file", "mqtt-ca",         "mqtt-cert",
                                        "mqtt-key",           "mqtt-insecure"};

// The options QGuiApplication and QApplication take from their command line.
constexpr const char* kQtValueOptions[] = {
    "style",         "stylesheet", "platform",        "platformpluginpath",
    "platformtheme", "plugin",     "qwindowgeometry", "qwindowicon",
    "qwindowtitle",  "session",    "display",         "geometry"};
// IsQtOption looks through both Qt tables. A name that is in none of the four tables ends as an
// unknown option before any application object could see it.
constexpr const char* kQtSwitches[] = {"reverse", "widgetcount"};

// The longest run in whole seconds whose milliseconds fit the run timer's int.
constexpr int kMaxSeconds = 2147483;

// The help text: sections of options, each with its one-line description in a column of its own
// (help2man makes the manual page from it).
struct HelpLine {
  const char* option;  // empty: a line of prose, indented by two; null: the line above goes on
  const char* text;
};
struct HelpSection {
  const char* title;
  std::vector<HelpLine> lines;
};

// Built on the first call and kept for the life of the program, so the reference stays valid. The
// order here is the order of the printed help.
const std::vector<HelpSection>& HelpSections() {
  static const std::vector<HelpSection> sections = {
      {"Windows",
       {{"--simulate", "talk to the built-in simulated controller"},
        {"--screenshot=OUT.png", "after the sweeps, save the main window and exit"},
        {"--export-graph=OUT", "after the sweeps, save the main graph and exit"},
        {nullptr, "(.png, .pdf, .jpg, .bmp, or .csv for the data)"},
        {"--print-pdf=OUT.pdf", "after the sweeps, print the page into OUT and exit"},
        {"--page=N", "with --screenshot: show the setup pages at tab N"},
        {"--sweeps=N", "the pictures wait for N sweeps of each window (3)"},
        {"--seconds=S", "the pictures wait for S seconds as well"},
        {"", "The windows take Qt's own options too, such as -style NAME and"},
        {"", "-platform NAME."}}},
      {"Headless run",
       {{"--headless", "run one instrument without a display"},
        {"--config=FILE", "the configuration to run"},
        {"--port=DEVICE", "serial device of the controller (/dev/ttyUSB0)"},
        {"--simulate", "talk to the built-in simulated controller"},
        {"--sweeps=N", "stop after N complete sweeps"},
        {"--seconds=S", "stop after S seconds"},
        {"--log=FILE", "append the log lines to FILE, not standard error"},
        {"--firmware=FILE", "download this section dump, not the built-in one"},
        {"--force-download", "download firmware even when the controller has it"},
        {"--composition=FILE.csv", "append each sweep's gas composition to FILE"},
        {"", "Each sweep prints a line on standard output; SIGINT and SIGTERM end"},
        {"", "the run cleanly. Lines into the systemd journal carry a priority."}}},
      {"Publishing to an MQTT broker (headless run)",
       {{"--mqtt=URL", "publish to the broker at mqtt://HOST[:PORT] or"},
        {nullptr, "mqtts://HOST[:PORT] (TLS)"},
        {"--mqtt-site=NAME", "the site level of the topics (default)"},
        {"--mqtt-instrument=NAME", "the instrument level (sn and the serial number)"},
        {"--mqtt-user=NAME", "the user name at the broker"},
        {"--mqtt-password-file=FILE", "the password, from a file only you may read"},
        {"--mqtt-ca=FILE", "mqtts: the authority that signed the broker's"},
        {nullptr, "certificate (default: the system's)"},
        {"--mqtt-cert=FILE", "mqtts: a client certificate for the broker"},
        {"--mqtt-key=FILE", "mqtts: the client certificate's key"},
        {"--mqtt-insecure", "mqtts: accept any broker certificate, unverified"},
        {"", "Topics: ostrimo/v1/SITE/INSTRUMENT/. Without --mqtt the settings of"},
        {"", "group [MQTT] of ~/.config/Morvik/Ostrimo.ini apply when they name a"},
        {"", "broker."}}},
      {"Recordings",
       {{"--convert=DATAFILE", "write a recorded data file as a table for analysis"},
        {"--to=OUT.csv", "the table: time_local,sweep,mass_amu,value_UNIT"}}},
      {"Configuration check",
       {{"--check-config=FILE", "read FILE as a sensor window would, print the log"},
        {"--write=OUT", "save the configuration read as OUT"}}},
      {"Other options",
       {{"-h, --help", "show this help and exit"}, {"--version", "show the version and exit"}}},
  };
  return sections;
}

// Ends with a single line end, because HelpText opens each section with an empty line of its own.
constexpr const char* kHelpHead =
    "Usage: ostrimo [OPTION]... [FILE.cfg]...\n"
    "  or:  ostrimo --headless --config=FILE (--port=DEVICE|--simulate) [OPTION]...\n"
    "  or:  ostrimo --check-config=FILE [--write=OUT]\n"
    "  or:  ostrimo --convert=DATAFILE --to=OUT.csv\n"
    "Operate residual gas analysers through their controllers on serial lines.\n"
    "\n"
    "Without --headless the windows open, each FILE.cfg in a sensor window of its\n"
    "own (without one: a window with the configuration used last).\n";

// The limit of 2147483 repeats kMaxSeconds and status 2 repeats kExitUsage; neither is filled in
// from the constant, so they have to be changed together.
constexpr const char* kHelpTail =
    "N is a whole number in decimal digits; S a number of seconds in decimal\n"
    "digits, with a fraction if need be, up to 2147483.\n"
    "\n"
    "Exit status:\n"
    "  0  the run ended as asked (sweeps, seconds, a signal), FILE loads, or the\n"
    "     table was written\n"
    "  1  the run could not start or measure, FILE does not load, or DATAFILE\n"
    "     could not be converted\n"
    "  2  the command line is wrong\n"
    "  3  the --firmware file is no usable image; nothing was sent\n";

// Leaves proceed false, which tells the caller to print the two texts and end with this status.
ParseResult Exit(int status, std::string out = {}, std::string err = {}) {
  return {false, status, std::move(out), std::move(err)};
}

// The message goes to standard error only; standard output stays empty, so a script that reads it
// gets no stray text.
ParseResult Usage(const std::string& message) {
  return Exit(kExitUsage, {},
              Format("ostrimo: %s\nTry 'ostrimo --help' for more information.\n", message.c_str()));
}

// Has to run before the parser sees the arguments, since parsing refuses every name not registered
// here.
void AddOptions(QCommandLineParser& parser) {
  auto add = [&parser](const char* name, bool withValue) {
    // A value name that is not empty is what makes Qt expect a value; the word itself is only a
    // marker, as HelpText prints its own descriptions.
    parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(),
                                        withValue ? QStringLiteral("value") : QString()));
  };
  // Two names of one option: isSet("help") holds for -h as well.
  parser.addOption(QCommandLineOption(QStringList{"h", "help"}));
  for (const char* name : kSwitches) add(name, false);
  for (const char* name : kValueOptions) add(name, true);
  for (const char* name : kQtSwitches) add(name, false);
  for (const char* name : kQtValueOptions) add(name, true);
}

bool IsQtOption(const QString& name) {
  // Only whole names match, so a shortened Qt option is not recognised.
  const std::string n = name.toStdString();
  auto is = [&n](const char* q) { return n == q; };
  return std::any_of(std::begin(kQtSwitches), std::end(kQtSwitches), is) ||
         std::any_of(std::begin(kQtValueOptions), std::end(kQtValueOptions), is);
}

// Qt's options in the order given, each as "-name" and its value.
std::vector<std::string> QtArguments(const QCommandLineParser& parser) {
  std::vector<std::string> out;
  // optionNames() lists a repeated option once per occurrence, while values() returns all of its
  // values at once. The counter pairs the two: for "-style a -platform b -style c" the second
  // -style takes values[1], which is c, and the order given is kept.
  std::map<QString, qsizetype> used;  // values taken so far per option
  for (const QString& name : parser.optionNames()) {
    if (!IsQtOption(name)) continue;
    // Written with one dash even where the user typed two.
    out.push_back(Format("-%s", name.toStdString().c_str()));
    const QStringList values = parser.values(name);
    // A switch such as -reverse has no values and adds only its name.
    if (!values.isEmpty()) out.push_back(values.value(used[name]++).toStdString());
  }
  return out;
}

// Seconds in decimal digits with an optional fraction, at most kMaxSeconds; none otherwise.
std::optional<double> ParseSeconds(const std::string& text) {
  const auto digits =
      std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  const auto points = std::count(text.begin(), text.end(), '.');
  // Digits and at most one point must make up the whole text, which keeps out signs, blanks,
  // exponents and words such as "inf". "1.5" has 2 digits and 1 point for its 3 characters and
  // passes; "1e3" has 2 digits for 3 characters and fails.
  if (digits == 0 || points > 1 || digits + points != static_cast<long>(text.size())) return {};
  const auto seconds = platform::ParseDouble(text);
  // "0.0" passes the test of characters and is refused here. The product is the run timer's
  // milliseconds: 2147483 s gives 2147483000, which fits a 32-bit int, while 2147484 s gives
  // 2147484000, beyond its largest value of 2147483647.
  if (!seconds || *seconds <= 0 || !platform::TruncateTo<int>(*seconds * 1000)) return {};
  return seconds;
}

// The numbers of the run; false with *error set when one is not acceptable.
bool TakeNumbers(const QCommandLineParser& parser, CommandLine& line, std::string* error) {
  // Each occurrence of a repeated option is checked, not just the one that counts, and the last
  // one wins. Without the option the loop does not run and the default in line stays. The two
  // loops below work the same way.
  for (const QString& v : parser.values("sweeps")) {
    const auto n = platform::ParseDecimalDigits<long>(v.toStdString());
    if (!n || *n <= 0) {
      *error = Format("--sweeps needs a positive number of sweeps in decimal digits, not \"%s\"",
                      v.toStdString().c_str());
      return false;
    }
    line.headless.sweeps = *n;
  }
  for (const QString& v : parser.values("seconds")) {
    const auto s = ParseSeconds(v.toStdString());
    if (!s) {
      *error = Format("--seconds needs a positive number up to %d in decimal digits, not \"%s\"",
                      kMaxSeconds, v.toStdString().c_str());
      return false;
    }
    line.headless.seconds = *s;
  }
  for (const QString& v : parser.values("page")) {
    const auto n = platform::ParseDecimalDigits<int>(v.toStdString());
    // Tabs count from 1, so the 0 that CommandLine starts with still means that no page was asked
    // for.
    if (!n || *n < 1) {
      *error = Format("--page needs a tab number from 1, not \"%s\"", v.toStdString().c_str());
      return false;
    }
    line.page = *n;
  }
  return true;
}

// Copies without checking; ConvertProblem and HeadlessProblem read the result, so this must run
// before them. For an option that is absent value() gives empty text, and for a repeated one its
// last value. An option given with an empty value therefore looks the same in line as one not
// given, and only isSet() tells them apart.
void TakeValues(const QCommandLineParser& parser, CommandLine& line) {
  auto value = [&parser](const char* name) { return parser.value(name).toStdString(); };
  line.headlessMode = parser.isSet("headless");
  line.headless.simulate = parser.isSet("simulate");
  line.headless.forceDownload = parser.isSet("force-download");
  line.headless.configFile = value("config");
  line.headless.port = value("port");
  line.headless.firmware = value("firmware");
  line.headless.composition = value("composition");
  line.logFile = value("log");
  line.checkConfig = value("check-config");
  line.writeTo = value("write");
  line.screenshot = value("screenshot");
  line.exportGraph = value("export-graph");
  line.printPdf = value("print-pdf");
  line.convert = value("convert");
  line.convertTo = value("to");
  // publish holds a value only when --mqtt was given, and HeadlessProblem checks the broker
  // settings only then. Every text field is assigned, so a detail not given becomes empty text,
  // whatever default the new settings started with.
  if (parser.isSet("mqtt")) {
    publish::PublishSettings& m = line.headless.publish.emplace();
    m.brokerUrl = value("mqtt");
    m.site = value("mqtt-site");
    m.instrument = value("mqtt-instrument");
    m.user = value("mqtt-user");
    m.passwordFile = value("mqtt-password-file");
    m.caFile = value("mqtt-ca");
    m.certificateFile = value("mqtt-cert");
    m.keyFile = value("mqtt-key");
    m.insecure = parser.isSet("mqtt-insecure");
  }
  // Whatever is not an option or the value of one counts as a configuration file, in the order
  // given.
  for (const QString& file : parser.positionalArguments()) line.files.push_back(file.toStdString());
  line.qtArguments = QtArguments(parser);
}

// A headless run needs its configuration and a controller, and takes nothing it would ignore.
std::optional<std::string> HeadlessProblem(const CommandLine& line) {
  // Nothing a user names is ignored in silence.
  if (!line.files.empty()) return "--headless runs the one configuration named by --config";
  // Names only the first of them; each entry that starts an option already carries its dash, so
  // the message shows it ready to recognise.
  if (!line.qtArguments.empty())
    return line.qtArguments[0] + " is for the windows; --headless opens none";
  if (line.headless.configFile.empty()) return "--headless needs --config FILE";
  // The simulated controller needs no serial device, so only a run without it must name a port.
  if (!line.headless.simulate && line.headless.port.empty())
    return "name a port with --port DEVICE, or use --simulate";
  if (const auto& m = line.headless.publish) {
    // Checked here so that a mistyped URL or an unreadable file is a usage error, not a
    // run that measures without publishing.
    std::string problem = publish::ValidatePublishSettings(*m);
    // The file is read just to learn whether it can be; the password returned is dropped. It is
    // tried only when the settings themselves passed, so that a first problem is not overwritten
    // by a second one.
    if (problem.empty() && !m->passwordFile.empty())
      publish::ReadPasswordFile(m->passwordFile, &problem);
    if (!problem.empty()) return "--mqtt: " + problem;
  }
  return std::nullopt;
}

// A conversion is a command of its own: it needs both of its names and takes nothing else.
std::optional<std::string> ConvertProblem(const QCommandLineParser& parser,
                                          const CommandLine& line) {
  const bool convert = parser.isSet("convert"), to = parser.isSet("to");
  // Neither option was given: this is no conversion, and the other checks decide.
  if (!convert && !to) return std::nullopt;
  if (!convert) return "--to names the table of --convert DATAFILE";
  // "--convert=" sets the option but leaves its value empty, which isSet() alone would let
  // through.
  if (line.convert.empty()) return "--convert needs the data file to read";
  if (line.convertTo.empty()) return "--convert needs --to OUT.csv, the table to write";
  // Goes through every option the user typed, Qt's included, so -style is refused here as well and
  // a new option is covered without a change.
  for (const QString& name : parser.optionNames()) {
    if (name != "convert" && name != "to")
      return "--convert takes no other option than --to, not --" + name.toStdString();
  }
  if (!line.files.empty()) return "--convert reads one data file, not also " + line.files[0];
  return std::nullopt;
}

}  // namespace

std::string HelpText() {
  constexpr int kColumn = 29;  // where the descriptions start
  std::string text = kHelpHead;
  for (const HelpSection& section : HelpSections()) {
    text += Format("\n%s:\n", section.title);
    for (const HelpLine& l : section.lines) {
      // The null test has to come first, because the next one reads the character behind the
      // pointer. A null entry has its text placed under the description above it.
      if (!l.option) {
        text += std::string(kColumn, ' ') + l.text + "\n";
        continue;
      }
      // Past this test the option has at least one character, so reading l.option[1] below stays
      // within the string, at worst at its terminator.
      if (!*l.option) {
        text += Format("  %s\n", l.text);
        continue;
      }
      // Long options line up behind the room of a short one ("-h, ").
      std::string option = Format(l.option[1] == '-' ? "      %s" : "  %s", l.option);
      // Pads to the column, but leaves at least two blanks after a long option. "--to=OUT.csv"
      // takes 18 characters with its indent and is padded to 29; "--mqtt-password-file=FILE" takes
      // 31, so its description starts at 33 instead.
      option.resize(std::max<std::size_t>(option.size() + 2, kColumn), ' ');
      text += option + l.text + "\n";
    }
  }
  text += '\n';
  return text + kHelpTail;
}

// The order decides which message a user sees: parse errors first, then help and version, then
// single values, then the options that do not go together. When the result says exit, line may be
// partly filled and is not to be used.
ParseResult ParseCommandLine(const std::vector<std::string>& args, CommandLine& line) {
  QCommandLineParser parser;
  // Single-dash words are options of their own, as Qt's -style and -platform are.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  AddOptions(parser);
  QStringList list;
  for (const std::string& a : args) list.push_back(QString::fromStdString(a));
  // Qt takes the first entry as the program's name and skips it, so the list must not be empty.
  if (list.isEmpty()) list.push_back("ostrimo");
  // parse() only reports failure, whereas process() would print and end the program itself, and it
  // needs no application object.
  if (!parser.parse(list)) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
      return Usage(Format("unknown option '%s'", unknown.first().toStdString().c_str()));
    // Reached when all names are known but their use is wrong, such as an option at the end of the
    // line without its value.
    return Usage(parser.errorText().toStdString());
  }
  // Answered before the values are looked at: "--help --sweeps=x" still shows the help. Help also
  // wins over --version when both are given.
  if (parser.isSet("help")) return Exit(0, HelpText());
  if (parser.isSet("version"))
    return Exit(0, Format("Ostrimo Version %s\n", platform::kProgramVersion));
  std::string error;
  if (!TakeNumbers(parser, line, &error)) return Usage(error);
  TakeValues(parser, line);
  // Comes before the checks of other options, so that a conversion with a stray option is told
  // what a conversion takes, not what that option would need.
  if (const auto problem = ConvertProblem(parser, line)) return Usage(*problem);
  if (!line.headless.composition.empty() && !line.headlessMode)
    return Usage("--composition is for a --headless run");
  if (parser.isSet("mqtt") && !line.headlessMode)
    return Usage("--mqtt is for a --headless run; the windows publish as their settings say");
  // TakeValues reads these only together with --mqtt; without this loop a lone --mqtt-user would
  // be dropped without a word.
  for (const char* name : kMqttDetails) {
    if (parser.isSet(name) && !parser.isSet("mqtt"))
      return Usage(Format("--%s goes with --mqtt URL", name));
  }
  // With --check-config the run is a check, so the needs of a headless run, such as a port, are
  // not asked for.
  if (line.checkConfig.empty() && line.headlessMode) {
    if (const auto problem = HeadlessProblem(line)) return Usage(*problem);
  }
  return {true, 0, {}, {}};
}

}  // namespace ostrimo::app
