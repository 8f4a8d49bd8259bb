// SPDX-License-Identifier: GPL-3.0-or-later
// Publishing as the user sees it: the MQTT Publishing dialog with its checks and the settings
// store, and the strip's publishing picture against a real mosquitto broker.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "GuiTestSupport.h"
#include "config/SensorConfiguration.h"
#include "publish/Broker.h"
#include "publish/MqttPublisher.h"
#include "publish/PublishSettings.h"
#include "support/EventLoop.h"
#include "ui/controls/ControlId.h"
#include "ui/shell/PublishingDialog.h"
#include "ui/view/PublishIndicator.h"
#include "ui/view/StatusPanel.h"

using namespace ostrimo;
using publish::LinkState;
using publish::PublishSettings;

namespace {

// A file with text in it and the given mode.
std::string FileIn(const QTemporaryDir& dir, const char* name, const std::string& text,
                   mode_t mode = 0600) {
  const QString path = dir.filePath(name);
  test::WriteText(path, text);
  ::chmod(path.toLocal8Bit().constData(), mode);
  return path.toStdString();
}

void Store(const PublishSettings& values) {
  auto store = config::OpenSettingsStore();
  publish::SavePublishSettings(*store, values);
  store->sync();
}

PublishSettings Stored() {
  return publish::LoadPublishSettings();
}

bool Same(const PublishSettings& a, const PublishSettings& b) {
  return a.enabled == b.enabled && a.brokerUrl == b.brokerUrl && a.site == b.site &&
         a.instrument == b.instrument && a.user == b.user && a.passwordFile == b.passwordFile &&
         a.caFile == b.caFile && a.certificateFile == b.certificateFile &&
         a.keyFile == b.keyFile && a.insecure == b.insecure;
}

QLineEdit* Field(QWidget* dialog, int id) {
  return ui::FindById<QLineEdit>(dialog, id);
}

void PressOk(QWidget* dialog) {
  ui::FindById<QPushButton>(dialog, ui::kIdPublishOk)->click();
}

class PublishingDialogTest : public ::testing::Test {
 protected:
  PublishingDialogTest() { test::ClearSettings(); }
  ~PublishingDialogTest() override { test::ClearSettings(); }
  QTemporaryDir dir_;
};

TEST_F(PublishingDialogTest, ShowsAndStoresEveryValue) {
  PublishSettings before;
  before.brokerUrl = "mqtts://broker.plant:8884";
  before.site = "hall2";
  before.instrument = "rga-east";
  before.user = "ostrimo";
  before.passwordFile = FileIn(dir_, "password", "s3cret-word\n");
  before.caFile = FileIn(dir_, "ca.pem", "ca");
  before.certificateFile = FileIn(dir_, "client.pem", "certificate");
  before.keyFile = FileIn(dir_, "client.key", "key");
  before.insecure = true;
  Store(before);

  ui::PublishingDialog dialog;
  dialog.show();
  EXPECT_TRUE(ui::FindById<QCheckBox>(&dialog, ui::kIdPublishOn)->isChecked());
  EXPECT_TRUE(Same(dialog.Values(), before));
  // The password is nowhere in the dialog.
  for (const QLineEdit* field : dialog.findChildren<QLineEdit*>())
    EXPECT_FALSE(field->text().contains("s3cret")) << field->objectName().toStdString();

  // Changed values are stored by OK and shown again by the next dialog.
  Field(&dialog, ui::kIdPublishSite)->setText("line 3");
  Field(&dialog, ui::kIdPublishInstrument)->clear();
  ui::FindById<QCheckBox>(&dialog, ui::kIdPublishInsecure)->setChecked(false);
  PressOk(&dialog);
  EXPECT_EQ(dialog.result(), QDialog::Accepted) << dialog.Problem().toStdString();
  PublishSettings after = before;
  after.site = "line 3";
  after.instrument.clear();
  after.insecure = false;
  EXPECT_TRUE(Same(Stored(), after));
  ui::PublishingDialog again;
  EXPECT_TRUE(Same(again.Values(), after));

  // Switched off, the settings are kept (even unusable ones) and nothing publishes.
  ui::FindById<QCheckBox>(&again, ui::kIdPublishOn)->setChecked(false);
  Field(&again, ui::kIdPublishBroker)->setText("broker.plant");
  again.show();
  PressOk(&again);
  EXPECT_EQ(again.result(), QDialog::Accepted);
  const PublishSettings off = Stored();
  EXPECT_FALSE(off.enabled);
  EXPECT_EQ(off.brokerUrl, "broker.plant");
  EXPECT_FALSE(publish::PublishingOn(off));
  ui::PublishingDialog third;
  EXPECT_FALSE(ui::FindById<QCheckBox>(&third, ui::kIdPublishOn)->isChecked());
  EXPECT_FALSE(Field(&third, ui::kIdPublishBroker)->isEnabled());
}

// Each unusable setting keeps the dialog open with the problem in words under the fields and the
// cursor in the field to correct; the store keeps what it had.
TEST_F(PublishingDialogTest, ProblemsAreShownWhereTheyArePutRight) {
  const std::string password = FileIn(dir_, "password", "s3cret-word\n");
  const std::string shared = FileIn(dir_, "shared-password", "s3cret-word\n", 0644);
  const std::string ca = FileIn(dir_, "ca.pem", "ca");
  const std::string certificate = FileIn(dir_, "client.pem", "certificate");
  const std::string missing = dir_.filePath("missing.pem").toStdString();
  struct Case {
    const char* what;
    PublishSettings values;
    int field;           // where the cursor goes
    const char* words;   // part of the problem shown
  };
  const auto make = [](const char* url, auto change) {
    PublishSettings v;
    v.brokerUrl = url;
    change(v);
    return v;
  };
  const auto none = [](PublishSettings&) {};
  const Case cases[] = {
      {"no URL", make("", none), ui::kIdPublishBroker, "Type the broker's URL"},
      {"other scheme", make("http://broker.plant", none), ui::kIdPublishBroker,
       "mqtt://host:port or mqtts://host:port"},
      {"user in the URL", make("mqtt://u:p@broker.plant", none), ui::kIdPublishBroker,
       "must not carry a user or password"},
      {"password file others may read",
       make("mqtt://broker.plant",
            [&](PublishSettings& v) { v.user = "ostrimo", v.passwordFile = shared; }),
       ui::kIdPublishPasswordFile, "chmod 600"},
      {"password file but no user",
       make("mqtt://broker.plant", [&](PublishSettings& v) { v.passwordFile = password; }),
       ui::kIdPublishUser, "no user name"},
      {"certificate settings without TLS",
       make("mqtt://broker.plant", [&](PublishSettings& v) { v.insecure = true; }),
       ui::kIdPublishBroker, "mqtts://"},
      {"certificate without its key",
       make("mqtts://broker.plant", [&](PublishSettings& v) { v.certificateFile = certificate; }),
       ui::kIdPublishKey, "needs its key file"},
      {"CA file missing",
       make("mqtts://broker.plant", [&](PublishSettings& v) { v.caFile = missing; }),
       ui::kIdPublishCaFile, "missing.pem"},
  };
  PublishSettings kept;
  kept.brokerUrl = "mqtts://kept.plant";
  kept.caFile = ca;
  for (const Case& c : cases) {
    Store(kept);
    ui::PublishingDialog dialog;
    dialog.show();
    PublishSettings v = c.values;
    Field(&dialog, ui::kIdPublishBroker)->setText(QString::fromStdString(v.brokerUrl));
    Field(&dialog, ui::kIdPublishUser)->setText(QString::fromStdString(v.user));
    Field(&dialog, ui::kIdPublishPasswordFile)->setText(QString::fromStdString(v.passwordFile));
    Field(&dialog, ui::kIdPublishCaFile)->setText(QString::fromStdString(v.caFile));
    Field(&dialog, ui::kIdPublishCertificate)->setText(QString::fromStdString(v.certificateFile));
    Field(&dialog, ui::kIdPublishKey)->setText(QString::fromStdString(v.keyFile));
    ui::FindById<QCheckBox>(&dialog, ui::kIdPublishInsecure)->setChecked(v.insecure);
    PressOk(&dialog);
    EXPECT_TRUE(dialog.isVisible()) << c.what;
    EXPECT_NE(dialog.result(), QDialog::Accepted) << c.what;
    const QString problem = dialog.Problem();
    EXPECT_TRUE(problem.contains(c.words)) << c.what << ": " << problem.toStdString();
    EXPECT_FALSE(problem.contains("s3cret")) << c.what;
    EXPECT_TRUE(ui::FindById<QLabel>(&dialog, ui::kIdPublishProblem)->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.focusWidget(), Field(&dialog, c.field)) << c.what;
    EXPECT_TRUE(Same(Stored(), kept)) << c.what;
  }
}

// ---- the strip's picture ----

class PublishPictureTest : public ::testing::Test {
 protected:
  PublishPictureTest()
      : panel_({[this]() -> const config::SensorConfiguration& { return configuration_; },
                [] { return ui::StatusPanel::StreamState::None; }}) {}

