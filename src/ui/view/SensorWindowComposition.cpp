// SPDX-License-Identifier: GPL-3.0-or-later
// The sensor window's part in the gas composition: the monitor's library, the panel and the
// graph's fitted labels.
#include <QSettings>

#include "analysis/GasLibrary.h"
#include "config/RegistrySettings.h"
#include "instrument/CompositionMonitor.h"
#include "instrument/InstrumentControl.h"
#include "trace/TraceLog.h"
#include "ui/view/CompositionPanel.h"
#include "ui/view/SensorWindowController.h"
#include "ui/view/graph/MainGraphPanel.h"
#include "ui/view/graph/SensorGraphs.h"

namespace ostrimo::ui {

// Loads the gas library into the composition monitor, restores the panel's visibility and passes
// each fit's names to the main graph as labels. The problems are logged before the library is
// moved away.
void SensorWindowController::SetupComposition() {
  analysis::GasLibrary library = analysis::LoadGasLibrary();
  for (const std::string& problem : library.problems)
    trace::Log<trace::TraceError>(&Control(), "Gas library: " + problem);
  composition_->SetLibrary(std::move(library));
  compositionPanel_->FillGasList();
  // The key has to match kCompositionKey, under which the menu command stores 1 or 0; with nothing
  // stored the panel starts hidden.
  compositionPanel_->setVisible(
      config::OpenSettingsStore()->value("View/Gas Composition", 0).toInt() != 0);
  connect(composition_.get(), &instrument::CompositionMonitor::Fitted, this,
          [this](const std::shared_ptr<const instrument::CompositionSnapshot>& s) {
            graphs_->Main()->SetFittedNames(s->names);
          });
}

}  // namespace ostrimo::ui
