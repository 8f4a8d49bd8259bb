// SPDX-License-Identifier: GPL-3.0-or-later
// The application shell: start-up with an empty settings store, the debug options, sensor
// windows, the routing of trace events, the idle pass and the close handshake.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "GuiTestSupport.h"
#include "config/DebugSettings.h"
#include "config/RegistrySettings.h"
#include "config/SensorConfiguration.h"
#include "device/OperatingParameterBlock.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/InstrumentControl.h"
#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "support/EventLoop.h"
#include "trace/DebugSwitches.h"
#include "trace/TraceLog.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/ValidatingEdit.h"
#include "ui/pages/CConfigurationPage.h"
#include "ui/pages/CLogPage.h"
#include "ui/pages/CSetupPages.h"
#include "ui/pages/CTablePage.h"
#include "ui/pages/LogList.h"
#include "ui/pages/OperatingIds.h"
#include "ui/pages/PageIds.h"
#include "ui/pages/PageStrings.h"
#include "ui/pages/ScanningIds.h"
#include "ui/shell/AboutDialog.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/CPelcorApp.h"
#include "ui/shell/DebugOptionsDialog.h"
#include "ui/view/CPelcorView.h"
#include "ui/view/TipRelay.h"
#include "ui/view/graph/MainGraphPanel.h"
#include "ui/view/graph/PressurePanel.h"
#include "ui/view/graph/SensorGraphs.h"
#include "ui/view/graph/SensorViewIds.h"

using namespace ostrimo;
using namespace ostrimo::platform;
using ui::CMainFrame;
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

CPelcorView* ViewOf(ui::CChildFrame* frame) {
  return static_cast<CPelcorView*>(frame->View());
}

std::vector<std::string> LogMessages(CPelcorView* view) {
  std::vector<std::string> out;
  const ui::LogList* list = view->LogPage()->List();
  for (int i = 0; i < list->Count(); ++i) out.push_back(list->EventAt(i).Text().substr(10));
  return out;
}

int CountOf(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<int>(std::count(v.begin(), v.end(), s));
}

class AppShellTest : public ::testing::Test {
 protected:
  AppShellTest() { test::ClearSettings(); }
  ~AppShellTest() override {
    app_.reset();
    test::ClearSettings();
  }
  ui::CPelcorApp& Start(const std::string& file = {}, bool simulate = false) {
    app_ = std::make_unique<ui::CPelcorApp>(MakeTemplate(simulate));
    EXPECT_TRUE(app_->InitInstance(file));
    test::ProcessEvents();
    return *app_;
  }
  CMainFrame* Frame() { return app_->MainFrame(); }

  test::MessageBoxRecorder boxes_;
  std::unique_ptr<ui::CPelcorApp> app_;
};

}  // namespace

TEST_F(AppShellTest, StartWithAnEmptySettingsStore) {
  trace::Debug().extendedGraph = false;
  trace::Debug().traceDataPackets = true;
  Start();
  const auto& d = trace::Debug();
  EXPECT_FALSE(d.traceConfigurationRead);
  EXPECT_FALSE(d.traceDataPackets);
  EXPECT_FALSE(d.traceRawPackets);
  EXPECT_FALSE(d.traceDatapoints);
  EXPECT_FALSE(d.traceXml);
  EXPECT_TRUE(d.extendedGraph);
  ASSERT_EQ(Frame()->ChildFrames().size(), 1u);
  CPelcorView* view = ViewOf(Frame()->ChildFrames()[0]);
  EXPECT_TRUE(view->ExtendedGraph());                  // UWM_CONFIGURE_GRAPH_UI reached the view
  EXPECT_EQ(view->LogPage()->List()->Limit(), 10000);  // the limit kept while none is stored
  // No last file: the view asks for a configuration.
  ASSERT_EQ(boxes_.texts.size(), 1u);
  EXPECT_EQ(boxes_.texts[0], "No Config");
  EXPECT_EQ(Frame()->minimumSize(), QSize(550, 325));
  // The only sensor window fills the main frame, whose title names it.
  EXPECT_TRUE(Frame()->ChildFrames()[0]->isMaximized());
  EXPECT_EQ(Frame()->windowTitle(), "Ostrimo - [Ostrimo11]");
  EXPECT_EQ(Frame()->ChildFrames()[0]->windowTitle(), "Ostrimo11");
  const auto log = LogMessages(view);
  EXPECT_EQ(CountOf(log, "Program started"), 1);
}

