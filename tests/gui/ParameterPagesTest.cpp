// SPDX-License-Identifier: GPL-3.0-or-later
// The operating, sweep and calibration parameter pages: their rules as tables of cases, their
// gathers and scatters, and the texts a saved configuration gets from them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>

#include "GuiTestSupport.h"
#include "config/ConfigurationWriter.h"
#include "config/SensorConfiguration.h"
#include "platform/MessageCatalogue.h"
#include "ui/controls/Combos.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/ScaledSpinButton.h"
#include "ui/controls/ValidatingEdit.h"
#include "ui/pages/CCalibrationParamsPage.h"
#include "ui/pages/CMassTablePage.h"
#include "ui/pages/COperatingParamsPage.h"
#include "ui/pages/CScanningParametersPage.h"
#include "ui/pages/CScrollableSetupPage.h"
#include "ui/pages/CSetupPages.h"
#include "ui/pages/CalibrationIds.h"
#include "ui/pages/MassGrid.h"
#include "ui/pages/OperatingIds.h"
#include "ui/pages/PageIds.h"
#include "ui/pages/PageSet.h"
#include "ui/pages/PageStrings.h"
#include "ui/pages/ScanningIds.h"
#include "ui/shell/CChildFrame.h"

using namespace ostrimo;
using namespace ostrimo::ui;
using namespace ostrimo::platform;
using config::SensorConfiguration;

namespace {

// Stands in for the sensor view: keeps what the pages tell it.
class ViewStub : public QWidget, public test::HubRecorder {
 public:
  // The pages get a fixed 480 by 600 area inside the view. The container has the view as its Qt
  // parent, so it is destroyed with it.
  ViewStub() : pages(new CSetupPages(this)) { pages->setGeometry(0, 0, 480, 600); }
  CSetupPages* pages;
};

// Answers the Pirani reading as the outputs page would, and counts the whole gathers.
class ReadingsPage : public CSetupPage {
 public:
  // Reports no problem whatever the readings are, so this page cannot make a validity query fail.
  int ComputeValidity() override { return 0; }
  // The reading handed out on UWM_GET_PIRANI. A test sets both before it clicks a recalibration
  // button.
  double volts = 0, celsius = 25;
  // Goes up by one for each gather that reaches this page. A test compares two values of it to
  // prove that no gather ran in between.
  int gathers = 0;

 protected:
  void Gather(SensorConfiguration&) override { ++gathers; }
  // Both parameters of UWM_GET_PIRANI are addresses to write to, volts in wParam and temperature
  // in lParam, and either may be null. Returning true marks the message as answered; other
  // messages are left to the sender's default handling.
  bool OnMessage(MessageEvent& m) override {
    if (m.type() != UWM_GET_PIRANI) return false;
    if (auto* v = reinterpret_cast<double*>(m.wParam)) *v = volts;
    if (auto* t = reinterpret_cast<double*>(m.lParam)) *t = celsius;
    return true;
  }
};

// Puts four live pages into one container inside a real child frame, so that messages sent to the
// frame travel to the pages as they would in a sensor window. Gather and Scatter go through the
// frame, Edit and the page pointers reach single controls, and the view records what the pages
// report upwards. The page pointers are borrowed from the container.
class ParameterPagesTest : public ::testing::Test {
 protected:
  // The frame is built from the view, so `view` has to stay declared before `frame`: members are
  // initialised in declaration order, whatever this list says.
  ParameterPagesTest() : view(new ViewStub), frame(view) {
    // Comes before any page is built, so the pages start without settings left behind by an
    // earlier test.
    test::ClearSettings();
    frame.resize(600, 700);
    frame.show();
    // The order of these calls fixes the tab indices: sweep 0, operating 1, calibration 2,
    // readings 3. Tests that switch tabs by number depend on it.
    scanning = Add<CScanningParametersPage>(page::kScanning);
    operating = Add<COperatingParamsPage>(page::kOperating);
    calibration = Add<CCalibrationParamsPage>(page::kCalibration);
    readings = Add<ReadingsPage>(page::kOutputs);
  }
  // Adds a page and returns it by its real type. The cast is unchecked, but it holds because the
  // factory passed to AddPage builds exactly a Page, and the index AddPage returns is used to
  // fetch it.
  template <class Page>
  Page* Add(int id) {
    // The title id 7000 is shared by the pages added here; `id` serves as both of the other
    // identifiers, so SelectPageById can find the page by its PageIds constant.
    const int index = view->pages->AddPage(7000, id, id, [] { return std::make_unique<Page>(); });
    test::ProcessEvents();
    return static_cast<Page*>(view->pages->PageAt(index));
  }
  static ValidatingEdit* Edit(CTablePage* page, int id) {
    return page->Control<ValidatingEdit>(id);
  }
  // Collects one configuration from the pages. The default of 0 asks for what the controls show
  // now; kGatherApplied asks for the values last applied, which differ when a control holds
  // something that was not taken over. The address of a local is passed, so this relies on the
  // message being handled before SendMessage returns.
  SensorConfiguration Gather(LParam applied = 0) {
    SensorConfiguration c;
    SendMessage(&frame, UWM_GATHER_CONFIG, reinterpret_cast<WParam>(&c), applied);
    return c;
  }
  // Loads a configuration into the pages through the frame, then lets pending events run so that
  // the checks afterwards see settled controls.
  void Scatter(const SensorConfiguration& c) {
    SendMessage(&frame, UWM_SCATTER_CONFIG, reinterpret_cast<WParam>(&c));
    test::ProcessEvents();
  }

