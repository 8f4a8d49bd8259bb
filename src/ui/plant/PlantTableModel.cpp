// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/plant/PlantTableModel.h"

#include <QDateTime>
#include <QFont>
#include <algorithm>

namespace ostrimo::ui::plant {

using publish::AlarmState;
using publish::InstrumentState;
using publish::PlantInstrument;

namespace {

// Presents the plant model as a table and then filters and orders it. A row of the table model is
// the instrument's index in the plant, and data() answers from the live instrument, so nothing is
// copied or cached except the number of rows announced. The owner changes the plant first and then
// calls Refresh, which announces new rows and redraws changed ones; Tick redraws what ages with
// the clock. The proxy fetches the instrument itself through a role of its own and decides from
// its fields; an index without data gives null here.
const PlantInstrument* InstrumentOf(const QModelIndex& index) {
  return reinterpret_cast<const PlantInstrument*>(index.data(kInstrumentRole).value<quintptr>());
}

// Changes unit late, so a count in minutes, hours or days is at least 2: 119 s stays "119 s", 120
// s is "2 min", 7200 s is "2 h". Division cuts off, so 179 s is still "2 min". A start later than
// now counts as 0 s.
QString Duration(std::int64_t ms) {
  const std::int64_t s = std::max<std::int64_t>(0, ms / 1000);
  if (s < 120) return QString("%1 s").arg(s);
  if (s < 7200) return QString("%1 min").arg(s / 60);
  if (s < 172800) return QString("%1 h").arg(s / 3600);
  return QString("%1 days").arg(s / 86400);
}

// Three significant digits: 0.000012345 becomes "1.23e-05 Pa". A value that isn't finite shows as
// a dash.
QString Pressure(double pa) {
  return std::isfinite(pa) ? QString::number(pa, 'g', 3) + " Pa" : QString("-");
}

// Shared by the filter and the sort, so that both mean the same rows. An instrument whose
// attention flag is down still counts while one of its alarms isn't Ok.
bool NeedsLook(const PlantInstrument& i) {
  return i.attention || i.WorstAlarm() != AlarmState::Ok;
}

}  // namespace

QColor StateColour(InstrumentState state) {
  switch (state) {
    case InstrumentState::Online:
      return QColor(0x3a, 0x9d, 0x4a);
    case InstrumentState::Scanning:
      return QColor(0x2f, 0x7f, 0xd0);
    case InstrumentState::Stopped:
      return QColor(0xc9, 0xa2, 0x27);
    case InstrumentState::Error:
      return QColor(0xd0, 0x35, 0x2b);
    case InstrumentState::Offline:
      return QColor(0x80, 0x80, 0x80);
  }
  // Reached just by a value outside the enumerators. With no default in the switch, a compiler can
  // warn when a new state has no colour.
  return Qt::gray;
}

QColor AlarmColour(AlarmState alarm) {
  switch (alarm) {
    case AlarmState::Ok:
      return QColor(0x3a, 0x9d, 0x4a);
    case AlarmState::LowWarning:
    case AlarmState::HighWarning:
      return QColor(0xe0, 0xa0, 0x20);
    case AlarmState::LowAlarm:
    case AlarmState::HighAlarm:
      return QColor(0xd0, 0x35, 0x2b);
  }
  return Qt::gray;
}

QString StateText(const PlantInstrument& i, std::int64_t nowMs) {
  if (!i.hasState) return "unknown";
  // With a start at 10000 ms and now at 190000 ms the difference is 180 s, giving "for 3 min".
  return QString("%1 for %2%3")
      .arg(publish::StateText(i.state), i.sinceExact ? "" : "\u2265 ",
           Duration(nowMs - i.stateSinceMs));
}

// An empty function means the wall clock. The table starts with no rows even if the plant already
// holds instruments; the first Refresh adds them.
PlantTableModel::PlantTableModel(const publish::PlantModel& plant,
                                 std::function<std::int64_t()> now, QObject* parent)
    : QAbstractTableModel(parent),
      plant_(plant),
      now_(now ? std::move(now) : [] { return QDateTime::currentMSecsSinceEpoch(); }) {}

int PlantTableModel::rowCount(const QModelIndex& parent) const {
  // Gives the rows announced so far, not the plant's size, which may already be larger between a
  // message and the Refresh after it. Views must learn of new rows through the insert signals.
  return parent.isValid() ? 0 : rows_;
}

int PlantTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant PlantTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // In the order of the Column enum; a new column needs its title at the same place.
  static const char* const titles[kColumns] = {"Site",
                                               "Instrument",
                                               "Status",
                                               "Total pressure (last hour)",
                                               "Pirani pressure (last hour)",
                                               "Mass table",
                                               "Last sweep",
                                               "Spectrum"};
  return section >= 0 && section < kColumns ? QString(titles[section]) : QVariant();
}

