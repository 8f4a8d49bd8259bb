// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Control ids of the mass table page. Constants only; no thread.

namespace ostrimo::ui::masstable {

inline constexpr int kSamples = 1186;
inline constexpr int kAudio = 1187;
inline constexpr int kAudioDisable = 1200;
inline constexpr int kAdd = 1096;
inline constexpr int kRemove = 1097;
inline constexpr int kClear = 1010;
inline constexpr int kGrid = 1095;
inline constexpr int kPageValidity = 1142;
inline constexpr int kRowValidity = 1143;
inline constexpr int kRowHeightCombo = 1181;

}  // namespace ostrimo::ui::masstable