  ViewStub* view;
  CChildFrame frame;
  CScanningParametersPage* scanning;
  COperatingParamsPage* operating;
  CCalibrationParamsPage* calibration;
  ReadingsPage* readings;
};

}  // namespace

// In the setup container's 480 px (the width a sensor window gives it) no setup page needs a
// horizontal scroll bar of its own, whether or not the vertical one shows, and a scrolling
// page's content never runs under the vertical bar, also when the page was made before the
// container was shown. A page that does not scroll fits its controls into that width. (The mass
// table's grid scrolls its many columns itself, as a grid does.)
TEST(ParameterPagesLayout, PagesFitTheSetupWidth) {
  // A tall and a short container, since a low height is what makes a scrolling page show its
  // vertical bar and lose width to it.
  for (int height : {700, 300}) {
    for (const PageEntry& entry : SensorPageSet()) {
      CSetupPages container;
      container.resize(480, height);
      // The page is added before the container is shown, which covers the case of a page laid out
      // while still hidden.
      container.AddPage(entry.titleId, entry.templateId, entry.templateId, entry.factory);
      container.show();
      test::ProcessEvents();
      CSetupPage* page = container.PageAt(0);
      ASSERT_NE(page, nullptr) << entry.templateId;
      const std::string where =
          "page " + std::to_string(entry.templateId) + " at height " + std::to_string(height);
      // Restricted to direct children on purpose: a scroll bar nested inside a grid belongs to the
      // grid and must not fail this check.
      for (auto* bar : page->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly)) {
        if (bar->orientation() == Qt::Horizontal) {
          EXPECT_FALSE(bar->isVisible()) << where;
        }
      }
      // A scrolling page is measured against its client area, the part its content can be seen in.
      // Other pages have no such area, so their minimum width is compared with the width they were
      // given.
      if (auto* scrolling = dynamic_cast<CScrollableSetupPage*>(page)) {
        EXPECT_LE(scrolling->Content()->width(), scrolling->ClientSize().width()) << where;
      } else {
        EXPECT_LE(page->minimumSizeHint().width(), page->width()) << where;
      }
    }
  }
}

// ---- operating page ----

TEST_F(ParameterPagesTest, EnergyAndEmissionAreCheckedAsAPair) {
  namespace op = operating;
  struct Case {
    const char* energy;
    const char* emission;
    bool energyValid, emissionValid;
    int validity;
  };
  // Two kinds of failure are told apart. A pair that does not fit together marks both edits: at
  // 50.0, an emission of 2.6 passes and 2.7 fails on both sides. A value outside its own spin
  // range marks that edit alone, as 4.1 does at 70.0.
  const Case cases[] = {
      {"70.0", "4.0", true, true, 0},
      {"50.0", "2.6", true, true, 0},
      {"50.0", "2.7", false, false, kIdEnergyTooLow},
      {"10.0", "0.1", false, false, kIdEnergyTooLow},
      {"20.0", "0.7", true, true, 0},
      {"20.0", "0.8", false, false, kIdEnergyTooLow},
      {"70.0", "4.1", true, false, kIdEmissionTooHigh},  // outside the emission spin
      {"150.1", "2.0", false, true, kIdEnergyTooLow},    // outside the energy spin
  };
  for (const Case& c : cases) {
    Edit(operating, op::kElectronEnergy)->setText(c.energy);
    Edit(operating, op::kEmission)->setText(c.emission);
    // Changing one edit re-checks the other.
    Edit(operating, op::kElectronEnergy)->setText(c.energy);
    test::ProcessEvents();
    EXPECT_EQ(Edit(operating, op::kElectronEnergy)->IsValid(), c.energyValid)
        << c.energy << "/" << c.emission;
    EXPECT_EQ(Edit(operating, op::kEmission)->IsValid(), c.emissionValid)
        << c.energy << "/" << c.emission;
    EXPECT_EQ(operating->ComputeValidity(), c.validity) << c.energy << "/" << c.emission;
  }
}

