// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A numeric edit with its spin button, as the hand-laid pages use them: the spin holds the value
// (its position × scale) and the edit shows it in the spin's format. The page's state, gather
// and checks read the spin; a typed value the spin cannot take leaves the spin where it was and
// paints the edit invalid. GUI thread.

#include <QString>
#include <functional>

class QObject;
class QWidget;
class QLabel;

namespace ostrimo::ui {

class ValidatingEdit;
class ScaledSpinButton;

struct SpinLimits {
  int id;  // the edit's id; the spin takes id + 1
  int flags;
  int decimals;
  double scale;
  const char* format;
  double low, high;
  double initial;
  // While disabled the edit shows its text in the window-text colour, not greyed (a value the
  // page sets in a disabled field stays readable).
  bool disabledWindowText = false;
};

struct SpinField {
  ValidatingEdit* edit = nullptr;
  ScaledSpinButton* spin = nullptr;
  QWidget* cell = nullptr;  // edit and spin side by side, for a layout

  double Value() const;
  // Moves the spin to v and shows it in the edit without a change notice; a value the spin
  // cannot take is ignored (false) and the field keeps what it had.
  bool Set(double v) const;
  void SetEnabled(bool enabled) const;
  // Calls f, in context, after every typed change and every spin step.
  void OnChange(QObject* context, const std::function<void()>& f) const;
};

SpinField MakeSpinField(QWidget* parent, const SpinLimits& limits);

// A right-hand unit label ("us", "V").
QLabel* MakeUnitLabel(QWidget* parent, const QString& text);

// The number at the start of a text, read the C way: leading blanks skipped, the longest
// number taken, 0 when there is none. The decimal point is '.' whatever the locale.
double LeadingDouble(const QString& text);
int LeadingInt(const QString& text);

}  // namespace ostrimo::ui
