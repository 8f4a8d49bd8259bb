// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/COutputsPage.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "config/SensorConfiguration.h"
#include "platform/Format.h"
#include "platform/MessageCatalogue.h"
#include "ui/controls/ControlId.h"
#include "ui/pages/PageParts.h"
#include "ui/pages/SpinField.h"

namespace ostrimo::ui {

using namespace platform;
using config::Outputs;

namespace {

// One read-back: its field id, label, unit, the attribute shown and its display format.
struct OutputField {
  // Becomes the control id of the value label, which is how the UWM_GET_PIRANI answer finds its
  // two labels again.
  int id;
  const char* label;
  const char* unit;
  // Exactly one of real and whole is set in each table row. The format has to match it: a
  // floating-point conversion for real, an int conversion for whole.
  float Outputs::*real;
  int Outputs::*whole;  // the two whole-number read-backs, which a gather leaves out
  const char* format;
};

// Pressure units of the operating parameters, by their string ids.
constexpr int kUnitsIonCurrent = 143;
// A units id that is neither of these two is shown as Pascal, so Pascal needs no constant.
constexpr int kUnitsTorr = 144;

// The groups are the page's own arrangement; ids, labels, units and formats are the
// instrument's.
const char* const kGroupTitles[] = {"Supply and temperatures", "Ion source and RF", "Pirani gauge",
                                    "Feedback and references", "Filament",          "Pressures"};

// The group is an index into kGroupTitles. Rows of one group must stay adjacent in the table,
// because OnInitDialog opens a new box whenever the number changes.
struct GroupedField {
  int group;
  OutputField field;
};

// The row order is the order of values_: entry n of the table is shown by label n. FilamentStatus,
// for example, is row 21 counted from zero and is written to values_[21]. The two pressures have
// an empty unit here because ShowOutputs fills it in from the units setting.
const GroupedField kFields[] = {
    {0, {1080, "Degas current", "ma", &Outputs::DegasCurrent, nullptr, "%5.1f"}},
    {0,
     {1132, "Electronics Temperature", "°C", &Outputs::ElectronicsTemperature, nullptr, "%5.1f"}},
    {0, {1081, "Power supply", "volts", &Outputs::PowerSupply, nullptr, "%5.2f"}},
    {0, {1082, "Filament Voltage", "volts", &Outputs::FilamentVoltage, nullptr, "%4.2f"}},
    {0, {1127, "Filament Resistance", "Ohms", &Outputs::FilamentResistance, nullptr, "%4.2f"}},
    {0, {1128, "Sensor Temperature", "°C", &Outputs::SensorTemperature, nullptr, "%5.1f"}},
    {1, {1077, "Source1 current", "ma", &Outputs::Source1Current, nullptr, "%9.6f"}},
    {1, {1078, "Source2 current", "ma", &Outputs::Source2Current, nullptr, "%9.6f"}},
    {1, {1079, "RF Amp (0 to 20.0)", "volts", &Outputs::RFAmpVoltage, nullptr, "%9.6f"}},
    {1, {1122, "Focus1 FB (Focus1)", "volts", &Outputs::Focus1, nullptr, "%6.2f"}},
    {1, {1119, "Repeller ( 2.0 - Elec_En)", "volts", &Outputs::Focus2, nullptr, "%6.2f"}},
    {2, {1085, "Pirani Temp (-.1 to -1.0)", "volts", &Outputs::PiraniTemp, nullptr, "%9.6f"}},
    {2, {1110, "Pirani Corr (-.1 to -1.0)", "volts", &Outputs::PiraniCorr, nullptr, "%9.6f"}},
    {2, {1116, "Pirani Press (-.3 to -2.5)", "volts", &Outputs::PiraniPress, nullptr, "%9.6f"}},
    {3, {1098, "DC +FB (2.25 to 2.5)", "volts", &Outputs::DCPlusFB, nullptr, "%9.6f"}},
    {3, {1104, "DC -FB (2.25 to 2.5)", "volts", &Outputs::DCMinusFB, nullptr, "%9.6f"}},
    {3, {1101, "Reference ( 2.45 to 2.55)", "volts", &Outputs::ReferenceVoltage, nullptr, "%9.6f"}},
    {3, {1113, "Ground ref ( +/- .02)", "volts", &Outputs::GroundReference, nullptr, "%9.6f"}},
    {4, {1125, "Filament Power", "%", &Outputs::FilamentPWM, nullptr, "%5.4f"}},
    {4, {1084, "Filament DAC Coarse", "", &Outputs::FilamentDACCoarse, nullptr, "%g"}},
    {4, {1083, "Filament DAC Fine", "", &Outputs::FilamentDACFine, nullptr, "%g"}},
    {4, {1165, "Filament Status", "", nullptr, &Outputs::FilamentStatus, "%1d"}},
    {4, {1107, "BA current", "Amps", &Outputs::BACurrent, nullptr, "%8.4e"}},
    {4, {1166, "Degas Time Left", "Sec", nullptr, &Outputs::DegasTimeLeft, "%d"}},
    {5, {1143, "Total Pressure", "", &Outputs::TotalPressureOut, nullptr, "%8.4e"}},
    {5, {1146, "Pirani Pressure", "", &Outputs::PiraniPressureOut, nullptr, "%8.4e"}},
};

// Visits the fields in table order, so that a caller can step through values_ with a plain counter
// beside it.
template <class F>
void ForEachField(F&& f) {
  for (const GroupedField& entry : kFields) f(entry.field);
}

}  // namespace

COutputsPage::COutputsPage(QWidget* parent) : CScrollableSetupPage(parent) {}

// Builds the boxes and labels from kFields in one pass. Labels stay empty until ShowOutputs runs,
// which relies on values_, totalUnit_ and piraniUnit_ being set here.
bool COutputsPage::OnInitDialog() {
  QWidget* content = Content();
  QVBoxLayout* column = MakePageColumn(content);
  const QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  QGridLayout* grid = nullptr;
  int group = -1, row = 0;
  for (const GroupedField& entry : kFields) {
    const OutputField& field = entry.field;
    // The starting value -1 matches no group, so the first row always opens a box and grid is set
    // before it is used. The row counter restarts with each box.
    if (entry.group != group) {
      group = entry.group;
      auto* box = new QGroupBox(kGroupTitles[group], content);
      grid = new QGridLayout(box);
      grid->setVerticalSpacing(3);
      grid->setColumnStretch(0, 1);
      column->addWidget(box);
      row = 0;
    }
    QWidget* box = grid->parentWidget();
    grid->addWidget(new QLabel(field.label, box), row, 0);
    auto* value = new QLabel(box);
    SetId(value, field.id);
    value->setFont(digits);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Reserves room for the longest scientific form, a negative number with four decimals and an
    // exponent, so the column keeps its width as values change. The extra 10 pixels leave room for
    // the frame.
    value->setMinimumWidth(QFontMetrics(digits).horizontalAdvance("-0.0000e+00") + 10);
    values_.push_back(value);
    grid->addWidget(value, row, 1);
    QLabel* unit = MakeUnitLabel(box, QString::fromUtf8(field.unit));
    // Only these two unit labels change at run time, so the page keeps pointers to them and gives
    // them ids of their own.
    if (field.id == 1143) {
      totalUnit_ = unit;
      SetId(unit, outputs::kIdTotalPressureUnit);
    } else if (field.id == 1146) {
      piraniUnit_ = unit;
      SetId(unit, outputs::kIdPiraniPressureUnit);
    }
    grid->addWidget(unit, row, 2);
    ++row;
  }
  column->addStretch(1);
  return true;
}

void COutputsPage::UpdatePage() {
  // No field is ever hidden; there is no state to publish beyond the clean mark.
  UpdateStandard();
  for (QLabel* value : values_) value->show();
}

// Formats every read-back into its label. OnInitDialog must have run first, since the labels and
// both unit pointers are used unchecked.
void COutputsPage::ShowOutputs(const config::SensorConfiguration& configuration) {
  const int units = configuration.operatingParameters.Selections.PressureUnitsId;
  totalUnit_->setText(units == kUnitsIonCurrent ? "Amps" : units == kUnitsTorr ? "Torr" : "Pascal");
  // The Pirani pressure has no ampere reading: with ion current selected the total pressure is
  // labelled Amps while this one is labelled Torr.
  piraniUnit_->setText(units == kUnitsIonCurrent || units == kUnitsTorr ? "Torr" : "Pascal");
  const Outputs& o = configuration.outputs;
  size_t i = 0;
  ForEachField([&](const OutputField& field) {
    // The cast to double and the plain int match what the two kinds of format expect. Using a
    // field with the wrong kind of conversion would print garbage.
    const std::string text = field.real ? FormatRuntime(field.format, double(o.*field.real))
                                        : FormatRuntime(field.format, o.*field.whole);
    values_[i++]->setText(QString::fromStdString(text));
  });
}

// Reads the values back from the label text, so they carry only the displayed precision: a degas
// current of 12.34 is shown with %5.1f as 12.3 and gathered as 12.3.
void COutputsPage::Gather(config::SensorConfiguration& out) {
  out.outputs.Present = 1;
  size_t i = 0;
  ForEachField([&](const OutputField& field) {
    // The counter moves on for whole-number fields too, although they are not stored. Otherwise
    // BACurrent, which follows FilamentStatus in the table, would be read from the wrong label.
    QLabel* value = values_[i++];
    if (field.real) out.outputs.*field.real = static_cast<float>(LeadingDouble(value->text()));
  });
}

bool COutputsPage::OnMessage(MessageEvent& m) {
  if (m.type() == UWM_UPDATE_OUTPUTS_PAGE) {
    // The document's configuration, read only. A non-zero LPARAM asks for the read-backs'
    // defaults to be shown, which is done on a copy: the page never writes the document.
    const auto* configuration = reinterpret_cast<const config::SensorConfiguration*>(m.wParam);
    // A null pointer still counts as handled, and the labels keep what they showed.
    if (!configuration) return true;
    if (m.lParam == 0) {
      ShowOutputs(*configuration);
    } else {
      // Only the outputs block of the copy is reset, so the unit labels still follow the
      // document's pressure units.
      config::SensorConfiguration reset = *configuration;
      reset.outputs = config::Outputs();
      ShowOutputs(reset);
    }
    return true;
  }
  // Both parameters carry addresses of doubles that the caller owns, and either may be null when
  // that value is not wanted. The results are written before this returns.
  if (m.type() == UWM_GET_PIRANI) {
    auto* press = reinterpret_cast<double*>(m.wParam);
    auto* temperature = reinterpret_cast<double*>(m.lParam);
    // The answer is what the label shows, rounded by its format, and not the value held in the
    // document.
    if (press) *press = LeadingDouble(FindById<QLabel>(this, outputs::kIdPiraniPress)->text());
    if (temperature) {
      *temperature = LeadingDouble(FindById<QLabel>(this, outputs::kIdSensorTemperature)->text());
    }
    return true;
  }
  return false;
}

}  // namespace ostrimo::ui
