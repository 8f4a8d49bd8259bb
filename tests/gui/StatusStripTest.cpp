// SPDX-License-Identifier: GPL-3.0-or-later
// The status strip in a sensor window: its switches reach the setup pages, the scan commands
// show their state in the menu, and on the simulated controller a confirmed degas starts and
// counts down, a stream client makes the stream picture turn and the filament switch goes through
// the operating page to the controller.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "GuiTestSupport.h"
#include "data/XmlStreamServer.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/InstrumentControl.h"
#include "instrument/InstrumentHost.h"
#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "sim/PtyServer.h"
#include "sim/SimulatedInstrument.h"
#include "support/EventLoop.h"
#include "ui/controls/ControlId.h"
#include "ui/pages/CConfigurationPage.h"
#include "ui/pages/CLogPage.h"
#include "ui/pages/CSetupPage.h"
#include "ui/pages/CSetupPages.h"
#include "ui/pages/CommunicationsIds.h"
#include "ui/pages/LogList.h"
#include "ui/pages/OperatingIds.h"
#include "ui/pages/PageIds.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/CPelcorApp.h"
#include "ui/view/CPelcorView.h"
#include "ui/view/StatusPanel.h"
#include "ui/view/StatusWidgets.h"
#include "ui/view/graph/SensorGraphs.h"
#include "ui/view/graph/SensorViewIds.h"

using namespace ostrimo;
using namespace ostrimo::platform;
using ui::CPelcorView;

namespace {

const std::string kExample = std::string(OSTRIMO_SOURCE_DIR) + "/examples/mass-sweep.cfg";

ui::DocTemplate MakeTemplate(bool simulate) {
  ui::DocTemplate t;
  t.createView = [simulate](std::unique_ptr<instrument::CPelcorDoc> doc, data::SoundPlayer* sound) {
    return new CPelcorView(std::move(doc), sound, ui::ViewOptions{simulate});
  };
  t.initialUpdate = [](QWidget* view, const std::string& file) {
    return static_cast<CPelcorView*>(view)->OnInitialUpdate(file);
  };
  return t;
}

// A setup page that records what the sensor view sends to the pages.
class RecordingPage : public ui::CSetupPage {
 public:
  int ComputeValidity() override { return 0; }
  bool OnMessage(MessageEvent& m) override {
    if (m.type() == UWM_FILAMENT_SWITCH)
      return switches.push_back(static_cast<int>(m.wParam)), true;
    if (m.type() == UWM_RECORDING_SWITCH_CLICKED) {
      recordClicks.push_back(static_cast<int>(m.wParam));
      if (auto* modified = reinterpret_cast<int*>(m.lParam)) *modified = recordAnswer;
      return true;
    }
    if (m.type() == UWM_UPDATE_OUTPUTS_PAGE) {
      outputs.emplace_back(m.wParam, m.lParam);
      return true;
    }
    return false;
  }
  bool event(QEvent* e) override {
    if (AsMessage(e, UWM_APPLY)) ++applies;
    return CSetupPage::event(e);
  }
  std::vector<int> switches, recordClicks;
  std::vector<std::pair<WParam, LParam>> outputs;
  int applies = 0;
  int recordAnswer = 0;
};

// The example configuration with some of its text replaced, written into dir.
QString ExampleCopy(const QTemporaryDir& dir,
                    const std::vector<std::pair<QByteArray, QByteArray>>& replacements) {
  QFile example(QString::fromStdString(kExample));
  if (!example.open(QIODevice::ReadOnly)) return {};
  QByteArray text = example.readAll();
  for (const auto& [from, to] : replacements) {
    if (!text.contains(from)) return {};
    text.replace(from, to);
  }
  const QString path = dir.filePath("example.cfg");
  QFile copy(path);
  if (!copy.open(QIODevice::WriteOnly) || copy.write(text) != text.size()) return {};
  return path;
}

// A stream name no other test process uses at the same time.
QByteArray StreamName(const char* use) {
  return QString("%1-%2").arg(use).arg(QCoreApplication::applicationPid()).toUtf8();
}

class StatusStripTest : public ::testing::Test {
 protected:
  StatusStripTest() { test::ClearSettings(); }
  ~StatusStripTest() override {
    app_.reset();
    test::ClearSettings();
  }
  CPelcorView* Start(const std::string& file = {}, bool simulate = false) {
    app_ = std::make_unique<ui::CPelcorApp>(MakeTemplate(simulate));
    EXPECT_TRUE(app_->InitInstance(file));
    test::ProcessEvents();
    auto* frame = Frame()->ChildFrames().at(0);
    Frame()->MdiArea()->setActiveSubWindow(frame);
    return static_cast<CPelcorView*>(frame->View());
  }
  ui::CMainFrame* Frame() { return app_->MainFrame(); }
  bool Checked(int id) { return Frame()->Action(id)->isChecked(); }
  // The log lines from index from on that contain part.
  static std::vector<std::string> LogLines(CPelcorView* view, const std::string& part,
                                           int from = 0) {
    const ui::LogList* list = view->LogPage()->List();
    std::vector<std::string> out;
    for (int i = from; i < list->Count(); ++i) {
      const std::string text = list->EventAt(i).Text().substr(10);
      if (text.find(part) != std::string::npos) out.push_back(text);
    }
    return out;
  }
  static int CountInLog(CPelcorView* view, const std::string& text) {
    const ui::LogList* list = view->LogPage()->List();
    int n = 0;
    for (int i = 0; i < list->Count(); ++i) n += list->EventAt(i).Text().substr(10) == text;
    return n;
  }

