#pragma once
// The frame of one sensor window inside the main frame: the hub between the setup pages and
// the sensor view. It relays the pages' requests to the view, broadcasts gathers and scatters
// to the whole window, and closes only when the view agrees. GUI thread.

#include <QMdiSubWindow>

#include "ui/controls/SensorFrame.h"

namespace ostrimo::ui {

class CChildFrame : public QMdiSubWindow, public SensorFrame {
  Q_OBJECT
 public:
  // The view becomes the frame's only child window.
  explicit CChildFrame(QWidget* view, QWidget* parent = nullptr);
  QWidget* View() const { return widget(); }

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
};

}  // namespace ostrimo::ui
