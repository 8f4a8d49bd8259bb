// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/plant/PlantDelegates.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

#include "publish/PlantModel.h"
#include "ui/plant/PlantTableModel.h"

namespace ostrimo::ui::plant {

using publish::PlantInstrument;

namespace {

// Paints three kinds of cell in the plant table: a pressure with its sparkline, channel values as
// coloured chips, and a small spectrum. Each paint gets the instrument through the model index,
// fills the background and then draws its own content, between save and restore so that pens and
// hints do not reach the next cell. Both graphs pass through LogColumns, which reduces linear
// values to one log10 range per pixel column, and then PaintColumns, which scales those ranges to
// the rectangle. A NaN range marks an empty column between the two.
constexpr float kNanF = std::numeric_limits<float>::quiet_NaN();
constexpr int kTextWidth = 80;  // the pressure's text left of its sparkline
constexpr std::ptrdiff_t kMinSparkSeconds = 60;

const PlantInstrument* InstrumentOf(const QModelIndex& index) {
  // The role carries the address as an integer. An index without that data yields 0, so callers
  // must check for null; the pointer is borrowed for the length of the paint.
  return reinterpret_cast<const PlantInstrument*>(index.data(kInstrumentRole).value<quintptr>());
}

void PaintBackground(QPainter* painter, const QStyleOptionViewItem& option,
                     const QModelIndex& index) {
  const QVariant background = index.data(Qt::BackgroundRole);
  // Selection takes precedence: a selected cell does not show the model's background colour.
  if (option.state & QStyle::State_Selected) {
    painter->fillRect(option.rect, option.palette.highlight().color().lighter(170));
  } else if (background.isValid()) {
    painter->fillRect(option.rect, background.value<QColor>());
  }
}

// Draws the columns into rect between the smallest and largest of them. The line goes on over
// up to maxGap columns without a value (a second without a reading is no gap worth showing).
void PaintColumns(QPainter* painter, const QRect& rect, const std::vector<ColumnRange>& columns,
                  const QColor& colour, int maxGap = 0) {
  // The limits start crossed over, so the first column with a value replaces both. If no column
  // has one, low stays above high and nothing is drawn.
  float low = std::numeric_limits<float>::max(), high = std::numeric_limits<float>::lowest();
  for (const auto& c : columns) {
    if (std::isnan(c.low)) continue;
    low = std::min(low, c.low);
    high = std::max(high, c.high);
  }
  if (low > high) return;
  // Widening also keeps the division in y from being by zero. A constant -6 gets the range -6.05
  // to -5.95 and lands at half height.
  if (high - low < 0.1f) {  // a flat line sits in the middle
    low -= 0.05f;
    high += 0.05f;
  }
  const double h = rect.height() - 2;
  // Screen y grows downwards, so larger values get smaller y. For a rect with top 4 and height 28,
  // bottom() is 31 and h is 26: low lands on 30 and high on 4.
  auto y = [&](float v) { return rect.bottom() - 1 - (v - low) / (high - low) * h; };
  painter->setPen(QPen(colour, 1));
  QPainterPath path;
  bool drawing = false;
  int missing = 0;
  for (std::size_t x = 0; x < columns.size(); ++x) {
    const auto& c = columns[x];
    if (std::isnan(c.low)) {
      // With maxGap 2, two empty columns are bridged by a straight line, and a third ends the line
      // so that the next value starts a new one.
      if (++missing > maxGap) drawing = false;
      continue;
    }
    missing = 0;
    const double px = rect.left() + static_cast<double>(x);
    if (!drawing) {
      path.moveTo(px, y(c.high));
      drawing = true;
    }
    path.lineTo(px, y(c.high));
    // A column covering several values gets a vertical stroke from high to low. Moving back to the
    // high end makes the link to the next column run from high to high.
    if (c.low != c.high) {
      path.lineTo(px, y(c.low));
      path.moveTo(px, y(c.high));
    }
  }
  painter->drawPath(path);
}

}  // namespace

std::vector<ColumnRange> LogColumns(const std::vector<float>& values, int width) {
  std::vector<ColumnRange> columns(static_cast<std::size_t>(std::max(0, width)),
                                   ColumnRange{kNanF, kNanF});
  if (values.empty() || width <= 0) return columns;
  // 3600 values in 120 columns give 30 per column, so value 45 goes to column 1. 60 values in 120
  // columns give 0.5, so they fill the even columns and the odd ones stay NaN.
  const double perColumn = static_cast<double>(values.size()) / width;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const float v = values[i];
    // Zero and negative values have no finite logarithm. Writing the test as !(v > 0) also catches
    // NaN.
    if (!(v > 0) || !std::isfinite(v)) continue;
    const float l = std::log10(v);
    // The clamp keeps a rounded quotient from indexing past the last column.
    auto& c =
        columns[std::min<std::size_t>(columns.size() - 1, static_cast<std::size_t>(i / perColumn))];
    c.low = std::isnan(c.low) ? l : std::min(c.low, l);
    c.high = std::isnan(c.high) ? l : std::max(c.high, l);
  }
  return columns;
}

PressureDelegate::PressureDelegate(bool pirani, std::function<std::int64_t()> now, QObject* parent)
    : QStyledItemDelegate(parent), pirani_(pirani), now_(std::move(now)) {}

void PressureDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  const PlantInstrument* i = InstrumentOf(index);
  if (!i) return;
  painter->save();
  PaintBackground(painter, option, index);
  // The text gets 80 pixels starting 4 from the left, cut to the cell so a narrow column does not
  // spill. The sparkline starts at 88, which leaves 4 pixels between them.
  const QRect text = option.rect.adjusted(4, 0, 0, 0)
                         .intersected(QRect(option.rect.left() + 4, option.rect.top(), kTextWidth,
                                            option.rect.height()));
  const QVariant foreground = index.data(Qt::ForegroundRole);
  painter->setPen(foreground.isValid() ? foreground.value<QColor>()
                                       : option.palette.text().color());
  painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
  const QRect spark = option.rect.adjusted(kTextWidth + 8, 4, -4, -4);
  if (spark.width() > 8) {
    const auto& history = pirani_ ? i->piraniHistory : i->totalHistory;
    // The clock value is divided by 1000 to get the whole second at which the history window ends.
    const std::int64_t second = now_() / 1000;
    auto values = history.Last(second, publish::SecondsHistory::kSeconds);
    // Until the hour is full, the line spans what the overview has seen (a minute at least).
    const auto first =
        std::find_if(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
    // Counts from the first finite reading to the end. If that reading is 600 values from the end,
    // 600 are kept; if it is 20 from the end, or there is none, 60 are. The min below keeps the
    // erase in range when fewer values exist.
    const auto span = std::max<std::ptrdiff_t>(values.end() - first, kMinSparkSeconds);
    values.erase(values.begin(),
                 values.end() - std::min(span, static_cast<std::ptrdiff_t>(values.size())));
    painter->setPen(QPen(option.palette.mid().color(), 1, Qt::DotLine));
    painter->drawLine(spark.bottomLeft(), spark.bottomRight());
    painter->setRenderHint(QPainter::Antialiasing);
    // Gaps of ten seconds and more show.
    const double secondsPerColumn = static_cast<double>(values.size()) / spark.width();
    // The gap limit is turned from seconds into columns. At 30 seconds per column, 10 / 30
    // truncates to 0 and one empty column breaks the line; at 0.5 seconds per column, 20 empty
    // columns are bridged, which also covers columns left empty because there are fewer values
    // than pixels.
    PaintColumns(painter, spark, LogColumns(values, spark.width()),
                 pirani_ ? QColor(0x8e, 0x44, 0xad) : QColor(0x1f, 0x6f, 0xb8),
                 static_cast<int>(10 / secondsPerColumn));
  }
  painter->restore();
}

QSize PressureDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  // At this width the sparkline gets 210 - 88 - 4 = 118 pixels.
  return {kTextWidth + 130, 36};
}

void ChannelsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  const PlantInstrument* i = InstrumentOf(index);
  if (!i) return;
  painter->save();
  PaintBackground(painter, option, index);
  painter->setRenderHint(QPainter::Antialiasing);
  const QFontMetrics metrics(option.font);
  int x = option.rect.left() + 3;
  const int h = metrics.height() + 4;
  const int top = option.rect.center().y() - h / 2;
  for (const auto& [n, c] : i->channels) {
    const QString text = QString("%1: %2").arg(n).arg(
        std::isfinite(c.value) ? QString::number(c.value, 'g', 3) : QString("-"));
    const int w = metrics.horizontalAdvance(text) + 10;
    // Checked before drawing, so a chip is not cut in half: the first one that would cross the
    // right edge is replaced by an ellipsis, and the channels after it are left out.
    if (x + w > option.rect.right()) {
      painter->setPen(option.palette.text().color());
      painter->drawText(QRect(x, top, 20, h), Qt::AlignCenter, "\u2026");
      break;
    }
    const QRect chip(x, top, w, h);
    painter->setPen(Qt::NoPen);
    painter->setBrush(AlarmColour(c.alarm));
    painter->drawRoundedRect(chip, 4, 4);
    painter->setPen(Qt::white);
    painter->drawText(chip, Qt::AlignCenter, text);
    x += w + 4;
  }
  painter->restore();
}

QSize ChannelsDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return {260, 36};
}

void SpectrumDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  const PlantInstrument* i = InstrumentOf(index);
  if (!i) return;
  painter->save();
  PaintBackground(painter, option, index);
  const QRect plot = option.rect.adjusted(3, 3, -3, -3);
  // Filled before the spectrum test, so an instrument without a spectrum shows an empty dark plot.
  painter->fillRect(plot, QColor(0x10, 0x14, 0x1c));
  if (i->hasSpectrum && plot.width() > 4) {
    painter->setRenderHint(QPainter::Antialiasing);
    // The inner rectangle is two pixels narrower than the plot, and LogColumns gets that same
    // width, so one column matches one pixel.
    PaintColumns(painter, plot.adjusted(1, 1, -1, -1),
                 LogColumns(i->spectrum.values, plot.width() - 2), QColor(0x7c, 0xe0, 0x6a));
  }
  painter->restore();
}

QSize SpectrumDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return {180, 36};
}

}  // namespace ostrimo::ui::plant
