// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/CPelcorView.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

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
#include "ui/controls/ControlId.h"
#include "ui/controls/SensorFrame.h"
#include "ui/controls/UserPrompts.h"
#include "ui/pages/CConfigurationPage.h"
#include "ui/pages/CLogFileSetupPage.h"
#include "ui/pages/CLogPage.h"
#include "ui/pages/CSetupPage.h"
#include "ui/pages/CSetupPages.h"
#include "ui/pages/CommunicationsIds.h"
#include "ui/pages/PageIds.h"
#include "ui/pages/PageSet.h"
#include "ui/view/CompositionPanel.h"
#include "ui/view/CompositionReport.h"
#include "ui/view/StatusPanel.h"
#include "ui/view/TipRelay.h"
#include "ui/view/graph/CGraph.h"
#include "ui/view/graph/ImageSizeDialog.h"
#include "ui/view/graph/MainGraphPanel.h"
#include "ui/view/graph/PressurePanel.h"
#include "ui/view/graph/PrintSheet.h"
#include "ui/view/graph/SensorGraphs.h"
#include "ui/view/graph/SensorViewIds.h"

namespace ostrimo::ui {

using namespace platform;

namespace {
constexpr int kMinimumSetupWidth = 240;
constexpr int kGraphRoom = 300;  // the setup container leaves this much to its left
constexpr int kLayoutMargin = 4;
// Kept in the settings store, not in the configuration file, whose format stays as it is.
const char* const kGasLabelsKey = "Graph/Gas Labels";
const char* const kCompositionKey = "View/Gas Composition";
}  // namespace

CPelcorView::CPelcorView(std::unique_ptr<instrument::CPelcorDoc> doc, data::SoundPlayer* sound,
                         ViewOptions options, QWidget* parent)
    : QWidget(parent),
      options_(options),
      pages_(new CSetupPages(this)),
      apply_(new QPushButton("&Apply", this)),
      graphArea_(new QFrame(this)),
      status_(new StatusPanel(
          {[this]() -> const config::SensorConfiguration& { return Document().configuration; },
           [this] { return StreamState(); }},
          this)),
      graphs_(new graph::SensorGraphs(
          [this]() -> const config::SensorConfiguration& { return Document().configuration; },
          graphArea_)),
      columnTips_(new TipRelay(this)),
      composition_(std::make_unique<instrument::CompositionMonitor>(
          *graphs_,
          [this]() -> const config::SensorConfiguration& { return Document().configuration; })),
      compositionPanel_(new CompositionPanel(*composition_, graphArea_)) {
  SetId(this, kIdSensorView);
  instrument::SessionOptions sessionOptions;
  if (options_.simulate) sessionOptions.port = instrument::kSimulatorPort;
  session_ = std::make_unique<instrument::SensorSession>(
      std::move(doc), instrument::InstrumentSinks{*this, *this, *status_, *composition_}, sound,
      std::move(sessionOptions), this);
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
  SetId(apply_, kIdApplyButton);
  SetId(graphArea_, kIdGraphArea);
  apply_->setEnabled(false);
  apply_->setAutoDefault(false);
  graphArea_->setFrameShape(QFrame::StyledPanel);
  graphArea_->setAutoFillBackground(true);
  QPalette dark = graphArea_->palette();
  dark.setColor(QPalette::Window, Qt::black);
  dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
  graphArea_->setPalette(dark);
  auto* graphLayout = new QVBoxLayout(graphArea_);
  graphLayout->setContentsMargins(2, 2, 2, 2);
  auto* besideGraphs = new QHBoxLayout;
  besideGraphs->addWidget(graphs_, 1);
  besideGraphs->addWidget(compositionPanel_);
  graphLayout->addLayout(besideGraphs, 1);
  SetupComposition();
  // The tone's pitch follows the main graph's Y axis.
  connect(graphs_, &graph::SensorGraphs::AxisChanged, this, [this](double fullScale, double zero) {
    Outputs().SetToneAxis({fullScale, zero});
  });
  pages_->hide();
  apply_->hide();
  connect(apply_, &QPushButton::clicked, this, &CPelcorView::PressApply);
  ConnectStatus();
  AttachColumnTips();
  Control().Setup();
  graphs_->Main()->SetGasLabels(config::OpenSettingsStore()->value(kGasLabelsKey, 0).toInt() != 0);
  // The view fills its own background, so the strips' frequent updates are painted from here
  // and do not repaint the sub-window's frame and title bar beneath them.
  setAutoFillBackground(true);
}

CPelcorView::~CPelcorView() {
  // The session's threads end while this view and its widgets still take their reports.
  session_.reset();
}

instrument::CPelcorDoc& CPelcorView::Document() const {
  return session_->Document();
}

instrument::InstrumentControl& CPelcorView::Control() const {
  return session_->Control();
}

instrument::DocumentOutputs& CPelcorView::Outputs() const {
  return session_->Outputs();
}

long CPelcorView::Sweeps() const {
  return status_->Sweeps();
}

CLogPage* CPelcorView::LogPage() const {
  const int index = [this] {
    for (int i = 0; i < pages_->PageCount(); ++i) {
      if (pages_->UserValue(i) == CLogPage::kTemplateId) return i;
    }
    return -1;
  }();
  return qobject_cast<CLogPage*>(pages_->PageAt(index));
}

QWidget* CPelcorView::Frame() const {
  return SensorFrameOf(parent());
}

std::string CPelcorView::FrameTitle() const {
  QWidget* frame = Frame();
  return frame ? frame->windowTitle().toStdString() : std::string();
}

bool CPelcorView::OnInitialUpdate(const std::string& file) {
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
  config::SensorConfiguration configuration;
  configuration.owner = &Control();
  SendMessage(Frame(), UWM_GATHER_CONFIG, reinterpret_cast<WParam>(&configuration));
  configuration.configurationParameters.Filename =
      file.empty() ? config::RegistryStringValue(config::kIdLastFileName).Read() : file;
  SendMessage(Frame(), UWM_SCATTER_CONFIG, reinterpret_cast<WParam>(&configuration));
  Document().ApplyConfiguration(configuration);
  // From here on the configuration page keeps the frame's title.
  BroadcastDeep(pages_, UWM_CAPTION_REQUEST);
  int loaded = 0;
  BroadcastDeep(pages_, UWM_LOADFILE, reinterpret_cast<WParam>(&loaded));
  if (!loaded && !file.empty()) return false;
  PostMessage(this, UWM_GRAPH_RESET);
  Layout();
  return true;
}

void CPelcorView::ShowSetup(bool shown) {
  const bool changed = shown != setupShown_;
  setupShown_ = shown;
  if (changed) FollowSetup(shown);
  Layout();  // the container has its place before it shows
  pages_->setVisible(shown);
  apply_->setVisible(shown);
  if (shown) OnIdleRequest();  // the Apply button shows the pages' state at once
}

void CPelcorView::FollowSetup(bool shown) {
  QWidget* frame = Frame();
  if (!frame) return;
  if (shown) {
    preSetupState_ = frame->windowState() & ~Qt::WindowActive;
    frame->showMaximized();
    return;
  }
  if (!preSetupState_) return;
  const Qt::WindowStates before = *preSetupState_;
  preSetupState_.reset();
  if (before & Qt::WindowMaximized)
    frame->showMaximized();
  else if (before & Qt::WindowMinimized)
    frame->showMinimized();
  else
    frame->showNormal();
}

bool CPelcorView::ReplacePreSetupState(Qt::WindowStates state) {
  if (!preSetupState_) return false;
  preSetupState_ = state & ~Qt::WindowActive;
  return true;
}

void CPelcorView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Layout();
}

