#include "app/HeadlessRunner.h"

#include <QCoreApplication>
#include <cstdio>

#include "app/TextProgress.h"
#include "config/FilamentProtection.h"
#include "data/SoundPlayer.h"
#include "data/ToneFrequency.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/InstrumentControl.h"
#include "instrument/SensorSession.h"
#include "platform/SystemError.h"
#include "platform/WholeNumber.h"

namespace ostrimo::app {

HeadlessRunner::HeadlessRunner(HeadlessOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), sound_(std::make_unique<data::SoundPlayer>()) {
  // The simulated controller answers at once: a headless run is not paced.
  instrument::SessionOptions session{options_.port, false};
  if (options_.simulate) session.port = instrument::kSimulatorPort;
  session_ = std::make_unique<instrument::SensorSession>(
      std::make_unique<instrument::CPelcorDoc>(),
      instrument::InstrumentSinks{*this, *this, printer_, noGraphs_}, sound_.get(),
      std::move(session));
  deadline_.setSingleShot(true);
  connect(&deadline_, &QTimer::timeout, this, [this] { Shutdown(0); });
}

HeadlessRunner::~HeadlessRunner() {
  session_.reset();  // before the sound player it plays on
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
  // Refused before anything is sent, rather than sweeping never.
  const std::string why = config::FilamentProtectionProblem(session_->Loaded().operatingParameters);
  if (why.empty()) return true;
  *error = options_.configFile + ": " + why + "; nothing was sent to the controller";
  return false;
}

void HeadlessRunner::Start() {
  progress_ = new TextProgress(stderr, this);
  sound_->Setup(nullptr, data::kToneSampleRate, data::kToneFrames);
  auto& control = Control();
  control.SetFirmware(options_.firmware);
  control.Setup();
  if (options_.forceDownload) control.ForceNextDownload();
  if (options_.seconds > 0)
    deadline_.start(platform::TruncateClamped<int>(options_.seconds * 1000));
  control.NewConfiguration(true);
}

void HeadlessRunner::ShowMessage(const std::string& text) {
  std::fprintf(stderr, "ostrimo: %s\n", text.c_str());
}

void HeadlessRunner::SweepPrinter::StatusRefreshed(const config::Outputs& outputs) {
  const long sweeps = ++runner_.sweeps_;
  std::printf("Sweep %ld: total pressure %s, Pirani %s, filament state %d\n", sweeps,
              outputs.TotalPressureText.c_str(), outputs.PiraniPressureText.c_str(),
              outputs.FilamentStatus);
  std::fflush(stdout);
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
    std::fprintf(stderr, "ostrimo: run again with --force-download to download the firmware\n");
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
