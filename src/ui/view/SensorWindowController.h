// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one sensor window does, apart from showing it: holds the sensor's session (document,
// outputs and instrument control), carries out the menu commands and what the status strip's
// controls and the setup pages ask for, answers the instrument control's questions with the
// pages and dialogs, and shows its notices. The view lays the widgets out; printing and export
// are SensorPrinting's. GUI thread.

#include <QObject>
#include <memory>
#include <string>

#include "config/SensorConfiguration.h"
#include "instrument/InstrumentHost.h"
#include "ui/controls/SensorCommands.h"
#include "ui/view/StatusPanel.h"

class QPushButton;

namespace ostrimo::instrument {
class CPelcorDoc;
class DocumentOutputs;
class InstrumentControl;
class SensorSession;
class CompositionMonitor;
}  // namespace ostrimo::instrument
namespace ostrimo::data {
class SoundPlayer;
}

namespace ostrimo::ui {

class CPelcorView;
class CSetupPages;
class SensorPrinting;
class WindowPublishing;
class CompositionPanel;
struct ViewOptions;
namespace graph {
class SensorGraphs;
}

class SensorWindowController : public SensorCommands,
                               public instrument::InstrumentHost,
                               public instrument::InstrumentNotices {
  Q_OBJECT
 public:
  // The widgets of view must exist; the session made here reports to them. A child of view, where
  // the main frame finds its commands; the view deletes it before its widgets.
  SensorWindowController(CPelcorView& view, std::unique_ptr<instrument::CPelcorDoc> doc,
                         data::SoundPlayer* sound, const ViewOptions& options);
  ~SensorWindowController() override;

  instrument::SensorSession& Session() const { return *session_; }
  WindowPublishing& Publishing() const { return *publishing_; }
  instrument::CompositionMonitor& Composition() const { return *composition_; }
  CompositionPanel* CompositionView() const { return compositionPanel_; }
  instrument::CPelcorDoc& Document() const;
  instrument::InstrumentControl& Control() const;
  instrument::DocumentOutputs& Outputs() const;
  SensorPrinting& Printing() const { return *printing_; }

  // Adds the setup pages and loads the configuration: file, or the last one used when empty.
  // False when a named file could not be loaded.
  bool Start(const std::string& file);

  // SensorCommands: the sensor commands of the menus (ui/controls/CommandIds.h).
  void Command(int id) override;
  bool CommandEnabled(int id) const override;
  bool CommandChecked(int id) const override;
  bool ExtendedGraph() const { return extendedGraph_; }

  // What the setup pages and the application ask of the sensor window.
  void RestartScan();
  void RestartCommunications();
  void ForceStartScan();
  void NewConfiguration(bool now);
  // The plot page changed colours or axis types.
  void PlotChanged();
  void UpdateFilamentSwitch(bool on);
  void UpdateRecordingSwitch(bool recording);
  void ElectronEnergyWarning(bool low);
  // The configuration page named the window's configuration.
  void SetCaption(const std::string& caption);
  // The extended graph features on or off (debug options).
  void ConfigureGraph(bool extended);
  // Asks whether the window may close (answer as the shutdown query sets it).
  void QueryShutdown(int* answer);
  // Idle time: the Apply button shows whether the pages hold valid changes.
  void OnIdleRequest();
  // The control itself is not asked: its window answers for it.
  bool eventFilter(QObject* watched, QEvent* e) override;

  // InstrumentHost
  bool AnyPageModified() override;
  int AskSaveModified(const std::string& caption) override;
  bool RequestSave() override;
  bool ConfirmDegas() override;
  QObject* CreateProgressWindow() override;

  // InstrumentNotices
  void ShowMessage(const std::string& text) override;
  void ShowNoConfiguration() override;
  void ShowCommunicationsPage() override;
  void SetCommunicationsError(const std::string& text) override;
  void ModelInfo(std::uint32_t serialAndModel) override;
  void RefreshControls() override;
  void SetBusy(bool busy) override;
  void PostCloseRequest() override;
  void StoreLastFileName(const std::string& path) override;
  void ConnectionResult(unsigned rc, bool measuring) override;
  void ConnectionState(instrument::ConnectionPhase phase, const std::string& text) override;
  // The code of the last connection attempt (0 before any).
  unsigned LastConnectionResult() const { return connectionResult_; }
  bool Connected() const { return connection_ == instrument::ConnectionPhase::Connected; }
  // Whether the XML stream runs and has a client, as the strip shows it.
  StatusPanel::StreamState StreamState() const;

 private:
  void ConnectStatus();
  // The composition monitor's library, the panel's state and the graph's fitted labels.
  void SetupComposition();
  // The filament switch of the strip and the menu: a change goes to the operating page and is
  // applied at once.
  void FilamentCommand(bool on);
  void RecordCommand();
  // What "&Apply" does: every page applies its changes.
  void PressApply();
  void ShowPressurePanel(bool shown);
  std::string FrameTitle() const;

  CPelcorView& view_;
  CSetupPages* pages_;
  QPushButton* apply_;
  StatusPanel* status_;
  graph::SensorGraphs* graphs_;
  // Between the measurement and the graphs; outlives the session.
  std::unique_ptr<instrument::CompositionMonitor> composition_;
  CompositionPanel* compositionPanel_;
  SensorPrinting* printing_;
  // Made after the widgets it reports to; ends its threads before they go.
  std::unique_ptr<instrument::SensorSession> session_;
  // Publishing to an MQTT broker with the user's settings; ends before the session.
  std::unique_ptr<WindowPublishing> publishing_;
  bool extendedGraph_ = false;  // set from the debug options at start-up
  bool busy_ = false;
  instrument::ConnectionPhase connection_ = instrument::ConnectionPhase::NotConnected;
  unsigned connectionResult_ = 0;
};

}  // namespace ostrimo::ui
