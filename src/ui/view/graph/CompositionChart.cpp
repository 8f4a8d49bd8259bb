// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/graph/CompositionChart.h"

#include <qcustomplot.h>

#include <QVBoxLayout>
#include <algorithm>

namespace ostrimo::ui::graph {

// Draws named percentages as bars in a QCustomPlot. The constructor fixes the style and an initial
// 0 to 100 axis. Each Show call then replaces the bars, their name ticks and both ranges, and
// queues the repaint.
CompositionChart::CompositionChart(QWidget* parent)
    : QWidget(parent),
      plot_(new QCustomPlot(this)),
      bars_(new QCPBars(plot_->xAxis, plot_->yAxis)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(plot_);
  bars_->setWidth(0.7);
  bars_->setPen(QPen(QColor(30, 90, 160)));
  bars_->setBrush(QColor(70, 130, 200));
  plot_->yAxis->setLabel("% of total");
  plot_->yAxis->setRange(0, 100);
  plot_->xAxis->setTickLabelRotation(60);
  plot_->xAxis->grid()->setVisible(false);
  plot_->setMinimumHeight(140);
}

void CompositionChart::Show(const std::vector<std::pair<QString, double>>& shares) {
  QVector<double> keys, values;
  QVector<QString> names;
  double top = 0;
  for (const auto& [name, share] : shares) {
    // The size is read before the append, so keys run 1, 2, 3 and bar k stands at x = k, under the
    // tick that carries its name.
    keys.push_back(keys.size() + 1);
    values.push_back(share);
    names.push_back(name);
    top = std::max(top, share);
  }
  barCount_ = static_cast<int>(keys.size());
  bars_->setData(keys, values, true);
  auto ticker = QSharedPointer<QCPAxisTickerText>::create();
  ticker->addTicks(keys, names);
  plot_->xAxis->setTicker(ticker);
  // Three bars give 0.4 to 3.6; an empty list still gets a valid range, 0.4 to 1.6.
  plot_->xAxis->setRange(0.4, std::max<double>(barCount_, 1) + 0.6);
  // Small shares stay readable: the axis ends just above the largest bar.
  plot_->yAxis->setRange(0, top > 0 ? std::min(100.0, top * 1.15) : 100.0);
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace ostrimo::ui::graph
