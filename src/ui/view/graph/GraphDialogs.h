// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main graph's two small windows: typed axis limits, and the table of the peaks in the
// visible range. GUI thread.

#include <QDialog>
#include <functional>
#include <vector>

#include "ui/view/graph/SpectrumReading.h"

class QLabel;
class QLineEdit;
class QTableWidget;

namespace ostrimo::ui::graph {

// The X range in keys (masses, seconds) and the Y range.
struct AxisLimits {
  double xFrom = 0;
  double xTo = 0;
  double yMin = 0;
  double yMax = 0;
};

// Four edits filled with the limits shown. OK applies them through `apply`, which answers an
// error text for limits it refuses; the dialog then stays open and shows the text.
class AxisLimitsDialog : public QDialog {
  Q_OBJECT
 public:
  using Apply = std::function<QString(const AxisLimits&)>;
  AxisLimitsDialog(const QString& keyName, const AxisLimits& shown, Apply apply,
                   QWidget* parent = nullptr);

  QLineEdit* Edit(int index) const { return edits_[index]; }  // x from, x to, y min, y max
  QString Error() const;
  void accept() override;

 private:
  Apply apply_;
  QLineEdit* edits_[4];
  QLabel* error_;
};

// Mass, height and gas of each peak, refreshed while it is open.
class PeakTableDialog : public QDialog {
  Q_OBJECT
 public:
  explicit PeakTableDialog(QWidget* parent = nullptr);
  void Show(const std::vector<Peak>& peaks, const QString& range);
  QTableWidget* Table() const { return table_; }

 private:
  QLabel* range_;
  QTableWidget* table_;
};

}  // namespace ostrimo::ui::graph
