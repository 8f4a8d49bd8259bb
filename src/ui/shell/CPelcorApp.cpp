// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/CPelcorApp.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <vector>

#include "config/DebugSettings.h"
#include "data/SoundPlayer.h"
#include "data/ToneFrequency.h"
#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "trace/DebugSwitches.h"
#include "trace/TraceLog.h"
#include "ui/pages/PageStrings.h"
#include "ui/shell/AboutDialog.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CMainFrame.h"

namespace ostrimo::ui {

using namespace platform;

namespace {
// Each idle request has every sensor view ask all its pages for their validity; with several
// sensors delivering chunks, one after each burst of messages would take most of the GUI thread.
// The Apply buttons follow at the pace of the main frame's command states.
constexpr int kIdleRequestMs = 250;
}  // namespace

CPelcorApp::CPelcorApp(DocTemplate docTemplate, QObject* parent)
    : QObject(parent),
      docTemplate_(std::move(docTemplate)),
      sound_(std::make_unique<data::SoundPlayer>()) {
  if (docTemplate_.strings.empty()) docTemplate_.strings = StringOrEmpty(kIdDocumentStrings);
  // Every window's title bar, the sensor windows' too, shows the program's picture.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    QGuiApplication::setWindowIcon(ProgramIcon());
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
  // The sensor views are the windows that act on the request (each asks its pages whether Apply
  // may be enabled); walking every object below the main frame to find them cost more than the
  // answers.
  std::vector<QPointer<QWidget>> views;
  for (CChildFrame* frame : mainFrame_->ChildFrames()) views.emplace_back(frame->View());
  for (const auto& view : views) {
    if (view) SendMessage(view, UWM_ONIDLE_REQUEST);
  }
}

}  // namespace ostrimo::ui
