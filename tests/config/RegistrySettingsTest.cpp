// SPDX-License-Identifier: GPL-3.0-or-later
// Registry settings on the settings store, pointed at a fresh temporary directory per test.

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "config/RegistrySettings.h"
#include "config/UnlockWords.h"

namespace ostrimo::config {
namespace {

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
  }
  std::string StoreFile() const { return (dir_.path() + "/Morvik/Ostrimo.ini").toStdString(); }
  void PutStoreFile(const std::string& text) {
    std::filesystem::create_directories(dir_.path().toStdString() + "/Morvik");
    std::ofstream(StoreFile()) << text;
  }
  QTemporaryDir dir_;
};

TEST_F(Registry, MissingValueGivesTheDefaultAndCreatesNothing) {
  EXPECT_EQ(RegistryIntValue(kIdLogMessageLimit).Read(1234), 1234);
  EXPECT_EQ(RegistryStringValue(kIdLastFileName).Read("none"), "none");
  EXPECT_EQ(LastRegistryError(), platform::kErrorFileNotFound);
  EXPECT_FALSE(std::filesystem::exists(StoreFile()));
  EXPECT_FALSE(std::filesystem::exists(dir_.path().toStdString() + "/Morvik"));

  // Nor is a missing value added to an existing store.
  PutStoreFile("[Other]\nx=1\n");
  EXPECT_EQ(RegistryIntValue(kIdTraceXml).Read(0), 0);
  QSettings store(QString::fromStdString(StoreFile()), QSettings::IniFormat);
  EXPECT_EQ(store.allKeys(), QStringList{"Other/x"});
}

TEST_F(Registry, WriteCreatesTheKeyPathAndReadsBack) {
  RegistryIntValue limit(kIdLogMessageLimit);
  ASSERT_TRUE(limit.Write(5000));
  EXPECT_EQ(LastRegistryError(), platform::kErrorSuccess);
  EXPECT_TRUE(std::filesystem::exists(StoreFile()));
  EXPECT_EQ(RegistryIntValue(kIdLogMessageLimit).Read(0), 5000);
  ASSERT_TRUE(RegistryIntValue(kIdTraceDataPackets).Write(-1));
  EXPECT_EQ(RegistryIntValue(kIdTraceDataPackets).Read(0), -1);
  ASSERT_TRUE(RegistryStringValue(kIdLastFileName).Write("/home/lab/a, b.cfg"));
  EXPECT_EQ(RegistryStringValue(kIdLastFileName).Read(), "/home/lab/a, b.cfg");
  QSettings store(QString::fromStdString(StoreFile()), QSettings::IniFormat);
  EXPECT_TRUE(store.contains("Debug/Log Message Limit"));
  EXPECT_TRUE(store.contains("Last FileName"));
}

// What a later run finds in the store file decides the type: an integer is read only when it was
// written as one, and a number kept as text is not an integer.
TEST_F(Registry, TypesSurviveInTheStoreFile) {
  PutStoreFile(
      "[General]\n"
      "Last%20FileName=\"/x.cfg\"\n"
      "[Debug]\n"
      "Log%20Message%20Limit=@ByteArray(7000)\n"
      "Trace%20XML=1\n"
      "Trace%20Datapoints=@ByteArray(4294967295)\n"
      "Trace%20Raw%20Packets=@ByteArray(12x)\n"
      "Extended%20Graph=@ByteArray(-2147483648)\n");
  EXPECT_EQ(RegistryIntValue(kIdLogMessageLimit).Read(0), 7000);
  EXPECT_EQ(RegistryIntValue(kIdTraceXml).Read(-9), -9);         // text, not an integer
  EXPECT_EQ(RegistryIntValue(kIdTraceDatapoints).Read(-9), -9);  // beyond 32 bits
  EXPECT_EQ(RegistryIntValue(kIdTraceRawPackets).Read(-9), -9);  // not a number
  EXPECT_EQ(RegistryIntValue(kIdExtendedGraph).Read(0), -2147483647 - 1);
  EXPECT_EQ(RegistryStringValue(kIdLastFileName).Read(), "/x.cfg");
  EXPECT_EQ(RegistryStringValue(kIdLogMessageLimit).Read("d"), "d");  // an integer is no string
}

