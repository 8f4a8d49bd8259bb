// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/SensorPrinting.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

#include "instrument/CompositionMonitor.h"
#include "platform/MessageCatalogue.h"
#include "ui/view/CompositionReport.h"
#include "ui/view/graph/CGraph.h"
#include "ui/view/graph/ImageSizeDialog.h"
#include "ui/view/graph/MainGraphPanel.h"
#include "ui/view/graph/PrintSheet.h"
#include "ui/view/graph/SensorGraphs.h"

namespace ostrimo::ui {

using namespace platform;

// Sends the main graph to a printer, a preview or a file, and adds the gas composition where there
// is one. Print serves both the print dialog and the preview, and ExportGraph asks for path and
// size before ExportGraphTo writes. Print and ExportGraphTo both call Drain on the monitor before
// they take Latest.
SensorPrinting::SensorPrinting(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {}

bool SensorPrinting::Print(QPrinter& printer) {
  const auto content =
      graph::PrintContent::From(parts_.configuration(), QDateTime::currentDateTime());
  graph::CGraph& graph = *parts_.graphs->Main()->Graph();
  if (parts_.composition) {
    parts_.composition->Drain();
    if (const auto composition = parts_.composition->Latest())
      return PrintWithComposition(printer, content, graph, *composition);
  }
  return graph::PrintSheet(printer, content, graph);
}

void SensorPrinting::PrintWithDialog() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, parts_.window);
  // Cancelling is not a failure, so it ends without a message.
  if (dialog.exec() != QDialog::Accepted) return;
  if (!Print(printer)) parts_.tell("The page could not be printed: the printer did not start.");
}

void SensorPrinting::PrintPreview() {
  // exec() below runs its own event loop, so this can be called again while a preview is open; the
  // second call does nothing.
  if (preview_) return;
  QWidget* mainFrame = parts_.window->window();
  SendMessage(mainFrame, UWM_PRINT_PREVIEW, 1);
  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog dialog(&printer, parts_.window);
  preview_ = &dialog;
  // The preview emits this whenever it needs its pages generated, so one preview can run Print
  // several times, each with the current time and the latest composition.
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { Print(*p); });
  dialog.exec();
  // The dialog lives on the stack until the return, so the QPointer would not be null yet;
  // clearing it here makes Preview() return null during the two calls that follow.
  preview_ = nullptr;
  // However the preview ended, the main frame no longer holds its next close for it.
  SendMessage(mainFrame, UWM_PRINT_PREVIEW, 0);
  parts_.previewEnded();
}

void SensorPrinting::EndPreview() {
  // Rejecting makes exec() return in PrintPreview, which then does the clean-up itself.
  if (preview_) preview_->reject();
}

void SensorPrinting::ExportGraph() {
  QString filter;
  QString path = QFileDialog::getSaveFileName(
      parts_.window, "Export Graph", QString(),
      "PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf);;Data, comma separated (*.csv)",
      &filter);
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) {
    // The suffix of the chosen type, "*.png" in "PNG image (*.png)".
    const qsizetype star = filter.indexOf("*.");
    // For "PNG image (*.png)" star is 11 and the bracket is at 16, so mid(12, 4) gives ".png", dot
    // included.
    path += filter.mid(star + 1, filter.indexOf(')', star) - star - 1);
  }
  graph::CGraph* graph = parts_.graphs->Main()->Graph();
  // A picture of pixels gets the size the user picks; vectors and data have none.
  QSize size(0, 0);
  if (graph::IsRasterSuffix(QFileInfo(path).suffix())) {
    const auto chosen = graph::AskImageSize(parts_.window, graph->size());
    if (!chosen) return;
    size = *chosen;
  }
  std::string error;
  if (!ExportGraphTo(path, size.width(), size.height(), &error)) {
    parts_.tell("The graph could not be written: " + error + ".");
  }
}

bool SensorPrinting::ExportGraphTo(const QString& path, int width, int height, std::string* error) {
  if (!parts_.graphs->Main()->Graph()->Export(path, width, height, error)) return false;
  // Lower-cased first, so "A.CSV" gets the second table too.
  if (QFileInfo(path).suffix().toLower() != "csv" || !parts_.composition) return true;
  parts_.composition->Drain();
  const auto composition = parts_.composition->Latest();
  if (!composition) return true;
  // The graph's table stays as it is; the composition follows it.
  QFile file(path);
  const std::string table = CompositionCsv(*composition);
  // Append keeps the graph's table that Export has just written. A short write counts as failure,
  // as does the -1 that write returns on an error; the graph's table is not removed then.
  if (!file.open(QIODevice::Append) ||
      file.write(table.data(), static_cast<qint64>(table.size())) !=
          static_cast<qint64>(table.size())) {
    if (error) *error = "cannot add the gas composition to " + path.toStdString();
    return false;
  }
  return true;
}

}  // namespace ostrimo::ui
