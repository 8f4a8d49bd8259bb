// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/PublishIndicator.h"

#include "ui/controls/ControlId.h"
#include "ui/controls/Icons.h"

namespace ostrimo::ui {

using publish::LinkState;

namespace {

// Turns a publisher's status into a small picture and a tooltip. Show takes the state, has LookOf
// reduce it to one link state and repaints only when that differs from look_, while PublishTip
// rebuilds the text on each call that has a state. Both go through LookOf, so picture and tip
// agree on whether the broker counts as connected.
constexpr int kSide = 24;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

QString Count(std::uint64_t n) {
  return QString::number(static_cast<qulonglong>(n));
}

}  // namespace

LinkState LookOf(const PublishShown& shown) {
  const publish::PublisherStatus& s = shown.status;
  // An error turns only Connecting into Off; a Connected link that still carries an old error
  // stays Connected.
  if (s.link == LinkState::Connecting && !s.lastError.empty()) return LinkState::Off;
  return s.link;
}

QString PublishTip(const PublishShown& shown) {
  const publish::PublisherStatus& s = shown.status;
  const QString broker = Q(shown.broker);
  // Tests the raw link, not LookOf: a failing connection attempt looks Off but still gets the full
  // tip with topics and counts below.
  if (s.link == LinkState::Off) {
    // Not started: the settings were refused, or the topics wait for the instrument's name.
    if (!s.lastError.empty()) return "MQTT: not publishing to " + broker + "\n" + Q(s.lastError);
    return "MQTT: publishing to " + broker +
           " starts when the controller has told its serial number, which names the topics";
  }
  QString tip = (LookOf(shown) == LinkState::Connected ? "MQTT: connected to "
                 : s.lastError.empty()                 ? "MQTT: connecting to "
                                                       : "MQTT: not connected to ") +
                broker;
  if (!shown.root.empty()) tip += "\nTopics: " + Q(shown.root) + "#";
  tip +=
      QString("\nSpectra: %1 sent, %2 dropped").arg(Count(s.spectraSent), Count(s.spectraDropped));
  tip += QString("\nEvents: %1 sent, %2 queued, %3 dropped")
             .arg(Count(s.eventsSent), Count(s.eventsQueued), Count(s.eventsDropped));
  if (!s.lastError.empty()) tip += "\nLast error: " + Q(s.lastError);
  return tip;
}

PublishIndicator::PublishIndicator(QWidget* parent) : QLabel(parent) {
  SetId(this, kIdPublishPicture);
  setFixedSize(kSide, kSide);
  hide();
}

void PublishIndicator::Show(const std::optional<PublishShown>& shown) {
  setVisible(shown.has_value());
  if (!shown) return;
  const LinkState look = LookOf(*shown);
  // look_ starts as Off, so comparing looks alone would not draw a first state of Off here; drawn_
  // covers that case.
  if (look != look_ || !drawn_) {
    look_ = look;
    Draw();
  }
  // Set even when the look is unchanged, because the counts and the last error can change under
  // the same picture.
  setToolTip(PublishTip(*shown));
}

// The picture is drawn for the screen the strip shows on.
void PublishIndicator::showEvent(QShowEvent* e) {
  QLabel::showEvent(e);
  Draw();
}

void PublishIndicator::Draw() {
  drawn_ = true;
  setPixmap(Picture(QString("publish-") + publish::LinkText(look_), QSize(kSide, kSide),
                    devicePixelRatioF()));
}

}  // namespace ostrimo::ui
