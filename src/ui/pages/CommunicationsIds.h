// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Control ids of the communications page; the port and speed lists are also selected by the
// sensor view. Constants only; no thread.

namespace ostrimo::ui {

inline constexpr int kIdPortList = 1006;
inline constexpr int kIdSpeedList = 1007;
inline constexpr int kIdServicePort = 1070;
inline constexpr int kIdPacketFrequency = 1149;  // spin 1150
inline constexpr int kIdPacketTimeout = 1151;    // spin 1152
inline constexpr int kIdConnectionType = 1158;
inline constexpr int kIdRestartChannel = 1198;
inline constexpr int kIdCommunicationsErrorBox = 1199;

// The validity of a port the page cannot use (a typed path that is no character device, a
// configured port not present); its text names the port and the reason.
inline constexpr int kValidityPortUnusable = 95019;
// The note after a configured port that is not on this machine.
inline constexpr const char* kNotPresentNote = " (not present)";

}  // namespace ostrimo::ui
