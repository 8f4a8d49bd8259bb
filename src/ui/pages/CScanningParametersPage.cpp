// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/CScanningParametersPage.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "config/ConfigStrings.h"
#include "config/EnumerationTexts.h"
#include "platform/MessageCatalogue.h"
#include "ui/controls/ScaledSpinButton.h"
#include "ui/controls/ValidatingEdit.h"
#include "ui/pages/PageState.h"
#include "ui/pages/PageStrings.h"
#include "ui/pages/ScanningIds.h"

namespace ostrimo::ui {

using namespace scanning;
using config::ScanParameters;
using config::SensorConfiguration;

namespace {

// Item data of a speed: its index in the high word, the speed in tenths in the low word.
constexpr int SpeedData(int index) {
  const double tenths = config::kScanSpeeds[static_cast<std::size_t>(index)] * 10;
  return (index << 16) | static_cast<int>(tenths + 0.5);
}

constexpr std::array<IdItem, config::kScanSpeeds.size() + 1> MakeSpeedItems() {
  std::array<IdItem, config::kScanSpeeds.size() + 1> items{};
  for (int i = 0; i < static_cast<int>(config::kScanSpeeds.size()); ++i) {
    items[static_cast<std::size_t>(i)] = {config::kIdFirstScanSpeed + i, SpeedData(i)};
  }
  return items;
}
constexpr auto kSpeedItems = MakeSpeedItems();
static_assert(SpeedData(5) == 0x501E0 && 0x501E0 == 328160, "the default speed is 48 amu/s");

const std::vector<ControlEntry>& Controls() {
  static const std::vector<ControlEntry> controls = [] {
    constexpr auto kScan = &SensorConfiguration::scanParameters;
    using S = ScanParameters;
    std::vector<ControlEntry> v;
    v.push_back({.id = kSpeed,
                 .kind = ControlKind::Combo,
                 .label = "&Scan speed",
                 .initial = "328160",  // 0x501E0: "48"
                 .items = kSpeedItems.data(),
                 .group = "Sweep",
                 .unit = "/sec"});
    // The samples edit keeps the edit's own character rules and invalid colour.
    v.push_back(SpinEntry(kSamples, "Samples/&amu", Bind(kScan, &S::SamplesPerAMU),
                          kAllowExponent | kAllowSigns | kAllowMinus, 15, 1, "%1.0f", 6, 20, "10",
                          "Sweep"));
    v.back().spinId = kSamplesSpin;
    v.back().invalidColour = 0;
    v.push_back(SpinEntry(kLowMass, "&Low mass", Bind(kScan, &S::LowMass), 0, 0, 1, "%1.0f", 1, 309,
                          "1", "Mass range", "amu"));
    v.back().spinId = kLowMassSpin;
    v.push_back(SpinEntry(kHighMass, "&High mass", Bind(kScan, &S::HighMass), 0, 0, 1, "%1.0f", 1,
                          310, "100", "Mass range", "amu"));
    v.back().spinId = kHighMassSpin;
    return v;
  }();
  return controls;
}

// The state covers the speed, the masses and the samples, in this order.
constexpr int kStateOrder[] = {kSpeed, kLowMass, kHighMass, kSamples};

}  // namespace

CScanningParametersPage::CScanningParametersPage()
    : CTablePage(Controls(), BlockOf(&SensorConfiguration::scanParameters),
                 ApplyEffect::RestartScan) {}

std::uint32_t CScanningParametersPage::GetPageState() {
  PageState state;
  Binder().AbsorbState(state, kStateOrder);
  return state.Value();
}

int CScanningParametersPage::MassLimit(int model) {
  if (model == 100) return 110;
  if (model == 200) return 210;
  return 310;
}

void CScanningParametersPage::UpdatePage() {
  if (!UpdateStandard()) return;
  // The pair of masses is checked together: a change of one re-validates the other.
  for (int id : {kLowMass, kHighMass, kSamples}) {
    if (auto* edit = Control<ValidatingEdit>(id)) edit->RequestRevalidate();
  }
}

bool CScanningParametersPage::CheckValue(int controlId, QWidget* control) {
  if (!CTablePage::CheckValue(controlId, control)) return false;
  if (controlId != kLowMass && controlId != kHighMass) return true;
  if (!Made()) return true;  // the defaults, while the controls are made
  // The controller takes the masses as 16-bit integers.
  const auto low = static_cast<std::int16_t>(std::trunc(Binder().SpinValue(kLowMass)));
  const auto high = static_cast<std::int16_t>(std::trunc(Binder().SpinValue(kHighMass)));
  return low < high;
}

int CScanningParametersPage::ComputeValidity() {
  const double low = Binder().SpinValue(kLowMass);
  const double high = Binder().SpinValue(kHighMass);
  if (high < low) return kIdMassOrder;
  // A one-mass sweep has no points to show, and a mass the spin refused would be replaced by
  // the spin's old value without a word: both are refused here as the edits show them.
  if (std::trunc(high) == std::trunc(low)) return kIdMassesEqual;
  if (!Control<ValidatingEdit>(kLowMass)->IsValid() ||
      !Control<ValidatingEdit>(kHighMass)->IsValid()) {
    return kIdMassRange;
  }
  if (!Control<ValidatingEdit>(kSamples)->IsValid()) return kIdSampleRange;
  // Without a speed the controller would be told 0 amu/s.
  if (Control<CIDCombo>(kSpeed)->SelectedData() < 0) return kIdNoScanSpeed;
  return 0;
}

void CScanningParametersPage::Gather(SensorConfiguration& out) {
  CTablePage::Gather(out);
  const int item = Control<CIDCombo>(kSpeed)->SelectedData();
  out.scanParameters.ScanSpeed = item >= 0 ? (item & 0xFFFF) * 0.1 : 0.0;
}

void CScanningParametersPage::CopyApplied(const SensorConfiguration& from,
                                          SensorConfiguration& to) {
  CTablePage::CopyApplied(from, to);
  to.scanParameters.ScanSpeed = from.scanParameters.ScanSpeed;
}

bool CScanningParametersPage::Scatter(const SensorConfiguration& in) {
  if (!CTablePage::Scatter(in)) return false;
  auto* speed = Control<CIDCombo>(kSpeed);
  const double tenths = std::trunc(in.scanParameters.ScanSpeed * 10);
  int select = -1;
  // A speed far outside 16 bits matches nothing rather than being converted.
  if (std::fabs(tenths) < 1e9) {
    const auto wanted = static_cast<std::int16_t>(static_cast<long long>(tenths));
    for (int i = 0; i < speed->count() && select < 0; ++i) {
      if (static_cast<std::int16_t>(speed->itemData(i).toInt() & 0xFFFF) == wanted) select = i;
    }
  }
  speed->setCurrentIndex(select);
  return true;
}

void CScanningParametersPage::OnModelInfo(int model) {
  const int limit = MassLimit(model);
  if (Binder().SpinValue(kHighMass) > limit) Binder().SetSpinValue(kHighMass, limit - 10);
  Control<ScaledSpinButton>(kHighMassSpin)->SetRange(1, limit);
  UpdatePage();
}

bool CScanningParametersPage::OnMessage(platform::MessageEvent& m) {
  if (m.type() == platform::UWM_MODELINFO) {
    OnModelInfo(static_cast<int>(m.wParam & 0xFFFFu));
    return true;
  }
  return false;
}

}  // namespace ostrimo::ui
