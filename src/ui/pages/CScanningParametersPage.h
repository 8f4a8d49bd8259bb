// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sweep parameters page: the scan speed, the mass range of a sweep and the samples per amu.
// The controller's model limits the highest mass. GUI thread.

#include "ui/pages/CTablePage.h"

namespace ostrimo::ui {

class CScanningParametersPage : public CTablePage {
  Q_OBJECT
 public:
  CScanningParametersPage();

  void UpdatePage() override;
  std::uint32_t GetPageState() override;
  int ComputeValidity() override;

  // The highest mass the model can sweep: 110 for model 100, 210 for model 200, else 310.
  static int MassLimit(int model);

 protected:
  bool CheckValue(int controlId, QWidget* control) override;
  void Gather(config::SensorConfiguration& out) override;
  bool Scatter(const config::SensorConfiguration& in) override;
  void CopyApplied(const config::SensorConfiguration& from,
                   config::SensorConfiguration& to) override;
  bool OnMessage(platform::MessageEvent& m) override;

 private:
  void OnModelInfo(int model);
};

}  // namespace ostrimo::ui
