// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <algorithm>

#include "config/RegistrySettings.h"
#include "data/DataStrings.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/DocumentSnapshot.h"
#include "platform/Format.h"
#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "platform/SystemError.h"
#include "publish/PublishSettings.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/Icons.h"
#include "ui/controls/SensorCommands.h"
#include "ui/controls/UserPrompts.h"
#include "ui/pages/CConfigurationPage.h"
#include "ui/pages/CLogPage.h"
#include "ui/pages/CSetupPages.h"
#include "ui/pages/LogRouting.h"
#include "ui/pages/PageIds.h"
#include "ui/plant/PlantWindow.h"
#include "ui/shell/AboutDialog.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/DebugOptionsDialog.h"
#include "ui/shell/MainFrameIds.h"
#include "ui/shell/PublishingDialog.h"
#include "ui/shell/WindowPlacement.h"

namespace ostrimo::ui {

using namespace platform;

namespace {
// Runs the main frame: an MDI area of sensor windows with the menus, toolbar and status bar that
// act on the active one. Menu actions are kept by command id; those meant for a sensor go to the
// active view's SensorCommands, whose change signal leads back to UpdateCommands. New, Open, the
// recent files and dropped files all end in NewSensorWindow, which joins document, view and frame
// and records them in documents_. Saving looks the active frame up there. Closing asks the windows
// first and may be put off until their instruments have ended.
constexpr int kRecentFiles = 16;
// UpdateCommands uses the action of each id here without a null check, so an id added to this list
// needs a menu item in CreateMenus too.
constexpr int kSensorCommands[] = {
    kCmdSetup,         kCmdStartScan,     kCmdStopScan,       kCmdOneScan,
    kCmdReinitialize,  kCmdFilamentOn,    kCmdFilamentOff,    kCmdPrint,
    kCmdPrintPreview,  kCmdExportGraph,   kCmdHideParameters, kCmdShowParameters,
    kCmdPressurePanel, kCmdExtendedGraph, kCmdGasLabels,      kCmdComposition};

// The commands that bring one setup page to the front.
struct PageCommand {
  int command;
  int page;
  const char* text;
};
// CreateMenus builds the Setup Pages submenu from these rows, in this order, and UpdateCommands
// enables the same rows while a view is active. A new page needs only a row here.
constexpr PageCommand kPageCommands[] = {
    {kCmdPageConfiguration, page::kConfiguration, "Conf&iguration Parameters"},
    {kCmdPageCommunications, page::kCommunications, "&Communications Parameters"},
    {kCmdPageRecordData, page::kRecordData, "&Record Data Parameters"},
    {kCmdPageScanning, page::kScanning, "&Scanning Parameters"},
    {kCmdPageOperating, page::kOperating, "&Operating Parameters"},
    {kCmdPageCalibration, page::kCalibration, "Cali&bration Parameters"},
    {kCmdPageDiagnostics, page::kDiagnostics, "&Diagnostics"},
    {kCmdPageOutputs, page::kOutputs, "O&utput Parameters"},
    {kCmdPageMassTable, page::kMassTable, "&Mass Table Parameters"},
    {kCmdPagePlot, page::kPlot, "&Plot Parameters"},
    {kCmdPagePrinting, page::kPrinting, "Printin&g Parameters"},
    {kCmdPageLog, page::kLog, "&Log"},
};

// A file name made of a window title: characters that would name a folder or be awkward in a
// file name become '_'.
QString FileNameOf(const QString& title) {
  QString name = title.trimmed();
  for (QChar& c : name) {
    // Codes below 32 are control characters. A title "Unit: 1/2" becomes "Unit_ 1_2".
    if (c == '/' || c == '\\' || c.unicode() < 32 || QString(":*?\"<>|").contains(c)) c = '_';
  }
  // An empty title gives "sweep" and ".a" gives "sweep.a", so the name is neither blank nor that
  // of a hidden file.
  return name.isEmpty() || name.startsWith('.') ? "sweep" + name : name;
}
}  // namespace

// The order matters: CreateMenus fills actions_, which UpdateCommands and the activation handler
// use without checking, so the menus come before both.
CMainFrame::CMainFrame(const DocTemplate& docTemplate, data::SoundPlayer* sound, QWidget* parent)
    : QMainWindow(parent), docTemplate_(docTemplate), sound_(sound), mdi_(new QMdiArea(this)) {
  ui::SetId(this, kIdMainFrame);
  setWindowTitle(
      QString::fromStdString(docTemplate_.Field(0).empty() ? "Ostrimo" : docTemplate_.Field(0)));
  setWindowIcon(ProgramIcon());
  setCentralWidget(mdi_);
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setMinimumSize(kMinimumFrameWidth, kMinimumFrameHeight);
  if (QScreen* s = screen()) resize(DefaultMainFrameSize(s->availableGeometry().size()));
  setAcceptDrops(true);
  CreateMenus();
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { FollowActiveWindow(); });
  UpdateCommands();
}

