#include "ui/view/graph/SliderParts.h"

#include <QLabel>
#include <QSlider>

namespace ostrimo::ui::graph {

QSlider* MakeSlider(Qt::Orientation o, int min, int max, const char* id, QWidget* parent) {
  auto* s = new QSlider(o, parent);
  s->setRange(min, max);
  s->setObjectName(id);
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
  l->setBuddy(buddy);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

}  // namespace ostrimo::ui::graph
