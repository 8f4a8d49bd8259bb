// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The view of one sensor window: holds the sensor's session (document, outputs and instrument
// control), the setup container with the setup pages (shown at the right by "Settings") and the
// graph area, under the status strip. It answers the instrument control's questions and notices
// with its pages and dialogs and carries out what the strip's controls ask for; the strip takes
// the status calls directly.
// GUI thread.

#include <QPointer>
#include <QPrintPreviewDialog>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "config/SensorConfiguration.h"
#include "instrument/InstrumentHost.h"
#include "ui/view/StatusPanel.h"

class QPushButton;
class QFrame;
class QPrinter;

namespace ostrimo::instrument {
class CompositionMonitor;
class CPelcorDoc;
class DocumentOutputs;
class InstrumentControl;
class SensorSession;
}  // namespace ostrimo::instrument
namespace ostrimo::data {
class SoundPlayer;
}

namespace ostrimo::ui {

class CSetupPages;
class CLogPage;
class CompositionPanel;
class TipRelay;
namespace graph {
class SensorGraphs;
}

struct ViewOptions {
  bool simulate = false;  // every configuration talks to the built-in simulated controller
};

class CPelcorView : public QWidget,
                    public instrument::InstrumentHost,
                    public instrument::InstrumentNotices {
  Q_OBJECT
 public:
  // sound: the application's sound player, or null.
  CPelcorView(std::unique_ptr<instrument::CPelcorDoc> doc, data::SoundPlayer* sound,
              ViewOptions options, QWidget* parent = nullptr);
  ~CPelcorView() override;

  // Adds the setup pages and loads the configuration: file, or the last one used when empty.
  // False when a named file could not be loaded.
  bool OnInitialUpdate(const std::string& file);

  instrument::SensorSession& Session() const { return *session_; }
  instrument::CPelcorDoc& Document() const;
  instrument::InstrumentControl& Control() const;
  instrument::DocumentOutputs& Outputs() const;
  CSetupPages* SetupPages() const { return pages_; }
  CLogPage* LogPage() const;
  QPushButton* ApplyButton() const { return apply_; }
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
  bool ExtendedGraph() const { return extendedGraph_; }
  graph::SensorGraphs* Graphs() const { return graphs_; }
  instrument::CompositionMonitor& Composition() const { return *composition_; }
  CompositionPanel* CompositionView() const { return compositionPanel_; }
  // Writes the main graph (picture or data) to path; a CSV file gets the last sweep's gas
  // composition as a second table.
  bool ExportGraphTo(const QString& path, int width, int height, std::string* error);
  long Sweeps() const;

  // Prints the window's page (caption, date, the main graph, the chosen readouts) on printer:
  // the one drawing behind Print, Print Preview and printing to a PDF file. False when the
  // printer could not be started.
  bool Print(QPrinter& printer);
  // The open print preview, or null.
  QPrintPreviewDialog* Preview() const { return preview_; }

  // The sensor commands of the menus (ui/controls/CommandIds.h), also reached by UWM_COMMAND
  // and UWM_COMMAND_ENABLED.
  void Command(int id);
  bool CommandEnabled(int id) const;
  bool CommandChecked(int id) const;
  StatusPanel* Status() const { return status_; }

  // The smallest size in which the window is still of use: the strip and a main graph of its
  // least height (the pressure panel gives way first), at a width that keeps the strip in a few
  // rows. Windows are opened, tiled and cascaded no smaller.
  QSize minimumSizeHint() const override;
  static constexpr int kUsableWidth = 440;

  // InstrumentHost
  void GatherConfiguration(config::SensorConfiguration& out) override;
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

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Layout();
  void OnIdleRequest();
  void ShowPressurePanel(bool shown);
  // Maximises the sensor window for the setup pages, or gives it back its earlier state.
  void FollowSetup(bool shown);
  void AttachColumnTips();
  void ExportGraph();
  // The composition monitor's library, the panel's place and the graph's fitted labels.
  void SetupComposition();
  void PrintWithDialog();
  void PrintPreview();
  void ConnectStatus();
  StatusPanel::StreamState StreamState() const;
  // The filament switch of the strip and the menu: a change goes to the operating page and is
  // applied at once.
  void FilamentCommand(bool on);
  void RecordCommand();
  // What "&Apply" does: every page applies its changes.
  void PressApply();
  QWidget* Frame() const;
  std::string FrameTitle() const;

  ViewOptions options_;
  CSetupPages* pages_;
  QPushButton* apply_;
  QFrame* graphArea_;
  StatusPanel* status_;
  graph::SensorGraphs* graphs_;
  TipRelay* columnTips_;
  // Between the measurement and the graphs; outlives the session.
  std::unique_ptr<instrument::CompositionMonitor> composition_;
  CompositionPanel* compositionPanel_;
  QPointer<QPrintPreviewDialog> preview_;
  // Made after the widgets it reports to; ends its threads before they go.
  std::unique_ptr<instrument::SensorSession> session_;
  int setupWidth_ = 480;
  bool setupShown_ = false;
  std::optional<Qt::WindowStates> preSetupState_;
  bool extendedGraph_ = false;  // set by UWM_CONFIGURE_GRAPH_UI at start-up
  bool busy_ = false;
  instrument::ConnectionPhase connection_ = instrument::ConnectionPhase::NotConnected;
  unsigned connectionResult_ = 0;
  bool layingOut_ = false;
};

}  // namespace ostrimo::ui
