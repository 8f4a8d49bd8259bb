// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/InstrumentControl.h"

#include <QDateTime>

#include "config/FilamentProtection.h"
#include "data/PointsPerSweep.h"
#include "data/SweepProcessor.h"
#include "device/DeviceStrings.h"
#include "device/FirmwareDownload.h"
#include "device/ReplyHeader.h"
#include "device/SerialPort.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/CycleOutputs.h"
#include "instrument/GraphDisplay.h"
#include "instrument/InstrumentHost.h"
#include "instrument/InstrumentStrings.h"
#include "instrument/StatusDisplay.h"
#include "platform/Format.h"
#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "trace/DebugSwitches.h"
#include "trace/TraceLog.h"

namespace ostrimo::instrument {

using namespace device;
using namespace platform;
using trace::Log;
using trace::StringId;
using trace::TraceComment;
using trace::TraceFormatComment;
using trace::TraceFormatError;
using trace::TraceFormatMessage;

namespace {

// By filament state, and by start-up test state; 0: no line.
constexpr int kFilamentTraceIds[8] = {
    kIdFilamentOff,     kIdFilamentWaitingRough, kIdFilamentWaitingHigh,   kIdFilamentOn,
    kIdFilamentTripped, kIdFilamentAsleep,       kIdFilamentWaitingTarget, 0};
// Indexed by the two bits FilamentDisplay cuts out of the sleep word, so the index stays within 0
// to 3 and the four entries cover it without a bounds check.
constexpr int kTestTraceIds[4] = {kIdInitializing, kIdGroundingFailed, kIdGroundingPassed,
                                  kIdPiraniBelowRough};

}  // namespace

// sinks.configuration is dereferenced here and must not be null. The object keeps references to
// the document and the outputs, so both have to outlive it.
InstrumentControl::InstrumentControl(CPelcorDoc& doc, const InstrumentSinks& sinks,
                                     CycleOutputs& outputs, QObject* parent)
    : QObject(parent),
      doc_(doc),
      host_(sinks.host),
      source_(*sinks.configuration),
      notices_(sinks.notices),
      status_(sinks.status),
      graph_(sinks.graph),
      outputs_(outputs) {
  doc_.configuration.owner = this;
}

InstrumentControl::~InstrumentControl() = default;

// Shows filament state 0 with an empty sleep word before a reply has come, through the same path
// that replies use later.
void InstrumentControl::Setup() {
  FilamentDisplay(0, 0);
}

// ---- messages ----

bool InstrumentControl::event(QEvent* e) {
  // Take hands the posted object over to this handler, which owns it from then on. The result code
  // travels in lParam.
  if (auto* m = AsMessage(e, UWM_PACKET_SENT)) {
    OnPacketSent(m->Take<DevicePacket>(), static_cast<ErrorCode>(m->lParam));
    return true;
  }
  if (auto* m = AsMessage(e, UWM_PORT_OPEN)) {
    OnPortOpen(m->Take<std::string>(), static_cast<ErrorCode>(m->lParam),
               static_cast<int>(m->wParam));
    return true;
  }
  if (auto* m = AsMessage(e, UWM_DOWNLOAD_COMPLETE)) {
    auto request = m->Take<DownloadRequest>();
    // The flag has to be read from the request before reset() destroys it. A request of another
    // type gives a null cast and counts as false.
    const auto* firmware = dynamic_cast<const FirmwareDownloadRequest*>(request.get());
    const bool firmwareMayRun = firmware && firmware->resetUnanswered;
    request.reset();  // destroying it closes the progress window
    OnDownloadComplete(static_cast<ErrorCode>(m->lParam), firmwareMayRun);
    return true;
  }
  if (auto* m = AsMessage(e, UWM_THREAD_TERMINATED)) return OnThreadTerminated(m->wParam), true;
  if (AsMessage(e, UWM_RESTART_SCAN)) return RestartScan(), true;
  if (AsMessage(e, UWM_RESTART_COMMUNICATIONS)) return RestartCommunications(), true;
  if (AsMessage(e, UWM_FORCE_START_SCAN)) return ForceStartScan(), true;
  if (auto* m = AsMessage(e, UWM_NEW_CONFIGURATION)) return NewConfiguration(m->wParam != 0), true;
  // wParam is the address of the sender's int, and the answer is written through it. The sender
  // has to keep that int alive until this handler has run.
  if (auto* m = AsMessage(e, UWM_QUERY_SHUTDOWN)) {
    QueryShutdown(reinterpret_cast<int*>(m->wParam));
    return true;
  }
  // Posted by IsStopping. Nothing is left to do for it here; the close request itself comes from
  // OnThreadTerminated once the thread is gone.
  if (AsMessage(e, UWM_SHUTDOWN_OK)) return true;
  return QObject::event(e);
}

// ---- the measurement cycle ----

void InstrumentControl::OnPacketSent(std::unique_ptr<DevicePacket> packet, ErrorCode result) {
  // Replies drive the cycle: each handler issues the next request, so a handler that issues none
  // halts it. The round is operating parameters, start of sweep, chunks up to the last one,
  // operating status, then parameters again.
  if (!packet) return;
  const bool failed = result != kErrorSuccess;
  if (failed) {
    const FrameView r = packet->Request();
    Log<TraceFormatError>(this, StringId{kIdTraceReplyError}, static_cast<int>(r.Serial()),
                          static_cast<int>(r.Command()), CommandName(r.Command()));
    Log<TraceFormatMessage>(this, result);
  }
  doc_.ReplyArrived();
  status_.StepCommActivity();
  // The command is read before the packet is moved. Each branch takes ownership, so the packet
  // must not be touched after the switch.
  switch (static_cast<DeviceCommand>(packet->Request().Command())) {
    case DeviceCommand::load_operating_params:
      OnLoadOperatingParams(std::move(packet), failed);
      break;
    case DeviceCommand::start_sweep:
      OnStartSweep(std::move(packet), failed);
      break;
    case DeviceCommand::read_sweep_data:
      OnReadSweepData(std::move(packet), failed);
      break;
    case DeviceCommand::get_operating_status:
      OnOperatingStatus(std::move(packet), failed);
      break;
    case DeviceCommand::stop_sweep:
      OnStopSweep(std::move(packet), failed);
      break;
    default:
      CPelcorDoc::Release(std::move(packet), this);
      break;
  }
  // This runs after the handler, which sends nothing new on a failure or a stop, so the connection
  // is idle when it is restarted. Handlers return on a failure before they call IsStopping, so its
  // side effects happen here only once for a failed reply.
  if (deferredDownload_ || (failed && !IsStopping())) RestartCommunications();
}

void InstrumentControl::OnLoadOperatingParams(std::unique_ptr<DevicePacket> packet, bool failed) {
  // The status words are read from the reply, so they must be taken before Release gives the
  // packet away.
  if (!failed) TakeStatusWords(*packet);
  CPelcorDoc::Release(std::move(packet), this);
  // A forced download is over once its connection has sent the parameters; one requested while
  // this reply was on its way waits for the stop it asked for.
  if (deferredDownload_ && deferredDownloadStarted_) {
    // Cleared before the IsStopping test below, otherwise the stop set by ReinitializeDevice would
    // also halt the new connection's cycle. This happens for a failed reply too, which then leads
    // to an ordinary restart.
    deferredDownload_ = false;
    deferredDownloadStarted_ = false;
    stopRequested_ = false;
    emit ScanStateChanged();
  }
  if (failed || IsStopping()) return;
  // Each pending request costs one more round of parameters before a sweep starts. With two
  // pending, this reply leaves one and sends again, the next leaves none and sends again, and the
  // third starts the sweep.
  if (applyPending_ > 0) {
    ApplyOne();
    StartCycle(true);
  } else {
    doc_.StartSweep(this);
  }
}

void InstrumentControl::OnStartSweep(std::unique_ptr<DevicePacket> packet, bool failed) {
  // The outputs recognise a new sweep by a changed SweepStartTime, so it must be set before the
  // first chunk is handed out.
  doc_.SweepStartTime = QDateTime::currentMSecsSinceEpoch();
  doc_.ElapsedSeconds = 0;
  CPelcorDoc::Release(std::move(packet), this);
  if (failed || IsStopping()) return;
  // The sweep that has just begun would use outdated settings. It is stopped without reading a
  // chunk, and the reply to the stop starts the new cycle.
  if (applyPending_ > 0) {
    TraceApplyPending(2);
    doc_.StopSweep(this);
  } else {
    doc_.ReadFirstChunk(this);
  }
}

void InstrumentControl::OnReadSweepData(std::unique_ptr<DevicePacket> packet, bool failed) {
  // Nothing is converted from a failed reply. OnPacketSent restarts the connection afterwards, and
  // the sweep is not continued.
  if (failed) {
    CPelcorDoc::Release(std::move(packet), this);
    return;
  }
  // Chunk and header are taken while the packet is still here, because ReadNextChunk and Release
  // below take it away before the displays and outputs are served.
  const data::SweepChunk chunk = data::SweepReplyChunk(*packet);
  const ReplyHeader header = ReplyHeader::From(packet->Reply());
  const bool converted = data::ConvertSweepChunk(chunk, doc_.configuration, doc_.SampleArray, this);
  // The flags are tested directly instead of through IsStopping, which would also change the
  // activity display and post messages. The last chunk never takes this short way, as it has to
  // end the sweep.
  if (!stopRequested_ && !shutdownRequested_ && applyPending_ == 0 && !packet->lastChunk) {
    // The controller is asked for the next chunk as soon as this one is converted; the displays
    // and the outputs take their share while it answers.
    const std::uint32_t next = packet->continuation;
    // next was copied out beforehand, since reading packet->continuation in the same call could
    // happen after the move has emptied the pointer.
    doc_.ReadNextChunk(std::move(packet), next, this);
    TakeStatusWords(header);
    if (converted) HandOut(chunk);
    return;
  }
  TakeStatusWords(header);
  // A chunk that could not be converted is not handed out, yet its status words count and the
  // cycle goes on.
  if (converted) HandOut(chunk);
  if (IsStopping()) {
    if (stopRequested_) Log<TraceComment>(this, "Scan stopped");
    if (shutdownRequested_) Log<TraceComment>(this, "Shutdown in progress");
    outputs_.StreamSweepEnded();
    CPelcorDoc::Release(std::move(packet), this);
    outputs_.RecordingSweepEnded();
  } else if (applyPending_ > 0) {
    // The stream's sweep is not ended here; OnStopSweep does that when the reply to the stop
    // arrives.
    CPelcorDoc::Release(std::move(packet), this);
    TraceApplyPending(3);
    doc_.StopSweep(this);
  } else {  // the last chunk of the sweep
    outputs_.StreamSweepEnded();
    CPelcorDoc::Release(std::move(packet), this);
    outputs_.RecordingSweepEnded();
    // The reply to this request closes the round: OnOperatingStatus either starts the next cycle
    // or ends a single scan.
    doc_.GetOperatingStatus(this);
  }
}

void InstrumentControl::HandOut(const data::SweepChunk& chunk) {
  data::HandOutSweepChunk(chunk, doc_.configuration, doc_.SampleArray, outputs_);
}

void InstrumentControl::OnOperatingStatus(std::unique_ptr<DevicePacket> packet, bool failed) {
  if (!failed) {
    if (data::ApplyOperatingStatus(packet->reply.data() + offset::payload,
                                   packet->ReplyPayloadLength(), doc_.configuration, outputs_,
                                   this)) {
      status_.StatusRefreshed(doc_.configuration.outputs);
    }
    TakeStatusWords(*packet);
  }
  // Marked after a failed status reply as well, since the sweep's data ended before this request
  // was sent.
  outputs_.RecorderSweepBoundary();
  CPelcorDoc::Release(std::move(packet), this);
  if (failed || IsStopping()) return;
  // The single scan ends by raising the stop flag and sending nothing more. A failed reply has
  // returned above with oneScan_ still set, so the scan is made again after the restart and stops
  // then.
  if (oneScan_) {
    oneScan_ = false;
    StopScan();
  } else {
    // The parameters are sent before every sweep, but graphs and file header are kept while the
    // settings stay the same.
    StartCycle(false);
  }
}

void InstrumentControl::OnStopSweep(std::unique_ptr<DevicePacket> packet, bool failed) {
  CPelcorDoc::Release(std::move(packet), this);
  // Closes the stream's element for the sweep that was cut short, whether or not the stop
  // succeeded, so that the next sweep begins a new one.
  outputs_.StreamSweepEnded();
  if (failed || IsStopping()) return;
  // The pending count is only looked at here. The parameters reply that follows takes it down
  // through ApplyOne.
  StartCycle(applyPending_ > 0);
}

void InstrumentControl::StartCycle(bool fullRestart) {
  // A full restart is for changed settings or a new connection: the graphs are built anew and the
  // recorder is told to write its header again.
  if (fullRestart) {
    graph_.ResetGraphs();
    outputs_.RecorderHeaderNeeded();
  }
  // A sweep longer than the controller's sample counter must never reach it.
  if (!data::SweepSizeSupported(doc_.configuration, this)) {
    // Set directly rather than through StopScan, which would trace a stop by the user. Activity
    // goes to 0 at once because no reply is on its way that could do it. Resume clears the flag
    // and runs the checks again.
    stopRequested_ = true;
    emit ScanStateChanged();
    status_.SetCommActivity(0);
    ShowNoticeLater(
        Format("The sweep has %u points, more than the %u the controller can take. "
               "Reduce the mass range or the samples per amu.",
               data::PointsPerSweep(doc_.configuration), data::kMaxPointsPerSweep));
    return;
  }
  // Values that would overdrive the filament never reach it, whichever way they came (a file, a
  // page shown in red): the controller keeps the last values it was sent.
  if (const std::string why =
          config::FilamentProtectionProblem(doc_.configuration.operatingParameters);
      !why.empty()) {
    stopRequested_ = true;
    emit ScanStateChanged();
    status_.SetCommActivity(0);
    ShowNoticeLater("Operating parameters not sent: " + why +
                    ". The controller keeps the values it had. Correct the operating "
                    "parameters and apply them.");
    return;
  }
  // Reached only after both checks have passed. Calling this and EnsureStream at every cycle is
  // cheap, because unchanged recording settings do not renew the header and an unchanged stream
  // name returns early.
  outputs_.ConfigureRecorder(doc_.configuration);
  doc_.SendOperatingParameters(this);
  status_.SetCommActivity(2);
  outputs_.EnsureStream(doc_.configuration);
}

// The cycle runs inside the handlers of the replies: a message box opened there would hold the
// handler (and run a nested event loop) until the user answers, so it opens once they returned.
void InstrumentControl::ShowNoticeLater(const std::string& text) {
  // The text is captured by value, as the caller's string is gone when the queued call runs. Qt
  // drops the call if this object is destroyed first.
  QMetaObject::invokeMethod(
      this, [this, text] { notices_.ShowMessage(text); }, Qt::QueuedConnection);
}

// More than a query: when it returns true it has also set the activity display to 0, and during a
// shutdown it posts UWM_SHUTDOWN_OK and closes the stream. Call it only where a reply has been
// dealt with and no further request is meant to go out.
bool InstrumentControl::IsStopping() {
  if (!stopRequested_ && !shutdownRequested_) return false;
  status_.SetCommActivity(0);
  if (shutdownRequested_) {
    Log<TraceComment>(this, "Deferred shutdown may now be completed");
    PostMessage(this, UWM_SHUTDOWN_OK);
    outputs_.CloseStream();
  }
  return true;
}

void InstrumentControl::TraceApplyPending(int where) {
  if (trace::Debug().traceDataPackets) {
    Log<TraceFormatComment>(this, StringId{kIdApplyPending}, where, applyPending_);
  }
}

// ---- status words ----

void InstrumentControl::TakeStatusWords(const DevicePacket& packet) {
  TakeStatusWords(ReplyHeader::From(packet.Reply()));
}

// Takes the header by itself so that OnReadSweepData can call it after the packet has gone back
// for the next chunk. p3 serves as the sleep word and p2 as the degas word.
void InstrumentControl::TakeStatusWords(const ReplyHeader& h) {
  FilamentDisplay(h.FilamentState(), h.p3);
  DegasDisplay(h.p2);
  data::ApplyPiraniPressure(h.piraniTorr, doc_.configuration, outputs_);
  graph_.PressureHistoryReading({h.piraniTorr, h.totalWord, h.FilamentState()});
}

void InstrumentControl::FilamentDisplay(int filamentState, std::uint32_t sleepWord) {
  doc_.configuration.outputs.FilamentStatus = filamentState;
  // The start-up test state sits in bits 1 and 2. A sleep word of 5 (binary 101) gives (5 >> 1) &
  // 3 = 2, which traces kIdGroundingPassed.
  const int test = static_cast<int>((sleepWord >> 1) & 3u);
  if (test != testState_) {
    Log<TraceComment>(this, StringOrEmpty(kTestTraceIds[test]));
    testState_ = test;
  }
  // Replies repeat the same state many times over, so a line is traced only when it changes.
  if (filamentState != filamentState_) {
    // The mask keeps the index inside the eight entries: a state of 9 would be traced like state
    // 1. Entry 7 holds no id and gives an empty text.
    const int id = kFilamentTraceIds[filamentState & 7];
    Log<TraceComment>(this, id ? StringOrEmpty(id) : "");
    filamentState_ = filamentState;
  }
  status_.FilamentDisplay(filamentState, sleepWord);
}

void InstrumentControl::DegasDisplay(std::uint32_t degasWord) {
  // The seen flag makes the first word count as a change even if it equals the initial
  // lastDegasWord_; otherwise its identity would not be reported.
  const bool changed = !degasWordSeen_ || degasWord != lastDegasWord_;
  lastDegasWord_ = degasWord;
  degasWordSeen_ = true;
  // An otherwise empty header is filled with this one word to use ReplyHeader's own decoding of
  // it.
  ReplyHeader h;
  h.p2 = degasWord;
  doc_.configuration.outputs.DegasTimeLeft = static_cast<int>(h.DegasSecondsLeft());
  // The identity travels in the word while no degas runs; a repeated word changes nothing.
  if (changed && !h.DegasRunning()) notices_.ModelInfo(h.ModelInfo());
  status_.DegasDisplay(degasWord);
}

// ---- starting, restarting, stopping ----

void InstrumentControl::StartInstrument(bool forced) {
  const auto& com = doc_.configuration.communicationParameters;
  // Both refusals return before downloadBusy_ is set, so the user can correct the page and ask for
  // the download again.
  if (com.Port.empty()) {
    const char* text = "No serial port selected. Use communications setup page to select a port";
    Log<trace::TraceError>(this, text);
    notices_.ShowMessage(text);
    notices_.ShowCommunicationsPage();
    return;
  }
  if (com.Baud == 0) {
    const char* text =
        "A communication speed has not been selected. Use communications setup page to select the "
        "desired download speed";
    Log<trace::TraceError>(this, text);
    notices_.ShowMessage(text);
    notices_.ShowCommunicationsPage();
    return;
  }
  auto request = std::make_unique<FirmwareDownloadRequest>();
  request->baudRate = static_cast<std::uint32_t>(com.Baud);
  request->extraSeconds = com.PacketTimeout;
  request->force = forced;
  request->ownerView = this;
  // With no firmware set, the request keeps its own default.
  if (!firmware_.empty()) request->firmware = firmware_;
  if (forced) {
    Log<TraceComment>(this, "Explicit request to force download; firmware version test bypassed");
  }
  request->progress = host_.CreateProgressWindow();
  // Opening the port answers later with UWM_PORT_OPEN, so the request waits in download_ until
  // OnPortOpen passes it on. downloadBusy_ makes ReinitializeDevice ignore further commands
  // meanwhile.
  download_ = std::move(request);
  downloadBusy_ = true;
  notices_.SetBusy(true);
  portOpenFailed_ = false;
  notices_.ConnectionState(ConnectionPhase::Connecting, "Connecting to " + com.Port);
  doc_.OpenConnection(com.Port, this);
}

void InstrumentControl::OnPortOpen(std::unique_ptr<std::string> name, ErrorCode rc, int err) {
  const std::string port = name ? *name : std::string();
  connectingPort_ = port;
  // Remembered so that OnDownloadComplete does not replace the precise reason shown below with a
  // general message about a silent controller.
  portOpenFailed_ = rc != kErrorSuccess;
  if (rc == kErrorSuccess) {
    Log<TraceFormatComment>(this, "Sucessfully opened connection %s", port.c_str());
    // download_ is empty from here on; the request comes back with UWM_DOWNLOAD_COMPLETE.
    doc_.RequestDownload(std::move(download_), this);
    notices_.SetCommunicationsError("");
    notices_.ConnectionState(ConnectionPhase::Connecting,
                             "Connecting to " + port + ": checking the controller's firmware");
    return;
  }
  const std::string opened = Format("Unable to open communications port \"%s\"", port.c_str());
  // Access denied on a serial port is most often a user outside the dialout group; the error
  // box on the communications page says so too, since that is where the user fixes the port.
  constexpr const char* kAccessAdvice =
      "The serial port is in use by another program, or this user may not open it: "
      "serial ports need membership of the dialout group";
  const std::string problem = device::SerialPort::OpenProblem(port, rc, err);
  notices_.SetCommunicationsError(problem + "\n" + opened);
  notices_.ConnectionState(ConnectionPhase::NotConnected, "Not connected: " + problem);
  Log<trace::TraceError>(this, opened);
  Log<TraceFormatMessage>(this, rc);
  if (rc == kErrorAccessDenied) Log<TraceComment>(this, kAccessAdvice);
  // A port that did not open ends by the same message as a download, so that event() destroys the
  // request with its progress window and OnDownloadComplete reports the result in one place.
  PostMessage(this, UWM_DOWNLOAD_COMPLETE, 0, static_cast<LParam>(rc), Hand(std::move(download_)));
  downloadBusy_ = false;
  notices_.SetBusy(false);
}

// The window's connection line after the firmware check of a port that opened.
void InstrumentControl::ReportConnection(ErrorCode rc, bool measuring) {
  const std::string& port = connectingPort_;
  if (rc == kErrorSuccess) {
    notices_.ConnectionState(ConnectionPhase::Connected, "Connected to " + port + ", firmware OK");
  } else if (measuring) {
    // An error code together with measuring occurs only for a timeout whose reset went unanswered.
    notices_.ConnectionState(ConnectionPhase::Connected,
                             "Connected to " + port + " (the controller did not answer its reset)");
  } else if (rc == kErrorTimeout) {
    notices_.ConnectionState(ConnectionPhase::NotConnected,
                             "Not connected: the controller on " + port + " stopped answering");
  } else {
    notices_.ConnectionState(ConnectionPhase::NotConnected,
                             "Not connected: no controller answers on " + port + " (" +
                                 trace::ErrorMessageText(rc) + ")");
  }
}

void InstrumentControl::OnDownloadComplete(ErrorCode rc, bool firmwareMayRun) {
  download_.reset();
  downloadBusy_ = false;
  notices_.SetBusy(false);
  lastDownloadResult_ = rc;
  if (rc != kErrorSuccess) {
    Log<trace::TraceError>(
        this,
        "Device is not responding. Check connections and power supply and try an "
        "explicit " +
            std::string(kReinitializeMenuPath));
    Log<TraceFormatMessage>(this, rc);
  }
  // A controller that did not answer the reset may still run its firmware. One that went
  // silent later sits in its boot loader or holds a partly written image: no cycle against it.
  const bool measuring = rc == kErrorSuccess || (rc == kErrorTimeout && firmwareMayRun);
  // Success starts a cycle, and so does a timeout with the reset unanswered. A timeout later in
  // the download gives the notice below, and other errors leave the instrument idle.
  if (measuring) {
    StartCycle(true);
  } else if (rc == kErrorTimeout) {
    Log<trace::TraceError>(this,
                           "The controller stopped answering while it took its firmware; "
                           "measuring does not start");
    ShowNoticeLater(
        "The controller holds no complete firmware and cannot measure. Download it "
        "again with " +
        std::string(kReinitializeMenuPath) + ".");
  }
  if (!portOpenFailed_) ReportConnection(rc, measuring);
  notices_.ConnectionResult(rc, measuring);
}

// Replaces the document's configuration with the one the source reports now, so edits made
// directly in the document last only if the source knows them too.
void InstrumentControl::GatherIntoDocument() {
  config::SensorConfiguration gathered;
  source_.RunningConfiguration(gathered);
  // The configuration as gathered now: data file headers carry this moment.
  gathered.configurationParameters.TimeStamp = config::SystemTime::LocalNow();
  doc_.ApplyConfiguration(gathered);
}

void InstrumentControl::RestartCommunications() {
  // Only the first half of a restart: the old thread is asked to end, and OnThreadTerminated opens
  // the new connection when its notice arrives. The flag tells that handler to do so.
  restartRequested_ = true;
  status_.RefreshPressureDisplay();
  GatherIntoDocument();
  outputs_.EnsureStream(doc_.configuration);
  doc_.RequestTermination(this);
}

void InstrumentControl::OnThreadTerminated(std::uint64_t noticeId) {
  // A late notice of an earlier connection must not end the one that replaced it.
  if (!doc_.ForgetThread(noticeId)) return;
  Log<TraceComment>(this, "Communications thread terminated successfully");
  if (newConfigurationPending_) {
    // Cleared before the call, because ApplyNewConfiguration asks for another restart. The notice
    // of that one must reach the restart branch below instead of applying the configuration again.
    newConfigurationPending_ = false;
    ApplyNewConfiguration();
    return;
  }
  if (!shutdownRequested_ && restartRequested_) {
    Log<TraceComment>(this, "Communication thread is restarting");
    const bool forced = deferredDownload_ || forceOnRestart_;
    // Marks that the forced download now belongs to the new connection. OnLoadOperatingParams
    // lifts the stop only when this is set, so a reply from the old connection cannot do it.
    deferredDownloadStarted_ = deferredDownload_;
    forceOnRestart_ = false;
    StartInstrument(forced);
    GatherIntoDocument();
  }
  restartRequested_ = false;
  // The window was held open for its thread; now that the thread has ended, it is asked to close
  // again.
  if (shutdownRequested_) notices_.PostCloseRequest();
}

void InstrumentControl::ApplyNewConfiguration() {
  // Stream and recording are ended while the document still holds the old configuration, so that
  // no sweep continues under the new one.
  outputs_.CloseStream();
  outputs_.RecordingSweepEnded();
  config::SensorConfiguration gathered;
  source_.RunningConfiguration(gathered);
  status_.RefreshPressureDisplay();
  doc_.ApplyConfiguration(gathered);
  // The old samples belong to the previous sweep layout and are cleared before the graphs are
  // rebuilt.
  doc_.SampleArray.Zero();
  graph_.ResetGraphs();
  RestartCommunications();
  notices_.RefreshControls();
}

void InstrumentControl::ApplyOne() {
  // A whole new configuration needs a new connection, so it goes through the end of the thread.
  // The count is left as it is, and a parameters reply after the flag is cleared takes it down.
  if (newConfigurationPending_) {
    RestartCommunications();
    return;
  }
  GatherIntoDocument();
  TraceApplyPending(1);
  --applyPending_;
}

// ---- commands and requests ----

void InstrumentControl::NewConfiguration(bool available) {
  if (!available) {
    notices_.ShowNoConfiguration();
    return;
  }
  // The first configuration is applied at once; later ones wait for the running cycle. During a
  // sweep the count goes from 0 to 1, the next chunk's reply stops the sweep, and the parameters
  // reply after that restarts the connection through ApplyOne.
  if (configurationApplied_) {
    ++applyPending_;
    Log<TraceFormatComment>(this, "New configuration request accepted (%d)", applyPending_);
    newConfigurationPending_ = true;
    return;
  }
  ApplyNewConfiguration();
  configurationApplied_ = true;
}

void InstrumentControl::RestartScan() {
  // Nothing is sent from here. The count is noticed by the reply handlers, which break off the
  // sweep and gather the settings anew.
  ++applyPending_;
  Log<TraceFormatComment>(this, "Scan restarted (%d)", applyPending_);
}

void InstrumentControl::PlotChanged() {
  ++applyPending_;
  Log<TraceFormatComment>(this, "Restarting communications (%d)", applyPending_);
}

void InstrumentControl::ForceStartScan() {
  StartCycle(true);
}

void InstrumentControl::StopScan() {
  if (stopRequested_) return;
  // Only a flag: the request under way is still answered, and its handler then stops through
  // IsStopping, which takes the activity from 1 to 0.
  stopRequested_ = true;
  emit ScanStateChanged();
  Log<TraceComment>(this, "User requested scan STOP");
  status_.SetCommActivity(1);
}

void InstrumentControl::Resume() {
  // Has to be cleared before StartCycle, or the reply to the parameters would stop the cycle
  // again. StartCycle may set it once more if it refuses the settings.
  stopRequested_ = false;
  emit ScanStateChanged();
  Log<TraceComment>(this, "User requested scan RESUME");
  status_.SetCommActivity(1);
  StartCycle(true);
}

void InstrumentControl::StartScan() {
  oneScan_ = false;
  emit ScanStateChanged();
  if (stopRequested_) Resume();
}

void InstrumentControl::OneScanCommand() {
  // A sweep already running becomes the single scan and is the last one; a stopped instrument is
  // started for one.
  oneScan_ = true;
  emit ScanStateChanged();
  if (stopRequested_) Resume();
}

void InstrumentControl::ReinitializeDevice() {
  if (downloadBusy_) return;
  // With the cycle stopped, or nothing under way (no connection, a failed one, a halted cycle),
  // no reply will come to carry a deferred request: start now.
  if (stopRequested_ || !doc_.RequestInFlight()) {
    // End the old connection first, so that the new one does not find the port held by it.
    Log<TraceComment>(this, "User requested download; can start immediately");
    // Used up by OnThreadTerminated, which forces the download on the connection it opens next.
    forceOnRestart_ = true;
    RestartCommunications();
    return;
  }
  stopRequested_ = true;
  emit ScanStateChanged();
  // Whichever reply comes next finds the stop and sends nothing more, and OnPacketSent then
  // restarts the connection because of this flag.
  deferredDownload_ = true;
  Log<TraceComment>(this, "User requested download; waiting for active communications to stop");
}

void InstrumentControl::StartDegas() {
  // Only starting a degas asks for confirmation. While time is left the command ends the running
  // one, and that needs no question.
  if (doc_.configuration.outputs.DegasTimeLeft == 0 && !host_.ConfirmDegas()) return;
  doc_.ToggleDegas();
  // Counts as a settings change, so the toggled value goes out with the next parameters instead of
  // waiting for the sweep to finish.
  ++applyPending_;
  Log<TraceFormatComment>(this, "Restarting communications (%d)", applyPending_);
}

void InstrumentControl::ExtendSleep() {
  doc_.ToggleSleepExtension();
}

int InstrumentControl::MergeShutdownAnswer(int current, int answer) {
  // Combines the answers of several windows: 3 gives way to anything, 0 refuses and stays, and 2
  // (a thread still has to end) is not lowered to 1. Starting from 3, the answers 1, 2, 1 give 1,
  // 2, 2, and a later 0 makes it 0.
  if (answer != current &&
      (current == 3 || (current != 0 && (answer == 0 || current != 2 || answer != 1)))) {
    return answer;
  }
  return current;
}

void InstrumentControl::QueryShutdown(int* answer) {
  if (!answer) return;
  // The user has answered for this window already; it only waits for its thread to end.
  if (shutdownRequested_) {
    *answer = MergeShutdownAnswer(*answer, doc_.HasThread() ? 2 : 1);
    return;
  }
  GatherIntoDocument();
  // A reference into the document's configuration, so the file name read at the end is the one
  // gathered after the save.
  auto& identity = doc_.configuration.configurationParameters;
  if (host_.AnyPageModified()) {
    // 0 keeps the window open and 1 saves first; another choice closes without saving.
    const int choice = host_.AskSaveModified(identity.Caption);
    if (choice == 0) {
      *answer = MergeShutdownAnswer(*answer, 0);
      return;
    }
    if (choice == 1) {
      // The pages save to their own file name; an unnamed configuration is named by the user in
      // the save dialog, and cancelling it keeps the window open.
      if (!host_.RequestSave()) {
        notices_.ShowMessage("Save operation failed. See log for explanation");
        *answer = MergeShutdownAnswer(*answer, 0);
        return;
      }
      // The name the save used is the one the next start loads.
      GatherIntoDocument();
    }
  }
  *answer = MergeShutdownAnswer(*answer, doc_.RequestTermination(this));
  // From here on replies send nothing further, and the end of the thread leads to a close request.
  // The query that follows it takes the short branch above and answers 1 once no thread is left.
  shutdownRequested_ = true;
  stopRequested_ = true;
  emit ScanStateChanged();
  if (!identity.Filename.empty()) notices_.StoreLastFileName(identity.Filename);
}

}  // namespace ostrimo::instrument
