// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application object: registers the document type, makes the main frame, opens the first
// sensor window, owns the queue that carries trace events from any thread to the windows and the
// sound player, reads the debug switches, and drives the idle pass (the idle request to the windows
// and the delivery of at most 10 trace events). Lives on the GUI thread for the whole run.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>
#include <string>

#include "ui/shell/DocTemplate.h"

namespace ostrimo::data {
class SoundPlayer;
}
namespace ostrimo::trace {
class TraceQueue;
class TraceDelivery;
}  // namespace ostrimo::trace

namespace ostrimo::ui {

class CMainFrame;

class CPelcorApp : public QObject {
  Q_OBJECT
 public:
  // viewMaker fills in how sensor views are made and started.
  explicit CPelcorApp(DocTemplate docTemplate, QObject* parent = nullptr);
  ~CPelcorApp() override;  // the exit: the queue closes, undelivered events are dropped

  // Start-up; file names a configuration for the first sensor window (empty: the last one
  // used). False when the program must end.
  bool InitInstance(const std::string& file);

  CMainFrame* MainFrame() const { return mainFrame_.get(); }
  data::SoundPlayer& Sound() const { return *sound_; }
  trace::TraceQueue* Queue() const { return queue_.get(); }
  // Idle passes so far (for tests and diagnostics).
  long IdleRequests() const { return idleRequests_; }

 private:
  void OnIdle();

  DocTemplate docTemplate_;
  // Set up at start-up; the sensor windows play through it. It goes after them and before the
  // application object (the audio back end's thread must not outlive its sink).
  std::unique_ptr<data::SoundPlayer> sound_;
  std::unique_ptr<CMainFrame> mainFrame_;
  std::unique_ptr<trace::TraceQueue> queue_;
  std::unique_ptr<trace::TraceDelivery> delivery_;
  bool busy_ = true;  // messages were handled since the last idle request
  long idleRequests_ = 0;
  QElapsedTimer sinceIdleRequest_;
  QTimer idleHold_;  // ends the wait of a request held back by the rate limit
};

}  // namespace ostrimo::ui
