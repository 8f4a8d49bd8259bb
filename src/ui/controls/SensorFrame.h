// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frame of one sensor window, as the windows inside it see it: the hub they send their
// requests to. Pages and the view find their frame through SensorFrameOf and talk to it by
// messages only, so they need not know the frame's class. GUI thread.

#include <QWidget>

namespace ostrimo::ui {

// Implemented by the frame of a sensor window, next to its QWidget base.
class SensorFrame {
 public:
  virtual ~SensorFrame() = default;
};

// The frame that contains window (window itself when it is one), or null.
QWidget* SensorFrameOf(QObject* window);

}  // namespace ostrimo::ui
