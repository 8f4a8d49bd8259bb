#pragma once
// The small painted controls of the status strip: the activity strips that step once per reply
// or recorded chunk, and the pressure readouts that draw their number with a raised power of ten
// (also used when printing). GUI thread.

#include <QColor>
#include <QWidget>
#include <string>

#include "ui/view/StatusRules.h"

class QPainter;

namespace ostrimo::ui {

// Draws text with the power-of-ten rendering at x, vertically centred in box; returns the
// advance. The exponent is drawn in the same font at 0.85 of its height, on the same top line.
int DrawReadout(QPainter& painter, const QRect& box, int x, const std::string& text);
// The width DrawReadout takes for text in font.
int ReadoutWidth(const QFont& font, const std::string& text);

// The height of the activity strips under the Settings and record buttons, in pixels.
inline constexpr int kActivityStripHeight = 6;

class ActivityIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit ActivityIndicator(QWidget* parent = nullptr);

  // 0 red (stopping), 1 yellow (starting or stopping by request), 2 black (measuring).
  void SetState(int state);
  void Step();

  int Position() const { return at_.position; }
  bool Rightwards() const { return at_.rightwards; }
  QColor Colour() const { return colour_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  ActivityPosition at_;
  QColor colour_ = Qt::black;
};

class ScientificReadout : public QWidget {
  Q_OBJECT
 public:
  explicit ScientificReadout(QWidget* parent = nullptr);

  void SetText(const std::string& text);
  const std::string& Text() const { return text_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  std::string text_;
};

}  // namespace ostrimo::ui
