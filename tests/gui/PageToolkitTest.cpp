// SPDX-License-Identifier: GPL-3.0-or-later
// The page toolkit: spin-backed state and gather, scatter of values a spin cannot take, the
// explicit validity order, the control kinds, precision of scattered values, the instrument's
// gather of applied values, and control ids that repeat from page to page.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "GuiTestSupport.h"
#include "config/SensorConfiguration.h"
#include "platform/MessageCatalogue.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/ScaledSpinButton.h"
#include "ui/controls/ValidatingEdit.h"
#include "ui/controls/ValidityLabel.h"
#include "ui/pages/CSetupPages.h"
#include "ui/pages/CTablePage.h"
#include "ui/pages/PageIds.h"

using namespace ostrimo;
using namespace ostrimo::ui;
using namespace ostrimo::platform;
using config::CalibrationParameters;
using config::SensorConfiguration;

namespace {

constexpr int kMass = 1029, kEnergy = 1035, kGain = 1077, kVolts = 1017, kCap = 1047;
constexpr int kEnable = 1193, kDisable = 1195;

const ControlEntry kCalControls[] = {
    {.id = kMass,
     .kind = ControlKind::SpinEdit,
     .label = "&Mass",
     .field = Bind(&SensorConfiguration::calibrationParameters, &CalibrationParameters::LowCalMass),
     .flags = 0,
     .decimals = 1,
     .format = "%1.0f",
     .low = 1,
     .high = 300,
     .initial = "1",
     .group = "Low Cal",
     .unit = "amu",
     .unitId = 1300},
    {.id = kEnergy,
     .kind = ControlKind::SpinEdit,
     .label = "&Ion Energy",
     .field =
         Bind(&SensorConfiguration::calibrationParameters, &CalibrationParameters::LowCalIonEnergy),
     .flags = 0,
     .decimals = 1,
     .scale = 0.1,
     .format = "%1.1f",
     .low = 1.0,
     .high = 12.0,
     .initial = "5.0",
     .group = "Low Cal"},
    {.id = kVolts,
     .kind = ControlKind::SpinEdit,
     .label = "&Voltage",
     .field = BindAttribute(&SensorConfiguration::calibrationParameters, "RFSettleTime"),
     .flags = kAllowExponent | kAllowSigns,
     .decimals = 0,
     .format = "%1.0f",
     .low = 0,
     .high = 3000,
     .initial = "0",
     .group = "High Cal",
     .besidePrevious = true},
    {.id = kCap,
     .kind = ControlKind::SpinEdit,
     .label = "&Cap",
     .field = Bind(&SensorConfiguration::calibrationParameters,
                   &CalibrationParameters::TotalIntegratingCap),
     .flags = 0,
     .decimals = 2,
     .scale = 0.01,
     .format = "%1.2f",
     .low = 8,
     .high = 12,
     .initial = "10.00",
     .group = "High Cal"},
    {.id = kGain,
     .kind = ControlKind::Edit,
     .label = "&Gain",
     .field = Bind(&SensorConfiguration::calibrationParameters,
                   &CalibrationParameters::FilamentControlP, "%g"),
     .initial = "-160000"},
    {.id = kEnable, .kind = ControlKind::Check, .label = "E&nable"},
    {.id = kDisable,
     .kind = ControlKind::ClearButton,
     .label = "&Disable",
     .sameRow = true,
     .target = kEnable},
};

// The order a page checks its fields in, which is not the order they sit in.
const ValidityCheck kCalChecks[] = {{kCap, 5014}, {kEnergy, 5004}, {kMass, 5001}, {kVolts, 5043}};

class CalPage : public CTablePage {
 public:
  CalPage()
      : CTablePage(kCalControls, BlockOf(&SensorConfiguration::calibrationParameters),
                   ApplyEffect::RestartScan, nullptr, kCalChecks) {}
};

class PageToolkitTest : public ::testing::Test {
 protected:
  PageToolkitTest() : pages(new CSetupPages(&view)) {
    view.resize(480, 500);
    pages->setGeometry(0, 0, 480, 500);
    view.show();
    page = Add(135);
  }
  CalPage* Add(int id) {
    const int index =
        pages->AddPage(page::kCalibrationTitle, id, id, [] { return std::make_unique<CalPage>(); });
    test::ProcessEvents();
    return static_cast<CalPage*>(pages->PageAt(index));
  }
  ValidatingEdit* Edit(int id) const { return page->Control<ValidatingEdit>(id); }
  ScaledSpinButton* Spin(int id) const { return page->Control<ScaledSpinButton>(id + 1); }
  SensorConfiguration Gather(LParam applied = 0) const {
    SensorConfiguration c;
    SendMessage(page, UWM_GATHER_CONFIG, reinterpret_cast<WParam>(&c), applied);
    return c;
  }

