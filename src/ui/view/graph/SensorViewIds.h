#pragma once
// Control ids of the sensor view: its buttons, the graph area and the controls of the two graph
// panels inside it. The graph panels are the lowest part of the view that names controls, so the
// view's ids live here. Constants only; no thread.

namespace ostrimo::ui {

inline constexpr int kIdSensorView = 101;
inline constexpr int kIdSettingsButton = 1064;
inline constexpr int kIdApplyButton = 1027;
inline constexpr int kIdGraphArea = 1000;  // the frame and the graphs that fill it

// The main graph panel.
inline constexpr int kIdMainScale = 1001;
inline constexpr int kIdMainGraph = 1002;
inline constexpr int kIdMainZero = 1004;
inline constexpr int kIdMainZoom = 1148;

// The pressure history panel.
inline constexpr int kIdPressurePanel = 1005;
inline constexpr int kIdPressureScale = 1006;
inline constexpr int kIdPressureZero = 1007;
inline constexpr int kIdPressureGraph = 1008;
inline constexpr int kIdPressureZoom = 1150;

}  // namespace ostrimo::ui
