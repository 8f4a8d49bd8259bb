// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the widget tests: answers for the dialogs, and an empty settings store per test.

#include <QCoreApplication>
#include <QSettings>
#include <string>
#include <vector>

#include "config/RegistrySettings.h"
#include "ui/controls/UserPrompts.h"

namespace ostrimo::test {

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
