// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/graph/SliderParts.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSlider>

namespace ostrimo::ui::graph {

// Builds the sliders and captions of a graph panel and sets them in a grid round the graph, with
// object names taken from the control ids so that a control can be found by its id.
QSlider* MakeSlider(Qt::Orientation o, int min, int max, int id, QWidget* parent) {
  auto* s = new QSlider(o, parent);
  s->setRange(min, max);
  s->setObjectName(QString::number(id));
  if (o == Qt::Horizontal) {
    s->setTickInterval(5);
    s->setTickPosition(QSlider::TicksBelow);
  }
  return s;
}

QLabel* SliderCaption(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setPointSizeF(f.pointSizeF() * 0.8);
  l->setFont(f);
  // The buddy is what makes the "&" in the text a shortcut; without it the label would show the
  // ampersand.
  l->setBuddy(buddy);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

// Call it once per panel: the grid becomes the panel's layout, and a widget can have only one.
void LayOutGraphPanel(QWidget* panel, QWidget* graph, const PanelControls& c) {
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(2, 2, 2, 2);
  grid->setSpacing(2);
  const auto caption = [&](const char* text, QSlider* buddy) {
    return SliderCaption(QCoreApplication::translate("ostrimo::ui::graph::GraphPanel", text), buddy,
                         panel);
  };
  grid->addWidget(caption("&Scale", c.scale), 0, 0);
  grid->addWidget(c.scale, 1, 0, Qt::AlignHCenter);
  // Spans the caption row and the slider row, so the graph is as high as both together.
  grid->addWidget(graph, 0, 1, 2, 1);
  grid->addWidget(caption("&Zero", c.zero), 0, 2);
  grid->addWidget(c.zero, 1, 2, Qt::AlignHCenter);
  grid->addWidget(c.scroll, 2, 1);
  grid->addWidget(c.zoom, 3, 1);
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(1, 1);
}

}  // namespace ostrimo::ui::graph
