// SPDX-License-Identifier: GPL-3.0-or-later
// Publishing as the user sees it: the MQTT Publishing dialog with its checks and the settings
// store, and the strip's publishing picture against a real mosquitto broker.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "GuiTestSupport.h"
#include "config/SensorConfiguration.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/SensorSession.h"
#include "publish/Broker.h"
#include "publish/MqttPublisher.h"
#include "publish/PublishSettings.h"
#include "support/EventLoop.h"
#include "ui/controls/ControlId.h"
#include "ui/pages/CLogPage.h"
#include "ui/pages/LogList.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/CPelcorApp.h"
#include "ui/shell/MainFrameIds.h"
#include "ui/shell/PublishingDialog.h"
#include "ui/view/CPelcorView.h"
#include "ui/view/PublishIndicator.h"
#include "ui/view/StatusPanel.h"
#include "ui/view/WindowPublishing.h"

using namespace ostrimo;
using publish::LinkState;
using publish::PublishSettings;

namespace {

// A file with text in it and the given mode.
std::string FileIn(const QTemporaryDir& dir, const char* name, const std::string& text,
                   mode_t mode = 0600) {
  const QString path = dir.filePath(name);
  // The mode is set after the file has been written, so the umask has no say in it. With the
  // default 0600 a password file is accepted; 0644 brings the "chmod 600" problem.
  test::WriteText(path, text);
  ::chmod(path.toLocal8Bit().constData(), mode);
  return path.toStdString();
}

// Saves the values as the user's settings. sync() writes them out before the store is closed, so a
// dialog or window made next finds them.
void Store(const PublishSettings& values) {
  auto store = config::OpenSettingsStore();
  publish::SavePublishSettings(*store, values);
  store->sync();
}

// Loads from the store afresh, so a test sees what was really saved and not what a dialog still
// holds.
PublishSettings Stored() {
  return publish::LoadPublishSettings();
}

QLineEdit* Field(QWidget* dialog, int id) {
  return ui::FindById<QLineEdit>(dialog, id);
}

// Clicks the button instead of calling accept(), so that the dialog's checks and its saving run as
// they do for the user.
void PressOk(QWidget* dialog) {
  ui::FindById<QPushButton>(dialog, ui::kIdPublishOk)->click();
}

// Settings are cleared before and after each test, so none starts with the values of another. The
// files made in dir_ go with the fixture.
class PublishingDialogTest : public ::testing::Test {
 protected:
  PublishingDialogTest() { test::ClearSettings(); }
  ~PublishingDialogTest() override { test::ClearSettings(); }
  QTemporaryDir dir_;
};

TEST_F(PublishingDialogTest, ShowsAndStoresEveryValue) {
  PublishSettings before;
  // An mqtts URL is needed here, since the TLS settings further down are refused with plain mqtt.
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
  EXPECT_TRUE(dialog.Values() == before);
  // The password is nowhere in the dialog.
  for (const QLineEdit* field : dialog.findChildren<QLineEdit*>())
    EXPECT_FALSE(field->text().contains("s3cret")) << field->objectName().toStdString();

  // Changed values are stored by OK and shown again by the next dialog.
  Field(&dialog, ui::kIdPublishSite)->setText("line 3");
  Field(&dialog, ui::kIdPublishInstrument)->clear();
  ui::FindById<QCheckBox>(&dialog, ui::kIdPublishInsecure)->setChecked(false);
  PressOk(&dialog);
  EXPECT_EQ(dialog.result(), QDialog::Accepted) << dialog.Problem().toStdString();
  // Built from the first values plus the three edits, so the comparison also shows that the fields
  // left alone were saved unchanged.
  PublishSettings after = before;
  after.site = "line 3";
  after.instrument.clear();
  after.insecure = false;
  EXPECT_TRUE(Stored() == after);
  // A new dialog loads the stored values in its constructor; it need not be shown for that.
  ui::PublishingDialog again;
  EXPECT_TRUE(again.Values() == after);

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
  // No file of this name is made, so the path leads nowhere.
  const std::string missing = dir_.filePath("missing.pem").toStdString();
  struct Case {
    const char* what;
    PublishSettings values;
    int field;          // where the cursor goes
    const char* words;  // part of the problem shown
  };
  // Starts from default settings, sets the URL and lets change() add what the case is about. The
  // parameter is auto so that lambdas with and without captures both fit.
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
  // Valid settings whose broker differs from that of the cases, so a save that should not happen
  // would be noticed.
  PublishSettings kept;
  kept.brokerUrl = "mqtts://kept.plant";
  kept.caFile = ca;
  for (const Case& c : cases) {
    // Stored again for each case, so that a failure in one does not carry over into the next.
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
    // A dialog that was not finished has the result Rejected, so this is checked together with its
    // being visible.
    EXPECT_NE(dialog.result(), QDialog::Accepted) << c.what;
    const QString problem = dialog.Problem();
    EXPECT_TRUE(problem.contains(c.words)) << c.what << ": " << problem.toStdString();
    EXPECT_FALSE(problem.contains("s3cret")) << c.what;
    EXPECT_TRUE(ui::FindById<QLabel>(&dialog, ui::kIdPublishProblem)->isVisibleTo(&dialog));
    // Asks the dialog for its own focus widget, which does not depend on the window being the
    // active one.
    EXPECT_EQ(dialog.focusWidget(), Field(&dialog, c.field)) << c.what;
    EXPECT_TRUE(Stored() == kept) << c.what;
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
    // The publisher is held by reference and the URL by value. The panel belongs to the fixture
    // and outlives a test's local publishers, so each test ends by setting a source that returns
    // nothing.
    panel_.SetPublishingSource([&publisher, url] {
      return std::optional<ui::PublishShown>{
          ui::PublishShown{url, publisher.Root(), publisher.Status()}};
    });
  }
  // Refreshes the panel at each try, because the picture shows the state read at the last refresh.
  // Gives up with false after ms milliseconds.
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

  // Declared before panel_, whose callback returns a reference to it, so it is built first and
  // destroyed last.
  config::SensorConfiguration configuration_;
  ui::StatusPanel panel_;
  // Short waits between tries, from 100 up to 200 ms, so that a failed connection is retried well
  // within the time the tests wait.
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
  // The number is the instrument's serial, which becomes "sn1234" in the topic root when no
  // instrument name is set.
  ASSERT_TRUE(publisher.Start(settings, 1234, &error, fast_)) << error;
  Follow(publisher, settings.brokerUrl);
  // Setting a source that has a value shows the picture at once. isHidden() is asked because the
  // panel itself is not shown, and isVisible() would be false for that reason alone.
  EXPECT_FALSE(Picture()->isHidden());
  ASSERT_TRUE(WaitForLook(LinkState::Connected)) << Tip();
  publisher.PublishEvent("sweep-end");
  // The event is sent in the background, so its count is waited for. The refresh after it brings
  // the new count into the tip.
  ASSERT_TRUE(test::WaitFor([&] { return publisher.Status().eventsSent == 1; }));
  panel_.RefreshPublishing();
  EXPECT_NE(Tip().find("connected to " + broker.Url()), std::string::npos) << Tip();
  EXPECT_NE(Tip().find("ostrimo/v1/hall2/sn1234/"), std::string::npos) << Tip();
  EXPECT_NE(Tip().find("Events: 1 sent, 0 queued, 0 dropped"), std::string::npos) << Tip();
  EXPECT_NE(Tip().find("Spectra: 0 sent, 0 dropped"), std::string::npos) << Tip();

  // The broker goes away: off, with the reason.
  broker.Stop();
  ASSERT_TRUE(WaitForLook(LinkState::Off)) << Tip();
  // The wording depends on how the connection broke, so the tip is compared with the publisher's
  // own text and not with a fixed one.
  const std::string reason = publisher.Status().lastError;
  EXPECT_FALSE(reason.empty());
  EXPECT_NE(Tip().find("not connected to " + broker.Url()), std::string::npos) << Tip();
  EXPECT_NE(Tip().find("Last error: " + reason), std::string::npos) << Tip();

  // Switched off: no picture.
  panel_.SetPublishingSource([] { return std::optional<ui::PublishShown>(); });
  EXPECT_TRUE(Picture()->isHidden());
}

TEST_F(PublishPictureTest, AClosedPortOrARefusalShowsOffWithTheReason) {
  // Nothing listens on the port.
  PublishSettings closed;
  closed.brokerUrl = "mqtt://127.0.0.1:" + std::to_string(test::FreePort());
  publish::MqttPublisher publisher;
  std::string error;
  // Start() succeeds although nobody answers: its result tells whether the settings can be used,
  // and a failed connection is reported through Status().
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

  // Settings that the publisher refuses: off, with why.
  QTemporaryDir dir;
  PublishSettings unusable = closed;
  unusable.user = "ostrimo";
  // Mode 0644 lets others read the password file, which makes Start() fail.
  unusable.passwordFile = FileIn(dir, "password", "s3cret-word", 0644);
  publish::MqttPublisher refusing;
  EXPECT_FALSE(refusing.Start(unusable, 1234, &error, fast_));
  Follow(refusing, unusable.brokerUrl);
  // No waiting is needed, since the refusal is known as soon as Start() returns. The tip then says
  // "not publishing to" rather than "not connected to", which tells bad settings from a broker
  // that cannot be reached.
  EXPECT_EQ(Picture()->Look(), LinkState::Off);
  EXPECT_NE(Tip().find("not publishing to " + unusable.brokerUrl), std::string::npos) << Tip();
  EXPECT_NE(Tip().find("chmod 600"), std::string::npos) << Tip();
  EXPECT_EQ(Tip().find("s3cret"), std::string::npos) << Tip();
  panel_.SetPublishingSource([] { return std::optional<ui::PublishShown>(); });
}

// ---- a sensor window ----

// The sensor windows as the program makes them, on the simulated controller.
ui::DocTemplate SimulatorTemplate() {
  // The view takes over the document that createView receives. The other two callbacks get a plain
  // QWidget and may cast it, because the views they are given come from createView.
  ui::DocTemplate t;
  t.createView = [](std::unique_ptr<instrument::CPelcorDoc> doc, data::SoundPlayer* sound) {
    return new ui::CPelcorView(std::move(doc), sound, ui::ViewOptions{true});
  };
  t.initialUpdate = [](QWidget* view, const std::string& file) {
    return static_cast<ui::CPelcorView*>(view)->OnInitialUpdate(file);
  };
  t.publishingChanged = [](QWidget* view) {
    // Restarting makes an open window take up the settings that the dialog has just stored.
    static_cast<ui::CPelcorView*>(view)->Publishing().Restart();
  };
  return t;
}

// The example configuration with a data stream name of this process's own.
std::string ExampleCopy(const QTemporaryDir& dir) {
  QFile example(QString(OSTRIMO_SOURCE_DIR) + "/examples/mass-sweep.cfg");
  // Gives an empty path when the example cannot be read.
  if (!example.open(QIODevice::ReadOnly)) return {};
  QByteArray text = example.readAll();
  // Process 4321 gets the stream name "publish-4321", so test programs running side by side do not
  // share one. The text must match the example exactly; if it does not occur there, the name stays
  // as it is.
  text.replace(
      "NamedPort=\"ostrimo\"",
      "NamedPort=\"publish-" + QByteArray::number(QCoreApplication::applicationPid()) + "\"");
  const QString path = dir.filePath("example.cfg");
  test::WriteText(path, text.toStdString());
  return path.toStdString();
}

// Answers the next modal dialog once it is open: change() edits it, then OK is pressed.
void AnswerPublishingDialog(std::function<void(ui::PublishingDialog&)> change) {
  // Has to be called before the dialog is opened, because opening it blocks the caller in the
  // dialog's own event loop. The timer keeps running in that loop and looks for the dialog every
  // 10 ms.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, change] {
    auto* dialog = qobject_cast<ui::PublishingDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll->deleteLater();
    // Stopped before the dialog is touched, so that a further tick cannot answer it twice.
    // deleteLater() leaves the timer, and the lambda it holds, alive until this call is over.
    poll->stop();
    change(*dialog);
    PressOk(dialog);
  });
  poll->start(10);
}

