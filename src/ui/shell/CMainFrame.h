// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main frame: the multiple-document window with its menus, toolbar and status bar. It opens
// sensor windows, routes trace events to the sensor window they belong to, keeps track of a
// print preview and asks every sensor window before the application closes. GUI thread.

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileIdentity.h"
#include "trace/TraceEvent.h"
#include "ui/controls/CommandIds.h"
#include "ui/shell/DocTemplate.h"

class QAction;
class QMdiArea;

namespace ostrimo::instrument {
class CPelcorDoc;
}

namespace ostrimo::ui {

class CChildFrame;
class SensorCommands;

inline constexpr int kMinimumFrameWidth = 550;
inline constexpr int kMinimumFrameHeight = 325;

class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  // sound: the application's sound player, handed to every sensor window; may be null.
  explicit CMainFrame(const DocTemplate& docTemplate, data::SoundPlayer* sound = nullptr,
                      QWidget* parent = nullptr);
  ~CMainFrame() override;

  // File > New: a new sensor document in its own window, its configuration loaded from file
  // (empty: the last one used, unless another window has that file). A file that another window
  // has brings that window to the front and returns it. Null when the window could not be
  // started.
  CChildFrame* NewSensorWindow(const std::string& file = {});
  std::vector<CChildFrame*> ChildFrames() const;
  // The view of the active sensor window, or null.
  QWidget* ActiveView() const;
  QMdiArea* MdiArea() const { return mdi_; }
  QAction* Action(int commandId) const;
  bool PrintPreviewShown() const { return printPreview_; }
  // The most recently opened configuration files, newest first (at most 16, kept in the
  // settings store).
  const QStringList& RecentFiles() const { return recent_; }

  // Routes an event to the log of the sensor window of its origin: to every window of that
  // window's frame, or one copy to each sensor window when it has no origin. An event whose
  // origin has closed is destroyed.
  void RouteLog(std::unique_ptr<trace::TraceEvent> event);

  // File > Save XML (choose: Save XML As): the active window's sweep written as an XML snapshot,
  // to the file it was last saved to, or one the user chooses. False when nothing was written
  // (no window, cancelled, or failed: the user is told why).
  bool SaveXml(bool choose);
  // File > Save Configuration (choose: Save Configuration As): the active window's configuration
  // page saves. 1 when the file was written.
  int SaveConfiguration(bool choose);
  // The sensor window whose configuration is the file path leads to, or null.
  CChildFrame* WindowHolding(const std::string& file) const;
  // The file the active window's sweep was last saved to; empty when none.
  QString XmlFileName() const;
  // Shows the active window's setup pages with the page of that template id in front.
  void ShowSetupPage(int pageId);
  // Window > Tile and Window > Cascade: the sensor windows side by side or overlapping, none
  // smaller than the size in which it is still of use (the area scrolls where they do not fit).
  void TileWindows();
  void CascadeWindows();

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void CreateMenus();
  void UpdateCommands();
  // The commands of the active sensor window, or null.
  SensorCommands* ActiveCommands() const;
  // Follows the state of the sensor window that became active.
  void FollowActiveWindow();
  void OpenFile();
  void SensorCommand(int id);
  // Setup > MQTT Publishing: the settings dialog; on OK every sensor window publishes anew.
  void EditPublishing();
  void AddRecentFile(const QString& path);
  void ShowRecentFiles();
  // A new sensor window fills the area while it is the only one; later ones open at three
  // quarters of it, never below their usable size.
  void PlaceNewWindow(CChildFrame* frame);
  void ArrangeWindows(bool tile);
  void ShowPlant();

  const DocTemplate& docTemplate_;
  data::SoundPlayer* sound_;
  QMdiArea* mdi_;
  bool printPreview_ = false;
  int documentCount_ = 0;
  std::vector<std::pair<int, QAction*>> actions_;
  QStringList recent_;
  QMenu* fileMenu_ = nullptr;
  QAction* recentEnd_ = nullptr;  // the separator after the recent files
  std::vector<QAction*> recentActions_;
  // Per sensor window: its document and the file its sweep was last saved to.
  struct SensorDocument {
    QPointer<instrument::CPelcorDoc> document;
    QString xmlFile;
    platform::FileIdentity xmlIdentity;  // that file as this program left it
  };
  std::map<const QObject*, SensorDocument> documents_;
  QPointer<SensorCommands> followed_;  // the window whose command state the menus show
  bool quitPending_ = false;           // a quit waits for sensor windows to end their instruments
};

}  // namespace ostrimo::ui
