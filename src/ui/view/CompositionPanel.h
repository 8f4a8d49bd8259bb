// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The composition panel of a sensor window: per sweep the fitted gases with partial pressure,
// uncertainty and share of the total in a table and a bar chart, the fit's notes, the "air
// leak?" indicator, the choice of gases to fit, and calibration on site (learn a gas from the
// current sweep, a sensitivity from a known pressure, import of a JCAMP-DX spectrum into the
// user's gas library). GUI thread.

#include <QWidget>
#include <memory>

#include "instrument/CompositionMonitor.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace ostrimo::ui {

namespace graph {
class CompositionChart;
}

class CompositionPanel : public QWidget {
  Q_OBJECT
 public:
  CompositionPanel(instrument::CompositionMonitor& monitor, QWidget* parent = nullptr);

  // The serial number of the connected instrument, stored with a learned pattern.
  void SetInstrumentSerial(unsigned serial) { serial_ = serial; }
  // Shows one sweep's composition.
  void Show(const instrument::CompositionSnapshot& snapshot);

  // The library's gases in the choice list again (the monitor has a new library).
  void FillGasList();
  QTableWidget* Table() const { return table_; }
  QLabel* AirLeakIndicator() const { return airLeak_; }
  QLabel* Notes() const { return notes_; }
  graph::CompositionChart* Chart() const { return chart_; }

 private:
  void GasChoiceChanged();
  void LearnGas();
  void SensitivityFromPressure();
  void ImportJcamp();
  // Stores entry in the user's library and has the fits use it; false after telling the user.
  bool Store(const analysis::GasEntry& entry, const QString& done);
  // The last sweep's peaks, or null after telling the user there is none yet.
  const analysis::MeasuredPeaks* CurrentPeaks();
  void Tell(const QString& text);

  instrument::CompositionMonitor& monitor_;
  unsigned serial_ = 0;
  QLabel* caption_;
  QLabel* airLeak_;
  QTableWidget* table_;
  graph::CompositionChart* chart_;
  QLabel* notes_;
  QComboBox* choice_;
  QListWidget* gases_;
};

}  // namespace ostrimo::ui
