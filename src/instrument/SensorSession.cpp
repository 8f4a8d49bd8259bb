// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/SensorSession.h"

#include <cstdlib>
#include <cstring>

#include "config/ConfigurationReader.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/ConfigurationSelections.h"
#include "instrument/DocumentOutputs.h"
#include "instrument/InstrumentControl.h"
#include "instrument/SessionPublisher.h"
#include "sim/PtyServer.h"
#include "sim/SimulatedInstrument.h"
#include "trace/TraceLog.h"

namespace ostrimo::instrument {

// Owns one sensor's document, publisher, outputs and control, and supplies the configuration the
// control runs with. The session stands between the control and the window: it passes itself as
// host and configuration source, and the publisher as notices and status display, while the graph
// goes straight through. Loaded configurations are kept in model_; RunningConfiguration copies
// from there and swaps the simulator's port name for a real path, starting the simulator when
// first needed.
SensorSession::SensorSession(std::unique_ptr<CPelcorDoc> doc, const InstrumentSinks& sinks,
                             data::SoundPlayer* sound, SessionOptions options,
                             QObject* controlParent)
    : host_(sinks.host),
      options_(std::move(options)),
      doc_(std::move(doc)),
      publishing_(std::make_unique<SessionPublisher>(*doc_, sinks.status, sinks.notices)),
      outputs_(std::make_unique<DocumentOutputs>(*doc_, sound, *publishing_, sinks.graph)) {
  outputs_->SetPublishing(publishing_.get());
  const InstrumentSinks own{*this, *publishing_, *publishing_, sinks.graph, this};
  control_ = std::make_unique<InstrumentControl>(*doc_, own, *outputs_, controlParent);
  // The control is built from the outputs and the publisher, so they can get it as log target only
  // afterwards, and before publishing is configured.
  outputs_->SetLog(control_.get());
  publishing_->SetLog(control_.get());
  if (options_.publish) publishing_->Configure(options_.publish, options_.publisherOptions);
}

SensorSession::~SensorSession() {
  // Both threads trace to the control and report to the document and the outputs: they end
  // while everything they reach still exists.
  doc_->EndCommunications();
  outputs_->EndStreams();
  outputs_->Drain();
  publishing_->Stop();
  // The control holds references to the document and the outputs, so it goes first; the outputs
  // were built on the document and go before it.
  control_.reset();
  outputs_.reset();
  doc_.reset();
}

publish::MqttPublisher* SensorSession::Publisher() const {
  return publishing_->Publisher();
}

void SensorSession::SetPublishSettings(std::optional<publish::PublishSettings> settings,
                                       const publish::PublisherOptions& options) {
  publishing_->Configure(std::move(settings), options);
}

void SensorSession::SetFirmware(const std::string& path) {
  control_->SetFirmware(path);
  publishing_->SetFirmware(path);
}

QObject* SensorSession::CreateProgressWindow() {
  QObject* progress = host_.CreateProgressWindow();
  publishing_->WatchProgress(progress);
  return progress;
}

// The model is replaced only at the very end, so a failed load leaves the previous configuration
// in force. error may be null.
bool SensorSession::LoadConfiguration(const std::string& file, std::string* error) {
  auto fail = [error](std::string text) {
    if (error) *error = std::move(text);
    return false;
  };
  config::SensorConfiguration c;
  c.owner = control_.get();
  platform::ErrorCode code = 0;
  if (!config::LoadConfigurationFile(c, file, true, &code)) {
    return fail("cannot load the configuration " + file +
                (code ? ": " + trace::ErrorMessageText(code) : std::string()));
  }
  std::string why;
  if (!DeriveSelections(c, why)) {
    trace::Log<trace::TraceError>(control_.get(), file + ": " + why);
    return fail(file + ": " + why);
  }
  // An empty option keeps the file's own port. The override comes first so that the preset is
  // applied to the parameters with their final port.
  if (!options_.port.empty()) c.communicationParameters.Port = options_.port;
  ApplyLinkPreset(c.communicationParameters);
  c.configurationParameters.Filename = file;
  model_.Load(c);
  return true;
}

void SensorSession::AdoptLoaded(config::SensorConfiguration& c) {
  if (!options_.port.empty()) c.communicationParameters.Port = options_.port;
  ApplyLinkPreset(c.communicationParameters);
  model_.Load(c);
}

// Only the copy in out is altered: the model keeps kSimulatorPort, so each later call comes
// through the simulator branch again. If the start fails, out still carries that name.
void SensorSession::RunningConfiguration(config::SensorConfiguration& out) {
  out = model_.Current();
  out.owner = control_.get();
  auto& port = out.communicationParameters.Port;
  if (port != kSimulatorPort) return;
  std::string error;
  if (!StartSimulator(&error)) {
    trace::Log<trace::TraceFormatError>(control_.get(), "Cannot start the simulated controller: %s",
                                        error.c_str());
    return;
  }
  port = simulator_->SlavePath();
  // A real head is set up by its user; the simulated one takes the speed from the window.
  const double speed = out.scanParameters.ScanSpeed;
  // Done on each call, not just at the start, so a running simulator follows a changed scan speed.
  // The cast holds because StartSimulator creates no other kind of controller.
  simulator_->WithController([speed](sim::SimController& c) {
    static_cast<sim::SimulatedInstrument&>(c).SetScanSpeed(speed);
  });
}

bool SensorSession::StartSimulator(std::string* error) {
  if (simulator_) return true;
  // OSTRIMO_SIM_UNPACED=1 has every sample of a sweep at once (test runs that need speed).
  const char* unpaced = std::getenv("OSTRIMO_SIM_UNPACED");
  // Only the exact text "1" counts; "true" or an unset variable gives ScanSpeed.
  const auto pacing =
      unpaced && std::strcmp(unpaced, "1") == 0 ? sim::Pacing::Unpaced : sim::Pacing::ScanSpeed;
  auto instrument = std::make_unique<sim::SimulatedInstrument>(pacing);
  // OSTRIMO_SIM_AIR_LEAK=1 lets air into the simulated vacuum system.
  const char* leak = std::getenv("OSTRIMO_SIM_AIR_LEAK");
  instrument->SetAirLeak(leak && std::strcmp(leak, "1") == 0);
  auto simulator = std::make_unique<sim::PtyServer>(std::move(instrument));
  if (options_.pacedSimulator) simulator->SetPacing(sim::PtyServer::kFollowLine);
  if (!simulator->Start(error)) return false;
  // Stored only once started, so after a failure the next call tries afresh.
  simulator_ = std::move(simulator);
  return true;
}

}  // namespace ostrimo::instrument
