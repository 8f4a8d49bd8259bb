// SPDX-License-Identifier: GPL-3.0-or-later
// JCAMP-DX mass spectra into the user's gas library: both table forms, the factors, and a table
// of hostile files refused with their line.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "analysis/JcampImport.h"

namespace ostrimo::analysis {
namespace {

// Mixes the separators the parser has to accept: comma, blank, semicolon and line break, with a $$
// comment running to the end of its line. The mass 15.2 belongs to 15. The top is 500 at mass 16,
// so 40, 10 and 50 become 8, 2 and 10; the YFACTOR of 2 cancels out.
constexpr const char* kPeakTable =
    "##TITLE=Test gas (made up)\n"
    "##JCAMP-DX=4.24\n"
    "##DATA TYPE=MASS SPECTRUM\n"
    "##ORIGIN=unit test\n"
    "##OWNER=public domain\n"
    "##XUNITS=M/Z\n"
    "##YUNITS=RELATIVE ABUNDANCE\n"
    "##YFACTOR=2\n"
    "##NPOINTS=4\n"
    "##PEAK TABLE=(XY..XY)\n"
    "14,40 15.2,10 $$ a comment\n"
    "  16,500; 17,50\n"
    "##END=\n";

TEST(JcampImport, PeakTableBecomesANormalisedEntry) {
  GasEntry e;
  std::string error;
  // The text is passed in, so the path need not exist; only its file name reaches the source line.
  // The empty name makes the title the gas's name, and with an empty library the sensitivity falls
  // back to 1.
  ASSERT_TRUE(ParseJcamp(kPeakTable, "/x/test.jdx", "", {}, &e, &error)) << error;
  EXPECT_EQ(e.name, "Test gas (made up)");
  EXPECT_DOUBLE_EQ(e.sensitivity, 1.0);
  ASSERT_EQ(e.pattern.size(), 4u);
  EXPECT_DOUBLE_EQ(e.IntensityAt(16), 100.0);
  EXPECT_DOUBLE_EQ(e.IntensityAt(14), 8.0);
  EXPECT_DOUBLE_EQ(e.IntensityAt(15), 2.0);
  EXPECT_EQ(e.source, "imported from test.jdx; ORIGIN unit test; OWNER public domain");
}

TEST(JcampImport, ProfileKeepsTheTopOfEachMassAndTheLibrarySensitivity) {
  // Samples go to the nearest mass and the highest one counts, not their sum: mass 28 gets 10 and
  // mass 29 gets 3, hence 100 and 30. The sample at 0.2 rounds to mass 0 and is dropped, which
  // leaves two peaks.
  const std::string text =
      "##TITLE=profile\n##XYDATA=(XY..XY)\n"
      "0.2 5\n27.8 1 28.0 10 28.3 4\n"
      "29.1 3 29.4\n"  // an x whose y is on the next line
      "0.5\n##END=\n";
  GasLibrary library;
  // Only the sensitivity is taken over from the entry of the same name; its peak at mass 1 must
  // not show up in the result.
  library.gases.push_back({"Mine", "", 2.5, {{1, 100}}, "", true, "", "", "", 0});
  GasEntry e;
  std::string error;
  ASSERT_TRUE(ParseJcamp(text, "p.jdx", "Mine", library, &e, &error)) << error;
  EXPECT_DOUBLE_EQ(e.sensitivity, 2.5);
  ASSERT_EQ(e.pattern.size(), 2u);
  EXPECT_DOUBLE_EQ(e.IntensityAt(28), 100.0);
  EXPECT_DOUBLE_EQ(e.IntensityAt(29), 30.0);
}

TEST(JcampImport, RefusesHostileFilesNamingTheLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "p.jdx:0: not a JCAMP-DX file"},
      {"hello\n", "p.jdx:1: not a JCAMP-DX file"},
      {"##TITLE=x\n##END=\n", "p.jdx:2: no ##PEAK TABLE"},
      {"##TITLE=x\n##XYDATA=(X++(Y..Y))\n1 2 3 4\n", "p.jdx:2: only the (XY..XY) form"},
      {"##TITLE=x\n##PEAK TABLE=(XY..XY)\n1,2 3\n##END=\n", "p.jdx:4: the data end with an x"},
      {"##TITLE=x\n##PEAK TABLE=(XY..XY)\n1,2 3,nan\n", "p.jdx:3: \"nan\" is not a number"},
      {"##TITLE=x\n##PEAK TABLE=(XY..XY)\n1,2 3,A4\n", "p.jdx:3: \"A4\" is not a number"},
      {"##TITLE=x\n##PEAK TABLE=(XY..XY)\n5000,2\n", "p.jdx:3: mass 5000 is outside"},
      {"##TITLE=x\n##PEAK TABLE=(XY..XY)\n-3,2\n", "p.jdx:3: mass -3 is outside"},
      {"##TITLE=x\n##PEAK TABLE=(XY..XY)\n3,-2\n", "p.jdx:3: a peak is negative"},
      {"##TITLE=x\n##PEAK TABLE=(XY..XY)\n1e308,2\n##XFACTOR=10\n", "p.jdx:3: mass"},
      {"##TITLE=x\n##XFACTOR=0\n##PEAK TABLE=(XY..XY)\n3,2\n", "p.jdx:4: a value is out of range"},
      {"##TITLE=x\n##BLOCKS=2\n", "p.jdx:2: files with several blocks"},
      {"##TITLE=x\n##PEAK TABLE=(XY..XY)\n3,2\n##XYDATA=(XY..XY)\n4,1\n",
       "p.jdx:4: a second data table"},
      {"##TITLE=x\nno label\n##PEAK TABLE=(XY..XY)\n3,0\n", "p.jdx: cannot import"},
      {"##TITLE\n", "p.jdx:1: a label line needs '='"},
      {std::string("##TITLE=x\n##PEAK TABLE=(XY..XY)\n3,\0 2\n", 38), "p.jdx:3: "},
      {"##TITLE=a\x01"
       "b\n##PEAK TABLE=(XY..XY)\n3,2\n",
       "cannot import"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    GasEntry e;
    std::string error;
    EXPECT_FALSE(ParseJcamp(text, "p.jdx", "", {}, &e, &error));
    EXPECT_NE(error.find(expected), std::string::npos) << error;
  }
  std::string many = "##TITLE=x\n##PEAK TABLE=(XY..XY)\n";
  // The <= gives one point more than allowed. All are the same valid peak, so only their number
  // can be the reason for refusal.
  for (std::size_t i = 0; i <= kMaxJcampPoints; ++i) many += "3,1\n";
  GasEntry e;
  std::string error;
  EXPECT_FALSE(ParseJcamp(many, "p.jdx", "", {}, &e, &error));
  EXPECT_NE(error.find("more than"), std::string::npos) << error;
}

TEST(JcampImport, ImportedFileGoesIntoTheUserLibrary) {
  QTemporaryDir dir;
  const QString path = dir.filePath("gas.jdx");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(kPeakTable);
  // Closed here so that the text is on disk before the import opens the file by its path.
  f.close();
  GasEntry e;
  std::string error;
  ASSERT_TRUE(ImportJcampFile(path.toStdString(), "Imported", {}, &e, &error)) << error;
  const std::string library = dir.filePath("user/gases.xml").toStdString();
  // The explicit path keeps the test away from the real user library. Its folder "user" does not
  // exist yet, so the store has to create it.
  ASSERT_TRUE(StoreInUserLibrary({e}, &error, library)) << error;
  const GasLibrary back = ReadGasLibraryFile(library);
  ASSERT_NE(back.Find("Imported"), nullptr);
  EXPECT_DOUBLE_EQ(back.Find("Imported")->IntensityAt(17), 10.0);
  // A directory in place of a file must give an error, not an empty gas.
  EXPECT_FALSE(ImportJcampFile(dir.path().toStdString(), "", {}, &e, &error));
}

}  // namespace
}  // namespace ostrimo::analysis
