// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application object of a widget benchmark: the offscreen platform, so no display is needed,
// and a settings store in a temporary folder, so a run neither reads nor changes the user's
// settings. Lives on the main (GUI) thread for the whole program.

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

namespace ostrimo::bench {

class OffscreenApplication {
 public:
  OffscreenApplication(int& argc, char** argv) : prepared_(Prepare(settings_)), app_(argc, argv) {}

 private:
  // Runs before the application object exists, as the platform choice must.
  static bool Prepare(const QTemporaryDir& settings) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    return true;
  }

  QTemporaryDir settings_;
  bool prepared_;
  QApplication app_;
};

}  // namespace ostrimo::bench
