// SPDX-License-Identifier: GPL-3.0-or-later
// The status strip: the rules that turn reply words into texts, pictures and tips, the activity
// strips, the readouts' power-of-ten parts, and the strip's controls on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <set>

#include "config/SensorConfiguration.h"
#include "support/EventLoop.h"
#include "ui/controls/ControlId.h"
#include "ui/view/StatusPanel.h"
#include "ui/view/StatusRules.h"
#include "ui/view/StatusWidgets.h"
#include "ui/view/TipRelay.h"
#include "ui/view/graph/SensorViewIds.h"

using namespace ostrimo;
using ui::StatusPanel;

namespace {

constexpr std::uint32_t kSecond = 288000;      // sleep word counts per second
constexpr std::uint32_t kDegasSecond = 36000;  // degas word counts per second

// The panel gets two callbacks instead of values: a test changes configuration or stream and then
// calls a refresh method for the panel to read them again. The first lambda names a reference as
// its return type, so the panel sees the fixture's object and not a copy.
struct PanelFixture : ::testing::Test {
  PanelFixture()
      : panel({[this]() -> const config::SensorConfiguration& { return configuration; },
               [this] { return stream; }}) {
    panel.resize(1100, panel.sizeHint().height());
    // Children of a hidden window report isVisible() as false, so the visibility checks need the
    // panel shown.
    panel.show();
  }
  template <class T = QWidget>
  T* Control(int id) {
    // The id must belong to a control of type T. Otherwise the failure names the id and the caller
    // gets null.
    T* control = ui::FindById<T>(&panel, id);
    EXPECT_NE(control, nullptr) << id;
    return control;
  }
  // A control without the property reads as 0.
  int PictureId(int id) { return Control(id)->property("pictureId").toInt(); }
  int TipId(int id) { return ui::TipRelay::TipId(Control(id)); }
  std::string Text(int id) { return Control<QLabel>(id)->text().toStdString(); }

  // Both fields the callbacks read are declared before the panel, so they exist while it is
  // constructed and until it is destroyed.
  config::SensorConfiguration configuration;
  StatusPanel::StreamState stream = StatusPanel::StreamState::None;
  StatusPanel panel;
};

}  // namespace