void CPelcorView::Layout() {
  if (layingOut_) return;
  layingOut_ = true;
  const int w = width(), h = height(), margin = kLayoutMargin;
  const QSize apply = apply_->sizeHint();
  // The strip takes a second row where the window is too narrow for one.
  const int wanted = status_->heightForWidth(w);
  const int strip = wanted > 0 ? wanted : status_->sizeHint().height();
  status_->setGeometry(0, 0, w, strip);
  const int top = strip + margin;
  int graphRight = w - margin;
  if (setupShown_) {
    const int sw = std::max(std::min(setupWidth_, w - kGraphRoom), kMinimumSetupWidth);
    const int x = w - sw;
    apply_->setGeometry(w - margin - apply.width(), h - margin - apply.height(), apply.width(),
                        apply.height());
    pages_->setGeometry(x, top, sw, std::max(h - top - apply.height() - 2 * margin, 0));
    graphRight = x - margin;
  }
  graphArea_->setGeometry(margin, top, std::max(graphRight - margin, 0),
                          std::max(h - top - margin, 0));
  layingOut_ = false;
}

QSize CPelcorView::minimumSizeHint() const {
  const int wanted = status_->heightForWidth(kUsableWidth);
  const int strip = wanted > 0 ? wanted : status_->sizeHint().height();
  return {kUsableWidth, strip + kLayoutMargin * 2 + graphArea_->minimumSizeHint().height()};
}

