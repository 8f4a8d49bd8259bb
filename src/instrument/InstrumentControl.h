// SPDX-License-Identifier: GPL-3.0-or-later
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

namespace ostrimo::data {
struct SweepChunk;
}
namespace ostrimo::device {
struct DownloadRequest;
struct ReplyHeader;
}  // namespace ostrimo::device

namespace ostrimo::instrument {

class CPelcorDoc;
class CycleOutputs;
class GraphDisplay;
class ConfigurationSource;
class InstrumentHost;
class InstrumentNotices;
class StatusDisplay;
struct InstrumentSinks;

// Where the sensor window offers the forced download; failure texts send the user there.
inline constexpr const char* kReinitializeMenuPath = "File > Reinitialize device";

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

  // The cycle's state, read by tests.
  bool StopRequested() const { return stopRequested_; }
  bool OneScan() const { return oneScan_; }
  bool ShutdownRequested() const { return shutdownRequested_; }
  bool DeferredDownload() const { return deferredDownload_; }
  int ApplyPending() const { return applyPending_; }
  bool NewConfigurationPending() const { return newConfigurationPending_; }
  bool DownloadBusy() const { return downloadBusy_; }
  int FilamentState() const { return filamentState_; }
  int TestState() const { return testState_; }

 signals:
  // StopRequested or OneScan may have changed: the scan commands' marks follow them.
  void ScanStateChanged();

 protected:
  bool event(QEvent* e) override;

 private:
  void OnPacketSent(std::unique_ptr<device::DevicePacket> packet, platform::ErrorCode result);
  void OnLoadOperatingParams(std::unique_ptr<device::DevicePacket> packet, bool failed);
  void OnStartSweep(std::unique_ptr<device::DevicePacket> packet, bool failed);
  void OnReadSweepData(std::unique_ptr<device::DevicePacket> packet, bool failed);
  void OnOperatingStatus(std::unique_ptr<device::DevicePacket> packet, bool failed);
  void OnStopSweep(std::unique_ptr<device::DevicePacket> packet, bool failed);
  void OnPortOpen(std::unique_ptr<std::string> name, platform::ErrorCode rc, int err);
  void ReportConnection(platform::ErrorCode rc, bool measuring);
  void OnDownloadComplete(platform::ErrorCode rc, bool firmwareMayRun);
  void OnThreadTerminated(std::uint64_t noticeId);

  bool IsStopping();
  void StartCycle(bool fullRestart);
  void StartInstrument(bool forced);
  void ApplyNewConfiguration();
  void ApplyOne();
  void GatherIntoDocument();
  void Resume();
  void TakeStatusWords(const device::DevicePacket& packet);
  void TakeStatusWords(const device::ReplyHeader& header);
  // A converted chunk to the graph and the outputs.
  void HandOut(const data::SweepChunk& chunk);
  void FilamentDisplay(int filamentState, std::uint32_t sleepWord);
  void DegasDisplay(std::uint32_t degasWord);
  void TraceApplyPending(int where);
  void ShowNoticeLater(const std::string& text);

  bool stopRequested_ = false;
  bool oneScan_ = false;
  bool shutdownRequested_ = false;
  bool deferredDownload_ = false;
  int applyPending_ = 0;
  bool newConfigurationPending_ = false;
  bool configurationApplied_ = false;
  bool restartRequested_ = false;
  bool downloadBusy_ = false;
  // The port of the last connection attempt, and whether it failed to open.
  std::string connectingPort_;
  bool portOpenFailed_ = false;
  int filamentState_ = -1;  // none yet
  int testState_ = 999;     // none yet
  platform::ErrorCode lastDownloadResult_ = 0;
  CPelcorDoc& doc_;
  InstrumentHost& host_;
  ConfigurationSource& source_;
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