TEST(StatusRules, SleepAndDegasTimes) {
  // 150 s and 121 s both hold two whole minutes and both read 3, while 120 s is the last value
  // still given in seconds.
  EXPECT_EQ(ui::SleepTimeText(kSecond * 150), " 3  minutes");
  EXPECT_EQ(ui::SleepTimeText(kSecond * 120), " 120  seconds");
  EXPECT_EQ(ui::SleepTimeText(kSecond * 121 - 1), " 120  seconds");  // whole seconds count
  EXPECT_EQ(ui::SleepTimeText(kSecond * 121), " 3  minutes");

  struct Case {
    std::uint32_t word;
    int filament;
    const char* text;
    int tip;
    bool running;
    int secondsLeft;
  };
  // The word alone decides running and secondsLeft; the filament state changes only the text and
  // the tip. That is why the second and third rows read "Not Running" with running true. 240 s
  // reads 5 minutes: whole minutes plus one, not rounding up. The last row has the top bit set,
  // which means no degas, and its lower bits add nothing to the result.
  const Case cases[] = {
      {kDegasSecond * 240, 3, "Degas Time\n5  minutes", 341, true, 240},
      {kDegasSecond * 240, 6, "Degas Not\nRunning", 342, true, 240},
      {kDegasSecond * 240, 0, "Degas Not\nRunning", 345, true, 240},
      {kDegasSecond * 90, 3, "Degas Time\n90  seconds", 341, true, 90},
      {0x80000000u | (1234u << 16) | 42u, 3, "Start Degas", 340, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const ui::DegasLook look = ui::DegasLookFor(c.word, c.filament);
    EXPECT_EQ(look.text, c.text);
    EXPECT_EQ(look.tipId, c.tip);
    EXPECT_EQ(look.running, c.running);
    EXPECT_EQ(look.secondsLeft, c.secondsLeft);
  }
}

TEST(StatusRules, ReadoutPartsForThePowerOfTen) {
  struct Case {
    const char* text;
    const char* mantissa;
    bool raised;
    const char* exponent;
    const char* rest;
  };
  // The exponent keeps its sign and loses leading zeros, so "e-5" and "e-05" split alike while
  // "-10" keeps its zero. A zero exponent is not raised and vanishes, and a text without one is
  // all mantissa.
  const Case cases[] = {
      {"1.234e-5 torr", "1.234", true, "-5", " torr"},
      {"1.234e-05 torr", "1.234", true, "-5", " torr"},
      {"0.000e+00 No Fil Emission", "0.000", false, "", " No Fil Emission"},
      {"7.500e+02 pa", "7.500", true, "+2", " pa"},
      {"1.000e-10 amps", "1.000", true, "-10", " amps"},
      {"12.5", "12.5", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ui::ReadoutParts parts = ui::SplitReadout(c.text);
    EXPECT_EQ(parts.mantissa, c.mantissa);
    EXPECT_EQ(parts.raised, c.raised);
    EXPECT_EQ(parts.exponent, c.exponent);
    EXPECT_EQ(parts.rest, c.rest);
  }
  // No filament emission in states 0, 1 and 5: the readout drops the pressure.
  for (int f = 0; f <= 6; ++f) {
    const bool none = f == 0 || f == 1 || f == 5;
    EXPECT_EQ(ui::TotalReadoutText("2.500e-07 torr", f),
              none ? "0.000e+00 No Fil Emission" : "2.500e-07 torr")
        << f;
  }
}

TEST(StatusRules, ActivityStripOf62By3TurnsAtTheEnds) {
  ui::ActivityIndicator strip;
  strip.setFixedSize(62, 3);
  // Position and direction are stored after each step, so index 0 already holds the first move, to
  // 3.
  std::vector<std::pair<int, bool>> steps;
  for (int i = 0; i < 40; ++i) {
    strip.Step();
    steps.emplace_back(strip.Position(), strip.Rightwards());
  }
  for (int i = 0; i < 19; ++i) EXPECT_EQ(steps[i], std::make_pair(3 * (i + 1), true)) << i;
  // At 57 there is no room for another block: it turns and comes back 3 pixels at a time.
  EXPECT_EQ(steps[19], std::make_pair(54, false));
  // From 54 at index 19 it takes 18 more steps of 3 to reach 0. The direction still reads left
  // there: it flips in the step that moves away from an end, not on arrival.
  EXPECT_EQ(steps[37], std::make_pair(0, false));
  EXPECT_EQ(steps[38], std::make_pair(3, true));
  EXPECT_EQ(steps[39], std::make_pair(6, true));

  strip.SetState(0);
  EXPECT_EQ(strip.Colour(), QColor(255, 0, 0));
  strip.SetState(1);
  EXPECT_EQ(strip.Colour(), QColor(255, 255, 0));
  strip.SetState(2);
  EXPECT_EQ(strip.Colour(), QColor(0, 0, 0));
}

TEST_F(PanelFixture, FilamentStatesShowTheirPictureTipWarningAndTime) {
  struct Case {
    int state;
    int condition;  // bits 1 and 2 of the sleep word
    int picture, tip;
    bool warning;
    const char* label;
    const char* time;
  };
  // 288000 is a multiple of 8, so the low three bits of this word are zero and the condition can
  // be put into bits 1 and 2 without touching the time.
  const std::uint32_t sleep = kSecond * 150;
  // The state picks the picture. In states 0 and 1 the condition bits pick the tip: state 1 has
  // three, for conditions 0, 1 and 3. Every row carries the same 150 s, yet only states 2, 5 and 6
  // show it; the others show a dash.
  const Case cases[] = {
      {0, 0, 151, 164, true, "Time Until Sleep", " -"},
      {0, 1, 151, 338, true, "Time Until Sleep", " -"},
      {1, 0, 152, 328, true, "Time Until Sleep", " -"},
      {1, 1, 152, 338, true, "Time Until Sleep", " -"},
      {1, 3, 152, 163, true, "Time Until Sleep", " -"},
      {2, 2, 154, 162, true, "Time Until Sleep", " 3  minutes"},
      {3, 2, 153, 161, false, "Time Until Sleep", " -"},
      {4, 2, 191, 304, true, "Time Until Sleep", " -"},
      {5, 2, 204, 321, true, "Sleep Time Remaining", " 3  minutes"},
      {6, 2, 205, 322, false, "Time Until Sleep", " 3  minutes"},
  };
  // All rows run on one panel, so each must overwrite what the previous one left. The last row,
  // state 6, is also what the check after the loop compares with.
  for (const Case& c : cases) {
    // State and condition in one number: 13 is state 1 with condition 3.
    SCOPED_TRACE(c.state * 10 + c.condition);
    panel.FilamentDisplay(c.state, sleep | static_cast<std::uint32_t>(c.condition << 1));
    EXPECT_EQ(PictureId(ui::kIdFilamentPicture), c.picture);
    EXPECT_EQ(TipId(ui::kIdFilamentPicture), c.tip);
    EXPECT_EQ(Control(ui::kIdFilamentWarning)->isVisible(), c.warning);
    EXPECT_EQ(Text(ui::kIdSleepLabel), c.label);
    EXPECT_EQ(Text(ui::kIdSleepTime), c.time);
    EXPECT_EQ(panel.FilamentStateShown(), c.state);
  }
  // State 7 leaves everything as it was.
  panel.FilamentDisplay(7, 0);
  // These are the values of state 6, although the word passed with state 7 was 0.
  EXPECT_EQ(PictureId(ui::kIdFilamentPicture), 205);
  EXPECT_EQ(TipId(ui::kIdFilamentPicture), 322);
  EXPECT_EQ(Text(ui::kIdSleepTime), " 3  minutes");
  EXPECT_EQ(panel.FilamentStateShown(), 6);
}

TEST_F(PanelFixture, TheSameDegasWordChangesNothingAndTheButtonFollowsTheController) {
  auto* degas = Control<QPushButton>(ui::kIdDegasButton);
  EXPECT_EQ(degas->text(), "Start Degas");
  EXPECT_FALSE(degas->isChecked());
  // The filament state has to be set before the word arrives, because the degas text is worked out
  // from the state shown at that moment.
  panel.FilamentDisplay(6, 0);
  panel.DegasDisplay(kDegasSecond * 240);
  EXPECT_EQ(degas->text(), "Degas Not\nRunning");
  EXPECT_EQ(TipId(ui::kIdDegasButton), 342);
  EXPECT_TRUE(degas->isChecked());
  // The filament comes on, but the same word is not handled again.
  panel.FilamentDisplay(3, 0);
  panel.DegasDisplay(kDegasSecond * 240);
  EXPECT_EQ(degas->text(), "Degas Not\nRunning");
  // One second less makes a new word, so it is handled, now with filament state 3. 239 s holds
  // three whole minutes and reads 4.
  panel.DegasDisplay(kDegasSecond * 239);
  EXPECT_EQ(degas->text(), "Degas Time\n4  minutes");
  EXPECT_EQ(TipId(ui::kIdDegasButton), 341);

  // A click asks the view and leaves the check mark to the next reply.
  QSignalSpy clicked(&panel, &StatusPanel::DegasClicked);
  degas->click();
  EXPECT_EQ(clicked.count(), 1);
  // A checkable button toggles itself when clicked. It was checked before, so still being checked
  // means the panel undid the toggle.
  EXPECT_TRUE(degas->isChecked());
  // The top bit says that no degas runs, and only this reply clears the check mark.
  panel.DegasDisplay(0x80000000u);
  EXPECT_FALSE(degas->isChecked());
  EXPECT_EQ(degas->text(), "Start Degas");
}

TEST_F(PanelFixture, ReadoutsComeFromTheOutputsAndTheFilamentShown) {
  // Before the first reading both show the dash, the total one once the filament is on.
  panel.FilamentDisplay(3, 0);
  panel.RefreshReadouts();
  EXPECT_EQ(panel.TotalReadout()->Text(), "-");
  EXPECT_EQ(panel.PiraniReadout()->Text(), "-");
  configuration.outputs.TotalPressureText = "1.234e-05 torr";
  configuration.outputs.PiraniPressureText = "3.20e-03 torr";
  // Connected after the first refresh, so the count of 2 further down covers StatusRefreshed and
  // the second RefreshReadouts. Changing the filament state does not emit it.
  QSignalSpy refreshed(&panel, &StatusPanel::ReadoutsRefreshed);
  panel.FilamentDisplay(5, 0);
  panel.StatusRefreshed(configuration.outputs);
  // State 5 has no emission, so the total pressure is replaced although its text is set; the
  // Pirani readout does not depend on the filament.
  EXPECT_EQ(panel.TotalReadout()->Text(), "0.000e+00 No Fil Emission");
  EXPECT_EQ(panel.PiraniReadout()->Text(), "3.20e-03 torr");
  panel.FilamentDisplay(3, 0);
  // The real text comes back because it was only hidden: the outputs were not changed in between.
  panel.RefreshReadouts();
  EXPECT_EQ(panel.TotalReadout()->Text(), "1.234e-05 torr");
  EXPECT_EQ(refreshed.count(), 2);
  // Only StatusRefreshed counts as a sweep; the plain refreshes leave the number alone.
  EXPECT_EQ(panel.Sweeps(), 1);

  // The raised exponent makes the text wider than its mantissa and rest alone, and narrower
  // than the plain text with "E-05".
  const QFont font = panel.TotalReadout()->font();
  const int drawn = ui::ReadoutWidth(font, "1.234e-05 torr");
  const QFontMetrics m(font);
  EXPECT_GT(drawn, m.horizontalAdvance("1.234 torr"));
  EXPECT_EQ(ui::ReadoutWidth(font, "0.000e+00 No Fil Emission"),
            m.horizontalAdvance("0.000 No Fil Emission"));
}

TEST_F(PanelFixture, SwitchRecordAndSleep) {
  auto* on = Control<QCheckBox>(ui::kIdFilamentOn);
  auto* off = Control<QCheckBox>(ui::kIdFilamentOff);
  EXPECT_TRUE(off->isChecked());
  EXPECT_FALSE(on->isChecked());
  // A click asks the view; the boxes move only when it carries the switch out.
  QSignalSpy switched(&panel, &StatusPanel::FilamentSwitchClicked);
  on->click();
  ASSERT_EQ(switched.count(), 1);
  // The signal carries the state asked for, true for on. The assertion above guards the indexing.
  EXPECT_TRUE(switched[0][0].toBool());
  EXPECT_FALSE(on->isChecked());
  // The result tells whether the switch moved: true the first time, false when it already stands
  // there.
  EXPECT_TRUE(panel.SetFilamentSwitch(true));
  EXPECT_FALSE(panel.SetFilamentSwitch(true));
  EXPECT_TRUE(on->isChecked());
  EXPECT_FALSE(off->isChecked());

  auto* record = Control<QPushButton>(ui::kIdRecordButton);
  // The ampersand marks the shortcut letter and is part of the button's text, so it belongs in the
  // comparison.
  EXPECT_EQ(record->text(), "Start &Recording");
  QSignalSpy recordClicked(&panel, &StatusPanel::RecordClicked);
  record->click();
  EXPECT_EQ(recordClicked.count(), 1);
  // The button is checkable, yet the click must not leave it checked: mark and text change
  // together in SetRecording.
  EXPECT_FALSE(record->isChecked());
  panel.SetRecording(true);
  EXPECT_TRUE(record->isChecked());
  EXPECT_EQ(record->text(), "Stop &Recording");

  QSignalSpy sleep(&panel, &StatusPanel::SleepTimeClicked);
  // The time is a label and has no click() to call, so real mouse events are sent to it.
  QTest::mouseClick(Control(ui::kIdSleepTime), Qt::LeftButton);
  EXPECT_EQ(sleep.count(), 1);
}

TEST_F(PanelFixture, TheStreamPictureTurnsWhileAClientIsConnected) {
  EXPECT_FALSE(Control(ui::kIdStreamPicture)->isVisible());  // no stream
  stream = StatusPanel::StreamState::Waiting;
  panel.RefreshStream();
  EXPECT_TRUE(Control(ui::kIdStreamPicture)->isVisible());
  // Waiting for a client shows one still picture, 186, which is not among the frames of the
  // animation.
  EXPECT_EQ(PictureId(ui::kIdStreamPicture), 186);
  EXPECT_FALSE(panel.StreamAnimation().isActive());

  stream = StatusPanel::StreamState::Connected;
  panel.RefreshStream();
  EXPECT_TRUE(panel.StreamAnimation().isActive());
  EXPECT_EQ(panel.StreamAnimation().interval(), QApplication::cursorFlashTime() / 2);
  EXPECT_EQ(PictureId(ui::kIdStreamPicture), 171);
  // Each frame of the animation, as the strip shows it.
  std::vector<int> seen{PictureId(ui::kIdStreamPicture)};
  // Qt calls slots in the order they were connected, so this one runs after the panel's own and
  // reads the picture already changed. The panel as context ties the connection to its lifetime.
  QObject::connect(&panel.StreamAnimation(), &QTimer::timeout, &panel,
                   [&] { seen.push_back(PictureId(ui::kIdStreamPicture)); });
  // At half the cursor's flash time the 16 changes needed could take several seconds.
  panel.StreamAnimation().setInterval(1);
  ASSERT_TRUE(test::WaitFor([&] { return seen.size() >= 17; }));
  // More frames may arrive before the wait notices the seventeenth, so the extra ones are cut off.
  seen.resize(17);
  // Fifteen pictures from 171 to 185, then 188, then 171 again to prove that the cycle wraps: 17
  // entries.
  std::vector<int> expected;
  for (int id = 171; id <= 185; ++id) expected.push_back(id);
  expected.push_back(188);
  expected.push_back(171);
  EXPECT_EQ(seen, expected);

  stream = StatusPanel::StreamState::Waiting;
  panel.RefreshStream();
  EXPECT_FALSE(panel.StreamAnimation().isActive());
  EXPECT_EQ(PictureId(ui::kIdStreamPicture), 186);
}

TEST_F(PanelFixture, TipsAppearAfterTheirDelays) {
  QWidget* settings = Control(ui::kIdSettingsButton);
  EXPECT_EQ(TipId(ui::kIdSettingsButton), 333);
  EXPECT_EQ(TipId(ui::kIdPressureButton), 334);
  EXPECT_EQ(TipId(ui::kIdTotalReadout), 331);
  EXPECT_EQ(TipId(ui::kIdFilamentWarning), 343);
  // The warning's tip has a set width to wrap in, while the settings tip below keeps its text on
  // one line through white-space:pre.
  EXPECT_TRUE(ui::TipRelay::TipText(Control(ui::kIdFilamentWarning)).contains("width=\"300\""));
  EXPECT_EQ(ui::TipRelay::TipText(settings).toStdString(),
            "<p style=\"white-space:pre\">Toggle setup/parameter pages</p>");
  // Qt's own tooltip event is taken; the relay shows the tip itself after 200 ms.
  QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), settings->mapToGlobal(QPoint(2, 2)));
  EXPECT_TRUE(QApplication::sendEvent(settings, &help));
  QEnterEvent enter(QPointF(2, 2), settings->mapToGlobal(QPointF(2, 2)),
                    settings->mapToGlobal(QPointF(2, 2)));
  // The event is sent straight to the button, so the test does not depend on where the mouse
  // pointer is.
  QApplication::sendEvent(settings, &enter);
  // Still hidden right after entering: the tip must wait for its delay. The 2000 ms below is only
  // an upper limit for slow machines.
  EXPECT_FALSE(QToolTip::isVisible());
  EXPECT_TRUE(test::WaitFor([] { return QToolTip::isVisible(); }, 2000));
  EXPECT_TRUE(QToolTip::text().contains("Toggle setup/parameter pages"));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(settings, &leave);
  // Hiding takes a moment as well, so it is waited for rather than checked at once.
  EXPECT_TRUE(test::WaitFor([] { return !QToolTip::isVisible(); }, 2000));
}

