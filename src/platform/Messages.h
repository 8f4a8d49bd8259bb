// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Registered messages between windows and threads, realised as Qt events.
// Thread contract: RegisterMessage and PostMessage may be called from any thread;
// SendMessage and the broadcasts run on the thread that owns the receivers (the GUI thread).

#include <QEvent>
#include <QObject>
#include <cstdint>
#include <memory>
#include <string_view>

namespace ostrimo::platform {

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// Returns the same event type for the same registration string in every caller.
QEvent::Type RegisterMessage(std::string_view registration);

// An object handed over with a message; the receiver takes it, an undelivered event frees it.
class OwnedPayload {
 public:
  virtual ~OwnedPayload() = default;
};

template <class T>
class OwnedHolder final : public OwnedPayload {
 public:
  explicit OwnedHolder(std::unique_ptr<T> v) : value(std::move(v)) {}
  std::unique_ptr<T> value;
};

class MessageEvent final : public QEvent {
 public:
  MessageEvent(QEvent::Type type, WParam w, LParam l, std::unique_ptr<OwnedPayload> owned = {})
      : QEvent(type), wParam(w), lParam(l), owned_(std::move(owned)) {}

  // Takes the handed-over object out of the event; null when there is none of type T.
  template <class T>
  std::unique_ptr<T> Take() {
    auto* holder = dynamic_cast<OwnedHolder<T>*>(owned_.get());
    if (!holder) return nullptr;
    auto v = std::move(holder->value);
    owned_.reset();
    return v;
  }
  template <class T>
  T* Peek() const {
    auto* holder = dynamic_cast<OwnedHolder<T>*>(owned_.get());
    return holder ? holder->value.get() : nullptr;
  }

  WParam wParam;
  LParam lParam;
  LResult result = 0;

 private:
  std::unique_ptr<OwnedPayload> owned_;
};

template <class T>
std::unique_ptr<OwnedPayload> Hand(std::unique_ptr<T> object) {
  return std::make_unique<OwnedHolder<T>>(std::move(object));
}

// Asynchronous post into the receiver's thread; a null receiver frees the payload.
void PostMessage(QObject* receiver, QEvent::Type type, WParam w = 0, LParam l = 0,
                 std::unique_ptr<OwnedPayload> owned = {});

// Synchronous send on the caller's thread; returns the receiver's result (0 without receiver).
LResult SendMessage(QObject* receiver, QEvent::Type type, WParam w = 0, LParam l = 0);

// Sends to every descendant of root (all generations), root itself excluded.
void BroadcastDeep(QObject* root, QEvent::Type type, WParam w = 0, LParam l = 0);
// Sends to the direct children of root only.
void BroadcastShallow(QObject* root, QEvent::Type type, WParam w = 0, LParam l = 0);

// The message event of a given registered type, or null.
inline MessageEvent* AsMessage(QEvent* e, QEvent::Type type) {
  return e->type() == type ? static_cast<MessageEvent*>(e) : nullptr;
}

}  // namespace ostrimo::platform
