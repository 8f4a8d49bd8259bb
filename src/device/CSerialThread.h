// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CSerialThread: one instrument's communications thread. It owns the serial port and exchanges
// the requests posted to it strictly in order, posting each finished request back to its
// originator. Thread contract: the owner (the sensor document, GUI thread) creates, starts,
// posts to and finally destroys it; the worker and the port live on the communications thread.

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "device/DevicePacket.h"
#include "device/SerialPort.h"
#include "platform/WorkerThread.h"

namespace ostrimo::device {

class CSerialThread;

// A firmware download request, carried by UWM_REQUEST_DOWNLOAD and UWM_DOWNLOAD_COMPLETE.
struct DownloadRequest {
  virtual ~DownloadRequest() = default;
};

// Runs a download request on the communications thread; the firmware download by default.
using DownloadHandler =
    std::function<void(CSerialThread& thread, std::unique_ptr<DownloadRequest> request)>;

class CSerialThread {
 public:
  explicit CSerialThread(double extraSeconds, DownloadHandler download = {});
  ~CSerialThread();
  CSerialThread(const CSerialThread&) = delete;
  CSerialThread& operator=(const CSerialThread&) = delete;

  // The number the end-of-thread notice (UWM_THREAD_TERMINATED) carries as wParam, so that
  // the owner can tell this thread's notice from those of earlier ones. Set before Start.
  void SetId(std::uint64_t id) { id_ = id; }
  std::uint64_t Id() const { return id_; }

  void Start();
  // The object messages are posted to (UWM_OPEN_PORT, UWM_SEND_PACKET, ...).
  QObject* Queue() const;
  bool Wait(unsigned long ms);
  bool IsRunning() const;

  // Serial numbers: incremented immediately before each request is built.
  std::uint32_t NextSerial() { return ++serial_; }
  std::uint32_t SerialCounter() const { return serial_.load(); }

  double ExtraSeconds() const { return extraSeconds_; }
  bool Running() const { return run_.load(); }

  // For handlers running on the communications thread.
  SerialPort& Port() { return port_; }
  QObject* Owner() const;
  QObject* LogTarget() const;
  ErrorCode Exchange(DevicePacket& packet);
  // Sets the controller's and then the port's baud rate.
  ErrorCode SetControllerBaud(std::uint32_t rate);

  // Helpers for the owner side.
  void PostOpenPort(const std::string& portName, QObject* owner);
  void PostPacket(std::unique_ptr<DevicePacket> packet);
  void PostTermination();
  void PostClosePort();

  static std::uint32_t BaudDivisor(std::uint32_t rate) { return 55296000u / (rate * 16u); }

 private:
  class Worker;
  friend class Worker;

  double extraSeconds_;
  std::uint64_t id_ = 0;
  std::atomic<std::uint32_t> serial_{0};
  std::atomic<bool> run_{true};
  SerialPort port_;
  DownloadHandler download_;
  Worker* worker_ = nullptr;
  std::unique_ptr<platform::WorkerThread> thread_;
};

}  // namespace ostrimo::device
