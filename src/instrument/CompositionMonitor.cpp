// SPDX-License-Identifier: GPL-3.0-or-later
#include "instrument/CompositionMonitor.h"

#include <QCoreApplication>
#include <QDateTime>
#include <chrono>

#include "analysis/PeakIdentity.h"
#include "config/SensorConfiguration.h"
#include "data/SampleArray.h"
#include "data/ScanMode.h"
#include "platform/WorkerThread.h"

namespace ostrimo::instrument {

// Passes graph calls on to the wrapped display and fits the peaks of each finished sweep on a
// worker thread, one fit at a time. GraphUpdate remembers the samples, LineUpdate detects the
// sweep's end, and StartFit puts the peaks into a snapshot that the worker fills in and Deliver
// publishes on the GUI thread. The fit state is reached only through tasks posted to the worker.
// These run in posting order, so a new library or gas list applies to fits posted after it.
struct CompositionMonitor::FitState {
  analysis::GasLibrary library;
  std::vector<std::string> gases;
  std::unique_ptr<analysis::CompositionFitter> fitter;

  void Fit(CompositionSnapshot& s) {
    const auto start = std::chrono::steady_clock::now();
    // The fitter is reused while the masses stay the same; SetLibrary and SetGases reset it to
    // force a rebuild.
    if (!fitter || fitter->Masses() != s.peaks.masses) {
      analysis::FitOptions options;
      options.gases = gases;
      fitter = std::make_unique<analysis::CompositionFitter>(library, s.peaks.masses, options);
    }
    s.result = fitter->Fit(s.peaks.heights);
    s.airLeak = analysis::CheckAirLeak(s.result);
    s.names = analysis::IdentifiedPeaks(*fitter, s.result, s.peaks.heights);
    s.problems = fitter->Problems();
    s.fitMicroseconds =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  }
};

bool SweepEndsAt(const config::SensorConfiguration& c, std::uint32_t points,
                 std::uint32_t position) {
  if (points == 0) return false;
  std::uint32_t end = points;
  // In the mass table modes the marker counts complete passes over the enabled rows.
  if (data::IsMassTableMode(c.operatingParameters.Selections.ModeCode)) {
    const int rows = c.massTableParameters.EnabledCount();
    if (rows <= 0) return false;
    // The marker counts passes here: 40 points over 4 enabled rows end at position 10.
    end = points / static_cast<std::uint32_t>(rows);
  }
  return position >= end;
}

CompositionMonitor::CompositionMonitor(GraphDisplay& graphs, ConfigurationSource configuration,
                                       QObject* parent)
    : QObject(parent),
      graphs_(graphs),
      configuration_(std::move(configuration)),
      state_(std::make_unique<FitState>()),
      thread_(std::make_unique<platform::WorkerThread>(std::make_unique<QObject>())) {
  thread_->Start();
}

CompositionMonitor::~CompositionMonitor() {
  // The worker must have stopped before the members go, because its tasks hold raw pointers to the
  // state and to this object.
  thread_->Quit();
  thread_->Wait();
}

void CompositionMonitor::Post(std::function<void()> task) {
  QMetaObject::invokeMethod(thread_->Worker(), std::move(task), Qt::QueuedConnection);
}

void CompositionMonitor::SetLibrary(analysis::GasLibrary library) {
  library_ = std::move(library);
  // The task carries its own copy, so the worker never reads library_ while the GUI thread changes
  // it.
  Post([state = state_.get(), library = library_] {
    state->library = library;
    state->fitter.reset();
  });
}

void CompositionMonitor::SetGases(std::vector<std::string> gases) {
  gases_ = std::move(gases);
  Post([state = state_.get(), gases = gases_] {
    state->gases = gases;
    state->fitter.reset();
  });
}

void CompositionMonitor::Drain() {
  // The empty task runs after those already queued, so a pending fit has finished by then. Calling
  // this from the worker would deadlock.
  QMetaObject::invokeMethod(
      thread_->Worker(), [] {}, Qt::BlockingQueuedConnection);
  // Delivers the queued result now instead of waiting for the event loop.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void CompositionMonitor::ResetGraphs() {
  graphs_.ResetGraphs();
}

void CompositionMonitor::GraphUpdate(const data::SampleArray& samples, std::uint32_t points) {
  // Only the address is kept, so the array must stay alive while LineUpdate can still start a fit
  // from it.
  samples_ = &samples;
  points_ = points;
  graphs_.GraphUpdate(samples, points);
}

void CompositionMonitor::LineUpdate(std::uint32_t position) {
  graphs_.LineUpdate(position);
  if (samples_ && SweepEndsAt(configuration_(), points_, position)) StartFit();
}

void CompositionMonitor::PressureHistoryReading(const PressureReading& reading) {
  graphs_.PressureHistoryReading(reading);
}

void CompositionMonitor::StartFit() {
  const config::SensorConfiguration& c = configuration_();
  auto snapshot = std::make_shared<CompositionSnapshot>();
  snapshot->peaks = analysis::PeaksFromConfiguration(
      c, samples_->Data(), std::min<std::size_t>(points_, samples_->Size()));
  // Returns before fitting_ is set; otherwise no task would clear it and all later sweeps would be
  // skipped.
  if (snapshot->peaks.masses.empty()) return;  // the calibration mode has no peaks
  // The exchange tests and claims the worker in one step; if a fit was already under way, the
  // sweep is only counted as skipped.
  if (fitting_.exchange(true)) {
    ++skipped_;
    return;
  }
  snapshot->sweep = ++sweeps_;
  snapshot->time = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString();
  snapshot->pressureUnitsId = c.operatingParameters.Selections.PressureUnitsId;
  Post([this, state = state_.get(), snapshot] {
    state->Fit(*snapshot);
    // Cleared before delivery, so the next fit may start while this result is still queued; each
    // fit has its own snapshot.
    fitting_ = false;
    QMetaObject::invokeMethod(
        this, [this, snapshot] { Deliver(snapshot); }, Qt::QueuedConnection);
  });
}

void CompositionMonitor::Deliver(std::shared_ptr<const CompositionSnapshot> snapshot) {
  latest_ = std::move(snapshot);
  emit Fitted(latest_);
}

}  // namespace ostrimo::instrument
