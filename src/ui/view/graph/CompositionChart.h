// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A bar chart of the gases' shares of the total pressure, largest first, for the composition
// panel. GUI thread.

#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

class QCustomPlot;
class QCPBars;

namespace ostrimo::ui::graph {

class CompositionChart : public QWidget {
  Q_OBJECT
 public:
  explicit CompositionChart(QWidget* parent = nullptr);

  // Name and share of the total in percent, drawn in the order given.
  void Show(const std::vector<std::pair<QString, double>>& shares);
  int BarCount() const { return barCount_; }

 private:
  QCustomPlot* plot_;
  QCPBars* bars_;
  int barCount_ = 0;
};

}  // namespace ostrimo::ui::graph
