// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The outputs page: the controller's read-back voltages, currents, temperatures and pressures,
// shown after every operating status reply. It reads the sensor document's configuration and
// never writes it; a gather hands the values back as they were last shown. GUI thread.

#include <vector>

#include "ui/pages/CScrollableSetupPage.h"
#include "ui/pages/OutputsIds.h"

class QLabel;

namespace ostrimo::config {
struct Outputs;
}

namespace ostrimo::ui {

class COutputsPage : public CScrollableSetupPage {
  Q_OBJECT
 public:
  explicit COutputsPage(QWidget* parent = nullptr);

  void UpdatePage() override;
  std::uint32_t GetPageState() override { return 0; }
  int ComputeValidity() override { return 0; }

  // Shows the read-backs of a configuration and the units of its pressure setting.
  void ShowOutputs(const config::SensorConfiguration& configuration);

 protected:
  bool OnInitDialog() override;
  void Gather(config::SensorConfiguration& out) override;
  bool OnMessage(platform::MessageEvent& m) override;

 private:
  std::vector<QLabel*> values_;  // in the order of the field table
  QLabel* totalUnit_ = nullptr;
  QLabel* piraniUnit_ = nullptr;
};

}  // namespace ostrimo::ui
