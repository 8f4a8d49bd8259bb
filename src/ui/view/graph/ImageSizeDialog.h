// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Asks the size of a picture to export: 1920 x 1080, 1280 x 720, the graph's size on screen or
// a size of the user's own. The last choice is remembered in the settings store and offered
// first next time. GUI thread.

#include <QDialog>
#include <QSize>
#include <QString>
#include <optional>

class QComboBox;
class QSpinBox;

namespace ostrimo::ui::graph {

class ImageSizeDialog : public QDialog {
  Q_OBJECT
 public:
  enum Choice { kFullHd = 0, kHd = 1, kOnScreen = 2, kCustom = 3 };
  ImageSizeDialog(QSize onScreen, QWidget* parent = nullptr);

  void Choose(int choice);
  int Chosen() const;
  void SetCustom(QSize size);
  QSize Size() const;
  // Keeps the choice for the next export (done on accept).
  void Remember() const;

  void accept() override;

 private:
  void Follow();

  QSize onScreen_;
  QComboBox* presets_;
  QSpinBox* width_;
  QSpinBox* height_;
};

// The dialog, run: the size chosen, or nullopt when cancelled.
std::optional<QSize> AskImageSize(QWidget* parent, QSize onScreen);

// Pictures made of pixels (.png, .jpg, .jpeg, .bmp) have a size to choose; vectors do not.
bool IsRasterSuffix(const QString& suffix);

}  // namespace ostrimo::ui::graph