// The limit is strict: 69.9 shows the icon and 70.0 hides it. The view has to be told of both
// changes, so the recorded flag is checked along with the icon.
TEST_F(ParameterPagesTest, EnergyBelowSeventyShowsTheWarningAndTellsTheView) {
  namespace op = operating;
  auto* icon = operating->Control<QLabel>(op::kEnergyWarning);
  ASSERT_NE(icon, nullptr);
  EXPECT_FALSE(icon->toolTip().isEmpty());
  // The page must be the selected one, because isVisible() is false for a widget whose parent is
  // hidden, whatever its own state.
  view->pages->SelectPageById(page::kOperating, 0);
  // The values go on, off and on again, so both directions of the change are exercised.
  for (auto [text, shown] : {std::pair{"69.9", true}, {"70.0", false}, {"12.0", true}}) {
    Edit(operating, op::kEmission)->setText("0.1");
    Edit(operating, op::kElectronEnergy)->setText(text);
    EXPECT_EQ(icon->isVisible(), shown) << text;
    EXPECT_EQ(view->energyWarning, shown ? 1 : 0) << text;
  }
}

TEST_F(ParameterPagesTest, TargetPressureRangeFollowsItsUnits) {
  namespace op = operating;
  auto* units = operating->Control<CIDCombo>(op::kTargetUnits);
  EXPECT_EQ(units->itemText(0), "Pascal");  // sorted
  // Pascal is picked by index, which rests on the sorted order checked just above.
  units->setCurrentIndex(0);
  Edit(operating, op::kTargetPressure)->setText("1e-7");
  EXPECT_EQ(operating->ComputeValidity(), kIdTargetPressureInvalid);
  Edit(operating, op::kTargetPressure)->setText("1e-3");
  EXPECT_EQ(operating->ComputeValidity(), 0);
  // Only the units change here. The text 1e-3, valid in Pascal a moment ago, has to be judged
  // again against the Torr range and fail.
  units->setCurrentIndex(1);  // Torr: 1e-7 .. 1e-4
  EXPECT_EQ(operating->ComputeValidity(), kIdTargetPressureInvalid);
  Edit(operating, op::kTargetPressure)->setText("1e-7");
  EXPECT_EQ(operating->ComputeValidity(), 0);
}

TEST_F(ParameterPagesTest, MultiplierFieldsFollowTheEnableBoxAndHugeVoltagesAreRefused) {
  namespace op = operating;
  // The labels and the unit text are listed with the edits because they are greyed out together
  // with them.
  const int fields[] = {op::kMultiplierVoltage, op::kMultiplierVoltageLabel,
                        op::kMultiplierVoltageUnit, op::kMultiplierScale,
                        op::kMultiplierScaleLabel};
  for (int id : fields) EXPECT_FALSE(operating->Control(id)->isEnabled()) << id;
  // click() acts like the user and also emits clicked(), which setChecked() would not.
  operating->Control<QCheckBox>(op::kEnableMultiplier)->click();
  for (int id : fields) EXPECT_TRUE(operating->Control(id)->isEnabled()) << id;
  // The button has to clear the box as well as disable the fields, so that the two cannot
  // disagree.
  operating->Control<QPushButton>(op::kDisableMultiplier)->click();
  EXPECT_FALSE(operating->Control<QCheckBox>(op::kEnableMultiplier)->isChecked());
  for (int id : fields) EXPECT_FALSE(operating->Control(id)->isEnabled()) << id;
  // Still checked while disabled: a voltage no controller takes, typed or pasted.
  Edit(operating, op::kMultiplierVoltage)->setText("1e20");
  EXPECT_FALSE(Edit(operating, op::kMultiplierVoltage)->IsValid());
  EXPECT_EQ(operating->ComputeValidity(), kIdMultiplierVoltageInvalid);
  // A plausible voltage makes the page valid again although the multiplier is still off, so the
  // enable box does not decide validity.
  Edit(operating, op::kMultiplierVoltage)->setText("2500");
  EXPECT_EQ(operating->ComputeValidity(), 0);
}

