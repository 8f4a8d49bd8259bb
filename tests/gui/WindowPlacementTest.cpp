// SPDX-License-Identifier: GPL-3.0-or-later
// Where the windows go: a sensor window saved with its configuration comes back where it was in a
// new main frame, and a file never hides or loses a window. Also the commands of the main frame
// that act on the active sensor window: Save XML and the commands that show one setup page.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>

#include "GuiTestSupport.h"
#include "config/ConfigurationReader.h"
#include "data/XmlDataItem.h"
#include "data/XmlSnapshot.h"
#include "instrument/CPelcorDoc.h"
#include "platform/MessageCatalogue.h"
#include "support/EventLoop.h"
#include "support/FileBytes.h"
#include "ui/controls/CommandIds.h"
#include "ui/controls/ControlId.h"
#include "ui/pages/CConfigurationPage.h"
#include "ui/pages/CSetupPage.h"
#include "ui/pages/CSetupPages.h"
#include "ui/pages/ConfigFileDialogs.h"
#include "ui/shell/AboutDialog.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/CPelcorApp.h"
#include "ui/shell/WindowPlacement.h"
#include "ui/view/CPelcorView.h"
#include "ui/view/graph/CGraph.h"
#include "ui/view/graph/MainGraphPanel.h"
#include "ui/view/graph/SensorGraphs.h"
#include "ui/view/graph/SensorViewIds.h"

using namespace ostrimo;
using namespace ostrimo::platform;
using ui::CPelcorView;

using test::ReadAll;
using test::WriteAll;

namespace {

const std::string kExample = std::string(OSTRIMO_SOURCE_DIR) + "/examples/mass-sweep.cfg";

// The placement records of a file, as the reader gives them.
config::WindowParameters PlacementsIn(const QString& path) {
  config::SensorConfiguration c;
  EXPECT_EQ(config::LoadConfigurationFile(c, path.toStdString(), false), 1);
  return c.windowParameters;
}

QRect RectOf(const config::WindowPlacementRecord& r) {
  const auto& n = r.rcNormalPosition;
  return QRect(QPoint(n.left, n.top), QPoint(n.right - 1, n.bottom - 1));
}

// One placement element as a file has it.
std::string Element(const char* name, int showCmd, QRect r) {
  char text[300];
  std::snprintf(text, sizeof text,
                "<%s flags=\"0\" showCmd=\"%d\" ptMinPosition.x=\"-1\" ptMinPosition.y=\"-1\" "
                "ptMaxPosition.x=\"-1\" ptMaxPosition.y=\"-1\" rcNormalPosition.left=\"%d\" "
                "rcNormalPosition.top=\"%d\" rcNormalPosition.right=\"%d\" "
                "rcNormalPosition.bottom=\"%d\"/>\r\n",
                name, showCmd, r.x(), r.y(), r.x() + r.width(), r.y() + r.height());
  return text;
}

class WindowPlacementTest : public ::testing::Test {
 protected:
  WindowPlacementTest() { test::ClearSettings(); }
  ~WindowPlacementTest() override {
    app_.reset();
    test::ClearSettings();
  }
  void Start(const QString& file) {
    app_.reset();
    ui::DocTemplate t;
    t.createView = [](std::unique_ptr<instrument::CPelcorDoc> doc, data::SoundPlayer* sound) {
      return new CPelcorView(std::move(doc), sound, ui::ViewOptions{});
    };
    t.initialUpdate = [](QWidget* view, const std::string& f) {
      return static_cast<CPelcorView*>(view)->OnInitialUpdate(f);
    };
    t.restoreState = [](const QWidget* view) {
      return static_cast<const CPelcorView*>(view)->PreSetupState();
    };
    t.replaceRestoreState = [](QWidget* view, Qt::WindowStates state) {
      return static_cast<CPelcorView*>(view)->ReplacePreSetupState(state);
    };
    app_ = std::make_unique<ui::CPelcorApp>(std::move(t));
    ASSERT_TRUE(app_->InitInstance(file.toStdString()));
    test::ProcessEvents();
    Main()->MdiArea()->setActiveSubWindow(Window());
  }
  ui::CMainFrame* Main() { return app_->MainFrame(); }
  ui::CChildFrame* Window() { return Main()->ChildFrames().at(0); }
  CPelcorView* View() { return static_cast<CPelcorView*>(Window()->View()); }
  QRect Viewport() { return Main()->MdiArea()->viewport()->rect(); }
  // A rectangle at x, y of the least size in which a sensor window is of use, plus extra.
  QRect UsableAt(int x, int y, int extra = 0) {
    const QSize s = Window()->UsableSize();
    return {x, y, s.width() + extra, s.height() + extra};
  }
  int RequestSave() {
    int saved = -1;
    BroadcastShallow(View()->SetupPages(), UWM_REQUEST_SAVE, reinterpret_cast<WParam>(&saved));
    return saved;
  }
  // The example with the placement elements given (none: no WindowParameters at all).
  QString ExampleWith(const std::string& elements, const QString& name = "unit.cfg") {
    QByteArray text = ReadAll(QString::fromStdString(kExample));
    if (!elements.empty()) {
      const qsizetype end = text.indexOf("</ConfigurationData>");
      text.insert(end,
                  ("   <WindowParameters>\r\n" + elements + "   </WindowParameters>\r\n").c_str());
    }
    const QString path = dir_.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    return path;
  }

