// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TextProgress.h"

#include <string>

#include "app/ConsoleLog.h"
#include "platform/Format.h"
#include "platform/MessageCatalogue.h"

namespace ostrimo::app {

using namespace platform;

// Turns progress messages, which arrive as Qt events, into text lines. A range message sets the
// limits and forgets the last percentage shown; each position after it is scaled to those limits
// and printed only on reaching another tenth.
int TextProgress::Percent(long position, long low, long high) {
  if (high <= low) return 0;
  return static_cast<int>(
      static_cast<double>(position - low) * 100.0 / static_cast<double>(high - low) + 0.5);
}

void TextProgress::Show(long position) {
  const int percent = Percent(position, low_, high_);
  // One line per tenth is enough on a terminal or in a log.
  if (percent / 10 == lastShown_ / 10 && lastShown_ >= 0) return;
  lastShown_ = percent;
  PrintLine(out_, Priority::Info, Format("Progress: %d%%", percent), true);
}

bool TextProgress::event(QEvent* e) {
  if (auto* m = AsMessage(e, UWM_PROGRESS_RANGE)) {
    low_ = static_cast<long>(m->wParam);
    high_ = static_cast<long>(m->lParam);
    lastShown_ = -1;
    return true;
  }
  if (auto* m = AsMessage(e, UWM_PROGRESS_POS)) {
    Show(static_cast<long>(m->wParam));
    return true;
  }
  if (auto* m = AsMessage(e, UWM_PROGRESS_STATUS)) {
    if (auto text = m->Take<std::string>()) {
      PrintLine(out_, Priority::Info, Format("Progress: %s", text->c_str()), true);
    }
    return true;
  }
  if (AsMessage(e, UWM_PROGRESS_SHOW) || AsMessage(e, UWM_SHUTDOWN_PROGRESS)) return true;
  return QObject::event(e);
}

}  // namespace ostrimo::app
