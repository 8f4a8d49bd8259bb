// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Control ids live on as object names, so pages, tests and the message routing can find a
// control by the number its dialog gave it. GUI thread.

#include <QObject>
#include <QString>
#include <QWidget>

#include "platform/Messages.h"

namespace ostrimo::ui {

inline void SetId(QObject* object, int id) {
  object->setObjectName(QString::number(id));
}

// The id of a control, or 0 when its name is not a number.
inline int IdOf(const QObject* object) {
  bool ok = false;
  const int id = object->objectName().toInt(&ok);
  return ok ? id : 0;
}

// The first descendant of root of type T with that id, or null.
template <class T = QWidget>
T* FindById(const QObject* root, int id) {
  return root ? root->findChild<T*>(QString::number(id)) : nullptr;
}

// Sends a message to the control's owner: the nearest ancestor that accepts it (a control may
// sit inside a group box or a scrolled area of its page; pages accept the messages they
// handle). Returns false when none accepted it; *result is then 0.
bool SendToOwner(const QWidget* control, QEvent::Type type, platform::WParam w, platform::LParam l,
                 platform::LResult* result = nullptr);

// The window a control or page belongs to, encoded as a message parameter.
inline platform::LParam HandleOf(const QObject* object) {
  return reinterpret_cast<platform::LParam>(object);
}

}  // namespace ostrimo::ui
