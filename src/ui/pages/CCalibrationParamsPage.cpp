// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/CCalibrationParamsPage.h"

#include <QLineEdit>
#include <QPushButton>

#include "config/UnlockWords.h"
#include "platform/Format.h"
#include "platform/MessageCatalogue.h"
#include "ui/controls/ScaledSpinButton.h"
#include "ui/controls/ValidatingEdit.h"
#include "ui/pages/CalibrationIds.h"
#include "ui/pages/PageState.h"
#include "ui/pages/PageStrings.h"

namespace ostrimo::ui {

using namespace calibration;
using config::CalibrationParameters;
using config::ConfigurationParameters;
using config::SensorConfiguration;

namespace {

// Describes the calibration page as one table of controls, each tied to a configuration field,
// which the base class receives at construction. Added to that are the page's own rules: which
// fields count towards its state, the order in which faults are reported, and the Pirani
// recalibration. A recalibration button asks the container for the current reading, corrects it
// for temperature and puts it into the spin field. Messages from outside fill in the model and
// serial number or ask which unlock words have been typed.
constexpr auto kCal = &SensorConfiguration::calibrationParameters;

// A sensitivity is shown as "%4.3e" with a compact exponent: 6e-4 as "6.e-4".
FieldBinding BindSensitivity(double CalibrationParameters::*field) {
  FieldBinding b = Bind(kCal, field);
  // Only the reading side is replaced; the rest of the binding stays as Bind made it. For 6e-4,
  // Format gives "6.000e-04", which CompactExponent shortens.
  b.get = [field](const SensorConfiguration& c) {
    return CompactExponent(QString::fromStdString(platform::Format("%4.3e", c.*kCal.*field)));
  };
  return b;
}

// Model and serial number are shown only, with "%d", and empty while unknown (0).
FieldBinding ShowNumber(int ConfigurationParameters::*field) {
  // The second function is empty on purpose: gathering the page must not write the displayed text
  // back over the controller's identity.
  return {[field](const SensorConfiguration& c) {
            const int v = c.configurationParameters.*field;
            return v ? QString::number(v) : QString();
          },
          [](SensorConfiguration&, const QString&) {}};
}

// A Pirani voltage with the button that takes it from the current reading. The fields keep
// their text: the page takes them as typed.
void AddPiraniRow(std::vector<ControlEntry>& v, int id, const char* label, FieldBinding field,
                  double scale, double low, double high, const char* initial, int spinId,
                  int buttonId, const char* buttonLabel, const char* tip) {
  // The flags value 7 is kAllowExponent, kAllowSigns and kAllowMinus together, so exponent
  // notation can be typed too.
  v.push_back(SpinEntry(id, label, std::move(field), 7, 15, scale, "%9.6f", low, high, initial,
                        "Pirani", "V"));
  // back() is the edit just added, so these two settings must come before the button is pushed.
  v.back().spinId = spinId;
  v.back().textValue = true;
  v.push_back({.id = buttonId,
               .kind = ControlKind::Button,
               .label = buttonLabel,
               .group = "Pirani",
               .sameRow = true,
               .tip = tip});
}

const std::vector<ControlEntry>& Controls() {
  using C = CalibrationParameters;
  // Built once, on the first call, and kept until the program ends, so the returned reference
  // stays valid for every page made from it.
  static const std::vector<ControlEntry> controls = [] {
    std::vector<ControlEntry> v;
    v.push_back(SpinEntry(kLowMass, "&Mass", Bind(kCal, &C::LowCalMass), 0, 0, 1, "%1.0f", 1, 300,
                          "1", "Low Cal", "amu"));
    v.push_back(SpinEntry(kLowResolution, "&Resolution", Bind(kCal, &C::LowCalResolution), 0, 0, 1,
                          "%1.0f", 0, 4095, "580", "Low Cal"));
    v.push_back(SpinEntry(kLowIonEnergy, "&Ion Energy", Bind(kCal, &C::LowCalIonEnergy), 0, 1, 0.1,
                          "%1.1f", 1.0, 12.0, "5.0", "Low Cal"));
    // The position is the only kind of calibration point field whose range goes below zero, hence
    // the minus sign in its filter.
    v.push_back(SpinEntry(kLowPosition, "&Position", Bind(kCal, &C::LowCalPosition), kAllowMinus, 2,
                          0.01, "%1.2f", -5.0, 5.0, "0.00", "Low Cal"));
    v.push_back(SpinEntry(kHighMass, "M&ass", Bind(kCal, &C::HighCalMass), 0, 0, 1, "%1.0f", 1, 300,
                          "100", "High Cal", "amu"));
    v.back().besidePrevious = true;
    v.push_back(SpinEntry(kHighResolution, "R&esolution", Bind(kCal, &C::HighCalResolution), 0, 0,
                          1, "%1.0f", 0, 4095, "580", "High Cal"));
    v.push_back(SpinEntry(kHighIonEnergy, "I&on Energy", Bind(kCal, &C::HighCalIonEnergy), 0, 1,
                          0.1, "%1.1f", 1.0, 12.0, "6.0", "High Cal"));
    v.push_back(SpinEntry(kHighPosition, "Po&sition", Bind(kCal, &C::HighCalPosition), kAllowMinus,
                          2, 0.01, "%1.2f", -5.0, 5.0, "0.00", "High Cal"));
    v.push_back(SpinEntry(kTotalCap, "Total Inte&grating Cap", Bind(kCal, &C::TotalIntegratingCap),
                          0, 2, 0.01, "%1.2f", 8.0, 12.0, "10.00", "Amplifiers", "pf"));
    v.push_back(SpinEntry(kPartialCap, "Partial I&ntegrating Cap",
                          Bind(kCal, &C::PartialIntegratingCap), 0, 2, 0.01, "%1.2f", 2.0, 5.0,
                          "3.00", "Amplifiers", "pf"));
    // The signs are needed for the exponent, as in "6.e-4"; a negative sensitivity still fails the
    // range, which starts above zero.
    v.push_back(RangeEntry(kTotalSensitivity, "&Total Sensitivity",
                           BindSensitivity(&C::TotalSensitivity), kAllowExponent | kAllowSigns, 6,
                           0.1, 50.0, "10.0", "Amplifiers", "A/A/torr"));
    v.push_back(RangeEntry(kPartialSensitivity, "Partial Sensitivit&y",
                           BindSensitivity(&C::PartialSensitivity), kAllowExponent | kAllowSigns, 6,
                           2e-6, 0.02, "6e-4", "Amplifiers", "A/torr"));
    AddPiraniRow(v, kPirani1Atm, "&1ATM pres", Bind(kCal, &C::Pirani1ATM, "%g"), 0.0001, 1.5, 2.5,
                 "1.5", kPirani1AtmSpin, kRecal1Atm, "Reca&librate",
                 "Take the 1 ATM voltage from the current Pirani reading");
    AddPiraniRow(v, kPiraniZero, "&Zero pres", Bind(kCal, &C::PiraniZero, "%g"), 0.00001, 0.2, 0.4,
                 "0.3", kPiraniZeroSpin, kRecalZero, "Recali&brate",
                 "Take the zero voltage from the current Pirani reading");
    // Though hidden, the setting is listed in kStateOrder and so counts towards the page's state.
    v.push_back({.id = kAutoRecal,
                 .kind = ControlKind::Check,
                 .label = "A&uto Recal",
                 .field = Bind(kCal, &C::PiraniAutoRecalibrate),
                 .group = "Pirani",
                 .hidden = true,
                 .scatterOnly = true});
    // Model and serial number have two sources: the configuration through this binding, and
    // UWM_MODELINFO in OnMessage.
    v.push_back({.id = kModel,
                 .kind = ControlKind::ReadOnly,
                 .label = "Model",
                 .field = ShowNumber(&ConfigurationParameters::Model),
                 .group = "Unit"});
    v.push_back({.id = kSerial,
                 .kind = ControlKind::ReadOnly,
                 .label = "S/N",
                 .field = ShowNumber(&ConfigurationParameters::Serial),
                 .group = "Unit"});
    // It has no field binding, so the typed words do not go into a configuration; OnMessage reads
    // them straight from the edit.
    v.push_back({.id = kUnlock,
                 .kind = ControlKind::Password,
                 .label = "Unlock &Diagnostics",
                 .group = "Diagnostics",
                 .besidePrevious = true});
    return v;
  }();
  return controls;
}

// The order the page's state covers its fields in.
constexpr int kStateOrder[] = {kHighMass,  kHighResolution,   kHighIonEnergy,     kHighPosition,
                               kLowMass,   kLowResolution,    kLowIonEnergy,      kLowPosition,
                               kTotalCap,  kPartialCap,       kPirani1Atm,        kPiraniZero,
                               kAutoRecal, kTotalSensitivity, kPartialSensitivity};

// Checked before the mass order, and after it.
constexpr ValidityCheck kMassChecks[] = {{kHighMass, kIdHighCalMassInvalid},
                                         {kLowMass, kIdLowCalMassInvalid}};
// The order decides which message the user sees when several fields are wrong at once.
constexpr ValidityCheck kOtherChecks[] = {{kHighResolution, kIdHighCalResolutionInvalid},
                                          {kLowResolution, kIdLowCalResolutionInvalid},
                                          {kHighIonEnergy, kIdHighCalIonEnergyInvalid},
                                          {kLowIonEnergy, kIdLowCalIonEnergyInvalid},
                                          {kHighPosition, kIdHighCalPositionInvalid},
                                          {kLowPosition, kIdLowCalPositionInvalid},
                                          {kTotalCap, kIdTotalCapInvalid},
                                          {kPartialCap, kIdPartialCapInvalid},
                                          {kPiraniZero, kIdPiraniZeroInvalid},
                                          {kPirani1Atm, kIdPirani1AtmInvalid}};

// Volts per degree above 25 °C that the Pirani readings drift.
constexpr double kDrift1Atm = 0.00663;
// At 35 °C the corrections come to 0.0663 V for the 1 ATM voltage and 0.008 V for the zero
// voltage.
constexpr double kDriftZero = 0.0008;

}  // namespace

CCalibrationParamsPage::CCalibrationParamsPage()
    : CTablePage(Controls(), BlockOf(&SensorConfiguration::calibrationParameters),
                 ApplyEffect::RestartScan) {}

// The base runs first, since the buttons are looked up by their table ids; if it fails, nothing is
// connected.
bool CCalibrationParamsPage::OnInitDialog() {
  if (!CTablePage::OnInitDialog()) return false;
  connect(Control<QPushButton>(kRecal1Atm), &QPushButton::clicked, this,
          [this] { Recalibrate(kPirani1Atm, kDrift1Atm); });
  connect(Control<QPushButton>(kRecalZero), &QPushButton::clicked, this,
          [this] { Recalibrate(kPiraniZero, kDriftZero); });
  return true;
}

// Model, serial number and unlock field are not in kStateOrder, so a UWM_MODELINFO or a typed
// unlock word does not make the page look changed.
std::uint32_t CCalibrationParamsPage::GetPageState() {
  PageState state;
  Binder().AbsorbState(state, kStateOrder);
  return state.Value();
}

// Both masses must be valid before they are compared, as the comparison needs two usable numbers.
// Equal masses pass: 100 and 100 is accepted, while a high mass of 100 with a low mass of 150
// gives kIdCalMassOrder. A result of 0 means that no check failed.
int CCalibrationParamsPage::ComputeValidity() {
  if (int v = Binder().FirstInvalid(kMassChecks)) return v;
  if (Binder().SpinValue(kHighMass) < Binder().SpinValue(kLowMass)) return kIdCalMassOrder;
  return Binder().FirstInvalid(kOtherChecks);
}

std::optional<double> CCalibrationParamsPage::PiraniRecalibration(double v, double t, double k,
                                                                  double low, double high) {
  const double x = -v;  // the read-back voltage is negative
  // Written as a negated "inside" test so that a NaN reading, for which both comparisons are
  // false, is refused as well.
  if (!(x >= low && x <= high)) return std::nullopt;
  // With v = -2.0, t = 35 and k = 0.00663 the result is 2.0 - 0.0663 = 1.9337; below 25 °C the
  // correction raises the value instead. Only the uncorrected reading was checked against the
  // range, so a reading near a limit can end up just outside it.
  return x - (t - 25) * k;
}

void CCalibrationParamsPage::Recalibrate(int editId, double k) {
  // If nobody fills these in, the zero voltage lies outside both Pirani ranges of the table and
  // the field keeps its value.
  double v = 0, t = 0;
  // The message carries the addresses of two locals, so the receiver must write them before the
  // call returns and must not keep them.
  platform::SendMessage(Container(), platform::UWM_GET_PIRANI,
                        reinterpret_cast<platform::WParam>(&v),
                        reinterpret_cast<platform::LParam>(&t));
  auto* spin = Control<ScaledSpinButton>(editId == kPirani1Atm ? kPirani1AtmSpin : kPiraniZeroSpin);
  double low = 0, high = 0;
  // The limits come from the spin itself, so the reading is held to the same range as the field.
  spin->GetRange(&low, &high);
  const auto value = PiraniRecalibration(v, t, k, low, high);
  // A reading outside the field's range, or a result its spin refuses, changes nothing.
  if (value) Binder().SetSpinValue(editId, *value);
}

bool CCalibrationParamsPage::OnMessage(platform::MessageEvent& m) {
  if (m.type() == platform::UWM_MODELINFO) {
    // Both numbers travel in one 32-bit word, model in the low half and serial number in the high
    // half: 0x00050064 means model 100, serial number 5. Neither can exceed 65535.
    const auto w = static_cast<unsigned>(m.wParam);
    Control<QLineEdit>(kModel)->setText(QString::number(w & 0xFFFFu));
    Control<QLineEdit>(kSerial)->setText(QString::number(w >> 16));
    return true;
  }
  if (m.type() == platform::UWM_QUERY_PASSWORD) {
    // The words are matched afresh on each query and no result is stored, so an edit of the field
    // counts from the next query on.
    const auto match = config::MatchUnlockWords(Control<QLineEdit>(kUnlock)->text().toStdString());
    // The parameters are addresses of the sender's ints, set to 1 or 0; a sender interested in one
    // level may pass null for the other.
    if (auto* level1 = reinterpret_cast<int*>(m.wParam)) *level1 = match.first ? 1 : 0;
    if (auto* level2 = reinterpret_cast<int*>(m.lParam)) *level2 = match.second ? 1 : 0;
    return true;
  }
  return false;
}

}  // namespace ostrimo::ui
