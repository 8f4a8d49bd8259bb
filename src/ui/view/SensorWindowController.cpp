// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/SensorWindowController.h"

#include <QPushButton>
#include <QSettings>

#include "config/RegistrySettings.h"
#include "data/XmlStreamServer.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/CompositionMonitor.h"
#include "instrument/DocumentOutputs.h"
#include "instrument/InstrumentControl.h"
#include "instrument/InstrumentStrings.h"
#include "instrument/SensorSession.h"
#include "platform/Format.h"
#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "trace/TraceLog.h"
#include "ui/controls/CProgressDialog.h"
#include "ui/controls/CommandIds.h"
#include "ui/controls/UserPrompts.h"
#include "ui/pages/CConfigurationPage.h"
#include "ui/pages/CLogFileSetupPage.h"
#include "ui/pages/CSetupPage.h"
#include "ui/pages/CSetupPages.h"
#include "ui/pages/CommunicationsIds.h"
#include "ui/pages/PageIds.h"
#include "ui/pages/PageSet.h"
#include "ui/view/CPelcorView.h"
#include "ui/view/CompositionPanel.h"
#include "ui/view/SensorPrinting.h"
#include "ui/view/StatusPanel.h"
#include "ui/view/WindowPublishing.h"
#include "ui/view/graph/CGraph.h"
#include "ui/view/graph/MainGraphPanel.h"
#include "ui/view/graph/PressurePanel.h"
#include "ui/view/graph/SensorGraphs.h"