  QTemporaryDir dir_;
  // Yes: a save goes ahead even while a page the test does not look at is invalid.
  test::MessageBoxRecorder boxes_{ui::kAnswerYes};
  std::unique_ptr<ui::CPelcorApp> app_;
};

TEST_F(WindowPlacementTest, SavedWindowsComeBackWhereTheyWereInANewMainFrame) {
  const QString path = ExampleWith({});
  Start(path);
  Main()->setGeometry(40, 30, 740, 700);
  test::ProcessEvents();
  const QRect main = Main()->geometry();
  const QRect normal = UsableAt(30, 40, 20);
  Window()->showNormal();
  Window()->setGeometry(normal);
  ASSERT_EQ(RequestSave(), 1);

  // Right and bottom lie just outside the window.
  const auto saved = PlacementsIn(path);
  EXPECT_EQ(saved.Frame.showCmd, 1);
  EXPECT_EQ(saved.Frame.rcNormalPosition.left, 30);
  EXPECT_EQ(saved.Frame.rcNormalPosition.top, 40);
  EXPECT_EQ(saved.Frame.rcNormalPosition.right, 30 + normal.width());
  EXPECT_EQ(saved.Frame.rcNormalPosition.bottom, 40 + normal.height());
  EXPECT_EQ(RectOf(saved.Main), main);
  EXPECT_EQ(saved.Setup.showCmd, 0);  // the setup pages were hidden

  Start(path);
  EXPECT_EQ(Window()->geometry(), normal);
  EXPECT_FALSE(Window()->isMaximized());
  EXPECT_EQ(Main()->geometry(), main);

  // Maximised: the file keeps the rectangle the window returns to, and so does the next start.
  Window()->showMaximized();
  test::ProcessEvents();
  EXPECT_NE(Window()->geometry(), normal);
  ASSERT_EQ(RequestSave(), 1);
  const auto maximised = PlacementsIn(path);
  EXPECT_EQ(maximised.Frame.showCmd, 3);
  EXPECT_EQ(RectOf(maximised.Frame), normal);
  Start(path);
  EXPECT_TRUE(Window()->isMaximized());
  Window()->showNormal();
  test::ProcessEvents();
  EXPECT_EQ(Window()->geometry(), normal);
}

// While the setup pages hold the window maximised, the state they return it to is the one saved.
TEST_F(WindowPlacementTest, StateBeforeTheSetupPagesIsSavedWhileTheyHoldTheWindowMaximised) {
  Start(ExampleWith({}));
  const QRect normal = UsableAt(20, 10, 10);
  Window()->showNormal();
  Window()->setGeometry(normal);
  View()->ShowSetup(true);
  test::ProcessEvents();
  ASSERT_TRUE(Window()->isMaximized());
  config::WindowParameters w;
  Window()->GatherPlacements(w);
  EXPECT_EQ(w.Frame.showCmd, 1);
  EXPECT_EQ(RectOf(w.Frame), normal);
  EXPECT_EQ(w.Setup.showCmd, 1);

  // Maximised before the pages showed: maximised it is saved.
  View()->ShowSetup(false);
  Window()->showMaximized();
  View()->ShowSetup(true);
  test::ProcessEvents();
  Window()->GatherPlacements(w);
  EXPECT_EQ(w.Frame.showCmd, 3);
  EXPECT_EQ(RectOf(w.Frame), normal);
}

// A file opened while the setup pages hold the window maximised decides where the window goes
// when they are hidden, whatever state the window had before the pages showed.
TEST_F(WindowPlacementTest, AFileOpenedWhileTheSetupPagesShowPlacesTheWindowWhenTheyHide) {
  Start(ExampleWith({}));
  const QRect before = UsableAt(20, 10, 10);
  const QRect file = UsableAt(40, 30);
  const struct {
    const char* what;
    bool maximisedBefore;
    int showCmd;  // in the file
  } cases[] = {
      {"normal, file normal", false, 1},
      {"normal, file maximised", false, 3},
      {"maximised, file normal", true, 1},
      {"maximised, file maximised", true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start(ExampleWith({}));
    const QString opened = ExampleWith(Element("Frame", c.showCmd, file), "opened.cfg");
    ui::SetOpenConfigurationHandler([&](QWidget*, const QString&) { return opened; });
    Window()->showNormal();
    Window()->setGeometry(before);
    if (c.maximisedBefore) Window()->showMaximized();
    View()->ShowSetup(true);
    test::ProcessEvents();
    auto* configuration = View()->SetupPages()->findChild<ui::CConfigurationPage*>();
    ASSERT_NE(configuration, nullptr);
    ui::FindById<QPushButton>(configuration, ui::CConfigurationPage::kOpen)->click();
    test::ProcessEvents();
    ui::SetOpenConfigurationHandler({});

    // The pages keep the window maximised; a save now writes what the file holds.
    EXPECT_TRUE(Window()->isMaximized());
    config::WindowParameters w;
    Window()->GatherPlacements(w);
    EXPECT_EQ(w.Frame.showCmd, c.showCmd);
    EXPECT_EQ(RectOf(w.Frame), file);

    View()->ShowSetup(false);
    test::ProcessEvents();
    EXPECT_EQ(Window()->isMaximized(), c.showCmd == 3);
    if (c.showCmd == 3) Window()->showNormal();
    test::ProcessEvents();
    EXPECT_EQ(Window()->geometry(), file);
  }
}

// What a file may hold that would hide a window or put it out of reach.
TEST_F(WindowPlacementTest, AFileNeverHidesOrLosesAWindow) {
  Start(ExampleWith({}));
  const QSize defaultSize = Window()->size();
  const QRect screen = Main()->screen()->availableGeometry();
  const QRect inside = UsableAt(10, 20);
  const QRect farAway(QPoint(5000, 4000), inside.size());
  const struct {
    const char* what;
    std::string elements;
    QRect frame;  // the frame's geometry afterwards; null: the size it had by default
  } cases[] = {
      {"no Frame element", Element("Setup", 1, inside), {}},
      {"hidden", Element("Frame", 0, inside), inside},
      {"minimised", Element("Frame", 2, inside), inside},
      {"minimised, not active", Element("Frame", 6, inside), inside},
      {"empty rectangle", Element("Frame", 1, QRect()), {}},
      // Earlier versions saved their small default rectangle; the window stays maximised.
      {"too small to use", Element("Frame", 1, QRect(10, 20, 480, 320)), {}},
      {"far off the area", Element("Frame", 1, farAway), QRect()},
      {"main frame hidden far away",
       Element("Frame", 1, inside) + Element("Main", 0, QRect(9000, 9000, 780, 560)), inside},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start(ExampleWith(c.elements));
    EXPECT_TRUE(Main()->isVisible());
    EXPECT_FALSE(Main()->isMinimized());
    EXPECT_TRUE(screen.contains(Main()->frameGeometry())) << Main()->frameGeometry().x();
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_FALSE(Window()->isMinimized());
    EXPECT_TRUE(Viewport().contains(Window()->geometry()));
    if (c.frame.isValid()) {
      EXPECT_EQ(Window()->geometry(), c.frame);
    } else if (c.elements.find("5000") != std::string::npos) {
      EXPECT_EQ(Window()->size(), inside.size());  // moved into the area, size kept
    } else {
      EXPECT_EQ(Window()->size(), defaultSize);
      EXPECT_TRUE(Window()->isMaximized());  // the only window fills the area
    }
  }
}

TEST(WindowPlacement, ClampingMovesIntoTheAreaAndShrinksWhatIsLarger) {
  const QRect screen(0, 0, 800, 600);
  const QRect secondMonitor(1920, 0, 1280, 1024);  // right of the first
  const QRect leftMonitor(-1280, -200, 1280, 1024);
  const QRect panelOnTheLeft(48, 32, 1872, 1048);  // a panel left and one at the top
  const struct {
    QRect area, in, out;
  } cases[] = {
      {screen, {10, 20, 300, 200}, {10, 20, 300, 200}},
      {screen, {5000, 4000, 300, 200}, {500, 400, 300, 200}},
      {screen, {-400, -50, 300, 200}, {0, 0, 300, 200}},
      {screen, {100, 100, 2000, 900}, {0, 0, 800, 600}},
      {secondMonitor, {2000, 100, 300, 200}, {2000, 100, 300, 200}},
      {secondMonitor, {100, 100, 300, 200}, {1920, 100, 300, 200}},
      {secondMonitor, {3100, 900, 300, 200}, {2900, 824, 300, 200}},
      {secondMonitor, {2500, 50, 2000, 2000}, {1920, 0, 1280, 1024}},
      {leftMonitor, {-100, 0, 300, 200}, {-300, 0, 300, 200}},
      {leftMonitor, {-2000, -500, 300, 200}, {-1280, -200, 300, 200}},
      {leftMonitor, {-1000, 0, 3000, 3000}, {-1280, -200, 1280, 1024}},
      {panelOnTheLeft, {0, 0, 300, 200}, {48, 32, 300, 200}},
      {panelOnTheLeft, {1800, 1000, 300, 200}, {1620, 880, 300, 200}},
      {panelOnTheLeft, {0, 0, 1920, 1080}, {48, 32, 1872, 1048}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::ClampedInto(c.in, c.area), c.out)
        << "area at " << c.area.x() << "," << c.area.y() << "; window at " << c.in.x() << ","
        << c.in.y();
  }
  config::WindowPlacementRecord r;
  r.rcNormalPosition = {10, 10, 10, 50};
  EXPECT_TRUE(ui::NormalRect(r).isNull());
  r.rcNormalPosition = {-2147483647, 0, 2147483647, 10};
  EXPECT_TRUE(ui::NormalRect(r).isNull());
}

// ---- commands of the main frame on the active sensor window ----

TEST_F(WindowPlacementTest, SaveXmlWritesTheSnapshotAndSaysWhyItCouldNot) {
  Start(ExampleWith({}));
  instrument::CPelcorDoc& doc = View()->Document();
  doc.SampleArray.Resize(5);
  std::vector<ui::SaveFileQuestion> asked;
  QString answer = dir_.filePath("sweep.xml");
  ui::SetSaveFileHandler([&](QWidget*, const ui::SaveFileQuestion& q) {
    asked.push_back(q);
    return answer;
  });
  const QByteArray expected = QByteArray::fromStdString(
      data::XmlSnapshotText(data::XmlDataFields::From(doc.configuration, 0), doc.SampleArray));

  // The first Save XML asks for a name; the next one writes to it again without asking.
  Main()->Action(ui::kCmdFileSave)->trigger();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].start, Window()->windowTitle() + ".xml");
  EXPECT_EQ(asked[0].defaultSuffix, "xml");
  EXPECT_TRUE(asked[0].filter.startsWith("Ostrimo XML Files (*.xml)"));
  EXPECT_EQ(ReadAll(answer), expected);
  QFile::remove(answer);
  Main()->Action(ui::kCmdFileSave)->trigger();
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(ReadAll(answer), expected);

