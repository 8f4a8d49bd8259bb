// SPDX-License-Identifier: GPL-3.0-or-later
// The gas library file: the shipped library, the user's entries winning by name, the store of
// learned entries, and a table of hostile files refused with their file and line.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "analysis/GasLibrary.h"

namespace ostrimo::analysis {
namespace {

std::string Wrapped(const std::string& gases) {
  return "<?xml version=\"1.0\"?>\n<gaslibrary version=\"1\">\n" + gases + "</gaslibrary>\n";
}

// The fatal assertion needs a void function and leaves only this helper, not the test that called
// it. The parent directories are made first because a fresh temporary home has none. The file
// closes when `f` goes out of scope, so the text is on disk before the caller reads it.
void WriteFile(const QString& path, const std::string& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text.data(), static_cast<qint64>(text.size()));
}

// The messages that call front() are evaluated only when the assertion fails, so an empty problem
// list is never indexed.
TEST(GasLibrary, ShippedLibraryHasTheCommonGasesEachWithItsSource) {
  const GasLibrary library = ReadGasLibraryFile(":/analysis/gases.xml");
  ASSERT_TRUE(library.problems.empty()) << library.problems.front();
  EXPECT_GE(library.gases.size(), 25u);
  for (const char* name :
       {"H2", "He", "CH4", "H2O", "NH3", "Ne", "N2", "CO", "C2H6", "O2", "Ar", "CO2", "N2O",
        "Acetone", "Methanol", "Ethanol", "Isopropanol", "Pump oil", "C3H8"})
    EXPECT_NE(library.Find(name), nullptr) << name;
  for (const GasEntry& g : library.gases) {
    // An entry's source text has to mention the sensitivity as well, not just where the pattern
    // comes from.
    EXPECT_NE(g.source.find("sensitivity"), std::string::npos) << g.name;
    // Patterns are held on a scale where the strongest peak is exactly 100. The iterator may be
    // dereferenced because the parser refuses a gas without peaks.
    EXPECT_DOUBLE_EQ(std::max_element(g.pattern.begin(), g.pattern.end(),
                                      [](auto& a, auto& b) { return a.intensity < b.intensity; })
                         ->intensity,
                     100.0)
        << g.name;
  }
  // Sensitivities are relative to nitrogen, so its own must be 1.
  EXPECT_DOUBLE_EQ(library.Find("N2")->sensitivity, 1.0);
}

// Runs against a temporary data home. XDG_DATA_HOME has to be set before the first call that looks
// up the user's library, and it holds for the whole process until it is unset at the end.
TEST(GasLibrary, UserEntriesWinByNameAndStoreKeepsTheRest) {
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.path().toUtf8());
  const QString userFile = home.filePath("ostrimo/gases.xml");
  EXPECT_EQ(UserGasLibraryPath(), userFile.toStdString());
  // One entry replaces a shipped gas and the other is new, so the merge is tested both ways. N2 is
  // given with 50 as its top: 5 at mass 14 must come back as 5 / 50 * 100 = 10.
  WriteFile(userFile, Wrapped("<gas name=\"N2\" sensitivity=\"0.9\" peaks=\"28:50 14:5\" "
                              "source=\"mine\"/>\n<gas name=\"Mine\" sensitivity=\"2\" "
                              "peaks=\"77:1\"/>\n"));
  GasLibrary merged = LoadGasLibrary();
  ASSERT_TRUE(merged.problems.empty()) << merged.problems.front();
  ASSERT_NE(merged.Find("N2"), nullptr);
  EXPECT_DOUBLE_EQ(merged.Find("N2")->sensitivity, 0.9);
  EXPECT_DOUBLE_EQ(merged.Find("N2")->IntensityAt(14), 10.0);  // scaled to 100 at 28
  EXPECT_NE(merged.Find("Mine"), nullptr);
  EXPECT_NE(merged.Find("Ar"), nullptr);

  // A copy, since Find gives a pointer into `merged`. Argon comes from the shipped library and is
  // not yet in the user's file, so storing it has to add an entry rather than replace one.
  GasEntry learned = *merged.Find("Ar");
  learned.name = "Ar";
  learned.sensitivity = 1.3;
  learned.learned = "2026-12-18";
  learned.serial = "4711";
  std::string error;
  ASSERT_TRUE(StoreInUserLibrary({learned}, &error)) << error;
  const GasLibrary user = ReadGasLibraryFile(userFile.toStdString());
  ASSERT_TRUE(user.problems.empty()) << user.problems.front();
  // N2 and Mine from before plus the stored argon. The other shipped gases must not be copied into
  // the user's file, or they would hide later changes to the shipped library.
  ASSERT_EQ(user.gases.size(), 3u);
  EXPECT_EQ(user.Find("Ar")->serial, "4711");
  EXPECT_EQ(user.Find("Ar")->learned, "2026-12-18");
  EXPECT_EQ(user.Find("Ar")->pattern.size(), learned.pattern.size());
  EXPECT_DOUBLE_EQ(user.Find("N2")->sensitivity, 0.9);