  test::MessageBoxRecorder boxes_;
  std::unique_ptr<ui::CPelcorApp> app_;
};

}  // namespace

TEST_F(StatusStripTest, FilamentSwitchAndRecordButtonGoThroughTheSetupPages) {
  CPelcorView* view = Start();
  ASSERT_EQ(Frame()->ActiveView(), view);
  // Added after the real pages, it answers the record button last, so its answer counts.
  constexpr int kTestPage = 7777;
  const int index = view->SetupPages()->AddPage(ui::page::kRecordDataTitle, kTestPage, kTestPage,
                                                [] { return std::make_unique<RecordingPage>(); });
  auto* page = static_cast<RecordingPage*>(view->SetupPages()->PageAt(index));
  ASSERT_NE(page, nullptr);
  auto* on = ui::FindById<QCheckBox>(view, ui::kIdFilamentOn);
  auto* off = ui::FindById<QCheckBox>(view, ui::kIdFilamentOff);

  // OFF -> ON: the pages are told (2 = on) and applied once.
  on->click();
  EXPECT_EQ(page->switches, std::vector<int>{2});
  EXPECT_EQ(page->applies, 1);
  EXPECT_TRUE(on->isChecked());
  EXPECT_FALSE(off->isChecked());
  on->click();  // already on: nothing
  EXPECT_EQ(page->applies, 1);
  EXPECT_TRUE(test::WaitFor([&] { return Checked(ui::kCmdFilamentOn); }));
  EXPECT_FALSE(Checked(ui::kCmdFilamentOff));
  // The menu's OFF does the same with 3.
  Frame()->Action(ui::kCmdFilamentOff)->trigger();
  EXPECT_EQ(page->switches, (std::vector<int>{2, 3}));
  EXPECT_EQ(page->applies, 2);
  EXPECT_TRUE(off->isChecked());
  // The operating page's answer sets the switch without applying.
  view->UpdateFilamentSwitch(true);
  EXPECT_TRUE(on->isChecked());
  EXPECT_EQ(page->applies, 2);

  // Record: an unchanged page is brought forward, a changed one is applied. The record data page
  // names a file, so that recording can start.
  QTemporaryDir data;
  ui::FindById<QRadioButton>(view, 1202)->click();
  ui::FindById<QLineEdit>(view, 1204)->setText(data.filePath("run.csv"));
  auto* record = ui::FindById<QPushButton>(view, ui::kIdRecordButton);
  record->click();
  EXPECT_EQ(page->recordClicks, std::vector<int>{1});
  EXPECT_EQ(page->applies, 2);
  EXPECT_TRUE(view->SetupShown());
  ui::CSetupPages* pages = view->SetupPages();
  EXPECT_EQ(pages->UserValue(pages->CurrentIndex()), ui::page::kRecordData);
  page->recordAnswer = 1;
  record->click();
  EXPECT_EQ(page->applies, 3);
  view->UpdateRecordingSwitch(true);
  EXPECT_TRUE(record->isChecked());
  EXPECT_EQ(record->text(), "Stop &Recording");

  // The outputs page is fed the document's configuration, never asked to reset it.
  page->outputs.clear();
  view->Status()->RefreshReadouts();
  ASSERT_EQ(page->outputs.size(), 1u);
  EXPECT_EQ(page->outputs[0].first, reinterpret_cast<WParam>(&view->Document().configuration));
  EXPECT_EQ(page->outputs[0].second, 0);
}

