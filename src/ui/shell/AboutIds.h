// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Control ids of the About box. Constants only; no thread.

namespace ostrimo::ui {

inline constexpr int kIdAboutDialog = 100;
inline constexpr int kIdAboutPicture = 138;
inline constexpr int kIdAboutOk = 1;

}  // namespace ostrimo::ui