TEST_F(AppShellTest, DebugOptionsOfferTenAndOkStoresWhatTheNextStartOverrides) {
  Start();
  CPelcorView* view = ViewOf(Frame()->ChildFrames()[0]);
  bool inspected = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<ui::DebugOptionsDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    inspected = true;
    EXPECT_EQ(dialog->windowTitle(), "Debug Options");
    EXPECT_EQ(ui::FindById<QLineEdit>(dialog, ui::kIdDebugLogLimit)->text(), "10");
    auto* extended = ui::FindById<QCheckBox>(dialog, ui::kIdDebugExtendedGraph);
    EXPECT_TRUE(extended->isChecked());
    EXPECT_FALSE(extended->isEnabled());
    extended->setChecked(false);
    ui::FindById<QCheckBox>(dialog, ui::kIdDebugDataPackets)->setChecked(true);
    ui::FindById<QPushButton>(dialog, ui::kIdDebugOk)->click();
  });
  view->LogPage()->OnOptions();
  EXPECT_TRUE(inspected);
  EXPECT_EQ(config::RegistryIntValue(config::kIdExtendedGraph).Read(-1), 0);
  EXPECT_EQ(config::RegistryIntValue(config::kIdTraceDataPackets).Read(-1), 1);
  EXPECT_EQ(config::RegistryIntValue(config::kIdLogMessageLimit).Read(-1), 10000);
  EXPECT_EQ(view->LogPage()->List()->Limit(), 10000);
  EXPECT_FALSE(trace::Debug().extendedGraph);
  EXPECT_FALSE(view->ExtendedGraph());
  EXPECT_TRUE(trace::Debug().traceDataPackets);
  config::ReadDebugSwitches();  // the next start
  EXPECT_TRUE(trace::Debug().extendedGraph);
  trace::Debug().traceDataPackets = false;

  // Cancel changes nothing.
  QTimer::singleShot(0, [&] {
    auto* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ui::FindById<QLineEdit>(dialog, ui::kIdDebugLogLimit)->text(), "10");
    ui::FindById<QLineEdit>(dialog, ui::kIdDebugLogLimit)->setText("12");
    ui::FindById<QPushButton>(dialog, ui::kIdDebugCancel)->click();
  });
  view->LogPage()->OnOptions();
  EXPECT_EQ(config::RegistryIntValue(config::kIdLogMessageLimit).Read(-1), 10000);
}

TEST_F(AppShellTest, FileNewOpenAndAbout) {
  Start();
  Frame()->Action(ui::kCmdFileNew)->trigger();
  const auto frames = Frame()->ChildFrames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1]->windowTitle(), "Ostrimo12");
  EXPECT_NE(&ViewOf(frames[0])->Document(), &ViewOf(frames[1])->Document());
  Frame()->MdiArea()->setActiveSubWindow(frames[1]);
  if (Frame()->ActiveView()) {
    EXPECT_FALSE(Frame()->Action(ui::kCmdFileOpen)->isEnabled());
  }
  Frame()->MdiArea()->setActiveSubWindow(nullptr);
  EXPECT_EQ(Frame()->ActiveView(), nullptr);
  EXPECT_TRUE(Frame()->Action(ui::kCmdFileOpen)->isEnabled());

  ui::AboutDialog about;
  EXPECT_EQ(about.windowTitle(), "About Ostrimo");
  bool version = false;
  for (auto* label : about.findChildren<QLabel*>()) version |= label->text() == "Version 1.0.47";
  EXPECT_TRUE(version);
}

TEST_F(AppShellTest, FailureTextsNameTheMenuPathOfReinitialize) {
  Start();
  QAction* reinitialize = Frame()->Action(ui::kCmdReinitialize);
  ASSERT_NE(reinitialize, nullptr);
  std::string path;
  for (QAction* top : Frame()->menuBar()->actions()) {
    if (top->menu() && top->menu()->actions().contains(reinitialize)) {
      QString text = top->text() + " > " + reinitialize->text();
      path = text.remove('&').toStdString();
    }
  }
  EXPECT_EQ(path, instrument::kReinitializeMenuPath);
}

