// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/ScaledSpinButton.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <climits>
#include <cmath>

#include "platform/Format.h"
#include "platform/MessageCatalogue.h"

namespace ostrimo::ui {

using namespace platform;

std::optional<int> RoundHalfAway(double v) {
  const double r = std::round(v);
  // Both bounds are exact doubles; NaN fails the test.
  if (!(r >= static_cast<double>(INT_MIN) && r <= static_cast<double>(INT_MAX)))
    return std::nullopt;
  return static_cast<int>(r);
}

namespace {

// A range end given by the page's table; one beyond int is held at int's end.
int RangeEnd(double v) {
  if (auto p = RoundHalfAway(v)) return *p;
  return v < 0 ? INT_MIN : INT_MAX;
}

}  // namespace

ScaledSpinButton::ScaledSpinButton(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up_, down_}) {
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
  }
  connect(up_, &QToolButton::clicked, this, [this] { Step(+1); });
  connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

QSize ScaledSpinButton::sizeHint() const {
  return {16, 22};
}

void ScaledSpinButton::resizeEvent(QResizeEvent*) {
  const int half = height() / 2;
  up_->setGeometry(0, 0, width(), half);
  down_->setGeometry(0, half, width(), height() - half);
}

void ScaledSpinButton::SetBuddy(QLineEdit* buddy) {
  if (buddy_) buddy_->removeEventFilter(this);
  buddy_ = buddy;
  if (buddy_) buddy_->installEventFilter(this);
}

QLineEdit* ScaledSpinButton::Buddy() const {
  return qobject_cast<QLineEdit*>(buddy_.data());
}

void ScaledSpinButton::SetRange(double low, double high) {
  lower_ = RangeEnd(low / scale_);
  upper_ = RangeEnd(high / scale_);
}

void ScaledSpinButton::GetRange(double* low, double* high) const {
  if (low) *low = lower_ * scale_;
  if (high) *high = upper_ * scale_;
}

bool ScaledSpinButton::CheckValue(double v) const {
  const auto p = RoundHalfAway(v / scale_);
  return p && lower_ <= *p && *p <= upper_;
}

bool ScaledSpinButton::SetValue(double v, bool notify) {
  const auto p = RoundHalfAway(v / scale_);
  if (!p || *p < lower_ || *p > upper_) return false;
  position_ = *p;
  if (notify) SendMessage(this, UWM_UPDATE_BUDDY);
  return true;
}

void ScaledSpinButton::Step(int direction) {
  const int next = position_ + direction;
  if (next < std::min(lower_, upper_) || next > std::max(lower_, upper_)) return;
  position_ = next;
  // The buddy shows the new value before the page hears of the step: a page that re-checks the
  // buddy's text would otherwise move the spin back to the old value.
  SendMessage(this, UWM_UPDATE_BUDDY);
  emit Stepped();
}

void ScaledSpinButton::UpdateBuddy() {
  QLineEdit* buddy = Buddy();
  if (!buddy) return;
  const QString text =
      QString::fromStdString(FormatRuntime(format_.toStdString().c_str(), Value()));
  // An edit being typed in is left alone when it already shows this value's text.
  if (buddy->text() != text) buddy->setText(text);
}

bool ScaledSpinButton::event(QEvent* e) {
  if (AsMessage(e, UWM_UPDATE_BUDDY)) {
    UpdateBuddy();
    return true;
  }
  return QWidget::event(e);
}

bool ScaledSpinButton::eventFilter(QObject* watched, QEvent* e) {
  // The arrow keys in the buddy step the spin, as the up-down control's arrow-key style does.
  if (watched == buddy_.data() && e->type() == QEvent::KeyPress && isEnabled()) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      Step(key == Qt::Key_Up ? +1 : -1);
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace ostrimo::ui
