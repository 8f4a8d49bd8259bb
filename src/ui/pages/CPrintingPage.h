// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "&Printing" tab: what a printed page shows (inverted colours, the configuration file name,
// the description, the pressures) and the date and time pictures of its heading, with a live
// preview of both and a list that explains the picture codes. GUI thread.

#include "config/SensorConfiguration.h"
#include "ui/pages/CScrollableSetupPage.h"
#include "ui/pages/PageFields.h"
#include "ui/pages/PageIds.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace ostrimo::ui {

class CPrintingPage : public CScrollableSetupPage {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = page::kPrinting;

  explicit CPrintingPage(QWidget* parent = nullptr);

  void UpdatePage() override;
  std::uint32_t GetPageState() override;
  int ComputeValidity() override { return 0; }
  // The preview's text for a moment: "date time" in the chosen pictures.
  QString PreviewText(const QDateTime& when) const;

 protected:
  bool OnInitDialog() override;
  void Gather(config::SensorConfiguration& out) override;
  void GatherApplied(config::SensorConfiguration& out) override;
  void OnBaselineTaken(BaselineReason reason) override;
  bool Scatter(const config::SensorConfiguration& in) override;
  void RequestEffect() override;
  bool OnMessage(platform::MessageEvent& m) override;

 private:
  void BindFields();

  QCheckBox* checks_[5] = {};
  QComboBox* date_ = nullptr;
  QComboBox* time_ = nullptr;
  QLabel* preview_ = nullptr;
  PageFields fields_;
  config::SensorConfiguration applied_;
};

}  // namespace ostrimo::ui