  // Save XML As asks every time, starting at the last file; cancelling writes nothing.
  const size_t before = boxes_.texts.size();
  answer.clear();
  Main()->Action(ui::kCmdFileSaveAs)->trigger();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].start, dir_.filePath("sweep.xml"));
  EXPECT_EQ(boxes_.texts.size(), before);

  answer = dir_.filePath("no/such/folder.xml");
  EXPECT_FALSE(Main()->SaveXml(true));
  ASSERT_EQ(boxes_.texts.size(), before + 1);
  EXPECT_EQ(boxes_.texts.back(), "Unable to save XML file \"" + answer.toStdString() +
                                     "\"\nThe system cannot find the file specified.");
  EXPECT_EQ(boxes_.icons.back(), ui::BoxIcon::Error);
  EXPECT_EQ(Main()->XmlFileName(), dir_.filePath("sweep.xml"));  // the failed name is not kept
  ui::SetSaveFileHandler({});
}

// Another user of a shared folder swaps the last saved snapshot for a link into the user's own
// files, or for a file of their own: Save XML without its dialog asks first, No writes nothing
// anywhere, Yes replaces what is there and never writes through the link.
TEST_F(WindowPlacementTest, SaveXmlDoesNotWriteThroughAFileSwappedSinceTheLastSave) {
  Start(ExampleWith({}));
  const QString answer = dir_.filePath("sweep.xml");
  ui::SetSaveFileHandler([&](QWidget*, const ui::SaveFileQuestion&) { return answer; });
  ASSERT_TRUE(Main()->SaveXml(true));
  const QString victim = dir_.filePath("private.txt");
  const QByteArray secret = "only mine\n";
  for (bool viaLink : {true, false}) {
    SCOPED_TRACE(viaLink ? "link" : "other file");
    WriteAll(victim, secret);
    QFile::remove(answer);
    if (viaLink) {
      ASSERT_TRUE(QFile::link(victim, answer));
    } else {
      WriteAll(answer, secret);
    }
    {
      test::MessageBoxRecorder no(ui::kAnswerNo);
      EXPECT_FALSE(Main()->SaveXml(false));
      ASSERT_EQ(no.texts.size(), 1u);
      EXPECT_NE(no.texts[0].find("was replaced by another file or a link"), std::string::npos);
    }
    EXPECT_EQ(ReadAll(victim), secret);
    EXPECT_EQ(ReadAll(answer), secret);
    test::MessageBoxRecorder yes(ui::kAnswerYes);
    EXPECT_TRUE(Main()->SaveXml(false));
    EXPECT_EQ(ReadAll(victim), secret);
    EXPECT_FALSE(QFileInfo(answer).isSymLink());
    EXPECT_TRUE(ReadAll(answer).startsWith("<?xml"));
    // Saved again over its own file: no question.
    EXPECT_TRUE(Main()->SaveXml(false));
    EXPECT_EQ(yes.texts.size(), 1u);
  }
  ui::SetSaveFileHandler({});
}

