// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the widget tests: answers for the dialogs, and an empty settings store per test.

#include <QCoreApplication>
#include <QSettings>
#include <string>
#include <vector>

#include "config/RegistrySettings.h"
#include "ui/controls/SensorFrame.h"
#include "ui/controls/UserPrompts.h"

namespace ostrimo::test {

// Stands in for a sensor window's hub: keeps what the pages ask of it.
struct HubRecorder : ui::SensorHub {
  int restartScans = 0, restartCommunications = 0, setPlots = 0;
  std::vector<int> newConfigurations;  // 1: now, 0: once the cycle allows
  int energyWarning = -1, filamentBuddy = -1;
  std::vector<int> buddy;  // the record button's states, in order
  std::vector<std::string> captions;

  void RestartScan() override { ++restartScans; }
  void RestartCommunications() override { ++restartCommunications; }
  void NewConfiguration(bool now) override { newConfigurations.push_back(now ? 1 : 0); }
  void PlotChanged() override { ++setPlots; }
  void UpdateFilamentSwitch(bool on) override { filamentBuddy = on ? 1 : 0; }
  void UpdateRecordingSwitch(bool recording) override { buddy.push_back(recording ? 1 : 0); }
  void ElectronEnergyWarning(bool low) override { energyWarning = low ? 1 : 0; }
  void SetCaption(const std::string& caption) override { captions.push_back(caption); }
};

// Answers every message box with a fixed answer and keeps their texts.
class MessageBoxRecorder {
 public:
  explicit MessageBoxRecorder(int answer = ui::kAnswerOk) {
    ui::SetMessageBoxHandler(
        [this, answer](QWidget*, const std::string& text, ui::BoxButtons, ui::BoxIcon icon) {
          texts.push_back(text);
          icons.push_back(icon);
          return answer;
        });
  }
  ~MessageBoxRecorder() { ui::SetMessageBoxHandler({}); }
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  std::vector<std::string> texts;
  std::vector<ui::BoxIcon> icons;
};

inline void ClearSettings() {
  auto store = config::OpenSettingsStore();
  store->clear();
  store->sync();
}

inline void ProcessEvents() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

}  // namespace ostrimo::test
