// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SensorSession: one sensor's working parts, built and torn down in the one right order: the
// document (with its communications thread), the outputs of its measurement (data file, XML
// stream, tone, status and graph displays) and the instrument control, plus the built-in
// simulated controller when a configuration names the "Simulator" port. It is also the one way
// a configuration file becomes the sensor's (LoadConfiguration). The sensor view and the
// headless runner each hold one. Lives on the GUI thread.

#include <memory>
#include <optional>
#include <string>

#include "config/SensorConfiguration.h"
#include "instrument/InstrumentHost.h"
#include "publish/MqttPublisher.h"
#include "publish/PublishSettings.h"

namespace ostrimo::data {
class SoundPlayer;
}
namespace ostrimo::sim {
class PtyServer;
}

namespace ostrimo::instrument {

class CPelcorDoc;
class DocumentOutputs;
class InstrumentControl;
class SessionPublisher;

// The port name that stands for the built-in simulated controller.
inline constexpr const char* kSimulatorPort = "Simulator";

struct SessionOptions {
  // Replaces the port of every configuration loaded (empty: the file's port is used).
  std::string port;
  // The built-in simulated controller paces its line at the rate the program sets, so that
  // sweeps take the time they take on a real line.
  bool pacedSimulator = true;
  // Publishing to an MQTT broker; nullopt: none.
  std::optional<publish::PublishSettings> publish{};
  publish::PublisherOptions publisherOptions{};
};

class SensorSession : private InstrumentHost {
 public:
  // doc is the sensor's document (the window's document template makes it); sinks.host answers
  // the window's questions; sound may be null; controlParent becomes the instrument control's
  // QObject parent (the session deletes the control all the same).
  SensorSession(std::unique_ptr<CPelcorDoc> doc, const InstrumentSinks& sinks,
                data::SoundPlayer* sound, SessionOptions options, QObject* controlParent = nullptr);
  ~SensorSession() override;
  SensorSession(const SensorSession&) = delete;
  SensorSession& operator=(const SensorSession&) = delete;

  CPelcorDoc& Document() const { return *doc_; }
  DocumentOutputs& Outputs() const { return *outputs_; }
  InstrumentControl& Control() const { return *control_; }

  // Reads file, derives the selections, puts the session's port in and completes the link values
  // as the communications page would; the result becomes Loaded(). False with *error set (the
  // reading itself is traced) when the file cannot be used; Loaded() is then unchanged.
  bool LoadConfiguration(const std::string& file, std::string* error = nullptr);
  // The configuration last loaded: the blocks no setup page holds come from here.
  const config::SensorConfiguration& Loaded() const { return loaded_; }
  // A configuration read by the window's configuration page: puts the session's port in and
  // completes the link values as LoadConfiguration does, and keeps it as Loaded().
  void AdoptLoaded(config::SensorConfiguration& c);

  // Starts the built-in simulated controller now (it starts by itself when a gathered
  // configuration names its port); false with *error set when it cannot run.
  bool StartSimulator(std::string* error);
  // The simulated controller, or null while none runs.
  sim::PtyServer* Simulator() const { return simulator_.get(); }

  // The sensor's MQTT publisher, or null while it does not publish. It is not running (its
  // status says "off") until the controller has told its serial number, unless the settings
  // name the instrument.
  publish::MqttPublisher* Publisher() const;
  // Publishes with these settings from now on (a running publisher says "offline" and stops
  // first); nullopt stops publishing.
  void SetPublishSettings(std::optional<publish::PublishSettings> settings,
                          const publish::PublisherOptions& options = {});
  // The firmware image downloads use; empty for the embedded one.
  void SetFirmware(const std::string& path);

 private:
  // InstrumentHost: the window's answers, with the simulator's port put in.
  void GatherConfiguration(config::SensorConfiguration& out) override;
  bool AnyPageModified() override { return host_.AnyPageModified(); }
  int AskSaveModified(const std::string& caption) override {
    return host_.AskSaveModified(caption);
  }
  bool RequestSave() override { return host_.RequestSave(); }
  bool ConfirmDegas() override { return host_.ConfirmDegas(); }
  QObject* CreateProgressWindow() override;

  InstrumentHost& host_;
  SessionOptions options_;
  config::SensorConfiguration loaded_;
  // Destroyed in reverse order, after the destructor has ended the communications thread and the
  // stream threads (both trace to the control): the control, the outputs, the document, then the
  // simulated controller the document talked to.
  std::unique_ptr<sim::PtyServer> simulator_;
  std::unique_ptr<CPelcorDoc> doc_;
  // Between the control and the window's status display and notices; outlives the outputs,
  // whose chunk worker feeds it.
  std::unique_ptr<SessionPublisher> publishing_;
  std::unique_ptr<DocumentOutputs> outputs_;
  std::unique_ptr<InstrumentControl> control_;
};

}  // namespace ostrimo::instrument