TEST_F(StatusStripTest, ANewConfigurationAndAnIdleInstrumentShowOnTheStrip) {
  CPelcorView* view = Start();
  instrument::InstrumentNotices& notices = view->Controller();
  ui::StatusPanel* status = view->Status();
  // Before any reading the readouts show the dash; a configuration taking effect shows its texts
  // at once.
  EXPECT_EQ(status->PiraniReadout()->Text(), "-");
  view->Document().configuration.outputs.PiraniPressureText = "1.00e-03 torr";
  notices.RefreshControls();
  EXPECT_EQ(status->PiraniReadout()->Text(), "1.00e-03 torr");

  // A connection that measures leaves the strip to the cycle; one that leaves the instrument
  // idle turns it red and is remembered.
  status->SetCommActivity(2);
  notices.ConnectionResult(1460, true);
  EXPECT_EQ(status->CommStrip()->Colour(), QColor(0, 0, 0));
  notices.ConnectionResult(2, false);
  EXPECT_EQ(status->CommStrip()->Colour(), QColor(255, 0, 0));
  EXPECT_EQ(view->LastConnectionResult(), 2u);
}

TEST_F(StatusStripTest, ScanCommandsShowWhetherScanningIsStopped) {
  CPelcorView* view = Start(kExample, true);
  ASSERT_TRUE(test::WaitFor([&] { return view->Sweeps() >= 1; }, 30000));
  EXPECT_TRUE(test::WaitFor([&] { return Checked(ui::kCmdStartScan); }));
  EXPECT_FALSE(Checked(ui::kCmdStopScan));
  EXPECT_FALSE(Frame()->Action(ui::kCmdStartScan)->icon().isNull());

  Frame()->Action(ui::kCmdStopScan)->trigger();
  EXPECT_EQ(view->Status()->CommStrip()->Colour(), QColor(255, 255, 0));
  EXPECT_TRUE(test::WaitFor([&] { return Checked(ui::kCmdStopScan); }));
  EXPECT_FALSE(Checked(ui::kCmdStartScan));
  // The next reply finds the cycle stopping.
  EXPECT_TRUE(test::WaitFor(
      [&] { return view->Status()->CommStrip()->Colour() == QColor(255, 0, 0); }, 10000));

  const long sweeps = view->Sweeps();
  Frame()->Action(ui::kCmdStartScan)->trigger();
  EXPECT_TRUE(test::WaitFor([&] { return !Checked(ui::kCmdStopScan); }));
  EXPECT_TRUE(Checked(ui::kCmdStartScan));
  EXPECT_TRUE(test::WaitFor([&] { return view->Sweeps() > sweeps; }, 30000));
  EXPECT_EQ(CountInLog(view, "User requested scan STOP"), 1);
  EXPECT_EQ(CountInLog(view, "User requested scan RESUME"), 1);
}

TEST_F(StatusStripTest, AConfirmedDegasRestartsAndCountsDown) {
  CPelcorView* view = Start(kExample, true);
  auto* degas = ui::FindById<QPushButton>(view, ui::kIdDegasButton);
  ASSERT_TRUE(test::WaitFor([&] { return view->Status()->FilamentStateShown() == 3; }, 30000));
  EXPECT_EQ(degas->text(), "Start Degas");
  boxes_.texts.clear();
  degas->click();
  ASSERT_EQ(boxes_.texts.size(), 1u);
  EXPECT_EQ(boxes_.texts[0], StringOrEmpty(318));
  EXPECT_TRUE(
      test::WaitFor([&] { return CountInLog(view, "Restarting communications (1)") == 1; }));
  ASSERT_TRUE(test::WaitFor([&] { return degas->text().startsWith("Degas Time\n"); }, 30000))
      << degas->text().toStdString();
  EXPECT_TRUE(degas->isChecked());
  // The controller's word counts the degas time down.
  const int left = view->Status()->DegasSecondsShown();
  EXPECT_GT(left, 0);
  EXPECT_TRUE(test::WaitFor([&] { return view->Status()->DegasSecondsShown() < left; }, 10000));
  ASSERT_TRUE(test::WaitFor(
      [&] { return view->Document().configuration.outputs.DegasTimeLeft > 0; }, 10000));
  // A second click stops it without asking.
  degas->click();
  EXPECT_EQ(boxes_.texts.size(), 1u);
  EXPECT_TRUE(
      test::WaitFor([&] { return CountInLog(view, "Restarting communications (1)") == 2; }));
  EXPECT_TRUE(test::WaitFor([&] { return degas->text() == "Start Degas"; }, 30000));
}

