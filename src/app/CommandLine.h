// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ostrimo command line: its options, their checks and the help text. It is read before any
// application object exists, so that --help, --version and usage errors need no display; Qt's own
// window options (-style NAME, -platform NAME, ...) are recognised here and handed to the
// windows' application object. Any thread (used on the main thread at start).

#include <string>
#include <vector>

#include "app/HeadlessRunner.h"

namespace ostrimo::app {

// The exit status of a command line that is wrong.
inline constexpr int kExitUsage = 2;

// What the command line asks for, its values checked.
struct CommandLine {
  HeadlessOptions headless;  // also the --sweeps and --seconds of the pictures
  bool headlessMode = false;
  std::string checkConfig, writeTo, logFile, screenshot, exportGraph, printPdf;
  std::string convert, convertTo;  // --convert DATAFILE --to OUT.csv
  // --plant [URL] [--screenshot OUT.png | --export-csv OUT.csv]; an empty URL: the settings' broker
  bool plant = false;
  std::string plantUrl, exportCsv;
  std::vector<std::string> files;  // the configurations named after the options
  int page = 0;
  // Qt's window options with their values, in the form the windows' application object takes.
  std::vector<std::string> qtArguments;
};

// Either go on with the command line, or exit with status after printing out on standard output
// and err on standard error.
struct ParseResult {
  bool proceed = false;
  int status = 0;
  std::string out;
  std::string err;
};

// args[0] is the program's name as it was called.
ParseResult ParseCommandLine(const std::vector<std::string>& args, CommandLine& line);

std::string HelpText();

}  // namespace ostrimo::app
