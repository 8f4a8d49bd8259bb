// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing a widget's picture for the documentation programs.

#include <QCoreApplication>
#include <QDir>
#include <QWidget>
#include <cstdio>

namespace ostrimo::test {

// Lets pending layout and paint events run, then grabs the widget into dir/name; prints the
// path written, or why it could not be.
inline bool SaveShot(QWidget& w, const QDir& dir, const char* name, const char* program) {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  const QString path = dir.filePath(name);
  if (!w.grab().save(path)) {
    std::fprintf(stderr, "%s: cannot write %s\n", program, qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

}  // namespace ostrimo::test