  // A user file with a bad entry is not rewritten: the entry would be lost.
  const std::string bad = Wrapped("<gas name=\"X\" sensitivity=\"-1\" peaks=\"2:1\"/>\n");
  WriteFile(userFile, bad);
  // The sensitivity of -1 makes the existing file unreadable in part, so the store has to fail
  // before it writes anything.
  EXPECT_FALSE(StoreInUserLibrary({learned}, &error));
  EXPECT_NE(error.find(userFile.toStdString() + ":3:"), std::string::npos) << error;
  QFile f(userFile);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Compared byte for byte, so even a rewrite with the same meaning would fail.
  EXPECT_EQ(f.readAll().toStdString(), bad);
  qunsetenv("XDG_DATA_HOME");
}

// The writer and the parser must agree on every field compared here. Two entries are changed first
// to cover values that the defaults would hide.
TEST(GasLibrary, WrittenTextReadsBackTheSame) {
  GasLibrary library = ReadGasLibraryFile(":/analysis/gases.xml");
  // A disabled gas must stay disabled; if the writer left the attribute out, the gas would
  // probably come back enabled.
  library.gases[0].enabled = false;
  // The quote, ampersand and angle brackets all have a meaning in XML, so the title survives only
  // if the writer escapes them.
  library.gases[1].title = "quotes \" & <angles>";
  const GasLibrary back = ParseGasLibrary(GasLibraryText(library.gases), "back.xml");
  ASSERT_TRUE(back.problems.empty()) << back.problems.front();
  ASSERT_EQ(back.gases.size(), library.gases.size());
  // Entries are compared by index, so their order has to survive too.
  for (std::size_t i = 0; i < back.gases.size(); ++i) {
    EXPECT_EQ(back.gases[i].name, library.gases[i].name);
    EXPECT_EQ(back.gases[i].title, library.gases[i].title);
    EXPECT_EQ(back.gases[i].enabled, library.gases[i].enabled);
    EXPECT_EQ(back.gases[i].source, library.gases[i].source);
    EXPECT_DOUBLE_EQ(back.gases[i].sensitivity, library.gases[i].sensitivity);
    ASSERT_EQ(back.gases[i].pattern.size(), library.gases[i].pattern.size());
    // The text may round intensities: a peak of 50 may come back between 49.95 and 50.05. The
    // sensitivity above gets no such allowance. The sizes were asserted equal, so `k` is valid in
    // both patterns.
    for (std::size_t k = 0; k < back.gases[i].pattern.size(); ++k)
      EXPECT_NEAR(back.gases[i].pattern[k].intensity, library.gases[i].pattern[k].intensity,
                  1e-3 * library.gases[i].pattern[k].intensity);
  }
}

