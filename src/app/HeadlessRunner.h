#pragma once
// Runs one instrument without a display: loads a configuration, opens the connection, checks or
// downloads the firmware, runs the measurement cycle through the same instrument control as a
// sensor window, and stops after a number of sweeps or seconds, or on SIGINT/SIGTERM, with the
// same shutdown handshake. Lives on the main thread.

#include <QObject>
#include <QTimer>
#include <memory>
#include <string>

#include "config/SensorConfiguration.h"
#include "instrument/InstrumentHost.h"

namespace ostrimo::data {
class SoundPlayer;
}
namespace ostrimo::instrument {
class CPelcorDoc;
class DocumentOutputs;
class InstrumentControl;
}  // namespace ostrimo::instrument

namespace ostrimo::app {

struct HeadlessOptions {
  std::string configFile;
  std::string port;          // overrides the configuration's port (the simulator's device)
  long sweeps = -1;          // stop after this many complete sweeps; -1: no limit
  double seconds = -1;       // stop after this long; -1: no limit
  std::string firmware;      // section dump to download; empty: the embedded image
  bool forceDownload = false;
};

class HeadlessRunner : public QObject, public instrument::InstrumentHost {
  Q_OBJECT
 public:
  HeadlessRunner(HeadlessOptions options, QObject* parent = nullptr);
  ~HeadlessRunner() override;

  // Loads the configuration; false with *error set when it cannot be used.
  bool Load(std::string* error);
  void Start();
  // Asks the instrument to shut down; the run ends when the communications thread has ended.
  void Shutdown(int exitCode);
  int ExitCode() const { return exitCode_; }
  long CompletedSweeps() const { return sweeps_; }
  instrument::InstrumentControl& Control() { return *control_; }

 signals:
  void Finished(int exitCode);

 private:
  // InstrumentHost
  void GatherConfiguration(config::SensorConfiguration& out) override;
  void ShowMessage(const std::string& text) override;
  void StatusRefreshed(const config::Outputs& outputs) override;
  QObject* CreateProgressWindow() override;
  void PostCloseRequest() override;
  void ConnectionResult(unsigned rc) override;

  void Close();

  HeadlessOptions options_;
  config::SensorConfiguration loaded_;  // what the setup pages would show
  std::unique_ptr<data::SoundPlayer> sound_;
  std::unique_ptr<instrument::CPelcorDoc> doc_;
  // The data file, the XML stream and the tone, as the configuration says.
  std::unique_ptr<instrument::DocumentOutputs> outputs_;
  std::unique_ptr<instrument::InstrumentControl> control_;
  QObject* progress_ = nullptr;
  QTimer deadline_;
  long sweeps_ = 0;
  int exitCode_ = 0;
  bool shuttingDown_ = false;
};

}  // namespace ostrimo::app
