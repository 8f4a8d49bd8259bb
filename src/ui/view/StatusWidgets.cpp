#include "ui/view/StatusWidgets.h"

#include <QFontMetrics>
#include <QPainter>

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
  painter.setPen(palette().color(QPalette::ButtonText));
  painter.setFont(font());
  DrawReadout(painter, rect(), QFontMetrics(font()).horizontalAdvance('0'), text_);
}

}  // namespace ostrimo::ui
