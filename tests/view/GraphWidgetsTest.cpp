// SPDX-License-Identifier: GPL-3.0-or-later
// The graph widgets offscreen: axes that follow the sliders, zoom windows, sweep data with gaps,
// mass table rows, the pressure panel's ticks, drawing for paper and the graphs' share of a
// saved configuration; the readout, the context menu's zoom, limits and peak table, and the
// exported pictures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QSplitterHandle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QXmlStreamReader>
#include <cmath>
#include <cstring>
#include <vector>

#include "config/ConfigStrings.h"
#include "config/ConfigurationReader.h"
#include "config/ConfigurationWriter.h"
#include "data/SampleArray.h"
#include "ui/controls/ControlId.h"
#include "ui/view/graph/CGraph.h"
#include "ui/view/graph/GraphDialogs.h"
#include "ui/view/graph/GraphMath.h"
#include "ui/view/graph/ImageSizeDialog.h"
#include "ui/view/graph/MainGraphPanel.h"
#include "ui/view/graph/PanelSplitter.h"
#include "ui/view/graph/PressurePanel.h"
#include "ui/view/graph/SensorGraphs.h"
#include "ui/view/graph/SensorViewIds.h"

namespace ostrimo::ui::graph {
namespace {

config::SensorConfiguration Sweep(int mode, int low, int high, int spa, int log = 1) {
  config::SensorConfiguration c;
  c.operatingParameters.Selections.ModeTextId = mode;
  c.scanParameters.LowMass = low;
  c.scanParameters.HighMass = high;
  c.scanParameters.SamplesPerAMU = spa;
  c.plotParameters.LogYAxis = log;
  return c;
}

void Pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(MainGraph, SlidersSetTheYAxis) {
  MainGraphPanel panel;
  panel.Build(Sweep(config::kIdModeMassSweep, 1, 100, 10, 1));
  panel.ScaleSlider()->setValue(200);
  panel.ZeroSlider()->setValue(136);
  const double f = std::pow(10.0, -8.8);
  EXPECT_NEAR(panel.Graph()->YAxis().upper, f, f * 1e-9);
  EXPECT_NEAR(panel.Graph()->YAxis().lower / f, 1.2023e-4, 1e-7);
  EXPECT_TRUE(panel.Graph()->Logarithmic());
  EXPECT_EQ(panel.Graph()->YTickText(f * 1e-10), "0");
  EXPECT_EQ(panel.Graph()->YTickText(1.5e-9), " 1.50e-9");

  // Same kind, linear axis: the sliders stay and the axis follows.
  panel.Build(Sweep(config::kIdModeMassSweep, 1, 100, 10, 0));
  EXPECT_EQ(panel.ScaleSlider()->value(), 200);
  EXPECT_FALSE(panel.Graph()->Logarithmic());
  EXPECT_NEAR(panel.Graph()->YAxis().lower / f, -0.0965, 1e-4);

  // Calibration: linear whatever the plot page says, and its own slider positions.
  panel.Build(Sweep(config::kIdModeCalibration, 1, 100, 10, 1));
  EXPECT_FALSE(panel.Graph()->Logarithmic());
  EXPECT_EQ(panel.ScaleSlider()->value(), 838);
  EXPECT_EQ(panel.ZeroSlider()->value(), 134);
  panel.Build(Sweep(config::kIdModeMassSweep, 1, 100, 10, 1));
  EXPECT_EQ(panel.ScaleSlider()->value(), 200);
  EXPECT_EQ(panel.ZeroSlider()->value(), 136);
}

TEST(MainGraph, ZoomAndScrollWindow) {
  MainGraphPanel panel;
  panel.Build(Sweep(config::kIdModeMassSweep, 1, 100, 10));
  EXPECT_EQ(panel.Graph()->WindowCount(), 1000);
  panel.ZoomSlider()->setValue(100);
  EXPECT_EQ(panel.Graph()->WindowCount(), 10);
  EXPECT_EQ(panel.ScrollBar()->maximum(), 990);
  panel.ScrollBar()->setValue(panel.ScrollBar()->maximum());
  EXPECT_EQ(panel.Graph()->WindowFirst(), 990);
  EXPECT_DOUBLE_EQ(panel.Graph()->XAxis().second, 999.5);  // ends at the last point

  // A one-mass sweep at 6 samples per amu never shows an empty window.
  panel.Build(Sweep(config::kIdModeMassSweep, 28, 28, 6));
  EXPECT_EQ(panel.Graph()->PointCount(), 6);
  EXPECT_EQ(panel.Graph()->WindowCount(), 2);
}

TEST(MainGraph, SweepDataWithGapsAndMarker) {
  MainGraphPanel panel;
  panel.Build(Sweep(config::kIdModeMassSweep, 1, 10, 1));
  data::SampleArray samples;
  samples.Resize(12);
  for (std::size_t i = 0; i < 12; ++i) samples[i] = static_cast<float>(i + 1) * 1e-9f;
  samples[5] = 99999.0f;
  panel.Update(samples, 10);
  EXPECT_FLOAT_EQ(static_cast<float>(panel.Graph()->Value(0, 4)), 5e-9f);
  EXPECT_TRUE(std::isnan(panel.Graph()->Value(0, 5)));
  EXPECT_FLOAT_EQ(static_cast<float>(panel.Graph()->Value(0, 9)), 10e-9f);
  panel.MoveMarker(7);
  EXPECT_EQ(panel.Graph()->MarkerKey(), 7);
}

TEST(MainGraph, SweepDataWaitWhileTheMouseIsHeldOnTheGraphInExtendedMode) {
  MainGraphPanel panel;
  panel.resize(800, 400);
  panel.show();
  panel.Build(Sweep(config::kIdModeMassSweep, 1, 10, 1));
  data::SampleArray first, second;
  first.Resize(10);
  second.Resize(10);
  for (std::size_t i = 0; i < 10; ++i) {
    first[i] = 1e-9f;
    second[i] = 5e-8f;
  }
  panel.Update(first, 10);
  // The plotting widget inside the graph takes the mouse.
  QWidget* plot = panel.Graph()->childAt(panel.Graph()->rect().center());
  ASSERT_NE(plot, nullptr);
  const QPoint middle = plot->rect().center();
  struct Case {
    bool extended;
    float whileHeld;  // the value point 3 shows after a sweep arrives with the button down
  };
  for (const Case c : {Case{true, 1e-9f}, Case{false, 5e-8f}}) {
    SCOPED_TRACE(c.extended);
    panel.SetExtended(c.extended);
    panel.Update(first, 10);
    QTest::mousePress(plot, Qt::LeftButton, {}, middle);
    QTest::mouseMove(plot, middle + QPoint(-40, 10));
    EXPECT_EQ(panel.Graph()->Dragging(), c.extended);
    panel.Update(second, 10);
    EXPECT_FLOAT_EQ(static_cast<float>(panel.Graph()->Value(0, 3)), c.whileHeld);
    QTest::mouseRelease(plot, Qt::LeftButton, {}, middle + QPoint(-40, 10));
    EXPECT_FALSE(panel.Graph()->Dragging());
    // Released: the next chunk is drawn.
    panel.Update(second, 10);
    EXPECT_FLOAT_EQ(static_cast<float>(panel.Graph()->Value(0, 3)), 5e-8f);
  }
}

TEST(MainGraph, MassTableRowsBecomeSubsets) {
  auto c = Sweep(config::kIdModeTrend, 1, 100, 10);
  c.massTableParameters.Samples = 3;
  config::MassTableRow n2, h2o;
  n2.Enabled = h2o.Enabled = 1;
  n2.Mass = 28;
  n2.Description = "Nitrogen";
  h2o.Mass = 18;
  h2o.Description = "Water";
  c.massTableParameters.Rows = {n2, h2o};
  MainGraphPanel panel;
  panel.Build(c);
  ASSERT_EQ(panel.Graph()->SubsetCount(), 2);
  EXPECT_TRUE(panel.Graph()->LegendVisible());
  data::SampleArray samples;
  samples.Resize(6);
  const float v[] = {1, 10, 2, 20, 3, 99999};
  std::memcpy(samples.Data(), v, sizeof v);
  panel.Update(samples, 6);
  EXPECT_EQ(panel.Graph()->Value(0, 2), 3);
  EXPECT_EQ(panel.Graph()->Value(1, 1), 20);
  EXPECT_TRUE(std::isnan(panel.Graph()->Value(1, 2)));

  // No enabled row: the data are left alone.
  c.massTableParameters.Rows[0].Enabled = c.massTableParameters.Rows[1].Enabled = 0;
  panel.Build(c);
  panel.Update(samples, 6);
  EXPECT_TRUE(std::isnan(panel.Graph()->Value(0, 0)));
}

TEST(MainGraph, MassLabelsAreThinnedToFit) {
  MainGraphPanel panel;
  panel.resize(700, 400);
  panel.Build(Sweep(config::kIdModeMassSweep, 1, 200, 10));
  panel.show();
  Pump(60);
  const auto labels = panel.Graph()->XTickTexts();
  ASSERT_GE(labels.size(), 3u);
  EXPECT_LE(labels.size(), 15u);
  for (const auto& l : labels) EXPECT_GT(l.trimmed().toInt(), 0) << l.toStdString();
}

TEST(CGraphTest, RedrawsAreHeldTo25PerSecond) {
  CGraph graph;
  graph.resize(400, 300);
  graph.SetSubsets({{"a", Qt::white}}, 100, CGraph::Style::Line);
  graph.show();
  Pump(50);
  const long before = graph.ReplotCount();
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 400) {
    graph.RequestReplot();
    QApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  const long replots = graph.ReplotCount() - before;
  EXPECT_GE(replots, 3);
  EXPECT_LE(replots, 11);  // 400 ms at one redraw per 40 ms, plus the one in flight
}

// A chunk redraws only the data; the picture on screen must still show the new values, and a
// point without a value must leave no trace of the one before.
TEST(CGraphTest, DataRedrawsReachTheScreen) {
  CGraph graph;
  graph.resize(400, 300);
  graph.SetSubsets({{"a", Qt::white}}, 10, CGraph::Style::Line);
  graph.SetLogarithmic(false);
  graph.SetYRange(0, 10);
  graph.SetWindow(0, 10);
  graph.show();
  graph.ReplotNow();
  Pump(60);
  const auto whitePixels = [&] {
    const QImage image = graph.grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == qRgb(255, 255, 255);
    return n;
  };
  EXPECT_EQ(whitePixels(), 0);
  for (const float v : {5.0f, kNoValue}) {
    const std::vector<float> values(10, v);
    graph.SetValues(0, values.data(), values.size());
    graph.RequestDataReplot();
    Pump(100);
    if (v != kNoValue) {
      EXPECT_GT(whitePixels(), 100) << "the line at 5";
    } else {
      EXPECT_EQ(whitePixels(), 0) << "no value, no line";
    }
  }
}

// The pressure graph's second tick must not add redraws to the main graph's 25 per second: the
// window as a whole stays within them, and neither graph is starved.
TEST(CGraphTest, GraphsOfOneWindowShareTheirRedraws) {
  ReplotPacer pacer;
  CGraph sweep, history;
  for (CGraph* g : {&sweep, &history}) {
    g->resize(400, 300);
    g->SetSubsets({{"a", Qt::white}}, 100, CGraph::Style::Line);
    g->SetPacer(&pacer);
    g->show();
  }
  Pump(100);
  const long sweep0 = sweep.ReplotCount(), history0 = history.ReplotCount();
  QElapsedTimer t;
  t.start();
  qint64 nextHistory = 0;
  while (t.elapsed() < 400) {
    sweep.RequestReplot();
    if (t.elapsed() >= nextHistory) {
      history.RequestReplot();
      nextHistory += 100;
    }
    QApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  const long sweeps = sweep.ReplotCount() - sweep0, histories = history.ReplotCount() - history0;
  EXPECT_GE(sweeps, 3);
  EXPECT_GE(histories, 2);
  EXPECT_LE(sweeps + histories, 12);  // 400 ms at one redraw per 40 ms, plus a pass in flight
}

TEST(CGraphTest, PaperGetsAWhiteBackgroundOnlyWhenInverted) {
  CGraph graph;
  graph.resize(300, 200);
  graph.SetSubsets({{"a", Qt::white}}, 10, CGraph::Style::Line);
  graph.SetBackground(Qt::black);
  for (bool inverted : {true, false}) {
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter painter(&image);
    graph.Render(painter, QRect(0, 0, 300, 200), inverted);
    painter.end();
    EXPECT_EQ(image.pixelColor(2, 2), inverted ? QColor(Qt::white) : QColor(Qt::black)) << inverted;
  }
}

std::uint32_t TotalWord(float value) {
  std::uint32_t w;
  std::memcpy(&w, &value, sizeof w);
  return w | 3u;
}

TEST(PressureGraph, TicksRollTheHistoryAndTheWindowEndsAtNow) {
  PressurePanel panel;
  EXPECT_EQ(panel.ZoomSlider()->value(), 990);
  EXPECT_EQ(panel.Graph()->WindowCount(), 110);
  EXPECT_DOUBLE_EQ(panel.Graph()->XAxis().second, 0.5);
  EXPECT_EQ(panel.ScaleSlider()->value(), 833);
  // 10000 sits between positions; the axis shows the value of the nearest one.
  EXPECT_NEAR(panel.Graph()->YAxis().upper, kPressureScale.ValueAt(833), 1e-9);
  EXPECT_NEAR(panel.Graph()->YAxis().upper, 9908.3, 0.1);

  panel.show();
  panel.Reading(0.25f, TotalWord(3e-6f), 2);
  panel.Tick();
  panel.Tick();  // no reply in this second
  const int last = data::PressureHistory::kSeconds - 1;
  EXPECT_EQ(panel.History().Torr()[last - 1], 0.25f);
  EXPECT_EQ(panel.History().Torr()[last], data::PressureHistory::kNoValue);
  EXPECT_FLOAT_EQ(static_cast<float>(panel.Graph()->Value(0, last - 1)), 0.25f);
  EXPECT_TRUE(std::isnan(panel.Graph()->Value(0, last)));
  EXPECT_GT(panel.Graph()->Value(1, last - 1), 2e-6);

  // Zooming while the newest second is shown keeps it shown.
  panel.ZoomSlider()->setValue(1);
  EXPECT_EQ(panel.Graph()->WindowCount(), 10000);
  panel.ZoomSlider()->setValue(1000);
  EXPECT_EQ(panel.Graph()->WindowCount(), 10);
  EXPECT_DOUBLE_EQ(panel.Graph()->XAxis().second, 0.5);

  auto c = Sweep(config::kIdModeMassSweep, 1, 10, 1);
  c.operatingParameters.TargetPressureUnits = "Pascal";
  c.plotParameters.PressureLogYAxis = 0;
  panel.ApplyPlotSettings(c);
  EXPECT_FALSE(panel.Graph()->Logarithmic());
  EXPECT_FLOAT_EQ(static_cast<float>(panel.Graph()->Value(0, last - 1)), 0.25f * 133.3f);
}

TEST(PressureGraph, InfoColumnStandsRightOfTheZeroSliderWithItsPictures) {
  PressurePanel panel;
  panel.resize(900, 300);
  panel.SetEnergyWarning(true);
  panel.show();
  QApplication::processEvents();
  QWidget* column = panel.InfoColumn();
  const auto at = [&](int id) {
    QWidget* w = FindById(column, id);
    EXPECT_NE(w, nullptr) << id;
    return w ? w->mapTo(&panel, QPoint(0, 0)) : QPoint();
  };
  EXPECT_EQ(column->width(), 150);
  EXPECT_LE(column->geometry().right(), panel.width() - 1);
  EXPECT_GT(column->geometry().right(), panel.width() - 10);
  // The graph, then the Zero slider, then the column, from left to right.
  const QRect zero = panel.ZeroSlider()->geometry();
  EXPECT_LE(panel.Graph()->geometry().right(), zero.left());
  EXPECT_LE(zero.right(), column->geometry().left());
  EXPECT_GT(panel.Graph()->width(), 500);
  // One under the other, each caption beside its picture.
  EXPECT_LT(at(kIdPiraniInfoPicture).y(), at(kIdTotalInfoPicture).y());
  EXPECT_LT(at(kIdTotalInfoPicture).y(), at(kIdEnergyWarning).y());
  EXPECT_GT(at(kIdPiraniInfo).x(), at(kIdPiraniInfoPicture).x());
  EXPECT_EQ(FindById<QLabel>(column, kIdPiraniInfo)->text(), "Pirani Pressure Info");
  EXPECT_EQ(FindById<QLabel>(column, kIdTotalInfo)->text(), "Total Pressure Info");
  EXPECT_EQ(FindById<QLabel>(column, kIdEnergyText)->text(), "Low Electron Energy");
  for (const auto& [id, picture] :
       {std::pair{kIdPiraniInfoPicture, 218}, std::pair{kIdTotalInfoPicture, 218},
        std::pair{kIdEnergyWarning, 217}}) {
    auto* label = FindById<QLabel>(column, id);
    EXPECT_EQ(label->property("pictureId").toInt(), picture) << id;
    EXPECT_FALSE(label->pixmap().isNull()) << id;
  }
}

TEST(PressureGraph, LowElectronEnergyShowsOnlyWhileTheWarningIsOnAndThePanelShown) {
  SensorGraphs graphs([]() -> const config::SensorConfiguration& {
    static const config::SensorConfiguration c;
    return c;
  });
  graphs.resize(900, 600);
  graphs.show();
  PressurePanel* panel = graphs.Pressure();
  QWidget* text = FindById(panel, kIdEnergyText);
  QWidget* picture = FindById(panel, kIdEnergyWarning);
  ASSERT_TRUE(text && picture);
  const auto shown = [&] { return text->isVisible() && picture->isVisible(); };
  EXPECT_FALSE(shown());
  panel->SetEnergyWarning(true);
  EXPECT_TRUE(shown());
  // A warning that comes while the panel is hidden shows with the panel.
  panel->SetEnergyWarning(false);
  graphs.SetPressureShown(false);
  panel->SetEnergyWarning(true);
  EXPECT_FALSE(text->isVisible());
  EXPECT_TRUE(panel->EnergyWarning());
  graphs.SetPressureShown(true);
  EXPECT_TRUE(shown());
  // Cleared while hidden: gone when the panel comes back.
  graphs.SetPressureShown(false);
  panel->SetEnergyWarning(false);
  graphs.SetPressureShown(true);
  EXPECT_FALSE(text->isVisible());
  EXPECT_FALSE(picture->isVisible());
  // The information rows stay.
  EXPECT_TRUE(FindById(panel, kIdPiraniInfo)->isVisible());
  EXPECT_TRUE(FindById(panel, kIdTotalInfoPicture)->isVisible());
}

// A low window keeps a usable main graph: the pressure panel gives way first and comes back when
// there is room for both; the user's choice to show it stands meanwhile.
TEST(GraphArea, PressurePanelGivesWayToTheMainGraphWhereTheAreaIsLow) {
  // Inside a window, as in the sensor view, which places the area where it has room for it.
  QWidget window;
  window.resize(900, 600);
  SensorGraphs graphs(
      []() -> const config::SensorConfiguration& {
        static const config::SensorConfiguration c;
        return c;
      },
      &window);
  QWidget* mainGraph = graphs.Main()->Graph();
  graphs.setGeometry(0, 0, 900, 600);
  window.show();
  QApplication::processEvents();
  const struct {
    int height;
    bool pressureInSight;
  } cases[] = {{600, true}, {250, false}, {180, false}, {420, true}, {600, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    graphs.setGeometry(0, 0, 900, c.height);
    QApplication::processEvents();
    EXPECT_TRUE(graphs.PressureShown());
    EXPECT_EQ(graphs.Pressure()->isVisible(), c.pressureInSight);
    EXPECT_EQ(graphs.PressureMadeWay(), !c.pressureInSight);
    if (c.height >= graphs.minimumSizeHint().height()) {
      EXPECT_GE(mainGraph->height(), SensorGraphs::kMinMainGraphHeight);
    }
    if (c.pressureInSight) {
      EXPECT_GE(graphs.Pressure()->height(), 93);
    }
  }
  // Hidden by the user it stays hidden, whatever the room.
  graphs.SetPressureShown(false);
  QApplication::processEvents();
  EXPECT_FALSE(graphs.Pressure()->isVisible());
  EXPECT_FALSE(graphs.PressureMadeWay());
  EXPECT_GT(mainGraph->height(), 400);
}

TEST(GraphArea, PanelEdgeDragsWithinLimitsUnderItsSeparatorLine) {
  SensorGraphs graphs([]() -> const config::SensorConfiguration& {
    static const config::SensorConfiguration c;
    return c;
  });
  graphs.resize(900, 600);
  graphs.show();
  QApplication::processEvents();
  PanelSplitter* splitter = graphs.Splitter();
  QWidget* panel = graphs.Pressure();
  // The panel starts with the lower half.
  EXPECT_NEAR(panel->height(), 300, PanelSplitter::kHandleHeight);
  const auto expectLine = [&] {
    const QRect line = splitter->SeparatorLine();
    EXPECT_EQ(line.height(), 1);
    EXPECT_EQ(line.top(), panel->geometry().top() - 3);
    EXPECT_EQ(line.left(), 20);
    EXPECT_EQ(line.right(), splitter->width() - 21);
  };
  expectLine();

  // The sizing strip is the few pixels just above the panel.
  QSplitterHandle* edge = splitter->handle(1);
  EXPECT_EQ(edge->height(), PanelSplitter::kHandleHeight);
  EXPECT_EQ(edge->geometry().bottom() + 1, panel->geometry().top());
  EXPECT_EQ(edge->cursor().shape(), Qt::SplitVCursor);
  const QPoint grip(100, 1);
  QTest::mousePress(edge, Qt::LeftButton, {}, grip);
  QTest::mouseMove(edge, grip + QPoint(0, -100));
  QTest::mouseRelease(edge, Qt::LeftButton, {}, grip + QPoint(0, -100));
  EXPECT_NEAR(panel->height(), 400, PanelSplitter::kHandleHeight);
  expectLine();
  // Neither part gets smaller than 93 pixels, however far the edge is dragged.
  for (const int to : {-2000, 2000}) {
    QTest::mousePress(edge, Qt::LeftButton, {}, grip);
    QTest::mouseMove(edge, grip + QPoint(0, to));
    QTest::mouseRelease(edge, Qt::LeftButton, {}, grip + QPoint(0, to));
    EXPECT_EQ(to < 0 ? graphs.Main()->height() : panel->height(), 93) << to;
  }
  // A window too low for both parts gives the main graph the room.
  graphs.resize(900, 230);
  QApplication::processEvents();
  EXPECT_GE(graphs.Main()->Graph()->height(), SensorGraphs::kMinMainGraphHeight);
  EXPECT_TRUE(graphs.PressureMadeWay());
}

TEST(GraphPersistence, SavedFileHoldsSliderPositionsAndReloadRestoresThem) {
  config::SensorConfiguration c = Sweep(config::kIdModeMassSweep, 1, 100, 10);
  SensorGraphs graphs([&c]() -> const config::SensorConfiguration& { return c; });
  graphs.ResetGraphs();
  graphs.Main()->ScaleSlider()->setValue(412);
  graphs.Main()->ZeroSlider()->setValue(136);
  graphs.Main()->ZoomSlider()->setValue(37);
  config::SensorConfiguration saved;
  graphs.Gather(saved);
  const std::string text = config::WriteConfigurationText(saved);
  EXPECT_NE(text.find("             HScale=\"37\"\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("               ScaleAbsolute=\"412\"\r\n"), std::string::npos);
  EXPECT_NE(text.find("               ZeroAbsolute=\"136\"\r\n"), std::string::npos);
  EXPECT_NE(text.find("               Mode=\"0\"\r\n"), std::string::npos);

  config::SensorConfiguration loaded;
  ASSERT_EQ(config::LoadConfiguration(loaded, "saved.cfg", text, false), 1);
  SensorGraphs other([&c]() -> const config::SensorConfiguration& { return c; });
  other.Scatter(loaded);
  other.ResetGraphs();
  EXPECT_EQ(other.Main()->ScaleSlider()->value(), 412);
  EXPECT_EQ(other.Main()->ZeroSlider()->value(), 136);
  EXPECT_EQ(other.Main()->ZoomSlider()->value(), 37);
  EXPECT_EQ(other.Main()->Graph()->WindowCount(), 640);
}

TEST(GraphExport, DataAndPicturesInEveryFormat) {
  QTemporaryDir dir;
  MainGraphPanel panel;
  panel.Build(Sweep(147, 1, 2, 2));
  data::SampleArray samples;
  samples.Resize(4);
  const float v[] = {1e-9f, 2.5e-9f, 99999.0f, 4e-10f};
  std::memcpy(samples.Data(), v, sizeof v);
  panel.Update(samples, 4);
  const QString csv = dir.filePath("sweep.csv");
  ASSERT_TRUE(panel.Graph()->Export(csv));
  QFile file(csv);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // At 2 points per amu the mass number stands at the first point of each amu.
  EXPECT_EQ(file.readAll().toStdString(), "Mass,TORR\n1,1e-09\n1.5,2.5e-09\n2,\n2.5,4e-10\n");
  for (const char* name : {"sweep.png", "sweep.svg", "sweep.pdf"}) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(panel.Graph()->Export(path, 400, 300)) << name;
    EXPECT_GT(QFileInfo(path).size(), 500) << name;
  }
  QFile svg(dir.filePath("sweep.svg"));
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  EXPECT_TRUE(svg.readAll().contains("<svg"));
  EXPECT_FALSE(panel.Graph()->Export(dir.filePath("no-such-folder/sweep.csv")));
  EXPECT_FALSE(panel.Graph()->Export(dir.filePath("sweep.txt")));
}

// Subset names come from the mass table's descriptions, which anyone who edits a configuration
// file can write: they are quoted as text cells, and one that begins like a formula is led by an
// apostrophe. The values, negative ones included, stay numbers.
TEST(GraphExport, DescriptionsAreTextCellsAndValuesStayNumbers) {
  QTemporaryDir dir;
  CGraph graph;
  graph.SetSubsets({{"=HYPERLINK(\"http://x\",\"N2\")", Qt::white},
                    {"Water, \"wet\"\nline", Qt::white},
                    {"-3+2", Qt::white},
                    {"@SUM(A1)", Qt::white},
                    {"Argon", Qt::white}},
                   2, CGraph::Style::Line);
  graph.SetKeyAxis("Mass", 1, 1);
  for (int s = 0; s < 5; ++s) graph.SetValues(s, std::vector<double>{-1.5e-9, 2});
  const QString csv = dir.filePath("table.csv");
  ASSERT_TRUE(graph.Export(csv));
  QFile file(csv);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().toStdString(),
            "Mass,\"'=HYPERLINK(\"\"http://x\"\",\"\"N2\"\")\",\"Water, \"\"wet\"\"\nline\","
            "'-3+2,'@SUM(A1),Argon\n"
            "1,-1.5e-09,-1.5e-09,-1.5e-09,-1.5e-09,-1.5e-09\n"
            "2,2,2,2,2,2\n");
}

// File > Export and --export-graph write a new file and rename it over the target: a link
// planted under the name is refused and the file it points to stays as it was, a pipe is
// refused without waiting for a reader.
TEST(GraphExport, TargetsThatAreNoRegularFileAreRefused) {
  QTemporaryDir dir;
  CGraph graph;
  graph.SetSubsets({{"a", Qt::white}}, 2, CGraph::Style::Line);
  graph.SetValues(0, std::vector<double>{1, 2});
  const QByteArray victimBytes = "another user's data\n";
  const QString victim = dir.filePath("victim.txt");
  {
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(victimBytes);
  }
  for (const char* name : {"link.csv", "link.png", "link.svg", "link.pdf"})
    ASSERT_TRUE(QFile::link(victim, dir.filePath(name))) << name;
  ASSERT_EQ(::mkfifo(dir.filePath("fifo.csv").toLocal8Bit().constData(), 0600), 0);
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.csv"));
  struct Case {
    const char* name;
    const char* why;
  };
  const Case cases[] = {
      {"link.csv", "it is a symbolic link, not a regular file"},
      {"link.png", "it is a symbolic link, not a regular file"},
      {"link.svg", "it is a symbolic link, not a regular file"},
      {"link.pdf", "it is a symbolic link, not a regular file"},
      {"fifo.csv", "it is a named pipe, not a regular file"},
      {"folder.csv", "it is a folder, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(c.name);
    std::string error;
    QElapsedTimer took;
    took.start();
    EXPECT_FALSE(graph.Export(path, 0, 0, &error));
    EXPECT_LT(took.elapsed(), 5000);
    EXPECT_EQ(error, "cannot write " + path.toStdString() + ": " + c.why);
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), victimBytes);
  }
  // Nothing is left behind in the folder, and a regular file is replaced whole.
  const QString plain = dir.filePath("plain.csv");
  {
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(10000, 'x'));
  }
  ASSERT_TRUE(graph.Export(plain));
  QFile f(plain);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().toStdString(), "Point,\n0,1\n1,2\n");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 7);
}

