// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The gas composition of one sweep as rows, as the second table of a graph's CSV export and as
// the printout's second page. GUI thread (the page is drawn with a QPainter).

#include <QRect>
#include <QString>
#include <string>
#include <vector>

#include "instrument/CompositionMonitor.h"

class QPainter;
class QPrinter;

namespace ostrimo::ui::graph {
class CGraph;
struct PrintContent;
}  // namespace ostrimo::ui::graph

namespace ostrimo::ui {

struct CompositionRow {
  std::string gas;
  double pressure = 0;
  double uncertainty = 0;
  double percent = 0;  // share of the total of the fitted gases
};

// Every fitted gas, largest partial pressure first (ties in the library's order).
std::vector<CompositionRow> CompositionRows(const instrument::CompositionSnapshot& snapshot);

// The table appended to a graph's CSV export after an empty line: a header naming the unit,
// then one line per fitted gas in the fit's order, LF line ends as the first table has.
std::string CompositionCsv(const instrument::CompositionSnapshot& snapshot);

// The unit's word as the readouts write it ("torr", "pa", "amps"); empty for other units.
std::string PressureUnitWord(int pressureUnitsId);

// Draws the composition on a page of the printout: a caption, the gases with at least 0.1 % of
// the total, the air leak indicator's state and the fit's notes.
void DrawCompositionPage(QPainter& painter, const QRect& page, int dpiX, int dpiY,
                         const instrument::CompositionSnapshot& snapshot);

// Prints the window's page and, on a second page, the composition; false when the printer could
// not be started.
bool PrintWithComposition(QPrinter& printer, const graph::PrintContent& content,
                          graph::CGraph& graph, const instrument::CompositionSnapshot& snapshot);

// The lines under the table of the panel and the printout: residual, unexplained peaks,
// indistinguishable gases, gases the library lacks.
QString CompositionNotes(const instrument::CompositionSnapshot& snapshot);

}  // namespace ostrimo::ui
