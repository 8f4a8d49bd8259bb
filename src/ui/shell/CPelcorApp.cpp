#include "ui/shell/CPelcorApp.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include "config/DebugSettings.h"
#include "data/SoundPlayer.h"
#include "data/ToneFrequency.h"
#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "trace/DebugSwitches.h"
#include "trace/TraceLog.h"
#include "ui/pages/PageStrings.h"
#include "ui/shell/CMainFrame.h"

namespace ostrimo::ui {

using namespace platform;

namespace {
// Idle requests walk every window of every sensor; with several sensors delivering chunks, one
// after each burst of messages would take most of the GUI thread. A tenth of a second is too
// short for anyone to see the Apply button lag.
constexpr int kIdleRequestMs = 100;
}  // namespace

CPelcorApp::CPelcorApp(DocTemplate docTemplate, QObject* parent)
    : QObject(parent),
      docTemplate_(std::move(docTemplate)),
      sound_(std::make_unique<data::SoundPlayer>()) {
  if (docTemplate_.strings.empty()) docTemplate_.strings = StringOrEmpty(kIdDocumentStrings);
  // The idle request runs before the trace delivery, which connects to the same signal later.
  if (auto* dispatcher = QAbstractEventDispatcher::instance(thread())) {
    connect(
        dispatcher, &QAbstractEventDispatcher::awake, this, [this] { busy_ = true; },
        Qt::DirectConnection);
    connect(
        dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { OnIdle(); },
        Qt::DirectConnection);
  }
  // The wake-up alone brings the next idle call, which makes the held request.
  idleHold_.setSingleShot(true);
  idleHold_.setTimerType(Qt::PreciseTimer);
  connect(&idleHold_, &QTimer::timeout, this, [] {});
}

CPelcorApp::~CPelcorApp() {
  trace::InstallQueue(nullptr);
  trace::SetFallbackReceiver(nullptr);
  delivery_.reset();
  mainFrame_.reset();  // sensor windows end their threads with their documents
  sound_.reset();
  queue_.reset();
}

bool CPelcorApp::InitInstance(const std::string& file) {
  // Before the first window loads its configuration, so that load is traced when asked for;
  // forces the extended graph features on.
  config::ReadDebugSwitches();
  mainFrame_ = std::make_unique<CMainFrame>(docTemplate_, sound_.get());
  // Until the queue exists, trace events are posted straight to the main frame.
  trace::SetFallbackReceiver(mainFrame_.get());
  if (!mainFrame_->NewSensorWindow(file)) return false;

  queue_ = std::make_unique<trace::TraceQueue>();
  trace::InstallQueue(queue_.get());
  delivery_ = std::make_unique<trace::TraceDelivery>(*queue_, [this](auto event) {
    auto origin = reinterpret_cast<LParam>(event->origin.data());
    MessageEvent m(UWM_LOG, 0, origin, Hand(std::move(event)));
    QCoreApplication::sendEvent(mainFrame_.get(), &m);
  });

  mainFrame_->show();
  // Set-up failures (no sound device) are told once to every sensor window's log.
  sound_->Setup(nullptr, data::kToneSampleRate, data::kToneFrames);
  BroadcastDeep(mainFrame_.get(), UWM_CONFIGURE_GRAPH_UI, trace::Debug().extendedGraph ? 1 : 0);
  return true;
}

void CPelcorApp::OnIdle() {
  if (!busy_ || !mainFrame_) return;
  if (sinceIdleRequest_.isValid() && sinceIdleRequest_.elapsed() < kIdleRequestMs) {
    if (!idleHold_.isActive())
      idleHold_.start(static_cast<int>(kIdleRequestMs - sinceIdleRequest_.elapsed()));
    return;
  }
  busy_ = false;
  idleHold_.stop();
  sinceIdleRequest_.start();
  ++idleRequests_;
  BroadcastDeep(mainFrame_.get(), UWM_ONIDLE_REQUEST);
}

}  // namespace ostrimo::ui
