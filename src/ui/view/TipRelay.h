// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tooltips with their own delays: general tips appear after 200 ms, information and warning tips
// after 100 ms on a white background; all stay up to 32767 ms and wrap at 300 pixels. The text
// of a control's tip is the string whose id the control carries as its "tipId" property, so
// the strip changes a tip by changing that id. GUI thread.

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace ostrimo::ui {

class TipRelay : public QObject {
  Q_OBJECT
 public:
  enum class Kind { General, Information, Warning };

  explicit TipRelay(QObject* parent = nullptr);

  // Shows the text of stringId when the pointer rests on control.
  void Attach(QWidget* control, int stringId, Kind kind = Kind::General);
  static void SetTipId(QWidget* control, int stringId);
  static int TipId(const QWidget* control);
  // The tip's text as shown: rich text that wraps at the maximum width.
  static QString TipText(const QWidget* control);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Show();

  QTimer delay_;
  QPointer<QWidget> pending_;
};

}  // namespace ostrimo::ui