  QWidget view;
  CSetupPages* pages;
  CalPage* page;
};

}  // namespace

TEST_F(PageToolkitTest, StateAndGatherFollowTheSpinAndWholeNumbersAreTruncated) {
  // The typed text moves the spin to the nearest step; the gather takes the spin's value.
  Edit(kMass)->setText("12.7");
  EXPECT_EQ(Spin(kMass)->Position(), 13);
  EXPECT_EQ(Gather().calibrationParameters.LowCalMass, 13);
  // A text that differs but gives the same spin value is no change.
  Edit(kMass)->setText("1");
  EXPECT_EQ(page->IsModified(), 0);
  Edit(kMass)->setText("1.0");
  EXPECT_EQ(page->IsModified(), 0);
  EXPECT_EQ(page->LastMark(), kMarkClean);
  // A fractional spin value into a whole-number field is truncated, not rounded.
  Spin(kVolts)->SetScale(0.5);
  Spin(kVolts)->SetRange(0, 3000);
  Spin(kVolts)->SetFormat("%1.1f");
  Edit(kVolts)->SetDecimals(1);
  ASSERT_TRUE(Spin(kVolts)->SetValue(7.5, true));
  ASSERT_EQ(Edit(kVolts)->text(), "7.5");
  EXPECT_EQ(Gather().calibrationParameters.RFSettleTime, 7);
  EXPECT_DOUBLE_EQ(Gather().calibrationParameters.LowCalIonEnergy, 5.0);
}

TEST_F(PageToolkitTest, ScatterIgnoresValuesTheSpinCannotTakeAndKeepsPrecision) {
  SensorConfiguration in;
  in.calibrationParameters.Present = 1;
  in.calibrationParameters.LowCalMass = 500;  // beyond 1..300
  in.calibrationParameters.LowCalIonEnergy = 7.5;
  in.calibrationParameters.TotalIntegratingCap = 99;  // beyond 8..12
  in.calibrationParameters.FilamentControlP = 1234567.5;
  SendMessage(page, UWM_SCATTER_CONFIG, reinterpret_cast<WParam>(&in));
  EXPECT_EQ(Edit(kMass)->text(), "1");
  EXPECT_EQ(Edit(kCap)->text(), "10.00");
  EXPECT_EQ(Edit(kEnergy)->text(), "7.5");
  EXPECT_EQ(Edit(kGain)->text(), "1234567.5");
  const SensorConfiguration out = Gather();
  EXPECT_EQ(out.calibrationParameters.LowCalMass, 1);
  EXPECT_DOUBLE_EQ(out.calibrationParameters.TotalIntegratingCap, 10.0);
  EXPECT_DOUBLE_EQ(out.calibrationParameters.FilamentControlP, 1234567.5);
}

TEST_F(PageToolkitTest, ValidityFollowsTheListedOrderAndChecksDisabledEdits) {
  Edit(kMass)->setText("400");
  Edit(kEnergy)->setText("13.0");
  EXPECT_EQ(page->ComputeValidity(), 5004);  // energy is listed before mass
  Edit(kEnergy)->setText("5.0");
  EXPECT_EQ(page->ComputeValidity(), 5001);
  Edit(kMass)->setEnabled(false);
  EXPECT_EQ(page->ComputeValidity(), 5001);  // disabled, still checked
  Edit(kMass)->setEnabled(true);
  Edit(kMass)->setText("3");
  EXPECT_EQ(page->ComputeValidity(), 0);
  auto* line = page->Validity();
  EXPECT_FALSE(line->isVisible());
  EXPECT_TRUE(line->sizePolicy().retainSizeWhenHidden());
  Edit(kCap)->setText("7.00");
  EXPECT_TRUE(line->isVisible());
  EXPECT_EQ(line->text(), "Total Integrating Cap value is invalid");
  // The line spans the page.
  EXPECT_GE(line->width(), page->width() - 40);
}

