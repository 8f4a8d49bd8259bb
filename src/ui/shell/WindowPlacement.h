// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Window placements as the configuration file keeps them: a show command and a normal rectangle
// whose right and bottom edges lie just outside the window. The sensor window's frame and the
// main frame are gathered into such records and placed from them; a placement that would hide a
// window or put it where nobody can see it is mended first. GUI thread.

#include <QRect>
#include <Qt>
#include <vector>

#include "config/SensorConfiguration.h"

class QWidget;

namespace ostrimo::ui {

// The show commands of the records, numbered as the window system numbers them.
inline constexpr int kShowHide = 0;
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMinimized = 2;
inline constexpr int kShowMaximized = 3;
// flags: a minimised window that returns to maximised.
inline constexpr int kRestoreToMaximized = 2;

// The record of a window whose normal rectangle is normal and whose state is state; minimisedAt
// is where it sits while minimised.
config::WindowPlacementRecord PlacementRecord(const QRect& normal, Qt::WindowStates state,
                                              const QPoint& minimisedAt = {-1, -1});

// The normal rectangle of a record (right and bottom exclusive); null when it is empty.
QRect NormalRect(const config::WindowPlacementRecord& r);

// Whether the record shows its window maximised. Every other show command, hidden and
// minimised ones too, shows it in its normal rectangle: a file never hides a window.
bool ShowsMaximized(const config::WindowPlacementRecord& r);

// r moved into area, and shrunk to it where it is larger.
QRect ClampedInto(const QRect& r, const QRect& area);

// Whether the window system lets a program place its top-level windows (Wayland does not: only
// their sizes can be set there, and their positions read back as 0).
bool PositionsTopLevelWindows();

// The main frame's placement: its normal rectangle on the desktop, without the window system's
// frame round it (whose size is known only once a window manager has decorated the window, so a
// rectangle with it would not come back the same); only the size where windows cannot be placed.
config::WindowPlacementRecord MainFramePlacement(const QWidget& window);

// Places the main frame from a record read from a file: inside the available area of its screen,
// frame included, shown normally or maximised; only its size where windows cannot be placed.
void PlaceMainFrame(QWidget& window, const config::WindowPlacementRecord& r);

// The main frame's size at start: four fifths of the screen's available area, but on a small
// screen (or at a large scale factor) nearly all of it, so that a sensor window has room for its
// graphs; the allowance leaves room for the window system's frame.
QSize DefaultMainFrameSize(const QSize& available);

// Where n sensor windows go when tiled in area: the grid whose cells come closest to the
// minimum size in the direction they fall shortest, the windows of a last, shorter row sharing
// its width. Cells are never smaller than minimum: the area scrolls instead.
std::vector<QRect> TileRects(int n, const QRect& area, const QSize& minimum);

// Where n windows go when cascaded in area: each two thirds of the area but no smaller than
// minimum, each step pixels right of and below the one before, starting again at the top left
// where the next would leave the area.
std::vector<QRect> CascadeRects(int n, const QRect& area, const QSize& minimum, int step);

}  // namespace ostrimo::ui
