// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command ids of the menus and toolbar. The main frame carries out the file and help
// commands itself and hands the sensor commands to the active sensor window's SensorCommands,
// whose state its menu items and toolbar buttons follow.
// GUI thread.

namespace ostrimo::ui {

// The main frame's own commands.
inline constexpr int kCmdFileNew = 57600;
inline constexpr int kCmdFileOpen = 57601;
inline constexpr int kCmdFileClose = 57602;
inline constexpr int kCmdFileSave = 57603;    // "&Save XML": the active window's sweep as XML
inline constexpr int kCmdFileSaveAs = 57604;  // "Save XML &As...": the same, to a chosen file
inline constexpr int kCmdAppAbout = 57664;
inline constexpr int kCmdAppExit = 57665;
inline constexpr int kCmdWindowCascade = 57650;
inline constexpr int kCmdWindowTile = 57651;

// The commands of a sensor window.
inline constexpr int kCmdSetup = 32771;         // "&Setup": show or hide the setup pages
inline constexpr int kCmdReinitialize = 32772;  // File menu: download the firmware again
inline constexpr int kCmdStopScan = 32773;    // stop after the current reply; checked while stopped
inline constexpr int kCmdFilamentOn = 32784;  // the filament switch of the status strip
inline constexpr int kCmdFilamentOff = 32785;
inline constexpr int kCmdStartScan = 32800;  // resume sweeping; checked while sweeping on
inline constexpr int kCmdOneScan = 32802;    // one more sweep, then stop; checked until then

// The commands of a sensor window's graphs and printing.
inline constexpr int kCmdPrint = 57607;           // "&Print...": the window's page on a printer
inline constexpr int kCmdPrintPreview = 57609;    // "Print Pre&view"
inline constexpr int kCmdHideParameters = 32793;  // "&Hide Parameters": hide the setup pages
inline constexpr int kCmdShowParameters = 32794;  // "Sho&w Parameters": show them
inline constexpr int kCmdExtendedGraph = 32801;   // "E&xtended graph features": drag, zoom, menu
inline constexpr int kCmdPressurePanel = 1065;    // "Pressure Info/Graph": show or hide the panel
inline constexpr int kCmdExportGraph = 32850;  // "&Export Graph...": picture or data of the graph
inline constexpr int kCmdGasLabels = 32851;    // "&Gas Labels": name the peaks of common gases
inline constexpr int kCmdComposition = 32852;  // "Gas &Composition": show or hide its panel

// The commands that show the setup pages with one page in front (the main frame carries them
// out: it shows the active view's pages and selects the page).
inline constexpr int kCmdPageConfiguration = 32860;
inline constexpr int kCmdPageCommunications = 32861;
inline constexpr int kCmdPageRecordData = 32862;
inline constexpr int kCmdPageScanning = 32863;
inline constexpr int kCmdPageOperating = 32864;
inline constexpr int kCmdPageCalibration = 32865;
inline constexpr int kCmdPageDiagnostics = 32866;
inline constexpr int kCmdPageOutputs = 32867;
inline constexpr int kCmdPageMassTable = 32868;
inline constexpr int kCmdPagePlot = 32869;
inline constexpr int kCmdPagePrinting = 32870;
inline constexpr int kCmdPageLog = 32871;

}  // namespace ostrimo::ui
