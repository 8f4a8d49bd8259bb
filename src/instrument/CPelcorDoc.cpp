// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/CPelcorDoc.h"

#include <QDateTime>

#include "data/PointsPerSweep.h"
#include "device/FirmwareDownload.h"
#include "device/PacketTrace.h"
#include "platform/MessageCatalogue.h"
#include "trace/DebugSwitches.h"
#include "trace/TraceLog.h"

namespace ostrimo::instrument {

using namespace device;
using namespace platform;

// Turns the document's configuration and toggle words into request packets and hands them to a
// communications thread that it opens, replaces and closes. The senders first check that a thread
// exists, because NewRequest takes the packet's serial number from it. Controller requests raise
// the in-flight count when they are posted, and opening or forgetting a connection sets it back to
// zero. Threads carry rising ids, by which ForgetThread tells the current connection's end from
// that of a replaced one.
CPelcorDoc::CPelcorDoc(QObject* parent) : QObject(parent) {}

CPelcorDoc::~CPelcorDoc() {
  // Closing the document waits for its communications to end.
  EndCommunications();
}

void CPelcorDoc::EndCommunications() {
  // Joins the current thread, then drops those OpenConnection set aside. A second call finds
  // neither and does nothing, so the destructor may follow an explicit call.
  CloseConnection(nullptr);
  ending_.clear();
}

bool CPelcorDoc::OpenConnection(const std::string& portName, QObject* view) {
  // A thread still held moves to ending_ instead of being waited for, so opening does not block on
  // it; ForgetThread drops it once it has stopped running.
  if (thread_) ending_.push_back(std::move(thread_));
  thread_ = std::make_unique<CSerialThread>(configuration.communicationParameters.PacketTimeout);
  thread_->SetId(++lastThreadId_);
  inFlight_ = 0;
  thread_->Start();
  trace::Log<trace::TraceComment>(view, "Opening COM port");
  thread_->PostOpenPort(portName, view);
  // True means only that the opening was requested: the port is opened through a message to the
  // thread, and its outcome is not known here.
  return true;
}

void CPelcorDoc::RequestDownload(std::unique_ptr<DownloadRequest> request, QObject* view) {
  if (!thread_) return;
  trace::Log<trace::TraceComment>(view, "Requesting download");
  // Ownership goes with the message. This request is not counted in inFlight_, and without a
  // thread it is freed on return.
  PostMessage(thread_->Queue(), UWM_REQUEST_DOWNLOAD, 0, 0, Hand(std::move(request)));
}

std::unique_ptr<DevicePacket> CPelcorDoc::NewRequest(DeviceCommand command, std::uint32_t p1,
                                                     std::uint32_t p2, std::uint32_t p3,
                                                     const std::uint8_t* payload,
                                                     std::uint32_t payloadLength, double sweepRate,
                                                     std::uint32_t count, QObject* view) {
  const auto& com = configuration.communicationParameters;
  auto packet = std::make_unique<DevicePacket>();
  // Requires a live thread: NextSerial is called on it unchecked.
  BuildPacket(command, p1, p2, p3, payload, payloadLength, thread_->NextSerial(), sweepRate,
              static_cast<std::uint32_t>(com.Baud), count, com.PacketTimeout, *packet);
  packet->originator = view;
  packet->logTarget = view;
  return packet;
}

void CPelcorDoc::Post(std::unique_ptr<DevicePacket> packet) {
  // Traced before the move, after which the packet no longer belongs to this method.
  TraceRequest(*packet, packet->logTarget.data());
  ++inFlight_;
  thread_->PostPacket(std::move(packet));
}

void CPelcorDoc::SendOperatingParameters(QObject* view) {
  if (!thread_) return;
  parameterBlock.Build(configuration);
  const std::uint32_t points = data::PointsPerSweep(configuration);
  // Set after Build and before Encode, so that the bytes sent carry the current point count and
  // degas word.
  parameterBlock.samples = static_cast<std::uint16_t>(points);
  parameterBlock.degasToggle = degasToggle_;
  // Compares the low 16 bits, the width in which the count is sent; an unchanged length leaves the
  // array as it is.
  if (SampleArray.Size() != (points & 0xFFFFu)) SampleArray.ResizeForSweep(points);
  const auto bytes = parameterBlock.Encode();
  auto packet = NewRequest(DeviceCommand::load_operating_params, 0, 0, sleepToggle_, bytes.data(),
                           static_cast<std::uint32_t>(bytes.size()), 0, 0, view);
  TraceRequest(*packet, view);
  if (trace::Debug().traceDataPackets) TraceDump(parameterBlock, view);
  ++inFlight_;
  thread_->PostPacket(std::move(packet));
}

void CPelcorDoc::StartSweep(QObject* view) {
  if (!thread_) return;
  Post(NewRequest(DeviceCommand::start_sweep, 0, 0, sleepToggle_, nullptr, 0, 0, 0, view));
}

void CPelcorDoc::BuildChunk(DevicePacket& packet, std::uint32_t start, QObject* view) {
  // Planned afresh for each chunk, so a configuration changed during a sweep affects the size of
  // the chunks still to be fetched.
  const ChunkPlan plan = PlanChunks(configuration);
  const ChunkRequest chunk = NextChunk(start, plan.size, data::PointsPerSweep(configuration));
  auto fresh = NewRequest(DeviceCommand::read_sweep_data, chunk.start, chunk.count, sleepToggle_,
                          nullptr, 0, plan.sweepRate, chunk.count, view);
  // Overwrites the whole packet, so a reused request gets a new serial number, and the
  // continuation fields must be set after this copy.
  packet = *fresh;
  packet.continuation = chunk.continuation;
  packet.lastChunk = chunk.last;
}

bool CPelcorDoc::ReadFirstChunk(QObject* view) {
  // BuildChunk does not look at send, so it is checked here; a plan with send false has size 0 and
  // would request no samples.
  if (!thread_ || !PlanChunks(configuration).send) return false;
  auto packet = std::make_unique<DevicePacket>();
  BuildChunk(*packet, 0, view);
  Post(std::move(packet));
  return true;
}

void CPelcorDoc::ReadNextChunk(std::unique_ptr<DevicePacket> request, std::uint32_t start,
                               QObject* view) {
  if (!thread_) return;
  BuildChunk(*request, start, view);
  Post(std::move(request));
}

void CPelcorDoc::StopSweep(QObject* view) {
  if (!thread_) return;
  Post(NewRequest(DeviceCommand::stop_sweep, 0, 0, 0, nullptr, 0, 0, 0, view));
}

void CPelcorDoc::GetOperatingStatus(QObject* view) {
  if (!thread_) return;
  Post(NewRequest(DeviceCommand::get_operating_status, 0, 0, sleepToggle_, nullptr, 0, 0, 0, view));
}

int CPelcorDoc::RequestTermination(QObject* view) {
  if (!thread_) {
    PostMessage(view, UWM_THREAD_TERMINATED);
    return 1;
  }
  trace::Log<trace::TraceComment>(view, "Requesting termination of thread (document request)");
  // The thread stays in thread_ until ForgetThread takes its notice, so HasThread remains true
  // until then.
  thread_->PostTermination();
  return 2;
}

void CPelcorDoc::CloseConnection(QObject* view) {
  if (!thread_) return;
  trace::Log<trace::TraceComment>(view, "Requested thread to close COM port");
  thread_->PostClosePort();
  // Moved out first, so HasThread is already false while this call blocks until the thread ends.
  auto thread = std::move(thread_);
  thread->Wait(ULONG_MAX);
}

bool CPelcorDoc::ForgetThread(std::uint64_t noticeId) {
  const std::uint64_t current = thread_ ? thread_->Id() : 0;
  // Ended threads can go now (their objects wait for nothing).
  std::erase_if(ending_, [](const auto& t) { return !t->IsRunning(); });
  // If thread 2 has replaced thread 1, a notice with id 1 stops here and leaves thread 2 and its
  // count alone.
  if (noticeId != current) return false;
  // Requests still queued with the ended thread were freed with it, never answered.
  thread_.reset();
  inFlight_ = 0;
  return true;
}

void CPelcorDoc::ApplyConfiguration(const config::SensorConfiguration& c) {
  QObject* owner = configuration.owner;
  // What the controller's reply headers last said outlives the pages' gather, which has no
  // field for it: a configuration file's stale degas time must not pass for a running degas
  // (a click on Start Degas would then start one without asking), and the readouts must not go
  // blank until the end of the next sweep.
  const config::Outputs reported = configuration.outputs;
  // Replaces everything, including owner and outputs, which is why both were copied beforehand.
  configuration = c;
  configuration.owner = owner;
  auto& o = configuration.outputs;
  o.FilamentStatus = reported.FilamentStatus;
  o.DegasTimeLeft = reported.DegasTimeLeft;
  o.PiraniPressureTorr = reported.PiraniPressureTorr;
  o.TotalPressureText = reported.TotalPressureText;
  o.PiraniPressureText = reported.PiraniPressureText;
}

void CPelcorDoc::Release(std::unique_ptr<DevicePacket> request, QObject* view) {
  // The request is taken by value, so it is freed on return whether or not it is traced; null is
  // accepted.
  if (request) TraceReleased(*request, view);
}

}  // namespace ostrimo::instrument