// The sensor windows go with the frame's children; their activation changes are of no interest
// by then.
CMainFrame::~CMainFrame() {
  // The area is a child widget and is destroyed after this class's own members. An activation
  // signal sent then would run FollowActiveWindow on members that are gone.
  disconnect(mdi_, nullptr, this, nullptr);
}

// Builds the menus first, then the toolbar and status bar, since the toolbar takes its actions
// from the menus through Action().
void CMainFrame::CreateMenus() {
  // Adds a menu item and records it under its id, which is how Action() finds it later. An empty
  // key sequence leaves the item without a shortcut.
  auto add = [this](QMenu* menu, int id, const char* text, QKeySequence key, auto slot) {
    auto* a = menu->addAction(text);
    ui::SetId(a, id);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, slot);
    actions_.emplace_back(id, a);
    return a;
  };
  QMenu* file = menuBar()->addMenu("&File");
  add(file, kCmdFileNew, "&New", QKeySequence::New, [this] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    NewSensorWindow();
    QApplication::restoreOverrideCursor();
  });
  add(file, kCmdFileOpen, "&Open...", QKeySequence::Open, [this] { OpenFile(); });
  add(file, kCmdFileClose, "&Close", QKeySequence(), [this] { mdi_->closeActiveSubWindow(); });
  add(file, kCmdFileSave, "&Save XML", QKeySequence::Save, [this] { SaveXml(false); });
  add(file, kCmdFileSaveAs, "Save XML &As...", QKeySequence(), [this] { SaveXml(true); });
  add(file, kCmdFileSaveConfiguration, "Save Con&figuration", QKeySequence(),
      [this] { SaveConfiguration(false); });
  add(file, kCmdFileSaveConfigurationAs, "Save Confi&guration As...", QKeySequence(),
      [this] { SaveConfiguration(true); });
  file->addSeparator();
  add(file, kCmdReinitialize, "&Reinitialize device", QKeySequence(),
      [this] { SensorCommand(kCmdReinitialize); });
  file->addSeparator();
  add(file, kCmdPrint, "&Print...", QKeySequence::Print, [this] { SensorCommand(kCmdPrint); });
  add(file, kCmdPrintPreview, "Print Pre&view", QKeySequence(),
      [this] { SensorCommand(kCmdPrintPreview); });
  add(file, kCmdExportGraph, "&Export Graph...", QKeySequence(),
      [this] { SensorCommand(kCmdExportGraph); });
  file->addSeparator();
  // Recent files are inserted before this separator, which keeps them between Export Graph and
  // Exit however often the list is rebuilt.
  recentEnd_ = file->addSeparator();
  fileMenu_ = file;
  add(file, kCmdAppExit, "E&xit", QKeySequence::Quit, [this] { close(); });
  auto store = config::OpenSettingsStore();
  // Missing or empty entries are skipped, so gaps in the stored numbering close up in the list.
  for (int i = 1; i <= kRecentFiles; ++i) {
    const QString path = store->value(QString("Recent File List/File%1").arg(i)).toString();
    if (!path.isEmpty()) recent_ << path;
  }
  ShowRecentFiles();

  QMenu* sensor = menuBar()->addMenu("&Sensor");
  add(sensor, kCmdSetup, "&Setup", QKeySequence(), [this] { SensorCommand(kCmdSetup); });
  sensor->addSeparator();
  // The scan commands and the filament switch show their state with a check mark.
  const struct {
    int id;
    const char* text;
    QKeySequence key;
    const char* picture;
  } checkable[] = {
      {kCmdStopScan, "S&top Scan", QKeySequence(Qt::SHIFT | Qt::Key_F5), "scan-stop"},
      {kCmdStartScan, "Sta&rt Scan", QKeySequence(Qt::Key_F5), "scan-start"},
      {kCmdOneScan, "&1 Scan", QKeySequence(Qt::Key_F6), "scan-one"},
      {kCmdFilamentOn, "Filament O&N", QKeySequence(), nullptr},
      {kCmdFilamentOff, "Filament OF&F", QKeySequence(), nullptr},
  };
  for (const auto& c : checkable) {
    if (c.id == kCmdFilamentOn) sensor->addSeparator();
    // Copied for the handler, which runs long after this local table has gone.
    const int id = c.id;
    QAction* a = add(sensor, id, c.text, c.key, [this, id] { SensorCommand(id); });
    a->setCheckable(true);
    if (c.picture) a->setIcon(Icon(c.picture));
  }

  QMenu* view = menuBar()->addMenu("&View");
  add(view, kCmdHideParameters, "&Hide Parameters", QKeySequence(),
      [this] { SensorCommand(kCmdHideParameters); });
  add(view, kCmdShowParameters, "Sho&w Parameters", QKeySequence(),
      [this] { SensorCommand(kCmdShowParameters); });
  for (const auto& [id, text] :
       {std::pair{kCmdPressurePanel, "Pressure Info/&Graph"},
        std::pair{kCmdExtendedGraph, "E&xtended graph features"},
        std::pair{kCmdGasLabels, "&Gas Labels"}, std::pair{kCmdComposition, "Gas &Composition"}}) {
    const int command = id;
    add(view, command, text, QKeySequence(), [this, command] {
      SensorCommand(command);
    })->setCheckable(true);
  }
  QMenu* pages = view->addMenu("Setup &Pages");
  for (const PageCommand& c : kPageCommands) {
    const int pageId = c.page;
    add(pages, c.command, c.text, QKeySequence(), [this, pageId] { ShowSetupPage(pageId); });
  }
  view->addSeparator();
  // The user's own settings. Its mnemonic is U: the setup pages' tabs take the letters of Tools.
  QMenu* userSetup = menuBar()->addMenu("Set&up");
  add(userSetup, kCmdMqttPublishing, "MQTT &Publishing...", QKeySequence(),
      [this] { EditPublishing(); });
  QMenu* window = menuBar()->addMenu("&Window");
  add(window, kCmdWindowCascade, "&Cascade", QKeySequence(), [this] { CascadeWindows(); });
  add(window, kCmdWindowTile, "&Tile", QKeySequence(), [this] { TileWindows(); });
  window->addSeparator();
  add(window, kCmdPlantOverview, "&Plant Overview", QKeySequence(), [this] { ShowPlant(); });
  QMenu* help = menuBar()->addMenu("&Help");
  add(help, kCmdAppAbout, "&About Ostrimo...", QKeySequence(), [this] {
    AboutDialog about(this);
    about.exec();
  });

  // Toolbar: flat, dockable on any side, docked at the top.
  QToolBar* tools = addToolBar("Standard");
  ui::SetId(tools, kIdToolBar);
  tools->setAllowedAreas(Qt::AllToolBarAreas);
  tools->setMovable(true);
  // Action() returns null for an id that was not added, so these lines must stay below the menu
  // items they refer to.
  Action(kCmdFileNew)->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
  Action(kCmdFileOpen)->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  Action(kCmdAppAbout)->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
  Action(kCmdFileNew)->setStatusTip("Create a new sensor window");
  Action(kCmdFileOpen)->setStatusTip("Open a sensor window on a configuration file");
  Action(kCmdFileSaveConfiguration)
      ->setStatusTip("Save the active window's configuration to its file");
  Action(kCmdFileSaveConfigurationAs)
      ->setStatusTip("Save the active window's configuration to a file you choose");
  Action(kCmdAppAbout)->setStatusTip("Display program information and version");
  Action(kCmdMqttPublishing)->setStatusTip("Set up publishing the measurements to an MQTT broker");
  Action(kCmdStartScan)->setStatusTip("Resume sweeping");
  Action(kCmdStopScan)->setStatusTip("Stop sweeping; the connection stays open");
  Action(kCmdOneScan)->setStatusTip("Run one more sweep, then stop");
  // The toolbar shows the same action objects as the menus, so enabling, check marks and icons
  // change in both places at once.
  for (int id : {kCmdFileNew, kCmdFileOpen}) tools->addAction(Action(id));
  tools->addSeparator();
  for (int id : {kCmdStartScan, kCmdStopScan, kCmdOneScan}) tools->addAction(Action(id));
  tools->addSeparator();
  tools->addAction(Action(kCmdAppAbout));
  view->addAction(tools->toggleViewAction());

  // Status bar: the message pane. Qt reads no lock-key state on every window system, so the
  // status bar shows no CAP, NUM and SCRL indicators rather than ones that never light.
  QStatusBar* status = statusBar();
  ui::SetId(status, kIdStatusBar);
  status->showMessage("Ready");
  // This item is not recorded in actions_; its check mark alone drives the status bar's
  // visibility, and UpdateCommands does not touch it.
  QAction* showStatus = view->addAction("&Status Bar");
  showStatus->setCheckable(true);
  showStatus->setChecked(true);
  connect(showStatus, &QAction::toggled, status, &QWidget::setVisible);
}

