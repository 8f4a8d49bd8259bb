// SPDX-License-Identifier: GPL-3.0-or-later
// The publisher's settings, names and texts without a broker.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <cstring>

#include "Broker.h"
#include "publish/Payloads.h"
#include "publish/PublishSettings.h"
#include "publish/Topics.h"

namespace ostrimo::publish {
namespace {

TEST(PublishSettings, BrokerUrls) {
  struct Case {
    const char* url;
    bool good;
    const char* host;
    int port;
    bool tls;
  };
  const Case cases[] = {
      {"mqtt://broker.plant", true, "broker.plant", 1883, false},
      {"mqtts://broker.plant", true, "broker.plant", 8883, true},
      {"mqtt://10.0.0.5:1884", true, "10.0.0.5", 1884, false},
      {"mqtts://[::1]:9000/", true, "::1", 9000, true},
      {"mqtt://host:0", false, "", 0, false},
      {"mqtt://host:65536", false, "", 0, false},
      {"mqtt://host:", false, "", 0, false},
      {"mqtt://host:12a", false, "", 0, false},
      {"mqtt://user:secret@host", false, "", 0, false},
      {"mqtt://host/topic", false, "", 0, false},
      {"mqtt://", false, "", 0, false},
      {"tcp://host:1883", false, "", 0, false},
      {"host:1883", false, "", 0, false},
      {"mqtt://ho st", false, "", 0, false},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto a = ParseBrokerUrl(c.url, &error);
    EXPECT_EQ(a.has_value(), c.good) << c.url;
    if (!a) {
      EXPECT_FALSE(error.empty()) << c.url;
      EXPECT_EQ(error.find("secret"), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(a->host, c.host) << c.url;
    EXPECT_EQ(a->port, c.port) << c.url;
    EXPECT_EQ(a->tls, c.tls) << c.url;
  }
}

TEST(PublishSettings, ValidationNamesTheProblem) {
  QTemporaryDir dir;
  const std::string ca = dir.filePath("ca.pem").toStdString();
  test::WriteText(QString::fromStdString(ca), "x");
  struct Case {
    PublishSettings s;
    const char* expected;  // part of the error, "" when good
  };
  const Case cases[] = {
      {{.brokerUrl = "mqtt://h"}, ""},
      {{.brokerUrl = ""}, "not a URL"},
      {{.brokerUrl = "mqtt://h", .caFile = ca}, "mqtts://"},
      {{.brokerUrl = "mqtt://h", .insecure = true}, "mqtts://"},
      {{.brokerUrl = "mqtts://h", .caFile = ca}, ""},
      {{.brokerUrl = "mqtts://h", .caFile = ca + ".missing"}, "CA file"},
      {{.brokerUrl = "mqtts://h", .certificateFile = ca}, "key file"},
      {{.brokerUrl = "mqtt://h", .passwordFile = ca}, "no user name"},
  };
  for (const Case& c : cases) {
    const std::string e = ValidatePublishSettings(c.s);
    if (std::strlen(c.expected) == 0) {
      EXPECT_EQ(e, "") << c.s.brokerUrl;
    } else {
      EXPECT_NE(e.find(c.expected), std::string::npos) << e;
    }
  }
}

TEST(PublishSettings, PasswordFileMustBePrivate) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("mqtt-password").toStdString();
  test::WriteText(QString::fromStdString(path), "s3cret-word\n");
  struct Case {
    mode_t mode;
    bool accepted;
  };
  for (const Case c : {Case{0600, true}, Case{0400, true}, Case{0640, false}, Case{0604, false},
                       Case{0620, false}, Case{0644, false}}) {
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    std::string error;
    const auto password = ReadPasswordFile(path, &error);
    EXPECT_EQ(password.has_value(), c.accepted) << std::oct << c.mode;
    if (password) {
      EXPECT_EQ(*password, "s3cret-word");
    } else {
      EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
      EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
    }
  }
  std::string error;
  EXPECT_FALSE(ReadPasswordFile(path + ".none", &error));
  EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
  // A link to the file is not followed: the checks are made on what is opened.
  const std::string link = path + ".link";
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  ::chmod(path.c_str(), 0600);
  EXPECT_FALSE(ReadPasswordFile(link, &error));
  test::WriteText(QString::fromStdString(path), " \n");
  EXPECT_FALSE(ReadPasswordFile(path, &error));
  EXPECT_NE(error.find("empty"), std::string::npos) << error;
}

TEST(PublishSettings, StoreRoundTripKeepsNoPassword) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("Ostrimo.ini");
  PublishSettings v{.brokerUrl = "mqtts://b:8884",
                    .site = "hall 2",
                    .instrument = "rga-a",
                    .user = "ostrimo",
                    .passwordFile = "/home/u/.config/mqtt-pass",
                    .caFile = "/etc/ca.pem",
                    .certificateFile = "/c.pem",
                    .keyFile = "/k.pem",
                    .insecure = true};
  {
    QSettings s(ini, QSettings::IniFormat);
    SavePublishSettings(s, v);
  }
  QSettings s(ini, QSettings::IniFormat);
  const PublishSettings r = LoadPublishSettings(s);
  EXPECT_EQ(r.brokerUrl, v.brokerUrl);
  EXPECT_EQ(r.site, v.site);
  EXPECT_EQ(r.instrument, v.instrument);
  EXPECT_EQ(r.user, v.user);
  EXPECT_EQ(r.passwordFile, v.passwordFile);
  EXPECT_EQ(r.caFile, v.caFile);
  EXPECT_EQ(r.certificateFile, v.certificateFile);
  EXPECT_EQ(r.keyFile, v.keyFile);
  EXPECT_TRUE(r.insecure);
  // Hand-written files say yes in many ways; anything else is no.
  for (const auto& [text, yes] : {std::pair{"true", true},
                                  {"1", true},
                                  {"Yes", true},
                                  {"0", false},
                                  {"no", false},
                                  {"", false}}) {
    s.setValue("MQTT/Insecure", text);
    EXPECT_EQ(LoadPublishSettings(s).insecure, yes) << text;
  }
}

// The user's switch keeps the other settings while publishing is off; a store written before
// the switch existed publishes when it names a broker.
TEST(PublishSettings, TheSwitchTurnsPublishingOffAndKeepsTheBroker) {
  QTemporaryDir dir;
  QSettings s(dir.filePath("Ostrimo.ini"), QSettings::IniFormat);
  SavePublishSettings(s, {.enabled = false, .brokerUrl = "mqtt://b"});
  const PublishSettings off = LoadPublishSettings(s);
  EXPECT_FALSE(off.enabled);
  EXPECT_EQ(off.brokerUrl, "mqtt://b");
  EXPECT_FALSE(PublishingOn(off));
  s.remove("MQTT/Publish");
  EXPECT_TRUE(PublishingOn(LoadPublishSettings(s)));
  s.setValue("MQTT/Broker", "");
  EXPECT_FALSE(PublishingOn(LoadPublishSettings(s)));
}

TEST(PublishTopics, NamesAreSingleLevels) {
  const std::pair<const char*, const char*> cases[] = {
      {"hall-2", "hall-2"},
      {"a/b", "a_b"},
      {"x+y#z", "x_y_z"},
      {"line\nbreak", "line_break"},
      {"tab\there", "tab_here"},
      {"/lead", "lead"},
      {"+", ""},
      {"..", ""},
      {"Café", "Café"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(SanitiseTopicLevel(in), out) << in;
  EXPECT_EQ(TopicRoot("hall/2", InstrumentNameOf(1234)), "ostrimo/v1/hall_2/sn1234/");
  EXPECT_EQ(TopicRoot("#", ""), "ostrimo/v1/unnamed/unnamed/");
}

TEST(PublishPayloads, SpectrumValuesReadBackAsTheSameFloats) {
  Spectrum s{.timeMs = 1706706307250,
             .sequence = 7,
             .firstMass = 1,
             .step = 0.125,
             .unit = "Pa",
             .values = {1.23e-07f, 0.0f, -2.5e-12f, 3.4028235e38f, 1e-45f,
                        std::numeric_limits<float>::quiet_NaN()}};
  const QJsonObject o = QJsonDocument::fromJson(SpectrumJson(s)).object();
  EXPECT_EQ(o["time"].toString(), "2024-01-31T13:05:07.250Z");
  EXPECT_EQ(o["seq"].toInteger(), 7);
  EXPECT_EQ(o["step"].toDouble(), 0.125);
  EXPECT_EQ(o["unit"].toString(), "Pa");
  const QJsonArray values = o["values"].toArray();
  ASSERT_EQ(values.size(), 6);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(static_cast<float>(values[i].toDouble()), s.values[i]);
  EXPECT_TRUE(values[5].isNull());  // JSON has no NaN
  EXPECT_TRUE(SpectrumJson(s).contains("1.23e-07"));
}

}  // namespace
}  // namespace ostrimo::publish
