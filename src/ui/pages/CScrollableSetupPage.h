// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A setup page whose controls sit on a content area of fixed size (the size the page had when
// it was made) that scrolls inside the page: scroll bars with line and page steps, the mouse
// wheel, and dragging the background with the hand cursor. GUI thread.

#include <QPoint>
#include <QSize>

#include "ui/pages/CSetupPage.h"

class QScrollBar;

namespace ostrimo::ui {

enum class ScrollAction { LineBack, LineForward, PageBack, PageForward, Thumb, Top, Bottom, End };

// The position after a scroll action on one axis. The extent R is content - client (negative
// when the content is smaller); line step max(R / 20, 5), page step max(R / 10, 5).
int NextScrollPosition(int position, int content, int client, ScrollAction action, int thumb = 0);

class CScrollableSetupPage : public CSetupPage {
  Q_OBJECT
 public:
  explicit CScrollableSetupPage(QWidget* parent = nullptr);

  // The area the page's controls are made on.
  QWidget* Content() const { return content_; }
  QSize ContentSize() const { return contentSize_; }
  QPoint ScrollPosition() const { return {hPos_, vPos_}; }
  QSize ClientSize() const;
  // One scroll action on the vertical or horizontal axis.
  void Scroll(Qt::Orientation axis, ScrollAction action, int thumb = 0);

 protected:
  void OnDialogMade() override;
  void resizeEvent(QResizeEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void ScrollTo(Qt::Orientation axis, int position);
  void UpdateBars();
  void EndDrag();
  void OnBarAction(Qt::Orientation axis, int action);

  QWidget* content_;
  QScrollBar* hBar_;
  QScrollBar* vBar_;
  QSize contentSize_;
  int hPos_ = 0, vPos_ = 0;
  bool dragging_ = false;
  QPoint dragStart_;
  QPoint dragStartPos_;
};

}  // namespace ostrimo::ui
