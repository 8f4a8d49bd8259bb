// SPDX-License-Identifier: GPL-3.0-or-later
// The file text of the writer against texts written out by hand.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/ConfigFixtures.h"
#include "config/ConfigurationWriter.h"
#include "trace/TraceLog.h"

namespace ostrimo::config {
namespace {

using namespace testing;

// Checks the configuration writer by comparing its whole output with text written out by hand,
// then checks how that text is saved to disk. A test prepares a configuration, often by setting
// Present on a block or by taking FullConfiguration(), and passes it to WriteConfigurationText or
// SaveConfiguration. TextWith joins block texts into the expected file. The fixture swaps the
// shared date formatter for a fixed one, so the expected date does not depend on the locale.
// ConfigSave extends the fixture with a temporary folder and a queue that collects the trace lines
// of a save.
class ConfigWriter : public ::testing::Test {
 protected:
  void SetUp() override { SetDateTimeFormatter(&FixedDateTime); }
  // The formatter is shared state that outlives the fixture, so it has to be reset for later
  // tests; nullptr brings back the locale's formatter.
  void TearDown() override { SetDateTimeFormatter(nullptr); }
};

// The text of a configuration holding only the given blocks' texts, in file order.
std::string TextWith(std::initializer_list<const char*> blocksInOrder) {
  std::string text = kHeader;
  for (const char* block : blocksInOrder) {
    text += block;
    // The line end is added even after an empty text, so an absent block still takes up one bare
    // line. Callers therefore pass a string for each of the twelve places; leaving one out makes
    // the text one line end short.
    text += "\r\n";
  }
  return text + kTrailer;
}

TEST_F(ConfigWriter, FreshConfigurationWritesOnlyOutputsBetweenTwelveLineEnds) {
  // No block has Present set here, so the first eleven places are bare line ends. The outputs in
  // the twelfth place are written all the same.
  SensorConfiguration config;
  EXPECT_EQ(WriteConfigurationText(config),
            TextWith({"", "", "", "", "", "", "", "", "", "", "", kZeroOutputsText}));
}

TEST_F(ConfigWriter, FullConfigurationMatchesTheFileFormat) {
  SensorConfiguration config = FullConfiguration();
  EXPECT_EQ(WriteConfigurationText(config), FullText());
  // These fields are read after the write because the writer works on the caller's object: it
  // fills in DateTime itself, here through the fixed formatter.
  EXPECT_EQ(config.configurationParameters.DateTime, "2024-03-05 14:07:09");
  EXPECT_EQ(config.windowParameters.Main.Valid, 1);
}

TEST_F(ConfigWriter, SaveScopes) {
  // Both narrowed scopes still expect the outputs text. A block that is left out becomes an empty
  // string, so the blocks after it keep their places.
  struct Case {
    SaveScope scope;
    std::string expected;
  } cases[] = {
      {SaveScope::Everything, FullText()},
      {SaveScope::ExceptCalibration,
       TextWith({kCommunicationText, kConfigurationText, kScanText, kOperatingText, "",
                 kLogFileText, kMassTableText, kPrintingText, kGraphText, kWindowText, kPlotText,
                 kOutputsText})},
      {SaveScope::OnlyCalibration,
       TextWith({"", "", "", "", kCalibrationText, "", "", "", "", "", "", kOutputsText})},
  };
  for (const Case& c : cases) {
    // ApplySaveScope changes the configuration it is called on, so each case needs a new one.
    // Reusing the one from ExceptCalibration would leave no calibration block for OnlyCalibration
    // to write.
    SensorConfiguration config = FullConfiguration();
    config.ApplySaveScope(c.scope);
    EXPECT_EQ(WriteConfigurationText(config), c.expected) << static_cast<int>(c.scope);
  }
}

TEST_F(ConfigWriter, DefaultsOfEveryBlock) {
  SensorConfiguration config;
  // WriteOrder returns pointers to the blocks inside config, so setting Present here switches on
  // the blocks that the writer goes through, with their other fields still at the defaults.
  for (ConfigurationBlock* block : config.WriteOrder()) block->Present = 1;
  // The match is exact, down to the blank after the bracket in the mass table's opening tag.
  // Number formats differ by field: a zero is 0.0 for Baud's neighbour PacketFrequency, 0.00 for
  // LowCalPosition and 0.00e+00 for PartialSensitivity. An empty Caption is written as an empty
  // attribute, while an empty Description gives no line at all.
  const std::string expected = TextWith({
      "   <CommunicationParameters\r\n"
      "      Port=\"\"\r\n"
      "      Baud=\"0\"\r\n"
      "      PacketFrequency=\"0.0\"\r\n"
      "      PacketTimeout=\"0.0\"\r\n"
      "      CommunicationsType=\"0\"\r\n"
      "      UserFrequency=\"0.0\"\r\n"
      "      UserTimeout=\"0.0\"\r\n"
      "      NamedPort=\"\"\r\n"
      "   />\r\n",
      "   <ConfigurationParameters\r\n"
      "      Filename=\"\"\r\n"
      "      TimeStamp=\"00000000000000000000000000000000\"\r\n"
      "      DateTime=\"\"\r\n"
      "      Caption=\"\"\r\n"
      "      Serial=\"0\"\r\n"
      "      Model=\"0\"\r\n"
      "      OstrimoVersion=\"1.0.47\"\r\n"
      "   />\r\n",
      "   <ScanParameters\r\n"
      "      ScanSpeed=\"0.0\"\r\n"
      "      LowMass=\"0\"\r\n"
      "      HighMass=\"0\"\r\n"
      "      SamplesPerAMU=\"1\"\r\n"
      "   />\r\n",
      "   <OperatingParameters\r\n"
      "      Mode=\"\"\r\n"
      "      Focus1=\"0\"\r\n"
      "      Focus2=\"0\"\r\n"
      "      ElectronEnergy=\"0.0\"\r\n"
      "      FilamentEmission=\"0.0\"\r\n"
      "      AutoZero=\"\"\r\n"
      "      ScanMode=\"\"\r\n"
      "      Filament=\"0\"\r\n"
      "      PressureUnits=\"\"\r\n"
      "      EnableElectronMultiplier=\"0\"\r\n"
      "      MultiplierVoltage=\"0\"\r\n"
      "      FilamentForceOffStartup=\"0\"\r\n"
      "      TargetPressure=\"1.00e-07\"\r\n"
      "      TargetPressureUnits=\"\"\r\n"
      "      MultiplierScale=\"1.00e+03\"\r\n"
      "   />\r\n",
      "   <CalibrationParameters\r\n"
      "      LowCalMass=\"0\"\r\n"
      "      LowCalResolution=\"0\"\r\n"
      "      LowCalPosition=\"0.00\"\r\n"
      "      LowCalIonEnergy=\"0.0\"\r\n"
      "      HighCalMass=\"0\"\r\n"
      "      HighCalResolution=\"0\"\r\n"
      "      HighCalPosition=\"0.00\"\r\n"
      "      HighCalIonEnergy=\"0.0\"\r\n"
      "      TotalAmpOffset=\"0\"\r\n"
      "      PartialAmpOffset=\"0\"\r\n"
      "      TotalIntegratingCap=\"0.00\"\r\n"
      "      PartialIntegratingCap=\"0.00\"\r\n"
      "      RFSettleTime=\"0\"\r\n"
      "      SWSettleTime=\"0\"\r\n"
      "      Pirani1ATM=\"2.20000\"\r\n"
      "      PiraniZero=\"0.33000\"\r\n"
      "      PiraniAutoRecalibrate=\"0\"\r\n"
      "      PartialSensitivity=\"0.00e+00\"\r\n"
      "      TotalSensitivity=\"0.00e+00\"\r\n"
      "      debug=\"0\"\r\n"
      "      DisablePressureProtection=\"0.000000\"\r\n"
      "      FilamentControlP=\"-160000.000000\"\r\n"
      "      FilamentControlI=\"10000.000000\"\r\n"
      "      FilamentControlD=\"0.000000\"\r\n"
      "      FilamentControlW=\"0.000000\"\r\n"
      "      FilamentControlG=\"0.000000\"\r\n"
      "      GroundThreshold=\"50.000000\"\r\n"
      "      GroundThresholdVoltage=\"0.005000\"\r\n"
      "      PiraniThresholdVoltage=\"0.450000\"\r\n"
      "      ExternalIonSupply=\"0\"\r\n"
      "   />\r\n",
      "   <LogFileParameters\r\n"
      "      Mode=\"0\"\r\n"
      "      FileName=\"\"\r\n"
      "      DirectoryName=\"\"\r\n"
      "      CreationOption=\"0\"\r\n"
      "      NSweeps=\"1\"\r\n"
      "      FileRecordingOn=\"0\"\r\n"
      "   />\r\n",
      "   <MassTableParameters\r\n"
      "      Samples=\"0\"\r\n"
      "      AudioOutput=\"0\"\r\n"
      "   > \r\n"
      "   </MassTableParameters>\r\n",
      "   <PrintingParameters\r\n"
      "      InvertColors=\"1\"\r\n"
      "      ShowConfigurationFile=\"1\"\r\n"
      "      ShowDescription=\"1\"\r\n"
      "      ShowTotalPressure=\"1\"\r\n"
      "      ShowPiraniPressure=\"1\"\r\n"
      "      DateFormat=\"\"\r\n"
      "      TimeFormat=\"\"\r\n"
      "   />\r\n",
      // Present with an empty list: exactly the opening and closing lines.
      "   <GraphParametersData>\r\n"
      "   </GraphParametersData>\r\n",
      "   <WindowParameters>\r\n"
      "       <Frame\r\n"
      "            flags=\"0\"\r\n"
      "            showCmd=\"0\"\r\n"
      "            ptMinPosition.x=\"0\"\r\n"
      "            ptMinPosition.y=\"0\"\r\n"
      "            ptMaxPosition.x=\"0\"\r\n"
      "            ptMaxPosition.y=\"0\"\r\n"
      "            rcNormalPosition.left=\"0\"\r\n"
      "            rcNormalPosition.top=\"0\"\r\n"
      "            rcNormalPosition.right=\"0\"\r\n"
      "            rcNormalPosition.bottom=\"0\"\r\n"
      "       />\r\n"
      "       <Setup\r\n"
      "            flags=\"0\"\r\n"
      "            showCmd=\"0\"\r\n"
      "            ptMinPosition.x=\"0\"\r\n"
      "            ptMinPosition.y=\"0\"\r\n"
      "            ptMaxPosition.x=\"0\"\r\n"
      "            ptMaxPosition.y=\"0\"\r\n"
      "            rcNormalPosition.left=\"0\"\r\n"
      "            rcNormalPosition.top=\"0\"\r\n"
      "            rcNormalPosition.right=\"0\"\r\n"
      "            rcNormalPosition.bottom=\"0\"\r\n"
      "       />\r\n"
      "       <Main\r\n"
      "            flags=\"0\"\r\n"
      "            showCmd=\"0\"\r\n"
      "            ptMinPosition.x=\"0\"\r\n"
      "            ptMinPosition.y=\"0\"\r\n"
      "            ptMaxPosition.x=\"0\"\r\n"
      "            ptMaxPosition.y=\"0\"\r\n"
      "            rcNormalPosition.left=\"0\"\r\n"
      "            rcNormalPosition.top=\"0\"\r\n"
      "            rcNormalPosition.right=\"0\"\r\n"
      "            rcNormalPosition.bottom=\"0\"\r\n"
      "       />\r\n"
      "   </WindowParameters>\r\n",
      "   <PlotParameters\r\n"
      "      BkColor=\"\"\r\n"
      "      LineColor=\"\"\r\n"
      "      ScanColor=\"\"\r\n"
      "      MouseWheel=\"0\"\r\n"
      "      LogYAxis=\"0\"\r\n"
      "      PressureLogYAxis=\"1\"\r\n"
      "      PiraniColor=\"\"\r\n"
      "      TotalColor=\"\"\r\n"
      "   />\r\n",
      kZeroOutputsText,
  });
  EXPECT_EQ(WriteConfigurationText(config), expected);
}

TEST_F(ConfigWriter, DescriptionIsEscaped) {
  SensorConfiguration config;
  config.configurationParameters.Present = 1;
  // Holds all five characters that XML reserves. The ampersand shows the order of replacement: if
  // it were escaped after the others, a<b would come out as a&amp;lt;b.
  config.configurationParameters.Description = "a<b & 'c' \"d\" >";
  const std::string text = WriteConfigurationText(config);
  // The search text includes the indentation and the line end, so the attribute must fill its line
  // exactly.
  EXPECT_NE(text.find("      Description=\"a&lt;b &amp; &apos;c&apos; &quot;d&quot; &gt;\"\r\n"),
            std::string::npos)
      << text;
}

TEST_F(ConfigWriter, ScanSpeedFormats) {
  // 0.1 and 0.2 have no exact binary form, yet must be written in their short form. Whole speeds
  // such as 288 carry no decimal point, unlike the default speed of zero, which
  // DefaultsOfEveryBlock expects as 0.0.
  const struct {
    double speed;
    const char* line;
  } cases[] = {
      {0.5, "      ScanSpeed=\"0.5\"\r\n"}, {0.1, "      ScanSpeed=\"0.1\"\r\n"},
      {0.2, "      ScanSpeed=\"0.2\"\r\n"}, {1, "      ScanSpeed=\"1\"\r\n"},
      {288, "      ScanSpeed=\"288\"\r\n"}, {1000, "      ScanSpeed=\"1000\"\r\n"},
  };
  for (const auto& c : cases) {
    SensorConfiguration config;
    config.scanParameters.Present = 1;
    config.scanParameters.ScanSpeed = c.speed;
    const std::string text = WriteConfigurationText(config);
    EXPECT_NE(text.find(c.line), std::string::npos) << c.speed << "\n" << text;
  }
}

TEST_F(ConfigWriter, DateTimeFollowsTheLocaleFormatter) {
  // Undoes the fixed formatter installed by SetUp, so that the writer falls back to the locale's
  // one.
  SetDateTimeFormatter(nullptr);
  SensorConfiguration config;
  config.configurationParameters.Present = 1;
  // The fields run year, month, weekday, day, hour, minute, second, millisecond: Tuesday 5 March
  // 2024, 14:07:09.250.
  config.configurationParameters.TimeStamp = {2024, 3, 2, 5, 14, 7, 9, 250};
  WriteConfigurationText(config);
  const std::string& text = config.configurationParameters.DateTime;
  // The parts are looked for one by one because their order and separators depend on the locale.
  // Finding 14 needs a 24-hour clock, and 07 needs minutes padded to two digits.
  EXPECT_NE(text.find("14"), std::string::npos) << text;
  EXPECT_NE(text.find("07"), std::string::npos) << text;
  EXPECT_NE(text.find('5'), std::string::npos) << text;
  // A time stamp that is not a date gives no text.
  config.configurationParameters.TimeStamp = {};
  // The same configuration is written again, so the text of the first write must be cleared and
  // not merely left alone.
  WriteConfigurationText(config);
  EXPECT_EQ(config.configurationParameters.DateTime, "");
}

// Adds what a real save needs: a folder of its own for each test and a trace queue to read the
// messages from.
class ConfigSave : public ConfigWriter {
 protected:
  void SetUp() override {
    ConfigWriter::SetUp();
    trace::InstallQueue(&queue_);
    char dir[] = "/tmp/ostrimo-config-XXXXXX";
    // mkdtemp replaces the six X characters in place, which is why dir is a writable array and is
    // copied to dir_ only afterwards.
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override {
    // The queue is a member of the fixture, so it must be uninstalled before the fixture is
    // destroyed; otherwise tracing would keep a pointer to a dead object.
    trace::InstallQueue(nullptr);
    std::filesystem::remove_all(dir_);
    ConfigWriter::TearDown();
  }
  // Takes the waiting entries out of the queue, so a second call returns only what was traced in
  // between. FailedSaveLeavesTheOldFile depends on this to count two lines in each pass.
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (auto& e : queue_.Take(1000)) {
      // substr(10) throws if the text is shorter than ten characters, so an entry without the time
      // column fails the test.
      const std::string t = e->Text();
      out.push_back(t.substr(10));  // without the time column
    }
    return out;
  }
  trace::TraceQueue queue_;
  std::string dir_;
};

TEST_F(ConfigSave, ReplacesTheFileAndTracesIt) {
  std::ofstream(dir_ + "/a.cfg") << std::string(30000, 'x');  // longer than the new text
  SensorConfiguration config = FullConfiguration();
  // The target path comes from the configuration itself, and the same path is also written into
  // the file as the Filename attribute.
  config.configurationParameters.Filename = dir_ + "/a.cfg";
  ASSERT_EQ(SaveConfiguration(config), 1);
  std::ifstream in(dir_ + "/a.cfg", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string expected = FullText();
  const std::string oldName = "Filename=\"/home/lab/sn1234.cfg\"";
  // FullText() carries the fixture's file name, so that one attribute is exchanged for the
  // temporary path before comparing. If the old name were not found, replace would throw.
  expected.replace(expected.find(oldName), oldName.size(), "Filename=\"" + dir_ + "/a.cfg\"");
  EXPECT_EQ(bytes.str(), expected);
  // The success line has a backslash before each quote as part of its text; the failure line in
  // the next test has plain quotes.
  EXPECT_EQ(Lines(), std::vector<std::string>{"Saved configuration \\\"" + dir_ + "/a.cfg\\\""});
}

TEST_F(ConfigSave, FailureToCreateIsTraced) {
  SensorConfiguration config;
  // The folder "missing" does not exist, so the file cannot be created.
  config.configurationParameters.Filename = dir_ + "/missing/a.cfg";
  EXPECT_EQ(SaveConfiguration(config), 0);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Creation of output file \"" + dir_ + "/missing/a.cfg\" failed");
  // Only the first line has fixed wording; the second merely has to contain something.
  EXPECT_FALSE(lines[1].empty());
}

// A file that cannot be opened gives an empty string, the same as an empty file, so compare the
// result with text that is not empty.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A save that cannot be completed, because a file-size limit stops it part-way or because the
// name leads to a device that is full, reports the failure and leaves the old file byte for byte,
// with nothing else left in its folder.
TEST_F(ConfigSave, FailedSaveLeavesTheOldFile) {
  SensorConfiguration previous = FullConfiguration();
  // The old text is filled with 'o' and the new one with 'n', so a mixture of the two could not
  // pass for the old file.
  previous.configurationParameters.Description = std::string(3000, 'o');
  const std::string old = WriteConfigurationText(previous);
  const std::string path = dir_ + "/a.cfg";
  std::ofstream(path, std::ios::binary) << old;
  const std::string link = dir_ + "/full.cfg";
  // Opening /dev/full succeeds, but writing to it fails for lack of space, so the error comes only
  // after the file is open.
  ASSERT_EQ(::symlink("/dev/full", link.c_str()), 0);

  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process when a write exceeds the limit. When it is ignored, the
  // write returns an error that the save can report.
  void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  for (const bool sizeLimit : {true, false}) {
    SCOPED_TRACE(sizeLimit ? "file size limit" : "full device");
    SensorConfiguration config = FullConfiguration();
    config.configurationParameters.Description = std::string(4000, 'n');
    config.configurationParameters.Filename = sizeLimit ? path : link;
    struct rlimit limit = saved;
    // The 4000-character description alone exceeds 2048 bytes, so the write must stop part-way.
    // Only the soft limit is lowered, so it can be raised again without privileges.
    if (sizeLimit) limit.rlim_cur = 2048;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const int saved_ok = SaveConfiguration(config);
    // The limit applies to the whole process, including test output sent to a file, so it is
    // lifted before the checks below.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);

    EXPECT_EQ(saved_ok, 0);
    // Checked in both passes: a.cfg must also stay intact when the save went to the link.
    EXPECT_EQ(FileBytes(path), old);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "Creation of output file \"" + config.configurationParameters.Filename + "\" failed");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    // Directory entries come in no fixed order, so they are sorted first. Exactly two names means
    // that no temporary file was left behind and that the link is still there.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.cfg", "full.cfg"}));
  }
  std::signal(SIGXFSZ, previousHandler);
}

// A save through a link replaces the file the link names, and the file keeps its permissions.
TEST_F(ConfigSave, SaveFollowsALinkAndKeepsThePermissions) {
  const std::string real = dir_ + "/real.cfg", link = dir_ + "/link.cfg";
  std::ofstream(real) << "old";
  // 0640 is neither the usual 0644 of a new file nor the 0600 of a private temporary one, so a
  // replacement with default permissions would be noticed.
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  SensorConfiguration config = FullConfiguration();
  config.configurationParameters.Filename = link;
  ASSERT_EQ(SaveConfiguration(config), 1);
  // Renaming a new file over the link itself would have turned it into a regular file.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  // The expected text is produced by writing the same configuration again. It names the link, not
  // the real file, because Filename still holds the link's path.
  EXPECT_EQ(FileBytes(real), WriteConfigurationText(config));
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace ostrimo::config
