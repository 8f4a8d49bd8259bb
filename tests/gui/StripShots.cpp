// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the status strip for the user guide, drawn offscreen in a light and a dark palette:
// the filament on with a degas running and a stream client connected.
// Usage: strip_shots OUTPUT_DIRECTORY
#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <cstdio>

#include "config/SensorConfiguration.h"
#include "ui/view/StatusPanel.h"

using namespace ostrimo;

namespace {

// Each colour goes to the active, inactive and disabled groups alike, so disabled text is not
// dimmed here.
QPalette DarkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(45, 45, 48));
  p.setColor(QPalette::WindowText, QColor(230, 230, 230));
  p.setColor(QPalette::Base, QColor(30, 30, 30));
  p.setColor(QPalette::Text, QColor(230, 230, 230));
  p.setColor(QPalette::Button, QColor(60, 60, 64));
  p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  p.setColor(QPalette::Highlight, QColor(42, 130, 218));
  p.setColor(QPalette::HighlightedText, Qt::white);
  return p;
}

bool Shoot(const QString& path, const QPalette& palette) {
  config::SensorConfiguration c;
  c.outputs.TotalPressureText = "1.234e-05 torr";
  c.outputs.PiraniPressureText = "3.20e-03 torr";
  // The first callback returns a reference to c, so c is declared before the panel and outlives
  // it.
  ui::StatusPanel panel({[&c]() -> const config::SensorConfiguration& { return c; },
                         [] { return ui::StatusPanel::StreamState::Connected; }});
  panel.setPalette(palette);
  panel.setAutoFillBackground(true);
  panel.FilamentDisplay(3, 288000u * 150);
  panel.DegasDisplay(36000u * 240);
  panel.SetFilamentSwitch(true);
  panel.SetRecording(true);
  for (int i = 0; i < 7; ++i) panel.StepCommActivity();
  panel.SetCommActivity(2);
  for (int i = 0; i < 4; ++i) panel.StepRecordingIndicator();
  panel.RefreshReadouts();
  panel.RefreshStream();
  panel.resize(panel.sizeHint().width(), panel.sizeHint().height());
  panel.show();
  // Handles the events that showing the panel has queued, so that the layout is settled before the
  // grab.
  QCoreApplication::processEvents();
  // The suffix of the path picks the image format; a missing folder is not created and gives
  // false.
  return panel.grab().save(path);
}

}  // namespace

int main(int argc, char** argv) {
  // Checked before QApplication can take its own switches out of argv, so "-platform offscreen
  // DIR" (argc 4) is refused.
  if (argc != 2) {
    std::fprintf(stderr, "usage: strip_shots OUTPUT_DIRECTORY\n");
    return 2;
  }
  QTemporaryDir settings;
  // Must come before the first QSettings object, since existing ones keep their path; the user's
  // own settings stay untouched.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  const QDir out(QString::fromLocal8Bit(argv[1]));
  bool ok = true;
  for (const auto& [name, palette] :
       {std::pair{QString("status-strip-light.png"), QApplication::style()->standardPalette()},
        std::pair{QString("status-strip-dark.png"), DarkPalette()}}) {
    const QString path = out.filePath(name);
    // Unlike &&, &= still draws the second picture after a failure: false, then true, leaves ok
    // false and the exit code 1.
    ok &= Shoot(path, palette);
    std::printf("%s\n", path.toLocal8Bit().constData());
  }
  return ok ? 0 : 1;
}
