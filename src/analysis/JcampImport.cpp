// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/JcampImport.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/Format.h"

namespace ostrimo::analysis {

using platform::Format;

namespace {

// Turns the text of a JCAMP-DX spectrum into a GasEntry. ParseJcamp feeds a Reader line by line;
// Line sends "##" lines to Label and the lines of an open table to Data, which pairs the numbers
// and gives each pair to Point to collect in spectrum. The Reader carries the open table, a
// waiting x and the labels from line to line, so lines must come in file order. The first error
// ends the reading. The spectrum is then scaled to 100 and judged by EntryProblem.
enum class Table { None, Peaks, Profile };

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  // Text of blanks only gives an empty string; past this test find_last_not_of is sure to find
  // something. The '\r' in the set removes the rest of a CRLF line end.
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// A label's name as JCAMP compares them: upper case without blanks, dashes, slashes, underscores.
std::string LabelKey(const std::string& label) {
  // "Peak Table" and "PEAK_TABLE" both become "PEAKTABLE".
  std::string key;
  for (const char c : Upper(label)) {
    if (!std::strchr(" -/_", c)) key += c;
  }
  return key;
}

// A method that returns false has set error through Fail, and ParseJcamp relies on that to tell a
// refusal from the end of the text.
struct Reader {
  std::string fileName;
  int line = 0;
  std::string error;
  std::map<std::string, std::string> labels;  // first value of each label
  Table table = Table::None;
  bool tableDone = false;
  std::map<int, double> spectrum;  // whole mass -> intensity (before the factors)
  std::size_t points = 0;
  double pendingX = NAN;  // an x whose y is on the next line

  bool Fail(const std::string& what) {
    error = Format("%s:%d: %s", fileName.c_str(), line, what.c_str());
    return false;
  }

  bool Label(const std::string& text) {
    const auto eq = text.find('=');
    if (eq == std::string::npos) return Fail("a label line needs '='");
    const std::string key = LabelKey(text.substr(2, eq - 2));
    const std::string value = Trimmed(text.substr(eq + 1));
    // A table has no end mark of its own: the next label line, "##END=" included, closes it.
    if (table != Table::None) {
      if (!std::isnan(pendingX)) return Fail("the data end with an x without its y");
      table = Table::None;
      tableDone = true;
    }
    if (key == "END") return true;
    if (key == "BLOCKS" || key == "NTUPLES") return Fail("files with several blocks are not read");
    if (key == "PEAKTABLE" || key == "XYDATA") {
      if (tableDone) return Fail("a second data table is not read");
      // LabelKey lets "(xy .. xy)" pass as well, since it drops blanks and case.
      if (LabelKey(value) != "(XY..XY)")
        return Fail(
            Format("only the (XY..XY) form of %s is read, not %s", key.c_str(), value.c_str()));
      table = key == "PEAKTABLE" ? Table::Peaks : Table::Profile;
      return true;
    }
    // emplace keeps the first value when a label comes again.
    labels.emplace(key, value.substr(0, kMaxTextLength));
    return true;
  }

  bool Point(double x, double y) {
    // Counted before any filter, so points passed over below use up the limit too.
    if (++points > kMaxJcampPoints) return Fail(Format("more than %zu points", kMaxJcampPoints));
    // Looked up for each point and applied before rounding, so the factor labels have to stand
    // ahead of the table to take effect.
    const double factorX = Factor("XFACTOR"), factorY = Factor("YFACTOR");
    const double mass = x * factorX, intensity = y * factorY;
    if (!std::isfinite(mass) || !std::isfinite(intensity)) return Fail("a value is out of range");
    const long rounded = std::lround(mass);
    if (rounded < 1 || rounded > kMaxFragmentMass) {
      // A profile may begin below mass 1 (the baseline); a peak table names real peaks.
      if (table == Table::Profile && rounded < 1) return true;
      return Fail(Format("mass %g is outside 1 to %d", mass, kMaxFragmentMass));
    }
    // A profile's baseline may dip below zero; such points are passed over.
    if (intensity < 0) return table == Table::Profile ? true : Fail("a peak is negative");
    // A new slot starts at 0, which suits both the sum and the maximum. Values 10 at 27.9 and 40
    // at 28.1 both go to mass 28: a peak table gives 50, a profile 40.
    double& slot = spectrum[static_cast<int>(rounded)];
    slot = table == Table::Peaks ? slot + intensity : std::max(slot, intensity);
    return true;
  }

  // A missing factor counts as 1. An unreadable or zero one gives NAN, which makes the product in
  // Point non-finite and so refuses the file.
  double Factor(const char* key) const {
    const auto it = labels.find(key);
    if (it == labels.end()) return 1;
    const auto v = platform::ParseDouble(it->second);
    return v && std::isfinite(*v) && *v != 0 ? *v : NAN;
  }