TEST_F(ParameterPagesTest, OperatingScatterShowsCompactNumbersAndIgnoresWhatItCannotShow) {
  namespace op = operating;
  // Starting from a gather keeps the fields this test does not touch at the values the pages
  // already show.
  SensorConfiguration c = Gather();
  auto& o = c.operatingParameters;
  o.TargetPressure = 1e-7;
  o.MultiplierScale = 1000;
  o.ElectronEnergy = 200;  // beyond the spin: the field keeps 70.0
  o.Focus1 = -20;
  // A unit the list does not have. The earlier selection, Torr, must survive, unlike an unknown
  // mode, which clears the selection further down.
  o.TargetPressureUnits = "Bar";
  o.Filament = 1;
  Scatter(c);
  // Compact form: the point stays without a zero after it, and the exponent is not padded.
  EXPECT_EQ(Edit(operating, op::kTargetPressure)->text(), "1.e-7");
  EXPECT_EQ(Edit(operating, op::kMultiplierScale)->text(), "1.e3");
  EXPECT_EQ(Edit(operating, op::kElectronEnergy)->text(), "70.0");
  EXPECT_EQ(Edit(operating, op::kFocus1)->text(), "-20");
  EXPECT_EQ(operating->Control<QComboBox>(op::kTargetUnits)->currentText(), "Torr");
  // Loading a configuration also informs the view of the filament state; no apply is needed for
  // that.
  EXPECT_EQ(view->filamentBuddy, 1);
  // Values that come from a scatter are not edits by the user, so the page must not count as
  // modified afterwards.
  EXPECT_EQ(operating->IsModified(), 0);
  // A mode the list does not have leaves no selection.
  o.Mode = "Leak detect";
  Scatter(c);
  EXPECT_EQ(operating->ComputeValidity(), kIdNoModeSelected);
}

// The trend mode needs an enabled row of the mass table page. The rule runs at every idle
// validity query, so it asks that page for its rows instead of gathering every page.
TEST_F(ParameterPagesTest, TrendNeedsAnEnabledMassTableRow) {
  namespace op = operating;
  // The mass table is added in this test alone, as the fifth tab. The fixture leaves it out, so
  // the other tests run without it.
  auto* table = Add<CMassTablePage>(page::kMassTable);
  ASSERT_NE(table, nullptr);
  auto* mode = operating->Control<CModeCombo>(op::kMode);
  const int trend = mode->findText("Trend");
  // Replaces the table with one row per entry, where 1 means enabled and 0 disabled: {0, 1} gives
  // mass 28 disabled and mass 29 enabled. The rest of the configuration, mode included, goes back
  // as it was gathered.
  auto load = [&](std::vector<int> enabled) {
    SensorConfiguration c = Gather();
    c.massTableParameters.Rows.clear();
    for (int i = 0; i < static_cast<int>(enabled.size()); ++i) {
      config::MassTableRow row;
      row.Enabled = enabled[static_cast<size_t>(i)];
      row.Mass = 28 + i;
      row.Dwell = "1";
      c.massTableParameters.Rows.push_back(row);
    }
    Scatter(c);
  };
  load({0, 0});
  view->pages->TabBar()->setCurrentIndex(1);  // the user selects the page: it looks again
  // The brackets mark a mode that cannot be used now. They are in the displayed text only;
  // findText still finds the item as "Trend", which the loop below relies on.
  EXPECT_EQ(mode->DisplayText(trend), "(Trend)");
  EXPECT_EQ(mode->DisplayText(mode->findText("Calibration")), "Calibration");

  struct Case {
    std::vector<int> enabled;
    const char* mode;
    int validity;
  };
  // An empty table counts the same as one whose rows are all disabled, and neither matters in the
  // other modes.
  const Case cases[] = {{{0, 0}, "Trend", kIdMassTableEmpty},
                        {{}, "Trend", kIdMassTableEmpty},
                        {{0, 1}, "Trend", 0},
                        {{1}, "Trend", 0},
                        {{0, 0}, "Calibration", 0},
                        {{0, 0}, "Mass sweep", 0}};
  for (const Case& c : cases) {
    load(c.enabled);
    mode->setCurrentIndex(mode->findText(c.mode));
    // The same verdict as a whole gather of the shown configuration gives.
    const bool anyEnabled = Gather().massTableParameters.AnyEnabled();
    EXPECT_EQ(c.validity == 0, anyEnabled || std::string(c.mode) != "Trend") << c.mode;
    // Read after the comparison above, whose own Gather() raises the counter. Taken earlier, the
    // check below would fail each time.
    const int gathers = readings->gathers;
    // The idle query the sensor view sends to its pages.
    int allValid = 1, anyModified = 0;
    // Both integers are passed by address for the pages to update. They start at the neutral
    // values, all valid and nothing modified.
    BroadcastDeep(view, UWM_QUERY_VALIDITY, reinterpret_cast<WParam>(&allValid),
                  reinterpret_cast<LParam>(&anyModified));
    EXPECT_EQ(operating->ComputeValidity(), c.validity) << c.mode << " " << c.enabled.size();
    EXPECT_EQ(readings->gathers, gathers) << "the validity query gathered every page";
  }
  // An enabled row typed into the grid counts at once, without a gather in between.
  load({0, 0});
  mode->setCurrentIndex(trend);
  ASSERT_EQ(operating->ComputeValidity(), kIdMassTableEmpty);
  // Written straight into the grid, so no scatter or gather carries the row over. The validity
  // check must find it by asking the table page.
  table->Grid()->SetText(0, grid::kEnabled, grid::kYes);
  EXPECT_EQ(operating->ComputeValidity(), 0);
  // Leaves the tab and returns to it, because a tab bar does not signal a change when the current
  // index is set again. The return is what makes the page refresh its bracketed text.
  view->pages->TabBar()->setCurrentIndex(0);
  view->pages->TabBar()->setCurrentIndex(1);
  EXPECT_EQ(mode->DisplayText(trend), "Trend");
}

