// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The operating parameters page: the measurement mode, the ion source (focus voltages, electron
// energy, filament emission), the electron multiplier, the pressure units, the filament switch
// and the target pressure at which a sleeping filament wakes up. It keeps the emission within
// what the electron energy allows, so the filament protection can work. GUI thread.

#include "ui/pages/CTablePage.h"

namespace ostrimo::ui {

class COperatingParamsPage : public CTablePage {
  Q_OBJECT
 public:
  COperatingParamsPage();

  void UpdatePage() override;
  std::uint32_t GetPageState() override;
  int ComputeValidity() override;
  void OnPageSelected() override;

  // Whether electron energy e (eV) allows filament emission i (mA): the emission in tenths of
  // a milliampere must stay below what the energy's filament protection can hold.
  static bool EmissionAllowed(double e, double i);

 protected:
  bool OnInitDialog() override;
  bool CheckValue(int controlId, QWidget* control) override;
  void Gather(config::SensorConfiguration& out) override;
  bool Scatter(const config::SensorConfiguration& in) override;
  void CopyApplied(const config::SensorConfiguration& from,
                   config::SensorConfiguration& to) override;
  void RequestEffect() override;
  bool OnMessage(platform::MessageEvent& m) override;

 private:
  void EvaluateEnergyWarning();
  void ApplyTargetRange();
  void RefreshMassTableUsable();
  // Whether the mass table page shows a row with the enabled flag set.
  bool MassTableHasEnabledRow();
  void SendFilamentBuddy();

  bool massTableUsable_ = false;
};

}  // namespace ostrimo::ui