class PublishingWindowTest : public ::testing::Test {
 protected:
  PublishingWindowTest() { test::ClearSettings(); }
  ~PublishingWindowTest() override {
    // The program is closed before the settings are cleared, so that whatever it stores on closing
    // is cleared as well.
    app_.reset();
    test::ClearSettings();
  }
  // Opens the program on the example and returns the view of its first window. Settings for
  // publishing must be stored before this call, as the window reads them when it starts. EXPECT is
  // used because ASSERT works only in functions that return void.
  ui::CPelcorView* Start() {
    app_ = std::make_unique<ui::CPelcorApp>(SimulatorTemplate());
    EXPECT_TRUE(app_->InitInstance(ExampleCopy(dir_)));
    test::ProcessEvents();
    auto* frame = app_->MainFrame()->ChildFrames().at(0);
    return static_cast<ui::CPelcorView*>(frame->View());
  }
  // Counts the log entries whose text contains part, adding each comparison as 0 or 1.
  static int LogLinesWith(ui::CPelcorView* view, const std::string& part) {
    const ui::LogList* list = view->LogPage()->List();
    int n = 0;
    for (int i = 0; i < list->Count(); ++i)
      n += list->EventAt(i).Text().find(part) != std::string::npos;
    return n;
  }
  static bool WaitForLook(ui::CPelcorView* view, LinkState look) {
    return test::WaitFor(
        [&] {
          view->Status()->RefreshPublishing();
          // The look alone is not enough, since a hidden picture could still have the look it had
          // before.
          return view->Status()->PublishPicture()->Look() == look &&
                 !view->Status()->PublishPicture()->isHidden();
        },
        30000);
  }

