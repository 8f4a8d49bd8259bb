#include "app/HeadlessRunner.h"

#include <QCoreApplication>
#include <cstdio>

#include "app/TextProgress.h"
#include "config/ConfigurationReader.h"
#include "data/SoundPlayer.h"
#include "data/ToneFrequency.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/ConfigurationSelections.h"
#include "instrument/DocumentOutputs.h"
#include "instrument/InstrumentControl.h"
#include "platform/SystemError.h"
#include "trace/TraceLog.h"

namespace ostrimo::app {

HeadlessRunner::HeadlessRunner(HeadlessOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
  deadline_.setSingleShot(true);
  connect(&deadline_, &QTimer::timeout, this, [this] { Shutdown(0); });
}

HeadlessRunner::~HeadlessRunner() {
  // The stream threads trace to the control: they end first.
  outputs_.reset();
  control_.reset();
  doc_.reset();
  sound_.reset();
}

bool HeadlessRunner::Load(std::string* error) {
  platform::ErrorCode code = 0;
  if (!config::LoadConfigurationFile(loaded_, options_.configFile, true, &code)) {
    *error = "cannot load the configuration " + options_.configFile +
             (code ? ": " + trace::ErrorMessageText(code) : std::string());
    return false;
  }
  std::string why;
  if (!instrument::DeriveSelections(loaded_, why)) {
    *error = options_.configFile + ": " + why;
    return false;
  }
  if (!options_.port.empty()) loaded_.communicationParameters.Port = options_.port;
  auto& com = loaded_.communicationParameters;
  // The link values the communications page would put in place of missing ones.
  if (com.PacketFrequency == 0) com.PacketFrequency = 5.0;
  if (com.PacketTimeout == 0) com.PacketTimeout = 1.0;
  return true;
}

void HeadlessRunner::Start() {
  progress_ = new TextProgress(stderr, this);
  sound_ = std::make_unique<data::SoundPlayer>();
  sound_->Setup(nullptr, data::kToneSampleRate, data::kToneFrames);
  doc_ = std::make_unique<instrument::CPelcorDoc>();
  outputs_ = std::make_unique<instrument::DocumentOutputs>(*doc_, sound_.get());
  control_ = std::make_unique<instrument::InstrumentControl>(*doc_, *this, *outputs_);
  outputs_->SetLog(control_.get());
  control_->SetFirmware(options_.firmware);
  control_->Setup();
  if (options_.forceDownload) control_->ForceNextDownload();
  if (options_.seconds > 0) deadline_.start(static_cast<int>(options_.seconds * 1000));
  control_->NewConfiguration(true);
}

void HeadlessRunner::GatherConfiguration(config::SensorConfiguration& out) {
  out = loaded_;
  out.owner = control_.get();
}

void HeadlessRunner::ShowMessage(const std::string& text) {
  std::fprintf(stderr, "ostrimo: %s\n", text.c_str());
}

void HeadlessRunner::StatusRefreshed(const config::Outputs& outputs) {
  ++sweeps_;
  std::printf("Sweep %ld: total pressure %s, Pirani %s, filament state %d\n", sweeps_,
              outputs.TotalPressureText.c_str(), outputs.PiraniPressureText.c_str(),
              outputs.FilamentStatus);
  std::fflush(stdout);
  if (options_.sweeps > 0 && sweeps_ >= options_.sweeps) Shutdown(0);
}

QObject* HeadlessRunner::CreateProgressWindow() { return progress_; }

void HeadlessRunner::ConnectionResult(unsigned rc) {
  if (rc != platform::kErrorSuccess && rc != platform::kErrorTimeout) Shutdown(1);
}

void HeadlessRunner::Shutdown(int exitCode) {
  if (shuttingDown_) return;
  shuttingDown_ = true;
  exitCode_ = exitCode;
  deadline_.stop();
  Close();
}

void HeadlessRunner::PostCloseRequest() {
  QMetaObject::invokeMethod(this, [this] { Close(); }, Qt::QueuedConnection);
}

// The frame's close request: closes once the view answers 1.
void HeadlessRunner::Close() {
  int answer = 1;
  control_->QueryShutdown(&answer);
  if (answer == 1) emit Finished(exitCode_);
}

}  // namespace ostrimo::app
