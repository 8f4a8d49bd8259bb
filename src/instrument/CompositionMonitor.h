// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The gas composition of every finished sweep, fitted on a thread of its own so that the fit
// never holds up the window or the next request. It stands between the measurement and the
// graphs: every graph call is passed on unchanged, and when the progress marker reaches the end
// of a sweep the peaks of that sweep are taken and fitted on the worker; the result comes back
// to the GUI thread as Fitted. A sweep that ends while the previous one is still being fitted is
// left out (counted in Skipped).
// Thread contract: created, called and destroyed on the GUI thread; the fits run on its worker.

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/AirLeak.h"
#include "analysis/CompositionFit.h"
#include "analysis/GasLibrary.h"
#include "instrument/GraphDisplay.h"

namespace ostrimo::config {
class SensorConfiguration;
}
namespace ostrimo::platform {
class WorkerThread;
}

namespace ostrimo::instrument {

// One sweep's composition as the panel, the graph's labels, the printout and the export show it.
struct CompositionSnapshot {
  std::uint64_t sweep = 0;  // counts the fitted sweeps of the monitor
  std::string time;         // when the sweep ended, ISO 8601 with milliseconds
  int pressureUnitsId = 0;  // the unit of the peaks and pressures
  analysis::MeasuredPeaks peaks;
  analysis::CompositionResult result;
  analysis::AirLeakCheck airLeak;
  std::map<int, std::string> names;   // the gas the fit identified at a mass
  std::vector<std::string> problems;  // chosen gases the library does not have
  double fitMicroseconds = 0;
};

// True when the progress marker at position ends a sweep of points values: the last chunk of a
// mass sweep, a complete pass over the enabled rows of a mass table.
bool SweepEndsAt(const config::SensorConfiguration& c, std::uint32_t points,
                 std::uint32_t position);

class CompositionMonitor final : public QObject, public GraphDisplay {
  Q_OBJECT
 public:
  using ConfigurationSource = std::function<const config::SensorConfiguration&()>;
  CompositionMonitor(GraphDisplay& graphs, ConfigurationSource configuration,
                     QObject* parent = nullptr);
  ~CompositionMonitor() override;

  // The library the fits use from the next sweep on.
  void SetLibrary(analysis::GasLibrary library);
  const analysis::GasLibrary& Library() const { return library_; }
  // The gases to fit; empty: every enabled gas of the library.
  void SetGases(std::vector<std::string> gases);
  const std::vector<std::string>& Gases() const { return gases_; }

  // The last fitted sweep, or null before the first.
  std::shared_ptr<const CompositionSnapshot> Latest() const { return latest_; }
  // Returns once the fit under way (if any) is done and its result delivered.
  void Drain();
  long Skipped() const { return skipped_; }

  // GraphDisplay
  void ResetGraphs() override;
  void GraphUpdate(const data::SampleArray& samples, std::uint32_t points) override;
  void LineUpdate(std::uint32_t position) override;
  void PressureHistoryReading(const PressureReading& reading) override;

 signals:
  void Fitted(std::shared_ptr<const instrument::CompositionSnapshot> snapshot);

 private:
  struct FitState;
  void StartFit();
  void Post(std::function<void()> task);
  void Deliver(std::shared_ptr<const CompositionSnapshot> snapshot);

  GraphDisplay& graphs_;
  ConfigurationSource configuration_;
  analysis::GasLibrary library_;
  std::vector<std::string> gases_;
  const data::SampleArray* samples_ = nullptr;
  std::uint32_t points_ = 0;
  std::uint64_t sweeps_ = 0;
  long skipped_ = 0;
  std::atomic<bool> fitting_{false};
  std::shared_ptr<const CompositionSnapshot> latest_;
  // Touched only by tasks on the worker.
  std::unique_ptr<FitState> state_;
  std::unique_ptr<platform::WorkerThread> thread_;
};

}  // namespace ostrimo::instrument
