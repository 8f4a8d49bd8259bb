// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/ControlId.h"

#include <QCoreApplication>

namespace ostrimo::ui {

bool SendToOwner(const QWidget* control, QEvent::Type type, platform::WParam w, platform::LParam l,
                 platform::LResult* result) {
  for (QObject* owner = control ? control->parent() : nullptr; owner; owner = owner->parent()) {
    platform::MessageEvent event(type, w, l);
    event.setAccepted(false);  // every object takes custom events; the owner accepts them
    QCoreApplication::sendEvent(owner, &event);
    if (event.isAccepted()) {
      if (result) *result = event.result;
      return true;
    }
  }
  if (result) *result = 0;
  return false;
}

}  // namespace ostrimo::ui
