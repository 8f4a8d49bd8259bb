/*
 * Keeps the latest sweep count, pressures, filament state and progress point in fields, and
 * rebuilds the whole label from them each time Show runs.
 */
#include "ui/view/StatusText.h"

#include "config/SensorConfiguration.h"
#include "platform/Format.h"

namespace ostrimo::ui {

using platform::Format;

StatusText::StatusText(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  setWordWrap(true);
  Show();
}

void StatusText::FilamentDisplay(int filamentState, std::uint32_t) {
  // A repeated state needs no new text; the first report of 0 also stops here, since the
  // constructor has already shown that value.
  if (filamentState == filamentState_) return;
  filamentState_ = filamentState;
  Show();
}

void StatusText::StatusRefreshed(const config::Outputs& outputs) {
  ++sweeps_;
  totalText_ = outputs.TotalPressureText;
  piraniText_ = outputs.PiraniPressureText;
  Show();
}

void StatusText::ResetGraphs() {
  // The label is not rebuilt here; the point line goes at the next Show, which leaves it out for
  // 0.
  progress_ = 0;
}

void StatusText::LineUpdate(std::uint32_t position) {
  progress_ = position;
  Show();
}

void StatusText::Show() {
  std::string text = Format("Sweeps: %ld", sweeps_);
  if (!totalText_.empty()) text += "\nTotal pressure: " + totalText_;
  if (!piraniText_.empty()) text += "\nPirani pressure: " + piraniText_;
  text += Format("\nFilament state: %d", filamentState_);
  if (progress_ > 0) text += Format("\nPoint: %u", progress_);
  setText(QString::fromStdString(text));
}

}  // namespace ostrimo::ui