QVariant PlantTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_) return {};
  const PlantInstrument& i = plant_.At(index.row());
  // The address of the plant's own entry. The filter asks for it again at each test and doesn't
  // keep it.
  if (role == kInstrumentRole) return QVariant::fromValue(reinterpret_cast<quintptr>(&i));
  if (role == kAttentionRole) return i.attention;
  const int column = index.column();
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    switch (column) {
      case kSite:
        return QString::fromStdString(i.site);
      case kInstrument:
        return QString::fromStdString(i.Title());
      case kStatus: {
        QString text = StateText(i, now_());
        if (i.attention && role == Qt::ToolTipRole)
          text += "\nNeeds attention: " + QString::fromStdString(i.attentionText);
        return text;
      }
      case kTotal:
        return Pressure(i.total);
      case kPirani:
        return Pressure(i.pirani);
      case kChannels: {
        QStringList parts;
        for (const auto& [n, c] : i.channels) {
          parts << QString("%1: %2 %3")
                       .arg(n)
                       .arg(std::isfinite(c.value)
                                ? QString::fromLatin1(publish::NumberText(c.value))
                                : QString("-"))
                       .arg(publish::AlarmText(c.alarm));
        }
        return parts.join(role == Qt::ToolTipRole ? "\n" : "; ");
      }
      case kLastSweep:
        if (!i.hasSpectrum) return QString("-");
        return QDateTime::fromMSecsSinceEpoch(i.spectrum.timeMs).toString("HH:mm:ss") +
               QString(" (#%1)").arg(i.spectrum.sequence);
      case kSpectrum:
        // The cell has no display text, since its delegate draws a picture there; the numbers are
        // in the tooltip.
        return role == Qt::ToolTipRole && i.hasSpectrum ? QString("%1 points from mass %2")
                                                              .arg(i.spectrum.values.size())
                                                              .arg(i.spectrum.firstMass)
                                                        : QVariant();
    }
  }
  // Gives raw values, because as text "10 Pa" would sort before "9 Pa". Missing values get a
  // number below the real ones: -1 for state and pressures, 0 for a sweep time. Both branches of a
  // column return the same type, which keeps two rows comparable.
  if (role == kSortRole) {
    switch (column) {
      case kSite:
        return QString::fromStdString(i.site);
      case kInstrument:
        return QString::fromStdString(i.name);
      case kStatus:
        return i.hasState ? static_cast<int>(i.state) : -1;
      case kTotal:
        return std::isfinite(i.total) ? i.total : -1.0;
      case kPirani:
        return std::isfinite(i.pirani) ? i.pirani : -1.0;
      case kChannels:
        return static_cast<int>(i.WorstAlarm());
      case kLastSweep:
      case kSpectrum:
        return i.hasSpectrum ? static_cast<qlonglong>(i.spectrum.timeMs) : 0LL;
    }
  }
  if (role == Qt::BackgroundRole) {
    // The state colour goes before the attention colour, and the text colours below follow the
    // same order, so that each text colour meets the background it was chosen for.
    if (column == kStatus && i.hasState) return StateColour(i.state);
    if (i.attention) return QColor(0xff, 0xd6, 0xcc);
  }
  if (role == Qt::ForegroundRole) {
    if (column == kStatus && i.hasState) return QColor(Qt::white);
    if (i.attention) return QColor(Qt::black);
  }
  if (role == Qt::FontRole && i.attention) {
    QFont bold;
    bold.setBold(true);
    return bold;
  }
  return {};
}

