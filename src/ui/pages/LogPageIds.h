// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Control ids of the log page. Constants only; no thread.

namespace ostrimo::ui {

inline constexpr int kIdLogList = 1009;
inline constexpr int kIdLogClear = 1010;
inline constexpr int kIdLogSave = 1011;
inline constexpr int kIdLogOptions = 1101;
// The first entry, the previous and next error entries, the last entry.
inline constexpr int kIdLogFirst = 1180;
inline constexpr int kIdLogPreviousError = 1181;
inline constexpr int kIdLogNextError = 1182;
inline constexpr int kIdLogLast = 1183;

}  // namespace ostrimo::ui