TEST_F(ParameterPagesTest, FilamentSwitchAndApplyTellTheView) {
  namespace op = operating;
  auto* on = operating->Control<QCheckBox>(op::kFilamentOn);
  // The codes are 2 for on, 3 for off and 1 for toggling. The two toggles in a row start from on
  // and give off, then on, which a fixed setting could not do.
  for (auto [how, expected] : {std::pair{2, true}, {1, false}, {1, true}, {3, false}}) {
    SendMessage(operating, UWM_FILAMENT_SWITCH, static_cast<WParam>(how));
    EXPECT_EQ(on->isChecked(), expected) << how;
  }
  SendMessage(operating, UWM_FILAMENT_SWITCH, 2);
  // The applied gather below reports the filament as on, and the apply itself must ask the view
  // once for a restart of the scans.
  BroadcastDeep(view->pages, UWM_APPLY);
  EXPECT_EQ(view->restartScans, 1);
  EXPECT_EQ(view->filamentBuddy, 1);
  EXPECT_EQ(Gather(kGatherApplied).operatingParameters.Filament, 1);
}

TEST_F(ParameterPagesTest, OperatingGatherCarriesTheItemIdentities) {
  namespace op = operating;
  operating->Control<QComboBox>(op::kMode)->setCurrentIndex(2);  // Calibration
  // Chosen by its text, so the test does not depend on where the item stands in the list.
  operating->Control<QComboBox>(op::kPressureUnits)
      ->setCurrentIndex(operating->Control<QComboBox>(op::kPressureUnits)->findText("Pascal"));
  const auto o = Gather().operatingParameters;
  EXPECT_EQ(o.Present, 1);
  EXPECT_EQ(o.Mode, "Calibration");
  // Each choice travels as its name and as the identifier of its item, and both have to describe
  // the same selection.
  EXPECT_EQ(o.Selections.ModeTextId, 153);
  EXPECT_EQ(o.Selections.ModeCode, 6);
  EXPECT_EQ(o.PressureUnits, "Pascal");
  EXPECT_EQ(o.Selections.PressureUnitsId, 145);
  EXPECT_EQ(o.Selections.AutoZeroId, 136);
  EXPECT_EQ(o.Selections.ScanModeId, 139);
  EXPECT_EQ(o.ScanMode, "Sweep");
  // From here on the values are the page's starting ones; nothing in this test has set them.
  EXPECT_EQ(o.Focus1, -18);
  EXPECT_EQ(o.Focus2, -68);
  EXPECT_DOUBLE_EQ(o.MultiplierScale, 1000);
  EXPECT_DOUBLE_EQ(o.TargetPressure, 1e-7);
}

