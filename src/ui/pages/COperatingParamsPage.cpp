// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/COperatingParamsPage.h"

#include <QCheckBox>
#include <QLabel>
#include <cmath>

#include "config/ConfigStrings.h"
#include "config/EnumerationTexts.h"
#include "config/FilamentProtection.h"
#include "platform/Format.h"
#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "trace/TraceLog.h"
#include "ui/controls/ScaledSpinButton.h"
#include "ui/controls/SensorFrame.h"
#include "ui/controls/ValidatingEdit.h"
#include "ui/pages/OperatingIds.h"
#include "ui/pages/PageState.h"
#include "ui/pages/PageStrings.h"

namespace ostrimo::ui {

using namespace operating;
using namespace platform;
using config::OperatingParameters;
using config::SensorConfiguration;

namespace {

// Joined with a pointer to one of the block's members, this reaches a field in whichever
// configuration is passed: c.*kOp.*field picks the operating parameters of c, then the field. Bind
// and BindCompact both build on it.
constexpr auto kOp = &SensorConfiguration::operatingParameters;
using O = OperatingParameters;

// The item data holds two numbers, the text id in the high 16 bits and the mode number in the low
// 16. Gather splits them again, while ComputeValidity and the mode query need only the low half.
// The {0, 0} pair ends the list.
const IdItem kModeItems[] = {
    {config::kIdModeMassSweep, config::ModeItemData(config::kIdModeMassSweep)},
    {config::kIdModeTrend, config::ModeItemData(config::kIdModeTrend)},
    {config::kIdModeCalibration, config::ModeItemData(config::kIdModeCalibration)},
    {0, 0}};
// Here the item data is the string id itself, so what Gather reads from the combo can be stored as
// it is.
const IdItem kUnitItems[] = {{config::kIdUnitsIonCurrent, config::kIdUnitsIonCurrent},
                             {config::kIdUnitsPascal, config::kIdUnitsPascal},
                             {config::kIdUnitsTorr, config::kIdUnitsTorr},
                             {0, 0}};
const IdItem kAutoZeroItems[] = {{config::kIdAutoZeroOff, config::kIdAutoZeroOff},
                                 {config::kIdAutoZeroPerSample, config::kIdAutoZeroPerSample},
                                 {0, 0}};
const IdItem kScanModeItems[] = {{config::kIdScanModeSchedule, config::kIdScanModeSchedule},
                                 {config::kIdScanModeSweep, config::kIdScanModeSweep},
                                 {0, 0}};
// ApplyTargetRange takes the first entry in text order as Pascal. A further unit that sorts before
// it would get the Pascal limits by mistake, so the two must change together.
const IdItem kTargetUnitItems[] = {{config::kIdUnitsPascal, config::kIdUnitsPascal},
                                   {config::kIdUnitsTorr, config::kIdUnitsTorr},
                                   {0, 0}};

// The 70.0 is written out in the text, so it has to be changed together with kProtectedEnergy.
constexpr char kEnergyWarningTip[] =
    "Warning: Advanced filament protection is disabled when Electron Energy is set below 70.0 "
    "ev.";
// Below this electron energy the controller's filament protection does not work.
constexpr double kProtectedEnergy = 70.0;

// Target pressure and multiplier scale are shown as "%4.3e" with a compact exponent.
FieldBinding BindCompact(double O::*field) {
  // Only the getter is replaced; the rest of the binding stays as Bind made it. The text keeps
  // four significant digits: 1000 is formatted as 1.000e+03 before CompactExponent shortens it.
  FieldBinding b = Bind(kOp, field);
  b.get = [field](const SensorConfiguration& c) {
    return CompactExponent(QString::fromStdString(Format("%4.3e", c.*kOp.*field)));
  };
  return b;
}

QString Text(int id) {
  return QString::fromUtf8(StringOrEmpty(id));
}

// A check box with a push-like button beside it that only clears it.
void AddCheckWithClear(std::vector<ControlEntry>& v, int id, const char* label, FieldBinding field,
                       int clearId, const char* clearLabel, const char* group) {
  v.push_back({.id = id,
               .kind = ControlKind::Check,
               .label = label,
               .field = std::move(field),
               .group = group});
  // The button has no field of its own. It names the check box through target, so the
  // configuration only ever sees the check box.
  v.push_back({.id = clearId,
               .kind = ControlKind::ClearButton,
               .label = clearLabel,
               .group = group,
               .sameRow = true,
               .target = id});
}

// A combo of id items kept in text order; `initial` is the item data selected at first.
ControlEntry SortedCombo(int id, const char* label, FieldBinding field, const char* initial,
                         const IdItem* items, const char* group) {
  // Because the list is sorted, an item's index need not match its place in the items array. Code
  // that needs the choice should go by the item data.
  return {.id = id,
          .kind = ControlKind::Combo,
          .label = label,
          .field = std::move(field),
          .initial = initial,
          .items = items,
          .group = group,
          .sorted = true};
}

// An icon ("warning" or "info") at the end of the previous control's row.
ControlEntry RowIcon(int id, const char* icon, const char* group) {
  // An icon has no field, and initial carries the icon's name instead of a starting value.
  return {.id = id, .kind = ControlKind::Icon, .initial = icon, .group = group, .sameRow = true};
}

// The table is built once, on the first call, and lives until the program ends, so the reference
// stays valid for each page. Order matters while building: sameRow entries join the row of the
// entry before them, and every v.back() line changes the entry just pushed.
const std::vector<ControlEntry>& Controls() {
  static const std::vector<ControlEntry> controls = [] {
    std::vector<ControlEntry> v;
    v.push_back({.id = kMode,
                 .kind = ControlKind::ModeCombo,
                 .label = "&Mode",
                 .field = Bind(kOp, &O::Mode),
                 .initial = "9633792",  // "Mass sweep": 147 << 16
                 .items = kModeItems});
    v.push_back(SpinEntry(kFocus1, "Focus&1", Bind(kOp, &O::Focus1), kAllowSigns, 0, 1, "%1.0f",
                          -150, 0, "-18", "Ion source", "V"));
    v.push_back(SpinEntry(kFocus2, "Focus&2", Bind(kOp, &O::Focus2), kAllowSigns, 0, 1, "%1.0f",
                          -150, 0, "-68", "Ion source"));
    // Focus2 is hidden but still bound, and it stays listed in kStateOrder and kChecks.
    v.back().hidden = true;
    v.push_back(SpinEntry(kElectronEnergy, "&Electron Energy", Bind(kOp, &O::ElectronEnergy), 0, 1,
                          0.1, "%1.1f", 10.0, 150.0, "70.0", "Ion source", "EV"));
    v.push_back(RowIcon(kEnergyWarning, "warning", "Ion source"));
    v.back().tip = kEnergyWarningTip;
    // Starts hidden, which fits the default energy of 70.0; EvaluateEnergyWarning shows the icon
    // once the energy falls below that.
    v.back().hidden = true;
    v.push_back(SpinEntry(kEmission, "&Filament Emission", Bind(kOp, &O::FilamentEmission), 0, 1,
                          0.1, "%1.1f", 0.1, 4.0, "2.0", "Ion source", "ma"));
    AddCheckWithClear(v, kEnableMultiplier, "E&nable", Bind(kOp, &O::EnableElectronMultiplier),
                      kDisableMultiplier, "&Disable", "Electron Multiplier");
    v.push_back(SpinEntry(kMultiplierVoltage, "Multiplier &Voltage",
                          Bind(kOp, &O::MultiplierVoltage), kAllowExponent | kAllowSigns, 0, 1,
                          "%1.0f", 0, 3000, "0", "Electron Multiplier", "V"));
    // The label, edit, spin button and unit get ids of their own so that UpdatePage can enable or
    // grey the whole row with the multiplier switch.
    v.back().unitId = kMultiplierVoltageUnit;
    v.back().labelId = kMultiplierVoltageLabel;
    v.back().spinId = kMultiplierVoltageSpin;
    v.push_back(RangeEntry(kMultiplierScale, "Multiplier Scale", BindCompact(&O::MultiplierScale),
                           kAllowExponent, 20, 1, 1e10, "1e3", "Electron Multiplier"));
    v.back().labelId = kMultiplierScaleLabel;
    v.push_back(RowIcon(kMultiplierInfo, "info", "Electron Multiplier"));
    v.push_back(SortedCombo(kPressureUnits, "&Pressure units", Bind(kOp, &O::PressureUnits), "144",
                            kUnitItems, "Measurement"));
    v.push_back(SortedCombo(kAutoZero, "&AutoZero", Bind(kOp, &O::AutoZero), "136", kAutoZeroItems,
                            "Measurement"));
    v.push_back(SortedCombo(kScanMode, "&Scan mode", Bind(kOp, &O::ScanMode), "139", kScanModeItems,
                            "Measurement"));
    v.back().labelId = kScanModeLabel;
    // Although the combo is hidden, Gather still reads its selection into ScanModeId.
    v.back().hidden = true;
    AddCheckWithClear(v, kFilamentOn, "On", Bind(kOp, &O::Filament), kFilamentOff, "Off",
                      "Filament");
    AddCheckWithClear(v, kForceOff, "Filament Force OFF on Startup",
                      Bind(kOp, &O::FilamentForceOffStartup), kForceOffUncheck, "Uncheck",
                      "Filament");
    // These wide limits hold only until ApplyTargetRange sets the ones that belong to the selected
    // units.
    v.push_back(RangeEntry(kTargetPressure, "Target Pressure", BindCompact(&O::TargetPressure),
                           kAllowExponent | kAllowSigns, 20, 1e-20, 0.1, "1e-7", "Filament"));
    v.push_back(SortedCombo(kTargetUnits, nullptr, Bind(kOp, &O::TargetPressureUnits), "144",
                            kTargetUnitItems, "Filament"));
    v.back().sameRow = true;
    v.push_back(RowIcon(kTargetInfo, "info", "Filament"));
    return v;
  }();
  return controls;
}

// Each control bound to a configuration field is listed here. A new bound control must be added
// too, or a change to it would not show in GetPageState.
constexpr int kStateOrder[] = {kMode,
                               kFocus1,
                               kFocus2,
                               kElectronEnergy,
                               kEmission,
                               kAutoZero,
                               kScanMode,
                               kPressureUnits,
                               kEnableMultiplier,
                               kFilamentOn,
                               kMultiplierVoltage,
                               kForceOff,
                               kTargetPressure,
                               kMultiplierScale,
                               kTargetUnits};

constexpr ValidityCheck kChecks[] = {
    {kFocus1, kIdFocus1Invalid},
    {kFocus2, kIdFocus2Invalid},
    {kElectronEnergy, kIdEnergyTooLow},
    {kEmission, kIdEmissionTooHigh},
    {kMultiplierVoltage, kIdMultiplierVoltageInvalid},
    {kTargetPressure, kIdTargetPressureInvalid},
    {kMultiplierScale, kIdMultiplierScaleInvalid},
};

// Mode numbers 2 and 3 (mass table, trend) measure the mass table's rows.
bool NeedsMassTable(int mode) {
  return mode == 2 || mode == 3;
}

// A negative value means nothing is selected. Gather then stores 0 rather than shifting and
// masking a negative number. ComputeValidity does not use this helper, because 0 is a real mode
// number there.
int ItemDataOr0(const CIDCombo* combo) {
  const int item = combo->SelectedData();
  return item < 0 ? 0 : item;
}

}  // namespace

COperatingParamsPage::COperatingParamsPage()
    : CTablePage(Controls(), BlockOf(&SensorConfiguration::operatingParameters),
                 ApplyEffect::RestartScan, nullptr, kChecks) {}

bool COperatingParamsPage::OnInitDialog() {
  // The base class makes the controls, so the lookups and connections below have to come after it.
  if (!CTablePage::OnInitDialog()) return false;
  Control(kTargetInfo)->setToolTip(Text(kIdTargetPressureTip));
  Control(kMultiplierInfo)->setToolTip(Text(kIdMultiplierTip));
  // Energy and emission are checked as a pair: a change of one re-checks the other.
  auto* energy = Control<ValidatingEdit>(kElectronEnergy);
  auto* emission = Control<ValidatingEdit>(kEmission);
  connect(energy, &ValidatingEdit::Changed, emission, &ValidatingEdit::RequestRevalidate);
  connect(emission, &ValidatingEdit::Changed, energy, &ValidatingEdit::RequestRevalidate);
  // The limits are set before the update, so that UpdatePage already works with the range of the
  // new units.
  connect(Control<CIDCombo>(kTargetUnits), &QComboBox::currentIndexChanged, this, [this] {
    ApplyTargetRange();
    UpdatePage();
  });
  return true;
}

bool COperatingParamsPage::EmissionAllowed(double e, double i) {
  return config::EmissionAllowed(e, i);
}

// The base check decides first. Energy and emission must then also pass as a pair, read from both
// controls whichever one is being checked, so a bad combination refuses both fields.
bool COperatingParamsPage::CheckValue(int controlId, QWidget* control) {
  if (!CTablePage::CheckValue(controlId, control)) return false;
  if (controlId != kElectronEnergy && controlId != kEmission) return true;
  if (!Made()) return true;  // the defaults, while the controls are made
  return EmissionAllowed(Binder().SpinValue(kElectronEnergy), Binder().SpinValue(kEmission));
}

void COperatingParamsPage::UpdatePage() {
  if (!UpdateStandard()) return;
  const bool on = Control<QCheckBox>(kEnableMultiplier)->isChecked();
  for (int id : {kMultiplierVoltageLabel, kMultiplierVoltage, kMultiplierVoltageSpin,
                 kMultiplierVoltageUnit, kMultiplierScaleLabel, kMultiplierScale}) {
    if (QWidget* w = Control(id)) w->setEnabled(on);
  }
}

std::uint32_t COperatingParamsPage::GetPageState() {
  PageState state;
  Binder().AbsorbState(state, kStateOrder);
  return state.Value();
}

// The comparison is strict: 69.9 shows the icon and 70.0 hides it. The hub, when there is one, is
// told the same result, so both displays agree.
void COperatingParamsPage::EvaluateEnergyWarning() {
  const bool low =
      DecimalValue(Control<ValidatingEdit>(kElectronEnergy)->text()) < kProtectedEnergy;
  Control(kEnergyWarning)->setVisible(low);
  if (SensorHub* hub = SensorHubOf(this)) hub->ElectronEnergyWarning(low);
}

// Returns 0 when the page is valid, otherwise the id of the first problem: a refused field, then a
// missing mode, then an empty mass table. The energy warning is brought up to date first, so it
// follows the text even when a field is refused.
int COperatingParamsPage::ComputeValidity() {
  EvaluateEnergyWarning();
  if (const int v = TableValidity()) return v;
  const int item = Control<CIDCombo>(kMode)->SelectedData();
  // For mass sweep, 9633792 & 0xFFFF is 0, a valid mode, so no selection needs its own value, -1.
  // Modes 0 to 6 are accepted.
  const int mode = item < 0 ? -1 : (item & 0xFFFF);
  if (mode < 0 || mode >= 7) return kIdNoModeSelected;
  // The check runs at every idle validity query: the mass table page answers from the rows it
  // keeps, rather than the whole configuration being gathered each time.
  if (NeedsMassTable(mode) && !MassTableHasEnabledRow()) return kIdMassTableEmpty;
  return 0;
}

// The address of a local goes out with the message, and a page that has enabled rows answers by
// writing to it. This relies on the broadcast finishing before it returns. With no container or no
// answer the result stays 0 and counts as no enabled row.
bool COperatingParamsPage::MassTableHasEnabledRow() {
  int any = 0;
  if (QObject* container = Container()) {
    BroadcastShallow(container, UWM_QUERY_MASS_TABLE_ENABLED, reinterpret_cast<WParam>(&any));
  }
  return any != 0;
}

// The base class gathers the fields bound in the table; the ids behind the combo selections are
// added here.
void COperatingParamsPage::Gather(SensorConfiguration& out) {
  CTablePage::Gather(out);
  auto& s = out.operatingParameters.Selections;
  const int mode = ItemDataOr0(Control<CIDCombo>(kMode));
  // For mass sweep, 9633792 >> 16 gives text id 147 and the low half gives mode code 0.
  s.ModeTextId = mode >> 16;
  s.ModeCode = mode & 0xFFFF;
  s.ScanModeId = ItemDataOr0(Control<CIDCombo>(kScanMode));
  s.AutoZeroId = ItemDataOr0(Control<CIDCombo>(kAutoZero));
  s.PressureUnitsId = ItemDataOr0(Control<CIDCombo>(kPressureUnits));
  s.TargetPressureUnitsId = ItemDataOr0(Control<CIDCombo>(kTargetUnits));
}

// Gather fills Selections in addition to the bound fields, so they are copied here as well;
// otherwise the applied ids could disagree with the applied values.
void COperatingParamsPage::CopyApplied(const SensorConfiguration& from, SensorConfiguration& to) {
  CTablePage::CopyApplied(from, to);
  to.operatingParameters.Selections = from.operatingParameters.Selections;
}

// When the base class refuses the configuration, the warning, the filament switch and the target
// range are left as they were.
bool COperatingParamsPage::Scatter(const SensorConfiguration& in) {
  if (!CTablePage::Scatter(in)) return false;
  EvaluateEnergyWarning();
  // Target units the page does not know fall back to Torr.
  auto* units = Control<CIDCombo>(kTargetUnits);
  if (units->currentIndex() < 0) units->setCurrentIndex(units->findData(config::kIdUnitsTorr));
  SendFilamentBuddy();
  // Has to follow the fallback to Torr, because the range is chosen from the combo's current
  // index.
  ApplyTargetRange();
  return true;
}

void COperatingParamsPage::SendFilamentBuddy() {
  if (SensorHub* hub = SensorHubOf(this))
    hub->UpdateFilamentSwitch(Control<QCheckBox>(kFilamentOn)->isChecked());
}

// Both ranges span the same pressures, as 1 Torr is about 133.3 Pa: 1e-7 Torr is 1.333e-5 Pa and
// 1e-4 Torr is 0.01333 Pa. The number in the field is not converted, so 1e-7 is accepted in Torr
// but lies below the Pascal range.
void COperatingParamsPage::ApplyTargetRange() {
  auto* target = Control<RangeEdit>(kTargetPressure);
  if (Control<CIDCombo>(kTargetUnits)->currentIndex() == 0) {
    target->SetRange(1.333e-5, 0.01333);  // Pascal
  } else {
    target->SetRange(1e-7, 1e-4);  // Torr
  }
  // The limits moved while the text did not, so the field has to be checked again.
  target->RequestRevalidate();
}

void COperatingParamsPage::RequestEffect() {
  CTablePage::RequestEffect();
  SendFilamentBuddy();
}

// Gathers the whole configuration once and keeps the answer in massTableUsable_, so that mode
// queries need no gather of their own. The local is passed by address and must be filled before
// SendMessage returns.
void COperatingParamsPage::RefreshMassTableUsable() {
  SensorConfiguration c;
  if (QObject* frame = Frame()) SendMessage(frame, UWM_GATHER_CONFIG, reinterpret_cast<WParam>(&c));
  massTableUsable_ = c.massTableParameters.AnyEnabled();
  UpdatePage();
}

// The mass table may have been edited on its own page since this one was last shown.
void COperatingParamsPage::OnPageSelected() {
  RefreshMassTableUsable();
}

bool COperatingParamsPage::OnMessage(MessageEvent& m) {
  if (m.type() == UWM_MODESELECT_QUERY) {
    const auto* mode = Control<CIDCombo>(kMode);
    const int index = static_cast<int>(m.wParam);
    // wParam is a position in the mode combo. One outside the list gives item 0, which needs no
    // mass table and is therefore answered with 1.
    const int item = index >= 0 && index < mode->count() ? mode->itemData(index).toInt() : 0;
    // The conditional applies to the whole "or": trend, mode 3, gives 0 while no row is enabled,
    // and a mode that needs no table gives 1.
    m.result = !NeedsMassTable(item & 0xFFFF) || massTableUsable_ ? 1 : 0;
    return true;
  }
  if (m.type() == UWM_FILAMENT_SWITCH) {
    auto* on = Control<QCheckBox>(kFilamentOn);
    // 1 toggles the switch, 2 turns it on and 3 turns it off.
    if (m.wParam == 1) on->setChecked(!on->isChecked());
    if (m.wParam == 2) on->setChecked(true);
    if (m.wParam == 3) on->setChecked(false);
    UpdatePage();
    // The Apply that follows commits nothing while another field of the page is refused, yet the
    // filament must still go off (or on) when switched: the switch alone is committed, with the
    // values last applied for everything else.
    if (const int problem = ComputeValidity(); problem != 0) {
      const int filament = on->isChecked() ? 1 : 0;
      // The applied values and the model both get the new state, so a later gather of the applied
      // values does not bring back the old one.
      EditApplied().operatingParameters.Filament = filament;
      CommitToModel([filament](config::SensorConfiguration& c) {
        c.operatingParameters.Filament = filament;
      });
      trace::Log<trace::TraceComment>(
          this,
          platform::Format("Filament switched %s with the operating parameters last applied; "
                           "the page's other changes were not sent: %s",
                           on->isChecked() ? "on" : "off", Text(problem).toStdString().c_str()));
      // Only this path asks for the restart here; with a valid page the commit is left to the
      // Apply that follows.
      if (SensorHub* hub = SensorHubOf(this)) hub->RestartScan();
    }
    return true;
  }
  if (m.type() == UWM_SCATTER_COMPLETE) {
    // The target range follows the units a scatter selected.
    ApplyTargetRange();
    // A scatter can also replace the mass table's rows, so the kept answer is renewed.
    RefreshMassTableUsable();
    return true;
  }
  return false;
}

}  // namespace ostrimo::ui