TEST_F(StatusStripTest, AStreamClientMakesThePictureTurnUntilItLeaves) {
  QTemporaryDir dir;
  const QByteArray name = StreamName("status-strip");
  const QString path = ExampleCopy(dir, {{"NamedPort=\"ostrimo\"", "NamedPort=\"" + name + "\""}});
  ASSERT_FALSE(path.isEmpty());

  CPelcorView* view = Start(path.toStdString(), true);
  ui::StatusPanel* status = view->Status();
  auto* picture = ui::FindById<QWidget>(view, ui::kIdStreamPicture);
  ASSERT_TRUE(test::WaitFor([&] { return picture->property("pictureId").toInt() == 186; }, 15000));
  EXPECT_FALSE(status->StreamAnimation().isActive());

  QLocalSocket client;
  client.connectToServer(QString::fromStdString(data::StreamSocketPath(name.toStdString())));
  ASSERT_TRUE(client.waitForConnected(5000));
  ASSERT_TRUE(test::WaitFor([&] { return status->StreamAnimation().isActive(); }, 10000));
  const int first = picture->property("pictureId").toInt();
  EXPECT_TRUE(test::WaitFor([&] { return picture->property("pictureId").toInt() != first; }, 5000));

  client.disconnectFromServer();
  EXPECT_TRUE(test::WaitFor([&] { return !status->StreamAnimation().isActive(); }, 15000));
}

TEST_F(StatusStripTest, SwitchingTheFilamentOnReachesTheOperatingPageAndTheController) {
  QTemporaryDir dir;
  const QString path =
      ExampleCopy(dir, {{"Filament=\"1\"", "Filament=\"0\""},
                        {"NamedPort=\"ostrimo\"", "NamedPort=\"" + StreamName("filament") + "\""}});
  ASSERT_FALSE(path.isEmpty());
  CPelcorView* view = Start(path.toStdString(), true);
  ASSERT_TRUE(test::WaitFor([&] { return view->Sweeps() >= 1; }, 30000));
  ui::StatusPanel* status = view->Status();
  EXPECT_EQ(status->FilamentStateShown(), 0);
  ui::CSetupPages* pages = view->SetupPages();
  QWidget* operating = nullptr;
  for (int i = 0; i < pages->PageCount(); ++i) {
    if (pages->UserValue(i) == ui::page::kOperating) operating = pages->PageAt(i);
  }
  ASSERT_NE(operating, nullptr);
  auto* box = ui::FindById<QCheckBox>(operating, ui::operating::kFilamentOn);
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->isChecked());
  auto* on = ui::FindById<QCheckBox>(view, ui::kIdFilamentOn);
  ASSERT_FALSE(on->isChecked());

  const int logged = view->LogPage()->List()->Count();
  on->click();
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(on->isChecked());
  auto* picture = ui::FindById<QWidget>(status, ui::kIdFilamentPicture);
  ASSERT_TRUE(test::WaitFor([&] { return status->FilamentStateShown() == 3; }, 30000));
  EXPECT_EQ(picture->property("pictureId").toInt(), 153);
  EXPECT_EQ(view->Document().configuration.operatingParameters.Filament, 1);
  // The one page that changed applied once.
  EXPECT_EQ(LogLines(view, "Scan restarted", logged),
            std::vector<std::string>{"Scan restarted (1)"});
  EXPECT_TRUE(LogLines(view, "New configuration request", logged).empty());
  EXPECT_TRUE(on->isChecked());
}