TEST_F(Registry, IntegerWrittenAsTextIsNotAnInteger) {
  ASSERT_TRUE(RegistryStringValue(kIdLogMessageLimit).Write("5"));
  EXPECT_EQ(RegistryIntValue(kIdLogMessageLimit).Read(77), 77);
  // A text that looks like the stored form of an integer stays a text.
  ASSERT_TRUE(RegistryStringValue(kIdLogMessageLimit).Write("@ByteArray(5)"));
  EXPECT_EQ(RegistryIntValue(kIdLogMessageLimit).Read(77), 77);
  EXPECT_EQ(RegistryStringValue(kIdLogMessageLimit).Read(), "@ByteArray(5)");
}

TEST_F(Registry, StringsMustFitWithTheirTerminator) {
  RegistryStringValue last(kIdLastFileName);
  ASSERT_TRUE(last.Write(std::string(300, 'a')));
  EXPECT_EQ(RegistryStringValue(kIdLastFileName).Read("default"), "default");
  ASSERT_TRUE(last.Write(std::string(256, 'a')));
  EXPECT_EQ(RegistryStringValue(kIdLastFileName).Read("default"), "default");
  ASSERT_TRUE(last.Write(std::string(255, 'a')));
  EXPECT_EQ(RegistryStringValue(kIdLastFileName).Read("default"), std::string(255, 'a'));
}

// The diagnostics unlock words: exact comparison with the factory words while no setting
// exists, with the stored words once an administrator sets them.
TEST_F(Registry, UnlockWordsMatchExactlyAndComeFromTheSettings) {
  struct Case {
    const char* typed;
    bool first, second;
  };
  auto check = [](std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      const UnlockMatch m = MatchUnlockWords(c.typed);
      EXPECT_EQ(m.first, c.first) << '"' << c.typed << '"';
      EXPECT_EQ(m.second, c.second) << '"' << c.typed << '"';
    }
  };
  check({{"quelby", true, false},
         {"quelby58", false, true},
         {"Quelby", false, false},
         {"QUELBY58", false, false},
         {"quelby ", false, false},
         {" quelby", false, false},
         {"quelby5", false, false},
         {"", false, false}});
  EXPECT_FALSE(std::filesystem::exists(StoreFile()));  // reading creates nothing

  ASSERT_TRUE(RegistryStringValue(kIdUnlockLevel1).Write("Service-1"));
  ASSERT_TRUE(RegistryStringValue(kIdUnlockLevel2).Write(""));
  check({{"Service-1", true, false},
         {"quelby", false, false},
         {"quelby58", false, false},
         {"", false, false}});
  QSettings store(QString::fromStdString(StoreFile()), QSettings::IniFormat);
  EXPECT_EQ(store.value("Diagnostics/Unlock Level 1").toString(), "Service-1");
}

TEST(SettingsKey, ValuePaths) {
  EXPECT_EQ(SettingsKey("Debug\\Log Message Limit"), QString("Debug/Log Message Limit"));
  EXPECT_EQ(SettingsKey("Last FileName"), QString("Last FileName"));
  EXPECT_EQ(SettingsKey("A\\B\\C\\Value"), QString("A/B/C/Value"));
  EXPECT_EQ(SettingsKey("\\Software\\Morvik\\Ostrimo\\Debug\\Trace XML"),
            QString("Debug/Trace XML"));
  EXPECT_EQ(SettingsKey("\\software\\morvik\\ostrimo\\Last FileName"), QString("Last FileName"));
  EXPECT_EQ(SettingsKey("\\Software\\Other\\Value"), std::nullopt);
  EXPECT_EQ(SettingsKey("\\Software\\Morvik\\OstrimoX\\Value"), std::nullopt);
}

}  // namespace
}  // namespace ostrimo::config
