// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/SensorCommands.h"

#include <QWidget>

namespace ostrimo::ui {

// Looks by type alone among the view's direct children; a null view gives null.
SensorCommands* SensorCommandsOf(const QWidget* view) {
  return view ? view->findChild<SensorCommands*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace ostrimo::ui
