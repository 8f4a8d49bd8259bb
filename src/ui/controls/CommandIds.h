#pragma once
// The command ids of the menus and toolbar. The main frame carries out the file and help
// commands itself and sends the sensor commands to the active sensor view as UWM_COMMAND
// (wParam = the id); UWM_COMMAND_ENABLED asks the view whether a command can run now.
// GUI thread.

namespace ostrimo::ui {

// The main frame's own commands.
inline constexpr int kCmdFileNew = 57600;
inline constexpr int kCmdFileOpen = 57601;
inline constexpr int kCmdFileClose = 57602;
inline constexpr int kCmdAppAbout = 57664;
inline constexpr int kCmdAppExit = 57665;
inline constexpr int kCmdWindowCascade = 57650;
inline constexpr int kCmdWindowTile = 57651;

// The commands of a sensor window.
inline constexpr int kCmdSetup = 32771;         // "&Setup": show or hide the setup pages
inline constexpr int kCmdStartScan = 32780;     // resume sweeping
inline constexpr int kCmdStopScan = 32781;      // stop after the current sweep
inline constexpr int kCmdOneScan = 32782;       // one more sweep, then stop
inline constexpr int kCmdReinitialize = 32783;  // download the firmware again

// The commands of a sensor window's graphs and printing.
inline constexpr int kCmdPrint = 57607;         // "&Print...": the window's page on a printer
inline constexpr int kCmdPrintPreview = 57609;  // "Print Pre&view"

}  // namespace ostrimo::ui
