#pragma once
// The view of one sensor window: owns the sensor document and its instrument control, holds the
// setup container with the setup pages (shown at the right by "Settings") and the graph area,
// and is the instrument control's host: it gathers the configuration from the pages, shows the
// messages the user must answer and the download's progress window. GUI thread.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "app/gui/SensorCommands.h"
#include "config/SensorConfiguration.h"
#include "data/SweepOutputs.h"
#include "instrument/InstrumentHost.h"

class QLabel;
class QPushButton;
class QFrame;

namespace ostrimo::instrument {
class CPelcorDoc;
class DocumentOutputs;
class InstrumentControl;
}  // namespace ostrimo::instrument
namespace ostrimo::data {
class SoundPlayer;
}
namespace ostrimo::sim {
class PtyServer;
}

namespace ostrimo::ui {

class CSetupPages;
class CLogPage;

// The port name that stands for the built-in simulated controller.
inline constexpr const char* kSimulatorPort = "Simulator";

struct ViewOptions {
  bool simulate = false;  // every configuration talks to the built-in simulated controller
};

class CPelcorView : public QWidget,
                    public instrument::InstrumentHost,
                    public app::SensorCommands,
                    private data::SweepOutputs {
  Q_OBJECT
 public:
  // sound: the application's sound player, or null.
  CPelcorView(std::unique_ptr<instrument::CPelcorDoc> doc, data::SoundPlayer* sound,
              ViewOptions options, QWidget* parent = nullptr);
  ~CPelcorView() override;

  // Adds the setup pages and loads the configuration: file, or the last one used when empty.
  // False when a named file could not be loaded.
  bool OnInitialUpdate(const std::string& file);

  instrument::CPelcorDoc& Document() const { return *doc_; }
  instrument::InstrumentControl& Control() const { return *control_; }
  instrument::DocumentOutputs& Outputs() const { return *outputs_; }
  CSetupPages* SetupPages() const { return pages_; }
  CLogPage* LogPage() const;
  QPushButton* ApplyButton() const { return apply_; }
  void ShowSetup(bool shown);
  bool SetupShown() const { return setupShown_; }
  bool ExtendedGraph() const { return extendedGraph_; }
  long Sweeps() const { return sweeps_; }

  // SensorCommands
  void Command(int id) override;
  bool CommandEnabled(int id) const override;

  // InstrumentHost
  void GatherConfiguration(config::SensorConfiguration& out) override;
  bool AnyPageModified() override;
  int AskSaveModified(const std::string& caption) override;
  bool RequestSave() override;
  void ShowMessage(const std::string& text) override;
  bool ConfirmDegas() override;
  void ShowNoConfiguration() override;
  void ShowCommunicationsPage() override;
  void SetCommunicationsError(const std::string& text) override;
  void StatusRefreshed(const config::Outputs& outputs) override;
  void FilamentDisplay(int filamentState, std::uint32_t sleepWord) override;
  void ModelInfo(std::uint32_t serialAndModel) override;
  void ResetGraphs() override;
  QObject* CreateProgressWindow() override;
  void SetBusy(bool busy) override;
  void PostCloseRequest() override;
  void StoreLastFileName(const std::string& path) override;

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  // What the document's outputs hand on to the view: the graphs and status panel of the next
  // stage plug in here.
  void PlayTone(float) override {}
  void StreamChunk(const data::SampleArray&, std::uint32_t, std::uint32_t) override {}
  bool RecordChunk(data::RecordKind, const data::SampleArray&, std::uint32_t,
                   std::uint32_t) override {
    return false;
  }
  void StepRecordingIndicator() override {}
  void GraphUpdate(const data::SampleArray&, std::uint32_t) override {}
  void LineUpdate(std::uint32_t position) override;
  void StreamSweepEnded() override {}
  void RecordingSweepEnded() override {}
  void TotalPressureUpdated(float, const std::string&) override {}
  void PiraniPressureUpdated(float, const std::string&) override {}

  void Layout();
  void OnIdleRequest();
  void ShowStatus();
  // The configuration page's load, until that page exists: 1 when the file loaded.
  int LoadConfiguration(const std::string& file);
  QWidget* Frame() const;
  std::string FrameTitle() const;

  ViewOptions options_;
  // Destroyed in reverse order: the control, the outputs (whose stream threads end), the
  // document (which ends its communications thread), then the simulated controller it talked to.
  std::unique_ptr<sim::PtyServer> simulator_;
  std::unique_ptr<instrument::CPelcorDoc> doc_;
  std::unique_ptr<instrument::DocumentOutputs> outputs_;
  std::unique_ptr<instrument::InstrumentControl> control_;
  config::SensorConfiguration loaded_;  // the blocks no page holds yet
  CSetupPages* pages_;
  QPushButton* settings_;
  QPushButton* apply_;
  QFrame* graphArea_;
  QLabel* status_;
  int setupWidth_ = 480;
  bool setupShown_ = false;
  bool extendedGraph_ = false;  // set by UWM_CONFIGURE_GRAPH_UI at start-up
  bool busy_ = false;
  bool layingOut_ = false;
  long sweeps_ = 0;
  std::uint32_t progress_ = 0;
  int filamentState_ = 0;
  std::string totalText_, piraniText_;
};

}  // namespace ostrimo::ui
