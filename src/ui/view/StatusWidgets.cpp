// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/StatusWidgets.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace ostrimo::ui {

namespace {

constexpr double kExponentScale = 0.85;
const QString kTimesTen = QString(QChar(0x00D7)) + "10";

QFont ExponentFont(const QFont& font) {
  QFont small = font;
  if (font.pixelSize() > 0) {
    small.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * kExponentScale)));
  } else {
    small.setPointSizeF(font.pointSizeF() * kExponentScale);
  }
  return small;
}

// The pieces of a readout in drawing order, with whether each is raised.
struct Piece {
  QString text;
  bool raised;
};

std::vector<Piece> Pieces(const std::string& text) {
  const ReadoutParts parts = SplitReadout(text);
  std::vector<Piece> pieces{{QString::fromStdString(parts.mantissa), false}};
  if (parts.raised) {
    pieces.push_back({kTimesTen, false});
    pieces.push_back({QString::fromStdString(parts.exponent), true});
  }
  pieces.push_back({QString::fromStdString(parts.rest), false});
  return pieces;
}

}  // namespace

int ReadoutWidth(const QFont& font, const std::string& text) {
  const QFontMetrics normal(font), raised(ExponentFont(font));
  int width = 0;
  for (const Piece& p : Pieces(text))
    width += (p.raised ? raised : normal).horizontalAdvance(p.text);
  return width;
}

int DrawReadout(QPainter& painter, const QRect& box, int x, const std::string& text) {
  const QFont font = painter.font();
  const QFont small = ExponentFont(font);
  const QFontMetrics normal(font), raised(small);
  // Both fonts share the top line of the normal text, so the exponent stands raised.
  const int top = box.top() + (box.height() - normal.height()) / 2;
  const int start = x;
  for (const Piece& p : Pieces(text)) {
    painter.setFont(p.raised ? small : font);
    const QFontMetrics& m = p.raised ? raised : normal;
    painter.drawText(QPoint(x, top + m.ascent()), p.text);
    x += m.horizontalAdvance(p.text);
  }
  painter.setFont(font);
  return x - start;
}

// ---- ActivityIndicator ----

ActivityIndicator::ActivityIndicator(QWidget* parent) : QWidget(parent) {
  // High enough for the square block to be seen at a glance, low enough to stay a thin strip.
  setFixedHeight(kActivityStripHeight);
}

void ActivityIndicator::SetState(int state) {
  colour_ = state == 0 ? QColor(255, 0, 0) : state == 1 ? QColor(255, 255, 0) : QColor(Qt::black);
  update();
}

void ActivityIndicator::Step() {
  at_ = StepActivity(at_, width(), height());
  update();
}

void ActivityIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor face = palette().color(QPalette::Button);
  painter.fillRect(rect(), face);
  // A black block vanishes on a dark button face; there the text colour stands in for it.
  QColor block = colour_;
  if (block == Qt::black && face.lightness() < 100) block = palette().color(QPalette::ButtonText);
  const int s = std::min(width(), height());
  painter.fillRect(QRect(at_.position, 0, s, height()), block);
}

// ---- ScientificReadout ----

ScientificReadout::ScientificReadout(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ScientificReadout::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  update();
}

void ScientificReadout::SetStale(bool stale) {
  if (stale == stale_) return;
  stale_ = stale;
  update();
}

QSize ScientificReadout::sizeHint() const {
  const QFontMetrics m(font());
  // Room for the widest text the strip shows, with the indent on both sides.
  const int widest = std::max(ReadoutWidth(font(), "8.888e-88 amps"),
                              ReadoutWidth(font(), "0.000e+00 No Fil Emission"));
  return {widest + 2 * m.horizontalAdvance('0'), m.height() + 4};
}

void ScientificReadout::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Button));
  // The palette's own disabled colour stays readable on its button colour, light or dark.
  painter.setPen(
      palette().color(stale_ ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText));
  painter.setFont(font());
  DrawReadout(painter, rect(), QFontMetrics(font()).horizontalAdvance('0'), text_);
}

// ---- the wrapping row ----

WrappingRow::WrappingRow(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), hSpacing_(horizontalSpacing), vSpacing_(verticalSpacing) {}

WrappingRow::~WrappingRow() {
  for (QLayoutItem* item : items_) delete item;
}

void WrappingRow::addItem(QLayoutItem* item) {
  items_.push_back(item);
}

QLayoutItem* WrappingRow::itemAt(int index) const {
  return index >= 0 && index < count() ? items_[static_cast<size_t>(index)] : nullptr;
}

QLayoutItem* WrappingRow::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  QLayoutItem* item = items_[static_cast<size_t>(index)];
  items_.erase(items_.begin() + index);
  return item;
}

int WrappingRow::heightForWidth(int width) const {
  return Arrange(QRect(0, 0, width, 0), false);
}

QSize WrappingRow::sizeHint() const {
  // Everything in one row.
  int width = 0, height = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const QSize s = item->sizeHint();
    width += (width ? hSpacing_ : 0) + s.width();
    height = std::max(height, s.height());
  }
  const QMargins m = contentsMargins();
  return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize WrappingRow::minimumSize() const {
  // One item to a row.
  int width = 0;
  for (QLayoutItem* item : items_) {
    if (!item->isEmpty()) width = std::max(width, item->sizeHint().width());
  }
  const QMargins m = contentsMargins();
  return {width + m.left() + m.right(), sizeHint().height()};
}

void WrappingRow::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  Arrange(rect, true);
}

int WrappingRow::Arrange(const QRect& rect, bool place) const {
  const QMargins m = contentsMargins();
  const QRect area = rect.marginsRemoved(m);
  int top = area.top();
  size_t next = 0;
  bool firstRow = true;
  while (next < items_.size()) {
    // The items of this row: at least one, then as many as fit.
    const size_t begin = next;
    int width = 0, height = 0;
    for (; next < items_.size(); ++next) {
      if (items_[next]->isEmpty()) continue;
      const QSize s = items_[next]->sizeHint();
      const int wanted = width + (width ? hSpacing_ : 0) + s.width();
      if (width && wanted > area.width()) break;
      width = wanted;
      height = std::max(height, s.height());
    }
    if (width == 0) break;  // only hidden items were left
    if (!firstRow) top += vSpacing_;
    firstRow = false;
    if (place) {
      int x = area.left();
      for (size_t i = begin; i < next; ++i) {
        if (items_[i]->isEmpty()) continue;
        const QSize s = items_[i]->sizeHint();
        items_[i]->setGeometry(QRect(QPoint(x, top + (height - s.height()) / 2), s));
        x += s.width() + hSpacing_;
      }
    }
    top += height;
  }
  return top - area.top() + m.top() + m.bottom();
}

}  // namespace ostrimo::ui
