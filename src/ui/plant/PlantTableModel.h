// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The overview's table: one row per instrument of a PlantModel, and the proxy that filters it by
// site and state and sorts it within site groups, alarms first when asked. GUI thread.

#include <QAbstractTableModel>
#include <QColor>
#include <QSortFilterProxyModel>
#include <cstdint>
#include <functional>

#include "publish/PlantModel.h"

namespace ostrimo::ui::plant {

enum Column {
  kSite,
  kInstrument,
  kStatus,
  kTotal,
  kPirani,
  kChannels,
  kLastSweep,
  kSpectrum,
  kColumns
};

// The instrument of a row (const publish::PlantInstrument*, as quintptr).
inline constexpr int kInstrumentRole = Qt::UserRole + 1;
// The value a column sorts by.
inline constexpr int kSortRole = Qt::UserRole + 2;
// True while the row asks for attention.
inline constexpr int kAttentionRole = Qt::UserRole + 3;

QColor StateColour(publish::InstrumentState state);
QColor AlarmColour(publish::AlarmState alarm);
// "offline for 3 min", "scanning for 12 s"; "≥" when the state was already there at subscribe.
QString StateText(const publish::PlantInstrument& instrument, std::int64_t nowMs);

class PlantTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // now: the wall clock in milliseconds since 1970 (tests give their own).
  explicit PlantTableModel(const publish::PlantModel& plant, std::function<std::int64_t()> now = {},
                           QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // After the plant model took messages: rows for new instruments, and the changed rows redrawn.
  void Refresh(const std::vector<int>& changed);
  // Redraws the columns that age with the clock (status durations, the hour's sparklines).
  void Tick();
  std::int64_t Now() const { return now_(); }

 private:
  const publish::PlantModel& plant_;
  std::function<std::int64_t()> now_;
  int rows_ = 0;
};

class PlantFilter : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  enum StateFilter { kAllStates = -1, kAlarmsOnly = 5 };
  explicit PlantFilter(QObject* parent = nullptr);
  void SetSite(const QString& site);  // empty: every site
  void SetState(int state);           // an InstrumentState, kAllStates or kAlarmsOnly
  void SetAlarmsFirst(bool on);

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  QString site_;
  int state_ = kAllStates;
  bool alarmsFirst_ = true;
};

}  // namespace ostrimo::ui::plant