// Every shown control of the strip lies inside the view and inside the strip, the strip's own items
// (columns, buttons, the filament group) do not overlap, and the graphs start below the strip.
static void ExpectStripInsideView(CPelcorView* view, const std::string& when) {
  ui::StatusPanel* strip = view->Status();
  const QRect stripRect = strip->geometry();
  EXPECT_GE(view->Graphs()->parentWidget()->geometry().top(), stripRect.bottom() + 1) << when;
  for (QWidget* w : strip->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(view)) continue;
    const QRect r(w->mapTo(view, QPoint(0, 0)), w->size());
    EXPECT_TRUE(view->rect().contains(r)) << when << " " << w->metaObject()->className();
    EXPECT_TRUE(stripRect.contains(r)) << when << " " << w->metaObject()->className();
  }
  // The controls' row; the connection line lies under it.
  QWidget* row = strip->findChild<QWidget*>("controls", Qt::FindDirectChildrenOnly);
  ASSERT_NE(row, nullptr);
  const QWidget* line = ui::FindById(strip, ui::kIdConnectionLine);
  ASSERT_NE(line, nullptr);
  EXPECT_GE(line->geometry().top(), row->geometry().bottom() + 1) << when;
  std::vector<QWidget*> items;
  for (QWidget* w : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w->isVisibleTo(view)) items.push_back(w);
  }
  ASSERT_GE(items.size(), 8u) << when;
  for (size_t i = 0; i < items.size(); ++i) {
    for (size_t j = i + 1; j < items.size(); ++j) {
      EXPECT_FALSE(items[i]->geometry().intersects(items[j]->geometry()))
          << when << " " << i << " " << j;
    }
  }
}

// The strip keeps every control inside the sensor window: narrower than its one row it wraps, and
// its rows stay above the graphs. A wide window keeps the single row.
TEST_F(StatusStripTest, EveryControlOfTheStripLiesInsideTheWindow) {
  CPelcorView* view = Start();
  Frame()->resize(1600, 900);
  auto* window = Frame()->ChildFrames().at(0);
  window->showNormal();
  ui::StatusPanel* strip = view->Status();
  auto setWidth = [&](int width) {
    window->resize(window->width() - view->width() + width, 700);
    test::ProcessEvents();
    ASSERT_EQ(view->width(), width);
  };
  for (int width : {640, 800, 1280}) {
    setWidth(width);
    ExpectStripInsideView(view, std::to_string(width) + " px");
    if (width == 1280) {
      EXPECT_EQ(strip->height(), strip->sizeHint().height());
    }
  }
  // Just wide enough for one row; a longer sleep label and the filament warning take room the
  // strip keeps for them, so the row neither grows nor wraps and nothing moves.
  setWidth(strip->sizeHint().width());
  const int oneRow = strip->height();
  EXPECT_EQ(oneRow, strip->sizeHint().height());
  strip->FilamentDisplay(5, 0);
  test::ProcessEvents();
  EXPECT_EQ(strip->height(), oneRow);
  ExpectStripInsideView(view, "asleep");
}

