// SPDX-License-Identifier: GPL-3.0-or-later
// The ostrimo command line: what each argument list runs, and how a wrong one is refused.

#include <gtest/gtest.h>

#include <QTemporaryFile>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace ostrimo::app {
namespace {

// Feeds argument lists to ParseCommandLine() and checks both of its results: the CommandLine it
// fills and the ParseResult that says whether to proceed, with which status and which text.
// Parse() puts the program name in front, so the lists in the tests hold only what a user types
// after it. Accepted lists are checked field by field. Refused lists sit in a table and share one
// set of checks, while help and version count as successful ends that do not proceed.
ParseResult Parse(std::vector<std::string> args, CommandLine& line) {
  args.insert(args.begin(), "ostrimo");
  return ParseCommandLine(args, line);
}

// Every block has its own CommandLine, so a field filled by one list cannot satisfy a check made
// for another.
TEST(CommandLine, ArgumentListsThatRun) {
  {
    CommandLine l;
    // Mixes the two ways to give a value: --config=a.cfg in one word and --log l.txt in two. Both
    // must fill their fields alike.
    ASSERT_TRUE(Parse({"--headless", "--config=a.cfg", "--simulate", "--sweeps=16", "--log",
                       "l.txt", "--composition=gases.csv"},
                      l)
                    .proceed);
    EXPECT_TRUE(l.headlessMode);
    EXPECT_EQ(l.headless.configFile, "a.cfg");
    EXPECT_TRUE(l.headless.simulate);
    EXPECT_EQ(l.headless.sweeps, 16);
    EXPECT_EQ(l.logFile, "l.txt");
    EXPECT_EQ(l.headless.composition, "gases.csv");
  }
  {
    // After "--" every word is a file, even one that looks like an option.
    CommandLine l;
    // The "--" itself is not kept as a file. Without it -style would count as a Qt option, as in
    // the next block, so the empty qtArguments shows that the separator also stops that sorting.
    ASSERT_TRUE(Parse({"--simulate", "first.cfg", "--", "--foo.cfg", "-style"}, l).proceed);
    EXPECT_EQ(l.files, (std::vector<std::string>{"first.cfg", "--foo.cfg", "-style"}));
    EXPECT_TRUE(l.qtArguments.empty());
  }
  {
    // Qt's own options go to the windows' application object, in Qt's spelling and order.
    CommandLine l;
    // --platform=offscreen has to come out as the two words -platform and offscreen, with a single
    // dash. -reverse takes no value, so --page after it is still read as an option of the program,
    // and a.cfg is not swallowed by the finished -style Fusion pair.
    ASSERT_TRUE(
        Parse({"-style", "Fusion", "a.cfg", "--platform=offscreen", "-reverse", "--page", "2"}, l)
            .proceed);
    EXPECT_EQ(l.qtArguments,
              (std::vector<std::string>{"-style", "Fusion", "-platform", "offscreen", "-reverse"}));
    EXPECT_EQ(l.files, (std::vector<std::string>{"a.cfg"}));
    EXPECT_EQ(l.page, 2);
  }
  {
    CommandLine l;
    ASSERT_TRUE(Parse({"--convert", "run.csv", "--to=table.csv"}, l).proceed);
    EXPECT_EQ(l.convert, "run.csv");
    EXPECT_EQ(l.convertTo, "table.csv");
  }
  {
    CommandLine l;
    // --seconds accepts a fraction, unlike --sweeps, which refuses 0.5 in the table of wrong
    // lists.
    ASSERT_TRUE(
        Parse({"--headless", "--config", "a.cfg", "--port", "/dev/ttyUSB0", "--seconds", "1.5"}, l)
            .proceed);
    EXPECT_EQ(l.headless.port, "/dev/ttyUSB0");
    EXPECT_DOUBLE_EQ(l.headless.seconds, 1.5);
    EXPECT_FALSE(l.headless.publish);  // the settings store decides
  }
  {
    // The object deletes its file when it goes out of scope, so it must stay alive across the
    // Parse() call that receives the path. The file also has to be opened before its name is asked
    // for.
    QTemporaryFile ca;
    ASSERT_TRUE(ca.open());
    const std::string caFile = ca.fileName().toStdString();
    CommandLine l;
    ASSERT_TRUE(Parse({"--headless", "--config", "a.cfg", "--simulate", "--mqtt",
                       "mqtts://broker.plant", "--mqtt-site=hall2", "--mqtt-instrument", "line2",
                       "--mqtt-ca", caFile, "--mqtt-insecure"},
                      l)
                    .proceed);
    // Must be a fatal check, because the next line dereferences publish, which is empty when
    // --mqtt is not given.
    ASSERT_TRUE(l.headless.publish);
    const auto& m = *l.headless.publish;
    EXPECT_EQ(m.brokerUrl, "mqtts://broker.plant");
    EXPECT_EQ(m.site, "hall2");
    EXPECT_EQ(m.instrument, "line2");
    EXPECT_EQ(m.caFile, caFile);
    EXPECT_TRUE(m.insecure);
    // An option that was left out leaves its field empty and is no error.
    EXPECT_TRUE(m.user.empty());
  }
}

TEST(CommandLine, WrongListsAreUsageErrorsThatNameTheProblem) {
  // Each row pairs a list with a fragment of the expected message, so a row may quote as little as
  // the refused value. Some rows mark limits: 2147484 is one above the largest number of seconds
  // allowed, and the twenty-digit sweep count is too big for a 64-bit integer and must be refused,
  // not wrapped. In "--sweeps -1" the second word is taken as the value and not as an option.
  // "--convert=" has a value that is empty, which gets another message than a missing one.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--sweeps", "0.5"},
       "--sweeps needs a positive number of sweeps in decimal digits, not \"0.5\""},
      {{"--sweeps=0x10"},
       "--sweeps needs a positive number of sweeps in decimal digits, not \"0x10\""},
      {{"--sweeps", "-1"}, "not \"-1\""},
      {{"--sweeps", "3x"}, "not \"3x\""},
      {{"--sweeps", "0"}, "not \"0\""},
      {{"--sweeps", "99999999999999999999"}, "not \"99999999999999999999\""},
      {{"--seconds", "1e3"}, "--seconds needs a positive number up to 2147483 in decimal digits"},
      {{"--seconds", "2147484"}, "--seconds needs a positive number"},
      {{"--seconds", "0x10"}, "not \"0x10\""},
      {{"--page", "1.5"}, "--page needs a tab number from 1, not \"1.5\""},
      {{"--simulate", "--composition=gases.csv"}, "--composition is for a --headless run"},
      {{"--page", "0"}, "--page needs a tab number from 1"},
      {{"--bogus"}, "unknown option 'bogus'"},
      {{"--config"}, "Missing value after '--config'"},
      {{"--headless=1"}, "Unexpected value after '--headless'"},
      {{"--headless", "--simulate"}, "--headless needs --config FILE"},
      {{"--headless", "--config", "a.cfg"}, "name a port with --port DEVICE, or use --simulate"},
      {{"--headless", "--config", "a.cfg", "--simulate", "b.cfg"},
       "--headless runs the one configuration named by --config"},
      {{"--headless", "--config", "a.cfg", "--simulate", "-platform", "offscreen"},
       "-platform is for the windows; --headless opens none"},
      {{"--convert", "run.csv"}, "--convert needs --to OUT.csv, the table to write"},
      {{"--to", "t.csv"}, "--to names the table of --convert DATAFILE"},
      {{"--convert=", "--to", "t.csv"}, "--convert needs the data file to read"},
      {{"--convert", "run.csv", "--to", "t.csv", "--simulate"},
       "--convert takes no other option than --to, not --simulate"},
      {{"--convert", "run.csv", "--to", "t.csv", "more.csv"},
       "--convert reads one data file, not also more.csv"},
      {{"--simulate", "--mqtt", "mqtt://h"}, "--mqtt is for a --headless run"},
      {{"--headless", "--config", "a.cfg", "--simulate", "--mqtt-site", "hall2"},
       "--mqtt-site goes with --mqtt URL"},
      {{"--headless", "--config", "a.cfg", "--simulate", "--mqtt", "http://h"},
       "--mqtt: the MQTT broker"},
      {{"--headless", "--config", "a.cfg", "--simulate", "--mqtt", "mqtt://h", "--mqtt-user", "rga",
        "--mqtt-password-file", "/nonexistent/pass"},
       "--mqtt: the MQTT password file \"/nonexistent/pass\""},
  };
  // The checks below hold for every row, so a new kind of usage error needs only a new row.
  for (const auto& c : cases) {
    CommandLine l;
    const ParseResult r = Parse(c.args, l);
    // Joins the arguments into one string, so that a failure shows which row it belongs to.
    std::ostringstream args;
    for (const auto& a : c.args) args << a << ' ';
    EXPECT_FALSE(r.proceed) << args.str();
    // A refused list reports only through err: it ends with the usage status and leaves out empty,
    // so nothing lands where normal output is expected.
    EXPECT_EQ(r.status, kExitUsage) << args.str();
    EXPECT_TRUE(r.out.empty()) << args.str();
    // rfind() with position 0 can match only at the very start, which makes this a test for the
    // prefix.
    EXPECT_EQ(r.err.rfind("ostrimo: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << args.str() << "-> " << r.err;
  }
}

TEST(CommandLine, HelpNamesEveryOptionOnALineOfItsOwn) {
  CommandLine l;
  // Help was asked for, so it ends with status 0 and its text goes to out, yet proceed is false
  // and nothing else runs.
  const ParseResult r = Parse({"--help"}, l);
  EXPECT_FALSE(r.proceed);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: ostrimo ", 0), 0u);
  for (const char* option : {"--headless",
                             "--config=FILE",
                             "--port=DEVICE",
                             "--simulate",
                             "--sweeps=N",
                             "--seconds=S",
                             "--log=FILE",
                             "--firmware=FILE",
                             "--force-download",
                             "--composition=FILE.csv",
                             "--check-config=FILE",
                             "--write=OUT",
                             "--screenshot=OUT.png",
                             "--export-graph=OUT",
                             "--print-pdf=OUT.pdf",
                             "--page=N",
                             "--convert=DATAFILE",
                             "--to=OUT.csv",
                             "--mqtt=URL",
                             "--mqtt-site=NAME",
                             "--mqtt-instrument=NAME",
                             "--mqtt-user=NAME",
                             "--mqtt-password-file=FILE",
                             "--mqtt-ca=FILE",
                             "--mqtt-cert=FILE",
                             "--mqtt-key=FILE",
                             "--mqtt-insecure",
                             "-h, --help",
                             "--version"}) {
    // An option line: the option, at least two blanks, its description.
    const std::string line = std::string(option) + "  ";
    // Two blanks are required on both sides, so an option mentioned inside a description or
    // contained in a longer name does not count. For --to=OUT.csv the text searched for is that
    // option with two blanks before and after it.
    EXPECT_NE(r.out.find("  " + line), std::string::npos) << option;
  }
  std::istringstream lines(r.out);
  // Allows at most 79 bytes a line, not counting the newline. The loop also covers a last line
  // without one.
  for (std::string text; std::getline(lines, text);) EXPECT_LT(text.size(), 80u) << text;

  // Only the text before the number is checked, so a new version number does not break the test.
  const ParseResult v = Parse({"--version"}, l);
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.rfind("Ostrimo Version ", 0), 0u);
}

}  // namespace
}  // namespace ostrimo::app
