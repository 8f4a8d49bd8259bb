// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/LogList.h"

#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

#include "platform/StringTable.h"
#include "trace/TraceStrings.h"

namespace ostrimo::ui {

using trace::TraceEvent;

namespace {

// Collects trace events in a model, paints them in columns and finds the errors among them. Add
// trims old entries when a limit is set, appends the event and moves top_ along if the user was at
// the end. top_ is the wanted first row: a queued sync copies it to the scroll bar, and scrolling
// by the user is copied back into it. The delegate reads events from the model by row, and error
// navigation searches the model's sorted list of error numbers.
QFont ListFont() {
  return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

QColor ToQColor(trace::Rgb c) {
  return {c.red, c.green, c.blue};
}

// Draws an entry in three columns: code, thread, time and text.
class LogDelegate : public QStyledItemDelegate {
 public:
  explicit LogDelegate(LogList* list) : QStyledItemDelegate(list), list_(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const TraceEvent& e = list_->EventAt(index.row());
    const QPalette& p = option.palette;
    QColor background = p.color(QPalette::Base), text = ToQColor(e.Colour());
    if (option.state & QStyle::State_Selected) {
      const bool focused = list_->hasFocus();
      background = focused ? p.color(QPalette::Highlight) : p.color(QPalette::Button);
      text = focused ? p.color(QPalette::HighlightedText) : p.color(QPalette::ButtonText);
    }
    painter->save();
    painter->fillRect(option.rect, background);
    painter->setPen(text);
    painter->setFont(list_->font());
    const int x = option.rect.left(), w1 = LogList::CodeColumnWidth(),
              w2 = LogList::ThreadColumnWidth();
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip;
    QRect r = option.rect;
    r.setLeft(x);
    painter->drawText(r, flags, QString::fromStdString(e.CodeText()));
    r.setLeft(x + w1);
    painter->drawText(r, flags, QString::fromStdString(e.ThreadText()));
    r.setLeft(x + w1 + w2);
    painter->drawText(r, flags, QString::fromStdString(e.Text()));
    if (option.state & QStyle::State_HasFocus) {
      painter->setPen(QPen(text, 1, Qt::DotLine));
      painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {list_->HorizontalExtent(), list_->LineHeight()};
  }

 private:
  LogList* list_;
};

}  // namespace

// ---- model ----

int LogListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Count();
}

QVariant LogListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  const TraceEvent& e = At(index.row());
  if (role == Qt::DisplayRole) return QString::fromStdString(e.Line());
  if (role == Qt::ForegroundRole) return ToQColor(e.Colour());
  return {};
}

void LogListModel::Append(std::unique_ptr<TraceEvent> event) {
  const int row = Count();
  beginInsertRows({}, row, row);
  // row is the old count, so the number is larger than the earlier ones and errors_ stays sorted.
  // The test must come before the event is moved away.
  if (event->IsError()) errors_.push_back(first_ + row);
  entries_.push_back(std::move(event));
  endInsertRows();
}

void LogListModel::RemoveFirst() {
  if (entries_.empty()) return;
  beginRemoveRows({}, 0, 0);
  // errors_ ascends, so just its front can belong to the dropped row. The comparison needs first_
  // before it is advanced below.
  if (!errors_.empty() && errors_.front() == first_) errors_.pop_front();
  entries_.pop_front();  // the entry's event goes with it
  ++first_;
  endRemoveRows();
}

// Gives the new row the number just below the current first one, so the rows already present keep
// theirs: with first_ 12 the new row becomes 11.
void LogListModel::InsertFirst(std::unique_ptr<TraceEvent> event) {
  beginInsertRows({}, 0, 0);
  --first_;
  if (event->IsError()) errors_.push_front(first_);
  entries_.push_front(std::move(event));
  endInsertRows();
}

void LogListModel::Clear() {
  beginResetModel();
  entries_.clear();
  errors_.clear();
  first_ = 0;
  endResetModel();
}

// Turns the row into a number, bisects the error numbers and turns the hit back into a row. With
// first_ 10 and errors 12 and 15, row 3 looks for 13, finds 15 and returns 5.
int LogListModel::ErrorAtOrAfter(int from) const {
  auto it = std::lower_bound(errors_.begin(), errors_.end(), first_ + std::max(from, 0));
  return it == errors_.end() ? -1 : static_cast<int>(*it - first_);
}

// upper_bound finds the first error past the row, so the one before it is the answer: with first_
// 10 and errors 12 and 15, row 3 finds 12 and returns 2.
int LogListModel::ErrorAtOrBefore(int from) const {
  if (from < 0) return -1;
  auto it = std::upper_bound(errors_.begin(), errors_.end(), first_ + from);
  return it == errors_.begin() ? -1 : static_cast<int>(*std::prev(it) - first_);
}

// ---- list ----

LogList::LogList(QWidget* parent) : QListView(parent), model_(new LogListModel(this)) {
  setFont(ListFont());
  const QFontMetrics fm(font());
  lineHeight_ = fm.lineSpacing();
  for (int c = 32; c < 127; ++c) advance_[c] = fm.horizontalAdvance(QChar(c));
  setModel(model_);
  setItemDelegate(new LogDelegate(this));
  setUniformItemSizes(true);
  // Scrolling per item makes the bar's value a row number, which lets top_ be copied to and from
  // it.
  setVerticalScrollMode(ScrollPerItem);
  setHorizontalScrollMode(ScrollPerPixel);
  setSelectionMode(SingleSelection);
  setEditTriggers(NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
    if (!syncing_) top_ = v;  // the user scrolled
  });
}

