// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/GuiMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMdiArea>
#include <QPrinter>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/GeometryReport.h"
#include "config/ConfigurationReader.h"
#include "instrument/CPelcorDoc.h"
#include "platform/OutputFile.h"
#include "platform/Version.h"
#include "ui/controls/UserPrompts.h"
#include "ui/pages/CSetupPages.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/CPelcorApp.h"
#include "ui/view/CPelcorView.h"
#include "ui/view/WindowPublishing.h"
#include "ui/view/graph/CGraph.h"
#include "ui/view/graph/MainGraphPanel.h"
#include "ui/view/graph/SensorGraphs.h"

namespace ostrimo::app {

namespace {

constexpr int kPictureTimeoutMs = 120000;

// Writes the pictures the options ask for; false with a message when one could not be written.
bool WritePictures(const GuiOptions& options, QWidget* mainFrame, ui::CPelcorView* view) {
  bool ok = true;
  auto report = [&ok](const std::string& error) {
    std::fprintf(stderr, "ostrimo: %s\n", error.c_str());
    ok = false;
  };
  std::string error;
  if (!options.screenshot.empty()) {
    const QPixmap picture = mainFrame->grab();
    const QByteArray format =
        QFileInfo(QString::fromStdString(options.screenshot)).suffix().toLatin1();
    if (!platform::WriteReplacing(
            options.screenshot,
            [&](QIODevice& out) {
              return picture.save(&out, format.isEmpty() ? nullptr : format.constData());
            },
            &error))
      report(error);
  }
  if (!options.exportGraph.empty() &&
      !view->ExportGraphTo(QString::fromStdString(options.exportGraph), 0, 0, &error))
    report(error);
  if (!options.printPdf.empty() && !platform::WriteReplacingByName(
                                       options.printPdf,
                                       [view](const QString& path) {
                                         QPrinter printer(QPrinter::HighResolution);
                                         printer.setOutputFormat(QPrinter::PdfFormat);
                                         printer.setOutputFileName(path);
                                         return view->Print(printer);
                                       },
                                       &error))
    report(error);
  return ok;
}

// A picture target that is a link, pipe, folder or device is refused before any window opens.
bool PictureTargetsUsable(const GuiOptions& options) {
  bool usable = true;
  for (const std::string* target : {&options.screenshot, &options.exportGraph, &options.printPdf}) {
    if (target->empty()) continue;
    if (const std::string problem = platform::OutputTargetProblem(*target); !problem.empty()) {
      std::fprintf(stderr, "ostrimo: %s\n", problem.c_str());
      usable = false;
    }
  }
  return usable;
}

std::vector<ui::CPelcorView*> Views(ui::CMainFrame* mainFrame) {
  std::vector<ui::CPelcorView*> views;
  for (ui::CChildFrame* frame : mainFrame->ChildFrames()) {
    if (auto* view = qobject_cast<ui::CPelcorView*>(frame->View())) views.push_back(view);
  }
  return views;
}

// One window fills the main frame; several are tiled in a wider one.
void ArrangeWindows(ui::CMainFrame* mainFrame) {
  if (mainFrame->ChildFrames().size() > 1) {
    mainFrame->resize(1600, 900);
    mainFrame->TileWindows();
  } else {
    mainFrame->resize(1280, 900);
  }
}

// Waits for the sweeps of every sensor window, then writes the pictures and ends the
// application with 0, or with 1 when they could not be written or no sweeps came in time.
void TakePicturesWhenReady(const GuiOptions& options, ui::CMainFrame* mainFrame) {
  ArrangeWindows(mainFrame);
  auto* poll = new QTimer(mainFrame);
  auto* clock = new QElapsedTimer;
  clock->start();
  QObject::connect(poll, &QTimer::timeout, mainFrame, [options, mainFrame, poll, clock] {
    const auto views = Views(mainFrame);
    // The window placement a file applies may come after the first arrangement.
    const auto frames = mainFrame->ChildFrames();
    if (frames.size() == 1 && frames[0]->windowState() != Qt::WindowMaximized)
      frames[0]->showMaximized();
    const bool ready = !views.empty() && std::all_of(views.begin(), views.end(), [&](auto* v) {
      return v->Sweeps() >= options.sweeps;
    }) && clock->elapsed() >= static_cast<qint64>(options.minSeconds * 1000);
    if (!ready && clock->elapsed() < kPictureTimeoutMs) return;
    poll->stop();
    delete clock;
    if (!ready) std::fprintf(stderr, "ostrimo: no %ld sweeps in time\n", options.sweeps);
    ui::CPelcorView* first = views.empty() ? nullptr : views.front();
    if (first && options.page > 0) {
      first->ShowSetup(true);
      first->SetupPages()->SelectPage(options.page - 1);
    }
    // One more frame so that the last sweep is drawn.
    QTimer::singleShot(100, mainFrame, [options, mainFrame, first, ready] {
      const bool ok = ready && WritePictures(options, mainFrame, first);
      QCoreApplication::exit(ok ? 0 : 1);
    });
  });
  poll->start(100);
}

}  // namespace

int RunGui(int argc, char** argv, const GuiOptions& options) {
  if (!PictureTargetsUsable(options)) return 1;
  QApplication application(argc, argv);
  // No display name: the window system would add it to every title, which already names the
  // program ("Ostrimo - [sensor]").
  QApplication::setApplicationName("Ostrimo");
  QApplication::setApplicationVersion(platform::kProgramVersion);
  // Desktops (Wayland in particular) match the windows to the installed ostrimo.desktop entry
  // and its icon by this name.
  QGuiApplication::setDesktopFileName("ostrimo");
  config::SetParseErrorReporter([](const std::string& message) {
    ui::MessageBox(QApplication::activeWindow(), message, ui::BoxButtons::Ok, ui::BoxIcon::Error);
  });

  ui::DocTemplate docTemplate;
  const ui::ViewOptions viewOptions{options.simulate};
  docTemplate.createView = [viewOptions](std::unique_ptr<instrument::CPelcorDoc> doc,
                                         data::SoundPlayer* sound) {
    return new ui::CPelcorView(std::move(doc), sound, viewOptions);
  };
  docTemplate.initialUpdate = [](QWidget* view, const std::string& file) {
    return static_cast<ui::CPelcorView*>(view)->OnInitialUpdate(file);
  };
  docTemplate.restoreState = [](const QWidget* view) {
    return static_cast<const ui::CPelcorView*>(view)->PreSetupState();
  };
  docTemplate.replaceRestoreState = [](QWidget* view, Qt::WindowStates state) {
    return static_cast<ui::CPelcorView*>(view)->ReplacePreSetupState(state);
  };
  docTemplate.publishingChanged = [](QWidget* view) {
    static_cast<ui::CPelcorView*>(view)->Publishing().Restart();
  };
  int code = 1;
  {
    ui::CPelcorApp app(std::move(docTemplate));
    if (!app.InitInstance(options.file)) {
      std::fprintf(stderr, "ostrimo: cannot open the configuration %s\n", options.file.c_str());
    } else {
      for (const std::string& file : options.moreFiles) app.MainFrame()->NewSensorWindow(file);
      StartGeometryReport(app.MainFrame());
      if (!options.screenshot.empty() || !options.exportGraph.empty() || !options.printPdf.empty())
        TakePicturesWhenReady(options, app.MainFrame());
      code = QApplication::exec();
    }
  }
  config::SetParseErrorReporter(nullptr);
  return code;
}

}  // namespace ostrimo::app
