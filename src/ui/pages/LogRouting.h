// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UWM_LOG inside the windows: the main frame sends it to the windows of a sensor window with
// wParam = the address of a unique_ptr holding the event. The log page moves the event out of
// it and owns it from then on; when no window takes it, the sender's unique_ptr frees it.
// GUI thread.

#include <memory>

#include "platform/Messages.h"
#include "trace/TraceEvent.h"

namespace ostrimo::ui {

using LogSlot = std::unique_ptr<trace::TraceEvent>;

// The event of a UWM_LOG message: handed over with the message (a post) or left in the
// sender's slot (a send); null when another window took it already.
inline std::unique_ptr<trace::TraceEvent> TakeLogEvent(platform::MessageEvent& m) {
  if (auto owned = m.Take<trace::TraceEvent>()) return owned;
  auto* slot = reinterpret_cast<LogSlot*>(m.wParam);
  return slot ? std::move(*slot) : nullptr;
}

}  // namespace ostrimo::ui
