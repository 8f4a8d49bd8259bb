// Save and load again: the text survives, texts outside US-ASCII included, in any locale.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

#include "config/ConfigFixtures.h"
#include "config/ConfigurationReader.h"
#include "config/ConfigurationWriter.h"
#include "config/XmlText.h"

namespace ostrimo::config {
namespace {

using namespace testing;

class ConfigRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override { SetDateTimeFormatter(&FixedDateTime); }
  void TearDown() override { SetDateTimeFormatter(nullptr); }
};

// Written, read and written again. Reading ignores the time stamp and never reads the Outputs
// values (they come from the controller), so those two are carried across by hand.
std::string Rewritten(SensorConfiguration& original, const std::string& firstText) {
  SensorConfiguration read;
  EXPECT_EQ(LoadConfiguration(read, "rt.cfg", CutConfigurationText(firstText), false), 1);
  read.configurationParameters.TimeStamp = original.configurationParameters.TimeStamp;
  read.outputs = original.outputs;
  return WriteConfigurationText(read);
}

TEST_F(ConfigRoundTrip, FullConfigurationGivesTheSameText) {
  SensorConfiguration config = FullConfiguration();
  const std::string first = WriteConfigurationText(config);
  EXPECT_EQ(Rewritten(config, first), first);
}

TEST_F(ConfigRoundTrip, TextsOutsideUsAsciiSurvive) {
  SensorConfiguration config = FullConfiguration();
  auto& c = config.configurationParameters;
  c.Caption =
      "\xc2\xb5-Sensor \xe2\x82\xac \xf0\x9f\x94\xac";  // micro sign, euro sign, a microscope
  c.Filename = "/home/ren\xc3\xa9/sn1.cfg";
  c.Description = "line one\r\nline\ttwo </ConfigurationData> & 'more'";
  config.massTableParameters.Rows[0].Description = "\xc3\x9f\xc3\xbc";

  const std::string text = WriteConfigurationText(config);
  for (char ch : text) ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << "non-ASCII byte written";
  EXPECT_NE(text.find("Caption=\"&#181;-Sensor &#8364; &#128300;\""), std::string::npos) << text;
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

TEST(AttributeText, CharactersXmlCannotCarry) {
  // Control characters become blanks; a stray byte is taken as Latin-1; DEL as a reference.
  EXPECT_EQ(AttributeText("a\x01"
                          "b\x7f"),
            "a b&#127;");
  EXPECT_EQ(AttributeText("\xe9t\xe9"), "&#233;t&#233;");
  EXPECT_EQ(AttributeText("\xef\xbf\xbe"), " ");                   // U+FFFE
  EXPECT_EQ(AttributeText("\xed\xa0\x80"), "&#237;&#160;&#128;");  // a surrogate is no UTF-8
  EXPECT_EQ(XmlEscape("<&>\"'"), "&lt;&amp;&gt;&quot;&apos;");
}

// Writer and reader give the same bytes when the process runs with a comma as decimal separator.
TEST_F(ConfigRoundTrip, CommaDecimalLocaleChangesNothing) {
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
      << "the de_DE.UTF-8 locale is missing; scripts/deps.sh installs it";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 2.5);
  EXPECT_STREQ(probe, "2,5");  // the locale is in force

  SensorConfiguration config = FullConfiguration();
  const std::string text = WriteConfigurationText(config);
  const std::string again = Rewritten(config, text);
  SensorConfiguration read;
  const int loaded = LoadConfiguration(read, "de.cfg", CutConfigurationText(text), false);
  std::setlocale(LC_ALL, previous.c_str());

  EXPECT_EQ(text, FullText());
  EXPECT_EQ(again, text);
  ASSERT_EQ(loaded, 1);
  EXPECT_EQ(read.communicationParameters.PacketFrequency, 2.5);
  EXPECT_EQ(read.calibrationParameters.PartialSensitivity, 1.5e-4);
  EXPECT_EQ(read.massTableParameters.Rows[1].HighAlarm, 1.25);
}

}  // namespace
}  // namespace ostrimo::config