TEST_F(AppShellTest, SettingsShowsTheSetupPagesBesideTheGraphs) {
  Start();
  ui::CChildFrame* frame = Frame()->ChildFrames()[0];
  CPelcorView* view = ViewOf(frame);
  Frame()->resize(1100, 800);
  frame->showNormal();
  frame->resize(900, 600);
  test::ProcessEvents();
  EXPECT_FALSE(view->SetupPages()->isVisible());
  auto* settings = ui::FindById<QPushButton>(view, ui::kIdSettingsButton);
  settings->click();
  test::ProcessEvents();
  ASSERT_TRUE(view->SetupPages()->isVisible());
  // The pages take the window to its largest size, remembering how it stood.
  EXPECT_TRUE(frame->isMaximized());
  EXPECT_EQ(view->PreSetupState(), std::optional<Qt::WindowStates>(Qt::WindowNoState));
  EXPECT_GT(view->width(), 900);
  EXPECT_EQ(view->SetupPages()->width(), 480);
  EXPECT_EQ(view->SetupPages()->geometry().right(), view->width() - 1);
  ui::CSetupPages* shown = view->SetupPages();
  EXPECT_EQ(shown->PageAt(shown->CurrentIndex())->geometry(), shown->PageRect());
  EXPECT_TRUE(view->ApplyButton()->isVisible());

  // Dragging the container's left edge resizes it within the widths the view allows.
  ui::CSetupPages* pages = view->SetupPages();
  QWidget* border = pages->childAt(1, pages->height() / 2);
  ASSERT_NE(border, nullptr);
  EXPECT_EQ(border->cursor().shape(), Qt::SplitHCursor);
  QTest::mousePress(border, Qt::LeftButton, {}, QPoint(1, 50));
  QTest::mouseMove(border, QPoint(-39, 50));
  EXPECT_EQ(pages->width(), 520);
  EXPECT_EQ(pages->geometry().right(), view->width() - 1);
  QTest::mouseMove(border, QPoint(-2000, 50));
  EXPECT_EQ(pages->width(), view->width() - 300);  // the graphs keep 300 pixels
  QTest::mouseMove(border, QPoint(2000, 50));
  EXPECT_EQ(pages->width(), 240);
  QTest::mouseRelease(border, Qt::LeftButton, {}, QPoint(2000, 50));
  // The view keeps the width the user chose when the maximised window follows the main frame.
  const int wide = view->width();
  Frame()->resize(1200, 800);
  test::ProcessEvents();
  ASSERT_NE(view->width(), wide);
  EXPECT_EQ(pages->width(), 240);

  // Hiding the pages gives the window back its earlier size; a maximised one stays maximised.
  settings->click();
  test::ProcessEvents();
  EXPECT_FALSE(frame->isMaximized());
  EXPECT_EQ(frame->size(), QSize(900, 600));
  EXPECT_FALSE(view->PreSetupState().has_value());
  frame->showMaximized();
  settings->click();
  EXPECT_EQ(view->PreSetupState(), std::optional<Qt::WindowStates>(Qt::WindowMaximized));
  // Selecting a page while the pages are shown keeps the remembered state.
  Frame()->Action(ui::kCmdShowParameters)->trigger();
  EXPECT_EQ(view->PreSetupState(), std::optional<Qt::WindowStates>(Qt::WindowMaximized));
  settings->click();
  EXPECT_TRUE(frame->isMaximized());
}

TEST_F(AppShellTest, ANewWindowLoadsTheLastFileUsed) {
  config::RegistryStringValue(config::kIdLastFileName).Write(kExample);
  Start();
  EXPECT_TRUE(boxes_.texts.empty()) << boxes_.texts[0];
  ASSERT_EQ(Frame()->ChildFrames().size(), 1u);
  EXPECT_EQ(Frame()->ChildFrames()[0]->windowTitle(), "RGA mass sweep");  // its caption
}

// A second window never edits the file the first one has: File > New starts it from the
// default values and says why in its log; opening that file again brings its window to the
// front. The same file under another name (a link) is the same file.
TEST_F(AppShellTest, ANewWindowLeavesTheFileAnotherWindowHasAlone) {
  QTemporaryDir dir;
  const QString file = dir.filePath("sweep.cfg");
  const QString link = dir.filePath("link.cfg");
  ASSERT_TRUE(QFile::copy(QString::fromStdString(kExample), file));
  ASSERT_TRUE(QFile::link(file, link));
  config::RegistryStringValue(config::kIdLastFileName).Write(link.toStdString());
  Start(file.toStdString());
  ASSERT_EQ(Frame()->ChildFrames().size(), 1u);
  ui::CChildFrame* first = Frame()->ChildFrames()[0];
  auto pageOf = [](ui::CChildFrame* f) { return f->View()->findChild<ui::CConfigurationPage*>(); };
  ASSERT_EQ(pageOf(first)->FileName(), file);

  Frame()->Action(ui::kCmdFileNew)->trigger();
  test::ProcessEvents();
  ASSERT_EQ(Frame()->ChildFrames().size(), 2u);
  ui::CChildFrame* second = Frame()->ChildFrames()[1];
  ui::CConfigurationPage* page = pageOf(second);
  EXPECT_EQ(page->FileName(), "");
  EXPECT_FALSE(page->FileOk());
  EXPECT_EQ(page->WarningText().toStdString(), StringOrEmpty(ui::kIdNoConfigurationName));
  const std::string why = "\"" + link.toStdString() + "\" is open in the window \"" +
                          first->windowTitle().toStdString() +
                          "\"; this window starts with the default values";
  EXPECT_TRUE(test::WaitFor([&] { return CountOf(LogMessages(ViewOf(second)), why) == 1; }))
      << "log line missing";
  EXPECT_EQ(CountOf(LogMessages(ViewOf(first)), why), 0);
  EXPECT_EQ(pageOf(first)->FileName(), file);  // the first window keeps its file

  // Opening the file by name, or a recent file entry, goes to the window that has it.
  EXPECT_EQ(Frame()->NewSensorWindow(link.toStdString()), first);
  EXPECT_EQ(Frame()->ChildFrames().size(), 2u);
  EXPECT_EQ(Frame()->MdiArea()->activeSubWindow(), first);

  // Once that window has closed (storing its file as the last one used), a new window loads the
  // file again.
  first->close();
  ASSERT_TRUE(test::WaitFor([&] { return Frame()->ChildFrames().size() == 1u; }));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Frame()->Action(ui::kCmdFileNew)->trigger();
  test::ProcessEvents();
  ASSERT_EQ(Frame()->ChildFrames().size(), 2u);
  EXPECT_EQ(pageOf(Frame()->ChildFrames()[1])->FileName(), file);
  EXPECT_TRUE(pageOf(Frame()->ChildFrames()[1])->FileOk());
}