// One overview per main frame, following the broker of the publishing settings; a problem with
// them shows in the overview's status bar and log.
void CMainFrame::ShowPlant() {
  auto* overview = findChild<plant::PlantWindow*>();
  if (!overview) {
    overview = new plant::PlantWindow(this);
    // Settings are loaded only for a new overview; asking again for one that exists just brings it
    // forward.
    overview->Start(publish::LoadPublishSettings(), nullptr);
  }
  overview->show();
  overview->raise();
  overview->activateWindow();
}

// Searches the recorded actions in turn and gives null for an unknown id. Most callers use the
// result unchecked, so they may pass only ids that CreateMenus has added.
QAction* CMainFrame::Action(int commandId) const {
  for (const auto& [id, action] : actions_) {
    if (id == commandId) return action;
  }
  return nullptr;
}

SensorCommands* CMainFrame::ActiveCommands() const {
  return SensorCommandsOf(ActiveView());
}

// The menus and the toolbar show the active window's state as it changes: it tells when.
void CMainFrame::FollowActiveWindow() {
  SensorCommands* active = ActiveCommands();
  // Reconnecting only on a change keeps a single connection. Activation can be signalled
  // repeatedly for the same window, and a second connection would run UpdateCommands twice for
  // each state change.
  if (active != followed_) {
    if (followed_) disconnect(followed_, nullptr, this, nullptr);
    followed_ = active;
    if (active) {
      connect(active, &SensorCommands::CommandStateChanged, this, &CMainFrame::UpdateCommands);
    }
  }
  UpdateCommands();
}

