// SPDX-License-Identifier: GPL-3.0-or-later
// The printed page: one page of PDF, white paper with dark axes when inverted, and only the
// lines the printing options ask for; no progress marker, a grid that shows, and the graph on
// screen as it was once the page or an export is drawn.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "config/ConfigStrings.h"
#include "data/SampleArray.h"
#include "ui/view/graph/CGraph.h"
#include "ui/view/graph/MainGraphPanel.h"
#include "ui/view/graph/PrintSheet.h"

namespace ostrimo::ui::graph {
namespace {

// At 100 dots per inch the 850 by 1100 image of Sheet is 8.5 by 11 inches, and an inch is 100
// rows, so the layout checks can be written as multiples of this value.
constexpr int kDpi = 100;

// The four show options move together through showAll; a test that needs a mix clears single ones
// afterwards. The pressure texts carry three-digit exponents, so drawing them has leading zeros to
// drop.
config::SensorConfiguration Printed(bool inverted, bool showAll) {
  config::SensorConfiguration c;
  c.operatingParameters.Selections.ModeTextId = config::kIdModeMassSweep;
  c.scanParameters.LowMass = 1;
  c.scanParameters.HighMass = 50;
  c.scanParameters.SamplesPerAMU = 4;
  c.plotParameters.LogYAxis = 1;
  c.configurationParameters.Caption = "Chamber 2";
  c.configurationParameters.Filename = "chamber2.cfg";
  c.configurationParameters.Description = "Load lock";
  c.outputs.TotalPressureText = "1.234e-005 torr";
  c.outputs.PiraniPressureText = "7.600e+002 torr";
  auto& p = c.printingParameters;
  p.InvertColors = inverted;
  p.ShowConfigurationFile = p.ShowDescription = p.ShowTotalPressure = p.ShowPiraniPressure =
      showAll;
  p.DateFormat = "dd-MMM-yy";
  p.TimeFormat = "HH:mm:ss";
  return c;
}

// All drawing happens in the constructor, and the painter is gone when it returns, so tests only
// read finished pixels and the geometry that came with them.
struct Sheet {
  Sheet(bool inverted, bool showAll, const QColor& marker = QColor())
      : configuration(Printed(inverted, showAll)) {
    panel.resize(800, 500);
    panel.Build(configuration);
    // A default QColor is invalid, so sheets made without a colour get no marker set here.
    if (marker.isValid()) panel.Graph()->SetMarker(100, marker);
    // QImage stores its resolution in dots per metre: 100 / 0.0254 is 3937.0, rounded to 3937.
    // Fonts sized in points scale with it, so it has to be set before the painter opens.
    image.setDotsPerMeterX(static_cast<int>(kDpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(static_cast<int>(kDpi / 0.0254 + 0.5));
    // A new QImage holds undefined pixels. White makes every place the drawing leaves alone count
    // as free of ink.
    image.fill(Qt::white);
    QPainter painter(&image);
    // A fixed time and the C locale keep the printed date and its month name the same on every
    // machine.
    const auto content = PrintContent::From(
        configuration, QDateTime(QDate(2024, 1, 31), QTime(13, 5, 7)), QLocale::c());
    geometry = DrawPrintSheet(painter, image.rect(), kDpi, kDpi, content, *panel.Graph());
  }
  // Pixels darker than mid grey within rows [top, bottom) and columns [left, right).
  int Ink(int top, int bottom, int left = 0, int right = -1) const {
    // A negative right edge, the default, stands for the full width.
    if (right < 0) right = image.width();
    int n = 0;
    // Rows are clipped to the image and an empty range counts 0, but columns are not clipped:
    // callers must pass left and right within the image.
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y)
      for (int x = left; x < right; ++x) n += qGray(image.pixel(x, y)) < 128;
    return n;
  }
  // The share, from 0 to 1, of pixels in r that match the colour exactly; a blended edge pixel
  // does not count. Unlike Ink, both ends are included, since QRect's right() and bottom() are the
  // last column and row inside. r must not be empty, because its area is the divisor.
  double Share(const QRect& r, QRgb colour) const {
    long n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += image.pixel(x, y) == colour;
    return static_cast<double>(n) / (static_cast<double>(r.width()) * r.height());
  }

  // Declared before the panel that is built from it, so it is initialised first and destroyed
  // last.
  config::SensorConfiguration configuration;
  MainGraphPanel panel;
  QImage image{850, 1100, QImage::Format_RGB32};
  SheetGeometry geometry;
};

TEST(PrintSheet, InvertedColoursGiveWhitePaperWithDarkAxesAndNormalOnesABlackGraph) {
  const Sheet inverted(true, true);
  EXPECT_GT(inverted.Share(inverted.geometry.graph, qRgb(255, 255, 255)), 0.8);
  // Axes, tick labels and titles are the only ink of a graph without data: they must show.
  EXPECT_GT(inverted.Ink(inverted.geometry.graph.top(), inverted.geometry.graph.bottom()), 300);

  // Only the inversion differs from the sheet above, so the change from white to black background
  // comes from that option alone.
  const Sheet normal(false, true);
  EXPECT_GT(normal.Share(normal.geometry.graph, qRgb(0, 0, 0)), 0.8);
}

TEST(PrintSheet, WithEveryShowOptionOffOnlyCaptionDateAndGraphHaveInk) {
  const Sheet bare(true, false);
  const auto& g = bare.geometry;
  EXPECT_EQ(g.graph.top(), kDpi);
  // bottom() is the last row inside the rectangle, hence the + 1: 1100 - 150 gives 950, so the
  // graph ends on row 949 and an inch and a half stays below it.
  EXPECT_EQ(g.graph.bottom() + 1, bare.image.height() - kDpi * 3 / 2);
  EXPECT_EQ(bare.Ink(0, g.captionTop), 0);
  const int captionBottom = g.captionTop + g.lineHeight;
  const int half = bare.image.width() / 2;
  EXPECT_GT(bare.Ink(g.captionTop, captionBottom, 0, half), 0);                   // caption
  EXPECT_GT(bare.Ink(g.captionTop, captionBottom, half, bare.image.width()), 0);  // date
  EXPECT_EQ(bare.Ink(captionBottom, g.graph.top()), 0);
  EXPECT_EQ(bare.Ink(g.graph.bottom() + 1, bare.image.height()), 0);

  // With them on, four lines follow the graph, starting one line below it.
  const Sheet full(true, true);
  const auto& f = full.geometry;
  EXPECT_EQ(full.Ink(f.graph.bottom() + 1, f.firstLineTop), 0);
  for (int line = 0; line < 4; ++line) {
    const int top = f.firstLineTop + line * f.lineHeight;
    EXPECT_GT(full.Ink(top, top + f.lineHeight), 0) << line;
  }
  // Nothing may follow the fourth line, so an extra or wrapped line would fail here.
  EXPECT_EQ(full.Ink(f.firstLineTop + 4 * f.lineHeight, full.image.height()), 0);
}

TEST(PrintSheet, ContentFollowsThePrintingOptions) {
  auto c = Printed(true, true);
  c.printingParameters.ShowDescription = 0;
  c.printingParameters.ShowPiraniPressure = 0;
  const auto content =
      PrintContent::From(c, QDateTime(QDate(2024, 1, 31), QTime(13, 5, 7)), QLocale::c());
  EXPECT_EQ(content.caption, "Chamber 2");
  EXPECT_EQ(content.dateTime, "31-Jan-24 13:05:07");
  // Two of the four options are off, and their lines are dropped rather than left blank, so the
  // total pressure moves up to index 1. The assertion stops the test before the indexing below
  // could run past the end.
  ASSERT_EQ(content.lines.size(), 2u);
  EXPECT_EQ(content.lines[0].label, "Configuration file: ");
  EXPECT_EQ(content.lines[0].text, "chamber2.cfg");
  EXPECT_EQ(content.lines[1].label, "Total Pressure: ");
  EXPECT_TRUE(content.lines[1].scientific);
}

TEST(PrintSheet, ReadoutExponentIsRaisedWithoutLeadingZeros) {
  QImage image(400, 60, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  const QFont font("Sans", 12);
  // Each text starts at x 0, so the value returned can be compared directly with sums of text
  // widths.
  const int plain = DrawScientific(painter, {0, 0}, "1.234", font);
  const int withExponent = DrawScientific(painter, {0, 20}, "1.234e-005 torr", font);
  const int zeroExponent = DrawScientific(painter, {0, 40}, "0.000e+000 No Fil Emission", font);
  // The metrics are made for the image, so they use the same resolution as the painter on it.
  const QFontMetrics m(font, &image);
  QFont small = font;
  small.setPointSizeF(font.pointSizeF() * 0.85);
  const QFontMetrics s(small, &image);
  EXPECT_EQ(plain, m.horizontalAdvance("1.234"));
  // "1.234e-005 torr" is drawn as the mantissa with a multiplication sign (0xD7) and 10 in the
  // full font, then "-5" at 85 percent of its size, 10.2 points instead of 12, then the unit in
  // the full font again.
  EXPECT_EQ(withExponent, m.horizontalAdvance(QString("1.234") + QChar(0xD7) + "10") +
                              s.horizontalAdvance("-5") + m.horizontalAdvance(" torr"));
  // A zero exponent drops the power of ten altogether, leaving just the mantissa and the rest.
  EXPECT_EQ(zeroExponent, m.horizontalAdvance("0.000") + m.horizontalAdvance(" No Fil Emission"));
}

TEST(PrintSheet, PrintingToPdfGivesOnePage) {
  // Declared first so that it is destroyed last: the directory is removed after the printer and
  // the file have let go of the PDF.
  QTemporaryDir dir;
  const QString path = dir.filePath("sheet.pdf");
  MainGraphPanel panel;
  panel.Build(Printed(true, true));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  const auto content = PrintContent::From(Printed(true, true), QDateTime::currentDateTime());
  ASSERT_TRUE(PrintSheet(printer, content, *panel.Graph()));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Latin-1 turns each byte into one character, so the binary parts of the PDF cannot upset the
  // search.
  const QString pdf = QString::fromLatin1(file.readAll());
  // Each page object has the type /Page, while the page tree has /Pages; the lookahead keeps the
  // tree out of the count.
  EXPECT_EQ(pdf.count(QRegularExpression("/Type\\s*/Page(?!s)")), 1);
  EXPECT_GT(file.size(), 2000);
}

// Rows of the graph in which a light grey line runs across at least half its width.
int GridRows(const Sheet& s) {
  const QRect g = s.geometry.graph;
  int rows = 0;
  for (int y = g.top(); y <= g.bottom(); ++y) {
    int run = 0, longest = 0;
    for (int x = g.left(); x <= g.right(); ++x) {
      const QColor c(s.image.pixel(x, y));
      // Neutral mid tones only: white paper and dark ink fall outside the lightness range, and
      // coloured pixels fail the channel comparison.
      const bool grey = c.lightness() > 120 && c.lightness() < 235 &&
                        std::abs(c.red() - c.blue()) < 12 && std::abs(c.red() - c.green()) < 12;
      // Any other pixel ends the run, so the grey edges of letters give only short ones and a line
      // must be unbroken to count.
      run = grey ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    // This counts rows, not lines: a grid line two pixels thick adds 2.
    rows += longest > g.width() / 2;
  }
  return rows;
}

TEST(PrintSheet, MarkerIsLeftOutAndTheGridShows) {
  const QColor magenta(255, 0, 255);
  const Sheet sheet(true, false, magenta);
  // Comparing with exactly 0.0 is sound, because no matching pixel means zero divided by the area.
  EXPECT_EQ(sheet.Share(sheet.geometry.graph, magenta.rgb()), 0.0);
  // A log axis over several decades has a grid line at each: each must show on paper.
  EXPECT_GE(GridRows(sheet), 3);
}

// Runs the event loop for a fixed time instead of waiting for a condition, because its callers
// check that nothing has changed and a late repaint must get its chance to show.
void Pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The graph on screen, wide enough for more mass labels than a page: after a print preview, a
// print to PDF and exports it looks exactly as before, its marker included.
TEST(PrintSheet, PreviewPrintAndExportLeaveTheScreenGraphAsItWas) {
  QTemporaryDir dir;
  MainGraphPanel panel;
  panel.resize(1500, 500);
  panel.show();
  const auto configuration = Printed(true, true);
  auto wide = configuration;
  wide.scanParameters.HighMass = 100;
  panel.Build(wide);
  data::SampleArray samples;
  samples.Resize(400);
  // The floor cycles from 1e-11 to 7e-11, and the single sample at 1e-9 stands out of it as a
  // peak.
  for (std::size_t i = 0; i < 400; ++i) samples[i] = 1e-11f * static_cast<float>(1 + i % 7);
  samples[109] = 1e-9f;
  panel.Update(samples, 400);
  panel.MoveMarker(200);
  CGraph& graph = *panel.Graph();
  // Replots before grabbing and serves only for the reference picture. The later checks grab
  // without a replot, so that a change left behind is not painted over.
  const auto screen = [&graph] {
    graph.ReplotNow();
    Pump(60);
    return graph.grab().toImage();
  };
  const QImage before = screen();
  // A layout for the narrower page would need fewer labels, so this count shows whether the
  // screen's own ticks came back.
  const int labels = static_cast<int>(graph.XTickTexts().size());

  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewWidget preview(&printer);
  const auto content = PrintContent::From(configuration, QDateTime::currentDateTime());
  // The preview has no page of its own: it asks for one through this signal, and the same live
  // graph is drawn into it.
  QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                   [&](QPrinter* p) { PrintSheet(*p, content, graph); });
  preview.updatePreview();
  Pump(60);
  EXPECT_EQ(graph.grab().toImage(), before) << "after the preview";
  EXPECT_EQ(static_cast<int>(graph.XTickTexts().size()), labels);
  EXPECT_EQ(graph.MarkerKey(), 200);

  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("page.pdf"));
  ASSERT_TRUE(PrintSheet(printer, content, graph));
  Pump(60);
  EXPECT_EQ(graph.grab().toImage(), before) << "after printing";
  // The export size differs from the graph's size on screen, so a size that was not put back would
  // show in the next grab.
  for (const char* name : {"graph.png", "graph.svg", "graph.pdf"}) {
    ASSERT_TRUE(graph.Export(dir.filePath(name), 1920, 1080)) << name;
    Pump(60);
    EXPECT_EQ(graph.grab().toImage(), before) << "after " << name;
  }
}

}  // namespace
}  // namespace ostrimo::ui::graph