// Texts that change with the state (the sleep label and time, the degas and record buttons) and
// pictures that come and go (the filament warning, the stream) never push the controls to their
// right sideways.
TEST_F(PanelFixture, ControlsKeepTheirPlacesWhileTheirTextsChange) {
  const int ids[] = {ui::kIdSleepLabel,     ui::kIdSleepTime,    ui::kIdDegasButton,
                     ui::kIdPressureButton, ui::kIdRecordButton, ui::kIdFilamentOff};
  // New texts only post a layout request. Sending those requests first makes the positions
  // current; without that the old places could be read and the test would pass for nothing.
  // Positions are mapped to the panel, so a shift of any container in between counts too.
  const auto places = [&] {
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    std::vector<QPoint> at;
    for (int id : ids) at.push_back(Control(id)->mapTo(&panel, QPoint(0, 0)));
    return at;
  };
  panel.FilamentDisplay(0, 0);
  panel.DegasDisplay(0x80000000u);
  panel.SetRecording(false);
  const std::vector<QPoint> before = places();
  // Long and short texts are mixed with the pictures shown and hidden, so several widths change at
  // once.
  const struct {
    int filament;
    std::uint32_t sleepWord;
    std::uint32_t degasWord;
    bool recording;
    StatusPanel::StreamState stream;
  } states[] = {
      {5, kSecond * 150, 0x80000000u, false, StatusPanel::StreamState::Waiting},    // asleep
      {3, kSecond * 120, kDegasSecond * 90, true, StatusPanel::StreamState::None},  // degas
      {3, kSecond * 7200, kDegasSecond * 3600, true, StatusPanel::StreamState::Connected},
      {2, kSecond * 5, kDegasSecond * 20, false, StatusPanel::StreamState::None},  // warning
      {6, kSecond * 100000, 0x80000000u, true, StatusPanel::StreamState::Waiting},
  };
  for (const auto& s : states) {
    SCOPED_TRACE(s.filament);
    panel.FilamentDisplay(s.filament, s.sleepWord);
    panel.DegasDisplay(s.degasWord);
    panel.SetRecording(s.recording);
    // The panel reads this through its callback, so it has to be set before RefreshStream.
    stream = s.stream;
    panel.RefreshStream();
    const std::vector<QPoint> now = places();
    // Each state is compared with the first layout rather than with the previous one, so small
    // shifts cannot add up unseen. The id in the message tells which control moved.
    for (size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i], before[i]) << ids[i];
  }
}
