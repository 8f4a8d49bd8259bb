// SPDX-License-Identifier: GPL-3.0-or-later
// The sensor view's part in the gas composition: the monitor's library, the panel, the graph's
// fitted labels and the export's second table.
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "analysis/GasLibrary.h"
#include "config/RegistrySettings.h"
#include "instrument/CompositionMonitor.h"
#include "instrument/InstrumentControl.h"
#include "trace/TraceLog.h"
#include "ui/view/CPelcorView.h"
#include "ui/view/CompositionPanel.h"
#include "ui/view/CompositionReport.h"
#include "ui/view/graph/CGraph.h"
#include "ui/view/graph/MainGraphPanel.h"
#include "ui/view/graph/SensorGraphs.h"

namespace ostrimo::ui {

// Connects the gas composition to the sensor view and its exported files. Setup loads the library,
// logs the problems found and only then moves it into the monitor; the gas list is filled after
// that because it reads the monitor's library. From then on each Fitted signal hands the
// snapshot's names to the main graph.
void CPelcorView::SetupComposition() {
  analysis::GasLibrary library = analysis::LoadGasLibrary();
  for (const std::string& problem : library.problems)
    trace::Log<trace::TraceError>(&Control(), "Gas library: " + problem);
  composition_->SetLibrary(std::move(library));
  compositionPanel_->FillGasList();
  compositionPanel_->setVisible(
      config::OpenSettingsStore()->value("View/Gas Composition", 0).toInt() != 0);
  connect(composition_.get(), &instrument::CompositionMonitor::Fitted, this,
          [this](const std::shared_ptr<const instrument::CompositionSnapshot>& s) {
            graphs_->Main()->SetFittedNames(s->names);
          });
}

bool CPelcorView::ExportGraphTo(const QString& path, int width, int height, std::string* error) {
  if (!graphs_->Main()->Graph()->Export(path, width, height, error)) return false;
  // The suffix is compared in lower case, so scan.CSV gets the second table too; for other
  // suffixes the export is complete here.
  if (QFileInfo(path).suffix().toLower() != "csv") return true;
  composition_->Drain();
  const auto composition = composition_->Latest();
  // Without a composition the export still succeeds, with the graph's table alone.
  if (!composition) return true;
  // The graph's table stays as it is; the composition follows it.
  QFile file(path);
  const std::string table = CompositionCsv(*composition);
  // Append mode keeps the table the graph has just written; a short write counts as a failure,
  // like a file that cannot be opened.
  if (!file.open(QIODevice::Append) ||
      file.write(table.data(), static_cast<qint64>(table.size())) !=
          static_cast<qint64>(table.size())) {
    if (error) *error = "cannot add the gas composition to " + path.toStdString();
    return false;
  }
  return true;
}

}  // namespace ostrimo::ui
