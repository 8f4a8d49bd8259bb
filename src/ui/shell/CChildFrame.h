// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frame of one sensor window inside the main frame. It broadcasts gathers and scatters to
// the whole window and closes only when the view agrees; the pages ask the view itself for what
// the sensor window does (SensorHub). A gathered configuration gets the
// placements of this frame, of the view's setup container and of the main frame; a scattered one
// places the frame and the main frame where its file had them. GUI thread.

#include <QMdiSubWindow>
#include <functional>
#include <optional>

#include "config/SensorConfiguration.h"
#include "ui/controls/SensorFrame.h"

namespace ostrimo::ui {

class CChildFrame : public QMdiSubWindow, public SensorFrame {
  Q_OBJECT
 public:
  // The view becomes the frame's only child window.
  explicit CChildFrame(QWidget* view, QWidget* parent = nullptr);
  QWidget* View() const { return widget(); }

  // The view may maximise the window while it shows its setup pages; the state it returns the
  // window to then is the one a saved placement keeps. The function gives that state, or none
  // while the view has not changed the window's state.
  using RestoreStateQuery = std::function<std::optional<Qt::WindowStates>()>;
  void SetRestoreStateQuery(RestoreStateQuery query) { restoreState_ = std::move(query); }
  // Makes the given state the one the view returns the window to, while the view holds one; says
  // whether it did. A placement read from a file goes through it, so the file's state wins.
  using RestoreStateReplacement = std::function<bool(Qt::WindowStates)>;
  void SetRestoreStateReplacement(RestoreStateReplacement replace) {
    replaceRestoreState_ = std::move(replace);
  }

  // The rectangle the frame has when it is neither maximised nor minimised, in the coordinates of
  // the area that holds it.
  QRect NormalGeometry() const;
  // The least size in which the window, shown normally with its title bar, is still of use (its
  // view's minimum), whatever state it has now. Placements from files that leave it less are not
  // taken; new, tiled and cascaded windows get at least this.
  QSize UsableSize() const;

  // The placements of the frame, the setup container and the main frame.
  void GatherPlacements(config::WindowParameters& out) const;
  // Places the frame and the main frame by the records a file gave; other records are not
  // applied. While the main frame is not shown yet, they are placed once it shows.
  void ApplyPlacements(const config::WindowParameters& in);

 signals:
  // The window agreed to close (it goes once the event loop runs again).
  void Closing();

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void PlaceFrame(const config::WindowPlacementRecord& r);
  void RememberNormalGeometry();

  RestoreStateQuery restoreState_;
  RestoreStateReplacement replaceRestoreState_;
  QRect normal_;
  std::optional<config::WindowParameters> pending_;  // waits for the main frame to show
};

}  // namespace ostrimo::ui
