// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QPointer>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ostrimo::platform {

// Maps registration strings to Qt event types and delivers messages either through Qt's event
// queue or by a direct call. The map lives for the whole process, and its mutex covers lookup and
// insertion together, so two threads registering one string cannot get different types. Both
// broadcasts list their targets first, then send to them one by one.
QEvent::Type RegisterMessage(std::string_view registration) {
  static std::mutex mutex;
  static std::map<std::string, QEvent::Type, std::less<>> registry;
  std::lock_guard lock(mutex);
  if (auto it = registry.find(registration); it != registry.end()) return it->second;
  auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  registry.emplace(std::string(registration), type);
  return type;
}

void PostMessage(QObject* receiver, QEvent::Type type, WParam w, LParam l,
                 std::unique_ptr<OwnedPayload> owned) {
  if (!receiver) return;  // the payload is freed here
  // Qt's queue owns the event from here and deletes it after delivery, along with a payload nobody
  // took.
  QCoreApplication::postEvent(receiver, new MessageEvent(type, w, l, std::move(owned)));
}

LResult SendMessage(QObject* receiver, QEvent::Type type, WParam w, LParam l) {
  if (!receiver) return 0;
  // The event can live on the stack because sendEvent returns only after the receiver has handled
  // it.
  MessageEvent event(type, w, l);
  QCoreApplication::sendEvent(receiver, &event);
  return event.result;
}

namespace {
// Receivers may create or destroy objects while handling a broadcast; guard each one.
void SendToAll(const std::vector<QPointer<QObject>>& targets, QEvent::Type type, WParam w,
               LParam l) {
  for (const auto& target : targets) {
    if (target) SendMessage(target.data(), type, w, l);
  }
}
}  // namespace

void BroadcastDeep(QObject* root, QEvent::Type type, WParam w, LParam l) {
  if (!root) return;
  // This snapshot keeps the loop independent of the object tree; a QPointer turns null when its
  // object is destroyed.
  std::vector<QPointer<QObject>> targets;
  for (QObject* child : root->findChildren<QObject*>(Qt::FindChildrenRecursively))
    targets.emplace_back(child);
  SendToAll(targets, type, w, l);
}

void BroadcastShallow(QObject* root, QEvent::Type type, WParam w, LParam l) {
  if (!root) return;
  std::vector<QPointer<QObject>> targets;
  for (QObject* child : root->children()) targets.emplace_back(child);
  SendToAll(targets, type, w, l);
}

}  // namespace ostrimo::platform
