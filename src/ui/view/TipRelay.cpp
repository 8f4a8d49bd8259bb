// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/TipRelay.h"

#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QPalette>
#include <QToolTip>
#include <QWidget>

#include "platform/StringTable.h"

namespace ostrimo::ui {

namespace {

constexpr int kGeneralDelayMs = 200, kNoticeDelayMs = 100, kShownMs = 32767, kMaxWidth = 300;
const char* const kTipProperty = "tipId";
const char* const kKindProperty = "tipKind";

}  // namespace

TipRelay::TipRelay(QObject* parent) : QObject(parent) {
  // One firing per Enter; starting the timer again while it runs restarts the delay, so only the
  // control entered last gets its tip.
  delay_.setSingleShot(true);
  connect(&delay_, &QTimer::timeout, this, &TipRelay::Show);
}

void TipRelay::Attach(QWidget* control, int stringId, Kind kind) {
  control->setProperty(kKindProperty, static_cast<int>(kind));
  SetTipId(control, stringId);
  control->setAttribute(Qt::WA_Hover);
  control->installEventFilter(this);
}

void TipRelay::SetTipId(QWidget* control, int stringId) {
  control->setProperty(kTipProperty, stringId);
}

int TipRelay::TipId(const QWidget* control) {
  // A control without the property yields 0, because an unset QVariant converts to that.
  return control->property(kTipProperty).toInt();
}

QString TipRelay::TipText(const QWidget* control) {
  const QString plain = QString::fromUtf8(platform::StringOrEmpty(TipId(control)));
  if (plain.isEmpty()) return {};
  // Escaping has to come before the line breaks are replaced, or the inserted br tags would be
  // escaped too and show as text.
  QString html = plain.toHtmlEscaped();
  html.replace('\n', "<br>");
  // Rich text wraps; a long tip is held to the maximum width.
  const bool wide = QFontMetrics(QToolTip::font()).horizontalAdvance(plain) > kMaxWidth;
  // The width is measured on the unescaped text: 301 pixels goes into a table 300 wide and wraps,
  // while 300 stays a preformatted paragraph.
  return wide ? QString("<table width=\"%1\"><tr><td>%2</td></tr></table>").arg(kMaxWidth).arg(html)
              : "<p style=\"white-space:pre\">" + html + "</p>";
}

bool TipRelay::eventFilter(QObject* watched, QEvent* e) {
  auto* control = qobject_cast<QWidget*>(watched);
  if (!control) return QObject::eventFilter(watched, e);
  switch (e->type()) {
    case QEvent::ToolTip:
      // Consuming the event keeps Qt from showing a tip of its own for the control.
      return true;  // the relay shows the tip on its own schedule
    case QEvent::Enter: {
      pending_ = control;
      const auto kind = static_cast<Kind>(control->property(kKindProperty).toInt());
      delay_.start(kind == Kind::General ? kGeneralDelayMs : kNoticeDelayMs);
      break;
    }
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
      // A Leave or Hide from a control that is no longer the pending one must not cancel the tip
      // of the control entered since.
      if (pending_ == control) {
        delay_.stop();
        QToolTip::hideText();
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, e);
}

void TipRelay::Show() {
  // The control may have been destroyed during the delay, which nulls the QPointer, or hidden.
  if (!pending_ || !pending_->isVisible()) return;
  const auto kind = static_cast<Kind>(pending_->property(kKindProperty).toInt());
  // Captured once, before the first setPalette below: that call changes the palette of all
  // tooltips, so a general tip after a notice needs the original colours back.
  static const QPalette general = QToolTip::palette();
  QPalette palette = general;
  if (kind != Kind::General) {
    palette.setColor(QPalette::ToolTipBase, Qt::white);
    palette.setColor(QPalette::ToolTipText, Qt::black);
  }
  QToolTip::setPalette(palette);
  QToolTip::showText(QCursor::pos(), TipText(pending_), pending_, {}, kShownMs);
}

}  // namespace ostrimo::ui
