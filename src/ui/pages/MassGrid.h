// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The grid of the mass table page: one row per watched mass, twelve columns, and the in-place
// editors that open over a cell when it is clicked or typed on (the check box cells switch on a
// click or Space instead). The grid answers its editors'
// value checks itself and tells the page (UWM_GRID_CHANGE) after every commit. GUI thread.

#include <QTableWidget>

namespace ostrimo::ui {

namespace grid {
// Columns.
inline constexpr int kNumber = 0;
inline constexpr int kStatus = 1;
inline constexpr int kEnabled = 2;
inline constexpr int kAudio = 3;
inline constexpr int kMass = 4;
inline constexpr int kDescription = 5;
inline constexpr int kColor = 6;
inline constexpr int kDwell = 7;
inline constexpr int kHighAlarm = 8;
inline constexpr int kHighWarning = 9;
inline constexpr int kLowAlarm = 10;
inline constexpr int kLowWarning = 11;
inline constexpr int kColumns = 12;

inline constexpr const char* kYes = "Yes";
inline constexpr const char* kNo = "No";

// The largest limit value an alarm or warning editor accepts.
inline constexpr double kLimitCeiling = 0.001;

// The dwell time a new row starts with, the one the dwell editor offers first ("42 ms").
QString DefaultDwellText();

// Whether a column holds a check box ("Yes" or "No").
bool IsCheckColumn(int column);

// Whether the mass editor accepts a typed mass: 0 to 310, 998 (Pirani) or 999 (total pressure).
bool MassEditorAccepts(double mass);
}  // namespace grid

class CMassGrid : public QTableWidget {
  Q_OBJECT
 public:
  // page receives UWM_GRID_CHANGE.
  explicit CMassGrid(QWidget* page);

  // The text of a cell (rows counted from 0), "" for a cell without an item.
  QString Text(int row, int column) const;
  // Sets a cell's text; the colour column also takes the colours of its name.
  void SetText(int row, int column, const QString& text);
  // Paints a colour cell in the colour its name stands for.
  void PaintColorCell(int row);
  // Appends a row with every cell present and blank; returns its index.
  int AppendBlankRow();

  // The cell of the last commit, (-1, -1) before the first.
  int CommittedRow() const { return committedRow_; }
  int CommittedColumn() const { return committedColumn_; }

  // Switches a check box cell between "Yes" and "No" and commits it as an editor would.
  void Toggle(int row, int column);

  // Called by the delegate once an editor's value is in its cell.
  void NoteCommit(int row, int column);

 protected:
  bool event(QEvent* e) override;
  // Return on a cell opens its editor with the cell's text; Space switches a check box cell.
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QWidget* page_;
  int committedRow_ = -1;
  int committedColumn_ = -1;
};

}  // namespace ostrimo::ui
