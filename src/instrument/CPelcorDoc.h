// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CPelcorDoc: one instrument. Owns its configuration, the operating parameter block, the sample
// array, the toggle words and the communications thread, and builds every request the controller
// receives in normal operation. Lives on the GUI thread.

#include <QObject>
#include <cstdint>
#include <memory>
#include <string>

#include "config/SensorConfiguration.h"
#include "data/SampleArray.h"
#include "device/CSerialThread.h"
#include "device/DevicePacket.h"
#include "device/OperatingParameterBlock.h"
#include "instrument/ChunkPlan.h"

namespace ostrimo::device {
struct DownloadRequest;
}

namespace ostrimo::instrument {

class CPelcorDoc : public QObject {
  Q_OBJECT
 public:
  explicit CPelcorDoc(QObject* parent = nullptr);
  ~CPelcorDoc() override;

  config::SensorConfiguration configuration;
  device::OperatingParameterBlock parameterBlock;
  data::SampleArray SampleArray;
  std::int64_t SweepStartTime = 0;  // milliseconds since the epoch, set at the start_sweep reply
  double ElapsedSeconds = 0;

  bool HasThread() const { return thread_ != nullptr; }
  device::CSerialThread* Thread() const { return thread_.get(); }

  bool OpenConnection(const std::string& portName, QObject* view);
  void RequestDownload(std::unique_ptr<device::DownloadRequest> request, QObject* view);
  void SendOperatingParameters(QObject* view);
  void StartSweep(QObject* view);
  // False when nothing was sent (mass table modes without an enabled row).
  bool ReadFirstChunk(QObject* view);
  void ReadNextChunk(std::unique_ptr<device::DevicePacket> request, std::uint32_t start,
                     QObject* view);
  void StopSweep(QObject* view);
  void GetOperatingStatus(QObject* view);
  // 1: no thread, UWM_THREAD_TERMINATED posted at once; 2: the thread was asked to end.
  int RequestTermination(QObject* view);
  void CloseConnection(QObject* view);
  // Closes the connection and waits until every communications thread of the document has ended.
  void EndCommunications();
  // Takes a UWM_THREAD_TERMINATED notice (its wParam). True when it reports the end of the
  // current connection (or, without one, answers a termination request), which is then
  // forgotten; false for a late notice of an earlier one, which must not touch the current.
  bool ForgetThread(std::uint64_t noticeId);
  // Whether a request is out with the communications thread and its reply still to come.
  bool RequestInFlight() const { return inFlight_ > 0; }
  // A reply (UWM_PACKET_SENT) has come back.
  void ReplyArrived() { inFlight_ = inFlight_ > 0 ? inFlight_ - 1 : 0; }
  // The words that tell the controller to start or stop degas and to extend the sleep time: each
  // click inverts one, and the controller acts when it sees the word change.
  void ToggleDegas() { degasToggle_ = static_cast<std::uint16_t>(~degasToggle_); }
  void ToggleSleepExtension() { sleepToggle_ = ~sleepToggle_; }
  std::uint16_t DegasToggle() const { return degasToggle_; }
  std::uint32_t SleepToggle() const { return sleepToggle_; }
  // Takes c as the document's configuration, keeping what the controller's replies reported
  // last (filament state, degas time left, the Pirani reading and the readout texts).
  void ApplyConfiguration(const config::SensorConfiguration& c);

  // Releases a request after its reply (trace 2008 with packet tracing on).
  static void Release(std::unique_ptr<device::DevicePacket> request, QObject* view);

 private:
  std::unique_ptr<device::DevicePacket> NewRequest(device::DeviceCommand command, std::uint32_t p1,
                                                   std::uint32_t p2, std::uint32_t p3,
                                                   const std::uint8_t* payload,
                                                   std::uint32_t payloadLength, double sweepRate,
                                                   std::uint32_t count, QObject* view);
  void BuildChunk(device::DevicePacket& packet, std::uint32_t start, QObject* view);
  void Post(std::unique_ptr<device::DevicePacket> packet);

  std::uint16_t degasToggle_ = 3456;
  std::uint32_t sleepToggle_ = 1234;
  // The thread goes away before anything else of the document (see the destructor).
  std::unique_ptr<device::CSerialThread> thread_;
  // Threads that were asked to end but have not reported yet; kept until they have.
  std::vector<std::unique_ptr<device::CSerialThread>> ending_;
  std::uint64_t lastThreadId_ = 0;  // threads are numbered from 1; 0 stands for none
  int inFlight_ = 0;
};

}  // namespace ostrimo::instrument
