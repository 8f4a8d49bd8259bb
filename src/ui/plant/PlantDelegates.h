// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The overview's small pictures: a pressure with the sparkline of its last hour, the mass table
// channels as chips in their alarm colours, and the latest spectrum as a small plot on a
// logarithmic axis. Each draws from the row's instrument. GUI thread.

#include <QStyledItemDelegate>
#include <cstdint>
#include <functional>
#include <vector>

namespace ostrimo::ui::plant {

// Points of a sparkline or small plot: for each of width pixel columns the smallest and largest
// positive value of the values falling into it (NaN pairs where none), in log10.
struct ColumnRange {
  float low, high;
};
std::vector<ColumnRange> LogColumns(const std::vector<float>& values, int width);

class PressureDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  // pirani: the Pirani gauge's history instead of the total pressure's.
  PressureDelegate(bool pirani, std::function<std::int64_t()> now, QObject* parent = nullptr);
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  bool pirani_;
  std::function<std::int64_t()> now_;
};

class ChannelsDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class SpectrumDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace ostrimo::ui::plant
