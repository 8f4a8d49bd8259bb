// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A report of where the windows and graphs are, for scripts that drive the program on a real
// display: with OSTRIMO_GEOMETRY_REPORT=1 in the environment, a line on standard error whenever
// the main frame, its window area, a sensor window or one of its graphs has moved, been resized,
// shown or hidden. GUI thread.

#include <string>
#include <vector>

namespace ostrimo::ui {
class CMainFrame;
}

namespace ostrimo::app {

// One report line: "ostrimo-geometry: dpr=R main=X,Y,WxH area=... window1=...[,maximised]
// graph1=... pressure1=..." in device-independent pixels, X and Y on the desktop; "hidden" for
// what is not shown.
std::string GeometryLine(const ui::CMainFrame& mainFrame);

// One line per sensor window of what its status strip shows: "ostrimo-state: window1
// record=on|off filament=N off=X,Y,WxH recordButton=X,Y,WxH connection=TEXT", the
// connection line's text last (it holds blanks).
std::vector<std::string> StateLines(const ui::CMainFrame& mainFrame);

// Starts the report when the environment asks for it; the state lines come with it.
void StartGeometryReport(ui::CMainFrame* mainFrame);

}  // namespace ostrimo::app