// Each bad entry is on line 3 of its file; the good entry after it (line 4) stays.
TEST(GasLibrary, RefusesBadEntriesNamingFileAndLine) {
  // Each pair is an entry and a part of the message it must cause. Several sit just past a limit:
  // masses 0 and 1001, a name of 65 characters. 1e400 is too large for a double, and "1,5" has a
  // decimal comma. The character references become a real tab and line break before the name is
  // checked.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<gas sensitivity=\"1\" peaks=\"2:1\"/>", "needs a name"},
      {"<gas name=\"A\" peaks=\"2:1\"/>", "needs a sensitivity"},
      {"<gas name=\"A\" sensitivity=\"1\"/>", "needs peaks"},
      {"<gas name=\"A\" sensitivity=\"0\" peaks=\"2:1\"/>", "sensitivity"},
      {"<gas name=\"A\" sensitivity=\"nan\" peaks=\"2:1\"/>", "sensitivity"},
      {"<gas name=\"A\" sensitivity=\"1e400\" peaks=\"2:1\"/>", "sensitivity"},
      {"<gas name=\"A\" sensitivity=\"1,5\" peaks=\"2:1\"/>", "sensitivity"},
      {"<gas name=\"A\" sensitivity=\"1\" peaks=\"28\"/>", "MASS:INTENSITY"},
      {"<gas name=\"A\" sensitivity=\"1\" peaks=\"0:100\"/>", "mass"},
      {"<gas name=\"A\" sensitivity=\"1\" peaks=\"1001:100\"/>", "mass"},
      {"<gas name=\"A\" sensitivity=\"1\" peaks=\"2.5:100\"/>", "mass"},
      {"<gas name=\"A\" sensitivity=\"1\" peaks=\"2:-1\"/>", "intensity"},
      {"<gas name=\"A\" sensitivity=\"1\" peaks=\"2:inf\"/>", "intensity"},
      {"<gas name=\"A\" sensitivity=\"1\" peaks=\"2:1 2:3\"/>", "twice"},
      {"<gas name=\"A\" sensitivity=\"1\" peaks=\"2:0 3:0\"/>", "above 0"},
      {"<gas name=\"A\" sensitivity=\"1\" peaks=\"\"/>", "at least one peak"},
      {"<gas name=\"A&lt;\" sensitivity=\"1\" peaks=\"2:1\"/>", "letters"},
      {"<gas name=\"A&#9;B&#10;\" sensitivity=\"1\" peaks=\"2:1\"/>", "letters"},
      {"<gas name=\"" + std::string(65, 'x') + "\" sensitivity=\"1\" peaks=\"2:1\"/>", "1 to 64"},
      {"<gas name=\"A\" sensitivity=\"1\" peaks=\"2:1\" source=\"a&#10;b\"/>", "single lines"},
      {"<gas name=\"A\" sensitivity=\"1\" peaks=\"2:1\" enabled=\"yes\"/>", "enabled"},
      {"<gas name=\"A\" sensitivity=\"1\" peaks=\"2:1\" colour=\"red\"/>", "unknown attribute"},
      {"<gas name=\"Z\" sensitivity=\"1\" peaks=\"2:1\"/>", "used above"},
      {"<molecule name=\"A\"/>", "unknown element"},
  };
  for (const auto& [entry, expected] : cases) {
    SCOPED_TRACE(entry);
    // The duplicate case needs a first Z: it sits on line 3, the entry under test moves down.
    const bool duplicate = expected == "used above";
    const std::string text =
        "<?xml version=\"1.0\"?>\n<gaslibrary version=\"1\">\n" +
        (duplicate ? "<gas name=\"Z\" sensitivity=\"1\" peaks=\"2:1\"/>" : entry) + "\n" +
        (duplicate ? entry : "<gas name=\"Good\" sensitivity=\"1\" peaks=\"2:1\"/>") +
        "\n</gaslibrary>\n";
    const GasLibrary library = ParseGasLibrary(text, "lib.xml");
    ASSERT_EQ(library.problems.size(), 1u);
    // rfind with position 0 matches only at the start, so this tests the prefix: file name, then
    // line.
    EXPECT_EQ(library.problems[0].rfind(duplicate ? "lib.xml:4: " : "lib.xml:3: ", 0), 0u)
        << library.problems[0];
    EXPECT_NE(library.problems[0].find(expected), std::string::npos) << library.problems[0];
    // What remains is Good or, in the duplicate case, the first Z: the earlier entry wins and the
    // later one is refused.
    EXPECT_EQ(library.gases.size(), 1u);
  }
}

TEST(GasLibrary, HostileFilesGiveNoEntriesAndOneMessage) {
  // These fail as whole files. The unclosed one holds a valid gas before the break, and even that
  // must not be kept. The string with a zero byte is given its length, 32, because it would
  // otherwise end at that byte. The blank one is a single byte over the size limit.
  const std::vector<std::string> files = {
      "",
      "not xml at all",
      "<gaslibrary><gas name=\"A\" sensitivity=\"1\" peaks=\"2:1\"/>",  // never closed
      "<gases/>",
      "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 "
      "\"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]>\n<gaslibrary>&lol2;</gaslibrary>",
      "<!DOCTYPE x SYSTEM \"file:///etc/passwd\"><gaslibrary/>",
      std::string("<gaslibrary>\0<gas/></gaslibrary>", 32),
      "<gaslibrary>" + std::string(10000, '<') + "</gaslibrary>",
      std::string(kMaxLibraryBytes + 1, ' '),
      "\xff\xfe<\0g\0",
  };
  for (const std::string& text : files) {
    // Cut to 60 characters, since one of the texts is as long as the size limit.
    SCOPED_TRACE(text.substr(0, 60));
    const GasLibrary library = ParseGasLibrary(text, "bad.xml");
    EXPECT_TRUE(library.gases.empty());
    ASSERT_EQ(library.problems.size(), 1u);
    EXPECT_EQ(library.problems[0].rfind("bad.xml:", 0), 0u) << library.problems[0];
  }
  // Nested elements inside a gas are skipped with the gas's own checks.
  const GasLibrary nested = ParseGasLibrary(
      Wrapped("<gas name=\"A\" sensitivity=\"1\" peaks=\"2:1\"><gas name=\"B\"/></gas>\n"),
      "n.xml");
  // Only A counts; the inner B does not become an entry of its own.
  EXPECT_EQ(nested.gases.size(), 1u);
}

}  // namespace
}  // namespace ostrimo::analysis