// Sets every command from the active view: file and page commands need only a view, sensor
// commands also ask its SensorCommands. Without an active window all of these are disabled and
// unchecked, except Open, which is enabled only then.
void CMainFrame::UpdateCommands() {
  QWidget* view = ActiveView();
  const SensorCommands* commands = ActiveCommands();
  // A sensor window loads its configuration from its own pages; opening is for an empty frame.
  Action(kCmdFileOpen)->setEnabled(view == nullptr);
  Action(kCmdFileClose)->setEnabled(view != nullptr);
  Action(kCmdFileSave)->setEnabled(view != nullptr);
  Action(kCmdFileSaveAs)->setEnabled(view != nullptr);
  Action(kCmdFileSaveConfiguration)->setEnabled(view != nullptr);
  Action(kCmdFileSaveConfigurationAs)->setEnabled(view != nullptr);
  for (const PageCommand& c : kPageCommands) Action(c.command)->setEnabled(view != nullptr);
  for (int id : kSensorCommands) {
    QAction* a = Action(id);
    a->setEnabled(commands && commands->CommandEnabled(id));
    // setChecked does not emit triggered, the signal the handlers are connected to, so showing a
    // state here never sends the command itself.
    if (a->isCheckable()) a->setChecked(commands && commands->CommandChecked(id));
  }
  // The setup command names what it will do.
  const bool setupShown = commands && commands->CommandChecked(kCmdSetup);
  // Replaces the menu's first text already when the constructor calls this: with no window the
  // item reads "Show setup".
  Action(kCmdSetup)->setText(setupShown ? "Hide setup" : "Show setup");
}

// Passes the command to the active view and sets no state itself; the view reports a change
// through CommandStateChanged, which FollowActiveWindow has connected.
void CMainFrame::SensorCommand(int id) {
  if (SensorCommands* commands = ActiveCommands()) {
    commands->Command(id);
    return;
  }
  // No window to carry it out: a checkable item that toggled itself goes back.
  UpdateCommands();
}

