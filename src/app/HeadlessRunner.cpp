// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HeadlessRunner.h"

#include <QCoreApplication>
#include <cstdio>

#include "app/CompositionOutput.h"
#include "app/ConsoleLog.h"
#include "app/TextProgress.h"
#include "config/FilamentProtection.h"
#include "data/PointsPerSweep.h"
#include "data/ScanMode.h"
#include "data/SoundPlayer.h"
#include "data/ToneFrequency.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/InstrumentControl.h"
#include "instrument/SensorSession.h"
#include "platform/Format.h"
#include "platform/SystemError.h"
#include "platform/WholeNumber.h"

namespace ostrimo::app {

using platform::Format;

namespace {

// Why a configuration makes sweeps without a single point, which no controller completes;
// empty when it makes points.
std::string NoPointsReason(const config::SensorConfiguration& c) {
  if (data::PointsPerSweep(c) != 0) return {};
  if (data::IsMassTableMode(c.operatingParameters.Selections.ModeCode)) {
    if (c.massTableParameters.EnabledCount() == 0)
      return "the mass table has no enabled row, and the mode measures the mass table";
    return "the mass table's passes have no samples (Samples is 0)";
  }
  return "the sweep has no points (see the mass range and the samples per amu)";
}

}  // namespace

HeadlessRunner::HeadlessRunner(HeadlessOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), sound_(std::make_unique<data::SoundPlayer>()) {
  // The simulated controller answers at once: a headless run is not paced.
  instrument::SessionOptions session{options_.port, false};
  if (options_.simulate) session.port = instrument::kSimulatorPort;
  session.publish = options_.publish;
  if (!session.publish) {
    // Without --mqtt the user's own settings apply when publishing is switched on there.
    publish::PublishSettings stored = publish::LoadPublishSettings();
    if (publish::PublishingOn(stored)) session.publish = std::move(stored);
  }
  instrument::GraphDisplay* graphs = &noGraphs_;
  if (!options_.composition.empty()) {
    composition_ = std::make_unique<CompositionOutput>(
        options_.composition, [this]() -> const config::SensorConfiguration& {
          return session_->Document().configuration;
        });
    graphs = composition_.get();
  }
  session_ = std::make_unique<instrument::SensorSession>(
      std::make_unique<instrument::CPelcorDoc>(),
      instrument::InstrumentSinks{*this, *this, printer_, *graphs}, sound_.get(),
      std::move(session));
  deadline_.setSingleShot(true);
  connect(&deadline_, &QTimer::timeout, this, [this] { Shutdown(0); });
}

HeadlessRunner::~HeadlessRunner() {
  session_.reset();  // before the sound player it plays on and the graphs it draws on
}

instrument::InstrumentControl& HeadlessRunner::Control() {
  return session_->Control();
}

bool HeadlessRunner::Load(std::string* error) {
  if (options_.simulate && !session_->StartSimulator(error)) {
    *error = "cannot start the simulated controller: " + *error;
    return false;
  }
  if (!session_->LoadConfiguration(options_.configFile, error)) return false;
  if (composition_ && !composition_->Open(error)) return false;
  if (const std::string why = NoPointsReason(session_->Loaded()); !why.empty()) {
    *error = Format("no sweep can come: %s", why.c_str());
    return false;
  }
  // Values that would overdrive the filament are refused before anything is sent.
  const std::string unsafe =
      config::FilamentProtectionProblem(session_->Loaded().operatingParameters);
  if (unsafe.empty()) return true;
  *error = options_.configFile + ": " + unsafe + "; nothing was sent to the controller";
  return false;
}

void HeadlessRunner::Start() {
  progress_ = new TextProgress(stderr, this);
  sound_->Setup(nullptr, data::kToneSampleRate, data::kToneFrames);
  auto& control = Control();
  session_->SetFirmware(options_.firmware);
  control.Setup();
  if (options_.forceDownload) control.ForceNextDownload();
  if (options_.seconds > 0)
    deadline_.start(platform::TruncateClamped<int>(options_.seconds * 1000));
  control.NewConfiguration(true);
}

void HeadlessRunner::ShowMessage(const std::string& text) {
  PrintLine(stderr, Priority::Error, Format("ostrimo: %s", text.c_str()), true);
  // The control stops its cycle by itself only when it cannot go on with this configuration
  // (a sweep too long for the controller): no window can change it here.
  if (Control().StopRequested()) GiveUp();
}

void HeadlessRunner::ShowCommunicationsPage() {
  // The start was refused for the link settings of the configuration.
  GiveUp();
}

void HeadlessRunner::GiveUp() {
  if (shuttingDown_ || givingUp_) return;
  givingUp_ = true;
  PrintLine(stderr, Priority::Error,
            "ostrimo: no sweep can come with this configuration; the run ends", true);
  // Out of the control's call that told us, which is still under way.
  QMetaObject::invokeMethod(
      this, [this] { Shutdown(1); }, Qt::QueuedConnection);
}

void HeadlessRunner::SweepPrinter::StatusRefreshed(const config::Outputs& outputs) {
  const long sweeps = ++runner_.sweeps_;
  // The documented result line: no time stamp, which scripts would have to cut off.
  PrintLine(stdout, Priority::Info,
            Format("Sweep %ld: total pressure %s, Pirani %s, filament state %d", sweeps,
                   outputs.TotalPressureText.c_str(), outputs.PiraniPressureText.c_str(),
                   outputs.FilamentStatus),
            false);
  if (runner_.options_.sweeps > 0 && sweeps >= runner_.options_.sweeps) runner_.Shutdown(0);
}

QObject* HeadlessRunner::CreateProgressWindow() {
  return progress_;
}

void HeadlessRunner::ConnectionResult(unsigned rc, bool measuring) {
  if (measuring) return;
  // A firmware file that is no image ends the run with a status of its own: nothing was sent.
  if (rc == platform::kErrorInvalidImage) {
    Shutdown(kExitFirmwareRefused);
    return;
  }
  if (rc == platform::kErrorTimeout) {
    PrintLine(stderr, Priority::Warning,
              "ostrimo: run again with --force-download to download the firmware", true);
  }
  Shutdown(1);
}

void HeadlessRunner::Shutdown(int exitCode) {
  if (shuttingDown_) return;
  shuttingDown_ = true;
  exitCode_ = exitCode;
  deadline_.stop();
  Close();
}

bool HeadlessRunner::StopSignal() {
  if (shuttingDown_) return true;
  Shutdown(0);
  // The communications thread ends after the exchange in hand, which can take seconds with a
  // silent controller.
  if (!finished_) {
    std::fprintf(stderr,
                 "ostrimo: closing the connection; a second signal stops without waiting\n");
  }
  return false;
}

void HeadlessRunner::PostCloseRequest() {
  QMetaObject::invokeMethod(
      this, [this] { Close(); }, Qt::QueuedConnection);
}

// The frame's close request: closes once the view answers 1.
void HeadlessRunner::Close() {
  int answer = 1;
  Control().QueryShutdown(&answer);
  if (answer == 1 && !finished_) {
    finished_ = true;
    emit Finished(exitCode_);
  }
}

}  // namespace ostrimo::app
