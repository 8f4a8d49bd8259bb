// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/ValidityLabel.h"

namespace ostrimo::ui {

// Sets up the red and yellow line that starts hidden; each SetMessage call then replaces the text
// and derives the visibility from whether it is empty.
ValidityLabel::ValidityLabel(QWidget* parent) : QLabel(parent) {
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(255, 0, 0));
  p.setColor(QPalette::WindowText, QColor(255, 255, 0));
  setPalette(p);
  setAutoFillBackground(true);
  setWordWrap(true);
  hide();
}

void ValidityLabel::SetMessage(const QString& text) {
  setText(text);
  setVisible(!text.isEmpty());
}

}  // namespace ostrimo::ui