  bool Data(const std::string& text) {
    std::string numbers = text;
    // Commas separate numbers and are not decimal signs: "28,100; 14,7" gives the pairs 28/100 and
    // 14/7.
    std::replace_if(
        numbers.begin(), numbers.end(), [](char c) { return c == ',' || c == ';' || c == '\t'; },
        ' ');
    std::size_t i = 0;
    while (i < numbers.size()) {
      if (numbers[i] == ' ') {
        ++i;
        continue;
      }
      const std::size_t end = std::min(numbers.find(' ', i), numbers.size());
      const auto v = platform::ParseDouble(numbers.substr(i, end - i));
      if (!v || !std::isfinite(*v))
        return Fail(Format("\"%s\" is not a number (compressed data are not read)",
                           numbers.substr(i, std::min<std::size_t>(end - i, 40)).c_str()));
      i = end;
      // NAN can mark "no x waiting" because non-finite numbers were refused just above. The mark
      // outlives the call, so a pair may be split over two lines.
      if (std::isnan(pendingX)) {
        pendingX = *v;
      } else {
        const double x = pendingX;
        pendingX = NAN;
        if (!Point(x, *v)) return false;
      }
    }
    return true;
  }

  bool Line(std::string text) {
    ++line;
    // Cut before the line is sorted into label or data, so a "$$" remark is dropped from both.
    if (const auto comment = text.find("$$"); comment != std::string::npos) text.resize(comment);
    text = Trimmed(text);
    if (text.empty()) return true;
    if (std::any_of(text.begin(), text.end(), [](char c) { return c == '\0'; }))
      return Fail("the file holds a NUL byte: not a text file");
    if (text.rfind("##", 0) == 0) return Label(text);
    if (table == Table::None) return true;  // the text of a multi-line label
    return Data(text);
  }
};

// Cuts first, then replaces byte by byte: "N2/O2" becomes "N2_O2". A blank title gives an empty
// name, which EntryProblem refuses.
std::string NameFromTitle(const std::string& title) {
  std::string name;
  for (const char c : title.substr(0, kMaxNameLength)) {
    const bool allowed = std::isalnum(static_cast<unsigned char>(c)) ||
                         std::string_view("+-_.,()[] ").find(c) != std::string_view::npos;
    name += allowed ? c : '_';
  }
  return Trimmed(name);
}

}  // namespace

bool ParseJcamp(const std::string& text, const std::string& fileName, const std::string& name,
                const GasLibrary& library, GasEntry* entry, std::string* error) {
  if (text.size() > static_cast<std::size_t>(kMaxLibraryBytes)) {
    *error = Format("%s:1: the file is larger than 4 MiB", fileName.c_str());
    return false;
  }
  Reader r;
  r.fileName = fileName;
  std::size_t start = 0;
  while (start < text.size() && r.error.empty()) {
    std::size_t end = text.find('\n', start);
    // The last line may lack a line break.
    if (end == std::string::npos) end = text.size();
    if (!r.Line(text.substr(start, end - start))) break;
    start = end + 1;
  }
  // Catches a table that runs to the end of the text, where no label closes it. Each check here
  // first asks for an empty error, so the earliest message is kept.
  if (r.error.empty() && !std::isnan(r.pendingX)) r.Fail("the data end with an x without its y");
  if (r.error.empty() && !r.labels.count("TITLE")) r.Fail("not a JCAMP-DX file: no ##TITLE=");
  if (r.error.empty() && r.spectrum.empty())
    r.Fail("no ##PEAK TABLE=(XY..XY) or ##XYDATA=(XY..XY) with a point from mass 1");
  if (!r.error.empty()) {
    *error = r.error;
    return false;
  }
  GasEntry e;
  e.name = name.empty() ? NameFromTitle(r.labels["TITLE"]) : name;
  const GasEntry* known = library.Find(e.name);
  e.title = known ? known->title : r.labels["TITLE"];
  e.sensitivity = known ? known->sensitivity : 1.0;
  e.source = Format("imported from %s",
                    QFileInfo(QString::fromStdString(fileName)).fileName().toStdString().c_str());
  for (const char* key : {"ORIGIN", "OWNER"}) {
    if (!r.labels[key].empty()) e.source += Format("; %s %s", key, r.labels[key].c_str());
  }
  // Label values may each be as long as the limit, so the joined text can exceed it and
  // EntryProblem would refuse the entry.
  e.source = e.source.substr(0, kMaxTextLength);
  double top = 0;
  for (const auto& [mass, v] : r.spectrum) top = std::max(top, v);
  // The map runs in ascending mass, so the pattern comes out sorted. If all values are 0 it stays
  // empty and EntryProblem refuses it.
  for (const auto& [mass, v] : r.spectrum) {
    if (top > 0 && v > 0) e.pattern.push_back({mass, v * 100.0 / top});
  }
  if (const std::string why = EntryProblem(e); !why.empty()) {
    *error = Format("%s: cannot import: %s", fileName.c_str(), why.c_str());
    return false;
  }
  *entry = std::move(e);
  return true;
}

bool ImportJcampFile(const std::string& path, const std::string& name, const GasLibrary& library,
                     GasEntry* entry, std::string* error) {
  QFile file(QString::fromStdString(path));
  if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) {
    *error = Format("%s: cannot be read (not a regular file, or no permission)", path.c_str());
    return false;
  }
  // Reading one byte beyond the limit lets ParseJcamp notice a file that is too large instead of
  // importing its cut-off beginning.
  const QByteArray bytes = file.read(kMaxLibraryBytes + 1);
  return ParseJcamp(bytes.toStdString(), path, name, library, entry, error);
}

}  // namespace ostrimo::analysis
