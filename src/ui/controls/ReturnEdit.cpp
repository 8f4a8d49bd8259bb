// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/ReturnEdit.h"

#include <QKeyEvent>

#include "platform/MessageCatalogue.h"
#include "ui/controls/ControlId.h"

namespace ostrimo::ui {

// Both editors offer a key to HandleReturnKeys first and pass it to their base class only when it
// was not taken. Return and Enter send the edit's id and handle to the parent before the focus
// moves there, and the text stays in the edit.
bool HandleReturnKeys(QLineEdit* edit, QKeyEvent* e) {
  QWidget* parent = edit->parentWidget();
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    platform::SendMessage(parent, platform::UWM_VK_RETURN,
                          static_cast<platform::WParam>(IdOf(edit)), HandleOf(edit));
    if (parent) parent->setFocus();
    return true;
  }
  if (e->key() == Qt::Key_Escape) {
    edit->clear();
    edit->hide();
    if (parent) parent->setFocus();
    return true;
  }
  return false;
}

void CReturnEdit::keyPressEvent(QKeyEvent* e) {
  if (!HandleReturnKeys(this, e)) QLineEdit::keyPressEvent(e);
}

void CNumericReturnEdit::keyPressEvent(QKeyEvent* e) {
  if (!HandleReturnKeys(this, e)) ValidatingEdit::keyPressEvent(e);
}

}  // namespace ostrimo::ui
