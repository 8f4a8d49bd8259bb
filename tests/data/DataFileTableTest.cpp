// SPDX-License-Identifier: GPL-3.0-or-later
// A recorded data file as a table for analysis: the rows, the sweeps, the unit, and what is left
// out or refused.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "data/DataFileTable.h"

namespace ostrimo::data {
namespace {

// Feeds recorded data files, built in memory, to ConvertDataFile and checks the resulting table,
// its counts and the reasons for refusal. Header and Line produce the two kinds of content, and
// Convert runs the conversion and gathers table, error and counts in one Converted. The last test
// calls ParseDataFileLine directly on single lines. Without a mass table a header is 13 lines
// long, and the line numbers expected in the tests are counted from that, so a change to its
// layout changes them too.
std::string Header(const char* mode, const char* units, const char* table = "") {
  return std::string("<?xml version=\"1.0\" encoding=\"us-ascii\"?>\r\n<ConfigurationData>\r\n") +
         "   <ScanParameters\r\n      ScanSpeed=\"10\"\r\n      LowMass=\"2\"\r\n" +
         "      HighMass=\"3\"\r\n      SamplesPerAMU=\"4\"\r\n   />\r\n" +
         "   <OperatingParameters\r\n      Mode=\"" + mode + "\"\r\n      PressureUnits=\"" +
         units + "\"\r\n   />\r\n" + table + "</ConfigurationData>\r\n";
}

// The caller supplies the padding of the columns. The comma after the value belongs to a complete
// line.
std::string Line(const char* stamp, const char* mass, const char* value) {
  return std::string(stamp) + ", " + mass + "," + value + ",\r\n";
}

struct Converted {
  bool ok = false;
  std::string table, error;
  DataFileConversion result;
};

Converted Convert(const std::string& file) {
  std::istringstream in(file);
  Converted c;
  c.ok = ConvertDataFile(
      in,
      [&c](std::string_view text) {
        // The table may arrive in several pieces; joining them makes the comparison independent of
        // where it was cut.
        c.table += text;
        return true;
      },
      c.result, &c.error);
  return c;
}

TEST(DataFileTable, MassSweepsBecomeRowsNumberedBySweepAndABrokenLastLineIsCounted) {
  // The mass falls back from 2.000 to 1.750 at the third sample, and that row is the first to
  // carry sweep number 2.
  const std::string file = Header("Mass sweep", "Torr") +
                           Line("2026/12/18 04:10:00.000", "   1.750", "   1.2340e-09") +
                           Line("2026/12/18 04:10:00.100", "   2.000", "  -5.0000e-15") +
                           Line("2026/12/18 04:10:01.250", "   1.750", "   1.2350e-09") +
                           Line("2026/12/18 04:10:01.350", "   2.000", "   7.0000e-10") +
                           "2026/12/18 04:10:01.450,    2.2";  // the recording stopped here
  const Converted c = Convert(file);
  ASSERT_TRUE(c.ok) << c.error;
  // The padding is gone, the date is in ISO form, the digits are those of the file, and the
  // header's unit has become part of the column name. Rows end in a plain line feed although the
  // input uses CR LF.
  EXPECT_EQ(c.table,
            "time_local,sweep,mass_amu,value_Torr\n"
            "2026-12-18T04:10:00.000,1,1.750,1.2340e-09\n"
            "2026-12-18T04:10:00.100,1,2.000,-5.0000e-15\n"
            "2026-12-18T04:10:01.250,2,1.750,1.2350e-09\n"
            "2026-12-18T04:10:01.350,2,2.000,7.0000e-10\n");
  EXPECT_EQ(c.result.rows, 4u);
  EXPECT_EQ(c.result.sweeps, 2u);
  // The broken line counts as skipped and adds neither a row nor a sweep, and the conversion still
  // succeeds.
  EXPECT_EQ(c.result.skipped, 1u);
  EXPECT_EQ(c.result.firstSkipped, 18u);  // 13 header lines, 4 sample lines, then this one
}

TEST(DataFileTable, MassTableSweepsAreCountedInPassesAndANewHeaderStartsASweep) {
  // Samples is 2 and two of the three rows are enabled, so one sweep is 2 x 2 = 4 lines. The
  // disabled mass 44 has no lines in the data.
  const char* rows =
      "   <MassTableParameters\r\n      Samples=\"2\"\r\n   >\r\n"
      "       <Mass1\r\n            Enabled=\"1\"\r\n            Mass=\"28\"\r\n"
      "            Dwell=\"1 ms\"\r\n       />\r\n"
      "       <Mass2\r\n            Enabled=\"1\"\r\n            Mass=\"18\"\r\n"
      "            Dwell=\"1 ms\"\r\n       />\r\n"
      "       <Mass3\r\n            Enabled=\"0\"\r\n            Mass=\"44\"\r\n"
      "            Dwell=\"1 ms\"\r\n       />\r\n"
      "   </MassTableParameters>\r\n";
  std::string file = Header("Trend", "Ion current", rows);
  // Two sweeps of two passes over two rows: the masses alone would see a new sweep at every 18.
  for (int i = 0; i < 8; ++i) {
    file += Line("2026/12/18 04:10:00.005", i % 2 ? "  18.000" : "  28.000", "   1.0000e-12");
  }
  // The units are named differently in the two headers, but both stand for amperes in the table,
  // so this is not refused as a change of unit.
  file += Header("Mass sweep", "User cal") +
          Line("2026/12/18 04:11:00.000", "  40.000", "   2.0000e-13");
  const Converted c = Convert(file);
  ASSERT_TRUE(c.ok) << c.error;
  EXPECT_EQ(c.result.unit, "A");
  EXPECT_EQ(c.result.headers, 2u);
  EXPECT_EQ(c.result.sweeps, 3u);
  EXPECT_EQ(c.result.skipped, 0u);
  EXPECT_NE(c.table.find("time_local,sweep,mass_amu,value_A\n"), std::string::npos);
  // Mass 28 must appear with sweep number 2, and the single line after the second header with
  // number 3.
  EXPECT_NE(c.table.find("T04:10:00.005,2,28.000,"), std::string::npos);
  EXPECT_NE(c.table.find("T04:11:00.000,3,40.000,2.0000e-13\n"), std::string::npos);
}

TEST(DataFileTable, FilesThatCannotBecomeOneTableAreRefused) {
  // A valid sample line, so that each refusal below comes from the headers and not from the data.
  const std::string line = Line("2026/12/18 04:10:00.000", "   1.750", "   1.2340e-09");
  const struct {
    std::string file;
    const char* error;
  } cases[] = {
      {"time,mass,value\r\n" + line, "does not begin with a configuration header"},
      {"", "has no configuration header"},
      {Header("Mass sweep", "Torr") + line + Header("Mass sweep", "Pascal") + line,
       "change from Torr to Pa at line 15"},
      {Header("Mass sweep", "Furlongs") + line, "no known PressureUnits (\"Furlongs\")"},
      {"<?xml version=\"1.0\"?>\r\n<ConfigurationData>\r\n<Scan </ConfigurationData>\r\n",
       "the configuration header at line 1 does not read"},
  };
  for (const auto& c : cases) {
    const Converted r = Convert(c.file);
    EXPECT_FALSE(r.ok) << c.file;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
}

TEST(DataFileTable, OnlyWholeSampleLinesAreRead) {
  // Each refused text differs from the first accepted one in a single place. The word nan is
  // accepted as a value.
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"2026/12/18 04:10:00.123,   18.000,   1.2340e-09,", true},
      {"2026/12/18 04:10:00.123,   18.000,         nan,", true},
      {"2026/12/18 04:10:00.123,   18.000,   1.2340e-09", false},    // no closing comma
      {"2026/12/18 04:10:00.123,   18.000,   1.2340e-09,x", false},  // something after it
      {"2026/12/18 04:10:00,   18.000,   1.2340e-09,", false},       // no milliseconds
      {"2026-12-18 04:10:00.123,   18.000,   1.2340e-09,", false},
      {"2026/12/18 04:10:00.123,   18.0x0,   1.2340e-09,", false},
      {"2026/12/18 04:10:00.123,   18.000,   1.2340e-,", false},
      {"2026/12/18 04:10:00.123,,   1.2340e-09,", false},
  };
  for (const auto& c : cases) {
    DataFileLine line;
    EXPECT_EQ(ParseDataFileLine(c.text, line), c.ok) << c.text;
  }
  // Mass and value are kept as text without their padding, so the table can repeat the recorded
  // digits; the mass is also available as a number.
  DataFileLine line;
  ASSERT_TRUE(ParseDataFileLine("2026/12/18 04:10:00.123,   18.000,   1.2340e-09,", line));
  EXPECT_EQ(line.timeLocal, "2026-12-18T04:10:00.123");
  EXPECT_EQ(line.mass, "18.000");
  EXPECT_DOUBLE_EQ(line.massValue, 18.0);
  EXPECT_EQ(line.value, "1.2340e-09");
}

}  // namespace
}  // namespace ostrimo::data
