#pragma once
// The sensor view's status text: the number of sweeps, the pressures, the filament state and the
// progress point, as one block of text in the graph area. It takes the status display's calls
// and the graph display's progress calls. GUI thread.

#include <QLabel>
#include <cstdint>
#include <string>

#include "instrument/GraphDisplay.h"
#include "instrument/StatusDisplay.h"

namespace ostrimo::ui {

class StatusText : public QLabel,
                   public instrument::StatusDisplay,
                   public instrument::GraphDisplay {
  Q_OBJECT
 public:
  explicit StatusText(QWidget* parent = nullptr);

  long Sweeps() const { return sweeps_; }

  // StatusDisplay
  void SetCommActivity(int) override {}
  void StepCommActivity() override {}
  void StepRecordingIndicator() override {}
  void FilamentDisplay(int filamentState, std::uint32_t sleepWord) override;
  void DegasDisplay(std::uint32_t) override {}
  void TotalPressureUpdated(float, const std::string&) override {}
  void PiraniPressureUpdated(float, const std::string&) override {}
  void RefreshPressureDisplay() override {}
  void StatusRefreshed(const config::Outputs& outputs) override;

  // GraphDisplay: only the progress point is shown.
  void ResetGraphs() override;
  void GraphUpdate(const data::SampleArray&, std::uint32_t) override {}
  void LineUpdate(std::uint32_t position) override;
  void PressureHistoryReading(const instrument::PressureReading&) override {}

 private:
  void Show();

  long sweeps_ = 0;
  std::uint32_t progress_ = 0;
  int filamentState_ = 0;
  std::string totalText_, piraniText_;
};

}  // namespace ostrimo::ui