void CMainFrame::EditPublishing() {
  // Nothing is passed on when the dialog returns false or the template has no handler. Otherwise
  // every open sensor window is told, not just the active one, as the settings are shared.
  if (!RunPublishingDialog(this) || !docTemplate_.publishingChanged) return;
  for (CChildFrame* frame : ChildFrames()) docTemplate_.publishingChanged(frame->View());
}

void CMainFrame::AddRecentFile(const QString& path) {
  // Made absolute so that one file opened by a relative and by a full path gives one entry.
  // Removing before prepending moves a known file to the front: with A, B, C in the list, opening
  // C gives C, A, B.
  const QString full = QFileInfo(path).absoluteFilePath();
  recent_.removeAll(full);
  recent_.prepend(full);
  while (recent_.size() > kRecentFiles) recent_.removeLast();
  auto store = config::OpenSettingsStore();
  // The whole group is cleared first, so that no old numbered entry beyond the end of the new list
  // survives.
  store->remove("Recent File List");
  for (qsizetype i = 0; i < recent_.size(); ++i) {
    store->setValue(QString("Recent File List/File%1").arg(i + 1), recent_[i]);
  }
  ShowRecentFiles();
}

// Rebuilds the menu entries from recent_. Deleting an action also takes it out of the menu.
void CMainFrame::ShowRecentFiles() {
  for (QAction* a : recentActions_) delete a;
  recentActions_.clear();
  for (qsizetype i = 0; i < recent_.size(); ++i) {
    // The newest file gets the mnemonic 1. From the tenth entry on the mnemonic is the first
    // digit, so 10 to 16 share the 1.
    auto* a = new QAction(QString("&%1 %2").arg(i + 1).arg(recent_[i]), fileMenu_);
    const QString path = recent_[i];
    connect(a, &QAction::triggered, this, [this, path] { NewSensorWindow(path.toStdString()); });
    // Each entry goes directly before the same separator, and so after the one inserted before it,
    // which keeps the newest at the top.
    fileMenu_->insertAction(recentEnd_, a);
    recentActions_.push_back(a);
  }
}

// Returns the new frame, the frame that already holds the file, or null when the template cannot
// create a view or its first update fails. An empty file name skips the search for a holder and
// the recent list.
CChildFrame* CMainFrame::NewSensorWindow(const std::string& file) {
  if (!docTemplate_.createView) return nullptr;
  // Two windows on one file would overwrite each other's saves: the window that has it comes to
  // the front instead. (A window started on the last file used checks that itself, and starts
  // without a file when another window has it.)
  if (CChildFrame* holder = file.empty() ? nullptr : WindowHolding(file)) {
    mdi_->setActiveSubWindow(holder);
    statusBar()->showMessage(
        QString::fromStdString(Format("\"%s\" is already open in the window \"%s\"", file.c_str(),
                                      holder->windowTitle().toStdString().c_str())));
    return holder;
  }
  auto doc = std::make_unique<instrument::CPelcorDoc>();
  // Ownership of the document moves to createView in the next line; this pointer is kept only to
  // record the document in documents_.
  instrument::CPelcorDoc* document = doc.get();
  QWidget* view = docTemplate_.createView(std::move(doc), sound_);
  if (!view) return nullptr;
  auto* frame = new CChildFrame(view);
  // A quit that waited for this window's instrument to end goes on once the window is gone.
  connect(
      frame, &CChildFrame::Closing, this,
      [this] {
        // Every closing window tries the quit again. closeEvent then asks the remaining ones and
        // sets quitPending_ anew if some still wait, so the program ends with the last of them.
        if (quitPending_) close();
      },
      Qt::QueuedConnection);
  // The windows that have closed have taken their documents with them.
  std::erase_if(documents_, [](const auto& entry) { return !entry.second.document; });
  // The empty file name and identity make the first Save XML of this window ask where to save.
  documents_[frame] = {document, {}, {}};
  if (docTemplate_.restoreState) {
    // The template's function takes a view while the frame's query takes nothing, so the view is
    // bound in here.
    frame->SetRestoreStateQuery([query = docTemplate_.restoreState, view] { return query(view); });
  }
  if (docTemplate_.replaceRestoreState) {
    frame->SetRestoreStateReplacement([replace = docTemplate_.replaceRestoreState, view](
                                          Qt::WindowStates state) { return replace(view, state); });
  }
  // Only ever counts up, also for a window that fails to start below, so a number is not given
  // twice in one run: after closing window 1 of two, the next is 3.
  ++documentCount_;
  frame->setWindowTitle(QString::fromStdString(docTemplate_.Field(1)) +
                        QString::number(documentCount_));
  mdi_->addSubWindow(frame);
  // Placed before the first update, so that any placement applied during that update comes later
  // and is not undone by the default one.
  PlaceNewWindow(frame);
  if (docTemplate_.initialUpdate && !docTemplate_.initialUpdate(view, file)) {
    // A window that cannot start goes without asking.
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    // Removing the frame from the area leaves it without a parent, so it has to be deleted here.
    // Deleting it directly sends no close event, so the view gets no shutdown question and Closing
    // is not emitted.
    mdi_->removeSubWindow(frame);
    delete frame;
    FollowActiveWindow();
    return nullptr;
  }
  // Reached only after a successful start, so a file that could not be opened does not enter the
  // list.
  if (!file.empty()) AddRecentFile(QString::fromStdString(file));
  FollowActiveWindow();
  return frame;
}

