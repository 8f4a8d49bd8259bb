// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the instrument control asks of the window it runs in. InstrumentHost holds the questions
// that need an answer (the configuration itself comes from a ConfigurationSource);
// InstrumentNotices the one-way notices that are neither status nor graph (InstrumentSinks bundles
// them with the two displays). The sensor view answers with its pages and dialogs, the headless
// runner without widgets. Every method is pure, so a window that forgets one does not compile.
// Called on the GUI thread.

#include <QObject>
#include <cstdint>
#include <string>

namespace ostrimo::config {
class SensorConfiguration;
}

namespace ostrimo::instrument {

class GraphDisplay;
class StatusDisplay;

enum class ConnectionPhase { Connecting, Connected, NotConnected };

class InstrumentHost {
 public:
  virtual ~InstrumentHost() = default;

  // UWM_QUERY_CHANGE: whether any page holds an unsaved change.
  virtual bool AnyPageModified() = 0;
  // The save question on closing: 0 Cancel, 1 Yes, 2 No.
  virtual int AskSaveModified(const std::string& caption) = 0;
  // UWM_REQUEST_SAVE: the configuration page saves; true on success.
  virtual bool RequestSave() = 0;
  // The degas question (OK/Cancel); true for OK.
  virtual bool ConfirmDegas() = 0;
  // The download's progress window (created hidden), or null for none.
  virtual QObject* CreateProgressWindow() = 0;
};

// Where the instrument control takes the configuration it sends: the sensor's configuration model
// (SensorSession), with the port it opens put in.
class ConfigurationSource {
 public:
  virtual ~ConfigurationSource() = default;
  virtual void RunningConfiguration(config::SensorConfiguration& out) = 0;
};

class InstrumentNotices {
 public:
  virtual ~InstrumentNotices() = default;

  // A message box the user must acknowledge.
  virtual void ShowMessage(const std::string& text) = 0;
  // "No Config": the message box, then the plot and configuration pages are brought forward.
  virtual void ShowNoConfiguration() = 0;
  virtual void ShowCommunicationsPage() = 0;
  // The communications page's error line; an empty text clears it (UWM_ERROR).
  virtual void SetCommunicationsError(const std::string& text) = 0;
  // UWM_MODELINFO to the setup pages.
  virtual void ModelInfo(std::uint32_t serialAndModel) = 0;
  // A changed configuration took effect; controls that depend on it are brought up to date.
  virtual void RefreshControls() = 0;
  // File > Reinitialize device is disabled while busy.
  virtual void SetBusy(bool busy) = 0;
  // Posts a close request to the sensor window's frame.
  virtual void PostCloseRequest() = 0;
  // The registry value "Last FileName".
  virtual void StoreLastFileName(const std::string& path) = 0;
  // A connection attempt ended (download finished, or the port could not be opened) with rc;
  // measuring tells whether the cycle started (0, or 1460 when the reset went unanswered) or
  // the instrument stays idle until the user acts.
  virtual void ConnectionResult(unsigned rc, bool measuring) = 0;
  // Where the connection stands, in words for the window ("Connected to /dev/ttyUSB0, firmware
  // OK", "Not connected: /dev/ttyUSB0 does not exist").
  virtual void ConnectionState(ConnectionPhase phase, const std::string& text) = 0;
};

// Everything the instrument control talks to besides its document and its cycle outputs.
struct InstrumentSinks {
  InstrumentHost& host;
  InstrumentNotices& notices;
  StatusDisplay& status;
  GraphDisplay& graph;
  // The sensor session puts its configuration model in; a window or runner leaves it empty.
  ConfigurationSource* configuration = nullptr;
};

}  // namespace ostrimo::instrument
