// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Control ids of the outputs page that other code reads. Several ids of this page name other
// controls elsewhere, so they are looked up inside this page only. Constants only; no thread.

namespace ostrimo::ui::outputs {

inline constexpr int kIdPiraniPress = 1116;
inline constexpr int kIdSensorTemperature = 1128;
inline constexpr int kIdTotalPressureUnit = 1129;
inline constexpr int kIdPiraniPressureUnit = 1148;

}  // namespace ostrimo::ui::outputs
