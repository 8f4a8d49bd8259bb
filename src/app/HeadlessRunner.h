// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs one instrument without a display: loads a configuration, opens the connection, checks or
// downloads the firmware, runs the measurement cycle through the same instrument control as a
// sensor window, and stops after a number of sweeps or seconds, or on SIGINT/SIGTERM, with the
// same shutdown handshake. Lives on the main thread.

#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "instrument/GraphDisplay.h"
#include "instrument/InstrumentHost.h"
#include "instrument/StatusDisplay.h"
#include "publish/PublishSettings.h"

namespace ostrimo::data {
class SoundPlayer;
}
namespace ostrimo::instrument {
class InstrumentControl;
class SensorSession;
}  // namespace ostrimo::instrument

namespace ostrimo::app {

class CompositionOutput;

// The exit status of a run whose --firmware file is not a usable image.
inline constexpr int kExitFirmwareRefused = 3;

struct HeadlessOptions {
  std::string configFile;
  std::string port;       // overrides the configuration's port
  bool simulate = false;  // talk to the built-in simulated controller
  long sweeps = -1;       // stop after this many complete sweeps; -1: no limit
  double seconds = -1;    // stop after this long; -1: no limit
  std::string firmware;   // section dump to download; empty: the embedded image
  bool forceDownload = false;
  std::string composition;  // CSV file for the gas composition of each sweep; empty: none
  // Publishing to an MQTT broker as the command line says; nullopt: as the settings store says.
  std::optional<publish::PublishSettings> publish{};
};

class HeadlessRunner : public QObject,
                       private instrument::InstrumentHost,
                       private instrument::InstrumentNotices {
  Q_OBJECT
 public:
  HeadlessRunner(HeadlessOptions options, QObject* parent = nullptr);
  ~HeadlessRunner() override;

  // Loads the configuration (and starts the simulated controller when asked to); false with
  // *error set when it cannot be used, or makes sweeps without points, which never complete.
  bool Load(std::string* error);
  void Start();
  // Asks the instrument to shut down; the run ends when the communications thread has ended.
  void Shutdown(int exitCode);
  // SIGINT or SIGTERM arrived. The first shuts down as above; true when the run is already
  // waiting for its shutdown, which the caller then ends at once without waiting further.
  bool StopSignal();
  int ExitCode() const { return exitCode_; }
  long CompletedSweeps() const { return sweeps_; }
  instrument::InstrumentControl& Control();
  instrument::SensorSession& Session() { return *session_; }

 signals:
  void Finished(int exitCode);

 private:
  // Prints one line per operating status and stops after the requested number of sweeps.
  class SweepPrinter final : public instrument::NullStatusDisplay {
   public:
    explicit SweepPrinter(HeadlessRunner& runner) : runner_(runner) {}
    void StatusRefreshed(const config::Outputs& outputs) override;

   private:
    HeadlessRunner& runner_;
  };

  // InstrumentHost: no pages, no questions; the loaded configuration is used as it is.
  void GatherConfiguration(config::SensorConfiguration&) override {}
  bool AnyPageModified() override { return false; }
  int AskSaveModified(const std::string&) override { return 2; }
  bool RequestSave() override { return true; }
  bool ConfirmDegas() override { return false; }
  QObject* CreateProgressWindow() override;
  // InstrumentNotices
  void ShowMessage(const std::string& text) override;
  void ShowNoConfiguration() override {}
  void ShowCommunicationsPage() override;
  void SetCommunicationsError(const std::string&) override {}
  void ModelInfo(std::uint32_t) override {}
  void RefreshControls() override {}
  void SetBusy(bool) override {}
  void PostCloseRequest() override;
  void StoreLastFileName(const std::string&) override {}
  void ConnectionResult(unsigned rc, bool measuring) override;
  void ConnectionState(instrument::ConnectionPhase, const std::string&) override {}

  void Close();
  // The instrument cannot measure with this configuration: the run ends with status 1.
  void GiveUp();

  HeadlessOptions options_;
  std::unique_ptr<data::SoundPlayer> sound_;
  SweepPrinter printer_{*this};
  instrument::NullGraphDisplay noGraphs_;
  std::unique_ptr<CompositionOutput> composition_;  // with --composition, in place of the graphs
  // The document, the data file, the XML stream and the tone, as the configuration says.
  std::unique_ptr<instrument::SensorSession> session_;
  QObject* progress_ = nullptr;
  QTimer deadline_;
  long sweeps_ = 0;
  int exitCode_ = 0;
  bool shuttingDown_ = false;
  bool finished_ = false;
  bool givingUp_ = false;
};

}  // namespace ostrimo::app
