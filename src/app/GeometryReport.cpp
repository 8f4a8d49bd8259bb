// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/GeometryReport.h"

#include <QMdiArea>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "ui/controls/ControlId.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CMainFrame.h"
#include "ui/view/CPelcorView.h"
#include "ui/view/StatusPanel.h"
#include "ui/view/graph/CGraph.h"
#include "ui/view/graph/MainGraphPanel.h"
#include "ui/view/graph/PressurePanel.h"
#include "ui/view/graph/SensorGraphs.h"
#include "ui/view/graph/SensorViewIds.h"

namespace ostrimo::app {

namespace {

// The main frame is polled by a timer, and a report goes to standard error only when it differs
// from the one before. Each tick builds the state lines and the geometry line afresh and compares
// them with the copies its callback keeps. Both number the windows by their place in
// ChildFrames(), so window2 is the same window in either. A change undone between two ticks goes
// unreported.
constexpr int kReportMs = 250;

QString Place(const QWidget* w) {
  // Null counts as hidden, so the result of a lookup can be passed in unchecked.
  if (!w || !w->isVisible()) return "hidden";
  // The widget's own position would be relative to its parent; mapping its corner gives the place
  // on the desktop.
  const QPoint at = w->mapToGlobal(QPoint(0, 0));
  return QString("%1,%2,%3x%4").arg(at.x()).arg(at.y()).arg(w->width()).arg(w->height());
}

}  // namespace

std::string GeometryLine(const ui::CMainFrame& mainFrame) {
  QString line = QString("ostrimo-geometry: dpr=%1 main=%2 area=%3")
                     .arg(mainFrame.devicePixelRatioF())
                     .arg(Place(&mainFrame), Place(mainFrame.MdiArea()->viewport()));
  int n = 0;
  for (ui::CChildFrame* frame : mainFrame.ChildFrames()) {
    ++n;
    line += QString(" window%1=%2").arg(n).arg(Place(frame));
    if (frame->isMaximized()) line += ",maximised";
    if (auto* view = qobject_cast<ui::CPelcorView*>(frame->View())) {
      line += QString(" graph%1=%2").arg(n).arg(Place(view->Graphs()->Main()->Graph()));
      line += QString(" pressure%1=%2").arg(n).arg(Place(view->Graphs()->Pressure()->Graph()));
    }
  }
  return line.toStdString();
}

std::vector<std::string> StateLines(const ui::CMainFrame& mainFrame) {
  std::vector<std::string> lines;
  int n = 0;
  for (ui::CChildFrame* frame : mainFrame.ChildFrames()) {
    // Counted before the view is tested, so a skipped frame still uses up its number and the
    // others agree with GeometryLine.
    ++n;
    auto* view = qobject_cast<ui::CPelcorView*>(frame->View());
    if (!view) continue;
    ui::StatusPanel* status = view->Status();
    // The last three texts go into one arg call, which fills them in a single pass: a "%1" inside
    // the connection text is not taken for a place marker.
    const QString line =
        QString(
            "ostrimo-state: window%1 record=%2 filament=%3 off=%4 recordButton=%5 connection=%6")
            .arg(n)
            .arg(status->Recording() ? "on" : "off")
            .arg(status->FilamentStateShown())
            .arg(Place(ui::FindById(status, ui::kIdFilamentOff)),
                 Place(ui::FindById(status, ui::kIdRecordButton)), status->ConnectionText());
    lines.push_back(line.toStdString());
  }
  return lines;
}

void StartGeometryReport(ui::CMainFrame* mainFrame) {
  // Unset or not a whole number reads as 0 and leaves the report off.
  if (qEnvironmentVariableIntValue("OSTRIMO_GEOMETRY_REPORT") == 0) return;
  auto* timer = new QTimer(mainFrame);
  // The callback outlives this function, so it shares ownership of the last reports. They start
  // empty, which makes the first tick print the geometry.
  auto last = std::make_shared<std::string>();
  auto lastStates = std::make_shared<std::vector<std::string>>();
  QObject::connect(timer, &QTimer::timeout, mainFrame, [mainFrame, last, lastStates] {
    std::vector<std::string> states = StateLines(*mainFrame);
    if (states != *lastStates) {
      // A change in one window prints the state lines of all of them again.
      for (const std::string& state : states) std::fprintf(stderr, "%s\n", state.c_str());
      *lastStates = std::move(states);
    }
    std::string line = GeometryLine(*mainFrame);
    if (line != *last) {
      std::fprintf(stderr, "%s\n", line.c_str());
      *last = std::move(line);
    }
    std::fflush(stderr);
  });
  timer->start(kReportMs);
}

}  // namespace ostrimo::app
