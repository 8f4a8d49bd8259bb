// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/CTabView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTabBar>
#include <algorithm>
#include <climits>

#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "ui/pages/CSetupPage.h"

namespace ostrimo::ui {

using namespace platform;

namespace {
// Keeps a tab bar and a list of pages in step, so that one index serves both, with current_ naming
// the shown page. A click reaches OnTabChanged through the bar's signal and runs the deselecting
// and selected hooks around the switch; SelectPage switches with selecting_ set, so those hooks
// stay silent. Each tab remembers a widget to focus when its page is shown. Resizing lays out bar,
// band and current page, then tells the parent, which also supplies the width limits during a
// drag.
constexpr int kInset = 4;  // pages sit 4 pixels inside the client area; the left band sizes
}

// The 4-pixel band along the left edge: shows the resize cursor and drags the edge.
class CTabView::SizingBorder : public QWidget {
 public:
  explicit SizingBorder(CTabView* view) : QWidget(view), view_(view) {
    setCursor(Qt::SplitHCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) pressX_ = e->globalPosition().toPoint().x();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!(e->buttons() & Qt::LeftButton)) return;
    // Global coordinates are needed because the band moves with the edge it drags. Each step
    // counts from the last one: going from 500 to 490 gives 10, and the view grows by 10 pixels to
    // the left if its limits allow.
    const int x = e->globalPosition().toPoint().x();
    view_->BorderDragged(pressX_ - x);
    pressX_ = x;
  }

 private:
  CTabView* view_;
  int pressX_ = 0;
};

CTabView::CTabView(QWidget* parent)
    : QWidget(parent), bar_(new QTabBar(this)), border_(new SizingBorder(this)) {
  bar_->setExpanding(false);
  bar_->setUsesScrollButtons(true);
  bar_->setDrawBase(true);
  connect(bar_, &QTabBar::currentChanged, this, [this](int index) { OnTabChanged(index); });
  setFocusPolicy(Qt::StrongFocus);
}

CTabView::~CTabView() {
  RemoveAllPages();
}

void CTabView::RemoveAllPages() {
  // The hooks run for every page before the first is deleted, so indexes and pages are still valid
  // inside them.
  for (int i = PageCount() - 1; i >= 0; --i)
    OnPageRemoving(i, tabs_[static_cast<size_t>(i)].userValue);
  for (auto& tab : tabs_) delete tab.page;
  tabs_.clear();
  current_ = -1;
}

int CTabView::AddPage(int titleId, int userValue, int templateId, const PageFactory& factory) {
  const int index = PageCount();
  selecting_ = true;
  bar_->addTab(QString::fromUtf8(StringOrEmpty(titleId)));
  selecting_ = false;
  std::unique_ptr<CSetupPage> page = factory ? factory() : nullptr;
  if (!page || !page->Create(this, templateId)) {
    selecting_ = true;
    // Without this the bar would have one tab more than tabs_, and later indexes would no longer
    // match. The page, if one was made, is deleted by its unique_ptr.
    bar_->removeTab(index);
    selecting_ = false;
    return -1;
  }
  CSetupPage* p = page.release();  // owned by this view from here on
  if (!PageRect().isEmpty()) p->setGeometry(PageRect());
  tabs_.push_back({p, nullptr, userValue});
  QWidget* focus = QApplication::focusWidget();
  // A hook that returns 0 leaves the tab with the widget that had the focus before the call;
  // otherwise the tab gets the first child that accepts focus, or the page itself when none does.
  if (OnPageAdded(index, userValue)) {
    const auto children = p->findChildren<QWidget*>();
    auto first = std::find_if(children.begin(), children.end(),
                              [](QWidget* w) { return w->focusPolicy() != Qt::NoFocus; });
    focus = first != children.end() ? *first : p;
  }
  tabs_.back().focus = focus;
  if (index == 0) {
    current_ = 0;
    p->show();
  } else {
    p->hide();
  }
  return index;
}

bool CTabView::SelectPage(int index) {
  if (index < 0 || index >= PageCount()) return false;
  const bool keepShown = firstSelection_ && index == 0;
  firstSelection_ = false;
  if (!keepShown && current_ >= 0 && current_ != index)
    tabs_[static_cast<size_t>(current_)].page->hide();
  selecting_ = true;
  bar_->setCurrentIndex(index);
  selecting_ = false;
  current_ = index;
  ShowCurrent();
  return true;
}

