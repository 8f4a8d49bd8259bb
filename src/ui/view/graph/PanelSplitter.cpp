// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/graph/PanelSplitter.h"

#include <QPainter>
#include <QSplitterHandle>

namespace ostrimo::ui::graph {

namespace {

// The line's place inside a handle of the given width.
QRect LineIn(const QRect& handle) {
  // QRect::bottom() is the last row inside, hence the + 1. A handle 4 high starting at 0 gives 3 +
  // 1 - 3, so the line is at y = 1.
  const int y = handle.bottom() + 1 - PanelSplitter::kLineAbovePanel;
  const int left = handle.left() + PanelSplitter::kLineInset;
  const int right = handle.right() - PanelSplitter::kLineInset;
  // Both insets take 40 pixels, so a handle that wide or narrower has no line.
  if (right < left) return {};
  return QRect(QPoint(left, y), QPoint(right, y));
}

class SeparatorHandle : public QSplitterHandle {
 public:
  explicit SeparatorHandle(QSplitter* parent) : QSplitterHandle(Qt::Vertical, parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    // rect() is in the handle's own coordinates; SeparatorLine passes geometry() instead and gets
    // the splitter's.
    const QRect line = LineIn(rect());
    if (line.isEmpty()) return;
    QPainter painter(this);
    QColor colour = palette().color(QPalette::WindowText);
    colour.setAlpha(140);  // quieter than the text on either side
    painter.fillRect(line, colour);
  }
};

}  // namespace

PanelSplitter::PanelSplitter(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
  setHandleWidth(kHandleHeight);
  setChildrenCollapsible(false);
}

QSplitterHandle* PanelSplitter::createHandle() {
  return new SeparatorHandle(this);
}

QRect PanelSplitter::SeparatorLine() const {
  // Handle 1 lies between the first two widgets, so the count is tested before it is used.
  if (count() < 2 || !handle(1)->isVisible()) return {};
  return LineIn(handle(1)->geometry());
}

}  // namespace ostrimo::ui::graph
