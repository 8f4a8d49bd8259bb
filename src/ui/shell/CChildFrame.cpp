// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/CChildFrame.h"

#include <QCloseEvent>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <string>

#include "platform/MessageCatalogue.h"
#include "ui/controls/ControlId.h"
#include "ui/pages/PageIds.h"
#include "ui/shell/WindowPlacement.h"

namespace ostrimo::ui {

using namespace platform;

namespace {
// Below the title bar's own height, as the sub-window draws it.
constexpr int kTitleBarBorder = 4;
}  // namespace

CChildFrame::CChildFrame(QWidget* view, QWidget* parent) : QMdiSubWindow(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWidget(view);
}

bool CChildFrame::event(QEvent* e) {
  if (e->type() < QEvent::User) return QMdiSubWindow::event(e);
  auto* m = dynamic_cast<MessageEvent*>(e);
  if (!m) return QMdiSubWindow::event(e);
  const auto type = m->type();
  if (type == UWM_GATHER_CONFIG) {
    BroadcastDeep(this, type, m->wParam, m->lParam);
    if (auto* c = reinterpret_cast<config::SensorConfiguration*>(m->wParam))
      GatherPlacements(c->windowParameters);
    return true;
  }
  if (type == UWM_SCATTER_CONFIG) {
    BroadcastDeep(this, type, m->wParam, m->lParam);
    BroadcastDeep(this, UWM_SCATTER_COMPLETE, 0, 0);
    if (auto* c = reinterpret_cast<const config::SensorConfiguration*>(m->wParam))
      ApplyPlacements(c->windowParameters);
    return true;
  }
  return QMdiSubWindow::event(e);
}

void CChildFrame::closeEvent(QCloseEvent* e) {
  // 3 stays when no view answers, which keeps the window open.
  int answer = 3;
  SendMessage(View(), UWM_QUERY_SHUTDOWN, reinterpret_cast<WParam>(&answer));
  if (answer != 1) {
    e->ignore();
    return;
  }
  QMdiSubWindow::closeEvent(e);
  emit Closing();
}

// ---- placement ----

void CChildFrame::moveEvent(QMoveEvent* e) {
  QMdiSubWindow::moveEvent(e);
  RememberNormalGeometry();
}

void CChildFrame::resizeEvent(QResizeEvent* e) {
  QMdiSubWindow::resizeEvent(e);
  RememberNormalGeometry();
}

// A maximised or minimised frame has the geometry of that state only; the one it returns to is
// the last it had in neither.
void CChildFrame::RememberNormalGeometry() {
  if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))) normal_ = geometry();
}

QSize CChildFrame::UsableSize() const {
  const QSize view = View() ? View()->minimumSizeHint() : QSize(0, 0);
  // The title bar and the frame round the view, as a window shown normally has them; a
  // maximised one has none, so its own minimum size says less.
  QStyleOptionTitleBar title;
  title.initFrom(this);
  title.titleBarFlags = windowFlags();
  const int bar = style()->pixelMetric(QStyle::PM_TitleBarHeight, &title, this) + kTitleBarBorder;
  const int frame = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
  return view.expandedTo(QSize(0, 0)) + QSize(2 * frame, bar + frame);
}

QRect CChildFrame::NormalGeometry() const {
  return normal_.isNull() ? geometry() : normal_;
}

void CChildFrame::GatherPlacements(config::WindowParameters& out) const {
  out.Present = 1;
  Qt::WindowStates state = windowState();
  if (restoreState_) {
    if (const auto restored = restoreState_()) state = *restored;
  }
  out.Frame = PlacementRecord(NormalGeometry(), state, pos());
  // The container's rectangle in the view, kept in the file but never placed from it.
  if (const QWidget* setup = FindById<QWidget>(View(), page::kContainerId)) {
    out.Setup = PlacementRecord(setup->geometry(), Qt::WindowNoState);
    out.Setup.showCmd = setup->isHidden() ? kShowHide : kShowNormal;
  } else {
    out.Setup = {};
  }
  out.Main = MainFramePlacement(*window());
}

void CChildFrame::ApplyPlacements(const config::WindowParameters& in) {
  if (!in.Present || !(in.Main.ReadFromFile || in.Frame.ReadFromFile)) return;
  QWidget* top = window();
  if (top != this && !top->isVisible()) {
    // Before the main frame shows, neither its frame's size nor the room of the area that holds
    // this frame is known.
    if (!pending_) top->installEventFilter(this);
    pending_ = in;
    return;
  }
  pending_.reset();
  // The main frame first: its size decides the room the frame is placed in.
  if (in.Main.ReadFromFile && top != this) PlaceMainFrame(*top, in.Main);
  if (in.Frame.ReadFromFile) PlaceFrame(in.Frame);
}

void CChildFrame::PlaceFrame(const config::WindowPlacementRecord& r) {
  const bool maximised = ShowsMaximized(r);
  // A rectangle too small to show a graph in (files of earlier versions kept a small default
  // one) is not placed: the window stays where it opened, unless the file maximises it.
  const QRect normal = NormalRect(r);
  const QSize usable = UsableSize();
  const bool fits =
      !normal.isNull() && normal.width() >= usable.width() && normal.height() >= usable.height();
  if (!fits && !maximised) return;
  // While the view holds the window maximised for its setup pages, the file's state is the one
  // the window takes when they are hidden, and the window stays maximised until then.
  const bool held = replaceRestoreState_ &&
                    replaceRestoreState_(maximised ? Qt::WindowMaximized : Qt::WindowNoState);
  if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) showNormal();
  if (fits) {
    const QWidget* area = parentWidget();
    setGeometry(area && window() != this ? ClampedInto(normal, area->rect()) : normal);
  }
  if (maximised || held) showMaximized();
}

bool CChildFrame::eventFilter(QObject* watched, QEvent* e) {
  if (watched == window() && e->type() == QEvent::Show && pending_) {
    watched->removeEventFilter(this);
    // Once the main frame has laid out its area.
    QTimer::singleShot(0, this, [this] {
      if (pending_) ApplyPlacements(*pending_);
    });
  }
  return QMdiSubWindow::eventFilter(watched, e);
}

}  // namespace ostrimo::ui