void CMainFrame::PlaceNewWindow(CChildFrame* frame) {
  const QSize area = mdi_->viewport()->size();
  const QSize usable = frame->UsableSize();
  // Three quarters of the area, but never below the usable size. An area of 1000 by 800 with a
  // usable size of 900 by 300 gives 900 by 600. If the area is smaller than the usable size, the
  // window keeps the usable size and the area shows scroll bars.
  QSize size = QSize(area.width() * 3 / 4, area.height() * 3 / 4).expandedTo(usable);
  if (area.width() >= usable.width() && area.height() >= usable.height())
    size = size.boundedTo(area);
  // The size it returns to from maximised.
  frame->resize(size);
  // The new frame is already in the area, so a count of one means it is alone.
  if (ChildFrames().size() == 1) {
    frame->showMaximized();
  } else {
    frame->show();
  }
}

void CMainFrame::TileWindows() {
  ArrangeWindows(true);
}

void CMainFrame::CascadeWindows() {
  ArrangeWindows(false);
}

// Gives all sensor windows a rectangle from TileRects or CascadeRects, then restores the active
// window. Maximised and minimised windows are returned to normal first, as a tile or cascade
// position is meant for a normal window.
void CMainFrame::ArrangeWindows(bool tile) {
  std::vector<CChildFrame*> frames = ChildFrames();
  if (frames.empty()) return;
  QMdiSubWindow* active = mdi_->activeSubWindow();
  // The active window ends on top of the cascade.
  std::stable_partition(frames.begin(), frames.end(), [active](auto* f) { return f != active; });
  QSize usable;
  for (CChildFrame* f : frames) {
    if (f->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) f->showNormal();
    // Takes the largest width and the largest height over all windows, so one size suits each of
    // them: 300 by 200 and 250 by 400 give 300 by 400.
    usable = usable.expandedTo(f->UsableSize());
  }
  const QRect area = mdi_->viewport()->rect();
  const int n = static_cast<int>(frames.size());
  // The cascade's offset from one window to the next, a little more than a title bar's height.
  const int step =
      frames.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frames.front()) + 4;
  const std::vector<QRect> rects =
      tile ? TileRects(n, area, usable) : CascadeRects(n, area, usable, step);
  for (int i = 0; i < n; ++i) {
    frames[i]->setGeometry(rects[i]);
    // Raised in list order, so the stacking follows the rectangles and the last window, the active
    // one if there is one, lies on top.
    frames[i]->raise();
  }
  if (active) mdi_->setActiveSubWindow(active);
}

// Lists the sensor windows in the order they were created, which is Qt's default for
// subWindowList, and leaves out any other kind of sub-window.
std::vector<CChildFrame*> CMainFrame::ChildFrames() const {
  std::vector<CChildFrame*> frames;
  for (QMdiSubWindow* w : mdi_->subWindowList()) {
    if (auto* frame = qobject_cast<CChildFrame*>(w)) frames.push_back(frame);
  }
  return frames;
}

