// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/CSerialThread.h"

#include <QPointer>
#include <thread>

#include "device/DeviceStrings.h"
#include "device/FirmwareDownload.h"
#include "device/PacketExchange.h"
#include "device/PacketTrace.h"
#include "platform/MessageCatalogue.h"
#include "trace/DebugSwitches.h"
#include "trace/TraceLog.h"

namespace ostrimo::device {

using namespace platform;

// Runs a serial port on its own thread by turning posted messages into port operations. The owner
// side posts to Worker, whose event() picks the handler; OpenPort comes first, because it records
// owner and log, the targets of later notices and traces. A packet travels by unique_ptr to
// SendPacket, through ExchangePacket, and back to its originator with the result. Closing or
// terminating quits the message loop, after which the callback set in the constructor posts
// UWM_THREAD_TERMINATED. Handlers already on this thread call Exchange and SetControllerBaud
// directly.
class CSerialThread::Worker : public QObject {
 public:
  explicit Worker(CSerialThread& t) : thread_(t) {}

  QPointer<QObject> owner;
  QPointer<QObject> log;

 protected:
  // The handlers return void, so the comma operator supplies the true that tells Qt the event was
  // consumed.
  bool event(QEvent* e) override {
    if (auto* m = AsMessage(e, UWM_SEND_PACKET)) return SendPacket(*m), true;
    if (auto* m = AsMessage(e, UWM_OPEN_PORT)) return OpenPort(*m), true;
    if (auto* m = AsMessage(e, UWM_REQUEST_DOWNLOAD)) return Download(*m), true;
    if (AsMessage(e, UWM_CLOSE_PORT)) return ClosePort(), true;
    if (AsMessage(e, UWM_REQUEST_TERMINATION)) return Terminate(), true;
    return QObject::event(e);
  }

 private:
  void OpenPort(MessageEvent& m) {
    owner = reinterpret_cast<QObject*>(m.lParam);
    log = owner;
    auto name = m.Take<std::string>();
    // These keep their success values unless Open fails, so the owner gets one UWM_PORT_OPEN for
    // either outcome.
    ErrorCode rc = kErrorSuccess;
    int err = 0;
    if (!thread_.port_.Open(name ? *name : std::string())) {
      rc = thread_.port_.LastError();
      err = thread_.port_.LastSystemError();
    }
    // WPARAM carries the errno, from which the window tells its user what went wrong.
    PostMessage(owner, UWM_PORT_OPEN, static_cast<WParam>(err), static_cast<LParam>(rc),
                Hand(std::move(name)));
  }

  void SendPacket(MessageEvent& m) {
    auto packet = m.Take<DevicePacket>();
    if (!packet) return;
    // Both are QPointers: a packet whose own log target is unset or already destroyed falls back
    // to the owner's log.
    QObject* target = packet->logTarget ? packet->logTarget.data() : log.data();
    ErrorCode rc = ExchangePacket(thread_.port_, *packet, thread_.run_, target);
    // The raw pointer is taken before the packet is moved into the message. The packet goes back
    // after a failed exchange too; without an originator it is freed on return.
    if (QObject* originator = packet->originator) {
      PostMessage(originator, UWM_PACKET_SENT, 0, static_cast<LParam>(rc), Hand(std::move(packet)));
    } else if (trace::Debug().traceDataPackets) {
      trace::Log<trace::TraceFormatData>(target, trace::StringId{kIdTraceNoOriginator},
                                         static_cast<int>(packet->Request().Serial()));
    }
  }

  void Download(MessageEvent& m) {
    auto request = m.Take<DownloadRequest>();
    if (thread_.download_) {
      thread_.download_(thread_, std::move(request));
    } else {
      HandleDownloadRequest(thread_, std::move(request));
    }
  }

  void ClosePort() {
    thread_.port_.Close(log);
    thread_.thread_->Quit();
  }

  // Unlike ClosePort, this also lowers run_, which ExchangePacket receives; no method raises it
  // again, so the object serves one run.
  void Terminate() {
    thread_.run_.store(false);
    trace::Log<trace::TraceFormatComment>(log, "Closing COM port %s", thread_.port_.Name().c_str());
    thread_.port_.Close(log);
    thread_.thread_->Quit();
  }

  CSerialThread& thread_;
};

CSerialThread::CSerialThread(double extraSeconds, DownloadHandler download)
    : extraSeconds_(extraSeconds), download_(std::move(download)) {
  auto worker = std::make_unique<Worker>(*this);
  // Ownership moves to WorkerThread on the next line, so the raw pointer must be taken first.
  worker_ = worker.get();
  thread_ = std::make_unique<WorkerThread>(std::move(worker), [this] {
    // The message loop has ended: report to the owner, if one was set.
    PostMessage(worker_->owner.data(), UWM_THREAD_TERMINATED, static_cast<WParam>(id_), 0);
  });
}

// The handlers use port_, run_ and download_ through their reference to this object, so the thread
// has to end while those members still exist.
CSerialThread::~CSerialThread() {
  thread_.reset();  // waits for the thread and frees undelivered requests
}

void CSerialThread::Start() {
  thread_->Start();
}
QObject* CSerialThread::Queue() const {
  return worker_;
}
bool CSerialThread::Wait(unsigned long ms) {
  return thread_->Wait(ms);
}
bool CSerialThread::IsRunning() const {
  return thread_->IsRunning();
}
// Null until the worker has handled UWM_OPEN_PORT, and again once the owner is destroyed.
QObject* CSerialThread::Owner() const {
  return worker_->owner.data();
}
QObject* CSerialThread::LogTarget() const {
  return worker_->log.data();
}

ErrorCode CSerialThread::Exchange(DevicePacket& packet) {
  return ExchangePacket(port_, packet, run_, LogTarget());
}

// The rate must not be zero, as BaudDivisor divides by it; 115200 gives 55296000 / 1843200 = 30.
ErrorCode CSerialThread::SetControllerBaud(std::uint32_t rate) {
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  port_.PurgeReceive();
  DevicePacket packet;
  BuildPacket(DeviceCommand::set_badrate, BaudDivisor(rate), 0, 0, nullptr, 0, NextSerial(), 0,
              rate, 0, extraSeconds_, packet);
  if (trace::Debug().traceDataPackets) {
    trace::Log<trace::TraceFormatData>(
        LogTarget(), trace::StringId{kIdTraceBaudRate}, static_cast<int>(packet.Request().Serial()),
        static_cast<int>(rate), static_cast<int>(packet.Request().P1()),
        static_cast<int>(packet.timeLimitMs));
  }
  // The exchange runs at the port's old rate. Only after it succeeds does the port follow; on
  // failure it stays where it was.
  if (ErrorCode rc = Exchange(packet); rc != kErrorSuccess) return rc;
  if (!port_.SetBaud(rate)) return port_.LastError();
  return kErrorSuccess;
}

void CSerialThread::PostOpenPort(const std::string& portName, QObject* owner) {
  PostMessage(worker_, UWM_OPEN_PORT, 0, reinterpret_cast<LParam>(owner),
              Hand(std::make_unique<std::string>(portName)));
}

void CSerialThread::PostPacket(std::unique_ptr<DevicePacket> packet) {
  PostMessage(worker_, UWM_SEND_PACKET, 0, 0, Hand(std::move(packet)));
}

void CSerialThread::PostTermination() {
  PostMessage(worker_, UWM_REQUEST_TERMINATION);
}
void CSerialThread::PostClosePort() {
  PostMessage(worker_, UWM_CLOSE_PORT);
}

}  // namespace ostrimo::device