TEST_F(PageToolkitTest, HugeTypedNumbersAreRefusedNotConverted) {
  for (const char* text : {"1e20", "-1e20", "1e308", "99999999999"}) {
    Edit(kVolts)->setText(text);
    EXPECT_FALSE(Edit(kVolts)->IsValid()) << text;
    EXPECT_EQ(page->ComputeValidity(), 5043) << text;
    EXPECT_EQ(Spin(kVolts)->Position(), 0) << text;
  }
}

TEST_F(PageToolkitTest, ClearButtonOnlyClears) {
  auto* box = page->Control<QCheckBox>(kEnable);
  auto* clear = page->Control<QPushButton>(kDisable);
  ASSERT_TRUE(box && clear);
  box->click();
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(page->IsModified(), 1);
  clear->click();
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(page->IsModified(), 0);
  clear->click();
  EXPECT_FALSE(box->isChecked());
}

TEST_F(PageToolkitTest, InstrumentGetsAppliedValuesAndAnInvalidPageNeverApplies) {
  Edit(kEnergy)->setText("8.0");
  // Not applied yet: the instrument's gather still has the default, a save the shown value.
  EXPECT_DOUBLE_EQ(Gather(kGatherApplied).calibrationParameters.LowCalIonEnergy, 5.0);
  EXPECT_DOUBLE_EQ(Gather().calibrationParameters.LowCalIonEnergy, 8.0);
  EXPECT_EQ(Gather(kGatherApplied).calibrationParameters.Present, 1);
  SendMessage(page, UWM_APPLY);
  EXPECT_DOUBLE_EQ(Gather(kGatherApplied).calibrationParameters.LowCalIonEnergy, 8.0);
  // An invalid page keeps its flag through an apply and the instrument keeps the last values.
  Edit(kEnergy)->setText("9.0");
  Edit(kMass)->setText("0");
  ASSERT_NE(page->ComputeValidity(), 0);
  SendMessage(page, UWM_APPLY);
  EXPECT_EQ(page->IsModified(), 1);
  const SensorConfiguration applied = Gather(kGatherApplied);
  EXPECT_DOUBLE_EQ(applied.calibrationParameters.LowCalIonEnergy, 8.0);
  EXPECT_EQ(applied.calibrationParameters.LowCalMass, 1);
  // A valid scatter is applied.
  SensorConfiguration in;
  in.calibrationParameters.Present = 1;
  in.calibrationParameters.LowCalMass = 2;
  in.calibrationParameters.LowCalIonEnergy = 6.0;
  in.calibrationParameters.TotalIntegratingCap = 10;
  SendMessage(page, UWM_SCATTER_CONFIG, reinterpret_cast<WParam>(&in));
  ASSERT_EQ(page->ComputeValidity(), 0);
  EXPECT_DOUBLE_EQ(Gather(kGatherApplied).calibrationParameters.LowCalIonEnergy, 6.0);
  // One that leaves the page invalid is shown but not applied.
  in.calibrationParameters.LowCalIonEnergy = 4.0;
  in.calibrationParameters.RFSettleTime = 9999;  // out of the spin: the field keeps 0
  Edit(kVolts)->setText("5000");                 // shown invalid after the scatter
  SendMessage(page, UWM_SCATTER_CONFIG, reinterpret_cast<WParam>(&in));
  ASSERT_NE(page->ComputeValidity(), 0);
  EXPECT_DOUBLE_EQ(Gather(kGatherApplied).calibrationParameters.LowCalIonEnergy, 6.0);
}

TEST_F(PageToolkitTest, IdsAreFoundInsideTheirOwnPage) {
  CalPage* other = Add(147);
  other->Control<ValidatingEdit>(kMass)->setText("42");
  EXPECT_EQ(Edit(kMass)->text(), "1");
  EXPECT_EQ(other->Control<ValidatingEdit>(kMass)->text(), "42");
  EXPECT_NE(page->Control(kMass), other->Control(kMass));
  // Unit labels are found through their page as well.
  ASSERT_NE(page->Control<QLabel>(1300), nullptr);
  EXPECT_EQ(page->Control<QLabel>(1300)->text(), "amu");
  EXPECT_NE(page->Control(1300), other->Control(1300));
}
