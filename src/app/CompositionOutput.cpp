// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CompositionOutput.h"

#include <QDateTime>
#include <QFile>

#include "analysis/AirLeak.h"
#include "app/ConsoleLog.h"
#include "config/SensorConfiguration.h"
#include "data/SampleArray.h"
#include "data/ScanMode.h"
#include "platform/Format.h"
#include "platform/OutputFile.h"

namespace ostrimo::app {

using platform::Format;

namespace {

// The first line of an existing file, without its line end; "" for a new or empty file.
std::string FirstLine(const std::string& path) {
  QFile file(QString::fromStdString(path));
  // A file that cannot be opened for reading counts as new here; Open reports the failure if
  // appending fails too.
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Reads at most 65536 bytes; trimming takes off the line end, so the text can be compared with
  // Header().
  return file.readLine(1 << 16).trimmed().toStdString();
}

}  // namespace

CompositionOutput::CompositionOutput(std::string path, ConfigurationSource configuration)
    : path_(std::move(path)), configuration_(std::move(configuration)) {}

CompositionOutput::~CompositionOutput() {
  if (file_) std::fclose(file_);
}

// Row must write its columns in this same order: time, the gases, residual.
std::string CompositionOutput::Header(const std::vector<std::string>& gases) {
  std::string line = "time";
  for (const std::string& gas : gases) line += "," + gas;
  return line + ",residual";
}

std::string CompositionOutput::Row(const std::string& time,
                                   const analysis::CompositionResult& result) {
  std::string line = time;
  for (const analysis::GasAmount& gas : result.gases) line += Format(",%.4e", gas.pressure);
  return line + Format(",%.4e", result.residual);
}

// Must succeed before LineUpdate writes anything. Problems in the library are only printed; having
// no enabled gas is an error.
bool CompositionOutput::Open(std::string* error) {
  library_ = analysis::LoadGasLibrary();
  for (const std::string& problem : library_.problems)
    PrintLine(stderr, Priority::Warning, "ostrimo: gas library: " + problem, true);
  std::vector<std::string> gases;
  for (const analysis::GasEntry& g : library_.gases) {
    if (g.enabled) gases.push_back(g.name);
  }
  if (gases.empty()) {
    *error = "the gas library has no enabled gas to fit";
    return false;
  }
  const std::string header = Header(gases);
  const std::string existing = FirstLine(path_);
  // Checked before the file is opened for appending, so a file with other columns stays untouched.
  if (!existing.empty() && existing != header) {
    *error = path_ + " holds the composition of another gas list; name a new file";
    return false;
  }
  file_ = platform::OpenAppendOutput(path_, error);
  if (!file_) return false;
  if (existing.empty()) {
    std::fprintf(file_, "%s\r\n", header.c_str());
    std::fflush(file_);
  }
  return true;
}

void CompositionOutput::GraphUpdate(const data::SampleArray& samples, std::uint32_t points) {
  // Keeps the address, not a copy: the array must live as long as LineUpdate may be called.
  samples_ = &samples;
  points_ = points;
}

void CompositionOutput::LineUpdate(std::uint32_t position) {
  if (!file_ || !samples_ || points_ == 0) return;
  // The marker reaches the sweep's end when its last chunk has arrived; in the mass table
  // modes it counts complete passes over the enabled rows.
  const config::SensorConfiguration& c = configuration_();
  std::uint32_t end = points_;
  if (data::IsMassTableMode(c.operatingParameters.Selections.ModeCode)) {
    const int rows = c.massTableParameters.EnabledCount();
    if (rows <= 0) return;
    // With 300 points and 3 enabled rows the sweep is complete at position 100.
    end = points_ / static_cast<std::uint32_t>(rows);
  }
  if (position >= end) WriteSweep();
}

void CompositionOutput::WriteSweep() {
  const config::SensorConfiguration& c = configuration_();
  // The configured points may exceed what the array holds; only existing samples are read.
  const std::size_t count = std::min<std::size_t>(points_, samples_->Size());
  const analysis::MeasuredPeaks peaks =
      analysis::PeaksFromConfiguration(c, samples_->Data(), count);
  // The fitter depends on the masses, so it is kept until they change.
  if (!fitter_ || fitter_->Masses() != peaks.masses) {
    fitter_ = std::make_unique<analysis::CompositionFitter>(library_, peaks.masses);
  }
  const analysis::CompositionResult result = fitter_->Fit(peaks.heights);
  // A problem takes precedence over a warning; neither keeps the row from being written.
  const std::string warning = result.problem.empty() ? result.warning : result.problem;
  if (warning != lastWarning_ && !warning.empty())
    PrintLine(stderr, Priority::Warning, "ostrimo: composition: " + warning, true);
  // Stored even when empty, so a warning that went away and returns is printed again.
  lastWarning_ = warning;
  const analysis::AirLeakCheck leak = analysis::CheckAirLeak(result);
  // Prints only when the state changes, not at each sweep.
  if (leak.on != airLeak_) {
    PrintLine(stderr, Priority::Warning,
              leak.on ? "ostrimo: composition: air leak? " + leak.text
                      : "ostrimo: composition: no more sign of an air leak",
              true);
  }
  airLeak_ = leak.on;
  // Local time with milliseconds and no UTC offset.
  const std::string time = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString();
  std::fprintf(file_, "%s\r\n", Row(time, result).c_str());
  // Hands each row to the system at once, so a run cut short keeps its finished sweeps.
  std::fflush(file_);
  ++lines_;
}

}  // namespace ostrimo::app