void CTabView::SelectPageById(int pageId, int controlId) {
  for (int i = 0; i < PageCount(); ++i) {
    if (tabs_[static_cast<size_t>(i)].userValue != pageId) continue;
    SelectPage(i);
    // The page is selected first, because ShowCurrent moves the focus and would otherwise undo the
    // choice of control.
    if (controlId != 0) {
      SendMessage(tabs_[static_cast<size_t>(i)].page, UWM_SELECT_CONTROL,
                  static_cast<WParam>(controlId));
    }
    return;
  }
}

void CTabView::OnTabChanged(int index) {
  if (selecting_ || index < 0 || index >= PageCount() || index == current_) return;
  firstSelection_ = false;
  if (current_ >= 0) {
    // The hook runs while the old page is not yet hidden and current_ still names it.
    OnPageDeselecting(current_, tabs_[static_cast<size_t>(current_)].userValue);
    tabs_[static_cast<size_t>(current_)].page->hide();
  }
  current_ = index;
  ShowCurrent();
  OnPageSelected(index, tabs_[static_cast<size_t>(index)].userValue);
}

void CTabView::ShowCurrent() {
  if (current_ < 0) return;
  Tab& tab = tabs_[static_cast<size_t>(current_)];
  if (tab.focus) tab.focus->setFocus();
  if (!PageRect().isEmpty()) tab.page->setGeometry(PageRect());
  tab.page->show();
}

CSetupPage* CTabView::PageAt(int index) const {
  return index >= 0 && index < PageCount() ? tabs_[static_cast<size_t>(index)].page : nullptr;
}

int CTabView::UserValue(int index) const {
  return index >= 0 && index < PageCount() ? tabs_[static_cast<size_t>(index)].userValue : 0;
}

void CTabView::SetUserValue(int index, int value) {
  if (index >= 0 && index < PageCount()) tabs_[static_cast<size_t>(index)].userValue = value;
}

QString CTabView::Title(int index) const {
  return bar_->tabText(index);
}

void CTabView::SetTitle(int index, const QString& title) {
  bar_->setTabText(index, title);
  update();
}

int CTabView::IndexOf(const QObject* page) const {
  for (int i = 0; i < PageCount(); ++i) {
    if (tabs_[static_cast<size_t>(i)].page == page) return i;
  }
  return -1;
}

QRect CTabView::PageRect() const {
  QRect r = rect().adjusted(kInset, kInset, -kInset, -kInset);
  // setTop keeps the bottom edge, so the height shrinks: a 300 by 200 view with a 24-pixel bar
  // leaves 292 by 168 pixels from (4, 28).
  r.setTop(r.top() + bar_->height());
  return r;
}

void CTabView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The bar goes first because PageRect subtracts its height. Hidden pages are left alone here and
  // placed by ShowCurrent.
  bar_->setGeometry(kInset, 0, std::max(width() - kInset, 0), bar_->sizeHint().height());
  border_->setGeometry(0, 0, kInset, height());
  border_->raise();
  if (current_ >= 0 && !PageRect().isEmpty()) {
    tabs_[static_cast<size_t>(current_)].page->setGeometry(PageRect());
  }
  SendMessage(parentWidget(), UWM_TAB_RESIZING, static_cast<WParam>(width()),
              static_cast<LParam>(height()));
}

void CTabView::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  if (current_ >= 0 && tabs_[static_cast<size_t>(current_)].focus) {
    tabs_[static_cast<size_t>(current_)].focus->setFocus();
  }
}

void CTabView::BorderDragged(int dx) {
  if (dx == 0) return;
  // The parent can write its limits through the pointers sent below; these values stand when it
  // does not.
  int minWidth = minimumWidth(), maxWidth = INT_MAX;
  SendMessage(parentWidget(), UWM_GET_MIN_SETUP_SIZE, reinterpret_cast<WParam>(&minWidth));
  SendMessage(parentWidget(), UWM_GET_MAX_SETUP_SIZE, reinterpret_cast<WParam>(&maxWidth));
  // std::clamp needs its bounds in order, so a maximum below the minimum counts as the minimum.
  // With x 500 and width 300, a dx of 10 gives w 310 and a new x of 799 + 1 - 310 = 490.
  const int w = std::clamp(width() + dx, minWidth, std::max(minWidth, maxWidth));
  if (w == width()) return;
  // The right edge stays; the left edge follows the mouse.
  setGeometry(geometry().right() + 1 - w, y(), w, height());
}

}  // namespace ostrimo::ui
