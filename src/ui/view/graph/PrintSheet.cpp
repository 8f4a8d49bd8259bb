// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/graph/PrintSheet.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include "platform/DatePicture.h"
#include "ui/view/graph/CGraph.h"

namespace ostrimo::ui::graph {

namespace {

// Draws one sheet onto whatever painter it is given. The configuration is first turned into plain
// strings, so the drawing itself reads no settings. Positions are then worked out from the page
// rectangle, the dpi and the font metrics of the painter's device, with the graph between the
// caption and the text lines. Each text is placed by its top edge and returns its width, which
// lets pieces in different fonts be chained from left to right. Printing only starts and ends a
// painter round that same drawing.
constexpr int kPointSize = 10;

// Reads the bytes as UTF-8, as fromStdString does.
QString Text(const std::string& s) {
  return QString::fromStdString(s);
}

// Draws text with its top at topLeft; returns the width drawn.
int DrawAt(QPainter& painter, const QPoint& topLeft, const QString& text, const QFont& font) {
  painter.setFont(font);
  // Metrics of the painter's own device keep the returned width right at a printer's resolution as
  // well as on a screen.
  const QFontMetrics metrics(font, painter.device());
  // drawText takes a baseline, so the ascent is added to get from the wanted top to it.
  painter.drawText(QPoint(topLeft.x(), topLeft.y() + metrics.ascent()), text);
  return metrics.horizontalAdvance(text);
}

}  // namespace

// Date and time come from the one now, so they can't fall on different sides of midnight. Lines
// print in the order they are pushed, and each label ends in a blank because its text starts right
// where the label stops.
PrintContent PrintContent::From(const config::SensorConfiguration& c, const QDateTime& now,
                                const QLocale& locale) {
  const auto& printing = c.printingParameters;
  PrintContent content;
  content.caption = Text(c.configurationParameters.Caption);
  content.dateTime = platform::DateText(printing.DateFormat, now.date(), locale) + " " +
                     platform::TimeText(printing.TimeFormat, now.time(), locale);
  content.inverted = printing.InvertColors != 0;
  if (printing.ShowConfigurationFile)
    content.lines.push_back({"Configuration file: ", Text(c.configurationParameters.Filename)});
  if (printing.ShowDescription)
    content.lines.push_back({"Description: ", Text(c.configurationParameters.Description)});
  if (printing.ShowTotalPressure)
    content.lines.push_back({"Total Pressure: ", Text(c.outputs.TotalPressureText), true});
  if (printing.ShowPiraniPressure)
    content.lines.push_back({"Pirani Pressure: ", Text(c.outputs.PiraniPressureText), true});
  return content;
}

int DrawScientific(QPainter& painter, const QPoint& topLeft, const QString& text,
                   const QFont& font) {
  QString t = text;
  t.replace(QLatin1Char('e'), QLatin1Char('E'));
  const qsizetype e = t.indexOf(QLatin1Char('E'));
  if (e < 0) return DrawAt(painter, topLeft, t, font);
  const QString mantissa = t.left(e);
  const QString sign = t.mid(e + 1, 1);
  // In "1.234E-005 torr" the E is at 5, the sign at 6 and the digits at 7 to 9. Without its
  // leading zeros the exponent is "5", and the rest is " torr".
  qsizetype end = e + 2;
  while (end < t.size() && t[end].isDigit()) ++end;
  QString exponent = t.mid(e + 2, end - (e + 2));
  while (exponent.startsWith(QLatin1Char('0'))) exponent.remove(0, 1);
  const QString rest = t.mid(end);
  int x = topLeft.x();
  // An exponent of zeros only, as in "1.234e+000", is empty by now. Its factor is 1, so the
  // mantissa stands alone.
  if (exponent.isEmpty()) {
    x += DrawAt(painter, {x, topLeft.y()}, mantissa, font);
    x += DrawAt(painter, {x, topLeft.y()}, rest, font);
    return x - topLeft.x();
  }
  x += DrawAt(painter, {x, topLeft.y()}, mantissa + QChar(0xD7) + "10", font);
  QFont small = font;
  small.setPointSizeF(font.pointSizeF() * 0.85);
  // Sharing the top edge is what raises the exponent: the smaller font has a smaller ascent, so
  // its baseline lies higher.
  x += DrawAt(painter, {x, topLeft.y()}, sign + exponent, small);
  x += DrawAt(painter, {x, topLeft.y()}, rest, font);
  return x - topLeft.x();
}

SheetGeometry DrawPrintSheet(QPainter& painter, const QRect& page, int dpiX, int dpiY,
                             const PrintContent& content, CGraph& graph) {
  QFont regular(QApplication::font().family(), kPointSize);
  QFont bold = regular;
  bold.setWeight(QFont::Bold);
  const QFontMetrics boldMetrics(bold, painter.device());
  SheetGeometry g;
  // Bold metrics set the step for all lines, since each begins with a bold label.
  g.lineHeight = boldMetrics.lineSpacing();
  painter.save();
  painter.setPen(Qt::black);
  // The caption line: caption at the left, date and time ending half an inch from the right.
  g.captionTop = page.top() + dpiY / 2;
  DrawAt(painter, {page.left() + dpiX / 2, g.captionTop}, content.caption, bold);
  const QFontMetrics regularMetrics(regular, painter.device());
  const int dateWidth = regularMetrics.horizontalAdvance(content.dateTime);
  // right() is the last pixel inside the page, hence the 1. On a page from 0 to 4799 at 600 dpi
  // the date ends at 4500.
  DrawAt(painter, {page.right() + 1 - dpiX / 2 - dateWidth, g.captionTop}, content.dateTime,
         regular);
  // The graph: an inch below the top, an inch and a half above the bottom.
  g.graph = page.adjusted(0, dpiY, 0, -(dpiY * 3) / 2);
  // A page of two and a half inches or less has no room left for the graph; the texts are still
  // drawn.
  if (g.graph.height() > 0) graph.Render(painter, g.graph, content.inverted);
  // One line each under the graph.
  g.firstLineTop = g.graph.bottom() + 1 + g.lineHeight;
  int y = g.firstLineTop;
  for (const auto& line : content.lines) {
    painter.setPen(Qt::black);
    const QPoint at(page.left() + dpiX / 2, y);
    const int labelWidth = DrawAt(painter, at, line.label, bold);
    const QPoint textAt(at.x() + labelWidth, y);
    if (line.scientific)
      DrawScientific(painter, textAt, line.text, regular);
    else
      DrawAt(painter, textAt, line.text, regular);
    y += g.lineHeight;
  }
  painter.restore();
  return g;
}

bool PrintSheet(QPrinter& printer, const PrintContent& content, CGraph& graph) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  // The painter's origin is the top left corner of the printable area.
  const QRect printable = printer.pageLayout().paintRectPixels(printer.resolution());
  const int dpi = printer.resolution();
  DrawPrintSheet(painter, QRect(QPoint(0, 0), printable.size()), dpi, dpi, content, graph);
  // Ending the painter here, not in its destructor, lets its result reach the caller.
  return painter.end();
}

}  // namespace ostrimo::ui::graph
