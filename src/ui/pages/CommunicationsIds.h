#pragma once
// Control ids of the communications page that other windows select. Constants only; no thread.

namespace ostrimo::ui {

inline constexpr int kIdPortList = 1006;
inline constexpr int kIdSpeedList = 1007;

}  // namespace ostrimo::ui