TEST_F(WindowPlacementTest, PageCommandsShowTheSetupPagesWithTheirPageInFront) {
  Start(ExampleWith({}));
  const struct {
    int command, page;
  } cases[] = {
      {ui::kCmdPageConfiguration, 137}, {ui::kCmdPageCommunications, 130},
      {ui::kCmdPageRecordData, 193},    {ui::kCmdPageScanning, 134},
      {ui::kCmdPageOperating, 131},     {ui::kCmdPageCalibration, 135},
      {ui::kCmdPageDiagnostics, 147},   {ui::kCmdPageOutputs, 140},
      {ui::kCmdPageMassTable, 141},     {ui::kCmdPagePlot, 148},
      {ui::kCmdPagePrinting, 145},      {ui::kCmdPageLog, 133},
  };
  ui::CSetupPages* pages = View()->SetupPages();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    View()->ShowSetup(false);
    QAction* action = Main()->Action(c.command);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isEnabled());
    action->trigger();
    EXPECT_TRUE(View()->SetupShown());
    EXPECT_EQ(pages->UserValue(pages->CurrentIndex()), c.page);
    EXPECT_TRUE(pages->PageAt(pages->CurrentIndex())->isVisible());
  }
  // Without an active sensor window they are off, and so is Save XML.
  Main()->MdiArea()->setActiveSubWindow(nullptr);
  ASSERT_EQ(Main()->ActiveView(), nullptr);
  for (const auto& c : cases) EXPECT_FALSE(Main()->Action(c.command)->isEnabled()) << c.page;
  EXPECT_FALSE(Main()->Action(ui::kCmdFileSave)->isEnabled());
  EXPECT_FALSE(Main()->SaveXml(false));
}

