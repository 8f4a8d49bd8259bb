// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A sensor window's publishing to an MQTT broker: hands the user's settings (the settings store)
// to the window's session and lets the strip's picture follow the session's publisher.
// GUI thread.

#include <optional>
#include <string>

#include "publish/PublishSettings.h"
#include "ui/view/PublishIndicator.h"

namespace ostrimo::instrument {
class SensorSession;
}

namespace ostrimo::ui {

class StatusPanel;

class WindowPublishing {
 public:
  // Publishes with the user's settings as they are stored now.
  WindowPublishing(instrument::SensorSession& session, StatusPanel& strip);
  ~WindowPublishing();
  WindowPublishing(const WindowPublishing&) = delete;
  WindowPublishing& operator=(const WindowPublishing&) = delete;

  // The user changed the settings: the publisher starts again with them (saying "offline" on the
  // old topics first), or stops when publishing was switched off. Unchanged settings leave a
  // connected publisher alone and give any other one a fresh start at once.
  void Restart();

  // The user's settings; nullopt while publishing is switched off.
  static std::optional<publish::PublishSettings> UserSettings();

 private:
  std::optional<PublishShown> Shown() const;

  instrument::SensorSession& session_;
  StatusPanel& strip_;
  std::optional<publish::PublishSettings> applied_;
};

}  // namespace ostrimo::ui
