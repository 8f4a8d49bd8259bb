// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/CDiagnosticsPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "config/SensorConfiguration.h"
#include "platform/Format.h"
#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/ScaledSpinButton.h"
#include "ui/controls/SensorFrame.h"
#include "ui/controls/ValidatingEdit.h"
#include "ui/controls/ValidityLabel.h"
#include "ui/pages/PageParts.h"
#include "ui/pages/PageState.h"
#include "ui/pages/PageStrings.h"

namespace ostrimo::ui {

using namespace platform;
using namespace diagnostics;

namespace {

// A padlock drawn for the lock field: closed, or with its shackle lifted and turned open.
QPixmap Padlock(bool open, int size, qreal ratio) {
  // The pixmap is allocated in device pixels but drawn in logical ones: size 28 at ratio 2 gives
  // 56 by 56 pixels, while the coordinates below still run from 0 to 28.
  QPixmap pixmap(QSize(size, size) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  // A new pixmap's contents are undefined, so it is cleared before the painter opens on it.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  const QRectF body(s * 0.18, s * 0.45, s * 0.64, s * 0.48);
  const qreal lift = open ? s * 0.14 : 0;
  QPen shackle(QColor(90, 90, 96), s * 0.1, Qt::SolidLine, Qt::FlatCap);
  p.setPen(shackle);
  p.setBrush(Qt::NoBrush);
  const QRectF bow(s * 0.3, s * 0.1 - lift, s * 0.4, s * 0.4);
  QPainterPath path;
  // The shackle is one stroke: up the left leg, clockwise over the top (Qt counts angles
  // counter-clockwise, hence the negative sweep) and down the right leg. Closed, that leg reaches
  // the body at 0.45 s. Open, the bow's centre rises from 0.30 s to 0.16 s and the leg ends at
  // 0.24 s, which leaves a gap of 0.21 s.
  path.moveTo(bow.left(), body.top());
  path.lineTo(bow.left(), bow.center().y());
  path.arcTo(bow, 180, -180);
  path.lineTo(bow.right(), open ? bow.center().y() + s * 0.08 : body.top());
  p.drawPath(path);
  const QColor fill = open ? QColor(76, 153, 76) : QColor(196, 150, 40);
  p.setPen(QPen(fill.darker(140), s * 0.04));
  p.setBrush(fill);
  p.drawRoundedRect(body, s * 0.08, s * 0.08);
  p.setPen(Qt::NoPen);
  p.setBrush(fill.darker(170));
  p.drawEllipse(QPointF(body.center().x(), body.center().y() - s * 0.03), s * 0.06, s * 0.06);
  p.drawRect(QRectF(body.center().x() - s * 0.025, body.center().y(), s * 0.05, s * 0.12));
  return pixmap;
}

// The filament controller's fields take numbers up to seven digits with six decimals.
void SizeWideNumber(QLineEdit* edit) {
  edit->setAlignment(Qt::AlignRight);
  edit->setFixedWidth(edit->fontMetrics().horizontalAdvance("-0000000.000000") + 12);
}

ValidatingEdit* GainEdit(int id, const char* initial, QWidget* parent) {
  auto* edit = new ValidatingEdit(parent);
  SetId(edit, id);
  edit->SetInvalidColour(ValidatingEdit::kPageInvalid);
  SizeWideNumber(edit);
  edit->SetTextSilently(initial);
  return edit;
}

// With %g's default six digits, 1234567.5 would become 1.23457e+06; with seventeen, 0.1 would show
// as 0.10000000000000001.
QString GainText(double v) {
  // Fifteen significant digits keep a gain such as 1234567.5 as it was written.
  return QString::fromStdString(FormatRuntime("%.15g", v));
}

}  // namespace

CDiagnosticsPage::CDiagnosticsPage(QWidget* parent) : CScrollableSetupPage(parent) {}

// The order matters. The lock row and the groups come first because ShowLevel writes to the lock
// labels and walks the widget lists the groups fill. BindFields then copies edit pointers that
// must already be set, and the first baseline is gathered through those bindings.
bool CDiagnosticsPage::OnInitDialog() {
  QWidget* content = Content();
  QVBoxLayout* column = MakePageColumn(content);
  column->addWidget(MakeLockRow(content));
  column->addWidget(MakeAmplifierGroup(content));
  column->addWidget(MakeFilamentGroup(content));
  column->addWidget(MakeThresholdGroup(content));
  validity_ = MakeValidityLine(content);
  column->addWidget(validity_);
  column->addStretch(1);
  ShowLevel(0);
  BindFields();
  // The InitialUpdate reason passes the validity test in OnBaselineTaken, so applied_ holds the
  // starting values from here on.
  OnBaselineTaken(BaselineReason::InitialUpdate);  // the instrument may ask before that update
  return true;
}

QWidget* CDiagnosticsPage::MakeLockRow(QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  lockIcon_ = new QLabel(row);
  SetId(lockIcon_, kIdLockIcon);
  lockIcon_->setFixedSize(32, 32);
  lockText_ = new QLabel(row);
  lockText_->setWordWrap(true);
  line->addWidget(lockIcon_);
  line->addWidget(lockText_, 1);
  return row;
}

// One row per field (label, edit with its spin, unit) in a group's grid; the row's controls open
// with the given unlock level and any change asks the page for a fresh check.
void CDiagnosticsPage::AddFieldRows(QGridLayout* grid, std::initializer_list<FieldRow> rows,
                                    std::vector<QWidget*>& level) {
  int r = 0;
  for (const FieldRow& row : rows) {
    const FormRowLabels made =
        AddFormRow(grid, r++, {row.label, row.field.edit, row.field.cell, row.unit});
    // Caption and unit go in with the edit and its spin, so that the whole row greys out together.
    // ShowLevel calls setEnabled on each entry without a null test, so only widgets that exist may
    // be added.
    level.insert(level.end(), {made.caption, row.field.edit, row.field.spin, made.unit});
    row.field.OnChange(this, [this] { UpdatePage(); });
  }
}

QWidget* CDiagnosticsPage::MakeAmplifierGroup(QWidget* parent) {
  auto* group = new QGroupBox("Amplifiers and switching", parent);
  auto* grid = new QGridLayout(group);
  totalOffset_ = MakeSpinField(group, {kIdTotalAmpOffset, 0, 0, 1, "%1.0f", 0, 4095, 2000});
  partialOffset_ = MakeSpinField(group, {kIdPartialAmpOffset, 0, 0, 1, "%1.0f", 0, 4095, 2000});
  rfSettle_ = MakeSpinField(group, {kIdRfSettleTime, 0, 0, 1, "%1.0f", 0, 4095, 50});
  swSettle_ = MakeSpinField(group, {kIdSwSettleTime, 0, 0, 1, "%1.0f", 5, 25, 17});
  // These rows open from level 1 up; the other two groups need level 2.
  AddFieldRows(grid,
               {{"&Total amp offset", totalOffset_, ""},
                {"&Partial amp offset", partialOffset_, ""},
                {"R&F Settle Time", rfSettle_, "us"},
                {"S&W Settle Time", swSettle_, "us"}},
               levelOne_);
  grid->setColumnStretch(0, 1);
  return group;
}

QWidget* CDiagnosticsPage::MakeFilamentGroup(QWidget* parent) {
  auto* group = new QGroupBox("Filament controller", parent);
  auto* grid = new QGridLayout(group);
  externalIon_ = new QLineEdit(group);
  SetId(externalIon_, kIdExternalIonSupply);
  SizeWideNumber(externalIon_);
  // Set before the change signal is hooked up on the next line, so the starting text does not call
  // for an update of a half-built page.
  externalIon_->setText("0");
  UpdateOn(externalIon_, &QLineEdit::textChanged);
  gainP_ = GainEdit(kIdFilamentControlP, "-160000", group);
  gainI_ = GainEdit(kIdFilamentControlI, "10000", group);
  gainD_ = GainEdit(kIdFilamentControlD, "0.0", group);
  struct Row {
    const char* label;
    QLineEdit* edit;
  };
  const Row rows[] = {{"&External Ion Supply", externalIon_},
                      {"&Filament Control P", gainP_},
                      {"&Filament Control I", gainI_},
                      {"&Filament Control D", gainD_}};
  int r = 0;
  for (const Row& row : rows) {
    // These rows are plain edits without spin or unit, so they bypass AddFieldRows and only the
    // caption and the edit join the list.
    levelTwo_.insert(levelTwo_.end(),
                     {AddFormRow(grid, r++, {row.label, row.edit, row.edit}).caption, row.edit});
  }
  for (ValidatingEdit* gain : {gainP_, gainI_, gainD_}) UpdateOn(gain, &ValidatingEdit::Changed);
  grid->setColumnStretch(0, 1);
  // None of these rows passes a unit, so the column is given a minimum width here, measured in the
  // group's own font.
  grid->setColumnMinimumWidth(2, group->fontMetrics().horizontalAdvance("volts "));
  return group;
}

QWidget* CDiagnosticsPage::MakeThresholdGroup(QWidget* parent) {
  auto* group = new QGroupBox("Thresholds", parent);
  auto* grid = new QGridLayout(group);
  groundThreshold_ = MakeSpinField(group, {kIdGroundThreshold, 0, 3, 1, "%1.0f", 0, 100, 50});
  groundVoltage_ =
      MakeSpinField(group, {kIdGroundThresholdVoltage, 0, 10, 0.0001, "%2.4f", 0, 100, 0.005});
  piraniThreshold_ =
      MakeSpinField(group, {kIdPiraniThreshold, 0, 10, 0.001, "%2.3f", 0, 100, 0.45});
  AddFieldRows(grid,
               {{"GT Threshold", groundThreshold_, ""},
                {"GT Voltage", groundVoltage_, ""},
                {"Pirani Threshold", piraniThreshold_, "V"}},
               levelTwo_);
  grid->setColumnStretch(0, 1);
  return group;
}

// Asks the other pages for the unlock state by handing out the addresses of two local flags. They
// are valid only during this call, so a receiver must write at once and not keep them. The second
// flag wins whatever the first says, and when nobody answers both stay 0 and the page is locked.
int CDiagnosticsPage::QueryLevel() {
  int first = 0, second = 0;
  BroadcastShallow(Container(), UWM_QUERY_PASSWORD, reinterpret_cast<WParam>(&first),
                   reinterpret_cast<LParam>(&second));
  if (second) return 2;
  return first ? 1 : 0;
}

// The level must be 0, 1 or 2, since it indexes kTexts unchecked. UpdatePage comes here after
// every edit, so an unchanged level returns before the padlock is drawn again.
void CDiagnosticsPage::ShowLevel(int level) {
  if (level == level_) return;
  level_ = level;
  lockIcon_->setProperty("iconId", level >= 1 ? kIdOpenPadlock : kIdClosedPadlock);
  lockIcon_->setPixmap(Padlock(level >= 1, 28, devicePixelRatioF()));
  static const char* const kTexts[] = {
      ("Locked. Type the unlock word in \"Unlock Diagnostics\" on the Calibration parameters "
       "page to change these settings."),
      "Amplifier offsets and settle times unlocked.",
      "All diagnostics settings unlocked.",
  };
  lockText_->setText(kTexts[level]);
  lockIcon_->setToolTip(kTexts[level]);
  // Levels are cumulative: 0 disables both lists, 1 enables the first only, 2 enables both.
  for (QWidget* w : levelOne_) w->setEnabled(level >= 1);
  for (QWidget* w : levelTwo_) w->setEnabled(level >= 2);
}

// The level is asked for again on each update rather than remembered from the unlocking, so the
// controls follow it in both directions.
void CDiagnosticsPage::UpdatePage() {
  if (!UpdateStandard()) return;
  ShowLevel(QueryLevel());
}

std::uint32_t CDiagnosticsPage::GetPageState() {
  return fields_.State();
}

// Gives the message id of the first field that fails, or 0. The unlock level is not consulted
// here.
int CDiagnosticsPage::ComputeValidity() {
  return fields_.FirstInvalid();
}

// An id of 0 clears the line. The label does not exist until OnInitDialog has made it.
void CDiagnosticsPage::ShowValidity(int messageId) {
  if (validity_) {
    validity_->SetMessage(messageId ? QString::fromUtf8(StringOrEmpty(messageId)) : QString());
  }
}

// Writes what the controls show now, applied or not. Present marks the block as filled; Scatter
// refuses a configuration without it.
void CDiagnosticsPage::Gather(config::SensorConfiguration& out) {
  out.calibrationParameters.Present = 1;
  fields_.Gather(out);
}

// Refreshes applied_, the snapshot GatherApplied hands out. After a scatter that leaves some field
// invalid, the previous snapshot stays in force; for other reasons it is replaced without a check.
void CDiagnosticsPage::OnBaselineTaken(BaselineReason reason) {
  // Values that are not valid are shown, not applied.
  if (reason == BaselineReason::Scatter && ComputeValidity() != 0) return;
  Gather(applied_);
}

void CDiagnosticsPage::GatherApplied(config::SensorConfiguration& out) {
  // Only this page's fields of the calibration block: the calibration page owns the rest.
  out.calibrationParameters.Present = 1;
  // Copies from the snapshot, not from the controls: if 3000 has been typed over an applied total
  // offset of 2000, out still receives 2000.
  fields_.CopyFields(applied_, out);
}

// False means the configuration has no calibration block and nothing was touched. True does not
// promise that every value was taken.
bool CDiagnosticsPage::Scatter(const config::SensorConfiguration& in) {
  if (!in.calibrationParameters.Present) return false;
  // A value outside a field's range is ignored: the field keeps what it had.
  fields_.Scatter(in);
  return true;
}

// In the order the page state takes them and the checks run.
void CDiagnosticsPage::BindFields() {
  using C = config::CalibrationParameters;
  constexpr auto block = &config::SensorConfiguration::calibrationParameters;
  fields_.Add(SpinValueField(totalOffset_, block, &C::TotalAmpOffset, kIdTotalAmpOffsetInvalid))
      .Add(SpinValueField(partialOffset_, block, &C::PartialAmpOffset, kIdPartialAmpOffsetInvalid))
      .Add(SpinValueField(rfSettle_, block, &C::RFSettleTime, kIdRfSettleInvalid))
      .Add(SpinValueField(swSettle_, block, &C::SWSettleTime, kIdSwSettleInvalid));
  QLineEdit* ion = externalIon_;
  fields_.Add(BoundField<C, int>(
      block, &C::ExternalIonSupply, [ion] { return LeadingInt(ion->text()); },
      [ion](const int& v) {
        // Without the blocker, setText would emit textChanged and run UpdatePage in the middle of
        // a scatter, with the later fields still holding their old values.
        QSignalBlocker quiet(ion);
        ion->setText(QString::number(v));
      },
      [ion](PageState& s) { s.AbsorbInt(LeadingInt(ion->text())); }));
  const std::pair<ValidatingEdit*, double C::*> gains[] = {{gainP_, &C::FilamentControlP},
                                                           {gainI_, &C::FilamentControlI},
                                                           {gainD_, &C::FilamentControlD}};
  for (const auto& [gain, field] : gains) {
    // A plain copy, because C++17 does not let a lambda capture a structured binding. Capturing by
    // value also keeps the pointer valid after the loop ends.
    ValidatingEdit* edit = gain;
    // The state takes the parsed number, not the text, so retyping 10000 as 10000.0 does not count
    // as a change. Like the ion supply, the gains are bound without a message id.
    fields_.Add(BoundField<C, double>(
        block, field, [edit] { return LeadingDouble(edit->text()); },
        [edit](const double& v) { edit->SetTextSilently(GainText(v)); },
        [edit](PageState& s) { s.AbsorbDouble(LeadingDouble(edit->text())); }));
  }
  // Added last, so an invalid amplifier or settle time is reported ahead of an invalid threshold.
  fields_
      .Add(SpinValueField(groundThreshold_, block, &C::GroundThreshold, kIdGroundThresholdInvalid))
      .Add(SpinValueField(groundVoltage_, block, &C::GroundThresholdVoltage,
                          kIdGroundThresholdVoltageInvalid))
      .Add(SpinValueField(piraniThreshold_, block, &C::PiraniThresholdVoltage,
                          kIdPiraniThresholdVoltageInvalid));
}

// Restarts the scan through the sensor hub; when the page has no hub, nothing happens.
void CDiagnosticsPage::RequestEffect() {
  if (SensorHub* hub = SensorHubOf(this)) hub->RestartScan();
}

}  // namespace ostrimo::ui
