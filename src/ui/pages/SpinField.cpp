// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/SpinField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

#include "platform/Format.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/ScaledSpinButton.h"
#include "ui/controls/ValidatingEdit.h"

namespace ostrimo::ui {

// Couples an edit and a spin button into one numeric field and reads numbers from free text. The
// spin is the source of the value, and the edit is its display. MakeSpinField builds and
// configures the pair, then sets the initial value through the same Set that pages use later.
// SpinField is a set of plain pointers, so copies of it refer to the same widgets, which belong to
// their Qt parents.
double SpinField::Value() const {
  return spin->Value();
}

bool SpinField::Set(double v) const {
  // The spin decides first, so a refused value returns before the edit is touched. The edit is
  // then written from spin->Value() instead of v, so it shows what the spin really holds.
  if (!spin->SetValue(v, false)) return false;
  edit->SetTextSilently(QString::fromStdString(
      platform::FormatRuntime(spin->FormatText().toStdString().c_str(), spin->Value())));
  return true;
}

void SpinField::SetEnabled(bool enabled) const {
  edit->setEnabled(enabled);
  spin->setEnabled(enabled);
}

void SpinField::OnChange(QObject* context, const std::function<void()>& f) const {
  // Tying both connections to context ends them when it is destroyed, so f may capture it. A
  // second OnChange call adds to the first and does not replace it.
  QObject::connect(edit, &ValidatingEdit::Changed, context, f);
  QObject::connect(spin, &ScaledSpinButton::Stepped, context, f);
}

SpinField MakeSpinField(QWidget* parent, const SpinLimits& limits) {
  SpinField f;
  f.cell = new QWidget(parent);
  auto* pair = new QHBoxLayout(f.cell);
  pair->setContentsMargins(0, 0, 0, 0);
  pair->setSpacing(1);
  f.edit = new ValidatingEdit(f.cell);
  SetId(f.edit, limits.id);
  f.edit->SetFlags(limits.flags);
  f.edit->SetDecimals(limits.decimals);
  f.edit->SetInvalidColour(ValidatingEdit::kPageInvalid);
  f.edit->SetDisabledWindowText(limits.disabledWindowText);
  f.edit->setAlignment(Qt::AlignRight);
  f.edit->setFixedWidth(f.edit->fontMetrics().horizontalAdvance("0000.0000") + 12);
  f.spin = new ScaledSpinButton(f.cell);
  SetId(f.spin, limits.id + 1);
  f.spin->SetScale(limits.scale);
  f.spin->SetFormat(limits.format);
  f.spin->SetRange(limits.low, limits.high);
  f.spin->SetBuddy(f.edit);
  pair->addWidget(f.edit);
  pair->addWidget(f.spin);
  pair->addStretch(1);
  // Comes last because Set needs the scale and range to place the value and the format to show it.
  f.Set(limits.initial);
  return f;
}

QLabel* MakeUnitLabel(QWidget* parent, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setMinimumWidth(label->fontMetrics().horizontalAdvance("volts "));
  return label;
}

namespace {

std::string Trimmed(const QString& text) {
  std::string s = text.toStdString();
  const size_t start = s.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : s.substr(start);
}

}  // namespace

double LeadingDouble(const QString& text) {
  std::string s = Trimmed(text);
  // std::from_chars does not accept a leading plus sign, while C's number reading does.
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Trailing text is ignored, so "12.5 V" gives 12.5. A number too large for a double reports an
  // error, and "inf" or "nan" parses but is not finite; both give 0.
  return ec == std::errc() && std::isfinite(v) ? v : 0.0;
}

int LeadingInt(const QString& text) {
  std::string s = Trimmed(text);
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  long long v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Parsing into long long lets the range be checked before narrowing: "3000000000" parses but
  // exceeds INT_MAX and gives 0 instead of wrapping. "12.7" stops at the point and gives 12.
  if (ec != std::errc() || v < INT_MIN || v > INT_MAX) return 0;
  return static_cast<int>(v);
}

}  // namespace ostrimo::ui
