// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/CSetupPages.h"

#include <QTabBar>

#include "platform/MessageCatalogue.h"
#include "ui/controls/ControlId.h"
#include "ui/pages/CSetupPage.h"
#include "ui/pages/MarkImages.h"
#include "ui/pages/PageIds.h"

namespace ostrimo::ui {

using namespace platform;

// Keeps a mark image for each tab and passes messages among the pages it holds. CTabView's hooks
// reach the pages from here: a new page gets its id and an image slot, and a user's tab changes
// are forwarded to the page concerned. Messages arrive in event(), which either turns one into a
// tab icon through SetMark or rebroadcasts it from this view.
CSetupPages::CSetupPages(QWidget* parent) : CTabView(parent) {
  SetId(this, page::kContainerId);
  TabBar()->setIconSize(QSize(16, 16));
}

int CSetupPages::OnPageAdded(int index, int userValue) {
  PageAt(index)->SetPageId(userValue);
  // The new slot holds -1, no image yet; earlier slots keep theirs.
  images_.resize(static_cast<size_t>(PageCount()), -1);
  return 1;
}

void CSetupPages::OnPageSelected(int index, int) {
  PageAt(index)->OnPageSelected();
}

void CSetupPages::OnPageDeselecting(int index, int) {
  PageAt(index)->OnPageDeselecting();
}

int CSetupPages::TabImage(int index) const {
  return index >= 0 && index < static_cast<int>(images_.size())
             ? images_[static_cast<size_t>(index)]
             : -1;
}

void CSetupPages::SetMark(const QObject* page, int mark) {
  const int index = IndexOf(page);
  if (index < 0) return;  // not one of the pages
  const int image = mark == 0 ? kImageEmpty : mark == 1 ? kImageTick : kImageFrown;
  // This covers a mark that arrives before OnPageAdded has made the slot, for instance while
  // SetPageId runs, since AddPage lists the page first.
  images_.resize(static_cast<size_t>(PageCount()), -1);
  images_[static_cast<size_t>(index)] = image;
  TabBar()->setTabIcon(index, MarkImages()[static_cast<size_t>(image)]);
}

bool CSetupPages::event(QEvent* e) {
  if (e->type() < QEvent::User) return CTabView::event(e);
  if (auto* m = AsMessage(e, UWM_CHANGE_MODIFIED_MARK_FLAG)) {
    // lParam carries the page's address, which is only compared with the tabs' pages and never
    // dereferenced.
    SetMark(reinterpret_cast<const QObject*>(m->lParam), static_cast<int>(m->wParam));
    return true;
  }
  if (auto* m = AsMessage(e, UWM_CHANGE_APPLIED)) {
    BroadcastDeep(this, UWM_CHANGE_APPLIED, m->wParam, m->lParam);
    return true;
  }
  if (auto* m = AsMessage(e, UWM_GET_PIRANI)) {
    BroadcastShallow(this, UWM_GET_PIRANI, m->wParam, m->lParam);
    return true;
  }
  if (AsMessage(e, UWM_CLEAR_MODIFIED)) {
    BroadcastShallow(this, UWM_CLEAR_MODIFIED, 0, 0);
    return true;
  }
  return CTabView::event(e);
}

}  // namespace ostrimo::ui
