// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "&Log" tab of a sensor window: shows the window's trace events, keeps them below the
// configured limit, jumps between error entries, clears, saves them to a log file and opens the
// debug options. GUI thread.

#include <memory>

#include "trace/TraceEvent.h"
#include "ui/pages/CSetupPage.h"
#include "ui/pages/PageIds.h"

class QPushButton;

namespace ostrimo::ui {

class LogList;

class CLogPage : public CSetupPage {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = page::kLog;

  explicit CLogPage(QWidget* parent = nullptr);

  LogList* List() const { return list_; }
  // Takes an event into the list and refreshes the buttons.
  void Add(std::unique_ptr<trace::TraceEvent> event);

  void UpdatePage() override;
  int ComputeValidity() override { return 0; }

  void Clear();
  // Writes every entry's whole line, each ending in CR LF; false when the file cannot be
  // created or written.
  bool SaveTo(const QString& path) const;
  // The buttons.
  void OnSave();
  void OnOptions();
  // Reads "Debug\Log Message Limit" into the list's limit; 10,000 lines while none is stored.
  void ReadLimit();

 protected:
  bool OnInitDialog() override;
  bool OnMessage(platform::MessageEvent& m) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  LogList* list_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* options_ = nullptr;
  QPushButton* first_ = nullptr;
  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* last_ = nullptr;
};

}  // namespace ostrimo::ui
