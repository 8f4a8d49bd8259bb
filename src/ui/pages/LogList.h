// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The log list of a sensor window: a list view over a model whose entries own their trace
// events, drawn in three columns (code, thread, time and text) in each event's colour. With a
// limit it drops the oldest entries and keeps a marker line at the top that counts them.
// GUI thread.

#include <QAbstractListModel>
#include <QListView>
#include <deque>
#include <memory>

#include "trace/TraceEvent.h"

namespace ostrimo::ui {

inline constexpr int kMinimumLogLimit = 50;

class LogListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  int Count() const { return static_cast<int>(entries_.size()); }
  const trace::TraceEvent& At(int row) const { return *entries_[static_cast<size_t>(row)]; }
  void Append(std::unique_ptr<trace::TraceEvent> event);
  // Entries are dropped and the marker kept at the top of the list.
  void RemoveFirst();
  void InsertFirst(std::unique_ptr<trace::TraceEvent> event);
  void Clear();
  // The first error entry at or after row `from`, or -1.
  int ErrorAtOrAfter(int from) const;
  // The last error entry at or before row `from`, or -1.
  int ErrorAtOrBefore(int from) const;

 private:
  std::deque<std::unique_ptr<trace::TraceEvent>> entries_;
  // Entries are numbered for good when they join the list (the first row has number first_),
  // so the error entries can be kept as a sorted list of numbers.
  long long first_ = 0;
  std::deque<long long> errors_;
};

class LogList : public QListView {
  Q_OBJECT
 public:
  explicit LogList(QWidget* parent = nullptr);

  void Add(std::unique_ptr<trace::TraceEvent> event);
  // 0 or less removes the limit; otherwise the limit is the value, but at least 50.
  void SetLimit(int value);
  bool HasLimit() const { return limit_ > 0; }
  int Limit() const { return limit_; }
  void Clear();

  int Count() const { return model_->Count(); }
  const trace::TraceEvent& EventAt(int row) const { return model_->At(row); }
  LogListModel& Model() const { return *model_; }
  int DeletedCount() const { return deleted_; }
  int HorizontalExtent() const { return extent_; }
  int LineHeight() const { return lineHeight_; }

  // The first visible entry.
  int TopIndex() const { return top_; }
  void SetTopIndex(int row);
  // -1 without a selection.
  int SelectedIndex() const;
  void Select(int row);

  // Navigation between entries and error entries.
  void GoFirst();
  void GoLast();
  void GoNextError();
  void GoPreviousError();
  bool HasNextError() const;
  bool HasPreviousError() const;

  // Shared by all log lists: the widths of "000  " and "00000000  " in the list font.
  static int CodeColumnWidth();
  static int ThreadColumnWidth();
  // Width of a text in the list font.
  int TextWidth(const std::string& text) const;

 protected:
  void updateGeometries() override;

 private:
  void ShowNear(int row);
  void SyncScroll();
  void RequestSync();

  LogListModel* model_;
  int limit_ = 0;  // 0: no limit
  int deleted_ = 0;
  int extent_ = 0;
  int top_ = 0;
  int lineHeight_ = 0;
  int advance_[128] = {};
  bool syncPending_ = false;
  bool syncing_ = false;
};

}  // namespace ostrimo::ui
