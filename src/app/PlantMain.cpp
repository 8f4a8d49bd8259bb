// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PlantMain.h"

#include <QApplication>
#include <QFileInfo>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "platform/OutputFile.h"
#include "platform/Version.h"
#include "publish/PlantModel.h"
#include "publish/PublishSettings.h"
#include "ui/plant/PlantWindow.h"

namespace ostrimo::app {

namespace {

// Writes what the options ask for; false with a message on standard error when one failed.
bool WriteOutputs(const PlantOptions& options, ui::plant::PlantWindow& window) {
  // A failed picture does not stop the table from being attempted. ok only goes from true to
  // false, so one failure is enough to make the result false.
  bool ok = true;
  std::string error;
  if (!options.screenshot.empty()) {
    const QPixmap picture = window.grab();
    // save() writes to a device here and sees no file name, so the format has to come from the
    // target's suffix: "plant.png" gives "png".
    const QByteArray format =
        QFileInfo(QString::fromStdString(options.screenshot)).suffix().toLatin1();
    if (!platform::WriteReplacing(
            options.screenshot,
            [&](QIODevice& out) {
              return picture.save(&out, format.isEmpty() ? nullptr : format.constData());
            },
            &error)) {
      std::fprintf(stderr, "ostrimo: %s\n", error.c_str());
      ok = false;
    }
  }
  if (!options.exportCsv.empty()) {
    const std::string table = publish::PlantCsv(window.Model());
    if (!platform::WriteReplacing(
            options.exportCsv,
            [&](QIODevice& out) {
              // write() returns the number of bytes taken, or -1 on error, so a short write counts
              // as a failure too.
              return out.write(table.data(), static_cast<qint64>(table.size())) ==
                     static_cast<qint64>(table.size());
            },
            &error)) {
      std::fprintf(stderr, "ostrimo: %s\n", error.c_str());
      ok = false;
    }
  }
  return ok;
}

}  // namespace

int RunPlant(int argc, char** argv, const PlantOptions& options) {
  // Both targets are checked before the window exists, so an unusable path ends the run at once
  // instead of after the wait for data.
  for (const std::string* target : {&options.screenshot, &options.exportCsv}) {
    if (target->empty()) continue;
    if (const std::string problem = platform::OutputTargetProblem(*target); !problem.empty()) {
      std::fprintf(stderr, "ostrimo: %s\n", problem.c_str());
      return 1;
    }
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName("Ostrimo");
  QApplication::setApplicationVersion(platform::kProgramVersion);
  QGuiApplication::setDesktopFileName("ostrimo");
  publish::PublishSettings settings = publish::LoadPublishSettings();
  if (!options.url.empty()) settings.brokerUrl = options.url;

  ui::plant::PlantWindow window;
  // The log lines go to standard error too, for whoever runs the overview from a script.
  QObject::connect(&window, &ui::plant::PlantWindow::Logged, [](const QString& line) {
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
  });
  std::string error;
  // A failed start ends the run only when outputs were asked for; otherwise the window still
  // opens.
  const bool started = window.Start(settings, &error);
  const bool batch = !options.screenshot.empty() || !options.exportCsv.empty();
  if (!started && batch) {
    std::fprintf(stderr, "ostrimo: cannot follow the plant: %s\n", error.c_str());
    return 1;
  }
  window.show();
  if (batch) {
    // The delay is cut to whole milliseconds, so 2.5 seconds become 2500. The callback refers to
    // options and window, which both outlive exec(). Its result becomes the exit status: 0 when
    // all requested outputs were written, else 1.
    QTimer::singleShot(static_cast<int>(options.seconds * 1000), &window,
                       [&] { QCoreApplication::exit(WriteOutputs(options, window) ? 0 : 1); });
  }
  return QApplication::exec();
}

}  // namespace ostrimo::app