TEST_F(ParameterPagesTest, SavedConfigurationHasThePagesValuesAsText) {
  namespace op = operating;
  Edit(operating, op::kElectronEnergy)->setText("55.5");
  Edit(operating, op::kEmission)->setText("1.5");
  Edit(operating, op::kTargetPressure)->setText("2e-7");
  // The pair 55.5 and 1.5 and the pressure have to be valid first, otherwise the texts below would
  // say nothing about a normal save.
  ASSERT_EQ(operating->ComputeValidity(), 0);
  // The gather below asks for applied values, so the edits must be applied before it.
  BroadcastDeep(view->pages, UWM_APPLY);
  SensorConfiguration c = Gather(kGatherApplied);
  const std::string text = config::WriteConfigurationText(c);
  EXPECT_NE(text.find("ElectronEnergy=\"55.5\""), std::string::npos) << text;
  EXPECT_NE(text.find("FilamentEmission=\"1.5\""), std::string::npos) << text;
  // The file has its own number format: the edit took 2e-7, while the file gets two decimals and a
  // two-digit exponent.
  EXPECT_NE(text.find("TargetPressure=\"2.00e-07\""), std::string::npos) << text;
  // This value and the next belong to the sweep and calibration pages, which were left alone. They
  // show that the saved text joins the contributions of several pages.
  EXPECT_NE(text.find("LowMass=\"1\""), std::string::npos) << text;
  EXPECT_NE(text.find("HighCalMass=\"100\""), std::string::npos) << text;
}

// ---- sweep page ----

TEST_F(ParameterPagesTest, MassPairRules) {
  namespace sc = scanning;
  struct Case {
    const char* low;
    const char* high;
    bool lowValid, highValid;
    int validity;
  };
  // Equal or reversed masses mark both edits, since neither is wrong by itself. A mass beyond its
  // own range marks just that edit, as 311 does.
  const Case cases[] = {
      {"1", "100", true, true, 0},
      {"100", "100", false, false, kIdMassesEqual},
      {"120", "100", false, false, kIdMassOrder},
      {"1", "311", true, false, kIdMassRange},  // beyond the spin: the old value would go out
  };
  for (const Case& c : cases) {
    Edit(scanning, sc::kLowMass)->setText(c.low);
    Edit(scanning, sc::kHighMass)->setText(c.high);
    test::ProcessEvents();
    EXPECT_EQ(Edit(scanning, sc::kLowMass)->IsValid(), c.lowValid) << c.low << "/" << c.high;
    EXPECT_EQ(Edit(scanning, sc::kHighMass)->IsValid(), c.highValid) << c.low << "/" << c.high;
    EXPECT_EQ(scanning->ComputeValidity(), c.validity) << c.low << "/" << c.high;
  }
}

TEST_F(ParameterPagesTest, ScanSpeedFromAFileSelectsItsItemOrLeavesThePageInvalid) {
  namespace sc = scanning;
  auto* speed = scanning->Control<CIDCombo>(sc::kSpeed);
  EXPECT_EQ(speed->currentText(), "48");
  EXPECT_EQ(speed->SelectedData(), 0x501E0);
  SensorConfiguration c = Gather();
  // Each value must survive the trip from file to list and back. The last one, 0.5, also matters
  // later: it is the speed the applied gather still returns after an unknown speed was loaded.
  for (auto [value, text] : {std::pair{48.0, "48"}, {0.1, "0.1"}, {1000.0, "1000"}, {0.5, "0.5"}}) {
    c.scanParameters.ScanSpeed = value;
    Scatter(c);
    EXPECT_EQ(speed->currentText(), text) << value;
    EXPECT_EQ(scanning->ComputeValidity(), 0) << value;
    EXPECT_DOUBLE_EQ(Gather().scanParameters.ScanSpeed, value);
  }
  // 47 has no item in the list. The selection is cleared rather than moved to the nearest speed,
  // 48, so the page turns invalid.
  c.scanParameters.ScanSpeed = 47;
  Scatter(c);
  EXPECT_EQ(speed->currentIndex(), -1);
  EXPECT_EQ(scanning->ComputeValidity(), kIdNoScanSpeed);
  // The controller keeps the last speed it was given; 0 amu/s never reaches it.
  EXPECT_DOUBLE_EQ(Gather(kGatherApplied).scanParameters.ScanSpeed, 0.5);
  // The plain gather reports the shown state, and with nothing selected that is 0.
  EXPECT_DOUBLE_EQ(Gather().scanParameters.ScanSpeed, 0.0);
}