// Null when no sensor window is active; callers rely on this to disable or skip their command.
QWidget* CMainFrame::ActiveView() const {
  auto* frame = qobject_cast<CChildFrame*>(mdi_->activeSubWindow());
  return frame ? frame->View() : nullptr;
}

// Saves the active window's sweep, asking for a name if told to or if the window has none yet.
// False covers no active document, a cancelled dialog, a refused overwrite and a failed write;
// only the last shows an error.
bool CMainFrame::SaveXml(bool choose) {
  auto* frame = qobject_cast<CChildFrame*>(mdi_->activeSubWindow());
  const auto it = frame ? documents_.find(frame) : documents_.end();
  // An entry outlives its window until the next one is created, so the document is checked as well
  // as the entry.
  if (it == documents_.end() || !it->second.document) return false;
  SensorDocument& sensor = it->second;
  QString path = sensor.xmlFile;
  if (choose || path.isEmpty()) {
    SaveFileQuestion question;
    question.title = choose ? "Save XML As" : "Save XML";
    question.filter = QString::fromStdString(docTemplate_.Field(3)) + ";;All files (*)";
    // Drops the field's first character, so ".xml" would give "xml".
    question.defaultSuffix = QString::fromStdString(docTemplate_.Field(4)).remove(0, 1);
    // The dialog starts at the file of the last save, or else at a name made from the window's
    // title.
    question.start = path.isEmpty() ? FileNameOf(frame->windowTitle()) + ".xml" : path;
    path = AskSaveFileName(this, question);
    if (path.isEmpty()) return false;
  } else if (sensor.xmlIdentity.ReplacedAt(path.toStdString())) {
    // Saving again without a dialog: someone put another file or a link where the last save
    // went, which is not overwritten unasked.
    const std::string text = platform::Format(
        "\"%s\" was replaced by another file or a link since the sweep was saved there, perhaps "
        "by another user of its folder.\n\nSave the sweep there anyway? What is there now is "
        "replaced; no file it leads to is changed.",
        path.toStdString().c_str());
    if (MessageBox(this, text, BoxButtons::YesNo, BoxIcon::Warning) != kAnswerYes) return false;
  }
  const std::string file = path.toStdString();
  if (const ErrorCode error = instrument::SaveXmlSnapshot(*sensor.document, file, frame->View());
      error != kErrorSuccess) {
    const std::string text = FormatRuntime(StringOrEmpty(data::kIdUnableToSaveXml), file.c_str()) +
                             "\n" +
                             SystemErrorText(error).value_or("Error " + std::to_string(error));
    MessageBox(this, text, BoxButtons::Ok, BoxIcon::Error);
    return false;
  }
  // Recorded only after a successful write, so a failed Save As leaves the earlier file as the
  // target of the next Save. The identity is taken after writing because the next Save compares
  // the file at this path with the one just written.
  sensor.xmlFile = path;
  sensor.xmlIdentity = platform::FileIdentity::Of(file);
  return true;
}

// Empty when no sensor window is active or its sweep has not been saved yet.
QString CMainFrame::XmlFileName() const {
  const auto it = documents_.find(mdi_->activeSubWindow());
  return it == documents_.end() ? QString() : it->second.xmlFile;
}

void CMainFrame::ShowSetupPage(int pageId) {
  QWidget* view = ActiveView();
  if (!view) return;
  // The parameters are shown before the page is selected, since a page chosen in a hidden
  // container would not be seen.
  if (SensorCommands* commands = ActiveCommands()) commands->Command(kCmdShowParameters);
  if (auto* pages = FindById<CSetupPages>(view, page::kContainerId))
    pages->SelectPageById(pageId, 0);
}

// Finds the configuration page that holds the file, then climbs its parents to the enclosing
// sensor frame. With no such page the loop does not run and the result is null.
CChildFrame* CMainFrame::WindowHolding(const std::string& file) const {
  CConfigurationPage* page = CConfigurationPage::HolderOf(this, file);
  for (QObject* o = page; o; o = o->parent()) {
    if (auto* frame = qobject_cast<CChildFrame*>(o)) return frame;
  }
  return nullptr;
}

// Returns 0 when there is no active view or it has no configuration page, otherwise the result of
// the page's own save.
int CMainFrame::SaveConfiguration(bool choose) {
  QWidget* view = ActiveView();
  auto* page = view ? view->findChild<CConfigurationPage*>() : nullptr;
  if (!page) return 0;
  return choose ? page->SaveAs() : page->Save();
}

