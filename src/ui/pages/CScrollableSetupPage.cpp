// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/CScrollableSetupPage.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace ostrimo::ui {

// Scrolls a content widget of fixed size inside the page. Bar actions and the wheel go through
// Scroll, which asks NextScrollPosition for the new position; a drag works its position out from
// where it began. These routes all end in ScrollTo, which stores the position, mirrors it to the
// bar and moves the content to the negative offset. OnDialogMade must fix the content size first,
// because UpdateBars does nothing until then, and every later resize lays the bars out again from
// position 0.
int NextScrollPosition(int position, int content, int client, ScrollAction action, int thumb) {
  const int extent = content - client;
  // An extent of 400 gives a line of 20 and a page of 40; an extent of 60 gives 5 and 6, as the
  // minimum of 5 replaces 60 / 20 = 3.
  const int line = std::max(extent / 20, 5);
  const int page = std::max(extent / 10, 5);
  auto back = [&](int step) {
    return position <= 0 ? position : position - std::min(position, step);
  };
  // The last step is cut to what is left: from 390 with an extent of 400, a line of 20 moves only
  // 10. With a negative extent position 0 is already past the end and stays.
  auto forward = [&](int step) {
    return position >= extent ? position : position + std::min(extent - position, step);
  };
  switch (action) {
    case ScrollAction::LineBack:
      return back(line);
    case ScrollAction::LineForward:
      return forward(line);
    case ScrollAction::PageBack:
      return back(page);
    case ScrollAction::PageForward:
      return forward(page);
    case ScrollAction::Thumb:
      // The thumb position is returned without clamping, so the caller must pass one inside the
      // scroll range.
      return thumb;
    case ScrollAction::Top:
    case ScrollAction::Bottom:
    case ScrollAction::End:
      return position;
  }
  return position;
}

CScrollableSetupPage::CScrollableSetupPage(QWidget* parent)
    : CSetupPage(parent),
      content_(new QWidget(this)),
      hBar_(new QScrollBar(Qt::Horizontal, this)),
      vBar_(new QScrollBar(Qt::Vertical, this)) {
  content_->setCursor(Qt::OpenHandCursor);
  hBar_->hide();
  vBar_->hide();
  // actionTriggered comes before the bar takes its new value, which lets OnBarAction put the
  // page's own step in place of the bar's. valueChanged covers the changes of value that arrive
  // without an action.
  connect(hBar_, &QScrollBar::actionTriggered, this,
          [this](int action) { OnBarAction(Qt::Horizontal, action); });
  connect(vBar_, &QScrollBar::actionTriggered, this,
          [this](int action) { OnBarAction(Qt::Vertical, action); });
  connect(hBar_, &QScrollBar::valueChanged, this, [this](int v) { ScrollTo(Qt::Horizontal, v); });
  connect(vBar_, &QScrollBar::valueChanged, this, [this](int v) { ScrollTo(Qt::Vertical, v); });
  // Without a focus policy a click would not focus the page, and focusOutEvent could not end a
  // drag.
  setFocusPolicy(Qt::ClickFocus);
}

// The content keeps the size the page had when its controls were made.
void CScrollableSetupPage::OnDialogMade() {
  content_->adjustSize();
  contentSize_ = content_->size();
  // Controls keep their own cursors; only the background shows the hand.
  for (auto* child : content_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->testAttribute(Qt::WA_SetCursor)) child->setCursor(Qt::ArrowCursor);
  }
  UpdateBars();
}

QSize CScrollableSetupPage::ClientSize() const {
  // The bars' own flags: a page that is not shown yet still lays its content out beside them.
  return {width() - (vBar_->isHidden() ? 0 : vBar_->width()),
          height() - (hBar_->isHidden() ? 0 : hBar_->height())};
}

void CScrollableSetupPage::UpdateBars() {
  // A resize can arrive before OnDialogMade, while contentSize_ is still the invalid default
  // QSize.
  if (!contentSize_.isValid()) return;
  // Scroll back to the start first, then size the bars for the new client area.
  ScrollTo(Qt::Horizontal, 0);
  ScrollTo(Qt::Vertical, 0);
  const int barW = vBar_->sizeHint().width(), barH = hBar_->sizeHint().height();
  // Each bar takes room from the other axis, so the vertical need is tested twice. With bars 15
  // thick, content of 500 x 400 in a page of 490 x 410 first needs only the horizontal bar; that
  // leaves a height of 395, so the vertical bar is needed too.
  bool needV = contentSize_.height() > height();
  const bool needH = contentSize_.width() > width() - (needV ? barW : 0);
  needV = contentSize_.height() > height() - (needH ? barH : 0);
  vBar_->setVisible(needV);
  hBar_->setVisible(needH);
  vBar_->setGeometry(width() - barW, 0, barW, height() - (needH ? barH : 0));
  hBar_->setGeometry(0, height() - barH, width() - (needV ? barW : 0), barH);
  vBar_->raise();
  hBar_->raise();
  // Must follow the setVisible calls, because ClientSize subtracts only the bars that are not
  // hidden.
  const QSize client = ClientSize();
  // Both positions are already 0; blocking the signals keeps the range changes from calling
  // ScrollTo.
  QSignalBlocker blockH(hBar_), blockV(vBar_);
  hBar_->setRange(0, std::max(contentSize_.width() - client.width(), 0));
  hBar_->setPageStep(client.width());
  hBar_->setValue(0);
  vBar_->setRange(0, std::max(contentSize_.height() - client.height(), 0));
  vBar_->setPageStep(client.height());
  vBar_->setValue(0);
}

