// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Control ids of the main frame and its bars. The menu commands are in ui/controls/CommandIds.h.
// Constants only; no thread.

namespace ostrimo::ui {

inline constexpr int kIdMainFrame = 128;
inline constexpr int kIdToolBar = 59392;
inline constexpr int kIdStatusBar = 59393;

// File menu: the active window's configuration page's Save and Save As.
inline constexpr int kCmdFileSaveConfiguration = 32880;
inline constexpr int kCmdFileSaveConfigurationAs = 32881;
// Window menu: the plant overview of every instrument on the MQTT broker.
inline constexpr int kCmdPlantOverview = 32890;
// Setup menu: the user's settings of publishing to an MQTT broker.
inline constexpr int kCmdMqttPublishing = 32891;

}  // namespace ostrimo::ui
