// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Printing, print preview and export of one sensor window's main graph: the page the window
// prints (caption, date, the main graph, the chosen readouts) and the files it exports.
// GUI thread.

#include <QObject>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <functional>
#include <string>

class QPrinter;
class QWidget;

namespace ostrimo::config {
class SensorConfiguration;
}
namespace ostrimo::instrument {
class CompositionMonitor;
}

namespace ostrimo::ui {

namespace graph {
class SensorGraphs;
}

class SensorPrinting : public QObject {
  Q_OBJECT
 public:
  struct Parts {
    QWidget* window;  // the owner of the dialogs; its main frame hears of an open preview
    graph::SensorGraphs* graphs;
    std::function<const config::SensorConfiguration&()> configuration;
    // Tells the user why something could not be done.
    std::function<void(const std::string&)> tell;
    // Called when a preview has ended, however it ended.
    std::function<void()> previewEnded;
    // The gas composition of the last sweep goes with the graph when there is one (may be null).
    instrument::CompositionMonitor* composition = nullptr;
  };
  explicit SensorPrinting(Parts parts, QObject* parent = nullptr);

  // Prints the window's page on printer: the one drawing behind Print, Print Preview and
  // printing to a PDF file. False when the printer could not be started.
  bool Print(QPrinter& printer);
  // File > Print: the print dialog, then the page.
  void PrintWithDialog();
  // File > Print Preview: a modal preview; the main frame takes its next close for it.
  void PrintPreview();
  // The main frame was asked to close while the preview was open: the preview goes instead.
  void EndPreview();
  // File > Export Graph: the main graph as a picture, drawing, document or data file.
  void ExportGraph();
  // Writes the main graph (picture or data) to path; a CSV file gets the last sweep's gas
  // composition as a second table.
  bool ExportGraphTo(const QString& path, int width, int height, std::string* error);
  // The open print preview, or null.
  QPrintPreviewDialog* Preview() const { return preview_; }

 private:
  Parts parts_;
  QPointer<QPrintPreviewDialog> preview_;
};

}  // namespace ostrimo::ui
