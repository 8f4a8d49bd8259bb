// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/PageParts.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/controls/ControlId.h"
#include "ui/controls/ValidityLabel.h"
#include "ui/pages/CSetupPage.h"
#include "ui/pages/SpinField.h"

namespace ostrimo::ui {

// Makes the widgets and layouts that form pages share, with Qt parents owning them, so callers do
// not delete what they get back. A caller makes the grid first, then adds rows by number, keeping
// the returned labels if it needs to change them later.
QVBoxLayout* MakePageColumn(QWidget* content) {
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(8, 8, 8, 8);
  column->setSpacing(8);
  return column;
}

QLabel* MakeBuddyLabel(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}

FormRowLabels AddFormRow(QGridLayout* grid, int r, const FormRow& row) {
  // Set the grid on its widget before adding rows: until then parentWidget() is null and the
  // labels start without a parent.
  QWidget* parent = grid->parentWidget();
  FormRowLabels made{MakeBuddyLabel(row.label, row.buddy, parent), nullptr};
  grid->addWidget(made.caption, r, 0);
  grid->addWidget(row.cell, r, 1);
  if (row.unit) {
    made.unit = MakeUnitLabel(parent, row.unit);
    grid->addWidget(made.unit, r, 2);
  }
  return made;
}

ValidityLabel* MakeValidityLine(QWidget* parent) {
  auto* line = new ValidityLabel(parent);
  SetId(line, kValidityLineId);
  QSizePolicy keep = line->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  line->setSizePolicy(keep);
  // With a font 16 pixels high this gives 2 * 16 + 4 = 36 pixels.
  line->setMinimumHeight(line->fontMetrics().height() * 2 + 4);
  return line;
}

}  // namespace ostrimo::ui
