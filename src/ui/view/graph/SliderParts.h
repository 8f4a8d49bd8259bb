// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sliders and their captions that both graph panels put beside and under their graphs.
// Created and used on the GUI thread.

#include <QString>
#include <Qt>

class QLabel;
class QScrollBar;
class QSlider;
class QWidget;

namespace ostrimo::ui::graph {

// A slider named by its control id; horizontal ones carry ticks below.
QSlider* MakeSlider(Qt::Orientation o, int min, int max, int id, QWidget* parent);

// A small centred caption whose mnemonic moves the focus to its slider.
QLabel* SliderCaption(const QString& text, QWidget* buddy, QWidget* parent);

struct PanelControls {
  QSlider* scale;
  QSlider* zero;
  QSlider* zoom;
  QScrollBar* scroll;
};

// The panel's grid: Scale left and Zero right of the graph, each under its caption, the scroll
// bar and the zoom slider under the graph, which takes all room left.
void LayOutGraphPanel(QWidget* panel, QWidget* graph, const PanelControls& c);

}  // namespace ostrimo::ui::graph
