// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/CTablePage.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <algorithm>

#include "config/SensorConfiguration.h"
#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/SensorFrame.h"
#include "ui/controls/ValidityLabel.h"
#include "ui/pages/PageState.h"

namespace ostrimo::ui {

using namespace platform;

// Moves values between a table of control entries and one block of a configuration. OnInitDialog
// makes the PageBinder; until then binder_ is null, and gathering and scattering need it made.
// Gather reads the controls, while GatherApplied reads applied_, the copy OnBaselineTaken takes,
// so edits not yet applied stay out of it. A page without a block gathers nothing and refuses
// every scatter. The entries and checks are held as spans, so their arrays must outlive the page.
CTablePage::CTablePage(std::span<const ControlEntry> entries, BlockAccess block, ApplyEffect effect,
                       QWidget* parent, std::span<const ValidityCheck> checks)
    : CScrollableSetupPage(parent),
      entries_(entries),
      block_(std::move(block)),
      effect_(effect),
      checks_(checks) {}

bool CTablePage::OnInitDialog() {
  // binder_ is still null while PageBinder's constructor runs, so an UpdatePage called from there
  // must not use it.
  binder_ = std::make_unique<PageBinder>(Content(), entries_, [this] { UpdatePage(); });
  validity_ = new ValidityLabel(Content());
  SetId(validity_, kValidityLineId);
  // The line keeps its room while hidden, so a message never pushes the fields about, and
  // it spans the page.
  QSizePolicy policy = validity_->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  validity_->setSizePolicy(policy);
  validity_->setMinimumHeight(validity_->fontMetrics().lineSpacing() * 2 + 6);
  QGridLayout* layout = binder_->Layout();
  const int last = layout->rowCount() - 1;  // the stretch row
  // The validity line takes over the stretch row and a new one follows it: with 6 rows the line
  // goes to row 5 and the stretch to row 6.
  layout->setRowStretch(last, 0);
  layout->addWidget(validity_, last, 0, 1, 2);
  layout->setRowStretch(last + 1, 1);
  return true;
}

void CTablePage::resizeEvent(QResizeEvent* e) {
  CScrollableSetupPage::resizeEvent(e);
  // The content keeps its height; its width follows the page so the validity line and the
  // groups span it.
  if (ContentSize().isValid()) {
    // Content made 400 wide becomes 500 on a 500-wide page, but stays 400 on a 300-wide one.
    Content()->resize(std::max(ContentSize().width(), ClientSize().width()),
                      ContentSize().height());
  }
}

void CTablePage::UpdatePage() {
  UpdateStandard();
}

std::uint32_t CTablePage::GetPageState() {
  PageState state;
  if (binder_) binder_->AbsorbState(state);
  return state.Value();
}

int CTablePage::TableValidity() {
  if (!binder_) return 0;
  return checks_.empty() ? binder_->FirstInvalid() : binder_->FirstInvalid(checks_);
}

int CTablePage::ComputeValidity() {
  return TableValidity();
}

void CTablePage::ShowValidity(int messageId) {
  if (validity_)
    validity_->SetMessage(messageId ? QString::fromUtf8(StringOrEmpty(messageId)) : QString());
}

void CTablePage::Gather(config::SensorConfiguration& out) {
  if (!block_) return;
  // Scatter takes only a block marked present, so an unmarked one would be ignored when read back.
  block_.edit(out).Present = 1;
  binder_->Gather(out);
}

void CTablePage::GatherApplied(config::SensorConfiguration& out) {
  if (!block_) return;
  block_.edit(out).Present = 1;
  CopyApplied(applied_, out);
}

void CTablePage::CopyApplied(const config::SensorConfiguration& from,
                             config::SensorConfiguration& to) {
  binder_->CopyFields(from, to);
}

void CTablePage::OnBaselineTaken(BaselineReason reason) {
  if (!binder_) return;
  // A scatter that leaves the page invalid is shown, not applied: the instrument keeps the
  // page's last good values until the user mends them.
  if (reason == BaselineReason::Scatter && ComputeValidity() != 0) return;
  // Starting from a fresh configuration drops any earlier value that Gather does not write this
  // time.
  applied_ = config::SensorConfiguration{};
  Gather(applied_);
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
      if (SensorHub* hub = SensorHubOf(this)) hub->RestartScan();
      break;
    case ApplyEffect::RestartCommunications:
      if (SensorHub* hub = SensorHubOf(this)) hub->NewConfiguration(true);
      // The hub is looked up again, so nothing here depends on the first pointer outlasting
      // NewConfiguration.
      if (SensorHub* hub = SensorHubOf(this)) hub->RestartCommunications();
      break;
    case ApplyEffect::SetPlot:
      if (SensorHub* hub = SensorHubOf(this)) hub->PlotChanged();
      break;
  }
}

}  // namespace ostrimo::ui