TEST(MainGraph, GasLabelsNameThePeaksOfASweepWhenSwitchedOn) {
  MainGraphPanel panel;
  panel.Build(Sweep(147, 1, 50, 1));
  data::SampleArray samples;
  samples.Resize(50);
  for (std::size_t i = 0; i < 50; ++i) samples[i] = 1e-11f;
  samples[27] = 1e-8f;  // mass 28
  samples[43] = 1e-9f;  // mass 44
  panel.Update(samples, 50);
  EXPECT_TRUE(panel.Graph()->AnnotationTexts().empty());  // off at start
  panel.SetGasLabels(true);
  panel.Update(samples, 50);
  EXPECT_EQ(panel.Graph()->AnnotationTexts(), (std::vector<QString>{"N2/CO", "CO2"}));
  panel.SetGasLabels(false);
  EXPECT_TRUE(panel.Graph()->AnnotationTexts().empty());
}

QWidget* PlotOf(CGraph* graph) {
  return graph->findChild<QWidget*>();
}

QAction* MenuAction(CGraph* graph, const QString& text) {
  for (QAction* a : graph->MenuActions())
    if (a->text() == text) return a;
  return nullptr;
}

data::SampleArray Samples(const std::vector<float>& values) {
  data::SampleArray samples;
  samples.Resize(values.size());
  std::memcpy(samples.Data(), values.data(), values.size() * sizeof(float));
  return samples;
}

