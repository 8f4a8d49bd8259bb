// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A single-line numeric edit that filters typed characters, parses its text with a small state
// machine and paints itself in the colour of the result: neutral (empty), incomplete, valid or
// invalid. A syntactically valid text is offered to the owner page (UWM_CHECK_VALUE), which may
// refuse the value. GUI thread.

#include <QColor>
#include <QLineEdit>

namespace ostrimo::ui {

enum class ParseResult { Neutral, Incomplete, Valid, Invalid };

// Character flags.
inline constexpr int kAllowExponent = 1;  // "E" or "e"
inline constexpr int kAllowSigns = 2;     // "+" and "-"
inline constexpr int kAllowMinus = 4;     // "-"

// The scan of a text under the given flags and decimals.
ParseResult ParseNumberText(const QString& text, int flags, int decimals);
// Whether a typed character passes the filter; *beep tells whether a refusal beeps.
bool CharacterAllowed(QChar c, int flags, int decimals, bool* beep);

class ValidatingEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit ValidatingEdit(QWidget* parent = nullptr);

  void SetFlags(int flags) { flags_ = flags; }
  void SetDecimals(int decimals) { decimals_ = decimals; }
  int Flags() const { return flags_; }
  int Decimals() const { return decimals_; }
  void SetInvalidColour(const QColor& colour);
  // While disabled, the text is drawn in the window-text colour instead of the grey text colour
  // (for a field whose disabled value the user still has to read).
  void SetDisabledWindowText(bool on);
  bool DisabledWindowText() const { return disabledWindowText_; }
  // Sets the text without a change notification to the page.
  void SetTextSilently(const QString& text);
  // Parses afresh: syntax valid and value accepted.
  bool IsValid();
  // The result of the last parse.
  ParseResult Result() const { return result_; }
  // Asks for a re-parse later (UWM_REVALIDATE); coalesced while one is pending.
  void RequestRevalidate();

  static const QColor kDefaultInvalid;
  static const QColor kPageInvalid;
  static const QColor kIncomplete;
  static const QColor kValid;

 signals:
  // The text changed other than by a silent set; the page runs its update.
  void Changed();

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;
  // Whether a syntactically valid text holds an acceptable value.
  virtual bool CheckValue();

 private:
  void Revalidate();
  void Paint();
  // Drops the characters the filter refuses from what a paste, drop or input method inserted.
  void FilterInserted(const QString& now);

  QString before_;  // the text before the latest change
  int flags_ = 7;
  int decimals_ = 15;
  QColor invalid_ = kDefaultInvalid;
  bool disabledWindowText_ = false;
  bool syntaxValid_ = false;
  bool valueAccepted_ = false;
  ParseResult result_ = ParseResult::Neutral;
  bool silent_ = false;
  bool revalidationPending_ = false;
};

// A ValidatingEdit with an optional accepted range of its own.
class RangeEdit : public ValidatingEdit {
  Q_OBJECT
 public:
  using ValidatingEdit::ValidatingEdit;
  // Taken only when low < high; otherwise the previous range (or none) stays.
  void SetRange(double low, double high);
  // Whether a range is set; the range in *low and *high.
  bool GetRange(double* low, double* high) const;

 protected:
  bool CheckValue() override;

 private:
  bool hasRange_ = false;
  double low_ = 0, high_ = 0;
};

}  // namespace ostrimo::ui
