// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The in-place editors of the mass table grid: Return reports to the parent (UWM_VK_RETURN) and
// gives the focus back, Escape empties and hides the editor. The numeric variant also filters
// and colours like a ValidatingEdit. GUI thread.

#include <QLineEdit>

#include "ui/controls/ValidatingEdit.h"

namespace ostrimo::ui {

class CReturnEdit : public QLineEdit {
  Q_OBJECT
 public:
  using QLineEdit::QLineEdit;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

class CNumericReturnEdit : public ValidatingEdit {
  Q_OBJECT
 public:
  using ValidatingEdit::ValidatingEdit;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

// Return and Escape handling shared by both; true when the key was taken.
bool HandleReturnKeys(QLineEdit* edit, QKeyEvent* e);

}  // namespace ostrimo::ui