int LogList::CodeColumnWidth() {
  static const int width = QFontMetrics(ListFont()).horizontalAdvance("000  ");
  return width;
}

int LogList::ThreadColumnWidth() {
  static const int width = QFontMetrics(ListFont()).horizontalAdvance("00000000  ");
  return width;
}

// Sums cached widths while the bytes are printable ASCII. One other byte makes it measure the
// whole text instead, because a UTF-8 character may span several bytes.
int LogList::TextWidth(const std::string& text) const {
  int width = 0;
  for (unsigned char c : text) {
    if (c < 32 || c >= 127)
      return QFontMetrics(font()).horizontalAdvance(QString::fromStdString(text));
    width += advance_[c];
  }
  return width;
}

void LogList::SetLimit(int value) {
  limit_ = value <= 0 ? 0 : std::max(value, kMinimumLogLimit);
}

void LogList::Add(std::unique_ptr<TraceEvent> event) {
  if (!event) return;
  const int viewHeight = viewport()->height();
  // The user is at the end when the last entry's top edge is inside the list.
  const bool atEnd = Count() == 0 || (Count() - 1 - top_) * lineHeight_ < viewHeight;
  if (limit_ > 0 && Count() >= limit_) {
    const int topBefore = top_;
    bool first = true;
    while (Count() >= limit_) {
      model_->RemoveFirst();
      if (first) model_->RemoveFirst();  // the previous marker, or one more entry
      first = false;
      ++deleted_;
      top_ = 0 < topBefore ? topBefore : std::max(topBefore - 1, 0);
    }
    // At limit 50 with 50 entries, the first trim drops two and sets deleted_ to 1; the marker and
    // the new event bring the list back to 50. The next trim drops the marker and one entry, so
    // deleted_ is 2 while three entries are gone. Hence the + 1.
    model_->InsertFirst(std::make_unique<trace::TraceFormatComment>(
        trace::kNoCode, trace::StringId{trace::kIdEntriesDeleted}, deleted_ + 1));
  }
  // Measured before the move below, which leaves event null.
  const int textWidth = TextWidth(event->Text());
  model_->Append(std::move(event));
  // Count() now includes the new entry. With rows 20 high and a view of 100, a sixth entry below
  // top row 0 needs 120, so top_ becomes 1; a fifth just fits and top_ stays.
  if (atEnd && (Count() - top_) * lineHeight_ > viewHeight) ++top_;
  const int right = CodeColumnWidth() + ThreadColumnWidth() + textWidth;
  if (right > extent_) {
    extent_ = right;
    scheduleDelayedItemsLayout();
  }
  RequestSync();
}

void LogList::Clear() {
  deleted_ = 0;
  extent_ = 0;
  top_ = 0;
  model_->Clear();
  RequestSync();
}

void LogList::SetTopIndex(int row) {
  top_ = std::clamp(row, 0, std::max(Count() - 1, 0));
  RequestSync();
}

int LogList::SelectedIndex() const {
  const auto rows = selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void LogList::Select(int row) {
  if (row < 0 || row >= Count()) return;
  const QModelIndex index = model_->index(row);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

// The view's own scroll position follows top_ once its layout has caught up with the model.
void LogList::RequestSync() {
  // Requests made before the queued call runs share it, and it reads the latest top_, so a burst
  // of Adds costs one sync.
  if (syncPending_) return;
  syncPending_ = true;
  QMetaObject::invokeMethod(
      this, [this] { SyncScroll(); }, Qt::QueuedConnection);
}

void LogList::SyncScroll() {
  syncPending_ = false;
  // Brings the bar's range up to date with the model; otherwise setValue could be cut to the old
  // maximum.
  executeDelayedItemsLayout();
  // Keeps the valueChanged handler from overwriting top_ with a value the bar has cut to its
  // maximum, as can happen after GoLast.
  syncing_ = true;
  verticalScrollBar()->setValue(top_);
  syncing_ = false;
}

void LogList::updateGeometries() {
  QListView::updateGeometries();
  QScrollBar* h = horizontalScrollBar();
  // Replaces the range the base class has just set, so it must follow that call.
  h->setRange(0, std::max(extent_ - viewport()->width(), 0));
  h->setPageStep(viewport()->width());
}

void LogList::ShowNear(int row) {
  // Row 10 asks for top row 7, which leaves three entries of context above it; rows 0 to 3 become
  // the top row themselves.
  SetTopIndex(row < 4 ? row : row - 3);
  Select(row);
}

void LogList::GoFirst() {
  if (Count() == 0) return;
  SetTopIndex(0);
  Select(0);
}

void LogList::GoLast() {
  if (Count() == 0) return;
  SetTopIndex(Count() - 1);
  Select(Count() - 1);
}

void LogList::GoNextError() {
  const int selected = SelectedIndex();
  const int found = model_->ErrorAtOrAfter(selected < 0 ? 0 : selected + 1);
  if (found >= 0) ShowNear(found);
}

void LogList::GoPreviousError() {
  const int selected = SelectedIndex();
  if (selected < 0) return;
  const int found = model_->ErrorAtOrBefore(selected - 1);
  if (found >= 0) ShowNear(found);
}

bool LogList::HasNextError() const {
  const int selected = SelectedIndex();
  return model_->ErrorAtOrAfter(selected < 0 ? 0 : selected + 1) >= 0;
}

bool LogList::HasPreviousError() const {
  const int selected = SelectedIndex();
  return selected >= 0 && model_->ErrorAtOrBefore(selected - 1) >= 0;
}

}  // namespace ostrimo::ui
