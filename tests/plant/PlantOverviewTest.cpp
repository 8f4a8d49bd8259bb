// SPDX-License-Identifier: GPL-3.0-or-later
// The plant overview against a real mosquitto broker with three instruments: one with a mass
// table alarm, one stopped, one whose program is killed. Offscreen.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>

#include "publish/Broker.h"
#include "publish/MqttPublisher.h"
#include "support/EventLoop.h"
#include "ui/plant/PlantDetails.h"
#include "ui/plant/PlantTableModel.h"
#include "ui/plant/PlantWindow.h"
#include "ui/view/graph/CGraph.h"

namespace ostrimo::ui::plant {
namespace {

using publish::AlarmState;
using publish::InstrumentState;
using publish::MqttPublisher;

// Publishes over MQTT to a local broker and checks what the plant window, its details and the
// command line make of it. The publishers are objects in the test itself, except for gamma, which
// is a separate process so that it can be killed. Messages reach the window through the event
// loop, so the tests publish first and then wait for the effect before they check it. The helpers
// look rows up by name each time, because rows move as instruments begin to need attention and
// vanish under a filter.
publish::PublisherOptions QuickPublisher() {
  publish::PublisherOptions o;
  // Short pauses between attempts, from 100 to 400 ms, leave room for several tries within the 5 s
  // the tests wait for a connection.
  o.firstRetryMs = 100;
  o.maxRetryMs = 400;
  return o;
}

// 200 points from mass 1 in steps of 0.5 end at 1 + 199 * 0.5 = 100.5. Points 0, 20, 40 and so on
// are peaks of 1e-7 over a background of 1e-10.
publish::Spectrum SomeSpectrum() {
  publish::Spectrum s;
  s.timeMs = 1'800'000'000'000;
  s.sequence = 3;
  s.firstMass = 1;
  s.step = 0.5;
  s.unit = "Pa";
  for (int k = 0; k < 200; ++k) s.values.push_back(k % 20 == 0 ? 1e-7f : 1e-10f);
  return s;
}

// The status text of the instrument's row as the table shows it; empty when there is no row.
QString RowStatus(const PlantWindow& w, const QString& name) {
  // This is the model the table view shows, so a row hidden by a filter is not found.
  const auto* model = w.Table()->model();
  for (int r = 0; r < model->rowCount(); ++r) {
    // The cell may hold more than the name, so only its start is compared. This works as long as
    // no instrument's name begins with another's.
    if (model->index(r, kInstrument).data().toString().startsWith(name))
      return model->index(r, kStatus).data().toString();
  }
  return {};
}

// Returns -1 for a row that is absent or filtered out. That is less than any real row, so
// comparing two positions means something only when both rows are known to exist.
int RowOf(const PlantWindow& w, const QString& name) {
  const auto* model = w.Table()->model();
  for (int r = 0; r < model->rowCount(); ++r) {
    if (model->index(r, kInstrument).data().toString().startsWith(name)) return r;
  }
  return -1;
}

// Asks for both the attention flag and a background colour, so that a flag without visible effect
// does not pass. An absent row counts as not highlighted.
bool Highlighted(const PlantWindow& w, const QString& name) {
  const int row = RowOf(w, name);
  return row >= 0 && w.Table()->model()->index(row, kInstrument).data(kAttentionRole).toBool() &&
         w.Table()->model()->index(row, kInstrument).data(Qt::BackgroundRole).isValid();
}

// Matches any part of a line, so callers need not know what the log puts around the text.
bool Logged(const PlantWindow& w, const QString& part) {
  for (const QString& line : w.LogLines()) {
    if (line.contains(part)) return true;
  }
  return false;
}

// Waits for the row's status to start with state; the time it took in ms, or -1.
qint64 TimeUntil(const PlantWindow& w, const QString& name, const QString& state, int ms = 2000) {
  QElapsedTimer clock;
  clock.start();
  // The added space makes the whole state word match and expects more text after it in the cell. A
  // state that shows at once can take 0 ms, so callers check for at least 0.
  return test::WaitFor([&] { return RowStatus(w, name).startsWith(state + " "); }, ms)
             ? clock.elapsed()
             : -1;
}

TEST(PlantOverview, FollowsThreeInstrumentsThroughAlarmStopAndKill) {
  test::Broker broker;
  ASSERT_TRUE(broker.Start());
  PlantWindow window;
  window.show();
  std::string error;
  ASSERT_TRUE(window.Start({.brokerUrl = broker.Url()}, &error)) << error;

  MqttPublisher alpha, beta;
  ASSERT_TRUE(alpha.Start({.brokerUrl = broker.Url(), .site = "hall2", .instrument = "alpha"}, 101,
                          &error, QuickPublisher()));
  ASSERT_TRUE(beta.Start({.brokerUrl = broker.Url(), .site = "hall3", .instrument = "beta"}, 102,
                         &error, QuickPublisher()));
  // This gives channel 2 the mass 44 and the name CO2, which the log line of its alarm must repeat
  // below.
  alpha.PublishMeta({.serialNumber = 101, .model = "RGA-200", .channels = {{2, 44, "CO2"}}});
  alpha.PublishStatus(InstrumentState::Scanning);
  alpha.PublishPressures(1.5e-6, 0.12);
  // The entries of a pass are the channels in order, starting at 1, so 7e-8 belongs to channel 2.
  alpha.PublishMassTablePass({{2e-9, AlarmState::Ok}, {7e-8, AlarmState::Ok}});
  beta.PublishStatus(InstrumentState::Online);
  // gamma gets a process of its own because SIGKILL ends it without a last message; its offline
  // status therefore cannot come from the program itself.
  const pid_t gamma = test::Spawn({PUBLISH_CHILD, broker.Url(), "hall2", "gamma"});

  // The first waits are longer, as they include connecting to the broker and, for gamma, starting
  // a program.
  EXPECT_GE(TimeUntil(window, "alpha", "scanning", 5000), 0);
  EXPECT_GE(TimeUntil(window, "beta", "online", 5000), 0);
  EXPECT_GE(TimeUntil(window, "gamma", "online", 5000), 0);
  EXPECT_EQ(window.Table()->model()->rowCount(), 3);
  EXPECT_FALSE(Highlighted(window, "alpha"));

  // Each change shows within 2 s.
  beta.PublishStatus(InstrumentState::Stopped);
  EXPECT_GE(TimeUntil(window, "beta", "stopped"), 0);
  // Only the alarm of channel 2 changes, the values stay the same, so the highlight must come from
  // the alarm state.
  alpha.PublishMassTablePass({{2e-9, AlarmState::Ok}, {7e-8, AlarmState::HighAlarm}});
  EXPECT_TRUE(test::WaitFor([&] { return Highlighted(window, "alpha"); }, 2000));
  EXPECT_TRUE(Logged(window, "ALARM hall2/alpha channel 2 (mass 44 CO2): high-alarm"));
  ::kill(gamma, SIGKILL);
  ::waitpid(gamma, nullptr, 0);
  // waitpid has returned, so the process is gone before the 2 s for the offline status begin.
  EXPECT_GE(TimeUntil(window, "gamma", "offline"), 0);
  EXPECT_TRUE(Highlighted(window, "gamma"));
  EXPECT_TRUE(Logged(window, "OFFLINE hall2/gamma"));
  // Stopped is a normal state and, unlike offline, does not ask for attention.
  EXPECT_FALSE(Highlighted(window, "beta"));
  // What needs a look comes first.
  EXPECT_GT(RowOf(window, "beta"), RowOf(window, "alpha"));
  // Whether alpha or gamma comes first is left open; only beta, which needs no attention, has a
  // fixed place below both.
  EXPECT_GT(RowOf(window, "beta"), RowOf(window, "gamma"));

  // The exported table says the same.
  const QString csv = QString::fromStdString(publish::PlantCsv(window.Model()));
  // The text ends with a line break, which would give an empty last piece; skipping it leaves the
  // header and three instruments, 4 lines.
  const QStringList lines = csv.split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4);
  // Finds a line by its instrument column. Fields count from 0: 4 is status, 6 total pressure, 8
  // alarm and 11 attention. For an unknown name the list is empty and value() gives an empty
  // string, so the check fails without reading out of range.
  auto line = [&](const QString& name) {
    for (const QString& l : lines) {
      if (l.section(',', 1, 1) == name) return l.split(',');
    }
    return QStringList();
  };
  EXPECT_EQ(line("alpha").value(4), "scanning");
  EXPECT_EQ(line("alpha").value(8), "high-alarm");
  EXPECT_EQ(line("alpha").value(6), "1.5e-06");
  EXPECT_EQ(line("beta").value(4), "stopped");
  EXPECT_EQ(line("gamma").value(4), "offline");
  EXPECT_EQ(line("gamma").value(11), "offline");

