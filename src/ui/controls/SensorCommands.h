// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands of one sensor window (CommandIds.h) as the main frame's menus and toolbar reach
// them: carried out, asked whether they can run now and whether their item shows a check mark.
// CommandStateChanged tells when any of those answers may have changed, so the menus follow the
// sensor without asking it over and over. Found as a direct child of the sensor window's view.
// GUI thread.

#include <QObject>

class QWidget;

namespace ostrimo::ui {

class SensorCommands : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  virtual void Command(int id) = 0;
  virtual bool CommandEnabled(int id) const = 0;
  virtual bool CommandChecked(int id) const = 0;
  // Tells the menus to ask again.
  void StateChanged() { emit CommandStateChanged(); }

 signals:
  void CommandStateChanged();
};

// The commands of the sensor window whose view that is, or null.
SensorCommands* SensorCommandsOf(const QWidget* view);

}  // namespace ostrimo::ui
