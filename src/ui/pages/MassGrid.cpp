// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/MassGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>

#include "config/ColorList.h"
#include "config/XmlText.h"
#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "ui/controls/Combos.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/ReturnEdit.h"

namespace ostrimo::ui {

using namespace platform;

namespace grid {

// Lets the user edit a table of masses in place and reports each commit to the page. A click or
// key opens an editor made by the delegate for that column, which loads the cell's text once.
// While it is open, the grid's event method answers value checks, finding the column through a
// property set on the editor. A commit writes the text with SetText, then NoteCommit records the
// cell and posts UWM_GRID_CHANGE. Check box cells have no editor; Toggle changes them and takes
// the same commit path.
bool MassEditorAccepts(double mass) {
  return (mass >= 0 && mass <= 310) || mass == 998 || mass == 999;
}

bool IsCheckColumn(int column) {
  return column == kEnabled || column == kAudio;
}

}  // namespace grid

namespace {

// Dwell times with their controller codes; the item data is (index << 16) | code.
constexpr int kDwellCodes[] = {10000, 5000, 2880, 1440, 720, 480, 240, 200, 120,
                               100,   60,   50,   30,   20,  10,  5,   2,   1};
constexpr int kFirstDwellText = 1100;
constexpr int kDefaultDwellIndex = 6;  // "42 ms"

}  // namespace

// Reads string 1106, the text at the default index of the dwell list, so a cell filled with it
// matches an item when the dwell editor opens.
QString grid::DefaultDwellText() {
  return QString::fromUtf8(StringOrEmpty(kFirstDwellText + kDefaultDwellIndex));
}

namespace {

// Builds the table once; being static, it outlives the combos filled from it. String ids run in
// the order of kDwellCodes, so both must change together. Index 6 with code 240 gives item data 6
// * 65536 + 240 = 393456. The one extra element stays zero, and Fill gets no count, so keep it.
const IdItem* DwellItems() {
  static const auto items = [] {
    std::array<IdItem, std::size(kDwellCodes) + 1> t{};
    for (int i = 0; i < static_cast<int>(std::size(kDwellCodes)); ++i)
      t[i] = {kFirstDwellText + i, (i << 16) | kDwellCodes[i]};
    return t;
  }();
  return items.data();
}

constexpr const char* kColumnProperty = "gridColumn";
constexpr const char* kLoadedProperty = "gridLoaded";

// Relies on the four alarm and warning columns being numbered without a gap, 8 to 11.
bool IsLimitColumn(int column) {
  return column >= grid::kHighAlarm && column <= grid::kLowWarning;
}

// The in-place editors: one per column kind, made when a cell is opened for editing.
class MassGridDelegate : public QStyledItemDelegate {
 public:
  explicit MassGridDelegate(CMassGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex& index) const override {
    QWidget* editor = MakeEditor(parent, index.column());
    if (!editor) return nullptr;
    // The grid's event method reads this back to learn which column's rule applies to a checked
    // value.
    editor->setProperty(kColumnProperty, index.column());
    editor->setAutoFillBackground(true);
    editor->setFont(grid_->font());
    return editor;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // Loaded once when opened: later changes of the cell's colours must not undo typing.
    if (editor->property(kLoadedProperty).toBool()) return;
    // A new editor lacks the property, which reads as false, so the first call loads the text and
    // later ones return early.
    editor->setProperty(kLoadedProperty, true);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
      edit->setText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      // The cell stores the item's text, not its data, so the lookup is by exact text. A blank or
      // unlisted text selects the first item.
      const int found = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
      combo->setCurrentIndex(found >= 0 ? found : 0);
    }
  }

  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    QString text;
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
      text = edit->text();
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      if (combo->currentIndex() < 0) return;  // nothing chosen, nothing written
      text = combo->currentText();
    }
    // The text must be in the cell before the commit is noted, as the page is told about it from
    // there. An unchanged text is noted as well.
    grid_->SetText(index.row(), index.column(), text);
    grid_->NoteCommit(index.row(), index.column());
  }

  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex&) const override {
    QRect r = option.rect;
    // A closed combo needs its own height; it grows downwards over the next row.
    if (qobject_cast<QComboBox*>(editor))
      r.setHeight(std::max(r.height(), editor->sizeHint().height()));
    editor->setGeometry(r);
  }

 protected:
  bool eventFilter(QObject* object, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The editors commit at once.
        if (auto* editor = qobject_cast<QWidget*>(object)) {
          emit commitData(editor);
          emit closeEditor(editor);
        }
        // Ends the key press here, so neither the editor nor the base filter handles Return a
        // second time.
        return true;
      }
    }
    return QStyledItemDelegate::eventFilter(object, e);
  }

 private:
  QWidget* MakeEditor(QWidget* parent, int column) const {
    // The check box columns have no editor: a click or Space switches them in the cell.
    switch (column) {
      case grid::kMass: {
        auto* edit = new CNumericReturnEdit(parent);
        edit->SetFlags(0);
        edit->SetDecimals(0);
        return edit;
      }
      case grid::kDescription:
        return new CReturnEdit(parent);
      case grid::kColor: {
        auto* combo = new CColor(parent);
        combo->FillColors(0);
        CommitOnChoice(combo);
        return combo;
      }
      case grid::kDwell: {
        auto* combo = new CIDCombo(parent);
        // The default has to be built like the items' data, index in the high half and code in the
        // low half, to equal one of them.
        combo->Fill(DwellItems(), (kDefaultDwellIndex << 16) | kDwellCodes[kDefaultDwellIndex]);
        CommitOnChoice(combo);
        return combo;
      }
      default:
        if (!IsLimitColumn(column)) return nullptr;
        auto* edit = new CNumericReturnEdit(parent);
        edit->SetFlags(kAllowExponent | kAllowSigns);
        edit->SetDecimals(2);
        return edit;
    }
  }

  // Choosing an item from a combo's list ends the edit as leaving the cell would.
  void CommitOnChoice(QComboBox* combo) const {
    auto* self = const_cast<MassGridDelegate*>(this);
    // activated fires when the user picks an item, even the current one, but not on
    // setCurrentIndex, so loading the cell's text doesn't close the editor. The const_cast is
    // needed because createEditor is const and emitting the signals is not.
    connect(combo, &QComboBox::activated, self, [self, combo] {
      emit self->commitData(combo);
      emit self->closeEditor(combo);
    });
  }

  CMassGrid* grid_;
};

}  // namespace

