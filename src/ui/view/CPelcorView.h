// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The view of one sensor window: the status strip above the graph area and, at the right, the
// setup container with the setup pages and the Apply button (shown by "Settings"), laid out by
// Qt layouts. What the window does is its SensorWindowController's; printing and export are
// SensorPrinting's. The pages inside find the view as their window's hub. GUI thread.

#include <QPointer>
#include <QPrintPreviewDialog>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "ui/controls/SensorFrame.h"
#include "ui/view/SensorWindowController.h"
#include "ui/view/StatusPanel.h"

class QPushButton;
class QFrame;
class QPrinter;
class QHBoxLayout;
class QVBoxLayout;

namespace ostrimo::ui {

class CSetupPages;
class CLogPage;
class TipRelay;
namespace graph {
class SensorGraphs;
}

struct ViewOptions {
  bool simulate = false;  // every configuration talks to the built-in simulated controller
};

class CPelcorView : public QWidget, public SensorHub {
  Q_OBJECT
 public:
  // sound: the application's sound player, or null.
  CPelcorView(std::unique_ptr<instrument::CPelcorDoc> doc, data::SoundPlayer* sound,
              ViewOptions options, QWidget* parent = nullptr);
  ~CPelcorView() override;

  // Adds the setup pages and loads the configuration: file, or the last one used when empty.
  // False when a named file could not be loaded.
  bool OnInitialUpdate(const std::string& file);

  SensorWindowController& Controller() const { return *controller_; }
  instrument::SensorSession& Session() const { return controller_->Session(); }
  instrument::CPelcorDoc& Document() const { return controller_->Document(); }
  instrument::InstrumentControl& Control() const { return controller_->Control(); }
  instrument::DocumentOutputs& Outputs() const { return controller_->Outputs(); }
  CSetupPages* SetupPages() const { return pages_; }
  CLogPage* LogPage() const;
  QPushButton* ApplyButton() const { return apply_; }
  StatusPanel* Status() const { return status_; }
  graph::SensorGraphs* Graphs() const { return graphs_; }
  long Sweeps() const;

  // Shows or hides the setup pages. Showing them maximises the sensor window; hiding them
  // gives the window back the show state it had before.
  void ShowSetup(bool shown);
  bool SetupShown() const { return setupShown_; }
  // The sensor window's show state before the setup pages maximised it; empty while they are
  // hidden or when the view stands in no window. Its placement is saved with this state.
  std::optional<Qt::WindowStates> PreSetupState() const { return preSetupState_; }
  // While the setup pages hold the window, makes state the one it gets back when they are hidden
  // (a file placed the window meanwhile). False, changing nothing, while they do not hold it.
  bool ReplacePreSetupState(Qt::WindowStates state);
  bool ExtendedGraph() const { return controller_->ExtendedGraph(); }

  // Prints the window's page (caption, date, the main graph, the chosen readouts) on printer.
  // False when the printer could not be started.
  bool Print(QPrinter& printer);
  // The open print preview, or null.
  QPrintPreviewDialog* Preview() const;

  // The sensor commands of the menus (ui/controls/CommandIds.h).
  void Command(int id) { controller_->Command(id); }
  bool CommandEnabled(int id) const { return controller_->CommandEnabled(id); }
  bool CommandChecked(int id) const { return controller_->CommandChecked(id); }
  // The code of the last connection attempt (0 before any).
  unsigned LastConnectionResult() const { return controller_->LastConnectionResult(); }
  bool Connected() const { return controller_->Connected(); }
  // Publishing to an MQTT broker with the user's settings.
  WindowPublishing& Publishing() const { return controller_->Publishing(); }
  instrument::CompositionMonitor& Composition() const { return controller_->Composition(); }
  CompositionPanel* CompositionView() const { return controller_->CompositionView(); }
  // Writes the main graph (picture or data) to path; a CSV file gets the last sweep's gas
  // composition as a second table.
  bool ExportGraphTo(const QString& path, int width, int height, std::string* error);

  // Puts a panel beside the graph area, left of the setup container (a further view of the
  // sensor's data); it keeps the width its size hint asks for and shows while it is not hidden.
  void AddSidePanel(QWidget* panel);

  // The frame of the sensor window, or null while the view stands in none.
  QWidget* Frame() const;

  // The smallest size in which the window is still of use: the strip and a main graph of its
  // least height (the pressure panel gives way first), at a width that keeps the strip in a few
  // rows. Windows are opened, tiled and cascaded no smaller.
  QSize minimumSizeHint() const override;
  static constexpr int kUsableWidth = 440;

  // SensorHub: what the pages ask, carried out by the controller.
  void RestartScan() override { controller_->RestartScan(); }
  void RestartCommunications() override { controller_->RestartCommunications(); }
  void NewConfiguration(bool now) override { controller_->NewConfiguration(now); }
  void PlotChanged() override { controller_->PlotChanged(); }
  void UpdateFilamentSwitch(bool on) override { controller_->UpdateFilamentSwitch(on); }
  void UpdateRecordingSwitch(bool on) override { controller_->UpdateRecordingSwitch(on); }
  void ElectronEnergyWarning(bool low) override { controller_->ElectronEnergyWarning(low); }
  void SetCaption(const std::string& caption) override { controller_->SetCaption(caption); }

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void BuildLayout();
  void PlaceSetup(bool shown);
  void AttachColumnTips();
  // The setup container's width: the one the user chose, within what the window leaves.
  void FitSetupWidth();
  // Maximises the sensor window for the setup pages, or gives it back its earlier state.
  void FollowSetup(bool shown);

  CSetupPages* pages_;
  QPushButton* apply_;
  QFrame* graphArea_;
  StatusPanel* status_;
  graph::SensorGraphs* graphs_;
  TipRelay* columnTips_;
  QHBoxLayout* row_ = nullptr;       // the graph area and the setup column
  QHBoxLayout* applyRow_ = nullptr;  // the Apply button at the column's right
  std::unique_ptr<SensorWindowController> controller_;
  int setupWidth_ = 480;   // as the user chose it
  int fittedWidth_ = 480;  // as the window leaves room for it
  bool setupShown_ = false;
  std::optional<Qt::WindowStates> preSetupState_;
};

}  // namespace ostrimo::ui
