// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The calibration parameters page: the low and high calibration points of the mass scale, the
// integrating capacitors and sensitivities of the amplifiers, the Pirani gauge calibration with
// its recalibration from the current reading, the controller's model and serial number, and the
// field that unlocks the diagnostics page. GUI thread.

#include <optional>

#include "ui/pages/CTablePage.h"

namespace ostrimo::ui {

class CCalibrationParamsPage : public CTablePage {
  Q_OBJECT
 public:
  CCalibrationParamsPage();

  std::uint32_t GetPageState() override;
  int ComputeValidity() override;

  // The recalibrated value of a Pirani field from the read-back voltage v at sensor
  // temperature t: -v corrected by k per degree above 25 °C; none when -v lies outside
  // [low, high].
  static std::optional<double> PiraniRecalibration(double v, double t, double k, double low,
                                                   double high);

 protected:
  bool OnInitDialog() override;
  bool OnMessage(platform::MessageEvent& m) override;

 private:
  void Recalibrate(int editId, double k);
};

}  // namespace ostrimo::ui
