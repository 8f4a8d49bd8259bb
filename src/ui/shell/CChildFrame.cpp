#include "ui/shell/CChildFrame.h"

#include <QCloseEvent>
#include <string>

#include "platform/MessageCatalogue.h"

namespace ostrimo::ui {

using namespace platform;

CChildFrame::CChildFrame(QWidget* view, QWidget* parent) : QMdiSubWindow(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWidget(view);
}

bool CChildFrame::event(QEvent* e) {
  if (e->type() < QEvent::User) return QMdiSubWindow::event(e);
  auto* m = dynamic_cast<MessageEvent*>(e);
  if (!m) return QMdiSubWindow::event(e);
  const auto type = m->type();
  // Requests of the pages that the view carries out.
  for (QEvent::Type relayed : {UWM_RESTART_SCAN, UWM_RESTART_COMMUNICATIONS, UWM_FORCE_START_SCAN,
                               UWM_SETPLOT, UWM_UPDATE_FILAMENT_BUDDY, UWM_UPDATE_LOGGING_BUDDY}) {
    if (type == relayed) {
      SendMessage(View(), type, m->wParam, m->lParam);
      return true;
    }
  }
  if (type == UWM_NEW_CONFIGURATION || type == UWM_ELEC_ENERGY_WARNING) {
    SendMessage(View(), type, m->wParam, 0);
    return true;
  }
  if (type == UWM_SET_CAPTION) {
    if (auto* caption = reinterpret_cast<const std::string*>(m->wParam)) {
      setWindowTitle(QString::fromStdString(*caption));
    }
    SendMessage(View(), type, m->wParam, 0);
    return true;
  }
  if (type == UWM_GATHER_CONFIG) {
    BroadcastDeep(this, type, m->wParam, m->lParam);
    return true;
  }
  if (type == UWM_SCATTER_CONFIG) {
    BroadcastDeep(this, type, m->wParam, m->lParam);
    BroadcastDeep(this, UWM_SCATTER_COMPLETE, 0, 0);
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
}

}  // namespace ostrimo::ui