// ---- sizes of the sensor windows ----

// The first window fills the area; later ones, tiled and cascaded, keep a main graph of use.
TEST_F(WindowPlacementTest, WindowsOpenTileAndCascadeNoSmallerThanTheirGraphsNeed) {
  const QString path = ExampleWith({});
  Start(path);
  Main()->resize(1024, 720);
  test::ProcessEvents();
  EXPECT_TRUE(Window()->isMaximized());
  EXPECT_EQ(Window()->geometry(), Viewport());
  // Each window on a file of its own: a file another window has goes to that window.
  ASSERT_NE(Main()->NewSensorWindow(ExampleWith({}, "second.cfg").toStdString()), nullptr);
  ASSERT_NE(Main()->NewSensorWindow(ExampleWith({}, "third.cfg").toStdString()), nullptr);
  const auto frames = Main()->ChildFrames();
  ASSERT_EQ(frames.size(), 3u);
  const QSize usable = frames[0]->UsableSize();
  const auto graphHeight = [](ui::CChildFrame* f) {
    return static_cast<CPelcorView*>(f->View())->Graphs()->Main()->Graph()->height();
  };
  for (const bool tile : {true, false}) {
    SCOPED_TRACE(tile ? "tiled" : "cascaded");
    tile ? Main()->TileWindows() : Main()->CascadeWindows();
    test::ProcessEvents();
    std::vector<QRect> placed;
    for (ui::CChildFrame* f : frames) {
      EXPECT_FALSE(f->isMaximized());
      EXPECT_GE(f->width(), usable.width());
      EXPECT_GE(f->height(), usable.height());
      EXPECT_GE(graphHeight(f), ui::graph::SensorGraphs::kMinMainGraphHeight);
      for (const QRect& other : placed) {
        // Tiles do not overlap; cascaded windows each show their own title bar.
        if (tile) {
          EXPECT_FALSE(f->geometry().intersects(other));
        } else {
          EXPECT_NE(f->geometry().topLeft(), other.topLeft());
        }
      }
      placed.push_back(f->geometry());
    }
  }
}

