#pragma once
// The instrument control of one sensor window: receives every reply and decides what to send
// next (the measurement cycle), and carries the flags that stop, resume, apply changes,
// restart communications, force a download and shut down. It is the originator and log target
// of every request of its document. Lives on the GUI thread.

#include <QObject>
#include <cstdint>
#include <memory>
#include <string>

#include "device/DevicePacket.h"
#include "platform/SystemError.h"

namespace ostrimo::device {
struct DownloadRequest;
}

namespace ostrimo::instrument {

class CPelcorDoc;
class CycleOutputs;
class GraphDisplay;
class InstrumentHost;
class InstrumentNotices;
class StatusDisplay;
struct InstrumentSinks;

class InstrumentControl : public QObject {
  Q_OBJECT
 public:
  InstrumentControl(CPelcorDoc& doc, const InstrumentSinks& sinks, CycleOutputs& outputs,
                    QObject* parent = nullptr);
  ~InstrumentControl() override;

  // Reports filament state 0 and test state 0, as a freshly set-up view does.
  void Setup();

  // User commands.
  void StopScan();
  void StartScan();
  void OneScanCommand();
  void ReinitializeDevice();
  void StartDegas();
  void ExtendSleep();

  // Handlers of the messages of the same names (also reachable as events).
  void NewConfiguration(bool available);
  void RestartScan();
  void PlotChanged();
  void RestartCommunications();
  void ForceStartScan();
  // Merges this view's shutdown answer into *answer.
  void QueryShutdown(int* answer);

  // 0 = do not close, 1 = close now, 2 = close later, 3 = no answer yet.
  static int MergeShutdownAnswer(int current, int answer);

  // The next connection downloads the firmware whatever the controller holds.
  void ForceNextDownload() { forceOnRestart_ = true; }
  // The firmware dump downloads use; empty for the embedded image.
  void SetFirmware(std::string path) { firmware_ = std::move(path); }

  // State, read by the view's command updates and by tests.
  bool StopRequested = false;
  bool OneScan = false;
  bool ShutdownRequested = false;
  bool DeferredDownload = false;
  int ApplyPending = 0;
  bool NewConfigurationPending = false;
  bool ConfigurationApplied = false;
  bool RestartRequested = false;
  bool DownloadBusy = false;
  int FilamentState = -1;  // none yet
  int TestState = 999;     // none yet
  platform::ErrorCode lastDownloadResult = 0;

 protected:
  bool event(QEvent* e) override;

 private:
  void OnPacketSent(std::unique_ptr<device::DevicePacket> packet, platform::ErrorCode result);
  void OnLoadOperatingParams(std::unique_ptr<device::DevicePacket> packet, bool failed);
  void OnStartSweep(std::unique_ptr<device::DevicePacket> packet, bool failed);
  void OnReadSweepData(std::unique_ptr<device::DevicePacket> packet, bool failed);
  void OnOperatingStatus(std::unique_ptr<device::DevicePacket> packet, bool failed);
  void OnStopSweep(std::unique_ptr<device::DevicePacket> packet, bool failed);
  void OnPortOpen(std::unique_ptr<std::string> name, platform::ErrorCode rc);
  void OnDownloadComplete(platform::ErrorCode rc);
  void OnThreadTerminated();

  bool IsStopping();
  void StartCycle(bool fullRestart);
  void StartInstrument(bool forced);
  void ApplyNewConfiguration();
  void ApplyOne();
  void GatherIntoDocument();
  void Resume();
  void TakeStatusWords(const device::DevicePacket& packet);
  void FilamentDisplay(int filamentState, std::uint32_t sleepWord);
  void DegasDisplay(std::uint32_t degasWord);
  void TraceApplyPending(int where);

  CPelcorDoc& doc_;
  InstrumentHost& host_;
  InstrumentNotices& notices_;
  StatusDisplay& status_;
  GraphDisplay& graph_;
  CycleOutputs& outputs_;
  std::unique_ptr<device::DownloadRequest> download_;  // waiting for the port to open
  std::string firmware_;
  bool forceOnRestart_ = false;           // reinitialise after the old connection has ended
  bool deferredDownloadStarted_ = false;  // the connection of a deferred download is up
  std::uint32_t lastDegasWord_ = 0;
  bool degasWordSeen_ = false;
};

}  // namespace ostrimo::instrument
