// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/GasLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "platform/Format.h"
#include "platform/OutputFile.h"

namespace ostrimo::analysis {

using platform::Format;

namespace {

// Reads, checks, merges and writes gas libraries kept as XML. On the way in, ParseGasLibrary hands
// each <gas> element to ReadGas, which parses the peaks, scales them and lets EntryProblem judge
// the result; a refused entry becomes a line in problems while the good ones stay. LoadGasLibrary
// lays the user's file over the shipped one. On the way out, StoreInUserLibrary checks the new
// entries, reads the user's file again, puts them in and replaces the file with GasLibraryText.
constexpr const char* kRoot = "gaslibrary";
constexpr const char* kLibraryName = "ostrimo/gases.xml";
constexpr const char* kBuiltIn = ":/analysis/gases.xml";

// Refuses control characters except tab, so a line break fails too. The cast keeps UTF-8 bytes
// from 0x80 up from counting as negative and thus as control characters.
bool PlainText(const std::string& text) {
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t'; });
}

// The cast is needed because std::isalnum is undefined for negative char values.
bool NameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("+-_.,()[] ").find(c) != std::string_view::npos;
}

// "M:I M:I ..." into fragments; "" or why not.
std::string ParsePeaks(const std::string& text, std::vector<Fragment>& out) {
  std::set<int> seen;
  std::size_t i = 0;
  while (i < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    // The last token has no blank after it; find_first_of then gives npos and min turns that into
    // the end of the text.
    const std::size_t end = std::min(text.find_first_of(" \t\r\n", i), text.size());
    const std::string token = text.substr(i, end - i);
    i = end;
    // For "28:100" the mass is 28 and the intensity 100. Only the first colon splits, so a second
    // one ends up in the intensity text.
    const std::size_t colon = token.find(':');
    if (colon == std::string::npos) return "peak \"" + token + "\" is not MASS:INTENSITY";
    const auto mass = platform::ParseInteger(token.substr(0, colon));
    const auto intensity = platform::ParseDouble(token.substr(colon + 1));
    // The range is checked before the casts to int below, so these cannot cut off a large number.
    if (!mass || *mass < 1 || *mass > kMaxFragmentMass)
      return Format("peak \"%s\": the mass must be a whole number from 1 to %d", token.c_str(),
                    kMaxFragmentMass);
    if (!intensity || !std::isfinite(*intensity) || *intensity < 0 || *intensity > 1e12)
      return "peak \"" + token + "\": the intensity must be a number from 0";
    if (!seen.insert(static_cast<int>(*mass)).second)
      return Format("mass %lld appears twice", *mass);
    if (out.size() >= kMaxFragmentMass) return "too many peaks";
    out.push_back({static_cast<int>(*mass), *intensity});
  }
  return {};
}

// Sorted by mass and scaled so that the strongest fragment is 100.
void Normalise(std::vector<Fragment>& pattern) {
  // "28:50 14:5" becomes 14:10, 28:100.
  std::sort(pattern.begin(), pattern.end(),
            [](const Fragment& a, const Fragment& b) { return a.mass < b.mass; });
  double top = 0;
  for (const Fragment& f : pattern) top = std::max(top, f.intensity);
  // A pattern of zeros stays as it is, which avoids dividing by zero; EntryProblem refuses it
  // afterwards.
  if (top <= 0) return;
  for (Fragment& f : pattern) f.intensity = f.intensity * 100.0 / top;
}

std::string Attribute(const QXmlStreamAttributes& a, const char* name) {
  return a.value(QLatin1String(name)).toString().toStdString();
}

// One <gas> element into entry; "" or why it is refused.
std::string ReadGas(const QXmlStreamAttributes& a, GasEntry& entry) {
  for (const auto& attribute : a) {
    // An unlisted attribute refuses the whole entry, so a misspelt optional one such as "enable"
    // is reported instead of quietly falling back to its default. A new attribute must be added
    // here as well as read below.
    static const std::set<QString> known = {"name",   "title",   "sensitivity", "peaks",
                                            "source", "enabled", "learned",     "serial"};
    if (!known.count(attribute.name().toString()))
      return "unknown attribute \"" + attribute.name().toString().toStdString() + "\"";
  }
  // Presence is tested apart from the value because Attribute gives an empty string for a missing
  // attribute too.
  if (!a.hasAttribute("name")) return "a gas needs a name";
  if (!a.hasAttribute("sensitivity")) return "a gas needs a sensitivity";
  if (!a.hasAttribute("peaks")) return "a gas needs peaks";
  // Set ahead of the checks that follow, so that the caller can name the gas in its message even
  // when the entry is refused.
  entry.name = Attribute(a, "name");
  entry.title = Attribute(a, "title");
  entry.source = Attribute(a, "source");
  entry.learned = Attribute(a, "learned");
  entry.serial = Attribute(a, "serial");
  const std::string enabled = Attribute(a, "enabled");
  if (!enabled.empty() && enabled != "0" && enabled != "1") return "enabled must be 0 or 1";
  // A missing or empty attribute counts as enabled; only "0" switches the gas off.
  entry.enabled = enabled != "0";
  const auto s = platform::ParseDouble(Attribute(a, "sensitivity"));
  if (!s) return "the sensitivity is not a number";
  entry.sensitivity = *s;
  if (const std::string why = ParsePeaks(Attribute(a, "peaks"), entry.pattern); !why.empty())
    return why;
  // Scaling comes before EntryProblem, so the limits are applied to the values that will be used.
  Normalise(entry.pattern);
  return EntryProblem(entry);
}

// Replaces <, >, & and the double quote by entities, so that the text can stand inside a
// double-quoted attribute.
std::string Escaped(const std::string& text) {
  return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

}  // namespace

double GasEntry::IntensityAt(int mass) const {
  for (const Fragment& f : pattern) {
    if (f.mass == mass) return f.intensity;
  }
  return 0;
}

double GasEntry::IntensitySum() const {
  double sum = 0;
  for (const Fragment& f : pattern) sum += f.intensity;
  return sum;
}

// The pointer leads into gases: adding an entry may move the vector's storage and leave it
// dangling.
const GasEntry* GasLibrary::Find(const std::string& name) const {
  for (const GasEntry& g : gases) {
    if (g.name == name) return &g;
  }
  return nullptr;
}

// A replaced entry keeps its place in the list; a new name goes to the end.
void GasLibrary::Put(GasEntry entry) {
  for (GasEntry& g : gases) {
    if (g.name == entry.name) {
      g = std::move(entry);
      return;
    }
  }
  gases.push_back(std::move(entry));
}

// Gives the first broken rule only. Parsed, learned and imported entries all pass through here,
// and StoreInUserLibrary asks again before writing, so a limit changed here applies to all of
// them.
std::string EntryProblem(const GasEntry& e) {
  if (e.name.empty() || e.name.size() > kMaxNameLength)
    return Format("the name must have 1 to %zu characters", kMaxNameLength);
  if (!std::all_of(e.name.begin(), e.name.end(), NameCharacter))
    return "the name may hold letters, digits, spaces and + - _ . , ( ) [ ] only";
  for (const std::string* t : {&e.title, &e.source, &e.learned, &e.serial}) {
    if (t->size() > kMaxTextLength || !PlainText(*t))
      return Format("texts must be single lines of at most %zu characters", kMaxTextLength);
  }
  if (!std::isfinite(e.sensitivity) || e.sensitivity <= 0 || e.sensitivity > kMaxSensitivity)
    return Format("the sensitivity must be above 0 and at most %g", kMaxSensitivity);
  if (e.pattern.empty()) return "a gas needs at least one peak";
  if (std::none_of(e.pattern.begin(), e.pattern.end(),
                   [](const Fragment& f) { return f.intensity > 0; }))
    return "at least one peak must have an intensity above 0";
  for (const Fragment& f : e.pattern) {
    if (f.mass < 1 || f.mass > kMaxFragmentMass || !std::isfinite(f.intensity) || f.intensity < 0)
      return "a peak is out of range";
  }
  return {};
}

GasLibrary ParseGasLibrary(const std::string& text, const std::string& fileName) {
  GasLibrary library;
  auto problem = [&](qint64 line, const std::string& what) {
    library.problems.push_back(Format("%s:%lld: %s", fileName.c_str(), line, what.c_str()));
  };
  if (static_cast<long long>(text.size()) > kMaxLibraryBytes) {
    problem(1, Format("the file is larger than %lld bytes", kMaxLibraryBytes));
    return library;
  }
  QXmlStreamReader xml(QByteArray::fromStdString(text));
  std::set<std::string> names;
  bool rootSeen = false;
  while (!xml.atEnd()) {
    const auto token = xml.readNext();
    // Raising an error, rather than only leaving the loop, makes the hasError branch below drop
    // the whole text.
    if (token == QXmlStreamReader::DTD) {
      xml.raiseError("document type declarations are not accepted");
      break;
    }
    if (token != QXmlStreamReader::StartElement) continue;
    // Taken before skipCurrentElement moves the reader on, so the message points to this element.
    const qint64 line = xml.lineNumber();
    if (!rootSeen) {
      rootSeen = true;
      if (xml.name() != QLatin1String(kRoot)) {
        xml.raiseError(QString("the root element must be <%1>").arg(kRoot));
        break;
      }
      // Going on without skipping steps into the root, whose children the next rounds see.
      continue;
    }
    if (xml.name() != QLatin1String("gas")) {
      problem(line, "unknown element <" + xml.name().toString().toStdString() + ">, left out");
      // Skips nested elements too, so a <gas> inside an unknown element is not read.
      xml.skipCurrentElement();
      continue;
    }
    GasEntry entry;
    entry.file = fileName;
    entry.line = static_cast<int>(line);
    const std::string why = ReadGas(xml.attributes(), entry);
    // Must follow ReadGas, since the attributes belong to the start tag the reader is standing on.
    xml.skipCurrentElement();
    // The name is recorded only for an entry that passed ReadGas, so a refused gas does not block
    // a later good one of the same name. Among good ones the first wins here, whereas Put lets the
    // last win.
    if (!why.empty()) {
      problem(line, "gas \"" + entry.name + "\" left out: " + why);
    } else if (!names.insert(entry.name).second) {
      problem(line, "gas \"" + entry.name + "\" left out: the name is used above");
    } else if (library.gases.size() >= kMaxGases) {
      problem(line, Format("more than %zu gases; the rest is left out", kMaxGases));
      // No XML error is raised, so the gases read so far are kept.
      break;
    } else {
      library.gases.push_back(std::move(entry));
    }
  }
  // Covers malformed XML as well as the errors raised above. Entries read before the error are
  // dropped, so a damaged file does not pass for a shorter library.
  if (xml.hasError()) {
    library.gases.clear();
    problem(xml.lineNumber(),
            "not a gas library, nothing read from it: " + xml.errorString().toStdString());
  } else if (!rootSeen) {
    problem(1, "not a gas library: no <gaslibrary> element");
  }
  return library;
}

GasLibrary ReadGasLibraryFile(const std::string& path) {
  QFile file(QString::fromStdString(path));
  // Without a problem line, StoreInUserLibrary can go on and create the user's first file.
  if (!file.exists()) return {};
  GasLibrary library;
  if (!QFileInfo(file).isFile()) {
    library.problems.push_back(path + ":1: not a regular file, left out");
    return library;
  }
  if (file.size() > kMaxLibraryBytes || !file.open(QIODevice::ReadOnly)) {
    library.problems.push_back(path + ":1: cannot be read (or larger than 4 MiB), left out");
    return library;
  }
  // One byte more than the limit is asked for, so a file that grew after the size check is still
  // refused by ParseGasLibrary.
  return ParseGasLibrary(file.read(kMaxLibraryBytes + 1).toStdString(), path);
}

std::string GasLibraryText(const std::vector<GasEntry>& gases) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- Ostrimo gas library: one <gas> per gas; see the shipped gases.xml for the format.\n"
      "     Entries here win over the shipped ones of the same name. -->\n"
      "<gaslibrary version=\"1\">\n";
  // Attributes left out are those whose absence ReadGas reads back as the same value: an empty
  // text, or enabled. The file and line of an entry are not written.
  for (const GasEntry& g : gases) {
    std::string peaks;
    for (const Fragment& f : g.pattern) {
      if (!peaks.empty()) peaks += ' ';
      // Four significant digits are kept: 7.23456 at mass 14 is written as "14:7.235".
      peaks += Format("%d:%.4g", f.mass, f.intensity);
    }
    text += Format("  <gas name=\"%s\"", Escaped(g.name).c_str());
    if (!g.title.empty()) text += Format(" title=\"%s\"", Escaped(g.title).c_str());
    text += Format(" sensitivity=\"%.6g\"", g.sensitivity);
    if (!g.enabled) text += " enabled=\"0\"";
    if (!g.learned.empty()) text += Format(" learned=\"%s\"", Escaped(g.learned).c_str());
    if (!g.serial.empty()) text += Format(" serial=\"%s\"", Escaped(g.serial).c_str());
    text += Format("\n       peaks=\"%s\"\n       source=\"%s\"/>\n", peaks.c_str(),
                   Escaped(g.source).c_str());
  }
  return text + "</gaslibrary>\n";
}