void CPelcorView::OnIdleRequest() {
  // The pages' validity only shows on the Apply button, which is hidden with them.
  if (!setupShown_) return;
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

bool CPelcorView::event(QEvent* e) {
  // A strip whose texts grew may want another row.
  if (e->type() == QEvent::LayoutRequest) Layout();
  if (e->type() < QEvent::User) return QWidget::event(e);
  auto* m = dynamic_cast<MessageEvent*>(e);
  if (!m) return QWidget::event(e);
  const auto type = m->type();
  if (type == UWM_ONIDLE_REQUEST) return OnIdleRequest(), true;
  if (type == UWM_COMMAND) return Command(static_cast<int>(m->wParam)), true;
  if (type == UWM_COMMAND_ENABLED) {
    m->result = CommandEnabled(static_cast<int>(m->wParam)) ? 1 : 0;
    return true;
  }
  if (type == UWM_COMMAND_CHECKED) {
    m->result = CommandChecked(static_cast<int>(m->wParam)) ? 1 : 0;
    return true;
  }
  if (type == UWM_UPDATE_FILAMENT_BUDDY) return status_->SetFilamentSwitch(m->wParam == 1), true;
  if (type == UWM_UPDATE_LOGGING_BUDDY) return status_->SetRecording(m->wParam != 0), true;
  if (type == UWM_ELEC_ENERGY_WARNING) {
    graphs_->Pressure()->SetEnergyWarning(m->wParam != 0);
    return true;
  }
  if (type == UWM_CONFIGURE_GRAPH_UI) {
    extendedGraph_ = m->wParam != 0;
    graphs_->SetExtended(extendedGraph_);
    return true;
  }
  if (type == UWM_GRAPH_RESET) return graphs_->ResetGraphs(), true;
  if (type == UWM_TAB_RESIZING) {
    // Only a shown container resized by the user changes the width the view keeps for it.
    if (!layingOut_ && setupShown_ && pages_->isVisible()) {
      setupWidth_ = static_cast<int>(m->wParam);
      Layout();
    }
    return true;
  }
  if (type == UWM_GET_MIN_SETUP_SIZE) {
    if (auto* v = reinterpret_cast<int*>(m->wParam)) *v = kMinimumSetupWidth;
    return true;
  }
  if (type == UWM_GET_MAX_SETUP_SIZE) {
    if (auto* v = reinterpret_cast<int*>(m->wParam))
      *v = std::max(width() - kGraphRoom, kMinimumSetupWidth);
    return true;
  }
  if (type == UWM_QUERY_SHUTDOWN)
    return Control().QueryShutdown(reinterpret_cast<int*>(m->wParam)), true;
  if (type == UWM_RESTART_SCAN) return Control().RestartScan(), true;
  if (type == UWM_RESTART_COMMUNICATIONS) return Control().RestartCommunications(), true;
  if (type == UWM_FORCE_START_SCAN) {
    Control().ForceStartScan();
    return true;
  }
  if (type == UWM_NEW_CONFIGURATION) return Control().NewConfiguration(m->wParam != 0), true;
  if (type == UWM_SETPLOT) {
    // The colours and axis types take effect at the next build, which the restart brings.
    Control().PlotChanged();
    graphs_->Main()->Graph()->RequestReplot();
    return true;
  }
  if (type == UWM_SET_CAPTION) {
    if (auto* caption = reinterpret_cast<const std::string*>(m->wParam)) {
      Document().setObjectName(QString::fromStdString(*caption));  // the document's title
    }
    return true;
  }
  if (type == UWM_PRINT_PREVIEW_ENDED) {
    // The main frame was asked to close while the preview was open: the preview goes instead.
    if (preview_) preview_->reject();
    ShowSetup(setupShown_);
    return true;
  }
  // Taken without effect.
  if (type == UWM_FORCE_OP_PARMS) return true;
  return QWidget::event(e);
}

bool CPelcorView::eventFilter(QObject* watched, QEvent* e) {
  if (session_ && watched == &Control() && e->type() == UWM_QUERY_SHUTDOWN) return true;
  return QWidget::eventFilter(watched, e);
}

// ---- commands ----

void CPelcorView::Command(int id) {
  switch (id) {
    case kCmdSetup:
      ShowSetup(!setupShown_);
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
      PrintWithDialog();
      break;
    case kCmdHideParameters:
      ShowSetup(false);
      break;
    case kCmdShowParameters:
      ShowSetup(true);
      break;
    case kCmdExtendedGraph:
      extendedGraph_ = !extendedGraph_;
      graphs_->SetExtended(extendedGraph_);
      break;
    case kCmdPressurePanel:
      ShowPressurePanel(!graphs_->PressureShown());
      break;
    case kCmdExportGraph:
      ExportGraph();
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
      PrintPreview();
      break;
    case kCmdFilamentOn:
    case kCmdFilamentOff:
      FilamentCommand(id == kCmdFilamentOn);
      break;
    default:
      break;
  }
}

bool CPelcorView::CommandEnabled(int id) const {
  if (id == kCmdReinitialize) return !busy_;
  return true;
}

void CPelcorView::ShowPressurePanel(bool shown) {
  graphs_->SetPressureShown(shown);
  // Showing the panel gives the window all the room there is.
  if (QWidget* frame = Frame(); shown && frame) frame->showMaximized();
}

void CPelcorView::ExportGraph() {
  QString filter;
  QString path = QFileDialog::getSaveFileName(
      this, "Export Graph", QString(),
      "PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf);;Data, comma separated (*.csv)",
      &filter);
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) {
    // The suffix of the chosen type, "*.png" in "PNG image (*.png)".
    const qsizetype star = filter.indexOf("*.");
    path += filter.mid(star + 1, filter.indexOf(')', star) - star - 1);
  }
  // A picture of pixels gets the size the user picks; vectors and data have none.
  QSize size(0, 0);
  if (graph::IsRasterSuffix(QFileInfo(path).suffix())) {
    const auto chosen = graph::AskImageSize(this, graphs_->Main()->Graph()->size());
    if (!chosen) return;
    size = *chosen;
  }
  std::string error;
  if (!ExportGraphTo(path, size.width(), size.height(), &error)) {
    ShowMessage("The graph could not be written: " + error + ".");
  }
}

