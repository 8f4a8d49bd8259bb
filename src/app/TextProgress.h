// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The headless stand-in for the progress window: prints the download's status and progress
// as text lines. Lives on the GUI (main) thread.

#include <QObject>
#include <cstdio>

namespace ostrimo::app {

class TextProgress : public QObject {
 public:
  explicit TextProgress(std::FILE* out, QObject* parent = nullptr) : QObject(parent), out_(out) {}

  // The percentage as the progress window shows it.
  static int Percent(long position, long low, long high);

 protected:
  bool event(QEvent* e) override;

 private:
  void Show(long position);

  std::FILE* out_;
  long low_ = 0, high_ = 100;
  int lastShown_ = -1;
};

}  // namespace ostrimo::app