  test::MessageBoxRecorder boxes_;
  QTemporaryDir dir_;
  std::unique_ptr<ui::CPelcorApp> app_;
};

// The window publishes with the user's settings, shows it in the strip and its log, and the
// settings dialog's OK moves it to the new topics, or stops it.
TEST_F(PublishingWindowTest, PublishesWithTheUserSettingsAndFollowsTheDialog) {
  test::Broker broker;
  ASSERT_TRUE(broker.Start());
  // Subscribed before the window starts, so its first status is not missed. The # takes in the
  // topics below the prefix, and so those of both sites used here.
  test::Subscriber subscriber(broker.Port(), "ostrimo/v1/#");
  PublishSettings settings;
  settings.brokerUrl = broker.Url();
  settings.site = "hall2";
  Store(settings);

  ui::CPelcorView* view = Start();
  ASSERT_TRUE(WaitForLook(view, LinkState::Connected));
  // The simulated controller is serial 1234.
  EXPECT_TRUE(subscriber.WaitForPayload("ostrimo/v1/hall2/sn1234/status", "scanning", 30000));
  const std::string tip = view->Status()->PublishPicture()->toolTip().toStdString();
  EXPECT_NE(tip.find("connected to " + broker.Url()), std::string::npos) << tip;
  EXPECT_NE(tip.find("ostrimo/v1/hall2/sn1234/"), std::string::npos) << tip;
  // Exactly one line is expected, so a second connection with the same settings would fail the
  // test.
  EXPECT_TRUE(test::WaitFor([&] { return LogLinesWith(view, "MQTT: connected to") == 1; }));

  // Setup > MQTT Publishing: another site.
  AnswerPublishingDialog(
      [](ui::PublishingDialog& d) { Field(&d, ui::kIdPublishSite)->setText("line3"); });
  // Returns after the dialog has been answered and closed, so the stored settings can be checked
  // on the next line.
  app_->MainFrame()->Action(ui::kCmdMqttPublishing)->trigger();
  EXPECT_EQ(Stored().site, "line3");
  // Moving to another site first marks the old topics as offline, so that a reader of them does
  // not go on believing that the window is scanning.
  EXPECT_TRUE(subscriber.WaitForPayload("ostrimo/v1/hall2/sn1234/status", "offline"));
  ASSERT_TRUE(WaitForLook(view, LinkState::Connected));
  EXPECT_EQ(view->Session().Publisher()->Root(), "ostrimo/v1/line3/sn1234/");
  EXPECT_TRUE(subscriber.WaitForPayload("ostrimo/v1/line3/sn1234/status", "scanning", 30000));

  // Switched off: the window says "offline" and the picture goes.
  AnswerPublishingDialog([](ui::PublishingDialog& d) {
    ui::FindById<QCheckBox>(&d, ui::kIdPublishOn)->setChecked(false);
  });
  app_->MainFrame()->Action(ui::kCmdMqttPublishing)->trigger();
  EXPECT_TRUE(subscriber.WaitForPayload("ostrimo/v1/line3/sn1234/status", "offline"));
  // With publishing switched off the session has no publisher, so callers have to expect a null
  // pointer here.
  EXPECT_EQ(view->Session().Publisher(), nullptr);
  // The picture is hidden by a refresh, so the test asks for one instead of waiting for the
  // window's own.
  view->Status()->RefreshPublishing();
  EXPECT_TRUE(view->Status()->PublishPicture()->isHidden());
}

}  // namespace
