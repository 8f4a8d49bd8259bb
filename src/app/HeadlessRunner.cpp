#include "app/HeadlessRunner.h"

#include "app/TextProgress.h"
#include "device/FirmwareDownload.h"
#include "device/PacketTrace.h"
#include "platform/MessageCatalogue.h"
#include "trace/TraceLog.h"

namespace ostrimo::app {

using namespace platform;
using namespace device;

HeadlessRunner::HeadlessRunner(HeadlessOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {}

HeadlessRunner::~HeadlessRunner() = default;

void HeadlessRunner::Start() {
  progress_ = new TextProgress(stderr, this);
  thread_ = std::make_unique<CSerialThread>(options_.packetTimeout);
  thread_->Start();
  trace::Log<trace::TraceComment>(this, "Opening COM port");
  thread_->PostOpenPort(options_.port, this);
}

void HeadlessRunner::SendNext() {
  auto packet = std::make_unique<DevicePacket>();
  BuildPacket(DeviceCommand::get_operating_status, 0, 0, 0, nullptr, 0, thread_->NextSerial(), 0,
              options_.baud, 0, thread_->ExtraSeconds(), *packet);
  packet->originator = this;
  packet->logTarget = this;
  TraceRequest(*packet, this);
  ++sent_;
  thread_->PostPacket(std::move(packet));
}

void HeadlessRunner::Shutdown(int exitCode) {
  exitCode_ = exitCode;
  if (thread_) thread_->PostTermination();
}

bool HeadlessRunner::event(QEvent* e) {
  if (auto* m = AsMessage(e, UWM_PORT_OPEN)) {
    auto name = m->Take<std::string>();
    const auto rc = static_cast<ErrorCode>(m->lParam);
    if (rc != kErrorSuccess) {
      trace::Log<trace::TraceFormatError>(this, "Unable to open communications port \"%s\"",
                                          name ? name->c_str() : "");
      trace::Log<trace::TraceFormatMessage>(this, rc);
      Shutdown(1);
      return true;
    }
    trace::Log<trace::TraceFormatComment>(this, "Sucessfully opened connection %s",
                                          name ? name->c_str() : "");
    auto request = std::make_unique<FirmwareDownloadRequest>();
    request->baudRate = options_.baud;
    request->extraSeconds = options_.packetTimeout;
    request->ownerView = this;
    request->progress = progress_;
    request->force = options_.forceDownload;
    if (!options_.firmware.empty()) request->firmware = options_.firmware;
    PostMessage(thread_->Queue(), UWM_REQUEST_DOWNLOAD, 0, 0,
                Hand(std::unique_ptr<DownloadRequest>(std::move(request))));
    return true;
  }
  if (auto* m = AsMessage(e, UWM_DOWNLOAD_COMPLETE)) {
    m->Take<DownloadRequest>();
    const auto rc = static_cast<ErrorCode>(m->lParam);
    // A controller that did not answer the reset may still run a usable image: go on.
    if (rc != kErrorSuccess && rc != kErrorTimeout) {
      trace::Log<trace::TraceFormatError>(this, "Firmware download failed (%d)", static_cast<int>(rc));
      Shutdown(1);
      return true;
    }
    SendNext();
    return true;
  }
  if (auto* m = AsMessage(e, UWM_PACKET_SENT)) {
    auto packet = m->Take<DevicePacket>();
    const auto rc = static_cast<ErrorCode>(m->lParam);
    if (packet) TraceReleased(*packet, this);
    if (rc != kErrorSuccess) {
      Shutdown(1);
    } else if (sent_ < options_.exchanges) {
      SendNext();
    } else {
      Shutdown(0);
    }
    return true;
  }
  if (AsMessage(e, UWM_THREAD_TERMINATED)) {
    trace::Log<trace::TraceComment>(this, "Communications thread terminated successfully");
    thread_->Wait(ULONG_MAX);
    emit Finished(exitCode_);
    return true;
  }
  return QObject::event(e);
}

}  // namespace ostrimo::app
