// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/CProgressDialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "platform/Format.h"
#include "platform/MessageCatalogue.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/ProgressIds.h"

namespace ostrimo::ui {

using namespace platform;

// Turns the posted progress messages into what the window shows. event() stores the range and
// position, moves the bar and lets ShowPercent work out the label from the same fields. The window
// stays hidden until the show message comes and deletes itself on the shutdown message.
CProgressDialog::CProgressDialog(QWidget* owner)
    : QDialog(owner),
      bar_(new QProgressBar(this)),
      status_(new QLabel(this)),
      percent_(new QLabel("0%", this)),
      cancel_(new QPushButton("&Cancel", this)) {
  SetId(this, kIdProgressDialog);
  setWindowTitle("Progress");
  setModal(false);
  SetId(bar_, kIdProgressBar);
  SetId(status_, kIdProgressStatus);
  status_->setTextFormat(Qt::PlainText);  // status texts can quote the controller or a file
  SetId(percent_, kIdProgressPercent);
  SetId(cancel_, kIdProgressCancel);
  bar_->setTextVisible(false);
  cancel_->setEnabled(false);
  cancel_->hide();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(status_);
  layout->addWidget(bar_);
  layout->addWidget(percent_, 0, Qt::AlignHCenter);
  layout->addWidget(cancel_, 0, Qt::AlignHCenter);
  setMinimumWidth(320);
}

// Works in double so that the division keeps its fraction, then rounds halves away from zero:
// position 50 in 0 to 400 is 12.5 and gives 13.
int CProgressDialog::Percent(long position, long low, long high) {
  if (high == low) return 0;
  return static_cast<int>(
      std::lround(static_cast<double>(position - low) * 100.0 / static_cast<double>(high - low)));
}

void CProgressDialog::ShowPercent() {
  percent_->setText(QString::fromStdString(Format("%d%%", Percent(position_, low_, high_))));
}

bool CProgressDialog::event(QEvent* e) {
  if (auto* m = AsMessage(e, UWM_PROGRESS_RANGE)) {
    low_ = static_cast<long>(m->wParam);
    high_ = static_cast<long>(m->lParam);
    position_ = low_;
    // The range goes first because QProgressBar ignores a value outside its current range.
    bar_->setRange(static_cast<int>(low_), static_cast<int>(high_));
    bar_->setValue(static_cast<int>(low_));
    ShowPercent();
    return true;
  }
  if (auto* m = AsMessage(e, UWM_PROGRESS_POS)) {
    position_ = static_cast<long>(m->wParam);
    bar_->setValue(static_cast<int>(position_));
    ShowPercent();
    return true;
  }
  if (auto* m = AsMessage(e, UWM_PROGRESS_STATUS)) {
    auto text = m->Take<std::string>();
    // A message without a text clears the label.
    status_->setText(text ? QString::fromStdString(*text) : QString());
    return true;
  }
  if (AsMessage(e, UWM_PROGRESS_SHOW)) {
    show();
    return true;
  }
  if (AsMessage(e, UWM_SHUTDOWN_PROGRESS)) {
    hide();
    // Deferred because the dialog is still inside its own event handler; a direct delete would
    // destroy it while in use.
    deleteLater();
    return true;
  }
  return QDialog::event(e);
}

// With reject() empty as well, neither the window's close button nor Escape hides the dialog.
void CProgressDialog::closeEvent(QCloseEvent* e) {
  e->ignore();
}

}  // namespace ostrimo::ui
