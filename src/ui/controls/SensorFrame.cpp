// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/SensorFrame.h"

namespace ostrimo::ui {

// Both lookups climb the parent chain from the given object to the nearest match; dynamic_cast is
// needed because neither interface derives from QObject.
QWidget* SensorFrameOf(QObject* window) {
  for (QObject* o = window; o; o = o->parent()) {
    if (dynamic_cast<SensorFrame*>(o)) return qobject_cast<QWidget*>(o);
  }
  return nullptr;
}

SensorHub* SensorHubOf(QObject* window) {
  for (QObject* o = window; o; o = o->parent()) {
    if (auto* hub = dynamic_cast<SensorHub*>(o)) return hub;
  }
  return nullptr;
}

}  // namespace ostrimo::ui
