// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Building blocks of the hand-laid pages (communications, diagnostics, outputs): the page's
// column, caption rows of a form grid and the validity line. GUI thread.

#include <QString>

class QGridLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace ostrimo::ui {

class ValidityLabel;

// The outer column of a page's content: the groups one above the other.
QVBoxLayout* MakePageColumn(QWidget* content);

// A caption whose mnemonic focuses buddy.
QLabel* MakeBuddyLabel(const QString& text, QWidget* buddy, QWidget* parent);

// One row of a form grid: caption, the field's cell, and a unit label when unit is not null.
struct FormRow {
  const char* label;
  QWidget* buddy;  // what the caption's mnemonic focuses
  QWidget* cell;   // what sits in the field column (the buddy, or the buddy with its spin)
  const char* unit = nullptr;
};
struct FormRowLabels {
  QLabel* caption;
  QLabel* unit;  // null without a unit
};
// Puts the row into columns 0 to 2 of the grid's row r; the labels are made on the grid's widget.
FormRowLabels AddFormRow(QGridLayout* grid, int r, const FormRow& row);

// The page's validity line (id 1142): two lines high, and it keeps its room while hidden so a
// message never pushes the fields about.
ValidityLabel* MakeValidityLine(QWidget* parent);

}  // namespace ostrimo::ui
