// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/WindowPublishing.h"

#include "instrument/SensorSession.h"
#include "ui/view/StatusPanel.h"

namespace ostrimo::ui {

WindowPublishing::WindowPublishing(instrument::SensorSession& session, StatusPanel& strip)
    : session_(session), strip_(strip) {
  applied_ = UserSettings();
  session_.SetPublishSettings(applied_);
  // The callback captures this object, so the destructor replaces it with an empty one before the
  // object goes away.
  strip_.SetPublishingSource([this] { return Shown(); });
}

WindowPublishing::~WindowPublishing() {
  strip_.SetPublishingSource({});
}

void WindowPublishing::Restart() {
  std::optional<publish::PublishSettings> settings = UserSettings();
  const publish::MqttPublisher* publisher = session_.Publisher();
  // Two switched-off settings also compare equal, but without a publisher the code runs on and
  // hands the session nullopt again.
  if (settings == applied_ && publisher &&
      publisher->Status().link == publish::LinkState::Connected)
    return;
  applied_ = std::move(settings);
  session_.SetPublishSettings(applied_);
  // Comes last because the strip's source, Shown, reads both applied_ and the session's publisher.
  strip_.RefreshPublishing();
}

std::optional<publish::PublishSettings> WindowPublishing::UserSettings() {
  publish::PublishSettings settings = publish::LoadPublishSettings();
  if (!publish::PublishingOn(settings)) return std::nullopt;
  return settings;
}

std::optional<PublishShown> WindowPublishing::Shown() const {
  const publish::MqttPublisher* publisher = session_.Publisher();
  // Both are needed: the URL comes from the applied settings, the root and status from the
  // publisher.
  if (!publisher || !applied_) return std::nullopt;
  return PublishShown{applied_->brokerUrl, publisher->Root(), publisher->Status()};
}

}  // namespace ostrimo::ui
