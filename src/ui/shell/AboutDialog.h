#pragma once
// Help > About: the program's picture, name and version. GUI thread.

#include <QDialog>

namespace ostrimo::ui {

class AboutDialog : public QDialog {
  Q_OBJECT
 public:
  explicit AboutDialog(QWidget* parent = nullptr);
};

// The program's picture (our own artwork), also the main frame's icon.
QPixmap ProgramPicture(int size);

}  // namespace ostrimo::ui