// A file that names the connected controller starts scanning without a restart; one whose unit
// differs takes the controller's serial and model through exactly one restart, so the document
// (and the recorder's file number) carry the connected unit's identity from the first sweep.
TEST_F(StatusStripTest, StartUpRestartsTheScanOnlyForAUnitTheFileDoesNotName) {
  struct Case {
    QByteArray serial, model;
    std::vector<std::string> restarts;
  };
  // The simulated controller reports serial 1234, model 200.
  const Case cases[] = {
      {"0", "200", {"Scan restarted (1)"}},
      {"1234", "200", {}},
      {"1234", "300", {"Scan restarted (1)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("Serial " + c.serial.toStdString() + ", Model " + c.model.toStdString());
    QTemporaryDir dir;
    const QString path =
        ExampleCopy(dir, {{"Serial=\"0\"", "Serial=\"" + c.serial + "\""},
                          {"Model=\"200\"", "Model=\"" + c.model + "\""},
                          {"NamedPort=\"ostrimo\"", "NamedPort=\"" + StreamName("start") + "\""}});
    ASSERT_FALSE(path.isEmpty());
    app_.reset();
    CPelcorView* view = Start(path.toStdString(), true);
    ASSERT_TRUE(test::WaitFor([&] { return view->Sweeps() >= 1; }, 30000));
    EXPECT_EQ(LogLines(view, "Scan restarted"), c.restarts);
    EXPECT_TRUE(LogLines(view, "New configuration request").empty());
    const auto& unit = view->Document().configuration.configurationParameters;
    EXPECT_EQ(unit.Serial, 1234);
    EXPECT_EQ(unit.Model, 200);
  }
}

// Quitting with Ctrl+Q: the serial number the controller reported is not a change of the user's,
// so an untouched window quits without a question; a window the user changed asks once, and No
// ends the program (the main frame closes once the instrument has ended).
TEST_F(StatusStripTest, QuitAsksOncePerChangedWindowAndEndsTheProgram) {
  for (bool userChange : {false, true}) {
    SCOPED_TRACE(userChange ? "changed by the user" : "untouched");
    QTemporaryDir dir;
    const QString path =
        ExampleCopy(dir, {{"NamedPort=\"ostrimo\"", "NamedPort=\"" + StreamName("quit") + "\""}});
    ASSERT_FALSE(path.isEmpty());
    app_.reset();
    CPelcorView* view = Start(path.toStdString(), true);
    ASSERT_TRUE(test::WaitFor([&] { return view->Sweeps() >= 1; }, 30000));
    ASSERT_EQ(view->Document().configuration.configurationParameters.Serial, 1234);
    if (userChange) {
      ui::FindById<QPlainTextEdit>(view, ui::CConfigurationPage::kDescription)
          ->setPlainText("Chamber B");
    }
    test::MessageBoxRecorder no(ui::kAnswerNo);
    Frame()->Action(ui::kCmdAppExit)->trigger();
    EXPECT_TRUE(test::WaitFor([&] { return !Frame()->isVisible(); }, 20000));
    EXPECT_TRUE(Frame()->ChildFrames().empty());
    EXPECT_EQ(no.texts.size(), userChange ? 1u : 0u);
    for (const auto& text : no.texts) EXPECT_NE(text.find("Save modified"), std::string::npos);
  }
}

// Start Recording with no data file chosen: the switch stays off, the reason is said and the
// Record data page is shown, and nothing is recorded.
TEST_F(StatusStripTest, StartRecordingWithoutAFileSaysWhyAndShowsTheRecordPage) {
  CPelcorView* view = Start();
  auto* record = ui::FindById<QPushButton>(view, ui::kIdRecordButton);
  ASSERT_NE(record, nullptr);
  const size_t before = boxes_.texts.size();  // "No Config" of the start without a file
  record->click();
  test::ProcessEvents();
  EXPECT_FALSE(record->isChecked());
  EXPECT_EQ(record->text(), "Start &Recording");
  ASSERT_EQ(boxes_.texts.size(), before + 1);
  EXPECT_EQ(
      boxes_.texts.back().rfind("Recording cannot start: No File name or directory selected", 0),
      0u)
      << boxes_.texts.back();
  EXPECT_TRUE(view->SetupShown());
  ui::CSetupPages* pages = view->SetupPages();
  EXPECT_EQ(pages->UserValue(pages->CurrentIndex()), ui::page::kRecordData);
  EXPECT_FALSE(ui::FindById<QCheckBox>(view, 1223)->isChecked());
  // A second click asks again rather than switching off a recording that never ran.
  record->click();
  EXPECT_FALSE(record->isChecked());
  EXPECT_EQ(boxes_.texts.size(), before + 2);
}

// The operating page holds a refused pair (20 eV at 2 mA, shown in red) that was never applied:
// the strip's OFF still switches the controller's filament off, with the values last applied.
TEST_F(StatusStripTest, FilamentOffReachesTheControllerWhileTheOperatingPageIsInvalid) {
  QTemporaryDir dir;
  const QString path =
      ExampleCopy(dir, {{"NamedPort=\"ostrimo\"", "NamedPort=\"" + StreamName("filoff") + "\""}});
  ASSERT_FALSE(path.isEmpty());
  CPelcorView* view = Start(path.toStdString(), true);
  ui::StatusPanel* status = view->Status();
  ASSERT_TRUE(test::WaitFor([&] { return status->FilamentStateShown() == 3; }, 30000));
  QWidget* operating = nullptr;
  ui::CSetupPages* pages = view->SetupPages();
  for (int i = 0; i < pages->PageCount(); ++i) {
    if (pages->UserValue(i) == ui::page::kOperating) operating = pages->PageAt(i);
  }
  ASSERT_NE(operating, nullptr);
  ui::FindById<QLineEdit>(operating, ui::operating::kElectronEnergy)->setText("20.0");
  test::ProcessEvents();
  ASSERT_NE(static_cast<ui::CSetupPage*>(operating)->ComputeValidity(), 0);

  ui::FindById<QCheckBox>(view, ui::kIdFilamentOff)->click();
  EXPECT_TRUE(test::WaitFor([&] { return status->FilamentStateShown() == 0; }, 30000));
  const auto& sent = view->Document().configuration.operatingParameters;
  EXPECT_EQ(sent.Filament, 0);
  EXPECT_EQ(sent.ElectronEnergy, 70.0);  // the refused value never went out
  EXPECT_EQ(
      LogLines(view, "Filament switched off with the operating parameters last applied").size(),
      1u);
}

// A configuration naming a missing port says so in the window, with no scan command pressed and
// the readouts marked as not current; a port typed on the communications page and applied
// connects, and the window says that too.
TEST_F(StatusStripTest, TheWindowShowsItsConnectionAndAnAppliedPortReconnects) {
  QTemporaryDir dir;
  const QByteArray gone = dir.filePath("ttyGONE").toUtf8();
  const QString path =
      ExampleCopy(dir, {{"Port=\"/dev/ttyUSB0\"", "Port=\"" + gone + "\""},
                        {"NamedPort=\"ostrimo\"", "NamedPort=\"" + StreamName("connect") + "\""}});
  ASSERT_FALSE(path.isEmpty());
  CPelcorView* view = Start(path.toStdString());
  ui::StatusPanel* status = view->Status();
  EXPECT_TRUE(test::WaitFor(
      [&] { return status->ConnectionText() == "Not connected: " + gone + " does not exist"; },
      10000))
      << status->ConnectionText().toStdString();
  test::WaitFor([] { return false; }, 700);  // the menu's states are brought up to date
  EXPECT_FALSE(Checked(ui::kCmdStartScan));
  EXPECT_FALSE(Checked(ui::kCmdOneScan));
  EXPECT_TRUE(status->TotalReadout()->Stale());
  EXPECT_TRUE(status->PiraniReadout()->Stale());
  EXPECT_EQ(status->StaleNote(), "No value read yet");

  sim::PtyServer controller(std::make_unique<sim::SimulatedInstrument>());
  ASSERT_TRUE(controller.Start());
  const QString slave = QString::fromStdString(controller.SlavePath());
  QWidget* communications = nullptr;
  ui::CSetupPages* pages = view->SetupPages();
  for (int i = 0; i < pages->PageCount(); ++i) {
    if (pages->UserValue(i) == ui::page::kCommunications) communications = pages->PageAt(i);
  }
  ASSERT_NE(communications, nullptr);
  auto* port = ui::FindById<QComboBox>(communications, ui::kIdPortList);
  port->lineEdit()->selectAll();
  QTest::keyClicks(port->lineEdit(), slave);
  BroadcastShallow(pages, UWM_APPLY);
  EXPECT_TRUE(test::WaitFor(
      [&] { return status->ConnectionText() == "Connected to " + slave + ", firmware OK"; }, 60000))
      << status->ConnectionText().toStdString();
  EXPECT_EQ(view->Document().configuration.communicationParameters.Port, slave.toStdString());
  ASSERT_TRUE(test::WaitFor([&] { return view->Sweeps() >= 1; }, 30000));
  EXPECT_TRUE(test::WaitFor([&] { return Checked(ui::kCmdStartScan); }));
  EXPECT_FALSE(status->TotalReadout()->Stale());
  EXPECT_EQ(status->StaleNote(), "");

  // Stopped, the last values stay with the time they were read.
  Frame()->Action(ui::kCmdStopScan)->trigger();
  EXPECT_TRUE(test::WaitFor([&] { return status->TotalReadout()->Stale(); }, 10000));
  EXPECT_EQ(status->StaleNote().left(14), "Last value at ");
  app_.reset();  // the window lets go of the port before its controller goes
}
