#include "ui/pages/CTablePage.h"

#include <QGridLayout>

#include "config/SensorConfiguration.h"
#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "ui/controls/ValidityLabel.h"
#include "ui/pages/PageState.h"

namespace ostrimo::ui {

using namespace platform;

CTablePage::CTablePage(std::span<const ControlEntry> entries, BlockAccess block, ApplyEffect effect,
                       QWidget* parent)
    : CScrollableSetupPage(parent), entries_(entries), block_(std::move(block)), effect_(effect) {}

bool CTablePage::OnInitDialog() {
  binder_ = std::make_unique<PageBinder>(Content(), entries_, [this] { UpdatePage(); });
  validity_ = new ValidityLabel(Content());
  binder_->Layout()->addWidget(validity_, binder_->Layout()->rowCount(), 0, 1, 2);
  return true;
}

void CTablePage::UpdatePage() {
  UpdateStandard();
}

std::uint32_t CTablePage::GetPageState() {
  PageState state;
  if (binder_) binder_->AbsorbState(state);
  return state.Value();
}

int CTablePage::ComputeValidity() {
  return binder_ ? binder_->FirstInvalid() : 0;
}

void CTablePage::ShowValidity(int messageId) {
  if (validity_)
    validity_->SetMessage(messageId ? QString::fromUtf8(StringOrEmpty(messageId)) : QString());
}

void CTablePage::Gather(config::SensorConfiguration& out) {
  if (!block_) return;
  block_.edit(out).Present = 1;
  binder_->Gather(out);
}

bool CTablePage::Scatter(const config::SensorConfiguration& in) {
  if (!block_) return false;
  if (!block_.read(in).Present) return false;
  binder_->Scatter(in);
  return true;
}

void CTablePage::RequestEffect() {
  switch (effect_) {
    case ApplyEffect::None:
      break;
    case ApplyEffect::RestartScan:
      SendMessage(Frame(), UWM_RESTART_SCAN);
      break;
    case ApplyEffect::RestartCommunications:
      SendMessage(Frame(), UWM_NEW_CONFIGURATION, 1);
      SendMessage(Frame(), UWM_RESTART_COMMUNICATIONS);
      break;
    case ApplyEffect::SetPlot:
      SendMessage(Frame(), UWM_SETPLOT);
      break;
  }
}

}  // namespace ostrimo::ui
