#include "ui/pages/PageSet.h"

#include "platform/MessageCatalogue.h"
#include "ui/pages/CLogPage.h"

namespace ostrimo::ui {

template <class Page>
static CTabView::PageFactory Make() {
  return [] { return std::make_unique<Page>(); };
}

const std::vector<PageEntry>& SensorPageSet() {
  static const std::vector<PageEntry> pages = {
      {7000, 137, nullptr},  // CConfigurationPage
      {7001, 130, nullptr},  // CComSetupPage
      {7002, 193, nullptr},  // CLogFileSetupPage
      {7003, 134, nullptr},  // CScanningParametersPage
      {7004, 131, nullptr},  // COperatingParamsPage
      {7005, 135, nullptr},  // CCalibrationParamsPage
      {7006, 147, nullptr},  // CDiagnosticsPage
      {7007, 140, nullptr},  // COutputsPage
      {7008, 141, nullptr},  // CMassTablePage
      {7009, 148, nullptr},  // CPlotParamsPage
      {7010, 145, nullptr},  // CPrintingPage
      {7011, CLogPage::kTemplateId, Make<CLogPage>()},
  };
  return pages;
}

void AddSensorPages(CTabView& container) {
  for (const PageEntry& entry : SensorPageSet()) {
    if (!entry.factory) continue;
    const int index =
        container.AddPage(entry.titleId, entry.templateId, entry.templateId, entry.factory);
    if (index >= 0) platform::SendMessage(container.PageAt(index), platform::UWM_UPDATE);
  }
}

}  // namespace ostrimo::ui
