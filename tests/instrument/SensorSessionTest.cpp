// SPDX-License-Identifier: GPL-3.0-or-later
// A sensor session's loading path: the configuration a file holds as the session takes it.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "config/SensorConfiguration.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/SensorSession.h"
#include "support/InstrumentFakes.h"

using namespace ostrimo;
using namespace ostrimo::instrument;

namespace {

// Loads real files into a SensorSession and reads back what it holds. WriteConfiguration copies
// the example file with other link attributes, LoadConfiguration takes the copy, and Loaded shows
// the resulting link kind, timeout and frequency. The second test follows a good load with two
// failing ones and checks that the first result is still there.
struct LinkCase {
  const char* attributes;  // the link attributes written into the file
  int type;                // what the session holds afterwards
  double timeout, frequency;
};

// examples/mass-sweep.cfg with its link attributes replaced.
std::string WriteConfiguration(const QTemporaryDir& dir, const char* attributes) {
  QFile in(OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg");
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns a string.
  EXPECT_TRUE(in.open(QIODevice::ReadOnly));
  QByteArray text = in.readAll();
  const QByteArray from =
      "PacketFrequency=\"5.0\"\r\n      PacketTimeout=\"1.0\"\r\n"
      "      CommunicationsType=\"1\"\r\n      UserFrequency=\"5.0\"\r\n"
      "      UserTimeout=\"1.0\"";
  // The example may have either line ending, so the same attributes are also looked for with plain
  // line feeds.
  const QByteArray lf = QByteArray(from).replace("\r\n", "\n");
  // Without a match both replacements would do nothing, and the cases would run on the example's
  // own values.
  EXPECT_TRUE(text.contains(from) || text.contains(lf));
  text.replace(from, attributes).replace(lf, attributes);
  // Each call for the same folder overwrites this file, so it has to be loaded before the next
  // call.
  const QString path = dir.filePath("link.cfg");
  QFile out(path);
  EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // The file is flushed and closed when out goes out of scope on return, before the caller loads
  // it.
  out.write(text);
  return path.toStdString();
}

}  // namespace

TEST(SensorSession, TheKindOfLinkSelectsTheLinkValuesOnLoading) {
  // The expected values are kind, timeout and frequency, while the attributes name the frequency
  // first. Kind 3 thus turns a stored 7.0 and 3.0 into a timeout of 2.0 and a frequency of 0.5. In
  // the last case the stored frequency 0.5 stays and only the zero timeout becomes 1.0.
  const LinkCase cases[] = {
      // The presets win over the values stored beside them.
      {R"(PacketFrequency="7.0" PacketTimeout="3.0" CommunicationsType="1")", 1, 1.0, 5.0},
      {R"(PacketFrequency="7.0" PacketTimeout="3.0" CommunicationsType="2")", 2, 2.0, 2.0},
      {R"(PacketFrequency="7.0" PacketTimeout="3.0" CommunicationsType="3")", 3, 2.0, 0.5},
      {R"(PacketFrequency="7.0" PacketTimeout="3.0" CommunicationsType="4")", 4, 10.0, 0.2},
      {R"(CommunicationsType="5" UserFrequency="0.4" UserTimeout="12.3")", 5, 12.3, 0.4},
      // User defined without user values: their defaults.
      {R"(PacketFrequency="7.0" PacketTimeout="3.0" CommunicationsType="5")", 5, 1.0, 5.0},
      // No kind, or none selected: a local port.
      {R"(PacketFrequency="0.5" PacketTimeout="4.0")", 1, 1.0, 5.0},
      {R"(PacketFrequency="0.5" PacketTimeout="4.0" CommunicationsType="-1")", 1, 1.0, 5.0},
      // A kind the list does not hold keeps the stored values, zeros replaced.
      {R"(PacketFrequency="0.5" PacketTimeout="0" CommunicationsType="9")", 9, 1.0, 0.5},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    // A new host and session for each case keep one load from affecting the next; the host comes
    // first so that it outlives the session using its sinks.
    test::FakeHost host;
    SensorSession session(std::make_unique<CPelcorDoc>(), host.Sinks(), nullptr, {});
    const std::string file = WriteConfiguration(dir, c.attributes);
    std::string error;
    ASSERT_TRUE(session.LoadConfiguration(file, &error)) << c.attributes << ": " << error;
    const auto& link = session.Loaded().communicationParameters;
    EXPECT_EQ(link.CommunicationsType, c.type) << c.attributes;
    EXPECT_DOUBLE_EQ(link.PacketTimeout, c.timeout) << c.attributes;
    EXPECT_DOUBLE_EQ(link.PacketFrequency, c.frequency) << c.attributes;
    EXPECT_EQ(session.Loaded().configurationParameters.Filename, file);
  }
}

TEST(SensorSession, AFileThatCannotBeUsedLeavesTheLoadedConfigurationAsItWas) {
  QTemporaryDir dir;
  test::FakeHost host;
  SensorSession session(std::make_unique<CPelcorDoc>(), host.Sinks(), nullptr, {"/dev/ttyS7"});
  // Kind 4 sets a timeout of 10.0, which differs from the default 1.0, so the final check can tell
  // a kept configuration from a reset one.
  ASSERT_TRUE(session.LoadConfiguration(WriteConfiguration(dir, R"(CommunicationsType="4")")));
  EXPECT_EQ(session.Loaded().communicationParameters.Port, "/dev/ttyS7");  // the session's port

  QFile example(OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg");
  ASSERT_TRUE(example.open(QIODevice::ReadOnly));
  QFile bad(dir.filePath("bad.cfg"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // One changed letter leaves the file readable, so the refusal comes from the unknown mode text.
  bad.write(example.readAll().replace("Mode=\"Mass sweep\"", "Mode=\"Mass swept\""));
  // Closing writes out the buffered text before the session reads the file.
  bad.close();
  std::string error;
  EXPECT_FALSE(session.LoadConfiguration(bad.fileName().toStdString(), &error));
  EXPECT_NE(error.find("bad.cfg: "), std::string::npos) << error;
  EXPECT_NE(error.find("Mass swept"), std::string::npos) << error;
  EXPECT_FALSE(session.LoadConfiguration(dir.filePath("missing.cfg").toStdString(), &error));
  EXPECT_NE(error.find("cannot load the configuration"), std::string::npos) << error;
  EXPECT_DOUBLE_EQ(session.Loaded().communicationParameters.PacketTimeout, 10.0);
}
