// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The setup pages of a sensor window, in tab order: title string, dialog template id (which is
// also the tab's user value and the page id) and the page class. A page whose class is not
// there yet has no factory and is left out. GUI thread.

#include <vector>

#include "ui/pages/CTabView.h"

namespace ostrimo::ui {

struct PageEntry {
  int titleId;
  int templateId;
  CTabView::PageFactory factory;
};

const std::vector<PageEntry>& SensorPageSet();

// Adds the pages of the set to a container and sends UWM_UPDATE to each right after adding it.
void AddSensorPages(CTabView& container);

}  // namespace ostrimo::ui