namespace ostrimo::ui {

using namespace platform;

namespace {
// Kept in the settings store, not in the configuration file, whose format stays as it is.
const char* const kGasLabelsKey = "Graph/Gas Labels";
const char* const kCompositionKey = "View/Gas Composition";
}  // namespace

SensorWindowController::SensorWindowController(CPelcorView& view,
                                               std::unique_ptr<instrument::CPelcorDoc> doc,
                                               data::SoundPlayer* sound, const ViewOptions& options)
    : SensorCommands(&view),
      view_(view),
      pages_(view.SetupPages()),
      apply_(view.ApplyButton()),
      status_(view.Status()),
      graphs_(view.Graphs()),
      composition_(std::make_unique<instrument::CompositionMonitor>(
          *graphs_,
          [this]() -> const config::SensorConfiguration& { return Document().configuration; })),
      compositionPanel_(new CompositionPanel(*composition_)),
      printing_(new SensorPrinting(
          {&view, graphs_,
           [this]() -> const config::SensorConfiguration& { return Document().configuration; },
           [this](const std::string& text) { ShowMessage(text); },
           [this] { view_.ShowSetup(view_.SetupShown()); }, composition_.get()},
          this)) {
  instrument::SessionOptions sessionOptions;
  if (options.simulate) sessionOptions.port = instrument::kSimulatorPort;
  // The control is a child of the view, so that its trace events find their window.
  session_ = std::make_unique<instrument::SensorSession>(
      std::move(doc), instrument::InstrumentSinks{*this, *this, *status_, *composition_}, sound,
      std::move(sessionOptions), &view);
  publishing_ = std::make_unique<WindowPublishing>(*session_, *status_);
  // Shown once the chunk that found the file has been handled.
  connect(
      &session_->Outputs(), &instrument::DocumentOutputs::RecordingStopped, this,
      [this](const QString& why) {
        status_->SetRecording(false);  // the strip shows what the recorder does
        ShowMessage(why.toStdString());
      },
      Qt::QueuedConnection);
  // The view answers the shutdown query for its control; the copy of the main frame's deep
  // broadcast that reaches the control directly is dropped, so the user is asked once.
  Control().installEventFilter(this);
  // The tone's pitch follows the main graph's Y axis.
  connect(graphs_, &graph::SensorGraphs::AxisChanged, this, [this](double fullScale, double zero) {
    Outputs().SetToneAxis({fullScale, zero});
  });
  connect(apply_, &QPushButton::clicked, this, &SensorWindowController::PressApply);
  // The scan commands' marks follow the cycle, which also stops and resumes on its own.
  connect(&Control(), &instrument::InstrumentControl::ScanStateChanged, this,
          &SensorCommands::StateChanged);
  ConnectStatus();
  Control().Setup();
  graphs_->Main()->SetGasLabels(config::OpenSettingsStore()->value(kGasLabelsKey, 0).toInt() != 0);
  view.AddSidePanel(compositionPanel_);
  SetupComposition();
}

SensorWindowController::~SensorWindowController() {
  // The session's threads end while the view's widgets still take their reports.
  session_.reset();
}

instrument::CPelcorDoc& SensorWindowController::Document() const {
  return session_->Document();
}

instrument::InstrumentControl& SensorWindowController::Control() const {
  return session_->Control();
}

instrument::DocumentOutputs& SensorWindowController::Outputs() const {
  return session_->Outputs();
}

std::string SensorWindowController::FrameTitle() const {
  QWidget* frame = view_.Frame();
  return frame ? frame->windowTitle().toStdString() : std::string();
}

bool SensorWindowController::Start(const std::string& file) {
  AddSensorPages(*pages_);
  trace::Log<trace::TraceComment>(&Control(), "Program started");
  if (auto* configurationPage = pages_->findChild<CConfigurationPage*>()) {
    // What the configuration page reads becomes the session's too (its port replaced for the
    // simulator), and a save keeps the blocks of that file that no page holds.
    configurationPage->SetLoadHook(
        [this](config::SensorConfiguration& c) { session_->AdoptLoaded(c); });
    configurationPage->SetSaveBase(
        [this](config::SensorConfiguration& c) { c = session_->Loaded(); });
  }
  // The pages hold their defaults; the configuration starts from them, with the file to load
  // named in it: the one asked for, or the one of the last session.
  QWidget* frame = view_.Frame();
  config::SensorConfiguration configuration;
  configuration.owner = &Control();
  SendMessage(frame, UWM_GATHER_CONFIG, reinterpret_cast<WParam>(&configuration));
  configuration.configurationParameters.Filename =
      file.empty() ? config::RegistryStringValue(config::kIdLastFileName).Read() : file;
  SendMessage(frame, UWM_SCATTER_CONFIG, reinterpret_cast<WParam>(&configuration));
  Document().ApplyConfiguration(configuration);
  // The instrument runs what the pages commit on Apply, starting from their defaults.
  session_->Model().Load(configuration);
  pages_->SetModel(&session_->Model());
  // From here on the configuration page keeps the frame's title.
  BroadcastDeep(pages_, UWM_CAPTION_REQUEST);
  int loaded = 0;
  BroadcastDeep(pages_, UWM_LOADFILE, reinterpret_cast<WParam>(&loaded));
  if (!loaded && !file.empty()) return false;
  // The graphs start from the loaded configuration once the loading has settled.
  QMetaObject::invokeMethod(
      graphs_, [graphs = graphs_] { graphs->ResetGraphs(); }, Qt::QueuedConnection);
  return true;
}

// ---- what the pages and the application ask for ----

void SensorWindowController::RestartScan() {
  Control().RestartScan();
}

void SensorWindowController::RestartCommunications() {
  Control().RestartCommunications();
}

void SensorWindowController::ForceStartScan() {
  Control().ForceStartScan();
}

void SensorWindowController::NewConfiguration(bool now) {
  Control().NewConfiguration(now);
}

void SensorWindowController::PlotChanged() {
  // The colours and axis types take effect at the next build, which the restart brings.
  Control().PlotChanged();
  graphs_->Main()->Graph()->RequestReplot();
}

void SensorWindowController::UpdateFilamentSwitch(bool on) {
  if (status_->SetFilamentSwitch(on)) StateChanged();
}

void SensorWindowController::UpdateRecordingSwitch(bool recording) {
  status_->SetRecording(recording);
}

void SensorWindowController::ElectronEnergyWarning(bool low) {
  graphs_->Pressure()->SetEnergyWarning(low);
}

void SensorWindowController::SetCaption(const std::string& caption) {
  const QString title = QString::fromStdString(caption);
  if (QWidget* frame = view_.Frame()) frame->setWindowTitle(title);
  Document().setObjectName(title);  // the document's title
}

void SensorWindowController::ConfigureGraph(bool extended) {
  extendedGraph_ = extended;
  graphs_->SetExtended(extendedGraph_);
  StateChanged();
}

void SensorWindowController::QueryShutdown(int* answer) {
  Control().QueryShutdown(answer);
}

void SensorWindowController::OnIdleRequest() {
  // The pages' validity only shows on the Apply button, which is hidden with them.
  if (!view_.SetupShown()) return;
  int allValid = 1, anyModified = 0;
  // Only the setup pages answer, so they are asked directly instead of every widget on them.
  for (int i = 0; i < pages_->PageCount(); ++i) {
    if (CSetupPage* page = pages_->PageAt(i)) {
      SendMessage(page, UWM_QUERY_VALIDITY, reinterpret_cast<WParam>(&allValid),
                  reinterpret_cast<LParam>(&anyModified));
    }
  }
  apply_->setEnabled(allValid && anyModified);
}

bool SensorWindowController::eventFilter(QObject* watched, QEvent* e) {
  if (session_ && watched == &Control() && e->type() == UWM_QUERY_SHUTDOWN) return true;
  return QObject::eventFilter(watched, e);
}

// ---- commands ----

void SensorWindowController::Command(int id) {
  switch (id) {
    case kCmdSetup:
      view_.ShowSetup(!view_.SetupShown());
      break;
    case kCmdStartScan:
      Control().StartScan();
      break;
    case kCmdStopScan:
      Control().StopScan();
      break;
    case kCmdOneScan:
      Control().OneScanCommand();
      break;
    case kCmdReinitialize:
      Control().ReinitializeDevice();
      break;
    case kCmdPrint:
      printing_->PrintWithDialog();
      break;
    case kCmdHideParameters:
      view_.ShowSetup(false);
      break;
    case kCmdShowParameters:
      view_.ShowSetup(true);
      break;
    case kCmdExtendedGraph:
      ConfigureGraph(!extendedGraph_);
      break;
    case kCmdPressurePanel:
      ShowPressurePanel(!graphs_->PressureShown());
      break;
    case kCmdExportGraph:
      printing_->ExportGraph();
      break;
    case kCmdComposition: {
      const bool on = compositionPanel_->isHidden();
      compositionPanel_->setVisible(on);
      config::OpenSettingsStore()->setValue(kCompositionKey, on ? 1 : 0);
      break;
    }
    case kCmdGasLabels: {
      const bool on = !graphs_->Main()->GasLabels();
      graphs_->Main()->SetGasLabels(on);
      config::OpenSettingsStore()->setValue(kGasLabelsKey, on ? 1 : 0);
      break;
    }
    case kCmdPrintPreview:
      printing_->PrintPreview();
      break;
    case kCmdFilamentOn:
    case kCmdFilamentOff:
      FilamentCommand(id == kCmdFilamentOn);
      break;
    default:
      break;
  }
  // A checkable menu item toggles itself when chosen; its mark follows the window instead.
  StateChanged();
}

bool SensorWindowController::CommandEnabled(int id) const {
  if (id == kCmdReinitialize) return !busy_;
  return true;
}

bool SensorWindowController::CommandChecked(int id) const {
  const auto& c = Control();
  switch (id) {
    case kCmdSetup:
      return view_.SetupShown();
    case kCmdExtendedGraph:
      return extendedGraph_;
    case kCmdPressurePanel:
      return graphs_->PressureShown();
    case kCmdGasLabels:
      return graphs_->Main()->GasLabels();
    case kCmdComposition:
      return !compositionPanel_->isHidden();
    case kCmdStopScan:
      return c.StopRequested();
    // Scanning is shown only while a controller is connected to scan.
    case kCmdStartScan:
      return Connected() && !c.StopRequested() && !c.OneScan();
    case kCmdOneScan:
      return Connected() && c.OneScan() && !c.StopRequested();
    case kCmdFilamentOn:
      return status_->FilamentSwitch();
    case kCmdFilamentOff:
      return !status_->FilamentSwitch();
    default:
      return false;
  }
}

void SensorWindowController::ShowPressurePanel(bool shown) {
  graphs_->SetPressureShown(shown);
  StateChanged();
  // Showing the panel gives the window all the room there is.
  if (QWidget* frame = view_.Frame(); shown && frame) frame->showMaximized();
}

// ---- the status strip ----

void SensorWindowController::ConnectStatus() {
  connect(status_, &StatusPanel::SettingsClicked, this,
          [this] { view_.ShowSetup(!view_.SetupShown()); });
  connect(status_, &StatusPanel::PressurePanelClicked, this,
          [this] { ShowPressurePanel(!graphs_->PressureShown()); });
  connect(status_, &StatusPanel::FilamentSwitchClicked, this,
          &SensorWindowController::FilamentCommand);
  connect(status_, &StatusPanel::DegasClicked, this, [this] { Control().StartDegas(); });
  connect(status_, &StatusPanel::SleepTimeClicked, this, [this] { Control().ExtendSleep(); });
  connect(status_, &StatusPanel::RecordClicked, this, &SensorWindowController::RecordCommand);
  // The outputs page shows the read-backs of the document's configuration; it never writes them.
  connect(status_, &StatusPanel::ReadoutsRefreshed, this, [this] {
    BroadcastShallow(pages_, UWM_UPDATE_OUTPUTS_PAGE,
                     reinterpret_cast<WParam>(&std::as_const(Document().configuration)), 0);
  });
}

StatusPanel::StreamState SensorWindowController::StreamState() const {
  const data::XmlStreamServer* stream = session_ ? Outputs().Stream() : nullptr;
  if (!stream || !stream->IsRunning()) return StatusPanel::StreamState::None;
  return stream->Connected() ? StatusPanel::StreamState::Connected
                             : StatusPanel::StreamState::Waiting;
}

void SensorWindowController::FilamentCommand(bool on) {
  if (!status_->SetFilamentSwitch(on)) return;
  StateChanged();
  BroadcastShallow(pages_, UWM_FILAMENT_SWITCH, on ? 2 : 3);
  PressApply();
}

void SensorWindowController::RecordCommand() {
  int modified = 0;
  BroadcastShallow(pages_, UWM_RECORDING_SWITCH_CLICKED, 1, reinterpret_cast<LParam>(&modified));
  // Switched on without a file or folder to record into, the switch would show "Stop
  // Recording" while nothing is written: it goes back, and the page that can mend it comes to
  // the front with the reason.
  auto* record = pages_->findChild<CLogFileSetupPage*>();
  if (const int problem = record ? record->ComputeValidity() : 0; problem != 0) {
    BroadcastShallow(pages_, UWM_RECORDING_SWITCH_CLICKED, 1, 0);
    view_.ShowSetup(true);
    pages_->SelectPageById(page::kRecordData, 0);
    ShowMessage(std::string("Recording cannot start: ") + StringOrEmpty(problem) +
                ".\nChoose a data file or folder on the Record data page, then start recording.");
    return;
  }
  if (modified) {
    PressApply();
    return;
  }
  view_.ShowSetup(true);
  pages_->SelectPageById(page::kRecordData, 0);
}

void SensorWindowController::PressApply() {
  BroadcastDeep(pages_, UWM_APPLY);
}

// ---- the instrument control's host ----

bool SensorWindowController::AnyPageModified() {
  int any = 0;
  BroadcastDeep(pages_, UWM_QUERY_CHANGE, reinterpret_cast<WParam>(&any));
  return any != 0;
}

int SensorWindowController::AskSaveModified(const std::string&) {
  const std::string text =
      FormatRuntime(StringOrEmpty(instrument::kIdSaveModifiedQuestion), FrameTitle().c_str());
  switch (MessageBox(&view_, text, BoxButtons::YesNoCancel, BoxIcon::Question)) {
    case kAnswerYes:
      return 1;
    case kAnswerNo:
      return 2;
    default:
      return 0;
  }
}

bool SensorWindowController::RequestSave() {
  int saved = 0;
  BroadcastShallow(pages_, UWM_REQUEST_SAVE, reinterpret_cast<WParam>(&saved));
  return saved != 0;
}

bool SensorWindowController::ConfirmDegas() {
  return MessageBox(&view_, StringOrEmpty(instrument::kIdDegasQuestion), BoxButtons::OkCancel,
                    BoxIcon::Question) == kAnswerOk;
}

QObject* SensorWindowController::CreateProgressWindow() {
  return new CProgressDialog(&view_);
}

// ---- the instrument control's notices ----

void SensorWindowController::ShowMessage(const std::string& text) {
  MessageBox(&view_, text, BoxButtons::Ok, BoxIcon::Information);
}

void SensorWindowController::ShowNoConfiguration() {
  MessageBox(&view_, "No Config", BoxButtons::OkCancel, BoxIcon::Question);
  pages_->SelectPageById(page::kPlot, 0);
  pages_->SelectPageById(page::kConfiguration, 0);
}

void SensorWindowController::ShowCommunicationsPage() {
  view_.ShowSetup(true);
  const bool portMissing = Document().configuration.communicationParameters.Port.empty();
  pages_->SelectPageById(page::kCommunications, portMissing ? kIdPortList : kIdSpeedList);
}

void SensorWindowController::SetCommunicationsError(const std::string& text) {
  BroadcastDeep(&view_, UWM_ERROR, page::kCommunications,
                text.empty() ? 0 : reinterpret_cast<LParam>(&text));
}

void SensorWindowController::ModelInfo(std::uint32_t serialAndModel) {
  compositionPanel_->SetInstrumentSerial(serialAndModel >> 16);
  BroadcastShallow(pages_, UWM_MODELINFO, serialAndModel);
}

void SensorWindowController::SetBusy(bool busy) {
  busy_ = busy;
  StateChanged();  // File > Reinitialize device waits while busy
}

// A new configuration took effect: the readouts show its units, the stream picture its stream
// and Apply whether any page still differs, without waiting for their next refresh.
void SensorWindowController::RefreshControls() {
  status_->RefreshReadouts();
  status_->RefreshStream();
  OnIdleRequest();
}

void SensorWindowController::ConnectionResult(unsigned rc, bool measuring) {
  connectionResult_ = rc;
  // An instrument left idle until the user acts shows it on the communication strip; a cycle
  // that started has already turned it to measuring.
  if (!measuring) status_->SetCommActivity(0);
}

void SensorWindowController::ConnectionState(instrument::ConnectionPhase phase,
                                             const std::string& text) {
  connection_ = phase;
  status_->SetConnectionState(phase, QString::fromStdString(text));
  StateChanged();  // scanning shows only while connected
}

void SensorWindowController::PostCloseRequest() {
  QPointer<QWidget> frame = view_.Frame();
  QMetaObject::invokeMethod(
      this,
      [frame] {
        if (frame) frame->close();
      },
      Qt::QueuedConnection);
}

void SensorWindowController::StoreLastFileName(const std::string& path) {
  config::RegistryStringValue(config::kIdLastFileName).Write(path);
}

}  // namespace ostrimo::ui
