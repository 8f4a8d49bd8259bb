// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Help > About: the program's picture, name and version. GUI thread.

#include <QDialog>
#include <QIcon>

namespace ostrimo::ui {

class AboutDialog : public QDialog {
  Q_OBJECT
 public:
  explicit AboutDialog(QWidget* parent = nullptr);
};

// The program's picture (our own artwork), also the main frame's icon.
QPixmap ProgramPicture(int size);
// The picture at the sizes title bars, task bars and window lists ask for: the icon of every
// window of the program.
QIcon ProgramIcon();

}  // namespace ostrimo::ui