TEST(MainGraph, ReadoutShowsTheNearestPointAbovethePlotAreaOnAnyBackground) {
  for (const QColor background : {QColor(Qt::black), QColor(Qt::white)}) {
    SCOPED_TRACE(background.name().toStdString());
    MainGraphPanel panel;
    panel.resize(800, 400);
    panel.show();
    panel.Build(Sweep(config::kIdModeMassSweep, 1, 10, 1));
    CGraph* g = panel.Graph();
    g->SetBackground(background);
    std::vector<float> v(10);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i + 1) * 1e-9f;
    v[5] = 99999.0f;
    panel.Update(Samples(v), 10);
    g->ReplotNow();
    Pump(20);
    const int y = g->PlotArea().center().y();
    struct Case {
      double key;  // where the cursor stands, in points
      const char* text;
    };
    const Case cases[] = {
        {3.3, "Mass 4   4.00e-9"},   // between points 3 and 4: point 3, mass 4
        {5.1, "Mass 7   7.00e-9"},   // over the gap at point 5: its nearer edge
        {-0.4, "Mass 1   1.00e-9"},  // left of the first point
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.key);
      const QPoint at(g->PixelOf(c.key, 1e-9).x(), y);
      // As the mouse brings it.
      QMouseEvent move(QEvent::MouseMove, QPointF(at - PlotOf(g)->pos()),
                       QPointF(PlotOf(g)->mapToGlobal(at - PlotOf(g)->pos())), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(PlotOf(g), &move);
      EXPECT_EQ(g->ReadoutText().toStdString(), c.text);
    }
    g->ReplotNow();
    Pump(20);
    // It stands above the plot area, where no trace runs, and reads on the background.
    const QRect box = g->ReadoutRect();
    ASSERT_FALSE(box.isEmpty());
    EXPECT_LE(box.bottom(), g->PlotArea().top());
    EXPECT_TRUE(g->rect().contains(box));
    const QImage picture = g->grab().toImage();
    int contrasting = 0;
    for (int py = box.top(); py <= box.bottom(); ++py)
      for (int px = box.left(); px <= box.right(); ++px)
        contrasting +=
            std::abs(QColor(picture.pixel(px, py)).lightness() - background.lightness()) > 100;
    EXPECT_GT(contrasting, 20);
    // Off the plot area it goes.
    EXPECT_FALSE(g->ShowReadoutAt(g->PlotArea().topLeft() - QPoint(5, 5)));
    EXPECT_TRUE(g->ReadoutText().isEmpty());
  }
}