// An entry is replaced whole, not field by field: a user entry without a title hides the shipped
// title. The shipped order stays, and gases only the user has follow at the end.
GasLibrary MergeGasLibraries(GasLibrary shipped, const GasLibrary& user) {
  for (const GasEntry& g : user.gases) shipped.Put(g);
  shipped.problems.insert(shipped.problems.end(), user.problems.begin(), user.problems.end());
  return shipped;
}

std::string UserGasLibraryPath() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return QDir(folder).filePath(kLibraryName).toStdString();
}

std::string ShippedGasLibraryPath() {
  const QString user = QString::fromStdString(UserGasLibraryPath());
  for (const QString& path :
       QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, kLibraryName)) {
    // locateAll also searches the user's data folder. Without this test the user's file could be
    // taken for the shipped one and hide the installed or built-in library.
    if (QFileInfo(path).absoluteFilePath() != QFileInfo(user).absoluteFilePath())
      return path.toStdString();
  }
  return kBuiltIn;
}

GasLibrary LoadGasLibrary() {
  return MergeGasLibraries(ReadGasLibraryFile(ShippedGasLibraryPath()),
                           ReadGasLibraryFile(UserGasLibraryPath()));
}

bool StoreInUserLibrary(const std::vector<GasEntry>& entries, std::string* error,
                        const std::string& path) {
  // All entries are checked before the file is touched, so one bad entry means none is stored.
  for (const GasEntry& e : entries) {
    if (const std::string why = EntryProblem(e); !why.empty()) {
      *error = "gas \"" + e.name + "\" not stored: " + why;
      return false;
    }
  }
  GasLibrary user = ReadGasLibraryFile(path);
  if (!user.problems.empty()) {
    *error = "the user's gas library has problems; mend it first, nothing was stored:\n" +
             user.problems.front();
    return false;
  }
  // Entries already in the file stay unless one here has the same name; of two given with the same
  // name, the later wins.
  for (const GasEntry& e : entries) user.Put(e);
  // The folder may not exist before the first store.
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
  const std::string text = GasLibraryText(user.gases);
  return platform::WriteReplacing(
      path,
      [&text](QIODevice& out) {
        // A short write counts as a failure.
        return out.write(text.data(), static_cast<qint64>(text.size())) ==
               static_cast<qint64>(text.size());
      },
      error);
}

}  // namespace ostrimo::analysis
