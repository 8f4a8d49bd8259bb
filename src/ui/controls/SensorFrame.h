// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frame of one sensor window, and the hub that the windows inside it ask for what the
// sensor window does. Pages find their frame through SensorFrameOf (gathers and scatters go to
// the whole window from there) and the hub through SensorHubOf, so they need not know the
// classes of either. GUI thread.

#include <QWidget>
#include <string>

namespace ostrimo::ui {

// Implemented by the frame of a sensor window, next to its QWidget base.
class SensorFrame {
 public:
  virtual ~SensorFrame() = default;
};

// What the setup pages ask of their sensor window: typed calls on the thread they share. Each
// realises the registered message named beside it. Implemented by the sensor window's view.
class SensorHub {
 public:
  virtual ~SensorHub() = default;
  // The scan restarts with the applied configuration (UWM_RESTART_SCAN).
  virtual void RestartScan() = 0;
  // The connection is opened again (UWM_RESTART_COMMUNICATIONS).
  virtual void RestartCommunications() = 0;
  // A new configuration is there: now, or once the cycle allows it (UWM_NEW_CONFIGURATION).
  virtual void NewConfiguration(bool now) = 0;
  // The plot's colours or axis types changed (UWM_SETPLOT).
  virtual void PlotChanged() = 0;
  // The filament switch of the status strip shows on (UWM_UPDATE_FILAMENT_BUDDY).
  virtual void UpdateFilamentSwitch(bool on) = 0;
  // The record button of the status strip shows recording (UWM_UPDATE_LOGGING_BUDDY).
  virtual void UpdateRecordingSwitch(bool recording) = 0;
  // The electron energy is below what the filament needs (UWM_ELEC_ENERGY_WARNING).
  virtual void ElectronEnergyWarning(bool low) = 0;
  // The configuration's caption names the window and its document (UWM_SET_CAPTION).
  virtual void SetCaption(const std::string& caption) = 0;
};

// The frame that contains window (window itself when it is one), or null.
QWidget* SensorFrameOf(QObject* window);
// The hub of the sensor window that contains window, or null.
SensorHub* SensorHubOf(QObject* window);

}  // namespace ostrimo::ui