void CScrollableSetupPage::resizeEvent(QResizeEvent* e) {
  CSetupPage::resizeEvent(e);
  UpdateBars();
}

void CScrollableSetupPage::ScrollTo(Qt::Orientation axis, int position) {
  int& current = axis == Qt::Horizontal ? hPos_ : vPos_;
  // This return also ends the round trip when a bar reports a value the page already holds.
  if (position == current) return;
  current = position;
  QScrollBar* bar = axis == Qt::Horizontal ? hBar_ : vBar_;
  if (bar->value() != position) {
    // Blocked so that setValue does not come back here through valueChanged.
    QSignalBlocker block(bar);
    bar->setValue(position);
  }
  content_->move(-hPos_, -vPos_);
}

void CScrollableSetupPage::Scroll(Qt::Orientation axis, ScrollAction action, int thumb) {
  const QSize client = ClientSize();
  const bool horizontal = axis == Qt::Horizontal;
  const int content = horizontal ? contentSize_.width() : contentSize_.height();
  const int position = horizontal ? hPos_ : vPos_;
  ScrollTo(axis, NextScrollPosition(position, content,
                                    horizontal ? client.width() : client.height(), action, thumb));
}

void CScrollableSetupPage::OnBarAction(Qt::Orientation axis, int action) {
  QScrollBar* bar = axis == Qt::Horizontal ? hBar_ : vBar_;
  // An action without a case below keeps End, which leaves the position unchanged.
  ScrollAction a = ScrollAction::End;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      a = ScrollAction::LineBack;
      break;
    case QAbstractSlider::SliderSingleStepAdd:
      a = ScrollAction::LineForward;
      break;
    case QAbstractSlider::SliderPageStepSub:
      a = ScrollAction::PageBack;
      break;
    case QAbstractSlider::SliderPageStepAdd:
      a = ScrollAction::PageForward;
      break;
    case QAbstractSlider::SliderMove:
      a = ScrollAction::Thumb;
      break;
    case QAbstractSlider::SliderToMinimum:
      a = ScrollAction::Top;
      break;
    case QAbstractSlider::SliderToMaximum:
      a = ScrollAction::Bottom;
      break;
    default:
      break;
  }
  // During actionTriggered the slider position already holds the action's target while value() is
  // still the old one. It is read before Scroll, which may overwrite it.
  const int thumb = bar->sliderPosition();
  Scroll(axis, a, thumb);
  // The bar applies the position set here instead of its own step.
  bar->setSliderPosition(axis == Qt::Horizontal ? hPos_ : vPos_);
}

void CScrollableSetupPage::wheelEvent(QWheelEvent* e) {
  // Only the sign of the delta counts: a delta of 30 and one of 120 both move one line. The event
  // is accepted even at the end of the range, so it does not pass on to a parent.
  const int dy = e->angleDelta().y();
  if (dy != 0) Scroll(Qt::Vertical, dy > 0 ? ScrollAction::LineBack : ScrollAction::LineForward);
  e->accept();
}

void CScrollableSetupPage::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return CSetupPage::mousePressEvent(e);
  dragging_ = true;
  dragStart_ = e->globalPosition().toPoint();
  // The drag keeps its starting scroll position and each move is measured from it, so clamped
  // moves do not add up to an error.
  dragStartPos_ = {hPos_, vPos_};
  content_->setCursor(Qt::ClosedHandCursor);
  // The grab keeps moves and the release coming when the pointer leaves the page; EndDrag must
  // give it back.
  grabMouse();
  e->accept();
}

void CScrollableSetupPage::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return CSetupPage::mouseMoveEvent(e);
  const QPoint moved = e->globalPosition().toPoint() - dragStart_;
  const QSize client = ClientSize();
  // An axis without a visible bar does not follow the drag. On the others the content follows the
  // pointer: from position 100, a move of 30 to the right gives 70.
  if (hBar_->isVisible()) {
    const int extent = std::max(contentSize_.width() - client.width(), 0);
    ScrollTo(Qt::Horizontal, std::clamp(dragStartPos_.x() - moved.x(), 0, extent));
  }
  if (vBar_->isVisible()) {
    const int extent = std::max(contentSize_.height() - client.height(), 0);
    ScrollTo(Qt::Vertical, std::clamp(dragStartPos_.y() - moved.y(), 0, extent));
  }
  e->accept();
}

void CScrollableSetupPage::mouseReleaseEvent(QMouseEvent* e) {
  // Releasing another button does not end the drag.
  if (dragging_ && e->button() == Qt::LeftButton) return EndDrag();
  CSetupPage::mouseReleaseEvent(e);
}

void CScrollableSetupPage::focusOutEvent(QFocusEvent* e) {
  // The page may not see the release once it has lost the focus, so the grab is given up here.
  EndDrag();
  CSetupPage::focusOutEvent(e);
}

void CScrollableSetupPage::EndDrag() {
  // Both the release and the focus loss call this, so a call without a drag must leave the mouse
  // grab and the cursor alone.
  if (!dragging_) return;
  dragging_ = false;
  releaseMouse();
  content_->setCursor(Qt::OpenHandCursor);
}

}  // namespace ostrimo::ui