  // The strip shows publisher's state, as a sensor window's strip does.
  void Follow(const publish::MqttPublisher& publisher, const std::string& url) {
    panel_.SetPublishingSource([&publisher, url] {
      return std::optional<ui::PublishShown>{
          ui::PublishShown{url, publisher.Root(), {}, publisher.Status()}};
    });
  }
  bool WaitForLook(LinkState look, int ms = 10000) {
    return test::WaitFor(
        [&] {
          panel_.RefreshPublishing();
          return Picture()->Look() == look;
        },
        ms);
  }
  ui::PublishIndicator* Picture() { return panel_.PublishPicture(); }
  std::string Tip() { return Picture()->toolTip().toStdString(); }

  config::SensorConfiguration configuration_;
  ui::StatusPanel panel_;
  publish::PublisherOptions fast_{.firstRetryMs = 100, .maxRetryMs = 200, .stopFlushMs = 100};
};

TEST_F(PublishPictureTest, ConnectedToARunningBrokerOffWithTheReasonWhenItGoes) {
  test::Broker broker;
  ASSERT_TRUE(broker.Start());
  PublishSettings settings;
  settings.brokerUrl = broker.Url();
  settings.site = "hall2";
  publish::MqttPublisher publisher;
  std::string error;
  ASSERT_TRUE(publisher.Start(settings, 1234, &error, fast_)) << error;
  Follow(publisher, settings.brokerUrl);
  EXPECT_FALSE(Picture()->isHidden());
  ASSERT_TRUE(WaitForLook(LinkState::Connected)) << Tip();
  publisher.PublishEvent("sweep-end");
  ASSERT_TRUE(test::WaitFor([&] { return publisher.Status().eventsSent == 1; }));
  panel_.RefreshPublishing();
  EXPECT_NE(Tip().find("connected to " + broker.Url()), std::string::npos) << Tip();
  EXPECT_NE(Tip().find("ostrimo/v1/hall2/sn1234/"), std::string::npos) << Tip();
  EXPECT_NE(Tip().find("Events: 1 sent, 0 queued, 0 dropped"), std::string::npos) << Tip();
  EXPECT_NE(Tip().find("Spectra: 0 sent, 0 dropped"), std::string::npos) << Tip();

  // The broker goes away: off, with the reason.
  broker.Stop();
  ASSERT_TRUE(WaitForLook(LinkState::Off)) << Tip();
  const std::string reason = publisher.Status().lastError;
  EXPECT_FALSE(reason.empty());
  EXPECT_NE(Tip().find("not connected to " + broker.Url()), std::string::npos) << Tip();
  EXPECT_NE(Tip().find("Last error: " + reason), std::string::npos) << Tip();

  // Switched off: no picture.
  panel_.SetPublishingSource([] { return std::nullopt; });
  EXPECT_TRUE(Picture()->isHidden());
}

TEST_F(PublishPictureTest, AClosedPortOrARefusalShowsOffWithTheReason) {
  // Nothing listens on the port.
  PublishSettings closed;
  closed.brokerUrl = "mqtt://127.0.0.1:" + std::to_string(test::FreePort());
  publish::MqttPublisher publisher;
  std::string error;
  ASSERT_TRUE(publisher.Start(closed, 1234, &error, fast_)) << error;
  Follow(publisher, closed.brokerUrl);
  ASSERT_TRUE(WaitForLook(LinkState::Off)) << Tip();
  EXPECT_NE(Tip().find("not connected to " + closed.brokerUrl), std::string::npos) << Tip();
  EXPECT_NE(Tip().find("Last error: Connection refused"), std::string::npos) << Tip();

  // A broker that takes no anonymous clients refuses in its own words.
  test::Broker strict("allow_anonymous false\n");
  ASSERT_TRUE(strict.Start());
  PublishSettings refused;
  refused.brokerUrl = strict.Url();
  publish::MqttPublisher turnedAway;
  ASSERT_TRUE(turnedAway.Start(refused, 1234, &error, fast_)) << error;
  Follow(turnedAway, refused.brokerUrl);
  ASSERT_TRUE(WaitForLook(LinkState::Off)) << Tip();
  const std::string reason = turnedAway.Status().lastError;
  EXPECT_FALSE(reason.empty());
  EXPECT_NE(Tip().find("Last error: " + reason), std::string::npos) << Tip();

  // Settings that cannot be used: off, with why.
  panel_.SetPublishingSource([] {
    return std::optional<ui::PublishShown>{ui::PublishShown{
        "mqtt://broker.plant", {}, "the MQTT password file \"/x\" is refused", {}}};
  });
  EXPECT_EQ(Picture()->Look(), LinkState::Off);
  EXPECT_NE(Tip().find("not publishing to mqtt://broker.plant"), std::string::npos) << Tip();
  EXPECT_NE(Tip().find("is refused"), std::string::npos) << Tip();
}

}  // namespace