  // Acknowledging clears the highlight; the alarm itself stays in its colour.
  window.Acknowledge(window.Model().Find("hall2", "alpha"));
  EXPECT_FALSE(Highlighted(window, "alpha"));
  EXPECT_TRUE(Logged(window, "Acknowledged hall2/alpha"));
  EXPECT_EQ(window.Model().At(window.Model().Find("hall2", "alpha")).WorstAlarm(),
            AlarmState::HighAlarm);

  // Filters: by state and by site.
  window.Filter()->SetState(static_cast<int>(InstrumentState::Stopped));
  // Only beta is stopped.
  EXPECT_EQ(window.Table()->model()->rowCount(), 1);
  window.Filter()->SetState(PlantFilter::kAllStates);
  // The state filter is lifted first, so that the count shows the site filter alone: alpha and
  // gamma are in hall2.
  window.Filter()->SetSite("hall2");
  EXPECT_EQ(window.Table()->model()->rowCount(), 2);
  window.Filter()->SetSite({});
}

TEST(PlantOverview, DetailsShowSpectrumTrendMetaAndEventsAndExportThem) {
  test::Broker broker;
  ASSERT_TRUE(broker.Start());
  PlantWindow window;
  std::string error;
  ASSERT_TRUE(window.Start({.brokerUrl = broker.Url()}, &error)) << error;
  MqttPublisher alpha;
  ASSERT_TRUE(alpha.Start({.brokerUrl = broker.Url(), .site = "hall2", .instrument = "alpha"}, 101,
                          &error, QuickPublisher()));
  alpha.PublishMeta({.serialNumber = 101, .model = "RGA-200", .channels = {{1, 28, "N2"}}});
  alpha.PublishStatus(InstrumentState::Scanning);
  alpha.PublishPressures(1.5e-6, 0.12);
  alpha.PublishMassTablePass({{3e-9, AlarmState::Ok}});
  // The spectrum and the event are published only once the link is up. The meta, status and
  // readings above do not wait for it, so the publisher has to deliver them even when they were
  // handed over before it connected.
  ASSERT_TRUE(
      test::WaitFor([&] { return alpha.Status().link == publish::LinkState::Connected; }, 5000));
  alpha.PublishSpectrum(SomeSpectrum());
  alpha.PublishEvent("sweep-end", {{"sweep", 3}});
  ASSERT_TRUE(test::WaitFor(
      [&] {
        // Find is negative until the first message from alpha has made the instrument, so the
        // index is checked before At uses it.
        const int at = window.Model().Find("hall2", "alpha");
        return at >= 0 && window.Model().At(at).hasSpectrum &&
               !window.Model().At(at).events.empty() && window.Model().At(at).hasMeta;
      },
      5000));
  PlantDetails* details = window.OpenDetails(window.Model().Find("hall2", "alpha"));
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(details->Spectrum()->PointCount(), 200);
  // Point 0 is one of the peaks. The comparison is in float because the spectrum was filled with
  // floats.
  EXPECT_FLOAT_EQ(static_cast<float>(details->Spectrum()->Value(0, 0)), 1e-7f);
  // Point 2 lies at mass 1 + 2 * 0.5 = 2.
  EXPECT_DOUBLE_EQ(details->Spectrum()->KeyOf(2), 2.0);
  EXPECT_EQ(details->Trend()->SubsetCount(), 2);  // total pressure and channel 1
  const auto total = details->Trend()->Values(0);
  double lastTotal = 0;
  // Seconds without a reading are NaN in the trend, so this keeps the last real value, wherever it
  // stands.
  for (double v : total) lastTotal = std::isnan(v) ? lastTotal : v;
  // The history stores floats, so the value read back is the float nearest to 1.5e-6 widened to
  // double, which differs from the double 1.5e-6.
  EXPECT_DOUBLE_EQ(lastTotal, static_cast<double>(1.5e-6f));
  EXPECT_TRUE(details->MetaText()->toPlainText().contains("Model: RGA-200"));
  ASSERT_EQ(details->Events()->count(), 1);
  EXPECT_TRUE(details->Events()->item(0)->text().contains("sweep-end"));
  // The setting is made on the details and must reach the trend graph inside them.
  details->SetLogarithmic(false);
  EXPECT_FALSE(details->Trend()->Logarithmic());

  QTemporaryDir dir;
  std::string exportError;
  ASSERT_TRUE(details->Trend()->Export(dir.filePath("trend.csv"), 0, 0, &exportError))
      << exportError;
  QFile csv(dir.filePath("trend.csv"));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(csv.readAll());
  EXPECT_TRUE(text.startsWith("Seconds,")) << text.left(80).toStdString();
  // One row must hold both curves, total pressure and then channel 1, in short form: 1.5e-06, not
  // the longer digits of the float widened to double.
  EXPECT_TRUE(text.contains(",1.5e-06,3e-09\n")) << text.right(200).toStdString();
  EXPECT_TRUE(details->Spectrum()->Export(dir.filePath("spectrum.png"), 400, 300, &exportError))
      << exportError;
  details->close();
}

TEST(PlantOverview, CommandLineWritesTheTableAndThePicture) {
  test::Broker broker;
  ASSERT_TRUE(broker.Start());
  std::string error;
  MqttPublisher alpha, beta;
  ASSERT_TRUE(alpha.Start({.brokerUrl = broker.Url(), .site = "hall2", .instrument = "alpha"}, 101,
                          &error, QuickPublisher()));
  ASSERT_TRUE(beta.Start({.brokerUrl = broker.Url(), .site = "hall3", .instrument = "beta"}, 102,
                         &error, QuickPublisher()));
  alpha.PublishStatus(InstrumentState::Scanning);
  alpha.PublishPressures(2.5e-7, 0.03);
  alpha.PublishMassTablePass({{7e-8, AlarmState::LowWarning}});
  beta.PublishStatus(InstrumentState::Stopped);
  QTemporaryDir dir;
  // The program reads the publishing settings: none of this machine's.
  qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
  const std::string csv = dir.filePath("now.csv").toStdString();
  const std::string png = dir.filePath("plant.png").toStdString();
  // The exit code is asserted first, since the checks below read the file this run writes.
  ASSERT_EQ(test::RunProgram(
                {OSTRIMO_BINARY, "--plant", broker.Url(), "--export-csv", csv, "--seconds", "2"}),
            0);
  QFile table(QString::fromStdString(csv));
  ASSERT_TRUE(table.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(table.readAll());
  EXPECT_TRUE(text.startsWith("site,instrument,serial,model,status,"));
  // A channel is written as number=value followed by its alarm.
  EXPECT_TRUE(text.contains(",1=7e-08 low-warning,")) << text.toStdString();
  // No meta was published, so the serial and model fields between the name and the status are
  // empty.
  EXPECT_TRUE(text.contains("hall2,alpha,,,scanning,")) << text.toStdString();
  EXPECT_TRUE(text.contains("hall3,beta,,,stopped,")) << text.toStdString();
  // Three line ends: the header, alpha and beta.
  EXPECT_EQ(text.count("\r\n"), 3);
  ASSERT_EQ(test::RunProgram(
                {OSTRIMO_BINARY, "--plant", broker.Url(), "--screenshot", png, "--seconds", "1"}),
            0);
  // The image is null when the file is missing or cannot be decoded, so this checks both.
  EXPECT_FALSE(QImage(QString::fromStdString(png)).isNull());
  // A broker URL the overview cannot use is refused with a message, not an empty table.
  EXPECT_EQ(test::RunProgram({OSTRIMO_BINARY, "--plant", "mqtt://u:p@127.0.0.1", "--export-csv",
                              csv, "--seconds", "1"}),
            1);
}

TEST(PlantOverview, UnusableSettingsAreSaidInTheWindow) {
  PlantWindow window;
  std::string error;
  // No broker runs in this test: the http address alone must make Start return false, with the
  // reason in error and a line in the window's log for the person looking at it.
  EXPECT_FALSE(window.Start({.brokerUrl = "http://example.org"}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(Logged(window, "cannot follow the plant"));
}

}  // namespace
}  // namespace ostrimo::ui::plant
