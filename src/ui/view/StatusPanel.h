// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status strip at the top of a sensor window: total and Pirani pressure readouts, the
// filament state with its switch and the time until sleep, the degas button, the data stream
// and recording indicators, the two activity strips and the buttons that show the setup pages
// and the pressure panel. It is the sensor's status display; what its controls ask for goes out
// as signals to the view, which owns the instrument control and the pages. GUI thread.

#include <QTime>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "instrument/InstrumentHost.h"
#include "instrument/StatusDisplay.h"
#include "ui/view/PublishIndicator.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;

namespace ostrimo::config {
class SensorConfiguration;
}

namespace ostrimo::ui {

class ActivityIndicator;
class ScientificReadout;
class TipRelay;

// The line under the strip that says where the connection to the controller stands.
inline constexpr int kIdConnectionLine = 1190;

class StatusPanel : public QWidget, public instrument::StatusDisplay {
  Q_OBJECT
 public:
  enum class StreamState { None, Waiting, Connected };
  struct Sources {
    // The sensor's configuration, whose Outputs block holds the pressure texts.
    std::function<const config::SensorConfiguration&()> configuration;
    // The state of the sensor's data stream.
    std::function<StreamState()> stream;
  };
  explicit StatusPanel(Sources sources, QWidget* parent = nullptr);
  ~StatusPanel() override;

  // StatusDisplay
  void SetCommActivity(int state) override;
  void StepCommActivity() override;
  void StepRecordingIndicator() override;
  void FilamentDisplay(int filamentState, std::uint32_t sleepWord) override;
  void DegasDisplay(std::uint32_t degasWord) override;
  void TotalPressureUpdated(float, const std::string&) override {}
  void PiraniPressureUpdated(float, const std::string&) override {}
  void RefreshPressureDisplay() override { RefreshReadouts(); }
  void StatusRefreshed(const config::Outputs& outputs) override;

  // The filament switch: true when its position changed.
  bool SetFilamentSwitch(bool on);
  bool FilamentSwitch() const { return filamentOn_; }
  // The record button follows the data recording page.
  void SetRecording(bool on);
  bool Recording() const { return recording_; }
  // The connection line; the readouts count as current only while connected and measuring.
  void SetConnectionState(instrument::ConnectionPhase phase, const QString& text);
  QString ConnectionText() const;
  // The readouts' note while they are stale ("Last value at 10:41:07"), empty while current.
  QString StaleNote() const;

  // The readouts from the configuration's Outputs block, then ReadoutsRefreshed.
  void RefreshReadouts();
  // The data stream picture from the stream's state (also done every second).
  void RefreshStream();
  // Where the window's publishing stands (nullopt: switched off); asked every second.
  void SetPublishingSource(std::function<std::optional<PublishShown>()> source);
  // The publishing picture from the source (also done every second).
  void RefreshPublishing();
  PublishIndicator* PublishPicture() const { return publish_; }

  long Sweeps() const { return sweeps_; }
  int FilamentStateShown() const { return filamentShown_; }
  // The degas time left of the word shown last (0 while no degas runs).
  int DegasSecondsShown() const { return degasSeconds_; }
  ActivityIndicator* CommStrip() const { return commStrip_; }
  ActivityIndicator* RecordStrip() const { return recordStrip_; }
  ScientificReadout* TotalReadout() const { return total_; }
  ScientificReadout* PiraniReadout() const { return pirani_; }
  QTimer& StreamAnimation() { return streamAnimation_; }

 signals:
  void SettingsClicked();
  void PressurePanelClicked();
  void FilamentSwitchClicked(bool on);
  void DegasClicked();
  void SleepTimeClicked();
  void RecordClicked();
  void ReadoutsRefreshed();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void Build();
  void ShowPicture(QLabel* label, const QString& name, int pictureId, int side);
  void NextStreamFrame();
  void ShowStaleness();

  Sources sources_;
  TipRelay* tips_;
  QPushButton* settings_;
  ActivityIndicator* commStrip_;
  QLabel* stream_;
  PublishIndicator* publish_;
  std::function<std::optional<PublishShown>()> publishing_;
  ScientificReadout* total_;
  ScientificReadout* pirani_;
  QLabel* filamentIcon_;
  QCheckBox* on_;
  QCheckBox* off_;
  QLabel* filamentWarning_;
  QLabel* sleepLabel_;
  QLabel* sleepTime_;
  QPushButton* degas_;
  QPushButton* pressure_;
  QPushButton* record_;
  ActivityIndicator* recordStrip_;
  QTimer tick_;
  QTimer streamAnimation_;
  int streamFrame_ = 0;
  StreamState streamState_ = StreamState::None;

  long sweeps_ = 0;
  int filamentShown_ = -1;  // none yet
  std::uint32_t sleepWord_ = 0;
  QString filamentPicture_;
  bool degasSeen_ = false;
  std::uint32_t degasWord_ = 0;
  bool degasRunning_ = false;
  int degasSeconds_ = 0;
  bool filamentOn_ = false;
  bool recording_ = false;
  QLabel* connection_ = nullptr;
  instrument::ConnectionPhase phase_ = instrument::ConnectionPhase::NotConnected;
  int commState_ = 0;
  QTime lastReading_;  // null until a status was read
};

}  // namespace ostrimo::ui
