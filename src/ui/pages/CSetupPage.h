// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The base of every setup page: a child page of the setup container that keeps a baseline of
// its last applied state, publishes its tab mark (clean, modified, invalid) and takes part in
// the apply, gather, scatter and validity cycle of its sensor window. GUI thread.

#include <QWidget>
#include <cstdint>
#include <functional>

#include "platform/Messages.h"
#include "ui/pages/PageStrings.h"

namespace ostrimo::config {
class SensorConfiguration;
}

namespace ostrimo::ui {

// The validity line of a page.
inline constexpr int kValidityLineId = 1142;

// LPARAM of UWM_GATHER_CONFIG when the gather is for the instrument: each page gives the values
// it last applied, not what its controls show now (0, what a save or a graph uses, gives those).
inline constexpr platform::LParam kGatherApplied = 1;

// Why a page took a new baseline.
enum class BaselineReason { InitialUpdate, Apply, Scatter };

// Tab marks.
inline constexpr int kMarkClean = 0;
inline constexpr int kMarkModified = 1;
inline constexpr int kMarkInvalid = 2;

class CSetupPage : public QWidget {
  Q_OBJECT
 public:
  explicit CSetupPage(QWidget* parent = nullptr);

  // Dialog initialisation: makes the controls (OnInitDialog) as a child of parent, names the
  // page by its template id and posts UWM_INITIAL_UPDATE to itself. False when the page could
  // not be made.
  bool Create(QWidget* parent, int templateId);

  // Called when the page's tab has become current, and before it stops being current.
  virtual void OnPageSelected() {}
  virtual void OnPageDeselecting() {}
  // Publishes the mark and applies the page's enabling rules. Pages call it after every change
  // of one of their controls.
  virtual void UpdatePage() {}
  virtual std::uint32_t GetPageState() { return 0; }
  // 0 when every field is valid, else the string id of the first problem.
  virtual int ComputeValidity() { return kValidityMethodMissing; }
  virtual int IsModified() { return modified_; }
  virtual void ShowValidity(int /*messageId*/) {}

  // The usual start of UpdatePage: false before the initial update, otherwise publishes the
  // mark of the current state and returns true.
  bool UpdateStandard();
  // Publishes the mark of state s against the baseline and sets or clears the modified flag.
  void UpdateMark(std::uint32_t s);

  int PageId() const { return pageId_; }
  void SetPageId(int id) { pageId_ = id; }
  bool Initialised() const { return initialised_; }
  std::uint32_t Baseline() const { return baseline_; }
  // The mark published last (-1 before the first).
  int LastMark() const { return lastMark_; }
  // Sets the modified flag, so that the next apply takes the page's values even when nothing
  // changed (a restart button does this).
  void SetModified() { modified_ = 1; }

  // The setup container the page lives in, and the child frame of its sensor window.
  QObject* Container() const { return parent(); }
  QObject* Frame() const;
  // Changes the configuration the sensor runs by edit (nothing without one); false when the
  // change was refused, which is traced.
  bool CommitToModel(const std::function<void(config::SensorConfiguration&)>& edit);

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

  virtual bool OnInitDialog() { return true; }
  // Called once the controls are made, before the initial update is posted.
  virtual void OnDialogMade() {}
  // The apply: a page with its modified flag set takes its state as the new baseline, commits
  // its fields to the sensor's configuration, reports the change to the container, clears the
  // flag, updates, and asks for the change to take effect (RequestEffect). An invalid page is
  // not applied: it keeps its flag and its mark, and the instrument keeps the values it had.
  virtual void OnApply();
  virtual void RequestEffect() {}
  // Marks the page's block present and copies the controls into it.
  virtual void Gather(config::SensorConfiguration& /*out*/) {}
  // The values the page last applied, for the instrument; the base gathers what is shown.
  virtual void GatherApplied(config::SensorConfiguration& out) { Gather(out); }
  // Called after every new baseline (initial update, apply, scatter).
  virtual void OnBaselineTaken(BaselineReason /*reason*/) {}
  // Copies the page's block into the controls when it is present; true when it did.
  virtual bool Scatter(const config::SensorConfiguration& /*in*/) { return false; }
  // UWM_CHECK_VALUE for a control; the default accepts a value its spin button can take.
  virtual bool CheckValue(int controlId, QWidget* control);
  // Any other message addressed to the page; true when handled.
  virtual bool OnMessage(platform::MessageEvent& /*m*/) { return false; }
  // Runs UpdatePage after every emission of the sender's signal (a control of the page).
  template <class Sender, class Signal>
  void UpdateOn(Sender* sender, Signal signal) {
    connect(sender, signal, this, [this] { UpdatePage(); });
  }

 private:
  void InitialUpdate();

  int modified_ = 0;
  std::uint32_t baseline_ = 0;
  bool initialised_ = false;
  int pageId_ = 0;
  int lastMark_ = -1;
};

}  // namespace ostrimo::ui