// Alt and a letter of a setup page's tab reaches the page, not a menu of the menu bar, and no
// two tabs share a letter.
TEST_F(AppShellTest, SetupTabMnemonicsAreClearOfTheMenuBar) {
  Start();
  auto mnemonic = [](const QString& text) {
    const qsizetype at = text.indexOf('&');
    return at >= 0 && at + 1 < text.size() ? text[at + 1].toLower() : QChar();
  };
  QString menuBar;
  for (QAction* a : Frame()->menuBar()->actions()) menuBar += mnemonic(a->text());
  ASSERT_TRUE(menuBar.contains('f') && menuBar.contains('s') && menuBar.contains('v'));
  ASSERT_EQ(Frame()->ChildFrames().size(), 1u);
  ui::CSetupPages* pages = ViewOf(Frame()->ChildFrames()[0])->SetupPages();
  ASSERT_EQ(pages->PageCount(), 12);
  QString taken;
  for (int i = 0; i < pages->PageCount(); ++i) {
    const QString title = pages->Title(i);
    const QChar letter = mnemonic(title);
    ASSERT_FALSE(letter.isNull()) << title.toStdString();
    EXPECT_FALSE(menuBar.contains(letter)) << title.toStdString();
    EXPECT_FALSE(taken.contains(letter)) << title.toStdString();
    taken += letter;
  }
}

TEST_F(AppShellTest, TheFirstWindowsLoadIsTracedWhenTheSwitchIsStored) {
  config::RegistryIntValue(config::kIdTraceConfigurationRead).Write(1);
  trace::Debug().traceConfigurationRead = false;
  Start(kExample);
  ASSERT_EQ(Frame()->ChildFrames().size(), 1u);
  CPelcorView* view = ViewOf(Frame()->ChildFrames()[0]);
  // The reader traces each element it meets, the root first.
  EXPECT_TRUE(test::WaitFor([&] { return CountOf(LogMessages(view), "ConfigurationData") == 1; }));
  EXPECT_EQ(CountOf(LogMessages(view), "...CommunicationParameters"), 1);
  trace::Debug().traceConfigurationRead = false;
}

TEST_F(AppShellTest, ClosingAWindowWithAModifiedPageFollowsTheSaveAnswer) {
  class Modified : public ui::CSetupPage {
   public:
    int IsModified() override { return 1; }
  };
  struct Case {
    int answer;
    bool closes;
  };
  for (const Case c : {Case{ui::kAnswerCancel, false}, Case{ui::kAnswerNo, true}}) {
    SCOPED_TRACE(c.answer);
    test::MessageBoxRecorder answers(c.answer);
    Start();
    CPelcorView* view = ViewOf(Frame()->ChildFrames()[0]);
    view->SetupPages()->AddPage(ui::page::kScanningTitle, ui::page::kScanning, ui::page::kScanning,
                                [] { return std::make_unique<Modified>(); });
    test::ProcessEvents();
    QPointer<ui::CChildFrame> frame = Frame()->ChildFrames()[0];
    const std::string title = frame->windowTitle().toStdString();
    answers.texts.clear();
    frame->close();
    // A closed window goes before anything it posted, as in the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::ProcessEvents();
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_EQ(answers.texts[0], "Unit: " + title +
                                    "\nSave modified configuration?\nYes to save configuration "
                                    "and continue\nNo to not save configuration and continue\n"
                                    "Cancel to terminate operation");
    EXPECT_EQ(frame.isNull(), c.closes);
    EXPECT_EQ(Frame()->ChildFrames().size(), c.closes ? 0u : 1u);
    app_.reset();
  }
}