TEST_F(ParameterPagesTest, ModelLimitsTheHighMass) {
  namespace sc = scanning;
  struct Case {
    int model;
    const char* high;
    const char* after;
    int limit;
  };
  // Model 100 caps the range at 110, so 300 is replaced by 100. A mass within the new limit is
  // kept, including 310 exactly at the edge. The rows also raise the limit again: 200 is typed
  // while the range still ends at 110, and model 200 must then let it stand.
  const Case cases[] = {
      {100, "300", "100", 110}, {200, "200", "200", 210}, {300, "310", "310", 310}};
  for (const Case& c : cases) {
    Edit(scanning, sc::kHighMass)->setText(c.high);
    // The message packs two numbers into one parameter, the model in the low 16 bits and the
    // serial number in the high ones.
    SendMessage(scanning, UWM_MODELINFO, static_cast<WParam>((1234u << 16) | c.model));
    EXPECT_EQ(Edit(scanning, sc::kHighMass)->text(), c.after) << c.model;
    double low = 0, high = 0;
    scanning->Control<ScaledSpinButton>(sc::kHighMassSpin)->GetRange(&low, &high);
    EXPECT_EQ(high, c.limit) << c.model;
  }
}

// ---- calibration page ----

TEST_F(ParameterPagesTest, CalibrationValidityOrder) {
  namespace cal = calibration;
  struct Case {
    int id;
    const char* text;
    int message;
  };
  // Each case adds one problem; the message is the first in the page's order.
  const Case cases[] = {
      {cal::kPirani1Atm, "2.6", kIdPirani1AtmInvalid},
      {cal::kPiraniZero, "0.1", kIdPiraniZeroInvalid},
      {cal::kPartialCap, "5.5", kIdPartialCapInvalid},
      {cal::kTotalCap, "7", kIdTotalCapInvalid},
      {cal::kLowPosition, "-6", kIdLowCalPositionInvalid},
      {cal::kHighPosition, "6", kIdHighCalPositionInvalid},
      {cal::kLowIonEnergy, "0.5", kIdLowCalIonEnergyInvalid},
      {cal::kHighIonEnergy, "13", kIdHighCalIonEnergyInvalid},
      {cal::kLowResolution, "5000", kIdLowCalResolutionInvalid},
      {cal::kHighResolution, "4096", kIdHighCalResolutionInvalid},
      {cal::kLowMass, "101", kIdCalMassOrder},
      {cal::kLowMass, "301", kIdLowCalMassInvalid},
      {cal::kHighMass, "0", kIdHighCalMassInvalid},
  };
  EXPECT_EQ(calibration->ComputeValidity(), 0);
  // The errors pile up, as no field is put back. Each row must therefore outrank those before it,
  // so the table runs from the message checked last to the one checked first. The low mass of 101
  // fails against the high mass of 100, and 301 then breaks its own range.
  for (const Case& c : cases) {
    Edit(calibration, c.id)->setText(c.text);
    EXPECT_EQ(calibration->ComputeValidity(), c.message) << c.id << " " << c.text;
  }
}

// The rule differs from the sweep page, where two equal masses are refused. Here 100 and 100 pass
// and 101 over 100 fails.
TEST_F(ParameterPagesTest, CalibrationMassesMayBeEqual) {
  namespace cal = calibration;
  Edit(calibration, cal::kLowMass)->setText("100");
  EXPECT_EQ(calibration->ComputeValidity(), 0);
  Edit(calibration, cal::kLowMass)->setText("101");
  EXPECT_EQ(calibration->ComputeValidity(), kIdCalMassOrder);
  // Sensitivities colour themselves but leave the page valid.
  Edit(calibration, cal::kLowMass)->setText("1");
  Edit(calibration, cal::kTotalSensitivity)->setText("60");
  EXPECT_FALSE(Edit(calibration, cal::kTotalSensitivity)->IsValid());
  EXPECT_EQ(calibration->ComputeValidity(), 0);
}

