// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/graph/GraphDialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "ui/view/graph/CGraph.h"

namespace ostrimo::ui::graph {

namespace {

// Numbers are typed with a full stop whatever the user's locale; a comma is taken as one.
bool ParseNumber(const QString& text, double& out) {
  // The C locale makes the result independent of the user's settings: "1,5" reads as 1.5. Text
  // that parses to infinity or NaN is refused as well, so callers get only finite limits.
  bool ok = false;
  out = QLocale::c().toDouble(text.trimmed().replace(',', '.'), &ok);
  return ok && std::isfinite(out);
}

QString KeyNumber(double v) {
  return QString::number(v, 'g', 6);
}

}  // namespace

// The edits keep the order X from, X to, Y minimum, Y maximum, which accept() and Edit() rely on.
// The widgets are children of the dialog and are deleted with it. The error label stays hidden
// until accept() has something to report.
AxisLimitsDialog::AxisLimitsDialog(const QString& keyName, const AxisLimits& shown, Apply apply,
                                   QWidget* parent)
    : QDialog(parent), apply_(std::move(apply)), error_(new QLabel(this)) {
  setWindowTitle(tr("Axis Limits"));
  auto* form = new QFormLayout(this);
  const double values[4] = {shown.xFrom, shown.xTo, shown.yMin, shown.yMax};
  const QString labels[4] = {tr("%1 &from:").arg(keyName), tr("%1 &to:").arg(keyName),
                             tr("Y mi&nimum:"), tr("Y ma&ximum:")};
  for (int i = 0; i < 4; ++i) {
    edits_[i] = new QLineEdit(i < 2 ? KeyNumber(values[i]) : CGraph::ValueText(values[i]), this);
    form->addRow(labels[i], edits_[i]);
  }
  error_->setWordWrap(true);
  error_->setStyleSheet("color: #c00000");
  error_->hide();
  form->addRow(error_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &AxisLimitsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &AxisLimitsDialog::reject);
}

// isHidden() tests the label's own hide flag, not whether it is on screen, so the text can be read
// even while the dialog itself is not shown.
QString AxisLimitsDialog::Error() const {
  return error_->isHidden() ? QString() : error_->text();
}

// Stops at the first field that is not a number and puts the focus there, so apply_ runs only once
// all four have parsed. The dialog closes only through QDialog::accept() at the end.
void AxisLimitsDialog::accept() {
  double v[4];
  for (int i = 0; i < 4; ++i) {
    if (!ParseNumber(edits_[i]->text(), v[i])) {
      error_->setText(
          tr("\"%1\" is not a number (write for example 28 or 1.5e-9).").arg(edits_[i]->text()));
      error_->show();
      edits_[i]->setFocus();
      return;
    }
  }
  // The values fill AxisLimits by position, so its field order must match that of the edits. An
  // empty answer means the limits were taken.
  const QString refused = apply_({v[0], v[1], v[2], v[3]});
  if (!refused.isEmpty()) {
    error_->setText(refused);
    error_->show();
    return;
  }
  QDialog::accept();
}

PeakTableDialog::PeakTableDialog(QWidget* parent)
    : QDialog(parent), range_(new QLabel(this)), table_(new QTableWidget(0, 3, this)) {
  setWindowTitle(tr("Peak Table"));
  setModal(false);
  auto* rows = new QVBoxLayout(this);
  rows->addWidget(range_);
  table_->setHorizontalHeaderLabels({tr("Mass"), tr("Height"), tr("Gas")});
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->horizontalHeader()->setStretchLastSection(true);
  rows->addWidget(table_, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // A Close button has the reject role, so it raises rejected and not accepted.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  rows->addWidget(buttons);
  resize(300, 360);
}

// Rebuilds the table for the given peaks and can be called repeatedly. The row count is set first
// because setItem needs an existing row; shrinking it drops surplus rows. The table owns its items
// and deletes the old one when a cell is set again.
void PeakTableDialog::Show(const std::vector<Peak>& peaks, const QString& range) {
  range_->setText(range);
  table_->setRowCount(static_cast<int>(peaks.size()));
  for (int r = 0; r < static_cast<int>(peaks.size()); ++r) {
    const Peak& p = peaks[static_cast<std::size_t>(r)];
    auto* mass = new QTableWidgetItem(QString::number(p.mass));
    auto* height = new QTableWidgetItem(CGraph::ValueText(p.height));
    mass->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    height->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table_->setItem(r, 0, mass);
    table_->setItem(r, 1, height);
    table_->setItem(r, 2, new QTableWidgetItem(QString::fromStdString(p.gas)));
  }
}

}  // namespace ostrimo::ui::graph
