// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The printed page of a sensor window: the window's caption in bold with the date and time at
// the right, the main graph as vectors below, and under it the configuration file, description
// and the two pressure readouts, each only when the printing options ask for it. One function
// draws it for the printer, the print preview, a PDF file and tests. GUI thread.

#include <QDateTime>
#include <QLocale>
#include <QRect>
#include <QString>
#include <vector>

#include "config/SensorConfiguration.h"

class QFont;
class QPainter;
class QPrinter;

namespace ostrimo::ui::graph {

class CGraph;

struct PrintContent {
  struct Line {
    QString label;  // drawn in bold
    QString text;
    bool scientific = false;  // a readout: its exponent is drawn raised after "x10"
  };
  QString caption;
  QString dateTime;
  std::vector<Line> lines;
  bool inverted = true;  // white paper: the graph's background, axes and white lines change

  static PrintContent From(const config::SensorConfiguration& configuration, const QDateTime& now,
                           const QLocale& locale = QLocale());
};

// Where the parts of a page go, in device pixels of the printable area.
struct SheetGeometry {
  QRect graph;
  int captionTop = 0;
  int firstLineTop = 0;  // top of the first line under the graph
  int lineHeight = 0;
};

// Draws the page onto painter; page is the printable area in device pixels and dpi the device's
// resolution.
SheetGeometry DrawPrintSheet(QPainter& painter, const QRect& page, int dpiX, int dpiY,
                             const PrintContent& content, CGraph& graph);

// Prints one page: false when the printer could not be started.
bool PrintSheet(QPrinter& printer, const PrintContent& content, CGraph& graph);

// Draws a readout such as "1.234e-005 torr" as 1.234x10 with the exponent -5 raised, then the
// rest; a text without an exponent as it is. Returns the width drawn.
int DrawScientific(QPainter& painter, const QPoint& topLeft, const QString& text,
                   const QFont& font);

}  // namespace ostrimo::ui::graph
