// SPDX-License-Identifier: GPL-3.0-or-later
// Save and load again: the text survives, texts outside US-ASCII included, in any locale.

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cstdio>

#include "config/ConfigFixtures.h"
#include "config/ConfigurationReader.h"
#include "config/ConfigurationWriter.h"
#include "config/XmlText.h"

namespace ostrimo::config {
namespace {

using namespace testing;

// Checks that writing a configuration and reading it back loses nothing, by comparing whole texts
// and by comparing single fields. Rewritten does one full pass of writing, reading and writing
// again; the field tests load once and look at the result directly. A fixed date formatter is
// installed around the tests, so that two writes give the same date text. The last test changes
// the locale of the whole process and must put it back before it checks anything.
class ConfigRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override { SetDateTimeFormatter(&FixedDateTime); }
  void TearDown() override { SetDateTimeFormatter(nullptr); }
};

// Written, read and written again. Reading ignores the time stamp and never reads the Outputs
// values (they come from the controller), so those two are carried across by hand.
std::string Rewritten(SensorConfiguration& original, const std::string& firstText) {
  SensorConfiguration read;
  // Not an ASSERT, because those return without a value and this function returns a string. After
  // a failed load the texts are still compared.
  EXPECT_EQ(LoadConfiguration(read, "rt.cfg", CutConfigurationText(firstText), false), 1);
  read.configurationParameters.TimeStamp = original.configurationParameters.TimeStamp;
  read.outputs = original.outputs;
  return WriteConfigurationText(read);
}

// Comparing texts covers whatever the writer puts out, but a field it left out would be absent
// from both texts. The test of single attributes below covers that side.
TEST_F(ConfigRoundTrip, FullConfigurationGivesTheSameText) {
  SensorConfiguration config = FullConfiguration();
  const std::string first = WriteConfigurationText(config);
  EXPECT_EQ(Rewritten(config, first), first);
}

// Ten numbers in a fixed order: flags, showCmd, the minimized point, the maximized point, then
// left, top, right and bottom. One array comparison prints the whole record on a mismatch, so two
// swapped fields are easy to spot.
void ExpectPlacement(const WindowPlacementRecord& r, std::array<int, 10> expected) {
  const std::array<int, 10> read = {r.flags,
                                    r.showCmd,
                                    r.ptMinPosition.x,
                                    r.ptMinPosition.y,
                                    r.ptMaxPosition.x,
                                    r.ptMaxPosition.y,
                                    r.rcNormalPosition.left,
                                    r.rcNormalPosition.top,
                                    r.rcNormalPosition.right,
                                    r.rcNormalPosition.bottom};
  EXPECT_EQ(read, expected);
}

void ExpectRow(const MassTableRow& r, const MassTableRow& expected) {
  // Names the row in each failure message, since the checks are shared by several rows.
  SCOPED_TRACE(expected.Description);
  EXPECT_EQ(r.Enabled, expected.Enabled);
  EXPECT_EQ(r.Sound, expected.Sound);
  EXPECT_EQ(r.Mass, expected.Mass);
  EXPECT_EQ(r.Description, expected.Description);
  EXPECT_EQ(r.Color, expected.Color);
  EXPECT_EQ(r.Dwell, expected.Dwell);
  // The limits are compared exactly, which holds only for numbers whose written digits give back
  // the same double.
  EXPECT_EQ(r.HighWarning, expected.HighWarning);
  EXPECT_EQ(r.HighAlarm, expected.HighAlarm);
  EXPECT_EQ(r.LowWarning, expected.LowWarning);
  EXPECT_EQ(r.LowAlarm, expected.LowAlarm);
}

// Every attribute the reader takes, each away from its default, read back from the written text
// and compared with the value the text holds.
TEST_F(ConfigRoundTrip, EveryAttributeIsReadBack) {
  SensorConfiguration written = EveryAttributeConfiguration();
  const std::string text = WriteConfigurationText(written);
  SensorConfiguration r;
  ASSERT_EQ(LoadConfiguration(r, "every.cfg", CutConfigurationText(text), false), 1);

  // The expected values are written out here instead of being taken from the written object, so a
  // change to the fixture has to be repeated in these lines.
  const auto& com = r.communicationParameters;
  EXPECT_EQ(com.Port, "/dev/ttyUSB0");
  EXPECT_EQ(com.Baud, 115200);
  EXPECT_EQ(com.PacketFrequency, 2.5);
  EXPECT_EQ(com.PacketTimeout, 5.0);
  EXPECT_EQ(com.CommunicationsType, 3);
  EXPECT_EQ(com.UserFrequency, 1.0);
  EXPECT_EQ(com.UserTimeout, 12.5);
  EXPECT_EQ(com.NamedPort, "ostrimo");

  const auto& cfg = r.configurationParameters;
  EXPECT_EQ(cfg.Filename, "/home/lab/sn1234.cfg");
  EXPECT_EQ(cfg.Description, "Chamber A");
  EXPECT_EQ(cfg.DateTime, "2024-03-05 14:07:09");
  EXPECT_EQ(cfg.Caption, "RGA 1");
  EXPECT_EQ(cfg.Serial, 1234);
  EXPECT_EQ(cfg.Model, 200);

  const auto& scan = r.scanParameters;
  EXPECT_EQ(scan.ScanSpeed, 288.0);
  EXPECT_EQ(scan.LowMass, 1);
  EXPECT_EQ(scan.HighMass, 100);
  EXPECT_EQ(scan.SamplesPerAMU, 10);

  const auto& op = r.operatingParameters;
  EXPECT_EQ(op.Mode, "Mass sweep");
  EXPECT_EQ(op.Focus1, -20);
  EXPECT_EQ(op.Focus2, -150);
  EXPECT_EQ(op.ElectronEnergy, 70.0);
  EXPECT_EQ(op.FilamentEmission, 2.5);
  EXPECT_EQ(op.AutoZero, "Per sample");
  EXPECT_EQ(op.ScanMode, "Sweep");
  EXPECT_EQ(op.Filament, 0);  // written 1, forced off by FilamentForceOffStartup
  EXPECT_EQ(op.PressureUnits, "Torr");
  EXPECT_EQ(op.EnableElectronMultiplier, 1);
  EXPECT_EQ(op.MultiplierVoltage, 1200.0);
  EXPECT_EQ(op.FilamentForceOffStartup, 1u);
  // 2.5e-6 has no exact binary form. The check holds because the same short decimal, converted on
  // both sides, gives the same double.
  EXPECT_EQ(op.TargetPressure, 2.5e-6);
  EXPECT_EQ(op.TargetPressureUnits, "Pascal");
  EXPECT_EQ(op.MultiplierScale, 2500.0);

  const auto& cal = r.calibrationParameters;
  EXPECT_EQ(cal.LowCalMass, 2);
  EXPECT_EQ(cal.LowCalResolution, 1800);
  EXPECT_EQ(cal.LowCalPosition, 0.37);
  EXPECT_EQ(cal.LowCalIonEnergy, 4.5);
  EXPECT_EQ(cal.HighCalMass, 200);
  EXPECT_EQ(cal.HighCalResolution, 2100);
  EXPECT_EQ(cal.HighCalPosition, -1.5);
  EXPECT_EQ(cal.HighCalIonEnergy, 6.0);
  EXPECT_EQ(cal.TotalAmpOffset, 2000);
  EXPECT_EQ(cal.PartialAmpOffset, 2010);
  EXPECT_EQ(cal.TotalIntegratingCap, 10.0);
  EXPECT_EQ(cal.PartialIntegratingCap, 1.5);
  EXPECT_EQ(cal.RFSettleTime, 50);
  EXPECT_EQ(cal.SWSettleTime, 17);
  EXPECT_EQ(cal.Pirani1ATM, 2.5);
  EXPECT_EQ(cal.PiraniZero, 0.25);
  EXPECT_EQ(cal.PiraniAutoRecalibrate, 1);
  EXPECT_EQ(cal.PartialSensitivity, 1.5e-4);
  EXPECT_EQ(cal.TotalSensitivity, 12.0);
  EXPECT_EQ(cal.debug, 3);
  EXPECT_EQ(cal.DisablePressureProtection, 1.0);
  EXPECT_EQ(cal.FilamentControlP, -120000.0);
  EXPECT_EQ(cal.FilamentControlI, 8000.0);
  EXPECT_EQ(cal.FilamentControlD, 0.5);
  EXPECT_EQ(cal.FilamentControlW, 0.25);
  EXPECT_EQ(cal.FilamentControlG, 1.25);
  EXPECT_EQ(cal.GroundThreshold, 40.0);
  EXPECT_EQ(cal.GroundThresholdVoltage, 0.004);
  EXPECT_EQ(cal.PiraniThresholdVoltage, 0.5);
  EXPECT_EQ(cal.ExternalIonSupply, 1);

  const auto& log = r.logFileParameters;
  EXPECT_EQ(log.Mode, 1);
  EXPECT_EQ(log.FileName, "/data/run.csv");
  EXPECT_EQ(log.DirectoryName, "/data");
  EXPECT_EQ(log.CreationOption, 2);
  EXPECT_EQ(log.NSweeps, 10u);
  EXPECT_EQ(log.FileRecordingOn, 1u);

  const auto& mass = r.massTableParameters;
  EXPECT_EQ(mass.Samples, 5);
  EXPECT_EQ(mass.AudioOutput, 1);
  // Fatal, because the loop below reads three rows by index.
  ASSERT_EQ(mass.Rows.size(), 3u);
  // The rows' numbers are ones "%g" writes exactly.
  for (size_t i = 0; i < 3; ++i) ExpectRow(mass.Rows[i], written.massTableParameters.Rows[i]);

  const auto& print = r.printingParameters;
  EXPECT_EQ(print.InvertColors, 0);
  EXPECT_EQ(print.ShowConfigurationFile, 0);
  EXPECT_EQ(print.ShowDescription, 0);
  EXPECT_EQ(print.ShowTotalPressure, 0);
  EXPECT_EQ(print.ShowPiraniPressure, 0);
  EXPECT_EQ(print.DateFormat, "dd/MM/yy");
  EXPECT_EQ(print.TimeFormat, "HH:mm:ss");

  const auto& graphs = r.graphParametersData.Entries;
  ASSERT_EQ(graphs.size(), 2u);  // the entry of Mode -1 is not written
  EXPECT_EQ(graphs[0].HScale, 3);
  EXPECT_EQ(graphs[0].Axis.ScaleAbsolute, 40);
  EXPECT_EQ(graphs[0].Axis.ZeroAbsolute, 60);
  // Mode 0 is a real mode and is written; only the entry with -1 is left out.
  EXPECT_EQ(graphs[0].Axis.Mode, 0);
  EXPECT_EQ(graphs[1].HScale, 5);
  EXPECT_EQ(graphs[1].Axis.ScaleAbsolute, 30);
  EXPECT_EQ(graphs[1].Axis.ZeroAbsolute, 70);
  EXPECT_EQ(graphs[1].Axis.Mode, 1);

  const auto& win = r.windowParameters;
  // The three records hold different numbers, so values that landed in the wrong window would
  // show. For Frame the last four mean left 10, top 20, right 810 and bottom 620.
  ExpectPlacement(win.Frame, {1, 1, -1, -1, -8, -30, 10, 20, 810, 620});
  ExpectPlacement(win.Setup, {4, 2, 3, 4, 5, 6, 330, 7, 810, 600});
  ExpectPlacement(win.Main, {2, 3, -32000, -32000, -1, -1, 8, 9, 1280, 1000});

  const auto& plot = r.plotParameters;
  EXPECT_EQ(plot.MouseWheel, 1);
  EXPECT_EQ(plot.BkColor, "Black");
  EXPECT_EQ(plot.LineColor, "Lime");
  EXPECT_EQ(plot.ScanColor, "Yellow");
  EXPECT_EQ(plot.PiraniColor, "Aqua");
  EXPECT_EQ(plot.TotalColor, "Red");
  EXPECT_EQ(plot.LogYAxis, 1);
  EXPECT_EQ(plot.PressureLogYAxis, 0);

  // This covers each block in the reading order; an element sets the mark even where its
  // attributes are ignored, as with Outputs.
  for (ConfigurationBlock* block : r.ReadOrder()) EXPECT_EQ(block->Present, 1);
}

TEST_F(ConfigRoundTrip, TextsOutsideUsAsciiSurvive) {
  SensorConfiguration config = FullConfiguration();
  auto& c = config.configurationParameters;
  // The bytes are UTF-8 and the file holds the code points in decimal: C2 B5 is U+00B5, written as
  // 181, E2 82 AC is U+20AC, written as 8364, and the four-byte sequence is U+1F52C, written as
  // 128300.
  c.Caption =
      "\xc2\xb5-Sensor \xe2\x82\xac \xf0\x9f\x94\xac";  // micro sign, euro sign, a microscope
  c.Filename = "/home/ren\xc3\xa9/sn1.cfg";
  // This text would mislead CutConfigurationText, which looks for the closing name, if the slash
  // after < were written plainly; as &#47; it cannot match. The line break and the tab need
  // references too, because an XML parser turns them into blanks when they stand directly in an
  // attribute.
  c.Description = "line one\r\nline\ttwo </ConfigurationData> & 'more'";
  config.massTableParameters.Rows[0].Description = "\xc3\x9f\xc3\xbc";

  const std::string text = WriteConfigurationText(config);
  // The cast matters where char is signed: bytes above 127 would be negative there and pass the
  // comparison.
  for (char ch : text) ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << "non-ASCII byte written";
  EXPECT_NE(text.find("Caption=\"&#181;-Sensor &#8364; &#128300;\""), std::string::npos) << text;
  // Slashes in an ordinary path stay as they are.
  EXPECT_NE(text.find("Filename=\"/home/ren&#233;/sn1.cfg\""), std::string::npos);
  EXPECT_NE(text.find("Description=\"line one&#13;&#10;line&#9;two &lt;&#47;ConfigurationData&gt; "
                      "&amp; &apos;more&apos;\""),
            std::string::npos);

  SensorConfiguration read;
  ASSERT_EQ(LoadConfiguration(read, "u.cfg", CutConfigurationText(text), false), 1);
  EXPECT_EQ(read.configurationParameters.Caption, c.Caption);
  EXPECT_EQ(read.configurationParameters.Filename, c.Filename);
  EXPECT_EQ(read.configurationParameters.Description, c.Description);
  EXPECT_EQ(read.massTableParameters.Rows[0].Description, "\xc3\x9f\xc3\xbc");
}

// The first literal is split in two because b is a hexadecimal digit: in one piece, \\x01b would
// be read as the single character 0x1B.
TEST(AttributeText, CharactersXmlCannotCarry) {
  // Control characters become blanks; a stray byte is taken as Latin-1; DEL as a reference.
  EXPECT_EQ(AttributeText("a\x01"
                          "b\x7f"),
            "a b&#127;");
  EXPECT_EQ(AttributeText("\xe9t\xe9"), "&#233;t&#233;");
  EXPECT_EQ(AttributeText("\xef\xbf\xbe"), " ");                   // U+FFFE
  // The three bytes would encode U+D800. Since that is not valid UTF-8, each byte is taken alone
  // as Latin-1: ED is 237, A0 is 160 and 80 is 128.
  EXPECT_EQ(AttributeText("\xed\xa0\x80"), "&#237;&#160;&#128;");  // a surrogate is no UTF-8
  EXPECT_EQ(XmlEscape("<&>\"'"), "&lt;&amp;&gt;&quot;&apos;");
}

// Writer and reader give the same bytes when the process runs with a comma as decimal separator.
TEST_F(ConfigRoundTrip, CommaDecimalLocaleChangesNothing) {
  // Copied into a string because later setlocale calls may overwrite the text behind the returned
  // pointer.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  // When the locale is not installed, the test stops here with nothing changed, so there is
  // nothing to restore.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
      << "the de_DE.UTF-8 locale is missing; scripts/deps.sh installs it";
  // Proves that the C library really uses the comma now; otherwise the rest could pass without
  // testing anything.
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 2.5);
  EXPECT_STREQ(probe, "2,5");  // the locale is in force

  SensorConfiguration config = FullConfiguration();
  const std::string text = WriteConfigurationText(config);
  const std::string again = Rewritten(config, text);
  SensorConfiguration read;
  // The result is kept and checked later, since a failed ASSERT at this point would leave the test
  // with the German locale still set.
  const int loaded = LoadConfiguration(read, "de.cfg", CutConfigurationText(text), false);
  // Restored before the remaining checks, so a failure among them cannot carry the comma over into
  // other tests.
  std::setlocale(LC_ALL, previous.c_str());

  // The fixed reference text shows that the writer itself was not affected. Comparing only the two
  // written texts would miss a comma that writer and reader both used.
  EXPECT_EQ(text, FullText());
  EXPECT_EQ(again, text);
  ASSERT_EQ(loaded, 1);
  // A conversion that followed the locale would stop at the point and give 2 instead of 2.5.
  EXPECT_EQ(read.communicationParameters.PacketFrequency, 2.5);
  EXPECT_EQ(read.calibrationParameters.PartialSensitivity, 1.5e-4);
  EXPECT_EQ(read.massTableParameters.Rows[1].HighAlarm, 1.25);
}

}  // namespace
}  // namespace ostrimo::config