// ---- printing ----

bool CPelcorView::Print(QPrinter& printer) {
  const auto content =
      graph::PrintContent::From(Document().configuration, QDateTime::currentDateTime());
  composition_->Drain();
  const auto composition = composition_->Latest();
  if (!composition) return graph::PrintSheet(printer, content, *graphs_->Main()->Graph());
  return PrintWithComposition(printer, content, *graphs_->Main()->Graph(), *composition);
}

void CPelcorView::PrintWithDialog() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  if (!Print(printer)) ShowMessage("The page could not be printed: the printer did not start.");
}

void CPelcorView::PrintPreview() {
  if (preview_) return;
  QWidget* mainFrame = window();
  SendMessage(mainFrame, UWM_PRINT_PREVIEW, 1);
  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog dialog(&printer, this);
  preview_ = &dialog;
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { Print(*p); });
  dialog.exec();
  preview_ = nullptr;
  // However the preview ended, the main frame no longer holds its next close for it.
  SendMessage(mainFrame, UWM_PRINT_PREVIEW, 0);
  ShowSetup(setupShown_);
}

bool CPelcorView::CommandChecked(int id) const {
  const auto& c = Control();
  switch (id) {
    case kCmdSetup:
      return setupShown_;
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

// ---- the status strip ----

// The pictures in the pressure panel's column explain the two pressures and the energy warning.
void CPelcorView::AttachColumnTips() {
  using Kind = TipRelay::Kind;
  const QWidget* column = graphs_->Pressure()->InfoColumn();
  columnTips_->Attach(FindById(column, kIdPiraniInfoPicture), 329, Kind::Information);
  columnTips_->Attach(FindById(column, kIdTotalInfoPicture), 330, Kind::Information);
  columnTips_->Attach(FindById(column, kIdEnergyWarning), 336, Kind::Warning);
}

void CPelcorView::ConnectStatus() {
  connect(status_, &StatusPanel::SettingsClicked, this, [this] { ShowSetup(!setupShown_); });
  connect(status_, &StatusPanel::PressurePanelClicked, this,
          [this] { ShowPressurePanel(!graphs_->PressureShown()); });
  connect(status_, &StatusPanel::FilamentSwitchClicked, this, &CPelcorView::FilamentCommand);
  connect(status_, &StatusPanel::DegasClicked, this, [this] { Control().StartDegas(); });
  connect(status_, &StatusPanel::SleepTimeClicked, this, [this] { Control().ExtendSleep(); });
  connect(status_, &StatusPanel::RecordClicked, this, &CPelcorView::RecordCommand);
  // The outputs page shows the read-backs of the document's configuration; it never writes them.
  connect(status_, &StatusPanel::ReadoutsRefreshed, this, [this] {
    BroadcastShallow(pages_, UWM_UPDATE_OUTPUTS_PAGE,
                     reinterpret_cast<WParam>(&std::as_const(Document().configuration)), 0);
  });
}

StatusPanel::StreamState CPelcorView::StreamState() const {
  const data::XmlStreamServer* stream = session_ ? Outputs().Stream() : nullptr;
  if (!stream || !stream->IsRunning()) return StatusPanel::StreamState::None;
  return stream->Connected() ? StatusPanel::StreamState::Connected
                             : StatusPanel::StreamState::Waiting;
}

void CPelcorView::FilamentCommand(bool on) {
  if (!status_->SetFilamentSwitch(on)) return;
  BroadcastShallow(pages_, UWM_FILAMENT_SWITCH, on ? 2 : 3);
  PressApply();
}

void CPelcorView::RecordCommand() {
  int modified = 0;
  BroadcastShallow(pages_, UWM_RECORDING_SWITCH_CLICKED, 1, reinterpret_cast<LParam>(&modified));
  // Switched on without a file or folder to record into, the switch would show "Stop
  // Recording" while nothing is written: it goes back, and the page that can mend it comes to
  // the front with the reason.
  auto* record = pages_->findChild<CLogFileSetupPage*>();
  if (const int problem = record ? record->ComputeValidity() : 0; problem != 0) {
    BroadcastShallow(pages_, UWM_RECORDING_SWITCH_CLICKED, 1, 0);
    ShowSetup(true);
    pages_->SelectPageById(page::kRecordData, 0);
    ShowMessage(std::string("Recording cannot start: ") + StringOrEmpty(problem) +
                ".\nChoose a data file or folder on the Record data page, then start recording.");
    return;
  }
  if (modified) {
    PressApply();
    return;
  }
  ShowSetup(true);
  pages_->SelectPageById(page::kRecordData, 0);
}

void CPelcorView::PressApply() {
  BroadcastDeep(pages_, UWM_APPLY);
}

// ---- the instrument control's host ----

void CPelcorView::GatherConfiguration(config::SensorConfiguration& out) {
  // The instrument gets what the pages applied, never edits still being typed or refused.
  SendMessage(Frame(), UWM_GATHER_CONFIG, reinterpret_cast<WParam>(&out), kGatherApplied);
}

bool CPelcorView::AnyPageModified() {
  int any = 0;
  BroadcastDeep(pages_, UWM_QUERY_CHANGE, reinterpret_cast<WParam>(&any));
  return any != 0;
}

int CPelcorView::AskSaveModified(const std::string&) {
  const std::string text =
      FormatRuntime(StringOrEmpty(instrument::kIdSaveModifiedQuestion), FrameTitle().c_str());
  switch (MessageBox(this, text, BoxButtons::YesNoCancel, BoxIcon::Question)) {
    case kAnswerYes:
      return 1;
    case kAnswerNo:
      return 2;
    default:
      return 0;
  }
}

bool CPelcorView::RequestSave() {
  int saved = 0;
  BroadcastShallow(pages_, UWM_REQUEST_SAVE, reinterpret_cast<WParam>(&saved));
  return saved != 0;
}

void CPelcorView::ShowMessage(const std::string& text) {
  MessageBox(this, text, BoxButtons::Ok, BoxIcon::Information);
}

bool CPelcorView::ConfirmDegas() {
  return MessageBox(this, StringOrEmpty(instrument::kIdDegasQuestion), BoxButtons::OkCancel,
                    BoxIcon::Question) == kAnswerOk;
}

void CPelcorView::ShowNoConfiguration() {
  MessageBox(this, "No Config", BoxButtons::OkCancel, BoxIcon::Question);
  pages_->SelectPageById(page::kPlot, 0);
  pages_->SelectPageById(page::kConfiguration, 0);
}

void CPelcorView::ShowCommunicationsPage() {
  ShowSetup(true);
  const bool portMissing = Document().configuration.communicationParameters.Port.empty();
  pages_->SelectPageById(page::kCommunications, portMissing ? kIdPortList : kIdSpeedList);
}

void CPelcorView::SetCommunicationsError(const std::string& text) {
  BroadcastDeep(this, UWM_ERROR, page::kCommunications,
                text.empty() ? 0 : reinterpret_cast<LParam>(&text));
}

void CPelcorView::ModelInfo(std::uint32_t serialAndModel) {
  compositionPanel_->SetInstrumentSerial(serialAndModel >> 16);
  BroadcastShallow(pages_, UWM_MODELINFO, serialAndModel);
}

QObject* CPelcorView::CreateProgressWindow() {
  return new CProgressDialog(this);
}

void CPelcorView::SetBusy(bool busy) {
  busy_ = busy;
}

// A new configuration took effect: the readouts show its units, the stream picture its stream
// and Apply whether any page still differs, without waiting for their next refresh.
void CPelcorView::RefreshControls() {
  status_->RefreshReadouts();
  status_->RefreshStream();
  OnIdleRequest();
}

void CPelcorView::ConnectionResult(unsigned rc, bool measuring) {
  connectionResult_ = rc;
  // An instrument left idle until the user acts shows it on the communication strip; a cycle
  // that started has already turned it to measuring.
  if (!measuring) status_->SetCommActivity(0);
}

void CPelcorView::ConnectionState(instrument::ConnectionPhase phase, const std::string& text) {
  connection_ = phase;
  status_->SetConnectionState(phase, QString::fromStdString(text));
}

void CPelcorView::PostCloseRequest() {
  QPointer<QWidget> frame = Frame();
  QMetaObject::invokeMethod(
      this,
      [frame] {
        if (frame) frame->close();
      },
      Qt::QueuedConnection);
}

void CPelcorView::StoreLastFileName(const std::string& path) {
  config::RegistryStringValue(config::kIdLastFileName).Write(path);
}

}  // namespace ostrimo::ui
