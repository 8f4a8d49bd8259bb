// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Control ids of the progress window. Constants only; no thread.

namespace ostrimo::ui {

inline constexpr int kIdProgressDialog = 139;
inline constexpr int kIdProgressBar = 1071;
inline constexpr int kIdProgressStatus = 1072;
inline constexpr int kIdProgressCancel = 1098;
inline constexpr int kIdProgressPercent = 1099;

}  // namespace ostrimo::ui