TEST(WindowPlacement, TheMainFrameTakesMoreOfASmallScreen) {
  const struct {
    QSize available, expected;
  } cases[] = {
      {{1920, 1080}, {1536, 864}},  // four fifths
      {{1280, 1024}, {1024, 819}},
      {{800, 600}, {784, 552}},  // all but the window system's frame
      {{640, 512}, {624, 464}},  // 1280x1024 at scale factor 2
  };
  for (const auto& c : cases)
    EXPECT_EQ(ui::DefaultMainFrameSize(c.available), c.expected) << c.available.width();
}

// Too many windows for the area: the tiles keep the least usable size and the area scrolls.
TEST(WindowPlacement, TilesNeverShrinkBelowTheUsableSize) {
  const QSize minimum(440, 390);
  for (int n = 1; n <= 7; ++n) {
    SCOPED_TRACE(n);
    const auto rects = ui::TileRects(n, QRect(0, 0, 1000, 700), minimum);
    ASSERT_EQ(rects.size(), static_cast<size_t>(n));
    for (size_t i = 0; i < rects.size(); ++i) {
      EXPECT_GE(rects[i].width(), minimum.width());
      EXPECT_GE(rects[i].height(), minimum.height());
      for (size_t j = 0; j < i; ++j) EXPECT_FALSE(rects[i].intersects(rects[j]));
    }
  }
}

// The Setup item names what it will do; the status bar shows no indicators that never light;
// every window of the program, the sensor windows too, carries the program's picture.
TEST_F(WindowPlacementTest, SetupItemStatusBarAndIcons) {
  Start(ExampleWith({}));
  QAction* setup = Main()->Action(ui::kCmdSetup);
  EXPECT_EQ(setup->text(), "Show setup");
  setup->trigger();
  EXPECT_TRUE(View()->SetupShown());
  EXPECT_EQ(setup->text(), "Hide setup");
  setup->trigger();
  EXPECT_EQ(setup->text(), "Show setup");
  // Shown from the strip's Settings button, the menu follows.
  ui::FindById<QPushButton>(View(), ui::kIdSettingsButton)->click();
  EXPECT_TRUE(test::WaitFor([&] { return setup->text() == "Hide setup"; }, 2000));

  for (const QLabel* label : Main()->statusBar()->findChildren<QLabel*>())
    EXPECT_TRUE(label->isEnabled()) << label->text().toStdString();

  const QImage picture = ui::ProgramPicture(32).toImage();
  for (const QWidget* w : {static_cast<QWidget*>(Main()), static_cast<QWidget*>(Window())}) {
    EXPECT_FALSE(w->windowIcon().isNull()) << w->metaObject()->className();
    EXPECT_EQ(w->windowIcon().pixmap(32).toImage().convertToFormat(picture.format()), picture)
        << w->metaObject()->className();
  }
}

}  // namespace
