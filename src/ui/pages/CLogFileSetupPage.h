// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "&Record Data" tab: whether and where measured data are recorded (no file, one file, or a
// series of automatically named files in a directory with the policy that starts each new
// file), and the recording switch that the record button of the sensor window follows. GUI
// thread.

#include "config/SensorConfiguration.h"
#include "ui/pages/CScrollableSetupPage.h"
#include "ui/pages/PageFields.h"
#include "ui/pages/PageIds.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ostrimo::ui {

class ScaledSpinButton;
class ValidatingEdit;
class ValidityLabel;

class CLogFileSetupPage : public CScrollableSetupPage {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = page::kRecordData;

  explicit CLogFileSetupPage(QWidget* parent = nullptr);

  void UpdatePage() override;
  std::uint32_t GetPageState() override;
  int ComputeValidity() override;
  void ShowValidity(int messageId) override;

  // The "..." buttons: a save-style file question and the folder browser.
  void OnBrowseFile();
  void OnBrowseDirectory();

 protected:
  bool OnInitDialog() override;
  void Gather(config::SensorConfiguration& out) override;
  void GatherApplied(config::SensorConfiguration& out) override;
  void OnBaselineTaken(BaselineReason reason) override;
  bool Scatter(const config::SensorConfiguration& in) override;
  void RequestEffect() override;
  bool OnMessage(platform::MessageEvent& m) override;

 private:
  // The checked mode (0 no file, 1 one file, 2 multiple files) or -1; the checked creation
  // option 0..3 or -1.
  int Mode() const;
  int CreationOption() const;
  // Re-evaluates the page and tells the sensor window where the recording switch stands.
  void Changed();
  void BindFields();

  QButtonGroup* modes_ = nullptr;
  QButtonGroup* options_ = nullptr;
  // The name edit and "..." button of each mode that records to a name (by mode; none for 0).
  struct NameField {
    QLineEdit* edit = nullptr;
    QPushButton* browse = nullptr;
  };
  NameField names_[3];
  QLineEdit* fileName_ = nullptr;
  QLineEdit* directory_ = nullptr;
  QWidget* optionsBox_ = nullptr;
  QLabel* nLabel_ = nullptr;
  ValidatingEdit* n_ = nullptr;
  ScaledSpinButton* nSpin_ = nullptr;
  QCheckBox* recording_ = nullptr;
  ValidityLabel* validity_ = nullptr;
  PageFields fields_;
  config::SensorConfiguration applied_;
};

}  // namespace ostrimo::ui
