#pragma once
// What the instrument control needs from the screen: the sensor view implements it with its
// pages, dialogs and status panel; the headless runner implements it without widgets.
// Called on the GUI thread.

#include <QObject>
#include <cstdint>
#include <string>

namespace ostrimo::config {
class SensorConfiguration;
struct Outputs;
}  // namespace ostrimo::config

namespace ostrimo::instrument {

class InstrumentHost {
 public:
  virtual ~InstrumentHost() = default;

  // Copies the configuration shown in the setup pages into out (UWM_GATHER_CONFIG).
  virtual void GatherConfiguration(config::SensorConfiguration& out) = 0;
  // UWM_QUERY_CHANGE: whether any page holds an unsaved change.
  virtual bool AnyPageModified() { return false; }
  // The save question on closing: 0 Cancel, 1 Yes, 2 No.
  virtual int AskSaveModified(const std::string& /*caption*/) { return 2; }
  // UWM_REQUEST_SAVE: the configuration page saves; true on success.
  virtual bool RequestSave() { return true; }
  // A message box the user must acknowledge.
  virtual void ShowMessage(const std::string& /*text*/) {}
  // The degas question (OK/Cancel); true for OK.
  virtual bool ConfirmDegas() { return false; }
  // "No Config": the message box, then the plot and configuration pages are brought forward.
  virtual void ShowNoConfiguration() {}
  virtual void ShowCommunicationsPage() {}
  // The communications page's error line; an empty text clears it (UWM_ERROR).
  virtual void SetCommunicationsError(const std::string& /*text*/) {}

  // Status panel.
  virtual void SetCommActivity(int /*state*/) {}
  virtual void StepCommActivity() {}
  virtual void RefreshPressureDisplay() {}
  virtual void StatusRefreshed(const config::Outputs& /*outputs*/) {}
  virtual void FilamentDisplay(int /*filamentState*/, std::uint32_t /*sleepWord*/) {}
  virtual void DegasDisplay(std::uint32_t /*degasWord*/) {}
  virtual void TotalPressureWord(std::uint32_t /*word*/) {}
  virtual void FreshReading() {}
  // UWM_MODELINFO to the setup pages.
  virtual void ModelInfo(std::uint32_t /*serialAndModel*/) {}

  // Graphs and controls.
  virtual void ResetGraphs() {}
  virtual void RefreshControls() {}

  // The download's progress window (created hidden), or null for none.
  virtual QObject* CreateProgressWindow() { return nullptr; }
  // File > Reinitialize device is disabled while busy.
  virtual void SetBusy(bool /*busy*/) {}
  // Posts a close request to the sensor window's frame.
  virtual void PostCloseRequest() {}
  // The registry value "Last FileName".
  virtual void StoreLastFileName(const std::string& /*path*/) {}
  // A connection attempt ended (download finished, or the port could not be opened) with rc;
  // after any code but 0 and 1460 the instrument stays idle.
  virtual void ConnectionResult(unsigned /*rc*/) {}
};

}  // namespace ostrimo::instrument
