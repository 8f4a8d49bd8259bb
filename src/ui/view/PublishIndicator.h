// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The publishing picture of the status strip: off, connecting or connected to the MQTT broker,
// with a tip that names the broker, the topics, the counts and the last error. It only shows
// what it is given; the strip asks the window's publisher once a second. GUI thread.

#include <QLabel>
#include <QString>
#include <optional>
#include <string>

#include "publish/MqttPublisher.h"

namespace ostrimo::ui {

inline constexpr int kIdPublishPicture = 1191;

// A window's publishing as the strip shows it.
struct PublishShown {
  std::string broker;  // the URL from the settings
  std::string root;    // "ostrimo/v1/<site>/<instrument>/"; empty while not started
  publish::PublisherStatus status;
};

// A broker that keeps refusing or cannot be reached shows as off, the reason in the tip.
publish::LinkState LookOf(const PublishShown& shown);
QString PublishTip(const PublishShown& shown);

class PublishIndicator : public QLabel {
  Q_OBJECT
 public:
  explicit PublishIndicator(QWidget* parent = nullptr);

  // Shows the state; nullopt (publishing switched off) hides the picture.
  void Show(const std::optional<PublishShown>& shown);
  publish::LinkState Look() const { return look_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void Draw();

  publish::LinkState look_ = publish::LinkState::Off;
  bool drawn_ = false;
};

}  // namespace ostrimo::ui
