// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/CompositionReport.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

#include "data/PressureText.h"
#include "platform/Format.h"
#include "ui/view/graph/PrintSheet.h"

namespace ostrimo::ui {

using platform::Format;

namespace {

// Turns a composition snapshot into text for the panel, for CSV files and for paper.
// CompositionRows supplies the sorted shares that the panel's table and the printed page both use,
// while the CSV keeps the order of the fit. PressureUnitWord and CompositionNotes give screen and
// paper the same wording. PrintWithComposition ties the printing together: the graph's sheet
// first, then the composition on a page of its own, through one painter.
constexpr double kPrintedShare = 0.1;  // percent: smaller shares are summed up in one line
constexpr int kPointSize = 10;

}  // namespace

// Shares are percentages of the summed pressures: 6e-7 and 2e-7 add up to 8e-7 and give 75 and 25.
// A total that is not positive gives 0 for each row, which avoids dividing by zero. Gases of equal
// pressure keep the order of the fit.
std::vector<CompositionRow> CompositionRows(const instrument::CompositionSnapshot& snapshot) {
  double total = 0;
  for (const auto& gas : snapshot.result.gases) total += gas.pressure;
  std::vector<CompositionRow> rows;
  for (const auto& gas : snapshot.result.gases) {
    rows.push_back(
        {gas.name, gas.pressure, gas.uncertainty, total > 0 ? 100 * gas.pressure / total : 0});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const CompositionRow& a, const CompositionRow& b) {
    return a.pressure > b.pressure;
  });
  return rows;
}

std::string PressureUnitWord(int pressureUnitsId) {
  // The readout of 1 holds the unit's word after the number, if it has one.
  const std::string text = data::PressureText(pressureUnitsId, 1);
  // Cuts after the first space, so a readout such as "1 mbar" gives "mbar"; without a space the
  // result is empty and callers leave the unit out.
  const auto space = text.find(' ');
  return space == std::string::npos ? std::string() : text.substr(space + 1);
}

std::string CompositionCsv(const instrument::CompositionSnapshot& snapshot) {
  const std::string unit = PressureUnitWord(snapshot.pressureUnitsId);
  const std::string suffix = unit.empty() ? "" : " (" + unit + ")";
  // The leading newline separates this header from the graph's table, which the text is appended
  // to.
  std::string text = "\nGas,Partial pressure" + suffix + ",Uncertainty" + suffix + ",Percent\n";
  double total = 0;
  for (const auto& gas : snapshot.result.gases) total += gas.pressure;
  for (const auto& gas : snapshot.result.gases) {
    text += Format("%s,%.4e,%.4e,%.2f\n", gas.name.c_str(), gas.pressure, gas.uncertainty,
                   total > 0 ? 100 * gas.pressure / total : 0.0);
  }
  return text;
}

// A fit that failed yields its problem alone; the residual and the other remarks are left out.
QString CompositionNotes(const instrument::CompositionSnapshot& snapshot) {
  const auto& r = snapshot.result;
  if (!r.problem.empty()) return QString::fromStdString("No fit: " + r.problem + ".");
  const std::string unit = PressureUnitWord(snapshot.pressureUnitsId);
  std::string notes =
      Format("Residual %.2e%s%s.", r.residual, unit.empty() ? "" : " ", unit.c_str());
  if (!r.unexplained.empty()) {
    std::string masses;
    for (int m : r.unexplained) masses += (masses.empty() ? "" : ", ") + std::to_string(m);
    notes += " Peaks no gas explains: " + masses + ".";
  }
  if (!r.warning.empty()) {
    std::string w = r.warning;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
    notes += " " + w + ".";
  }
  for (const std::string& p : snapshot.problems) notes += " " + p + ".";
  return QString::fromStdString(notes);
}

void DrawCompositionPage(QPainter& painter, const QRect& page, int dpiX, int dpiY,
                         const instrument::CompositionSnapshot& snapshot) {
  QFont regular(QApplication::font().family(), kPointSize);
  QFont bold = regular;
  bold.setWeight(QFont::Bold);
  // Measured on the painter's device, so heights are in printer dots, not screen pixels. The bold
  // font's metrics serve both fonts and keep their baselines level.
  const QFontMetrics metrics(bold, painter.device());
  const int line = metrics.lineSpacing();
  const int left = page.left() + dpiX / 2;
  // Columns stand one and a half inches apart: at 300 dpi they start 0, 450, 900 and 1350 dots
  // from the left margin.
  const int columns[] = {left, left + dpiX * 3 / 2, left + dpiX * 3, left + dpiX * 9 / 2};
  int y = page.top() + dpiY / 2;
  painter.save();
  painter.setPen(Qt::black);
  // Captures y by reference, so each call draws on the current line; adding the ascent turns the
  // line's top into the baseline that drawText expects.
  const auto text = [&](int x, const QString& s, const QFont& f) {
    painter.setFont(f);
    painter.drawText(QPoint(x, y + metrics.ascent()), s);
  };
  text(left,
       QString("Gas composition of the sweep ended %1").arg(QString::fromStdString(snapshot.time)),
       bold);
  y += 2 * line;
  const QString headers[] = {"Gas", "Partial pressure", "Uncertainty", "Share"};
  for (int c = 0; c < 4; ++c) text(columns[c], headers[c], bold);
  y += line;
  double rest = 0;
  for (const CompositionRow& row : CompositionRows(snapshot)) {
    // Small shares are summed instead of listed: 0.06 and 0.03 end up as one line with 0.09 %
    // together.
    if (row.percent < kPrintedShare) {
      rest += row.percent;
      continue;
    }
    text(columns[0], QString::fromStdString(row.gas), regular);
    text(columns[1],
         QString::fromStdString(data::PressureText(snapshot.pressureUnitsId, row.pressure)),
         regular);
    text(columns[2],
         QString::fromStdString(data::PressureText(snapshot.pressureUnitsId, row.uncertainty)),
         regular);
    text(columns[3], QString::asprintf("%.1f %%", row.percent), regular);
    y += line;
  }
  if (rest > 0) {
    text(
        columns[0],
        QString::asprintf("Other gases, each below %.1f %%: %.2f %% together", kPrintedShare, rest),
        regular);
    y += line;
  }
  y += line;
  text(left,
       snapshot.airLeak.on ? "Air leak? " + QString::fromStdString(snapshot.airLeak.text)
                           : QString("No sign of an air leak."),
       snapshot.airLeak.on ? bold : regular);
  y += line;
  painter.setFont(regular);
  // The notes get whatever height is left below the last line, with half an inch kept free at the
  // right.
  const QRect notes(left, y, page.right() - dpiX / 2 - left, page.bottom() - y);
  painter.drawText(notes, Qt::TextWordWrap, CompositionNotes(snapshot));
  painter.restore();
}

}  // namespace ostrimo::ui

namespace ostrimo::ui {

bool PrintWithComposition(QPrinter& printer, const graph::PrintContent& content,
                          graph::CGraph& graph, const instrument::CompositionSnapshot& snapshot) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  // As PrintSheet draws it: the painter's origin is the top left corner of the printable area.
  const QRect page(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
  const int dpi = printer.resolution();
  graph::DrawPrintSheet(painter, page, dpi, dpi, content, graph);
  // The painter stays active across the page break; ending it here would finish the print job
  // after the first page.
  printer.newPage();
  DrawCompositionPage(painter, page, dpi, dpi, snapshot);
  return painter.end();
}

}  // namespace ostrimo::ui