TEST_F(AppShellTest, AFileThatDoesNotLoadEndsTheStart) {
  app_ = std::make_unique<ui::CPelcorApp>(MakeTemplate(false));
  EXPECT_FALSE(app_->InitInstance("/nonexistent/none.cfg"));
}

TEST_F(AppShellTest, TraceEventsReachTheLogOfTheirWindowOnly) {
  Start();
  Frame()->NewSensorWindow();
  const auto frames = Frame()->ChildFrames();
  CPelcorView* first = ViewOf(frames[0]);
  CPelcorView* second = ViewOf(frames[1]);
  // The events go to the log pages, not to every object in the window.
  struct CountLog : QObject {
    int seen = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      seen += e->type() == platform::UWM_LOG;
      return false;
    }
  } others;
  first->installEventFilter(&others);
  second->installEventFilter(&others);
  // More events than one idle pass delivers, in order.
  for (int i = 0; i < 25; ++i)
    trace::Log<trace::TraceFormatComment>(&first->Control(), "first %d", i);
  trace::Log<trace::TraceComment>(nullptr, "to everyone");
  auto gone = std::make_unique<QObject>(frames[1]);
  trace::Log<trace::TraceComment>(gone.get(), "for a closed window");
  gone.reset();
  ASSERT_TRUE(test::WaitFor([&] { return CountOf(LogMessages(second), "to everyone") == 1; }));
  test::ProcessEvents();
  const auto a = LogMessages(first), b = LogMessages(second);
  std::vector<std::string> numbered;
  for (const auto& m : a) {
    if (m.rfind("first ", 0) == 0) numbered.push_back(m);
  }
  ASSERT_EQ(numbered.size(), 25u);
  for (int i = 0; i < 25; ++i)
    EXPECT_EQ(numbered[static_cast<size_t>(i)], "first " + std::to_string(i));
  EXPECT_EQ(CountOf(b, "first 0"), 0);
  EXPECT_EQ(CountOf(a, "to everyone"), 1);
  EXPECT_EQ(CountOf(b, "to everyone"), 1);
  EXPECT_EQ(CountOf(a, "for a closed window") + CountOf(b, "for a closed window"), 0);
  EXPECT_EQ(others.seen, 0);
  EXPECT_GT(app_->IdleRequests(), 0);
}

// Messages arriving without pause (a chunk every few milliseconds) bring each sensor view an
// idle request at most four times a second, and the last burst is always followed by one.
TEST_F(AppShellTest, IdleRequestsFollowBurstsAtMostFourTimesASecond) {
  Start();
  Frame()->NewSensorWindow();
  struct Recorder : QObject {
    QElapsedTimer clock;
    std::vector<qint64> at;
    bool eventFilter(QObject*, QEvent* e) override {
      if (AsMessage(e, UWM_ONIDLE_REQUEST)) at.push_back(clock.elapsed());
      return false;
    }
  };
  Recorder recorders[2];
  const auto frames = Frame()->ChildFrames();
  ASSERT_EQ(frames.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    recorders[i].clock.start();
    frames[static_cast<std::size_t>(i)]->View()->installEventFilter(&recorders[i]);
  }
  Recorder* recorder = &recorders[0];
  QTimer burst;
  qint64 lastPost = 0;
  QObject sink;
  QObject::connect(&burst, &QTimer::timeout, [&] {
    QCoreApplication::postEvent(&sink, new QEvent(QEvent::User));
    lastPost = recorder->clock.elapsed();
  });
  burst.start(2);
  const auto run = [](int ms) { test::WaitFor([] { return false; }, ms); };
  run(1000);
  burst.stop();
  const qint64 burstEnd = recorder->clock.elapsed();
  run(600);
  const auto during = std::count_if(recorder->at.begin(), recorder->at.end(),
                                    [&](qint64 t) { return t <= burstEnd; });
  EXPECT_GE(during, 2);
  EXPECT_LE(during, 6);  // 1 s at one request per 250 ms, and the first at once
  ASSERT_FALSE(recorder->at.empty());
  EXPECT_GE(recorder->at.back(), lastPost);
  EXPECT_EQ(recorders[1].at.size(), recorder->at.size());  // every sensor view is asked
}

