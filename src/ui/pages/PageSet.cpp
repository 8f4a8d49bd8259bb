// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/PageSet.h"

#include "platform/MessageCatalogue.h"
#include "ui/pages/CCalibrationParamsPage.h"
#include "ui/pages/CComSetupPage.h"
#include "ui/pages/CConfigurationPage.h"
#include "ui/pages/CDiagnosticsPage.h"
#include "ui/pages/CLogFileSetupPage.h"
#include "ui/pages/CLogPage.h"
#include "ui/pages/CMassTablePage.h"
#include "ui/pages/COperatingParamsPage.h"
#include "ui/pages/COutputsPage.h"
#include "ui/pages/CPlotParamsPage.h"
#include "ui/pages/CPrintingPage.h"
#include "ui/pages/CScanningParametersPage.h"
#include "ui/pages/PageIds.h"

namespace ostrimo::ui {

// Holds the fixed table that pairs a tab title and template id with a way to build the page, and
// fills a tab container from it. The table stores factories instead of pages, so looking at the
// set builds no widget. The row order is the order of the AddPage calls, and so moving a row moves
// its tab.
template <class Page>
static CTabView::PageFactory Make() {
  return [] { return std::make_unique<Page>(); };
}

const std::vector<PageEntry>& SensorPageSet() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and later calls reuse the same factories.
  static const std::vector<PageEntry> pages = {
      {page::kConfigurationTitle, page::kConfiguration, Make<CConfigurationPage>()},
      {page::kCommunicationsTitle, page::kCommunications, Make<CComSetupPage>()},
      {page::kRecordDataTitle, page::kRecordData, Make<CLogFileSetupPage>()},
      {page::kScanningTitle, page::kScanning, Make<CScanningParametersPage>()},
      {page::kOperatingTitle, page::kOperating, Make<COperatingParamsPage>()},
      {page::kCalibrationTitle, page::kCalibration, Make<CCalibrationParamsPage>()},
      {page::kDiagnosticsTitle, page::kDiagnostics, Make<CDiagnosticsPage>()},
      {page::kOutputsTitle, page::kOutputs, Make<COutputsPage>()},
      {page::kMassTableTitle, page::kMassTable, Make<CMassTablePage>()},
      {page::kPlotTitle, page::kPlot, Make<CPlotParamsPage>()},
      {page::kPrintingTitle, page::kPrinting, Make<CPrintingPage>()},
      {page::kLogTitle, page::kLog, Make<CLogPage>()},
  };
  return pages;
}

void AddSensorPages(CTabView& container) {
  for (const PageEntry& entry : SensorPageSet()) {
    if (!entry.factory) continue;
    const int index =
        container.AddPage(entry.titleId, entry.templateId, entry.templateId, entry.factory);
    // A negative index is treated as no page added, so PageAt is not called with it. The message
    // is sent before the next page is added, so its handler cannot count on later pages being in
    // the container.
    if (index >= 0) platform::SendMessage(container.PageAt(index), platform::UWM_UPDATE);
  }
}

}  // namespace ostrimo::ui
