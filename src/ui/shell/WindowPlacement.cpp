// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace ostrimo::ui {

// Turns a window's state and rectangle into the record kept in the configuration file and back,
// and works out where windows go. MainFramePlacement gathers a record through PlacementRecord;
// PlaceMainFrame reads one through NormalRect, fits it to a screen with ClampedInto and only then
// maximises. The tile and cascade functions are plain arithmetic on rectangles and touch no
// window. Records hold exclusive right and bottom edges, so the width is right minus left.
config::WindowPlacementRecord PlacementRecord(const QRect& normal, Qt::WindowStates state,
                                              const QPoint& minimisedAt) {
  config::WindowPlacementRecord r;
  const bool minimised = state.testFlag(Qt::WindowMinimized);
  const bool maximised = state.testFlag(Qt::WindowMaximized);
  // Minimised wins over maximised here; the flag on the next line keeps the fact that the window
  // was both.
  r.showCmd = minimised ? kShowMinimized : maximised ? kShowMaximized : kShowNormal;
  r.flags = minimised && maximised ? kRestoreToMaximized : 0;
  r.ptMinPosition = minimised ? config::WindowPoint{minimisedAt.x(), minimisedAt.y()}
                              : config::WindowPoint{-1, -1};
  r.ptMaxPosition = {-1, -1};
  // The file's rectangles end just outside the window, not on its last pixel.
  r.rcNormalPosition = {normal.x(), normal.y(), normal.x() + normal.width(),
                        normal.y() + normal.height()};
  return r;
}

QRect NormalRect(const config::WindowPlacementRecord& r) {
  const auto& n = r.rcNormalPosition;
  // Subtracted in 64 bits because a file can hold any edges: from -2000000000 to 2000000000 the
  // width would overflow an int.
  const long long width = static_cast<long long>(n.right) - n.left;
  const long long height = static_cast<long long>(n.bottom) - n.top;
  if (width <= 0 || height <= 0 || width > QWIDGETSIZE_MAX || height > QWIDGETSIZE_MAX) return {};
  return {n.left, n.top, static_cast<int>(width), static_cast<int>(height)};
}

bool ShowsMaximized(const config::WindowPlacementRecord& r) {
  return r.showCmd == kShowMaximized;
}

QRect ClampedInto(const QRect& r, const QRect& area) {
  if (r.isNull() || area.isEmpty()) return r;
  const int w = std::min(r.width(), area.width());
  const int h = std::min(r.height(), area.height());
  // The size was cut to the area first, so the upper bound is not below the lower one, as
  // std::clamp requires. In an area from 0 to 1920, a window 800 wide at 1500 moves to 1120.
  const int x = std::clamp(r.x(), area.x(), area.x() + area.width() - w);
  const int y = std::clamp(r.y(), area.y(), area.y() + area.height() - h);
  return {x, y, w, h};
}

bool PositionsTopLevelWindows() {
  return !QGuiApplication::platformName().startsWith("wayland");
}

namespace {

// The window system's frame around the window's client area (none before it is shown).
QMargins FrameMargins(const QWidget& window) {
  const QRect outer = window.frameGeometry(), inner = window.geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

}  // namespace

config::WindowPlacementRecord MainFramePlacement(const QWidget& window) {
  QRect normal = window.normalGeometry();
  if (!PositionsTopLevelWindows()) normal.moveTo(0, 0);
  return PlacementRecord(normal, window.windowState(), window.frameGeometry().topLeft());
}

void PlaceMainFrame(QWidget& window, const config::WindowPlacementRecord& r) {
  // Both states are cleared before the geometry is set, so that it applies to the normal window,
  // the one that leaving the maximised state returns to.
  window.setWindowState(window.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
  if (const QRect normal = NormalRect(r); !normal.isNull()) {
    const bool positions = PositionsTopLevelWindows();
    // The centre picks the screen. It is null when the centre lies on no screen, as after a
    // monitor was removed; the window's present screen or the primary one then serves.
    QScreen* screen = positions ? QGuiApplication::screenAt(normal.center()) : nullptr;
    if (!screen) screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    // The window system's frame goes round the rectangle; it too stays in the visible area.
    const QRect area =
        screen ? screen->availableGeometry().marginsRemoved(FrameMargins(window)) : QRect();
    const QRect placed = ClampedInto(normal, area);
    if (positions) {
      window.setGeometry(placed);
    } else {
      window.resize(placed.size());
    }
  }
  if (ShowsMaximized(r)) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

QSize DefaultMainFrameSize(const QSize& available) {
  const QSize comfortable(1000, 720);
  const QSize frameAllowance(16, 48);
  // 1920 x 1080 gives 1536 x 864. 900 x 600 gives 720 x 480, raised to 1000 x 720 and then cut to
  // 884 x 552; the cut comes last, so the screen wins over comfort.
  return (available * 0.8).expandedTo(comfortable).boundedTo(available - frameAllowance);
}

std::vector<QRect> TileRects(int n, const QRect& area, const QSize& minimum) {
  if (n <= 0 || minimum.isEmpty()) return {};
  int cols = 1;
  double best = -1;
  // Three windows of minimum 400 x 300 in 1200 x 800 fit 0.89, 1.33 and 1 times with one, two and
  // three columns, so two are taken: two cells 600 wide above one of 1200.
  for (int c = 1; c <= n; ++c) {
    const int rows = (n + c - 1) / c;
    const double fit = std::min(static_cast<double>(area.width()) / c / minimum.width(),
                                static_cast<double>(area.height()) / rows / minimum.height());
    // The small margin keeps rounding from deciding a tie, which goes to fewer columns.
    if (fit > best + 1e-9) {
      best = fit;
      cols = c;
    }
  }
  const int rows = (n + cols - 1) / cols;
  const int h = std::max(area.height() / rows, minimum.height());
  std::vector<QRect> rects;
  for (int i = 0; i < n; ++i) {
    const int row = i / cols, col = i % cols;
    const int inRow = std::min(cols, n - row * cols);
    const int w = std::max(area.width() / inRow, minimum.width());
    rects.emplace_back(area.x() + col * w, area.y() + row * h, w, h);
  }
  return rects;
}

std::vector<QRect> CascadeRects(int n, const QRect& area, const QSize& minimum, int step) {
  const QSize size = QSize(area.width() * 2 / 3, area.height() * 2 / 3).expandedTo(minimum);
  const int room = std::min(area.width() - size.width(), area.height() - size.height());
  // An area of 900 x 600 gives windows of 600 x 400 and 200 to spare; with step 30 that is 7
  // places, and the eighth window starts again at the top left. At least one place remains when
  // the minimum exceeds the area.
  const int places = step > 0 ? std::max(room / step + 1, 1) : 1;
  std::vector<QRect> rects;
  for (int i = 0; i < n; ++i) {
    const int k = i % places;
    rects.emplace_back(area.x() + k * step, area.y() + k * step, size.width(), size.height());
  }
  return rects;
}

}  // namespace ostrimo::ui