void CMainFrame::OpenFile() {
  const QString path = QFileDialog::getOpenFileName(
      this, "Open", QString(),
      "Configuration files (*.cfg);;Ostrimo XML Files (*.xml);;All files (*)");
  // A cancelled dialog gives an empty path. It must stop here, because NewSensorWindow would take
  // an empty name as a request for a new window without a file.
  if (!path.isEmpty()) NewSensorWindow(path.toStdString());
}

// Delivers a trace event to the log of the window it came from, or to all sensor windows if it
// belongs to none. An event whose origin has been destroyed is dropped, so it does not turn up in
// other windows' logs.
void CMainFrame::RouteLog(std::unique_ptr<trace::TraceEvent> event) {
  if (!event) return;
  if (event->hadOrigin && !event->origin) return;  // its window has gone
  // Straight to the log page of the window: no other object under the frame takes trace events,
  // and a busy window makes many of them.
  const auto toLogPage = [](QWidget* frame, LogSlot& slot) {
    if (auto* page = frame->findChild<CLogPage*>()) {
      // The message carries the address of a local slot. This works because SendMessage delivers
      // before it returns; a posted message would find the slot gone.
      SendMessage(page, UWM_LOG, reinterpret_cast<WParam>(&slot));
    }
  };
  if (QWidget* frame = event->origin ? SensorFrameOf(event->origin) : nullptr) {
    LogSlot slot = std::move(event);
    toLogPage(frame, slot);
    return;
  }
  // No sensor window of its own: every sensor window's log gets its own copy.
  const auto frames = ChildFrames();
  for (size_t i = 0; i < frames.size(); ++i) {
    // The last window gets the event itself and the ones before it get clones: three windows need
    // two copies. The move must come last, as there is nothing left to clone after it. With no
    // windows the event is discarded.
    LogSlot slot = i + 1 == frames.size() ? std::move(event) : event->Clone();
    toLogPage(frames[i], slot);
  }
}

// Handles the application messages meant for the main frame and returns true to mark them as
// handled; everything else goes to QMainWindow.
bool CMainFrame::event(QEvent* e) {
  if (auto* m = AsMessage(e, UWM_LOG)) {
    RouteLog(TakeLogEvent(*m));
    return true;
  }
  if (auto* m = AsMessage(e, UWM_PRINT_PREVIEW)) {
    // 1 when a preview opens, 0 when it has ended (so the next close is not taken for it).
    printPreview_ = m->wParam != 0;
    return true;
  }
  if (auto* m = AsMessage(e, UWM_DEBUG_OPTIONS)) {
    // The sender reads the dialog's outcome from the message's result.
    m->result = RunDebugOptions(reinterpret_cast<QWidget*>(m->wParam));
    return true;
  }
  return QMainWindow::event(e);
}

void CMainFrame::closeEvent(QCloseEvent* e) {
  if (printPreview_) {
    // Closing ends the preview only.
    printPreview_ = false;
    // The flag is cleared before the views are told, so the next close is an ordinary quit.
    BroadcastDeep(this, UWM_PRINT_PREVIEW_ENDED);
    e->ignore();
    return;
  }
  // Starts at 1, agreement, so the frame closes at once when there is no sensor window to answer.
  int answer = 1;
  BroadcastDeep(this, UWM_QUERY_SHUTDOWN, reinterpret_cast<WParam>(&answer));
  // 2: every window agreed, some still wait for their instrument to end; each closes when it
  // has, and the quit is taken up again then, without asking anyone a second time.
  quitPending_ = answer == 2;
  // A refusal has also cleared quitPending_ above, so closing a single window later does not bring
  // back a quit that was turned down.
  if (answer == 0 || answer == 2) {
    e->ignore();
    return;
  }
  QMainWindow::closeEvent(e);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* e) {
  // Accepts a drag with any URLs; dropEvent picks out the local files.
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* e) {
  for (const QUrl& url : e->mimeData()->urls()) {
    // Each local file is opened on its own, so one that fails does not stop the rest, and one that
    // is already open brings its window to the front.
    if (url.isLocalFile()) NewSensorWindow(url.toLocalFile().toStdString());
  }
  e->acceptProposedAction();
}

}  // namespace ostrimo::ui