TEST_F(AppShellTest, PrintPreviewTakesTheFirstClose) {
  Start();
  struct Recorder : QWidget {
    using QWidget::QWidget;
    int ended = 0;
    bool event(QEvent* e) override {
      if (AsMessage(e, UWM_PRINT_PREVIEW_ENDED)) return ++ended, true;
      return QWidget::event(e);
    }
  };
  auto* recorder = new Recorder(Frame());
  SendMessage(Frame(), UWM_PRINT_PREVIEW, 1);
  EXPECT_TRUE(Frame()->PrintPreviewShown());
  EXPECT_FALSE(Frame()->close());
  EXPECT_EQ(recorder->ended, 1);
  EXPECT_FALSE(Frame()->PrintPreviewShown());
  EXPECT_TRUE(Frame()->isVisible());
  EXPECT_EQ(Frame()->ChildFrames().size(), 1u);
}

TEST_F(AppShellTest, APreviewClosedByItselfOrByTheFrameLeavesTheNextCloseToTheFrame) {
  Start();
  CPelcorView* view = ViewOf(Frame()->ChildFrames()[0]);
  // A close request while the preview is open ends the preview only.
  bool shownDuringPreview = false, frameClosed = true;
  QTimer::singleShot(0, Frame(), [&] {
    shownDuringPreview = Frame()->PrintPreviewShown() && view->Preview() != nullptr;
    frameClosed = Frame()->close();
  });
  view->Command(ui::kCmdPrintPreview);
  EXPECT_TRUE(shownDuringPreview);
  EXPECT_FALSE(frameClosed);
  EXPECT_EQ(view->Preview(), nullptr);
  EXPECT_FALSE(Frame()->PrintPreviewShown());

  // A preview the user closes: the frame then closes at the first request.
  QTimer::singleShot(0, Frame(), [&] {
    if (view->Preview()) view->Preview()->reject();
  });
  view->Command(ui::kCmdPrintPreview);
  EXPECT_FALSE(Frame()->PrintPreviewShown());
  EXPECT_TRUE(Frame()->close());
}

TEST_F(AppShellTest, GraphCommandsOfTheViewMenu) {
  Start();
  ui::CChildFrame* frame = Frame()->ChildFrames()[0];
  CPelcorView* view = ViewOf(frame);
  QAction* pressure = Frame()->Action(ui::kCmdPressurePanel);
  QAction* gases = Frame()->Action(ui::kCmdGasLabels);
  ASSERT_TRUE(pressure && gases);
  view->Graphs()->SetPressureShown(false);
  pressure->trigger();
  EXPECT_TRUE(view->Graphs()->PressureShown());
  EXPECT_TRUE(frame->isMaximized());  // showing the panel gives the window all the room
  pressure->trigger();
  EXPECT_FALSE(view->Graphs()->PressureShown());

  // The low electron energy warning stands in the pressure panel's column, not in the strip.
  ui::graph::PressurePanel* panel = view->Graphs()->Pressure();
  EXPECT_EQ(view->findChildren<QWidget*>(QString::number(ui::kIdEnergyText)).size(), 1);
  EXPECT_EQ(ui::FindById(view->Status(), ui::kIdEnergyText), nullptr);
  view->ElectronEnergyWarning(true);
  EXPECT_TRUE(panel->EnergyWarning());
  pressure->trigger();
  EXPECT_TRUE(ui::FindById(panel, ui::kIdEnergyText)->isVisible());
  view->ElectronEnergyWarning(false);
  EXPECT_FALSE(ui::FindById(panel, ui::kIdEnergyWarning)->isVisible());
  // The column's pictures carry their tips.
  for (const auto& [id, tip] :
       {std::pair{ui::kIdPiraniInfoPicture, 329}, std::pair{ui::kIdTotalInfoPicture, 330},
        std::pair{ui::kIdEnergyWarning, 336}}) {
    EXPECT_EQ(ui::TipRelay::TipId(ui::FindById(panel, id)), tip) << id;
    EXPECT_FALSE(ui::TipRelay::TipText(ui::FindById(panel, id)).isEmpty()) << id;
  }

  Frame()->Action(ui::kCmdShowParameters)->trigger();
  EXPECT_TRUE(view->SetupShown());
  Frame()->Action(ui::kCmdHideParameters)->trigger();
  EXPECT_FALSE(view->SetupShown());

  // Gas labels: off at start, a check mark that follows the window, kept for the next window.
  EXPECT_FALSE(view->Graphs()->Main()->GasLabels());
  gases->trigger();
  EXPECT_TRUE(view->Graphs()->Main()->GasLabels());
  EXPECT_TRUE(view->CommandChecked(ui::kCmdGasLabels));
  EXPECT_TRUE(gases->isChecked());
  ui::CChildFrame* second = Frame()->NewSensorWindow();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(ViewOf(second)->Graphs()->Main()->GasLabels());
}

