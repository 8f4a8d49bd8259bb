// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A page's validity line: hidden while empty, otherwise yellow text on red. GUI thread.

#include <QLabel>

namespace ostrimo::ui {

class ValidityLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ValidityLabel(QWidget* parent = nullptr);
  // Shows the text, or hides the label for an empty one.
  void SetMessage(const QString& text);
};

}  // namespace ostrimo::ui
