// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/DataFileTable.h"

#include <cctype>
#include <charconv>

#include "config/ConfigurationReader.h"
#include "platform/Format.h"

namespace ostrimo::data {

namespace {

// Turns a data file, made of configuration headers each followed by sample lines, into one
// comma-separated table. Converter reads line by line: "<?xml" opens a header, which is collected
// up to its end tag and parsed, while other lines go through ParseDataFileLine and become rows. A
// header fixes the value unit, which may not change within the file, and restarts the SweepCounter
// that finds where sweeps begin. Malformed sample lines are only counted as skipped; a bad header,
// a read error or a failed write ends the conversion.
constexpr std::size_t kMaxHeaderBytes = 1 << 20;  // far above any configuration's text
constexpr std::size_t kFlushBytes = 1 << 16;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The caller must make sure that from + count lies within s; IsoStamp does so by checking the
// length first.
bool AllDigits(std::string_view s, std::size_t from, std::size_t count) {
  for (std::size_t i = from; i < from + count; ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// "2026/12/18 04:10:00.123" to "2026-12-18T04:10:00.123".
bool IsoStamp(std::string_view s, std::string& out) {
  if (s.size() != 23 || s[4] != '/' || s[7] != '/' || s[10] != ' ' || s[13] != ':' ||
      s[16] != ':' || s[19] != '.')
    return false;
  if (!AllDigits(s, 0, 4) || !AllDigits(s, 5, 2) || !AllDigits(s, 8, 2) || !AllDigits(s, 11, 2) ||
      !AllDigits(s, 14, 2) || !AllDigits(s, 17, 2) || !AllDigits(s, 20, 3))
    return false;
  out.assign(s);
  out[4] = out[7] = '-';
  out[10] = 'T';
  return true;
}

bool IsNumber(std::string_view s, double* value) {
  if (s.empty()) return false;
  // Accepted without setting *value, so the caller's number stays as it was.
  if (s == "nan" || s == "-nan" || s == "inf" || s == "-inf") return true;
  // from_chars takes a minus sign but no leading plus.
  if (s.front() == '+') s.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  if (value) *value = v;
  return true;
}

bool IsTableMode(std::string_view mode) {
  return mode == "Mass table" || mode == "Trend";
}

// Counts the sweeps of one header's lines.
class SweepCounter {
 public:
  void Begin(const config::SensorConfiguration& header) {
    const auto& table = header.massTableParameters;
    // Zero makes NewSweep go by the masses instead of counting lines. It also remains when a table
    // has no enabled rows or no positive Samples.
    perSweep_ = 0;
    if (IsTableMode(header.operatingParameters.Mode)) {
      // The passes of a mass table follow one another; a sweep has rows x Samples lines.
      perSweep_ = static_cast<std::uint64_t>(std::min(table.EnabledCount(), 15)) *
                  static_cast<std::uint64_t>(std::max(table.Samples, 0));
    }
    first_ = true;
  }

  // True when line starts a new sweep.
  bool NewSweep(double mass) {
    bool fresh = first_;
    if (!first_ && perSweep_ > 0) {
      fresh = inSweep_ == perSweep_;
    } else if (!first_) {
      // An equal mass also starts a new sweep: 1.0, 1.1, 1.1 breaks at the third line.
      fresh = !(mass > lastMass_);  // a mass sweep climbs; a new one starts lower again
    }
    first_ = false;
    inSweep_ = fresh ? 1 : inSweep_ + 1;
    lastMass_ = mass;
    return fresh;
  }

 private:
  std::uint64_t perSweep_ = 0;
  std::uint64_t inSweep_ = 0;
  double lastMass_ = 0;
  bool first_ = true;
};

// Serves one Run. It holds references to the callback and the result, so both must outlive it, and
// the counts gathered before a failure stay in the result.
class Converter {
 public:
  Converter(const std::function<bool(std::string_view)>& write, DataFileConversion& result,
            std::string* error)
      : write_(write), result_(result), error_(error) {}

  bool Run(std::istream& in) {
    std::string line;
    while (std::getline(in, line)) {
      ++lineNumber_;
      // getline reports the end of the stream along with a line only when that line has no line
      // feed. Such a sample line may be cut short, so Take skips it even if it would parse.
      const bool complete = !in.eof();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!Take(line, complete)) return false;
    }
    // getline stops both at the end and on a read error; only bad() tells them apart.
    if (in.bad()) return Fail("the data file could not be read to its end");
    if (!header_.empty()) Skip(headerLine_, headerLines_);  // the file ends inside a header
    if (result_.headers == 0) return Fail("not a data file: it has no configuration header");
    return Flush();
  }

 private:
  bool Fail(std::string text) {
    if (error_) *error_ = std::move(text);
    return false;
  }

  // Calls come in file order, so the first one holds the lowest line number.
  void Skip(std::uint64_t at, std::uint64_t count = 1) {
    if (result_.skipped == 0) result_.firstSkipped = at;
    result_.skipped += count;
  }

  bool Take(const std::string& line, bool complete) {
    // While a header is open, each line belongs to it, whatever it looks like.
    if (!header_.empty() || line.rfind("<?xml", 0) == 0) return TakeHeaderLine(line);
    if (result_.headers == 0)
      return Fail("not a data file: it does not begin with a configuration header");
    DataFileLine sample;
    if (!complete || !ParseDataFileLine(line, sample)) {
      Skip(lineNumber_);
      return true;
    }
    // Counted before the row is written, so sweep numbers start at 1; they run on across later
    // headers.
    if (sweeps_.NewSweep(sample.massValue)) ++result_.sweeps;
    out_ += sample.timeLocal;
    out_ += platform::Format(",%llu,", static_cast<unsigned long long>(result_.sweeps));
    out_ += sample.mass;
    out_ += ',';
    out_ += sample.value;
    out_ += '\n';
    ++result_.rows;
    // Rows are handed on in blocks of about 64 KiB; Run flushes the rest.
    return out_.size() < kFlushBytes || Flush();
  }

  bool TakeHeaderLine(const std::string& line) {
    if (header_.empty()) headerLine_ = lineNumber_;
    header_ += line;
    header_ += '\n';
    ++headerLines_;
    if (line.find("</ConfigurationData>") == std::string::npos) {
      // The limit keeps a file without an end tag from being collected in memory as a whole.
      if (header_.size() <= kMaxHeaderBytes) return true;
      return Fail(platform::Format("the configuration header at line %llu does not end",
                                   static_cast<unsigned long long>(headerLine_)));
    }
    config::SensorConfiguration header;
    config::ConfigurationReader reader(header, true);
    if (!reader.Parse(header_)) {
      return Fail(
          platform::Format("the configuration header at line %llu does not read: %s (its line %d)",
                           static_cast<unsigned long long>(headerLine_), reader.ErrorText().c_str(),
                           reader.ErrorLine()));
    }
    // An empty header_ is what sends the next line back to the samples. headerLine_ is kept, since
    // TakeHeader still names it in its messages.
    header_.clear();
    headerLines_ = 0;
    return TakeHeader(header);
  }

  bool TakeHeader(const config::SensorConfiguration& header) {
    const std::string unit = ValueUnitOf(header);
    const auto at = static_cast<unsigned long long>(headerLine_);
    if (unit.empty()) {
      return Fail(
          platform::Format("the configuration header at line %llu names no known "
                           "PressureUnits (\"%s\")",
                           at, header.operatingParameters.PressureUnits.c_str()));
    }
    if (result_.headers > 0 && unit != result_.unit) {
      return Fail(
          platform::Format("the values change from %s to %s at line %llu; one table holds one unit",
                           result_.unit.c_str(), unit.c_str(), at));
    }
    // The column line is written for the first header only, since later ones have just been found
    // to have the same unit.
    if (result_.headers++ == 0) {
      result_.unit = unit;
      out_ += "time_local,sweep,mass_amu,value_" + unit + "\n";
    }
    // The first sample after a header starts a new sweep, even if the previous one was incomplete.
    sweeps_.Begin(header);
    return true;
  }

  bool Flush() {
    if (!out_.empty() && !write_(out_)) return Fail("the table could not be written");
    out_.clear();
    return true;
  }

  const std::function<bool(std::string_view)>& write_;
  DataFileConversion& result_;
  std::string* error_;
  std::string out_;
  std::string header_;  // the header being read, while one is
  std::uint64_t headerLine_ = 0, headerLines_ = 0, lineNumber_ = 0;
  SweepCounter sweeps_;
};

}  // namespace

bool ParseDataFileLine(std::string_view text, DataFileLine& line) {
  // stamp ", " mass "," value "," and nothing after the last comma
  const auto first = text.find(',');
  if (first == std::string_view::npos) return false;
  const auto second = text.find(',', first + 1);
  if (second == std::string_view::npos) return false;
  const auto third = text.find(',', second + 1);
  if (third == std::string_view::npos || third + 1 != text.size()) return false;
  const std::string_view mass = Trim(text.substr(first + 1, second - first - 1));
  const std::string_view value = Trim(text.substr(second + 1, third - second - 1));
  // Filled separately and moved at the end, so line is untouched when the text is refused. Mass
  // and value keep their original digits; massValue serves the sweep detection.
  DataFileLine parsed;
  if (!IsoStamp(text.substr(0, first), parsed.timeLocal) || !IsNumber(mass, &parsed.massValue) ||
      !IsNumber(value, nullptr))
    return false;
  parsed.mass.assign(mass);
  parsed.value.assign(value);
  line = std::move(parsed);
  return true;
}

// An empty result means an unknown unit, which TakeHeader reports as an error.
std::string ValueUnitOf(const config::SensorConfiguration& header) {
  const std::string& units = header.operatingParameters.PressureUnits;
  if (units == "Torr") return "Torr";
  if (units == "Pascal") return "Pa";
  // "User cal" leaves the ion currents in amperes.
  if (units == "Ion current" || units == "User cal") return "A";
  return {};
}

bool ConvertDataFile(std::istream& in, const std::function<bool(std::string_view)>& write,
                     DataFileConversion& result, std::string* error) {
  // Cleared first because Converter only adds to the counts and takes headers == 0 to mean that no
  // header has been read.
  result = {};
  return Converter(write, result, error).Run(in);
}

}  // namespace ostrimo::data
