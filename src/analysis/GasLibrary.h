// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The gas library: per gas its fragment pattern (relative intensities at integer masses, the
// strongest 100) and its ionisation probability relative to nitrogen, read from a commented XML
// file (format in docs/gas-library.md and in the shipped file's header). The shipped library
// and the user's own are merged, the user's entries winning by name. Plain values, any thread.

#include <map>
#include <string>
#include <vector>

namespace ostrimo::analysis {

struct Fragment {
  int mass = 0;          // amu
  double intensity = 0;  // relative to the strongest fragment (100)
};

struct GasEntry {
  std::string name;               // unique key, e.g. "N2"
  std::string title;              // readable name, e.g. "Nitrogen"
  double sensitivity = 1;         // ionisation probability relative to N2
  std::vector<Fragment> pattern;  // ascending masses, strongest 100
  std::string source;             // where the values come from
  bool enabled = true;            // offered to the fit when no gases are chosen
  std::string learned;            // date a sweep gave the pattern (empty for tabulated entries)
  std::string serial;             // instrument serial of a learned pattern
  std::string file;               // file and line the entry was read from (for messages)
  int line = 0;

  // The intensity at mass, 0 when the pattern has no fragment there.
  double IntensityAt(int mass) const;
  double IntensitySum() const;
};

// The limits a library file must keep; anything beyond is refused, never trusted.
inline constexpr int kMaxFragmentMass = 1000;
inline constexpr std::size_t kMaxGases = 2000;
inline constexpr std::size_t kMaxNameLength = 64;
inline constexpr std::size_t kMaxTextLength = 1000;
inline constexpr long long kMaxLibraryBytes = 4 * 1024 * 1024;
inline constexpr double kMaxSensitivity = 1000;

struct GasLibrary {
  std::vector<GasEntry> gases;
  // One line per refused entry or file: "FILE:LINE: what is wrong".
  std::vector<std::string> problems;

  const GasEntry* Find(const std::string& name) const;
  // Adds or replaces (by name) an entry.
  void Put(GasEntry entry);
};

// Reads a library text; entries that break a rule are left out with a problem naming file and
// line. A text that is not well-formed XML gives no entries and one problem.
GasLibrary ParseGasLibrary(const std::string& text, const std::string& fileName);
// Reads a library file; a missing file is an empty library without problems.
GasLibrary ReadGasLibraryFile(const std::string& path);
// The library as a file text, readable by ParseGasLibrary.
std::string GasLibraryText(const std::vector<GasEntry>& gases);

// The shipped library laid over by the user's: the user's entries win by name.
GasLibrary MergeGasLibraries(GasLibrary shipped, const GasLibrary& user);

// Where the libraries live: the user's file under the user's data folder
// ($XDG_DATA_HOME/ostrimo/gases.xml), the shipped one in the system data folders
// (share/ostrimo/gases.xml) or, when none is installed, the copy built into the program.
std::string UserGasLibraryPath();
std::string ShippedGasLibraryPath();
// Both, merged.
GasLibrary LoadGasLibrary();

// Adds or replaces entries of the user's library file, written as a whole new file. Refused
// (false, *error) when the user's file has problems of its own: rewriting it would lose them.
bool StoreInUserLibrary(const std::vector<GasEntry>& entries, std::string* error,
                        const std::string& path = UserGasLibraryPath());

// Checks an entry made in code (learned, imported) as a file's entry would be checked; "" when
// it is good.
std::string EntryProblem(const GasEntry& entry);

}  // namespace ostrimo::analysis
