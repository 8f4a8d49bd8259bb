// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The diagnostics page: the low-level electronics settings of the calibration block (amplifier
// offsets, settle times, filament controller gains, ground and Pirani thresholds). Its fields are
// locked until an unlock word is typed on the calibration page: the first-level word opens the
// offsets and settle times, the second-level word everything. The lock only prevents editing;
// locked values are gathered, scattered and applied like any others. GUI thread.

#include <initializer_list>
#include <vector>

#include "config/SensorConfiguration.h"
#include "ui/pages/CScrollableSetupPage.h"
#include "ui/pages/DiagnosticsIds.h"
#include "ui/pages/PageFields.h"
#include "ui/pages/SpinField.h"

class QGridLayout;
class QLabel;
class QLineEdit;

namespace ostrimo::ui {

class ValidatingEdit;
class ValidityLabel;

class CDiagnosticsPage : public CScrollableSetupPage {
  Q_OBJECT
 public:
  explicit CDiagnosticsPage(QWidget* parent = nullptr);

  void OnPageSelected() override { UpdatePage(); }
  void UpdatePage() override;
  std::uint32_t GetPageState() override;
  int ComputeValidity() override;
  void ShowValidity(int messageId) override;

  // 0 locked, 1 offsets and settle times open, 2 everything open (as of the last update).
  int UnlockLevel() const { return level_; }

 protected:
  bool OnInitDialog() override;
  void Gather(config::SensorConfiguration& out) override;
  void GatherApplied(config::SensorConfiguration& out) override;
  void OnBaselineTaken(BaselineReason reason) override;
  bool Scatter(const config::SensorConfiguration& in) override;
  void RequestEffect() override;

 private:
  QWidget* MakeAmplifierGroup(QWidget* parent);
  QWidget* MakeFilamentGroup(QWidget* parent);
  QWidget* MakeThresholdGroup(QWidget* parent);
  struct FieldRow {
    const char* label;
    const SpinField& field;
    const char* unit;
  };
  void AddFieldRows(QGridLayout* grid, std::initializer_list<FieldRow> rows,
                    std::vector<QWidget*>& level);
  QWidget* MakeLockRow(QWidget* parent);
  // Asks the calibration page which unlock word its field holds.
  int QueryLevel();
  void ShowLevel(int level);
  void BindFields();

  SpinField totalOffset_, partialOffset_, rfSettle_, swSettle_;
  SpinField groundThreshold_, groundVoltage_, piraniThreshold_;
  QLineEdit* externalIon_ = nullptr;
  ValidatingEdit* gainP_ = nullptr;
  ValidatingEdit* gainI_ = nullptr;
  ValidatingEdit* gainD_ = nullptr;
  std::vector<QWidget*> levelOne_, levelTwo_;  // the controls each level opens
  QLabel* lockIcon_ = nullptr;
  QLabel* lockText_ = nullptr;
  ValidityLabel* validity_ = nullptr;
  int level_ = -1;
  PageFields fields_;
  // What the instrument was last given from this page (its fields of the calibration block).
  config::SensorConfiguration applied_;
};

}  // namespace ostrimo::ui
