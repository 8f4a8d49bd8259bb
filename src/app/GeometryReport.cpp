#include "app/GeometryReport.h"

#include <QMdiArea>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "ui/shell/CChildFrame.h"
#include "ui/shell/CMainFrame.h"
#include "ui/view/CPelcorView.h"
#include "ui/view/graph/CGraph.h"
#include "ui/view/graph/MainGraphPanel.h"
#include "ui/view/graph/PressurePanel.h"
#include "ui/view/graph/SensorGraphs.h"

namespace ostrimo::app {

namespace {

constexpr int kReportMs = 250;

QString Place(const QWidget* w) {
  if (!w || !w->isVisible()) return "hidden";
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

void StartGeometryReport(ui::CMainFrame* mainFrame) {
  if (qEnvironmentVariableIntValue("OSTRIMO_GEOMETRY_REPORT") == 0) return;
  auto* timer = new QTimer(mainFrame);
  auto last = std::make_shared<std::string>();
  QObject::connect(timer, &QTimer::timeout, mainFrame, [mainFrame, last] {
    std::string line = GeometryLine(*mainFrame);
    if (line == *last) return;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    *last = std::move(line);
  });
  timer->start(kReportMs);
}

}  // namespace ostrimo::app