void PlantTableModel::Refresh(const std::vector<int>& changed) {
  const int size = plant_.Size();
  // Rows are just added, at the end: going from 3 to 5 instruments inserts rows 3 and 4. This
  // comes before dataChanged, as index() gives an invalid index for a row not yet announced.
  if (size > rows_) {
    beginInsertRows({}, rows_, size - 1);
    rows_ = size;
    endInsertRows();
  }
  // The minimum and maximum of an empty list can't be read.
  if (changed.empty()) return;
  const auto [low, high] = std::minmax_element(changed.begin(), changed.end());
  // One signal for the whole span: changes in 7, 2 and 4 redraw rows 2 to 7, untouched ones
  // included.
  emit dataChanged(index(*low, 0), index(*high, kColumns - 1));
}

void PlantTableModel::Tick() {
  // Relies on status, total and Pirani pressure being neighbours in the Column enum.
  if (rows_ > 0) emit dataChanged(index(0, kStatus), index(rows_ - 1, kPirani));
}

// ---- filter ----

PlantFilter::PlantFilter(QObject* parent) : QSortFilterProxyModel(parent) {
  setSortRole(kSortRole);
  // Makes the proxy filter and sort again when the table model reports changed data, so a row
  // moves by itself when its alarm or state changes.
  setDynamicSortFilter(true);
}

void PlantFilter::SetSite(const QString& site) {
  site_ = site;
  invalidate();
}

void PlantFilter::SetState(int state) {
  state_ = state;
  invalidate();
}

void PlantFilter::SetAlarmsFirst(bool on) {
  alarmsFirst_ = on;
  // Needs the full invalidate, since this changes the order and not which rows pass.
  invalidate();
}

bool PlantFilter::filterAcceptsRow(int row, const QModelIndex& parent) const {
  const PlantInstrument* i = InstrumentOf(sourceModel()->index(row, 0, parent));
  if (!i) return false;
  if (!site_.isEmpty() && QString::fromStdString(i->site) != site_) return false;
  // kAlarmsOnly shares one integer with the states, so it must differ from each InstrumentState
  // value and be tested before them. An instrument with no state yet passes for all states, or
  // here if it needs a look.
  if (state_ == kAlarmsOnly) return NeedsLook(*i);
  if (state_ != kAllStates) return i->hasState && static_cast<int>(i->state) == state_;
  return true;
}

// Rows needing a look come first (when asked), then the sites in order, then the column the
// user sorts by; the first two hold in either sort order.
bool PlantFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const PlantInstrument* a = InstrumentOf(left);
  const PlantInstrument* b = InstrumentOf(right);
  const bool descending = sortOrder() == Qt::DescendingOrder;
  // For a descending sort the proxy calls lessThan with the two rows swapped, so the answer is
  // inverted to keep the order fixed. With sites A and B it asks whether B is less than A; "no"
  // becomes "yes" and A stays first. Use it just for values known to differ: for equal ones the
  // inversion would put each before the other.
  auto fixed = [descending](bool less) { return descending ? !less : less; };
  if (alarmsFirst_ && NeedsLook(*a) != NeedsLook(*b)) return fixed(NeedsLook(*a));
  if (a->site != b->site) return fixed(a->site < b->site);
  const QVariant l = left.data(kSortRole), r = right.data(kSortRole);
  if (l != r) return QVariant::compare(l, r) == QPartialOrdering::Less;
  // Equal values fall back to the name, so the order within a site doesn't depend on which
  // instrument arrived first.
  return a->name < b->name;
}

}  // namespace ostrimo::ui::plant
