// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The firmware download's progress window: a modeless dialog owned by a window, created hidden,
// moved by the posted progress messages of the download and destroyed by
// UWM_SHUTDOWN_PROGRESS or with its owner. It cannot be closed by the user. GUI thread; the
// messages come from the communications thread as posts.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ostrimo::ui {

class CProgressDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CProgressDialog(QWidget* owner);

  // The percentage shown: round((position - low) × 100 / (high - low)); 0 for an empty range.
  static int Percent(long position, long low, long high);

  QProgressBar* Bar() const { return bar_; }
  QLabel* Status() const { return status_; }
  QLabel* PercentText() const { return percent_; }

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override {}

 private:
  void ShowPercent();

  QProgressBar* bar_;
  QLabel* status_;
  QLabel* percent_;
  QPushButton* cancel_;
  long low_ = 0, high_ = 100, position_ = 0;
};

}  // namespace ostrimo::ui