CMassGrid::CMassGrid(QWidget* page) : QTableWidget(0, grid::kColumns, page), page_(page) {
  setItemDelegate(new MassGridDelegate(this));
  setSelectionMode(QAbstractItemView::NoSelection);
  // Clicks are left out of the triggers because the clicked handler below opens the editors
  // itself.
  setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
  setWordWrap(false);
  verticalHeader()->hide();
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionsClickable(false);
  setHorizontalHeaderLabels({"", "Status", "Enabled", "Audio", "Mass", "Description",
                             "Graph\nColor", "Dwell", "High\nAlarm", "High\nWarning", "Low\nAlarm",
                             "Low\nWarning"});
  // A click switches a check box cell, and opens any other cell's editor at once.
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (grid::IsCheckColumn(index.column())) {
      Toggle(index.row(), index.column());
    } else if (index.column() > grid::kStatus) {
      edit(index);
    }
  });
}

void CMassGrid::Toggle(int row, int column) {
  if (!grid::IsCheckColumn(column) || row < 0 || row >= rowCount()) return;
  // Whatever is not "Yes" counts as off, so a blank cell becomes "Yes" on the first switch.
  SetText(row, column, Text(row, column) == grid::kYes ? grid::kNo : grid::kYes);
  NoteCommit(row, column);
}

QString CMassGrid::Text(int row, int column) const {
  const QTableWidgetItem* cell = item(row, column);
  return cell ? cell->text() : QString();
}

void CMassGrid::SetText(int row, int column, const QString& text) {
  QTableWidgetItem* cell = item(row, column);
  if (!cell) {
    cell = new QTableWidgetItem;
    setItem(row, column, cell);
  }
  cell->setText(text);
  // Comes after setText because the painting looks the colour up from the cell's text.
  if (column == grid::kColor) PaintColorCell(row);
}

void CMassGrid::PaintColorCell(int row) {
  QTableWidgetItem* cell = item(row, grid::kColor);
  if (!cell) return;
  std::uint32_t value = config::ColorValueOf(cell->text().toStdString());
  if (value == 0) value = config::Rgb(1, 1, 1);  // black and unknown names
  // Red is in the lowest byte, then green, then blue: 0x0000FF becomes pure red. Its lightness of
  // about 127 is above 110 and gets black text, while a blue of 128 alone has about 64 and gets
  // white.
  const QColor colour(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                      static_cast<int>((value >> 16) & 0xFF));
  cell->setBackground(colour);
  // The name stays readable on its own colour.
  cell->setForeground(colour.lightness() > 110 ? Qt::black : Qt::white);
}

int CMassGrid::AppendBlankRow() {
  const int row = rowCount();
  insertRow(row);
  for (int column = 0; column < grid::kColumns; ++column) {
    auto* cell = new QTableWidgetItem;
    // The number and status cells are enabled but neither selectable nor editable.
    if (column <= grid::kStatus) cell->setFlags(Qt::ItemIsEnabled);
    if (column == grid::kNumber) cell->setTextAlignment(Qt::AlignCenter);
    setItem(row, column, cell);
  }
  return row;
}

void CMassGrid::NoteCommit(int row, int column) {
  // The message carries no cell, so the position is stored before posting, for the page to read
  // through CommittedRow and CommittedColumn.
  committedRow_ = row;
  committedColumn_ = column;
  // After the editor has gone: the page's handler may rewrite other cells.
  PostMessage(page_, UWM_GRID_CHANGE);
}

void CMassGrid::keyPressEvent(QKeyEvent* e) {
  // Without a current cell the column is -1, which fails both this test and the one for Return,
  // and the key goes to the base class.
  if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier && state() != EditingState &&
      grid::IsCheckColumn(currentIndex().column())) {
    Toggle(currentIndex().row(), currentIndex().column());
    e->accept();
    return;
  }
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (enter && state() != EditingState && currentIndex().column() > grid::kStatus) {
    edit(currentIndex());
    e->accept();
    return;
  }
  QTableWidget::keyPressEvent(e);
}

bool CMassGrid::event(QEvent* e) {
  if (auto* m = AsMessage(e, UWM_CHECK_VALUE)) {
    auto* edit = reinterpret_cast<QLineEdit*>(m->lParam);
    const int column = edit ? edit->property(kColumnProperty).toInt() : -1;
    const auto v = edit ? config::ReadDouble(edit->text().toStdString()) : std::nullopt;
    // Columns without a rule, such as the description, accept any text. A mass of 310 or 998
    // passes and 311 does not; a limit of 0.0005 passes and 0.01 does not. Text that doesn't read
    // as a number is refused in the mass and limit columns.
    bool accepted = true;
    if (column == grid::kMass) accepted = v && grid::MassEditorAccepts(*v);
    if (IsLimitColumn(column)) accepted = v && *v <= grid::kLimitCeiling;
    m->result = accepted ? 1 : 0;
    m->accept();
    return true;
  }
  return QTableWidget::event(e);
}

}  // namespace ostrimo::ui