TEST_F(ParameterPagesTest, PiraniRecalibrationFromTheReading) {
  namespace cal = calibration;
  struct Case {
    double volts, celsius;
    int button, field;
    const char* text;
  };
  // The sign of the reading is dropped and the temperature corrected for: -2.0 at 35 degrees gives
  // 1.9337, and -0.3 at 45 degrees gives 0.284. The second and fourth readings are refused, so
  // those rows expect the text left by the row before and must stay in this order.
  const Case cases[] = {
      {-2.0, 35, cal::kRecal1Atm, cal::kPirani1Atm, "1.933700"},
      {-3.0, 35, cal::kRecal1Atm, cal::kPirani1Atm, "1.933700"},  // outside 1.5..2.5: unchanged
      {-0.3, 45, cal::kRecalZero, cal::kPiraniZero, "0.284000"},
      {-0.5, 25, cal::kRecalZero, cal::kPiraniZero, "0.284000"},
  };
  for (const Case& c : cases) {
    readings->volts = c.volts;
    readings->celsius = c.celsius;
    // The click makes the page ask for the reading, which the stub page answers with the two
    // values just set.
    calibration->Control<QPushButton>(c.button)->click();
    EXPECT_EQ(Edit(calibration, c.field)->text().trimmed(), c.text) << c.volts;
  }
  // The new value must reach the gathered configuration as well as the edit.
  EXPECT_NEAR(Gather().calibrationParameters.Pirani1ATM, 1.9337, 1e-12);
}

TEST_F(ParameterPagesTest, UnlockWordsAreComparedExactly) {
  namespace cal = calibration;
  auto* unlock = calibration->Control<QLineEdit>(cal::kUnlock);
  EXPECT_EQ(unlock->echoMode(), QLineEdit::Password);
  struct Case {
    const char* typed;
    int first, second;
  };
  // Case counts, and a trailing space is not trimmed. Each accepted word raises its own flag: the
  // longer one does not raise the first flag although it begins with the shorter word.
  const Case cases[] = {
      {"quelby", 1, 0}, {"quelby58", 0, 1}, {"Quelby", 0, 0}, {"", 0, 0}, {"quelby ", 0, 0}};
  for (const Case& c : cases) {
    unlock->setText(c.typed);
    // Starting at -1 tells an unanswered query from an answer of 0.
    int first = -1, second = -1;
    SendMessage(calibration, UWM_QUERY_PASSWORD, reinterpret_cast<WParam>(&first),
                reinterpret_cast<LParam>(&second));
    EXPECT_EQ(first, c.first) << c.typed;
    EXPECT_EQ(second, c.second) << c.typed;
  }
  EXPECT_EQ(calibration->IsModified(), 0);  // the field is no part of the page's state
}

TEST_F(ParameterPagesTest, CalibrationShowsModelAndCompactSensitivities) {
  namespace cal = calibration;
  SensorConfiguration c = Gather();
  EXPECT_DOUBLE_EQ(c.calibrationParameters.PartialSensitivity, 6e-4);
  c.calibrationParameters.TotalSensitivity = 10;
  c.calibrationParameters.PartialSensitivity = 6e-4;
  // Has more decimals than the edit is expected to show. The gather below must return it in full,
  // so loading and gathering must not round it.
  c.calibrationParameters.Pirani1ATM = 2.123456789;
  // A model of 0 leaves the field blank instead of showing a zero.
  c.configurationParameters.Model = 0;
  c.configurationParameters.Serial = 4711;
  Scatter(c);
  EXPECT_EQ(Edit(calibration, cal::kTotalSensitivity)->text(), "1.e1");
  EXPECT_EQ(Edit(calibration, cal::kPartialSensitivity)->text(), "6.e-4");
  EXPECT_EQ(calibration->Control<QLineEdit>(cal::kModel)->text(), "");
  EXPECT_EQ(calibration->Control<QLineEdit>(cal::kSerial)->text(), "4711");
  EXPECT_DOUBLE_EQ(Gather().calibrationParameters.Pirani1ATM, 2.123456789);
  // Serial 291 sits in the high half and model 100 in the low half. Both replace what the
  // configuration had put there.
  SendMessage(calibration, UWM_MODELINFO, static_cast<WParam>((291u << 16) | 100u));
  EXPECT_EQ(calibration->Control<QLineEdit>(cal::kModel)->text(), "100");
  EXPECT_EQ(calibration->Control<QLineEdit>(cal::kSerial)->text(), "291");
}