// The menus and the toolbar show the active window's state the moment it changes, whatever
// changed it: no event loop runs between the change and the checks.
TEST_F(AppShellTest, MenuMarksFollowTheSensorAtOnce) {
  Start();
  ui::CChildFrame* first = Frame()->ChildFrames()[0];
  CPelcorView* view = ViewOf(first);
  QAction* stop = Frame()->Action(ui::kCmdStopScan);
  QAction* setup = Frame()->Action(ui::kCmdSetup);
  QAction* reinitialize = Frame()->Action(ui::kCmdReinitialize);
  QAction* filamentOn = Frame()->Action(ui::kCmdFilamentOn);
  ASSERT_FALSE(stop->isChecked());
  view->Control().StopScan();  // as the cycle itself stops
  EXPECT_TRUE(stop->isChecked());
  ui::FindById<QPushButton>(view, ui::kIdSettingsButton)->click();
  EXPECT_EQ(setup->text(), "Hide setup");
  view->Controller().UpdateFilamentSwitch(true);  // the operating page switched it
  EXPECT_TRUE(filamentOn->isChecked());
  view->Controller().SetBusy(true);
  EXPECT_FALSE(reinitialize->isEnabled());
  view->Controller().SetBusy(false);
  EXPECT_TRUE(reinitialize->isEnabled());

  // Another window in front: the menus show its state, and no longer hear the first one.
  ui::CChildFrame* second = Frame()->NewSensorWindow();
  ASSERT_NE(second, nullptr);
  test::ProcessEvents();
  EXPECT_FALSE(stop->isChecked());
  EXPECT_EQ(setup->text(), "Show setup");
  view->Controller().SetBusy(true);
  EXPECT_TRUE(reinitialize->isEnabled());
  // Back to the first: its state again.
  Frame()->MdiArea()->setActiveSubWindow(first);
  EXPECT_TRUE(stop->isChecked());
  EXPECT_FALSE(reinitialize->isEnabled());
  view->Controller().SetBusy(false);
}

TEST_F(AppShellTest, CloseIsRefusedWhileTheSimulatorTalksAndCompletesAfterTheThreadEnds) {
  Start(kExample, true);
  ASSERT_EQ(Frame()->ChildFrames().size(), 1u);
  ASSERT_FALSE(Frame()->RecentFiles().isEmpty());
  EXPECT_EQ(Frame()->RecentFiles().first().toStdString(), kExample);
  CPelcorView* view = ViewOf(Frame()->ChildFrames()[0]);
  ASSERT_TRUE(test::WaitFor([&] { return view->Sweeps() >= 1; }, 30000))
      << "no sweep from the simulated controller";
  EXPECT_TRUE(view->Document().HasThread());
  // The simulated controller reports a serial number the example file lacks, so the
  // configuration differs from its file: closing asks to save it, answered No.
  test::MessageBoxRecorder no(ui::kAnswerNo);
  int answer = 1;
  SendMessage(view, UWM_QUERY_SHUTDOWN, reinterpret_cast<WParam>(&answer));
  EXPECT_EQ(answer, 2);
  EXPECT_FALSE(Frame()->close());  // refused: the thread is still running
  EXPECT_TRUE(Frame()->isVisible());
  // The sensor window closes itself once its thread has ended.
  ASSERT_TRUE(test::WaitFor([&] { return Frame()->ChildFrames().empty(); }, 15000));
  EXPECT_TRUE(Frame()->close());
  EXPECT_EQ(config::RegistryStringValue(config::kIdLastFileName).Read(), kExample);
}

TEST_F(AppShellTest, ApplyFollowsTheValidityQueryAtIdleTime) {
  // A loaded configuration on the simulator's port: the configuration and communications pages
  // are valid.
  Start(kExample, true);
  CPelcorView* view = ViewOf(Frame()->ChildFrames()[0]);
  class Flip : public ui::CSetupPage {
   public:
    int ComputeValidity() override { return invalid ? 5001 : 0; }
    int IsModified() override { return modified; }
    bool invalid = false;
    int modified = 0;
  };
  const int index =
      view->SetupPages()->AddPage(ui::page::kScanningTitle, ui::page::kScanning,
                                  ui::page::kScanning, [] { return std::make_unique<Flip>(); });
  auto* page = static_cast<Flip*>(view->SetupPages()->PageAt(index));
  view->ShowSetup(true);  // the Apply button shows with the pages
  // Idle requests come at most every 250 ms.
  auto idle = [&] { return test::WaitFor([] { return false; }, 600); };
  // A new window has no port yet, which keeps its communications page invalid; a port comes
  // in as from a file, leaving the page unmodified.
  config::SensorConfiguration withPort;
  withPort.communicationParameters.Present = 1;
  withPort.communicationParameters.Port = "Simulator";
  withPort.communicationParameters.Baud = 115200;
  for (int i = 0; i < view->SetupPages()->PageCount(); ++i) {
    if (view->SetupPages()->UserValue(i) != ui::page::kCommunications) continue;
    SendMessage(view->SetupPages()->PageAt(i), UWM_SCATTER_CONFIG,
                reinterpret_cast<WParam>(&withPort));
    EXPECT_EQ(view->SetupPages()->PageAt(i)->ComputeValidity(), 0);
  }
  idle();
  EXPECT_FALSE(view->ApplyButton()->isEnabled());
  page->modified = 1;
  idle();
  EXPECT_TRUE(view->ApplyButton()->isEnabled());
  page->invalid = true;
  idle();
  EXPECT_FALSE(view->ApplyButton()->isEnabled());
  // Hidden pages are not asked; shown again, the button has their state at once.
  view->ShowSetup(false);
  page->invalid = false;
  idle();
  EXPECT_FALSE(view->ApplyButton()->isEnabled());
  view->ShowSetup(true);
  EXPECT_TRUE(view->ApplyButton()->isEnabled());
}