TEST(MainGraph, WheelSlidersTypedLimitsAndAutoscaleDriveOneZoom) {
  MainGraphPanel panel;
  panel.resize(900, 500);
  panel.show();
  panel.SetExtended(true);
  panel.Build(Sweep(config::kIdModeMassSweep, 1, 100, 10));  // 1000 points, log axis
  CGraph* g = panel.Graph();
  QWidget* plot = PlotOf(g);
  g->ReplotNow();
  Pump(20);
  // The wheel zooms in: the zoom slider and the scroll bar follow the graph's window.
  const QPointF centre = g->PlotArea().center() - plot->pos();
  QWheelEvent wheel(centre, plot->mapToGlobal(centre), QPoint(), QPoint(0, 3 * 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(plot, &wheel);
  EXPECT_LT(g->WindowCount(), 1000);
  EXPECT_GT(panel.ZoomSlider()->value(), 1);
  EXPECT_EQ(panel.ZoomSlider()->value(), panel.Zoom().ZoomPosition());
  EXPECT_EQ(panel.ScrollBar()->value(), g->WindowFirst());
  EXPECT_EQ(g->XAxis().first, g->WindowFirst() - 0.5);  // whole points once the wheel stops
  // The slider takes over again.
  panel.ZoomSlider()->setValue(100);
  EXPECT_EQ(g->WindowCount(), 10);

  // Typed limits: kept exactly, the sliders at their nearest positions.
  EXPECT_EQ(panel.SetAxisLimits({20, 40, 1e-11, 1e-7}), QString());
  EXPECT_DOUBLE_EQ(g->YAxis().lower, 1e-11);
  EXPECT_DOUBLE_EQ(g->YAxis().upper, 1e-7);
  // Mass m stands at point (m - 0.6) x 10.
  EXPECT_EQ(g->WindowFirst(), 194);
  EXPECT_EQ(g->WindowCount(), 201);
  EXPECT_EQ(panel.ScrollBar()->value(), 194);
  EXPECT_EQ(panel.ScaleSlider()->value(), *kMainScale.PositionOf(1e-7));
  EXPECT_EQ(panel.ZoomSlider()->value(), panel.Zoom().ZoomPosition());
  // Refused limits change nothing and say why.
  for (const AxisLimits& bad : {AxisLimits{40, 20, 1e-11, 1e-7}, AxisLimits{20, 40, 0, 1e-7},
                                AxisLimits{20, 40, 1e-7, 1e-11}})
    EXPECT_FALSE(panel.SetAxisLimits(bad).isEmpty());
  EXPECT_DOUBLE_EQ(g->YAxis().lower, 1e-11);
  EXPECT_EQ(g->WindowFirst(), 194);
  // The dialog keeps itself open on text that is no number.
  AxisLimitsDialog dialog(g->KeyName(), panel.ShownLimits(),
                          [&panel](const AxisLimits& l) { return panel.SetAxisLimits(l); });
  EXPECT_EQ(dialog.Edit(0)->text(), "20");
  EXPECT_EQ(dialog.Edit(3)->text(), "1.00e-7");
  dialog.Edit(2)->setText("abc");
  dialog.accept();
  EXPECT_FALSE(dialog.Error().isEmpty());
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  dialog.Edit(2)->setText("2e-11");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_DOUBLE_EQ(g->YAxis().lower, 2e-11);

  // Autoscale (Home) takes the visible values with a margin of a twentieth each side.
  std::vector<float> v(1000, 1e-11f);
  v[300] = 1e-8f;  // in sight (masses 20 .. 40)
  v[800] = 1e-5f;  // out of sight
  panel.Update(Samples(v), 1000);
  QAction* autoscale = MenuAction(g, "Autoscale Y");
  ASSERT_NE(autoscale, nullptr);
  EXPECT_EQ(autoscale->shortcut(), QKeySequence(Qt::Key_Home));
  autoscale->trigger();
  EXPECT_NEAR(std::log10(g->YAxis().upper), -8 + 0.15, 1e-6);
  EXPECT_NEAR(std::log10(g->YAxis().lower), -11 - 0.15, 1e-6);
  EXPECT_EQ(panel.ScaleSlider()->value(), panel.Zoom().ScalePosition());
  // A slider moved afterwards sets the axis from the sliders again.
  panel.ZeroSlider()->setValue(100);
  const YRange sliders = AxisRange(panel.FullScale(), panel.ZeroValue(), true);
  EXPECT_DOUBLE_EQ(g->YAxis().upper, sliders.upper);
  EXPECT_DOUBLE_EQ(g->YAxis().lower, sliders.lower);
}

// A floor of identical readings with blips just above it at the masses of water and argon, a
// nitrogen peak far above the axis's top: only nitrogen is named, its name stays inside the plot
// area (not under the title), and it stays through "Reset zoom".
TEST(MainGraph, GasLabelsNamePeaksOnlyStayInsideThePlotAreaAndThroughResetZoom) {
  MainGraphPanel panel;
  panel.resize(800, 400);
  panel.show();
  panel.Build(Sweep(config::kIdModeMassSweep, 1, 50, 1));
  panel.SetGasLabels(true);
  std::vector<float> v(50, 1e-11f);
  v[18 - 1] = v[40 - 1] = 1.1e-11f;
  v[28 - 1] = 1e-6f;  // the axis ends near 1.6e-9
  panel.Update(Samples(v), 50);
  CGraph* g = panel.Graph();
  const auto inside = [g] {
    g->ReplotNow();
    Pump(20);
    const auto rects = g->AnnotationRects();
    EXPECT_EQ(rects.size(), 1u);
    for (const QRect& r : rects) EXPECT_TRUE(g->PlotArea().contains(r)) << r.top();
  };
  EXPECT_EQ(g->AnnotationTexts(), (std::vector<QString>{"N2/CO"}));
  inside();
  panel.ZoomSlider()->setValue(60);
  QAction* reset = MenuAction(g, "Reset zoom");
  ASSERT_NE(reset, nullptr);
  reset->trigger();
  EXPECT_EQ(g->WindowCount(), 50);
  EXPECT_EQ(g->AnnotationTexts(), (std::vector<QString>{"N2/CO"}));
  inside();
}

TEST(MainGraph, PeakTableFromTheContextMenuListsTheVisiblePeaks) {
  MainGraphPanel panel;
  panel.resize(800, 400);
  panel.Build(Sweep(config::kIdModeMassSweep, 1, 50, 1));
  CGraph* g = panel.Graph();
  std::vector<QString> texts;
  for (QAction* a : g->MenuActions()) texts.push_back(a->text());
  EXPECT_EQ(texts, (std::vector<QString>{"Autoscale Y", "Axis Limits\u2026", "Peak Table\u2026",
                                         "Reset zoom", "Save image..."}));
  std::vector<float> v(50);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = 1e-11f * (1 + 0.2f * ((i * 7) % 5) / 5.0f);
  v[18 - 1] = 2e-9f;
  v[28 - 1] = 1e-8f;
  v[44 - 1] = 3e-10f;
  panel.Update(Samples(v), 50);
  MenuAction(g, "Peak Table\u2026")->trigger();
  ASSERT_NE(panel.PeakTable(), nullptr);
  EXPECT_TRUE(panel.PeakTable()->isVisible());
  const auto rows = [&panel] {
    std::vector<std::string> r;
    const QTableWidget* t = panel.PeakTable()->Table();
    for (int i = 0; i < t->rowCount(); ++i)
      r.push_back(
          (t->item(i, 0)->text() + " " + t->item(i, 1)->text() + " " + t->item(i, 2)->text())
              .toStdString());
    return r;
  };
  EXPECT_EQ(rows(),
            (std::vector<std::string>{"18 2.00e-9 H2O", "28 1.00e-8 N2/CO", "44 3.00e-10 CO2"}));
  // The visible range narrows, a new sweep comes: the table follows.
  EXPECT_EQ(panel.SetAxisLimits({20, 50, 1e-12, 1e-7}), QString());
  EXPECT_EQ(rows(), (std::vector<std::string>{"28 1.00e-8 N2/CO", "44 3.00e-10 CO2"}));
  v[32 - 1] = 4e-9f;
  panel.Update(Samples(v), 50);
  EXPECT_EQ(rows().size(), 3u);
  // A mass table has no peaks to list.
  panel.Build(Sweep(config::kIdModeMassTable, 1, 50, 1));
  EXPECT_EQ(MenuAction(g, "Peak Table\u2026"), nullptr);
  EXPECT_NE(MenuAction(g, "Autoscale Y"), nullptr);
}

// A trace far above the axis's top: in the SVG every stroke of its colour lies in a group clipped
// to the plot area, which leaves out the tick labels at the left.
TEST(GraphExport, SvgClipsTheTraceToThePlotArea) {
  QTemporaryDir dir;
  CGraph graph;
  graph.resize(500, 350);
  graph.SetSubsets({{"trace", QColor(0, 255, 0)}}, 20, CGraph::Style::Line);
  graph.SetLogarithmic(true);
  graph.SetYRange(1e-12, 1e-8);
  std::vector<double> values(20, 1e-10);
  values[10] = 1e-3;
  graph.SetValues(0, values);
  graph.SetWindow(0, 20);
  const QString path = dir.filePath("trace.svg");
  ASSERT_TRUE(graph.Export(path, 400, 300));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  std::vector<bool> clippedStack{false};
  QRectF clip;
  int strokes = 0, unclipped = 0;
  std::vector<QString> strokeStack{QString()};
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isEndElement()) {
      clippedStack.pop_back();
      strokeStack.pop_back();
      continue;
    }
    if (!xml.isStartElement()) continue;
    const auto a = xml.attributes();
    if (xml.name() == QLatin1String("rect") && clip.isNull() && !clippedStack.empty() &&
        strokeStack.back() == "clip")
      clip = QRectF(a.value("x").toDouble(), a.value("y").toDouble(), a.value("width").toDouble(),
                    a.value("height").toDouble());
    const bool clipped = clippedStack.back() || a.hasAttribute("clip-path");
    QString stroke = a.hasAttribute("stroke") ? a.value("stroke").toString() : strokeStack.back();
    if (xml.name() == QLatin1String("clipPath")) stroke = "clip";
    clippedStack.push_back(clipped);
    strokeStack.push_back(stroke);
    const bool shape = xml.name() == QLatin1String("polyline") ||
                       xml.name() == QLatin1String("path") || xml.name() == QLatin1String("line");
    if (shape && stroke.compare("#00ff00", Qt::CaseInsensitive) == 0) {
      ++strokes;
      unclipped += !clipped;
    }
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_GT(strokes, 0);
  EXPECT_EQ(unclipped, 0);
  ASSERT_FALSE(clip.isNull());
  EXPECT_GT(clip.left(), 30);  // right of the tick labels
  EXPECT_LT(clip.right(), 400);
  EXPECT_GT(clip.top(), 0);
}

TEST(GraphExport, PictureSizeIsAskedAndRemembered) {
  QTemporaryDir dir;
  MainGraphPanel panel;
  panel.resize(700, 400);
  panel.Build(Sweep(config::kIdModeMassSweep, 1, 20, 2));
  const QSize onScreen(640, 360);
  struct Case {
    int choice;
    QSize custom;
    QSize expected;
  };
  const Case cases[] = {
      {ImageSizeDialog::kHd, {}, {1280, 720}},
      {ImageSizeDialog::kFullHd, {}, {1920, 1080}},
      {ImageSizeDialog::kOnScreen, {}, onScreen},
      {ImageSizeDialog::kCustom, {333, 222}, {333, 222}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    {
      ImageSizeDialog ask(onScreen);
      ask.Choose(c.choice);
      if (c.custom.isValid()) ask.SetCustom(c.custom);
      ask.accept();
      ASSERT_EQ(ask.Size(), c.expected);
      const QString path = dir.filePath("graph.png");
      ASSERT_TRUE(panel.Graph()->Export(path, ask.Size().width(), ask.Size().height()));
      EXPECT_EQ(QImage(path).size(), c.expected);
    }
    // The next export offers the same again.
    const ImageSizeDialog next(onScreen);
    EXPECT_EQ(next.Chosen(), c.choice);
    EXPECT_EQ(next.Size(), c.expected);
  }
  EXPECT_TRUE(IsRasterSuffix("PNG"));
  EXPECT_FALSE(IsRasterSuffix("svg"));
}

}  // namespace
}  // namespace ostrimo::ui::graph
