// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small painted controls of the status strip: the activity strips that step once per reply
// or recorded chunk, and the pressure readouts that draw their number with a raised power of ten
// (also used when printing). GUI thread.

#include <QColor>
#include <QLayout>
#include <QWidget>
#include <string>
#include <vector>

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
  // A stale value (the instrument is not measuring) is drawn in the disabled text colour.
  void SetStale(bool stale);
  bool Stale() const { return stale_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  std::string text_;
  bool stale_ = false;
};

// Lays its items out left to right at their preferred sizes, each centred in the height of its
// row, and starts a new row where the next item would not fit: in a narrow window every control
// of the strip stays on screen, at the cost of a second row. Hidden items take no room.
class WrappingRow : public QLayout {
 public:
  WrappingRow(QWidget* parent, int horizontalSpacing, int verticalSpacing);
  ~WrappingRow() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Places the items in rect (or only measures when place is false); returns the height taken,
  // margins included.
  int Arrange(const QRect& rect, bool place) const;

  std::vector<QLayoutItem*> items_;
  int hSpacing_, vSpacing_;
};

}  // namespace ostrimo::ui
