// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An up-down control paired with an edit (its buddy) whose steps have a value of any size: the
// value is position × scale, written into the buddy with a printf-style format. GUI thread.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QLineEdit;
class QToolButton;

namespace ostrimo::ui {

// Nearest integer, halves away from zero; none when v is not finite or its nearest integer does
// not fit an int (typed text such as 1e99 is refused, never converted).
std::optional<int> RoundHalfAway(double v);

class ScaledSpinButton : public QWidget {
  Q_OBJECT
 public:
  explicit ScaledSpinButton(QWidget* parent = nullptr);

  void SetBuddy(QLineEdit* buddy);
  QLineEdit* Buddy() const;
  void SetScale(double scale) { scale_ = scale; }
  double Scale() const { return scale_; }
  void SetFormat(const QString& format) { format_ = format; }
  const QString& FormatText() const { return format_; }

  // Values; the integer range becomes round(low / scale) .. round(high / scale).
  void SetRange(double low, double high);
  void GetRange(double* low, double* high) const;
  // Whether round(v / scale) exists and lies in the integer range.
  bool CheckValue(double v) const;
  // Moves to round(v / scale) when v passes the check; with notify the buddy is rewritten at
  // once. False (and nothing changes) when v fails the check.
  bool SetValue(double v, bool notify);
  double Value() const { return position_ * scale_; }

  int Position() const { return position_; }
  // Moves without touching the buddy (the page's value check keeps the spin on the typed value).
  void SetPosition(int position) { position_ = position; }
  int Lower() const { return lower_; }
  int Upper() const { return upper_; }

  // An arrow click: one step up (+1) or down (-1) within the range; the buddy is updated.
  void Step(int direction);

  QSize sizeHint() const override;

 signals:
  void Stepped();

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void UpdateBuddy();

  QPointer<QWidget> buddy_;  // a QLineEdit; kept as a widget, which stays safe while it dies
  QToolButton* up_;
  QToolButton* down_;
  double scale_ = 1.0;
  QString format_ = "%1.0f";
  int lower_ = 0, upper_ = 100, position_ = 0;
};

}  // namespace ostrimo::ui