TEST_F(AppShellTest, AnInvalidOperatingPageNeverReachesTheController) {
  Start(kExample, true);
  trace::Debug().traceDataPackets = true;  // after the start, which reads the stored switches
  CPelcorView* view = ViewOf(Frame()->ChildFrames()[0]);
  ASSERT_TRUE(test::WaitFor([&] { return view->Sweeps() >= 1; }, 30000))
      << "no sweep from the simulated controller";
  auto pageOf = [&](int id) -> ui::CTablePage* {
    for (int i = 0; i < view->SetupPages()->PageCount(); ++i) {
      if (view->SetupPages()->PageAt(i)->PageId() == id)
        return qobject_cast<ui::CTablePage*>(view->SetupPages()->PageAt(i));
    }
    return nullptr;
  };
  ui::CTablePage* operating = pageOf(ui::page::kOperating);
  ui::CTablePage* scanning = pageOf(ui::page::kScanning);
  ASSERT_TRUE(operating && scanning);
  // The dump line of the electron energy word for a given energy.
  auto energyLine = [&](double energy) {
    config::SensorConfiguration c = view->Document().configuration;
    c.operatingParameters.ElectronEnergy = energy;
    device::OperatingParameterBlock block;
    block.Build(c);
    for (const std::string& line : device::DumpLines(block)) {
      if (line.find("el_en") != std::string::npos) return line;
    }
    return std::string();
  };
  const std::string kept = energyLine(70.0), refused = energyLine(10.0);
  ASSERT_NE(kept, refused);
  auto dumps = [&](const std::string& line) {
    const auto messages = LogMessages(view);
    return std::count_if(messages.begin(), messages.end(), [&](const std::string& m) {
      return m.size() >= line.size() && m.compare(m.size() - line.size(), line.size(), line) == 0;
    });
  };
  // A valid change marks the page modified; 10 eV with 2.0 mA is then refused by the filament
  // protection, and the page keeps its flag.
  operating->Control<ui::ValidatingEdit>(ui::operating::kElectronEnergy)->setText("69.0");
  operating->Control<ui::ValidatingEdit>(ui::operating::kElectronEnergy)->setText("10.0");
  ASSERT_EQ(operating->ComputeValidity(), ui::kIdEnergyTooLow);
  ASSERT_EQ(operating->IsModified(), 1);
  // Another page applies and restarts the scan, as after the view's filament button.
  scanning->Control<ui::ValidatingEdit>(ui::scanning::kHighMass)->setText("90");
  const long sweeps = view->Sweeps();
  const auto keptBefore = dumps(kept);
  BroadcastDeep(view->SetupPages(), UWM_APPLY);
  ASSERT_TRUE(test::WaitFor(
      [&] {
        return view->Document().configuration.scanParameters.HighMass == 90 &&
               view->Sweeps() >= sweeps + 2;
      },
      30000));
  EXPECT_DOUBLE_EQ(view->Document().configuration.operatingParameters.ElectronEnergy, 70.0);
  EXPECT_EQ(dumps(refused), 0);
  EXPECT_GT(dumps(kept), keptBefore);
  EXPECT_EQ(operating->IsModified(), 1);  // not applied
  EXPECT_EQ(operating->ComputeValidity(), ui::kIdEnergyTooLow);
  trace::Debug().traceDataPackets = false;
  test::MessageBoxRecorder dontSave(ui::kAnswerNo);  // the page's unapplied edit is dropped
  EXPECT_FALSE(Frame()->close());
  ASSERT_TRUE(test::WaitFor([&] { return Frame()->ChildFrames().empty(); }, 15000));
}
