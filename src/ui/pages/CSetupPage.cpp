// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/CSetupPage.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "config/SensorConfiguration.h"
#include "instrument/ConfigurationModel.h"
#include "platform/Format.h"
#include "platform/MessageCatalogue.h"
#include "trace/TraceLog.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/ScaledSpinButton.h"
#include "ui/controls/SensorFrame.h"
#include "ui/pages/CSetupPages.h"

namespace ostrimo::ui {

using namespace platform;

// Runs the life cycle that setup pages share. Create makes the controls and posts the initial
// update, which takes the first baseline and lets UpdateStandard work. From then on a page's state
// is compared with that baseline, and the resulting mark goes to the container and sets or clears
// the modified flag. Apply and scatter each move the baseline, and event turns the container's
// messages into calls of the virtual methods that a derived page overrides.
CSetupPage::CSetupPage(QWidget* parent) : QWidget(parent) {}

bool CSetupPage::Create(QWidget* parent, int templateId) {
  // The parent comes first because Container and Frame read it, and OnInitDialog may need them.
  setParent(parent);
  SetId(this, templateId);
  if (!OnInitDialog()) return false;
  OnDialogMade();
  PostMessage(this, UWM_INITIAL_UPDATE);
  return true;
}

QObject* CSetupPage::Frame() const {
  return SensorFrameOf(parent());
}

bool CSetupPage::UpdateStandard() {
  // Until InitialUpdate has run there is no real baseline to compare with, so signals sent while
  // the controls are filled must not publish a mark.
  if (!initialised_) return false;
  UpdateMark(GetPageState());
  return true;
}

void CSetupPage::UpdateMark(std::uint32_t s) {
  const int v = ComputeValidity();
  ShowValidity(v);
  // Invalid wins over modified. It also leaves modified_ as it was, so a changed page that becomes
  // invalid still counts as modified.
  const int mark = v != 0 ? kMarkInvalid : (s != baseline_ ? kMarkModified : kMarkClean);
  lastMark_ = mark;
  SendMessage(Container(), UWM_CHANGE_MODIFIED_MARK_FLAG, static_cast<WParam>(mark),
              HandleOf(this));
  if (mark == kMarkClean) modified_ = 0;
  if (mark == kMarkModified) modified_ = 1;
}

void CSetupPage::InitialUpdate() {
  initialised_ = true;
  // The baseline is taken before the mark, so a page starts clean or invalid but not modified.
  baseline_ = GetPageState();
  OnBaselineTaken(BaselineReason::InitialUpdate);
  UpdateMark(baseline_);
  PostMessage(this, UWM_UPDATE);
}

void CSetupPage::OnApply() {
  if (!modified_) return;
  if (ComputeValidity() != 0) return;
  // The baseline moves before UpdatePage below, which then compares the state with the applied
  // one.
  baseline_ = GetPageState();
  OnBaselineTaken(BaselineReason::Apply);
  // The page's own fields, as its controls hold them now.
  CommitToModel([this](config::SensorConfiguration& c) { Gather(c); });
  // Sent before the flag is cleared, because the message carries its value.
  SendMessage(Container(), UWM_CHANGE_APPLIED, static_cast<WParam>(modified_), HandleOf(this));
  modified_ = 0;
  UpdatePage();
  RequestEffect();
}

bool CSetupPage::CommitToModel(const std::function<void(config::SensorConfiguration&)>& edit) {
  auto* pages = qobject_cast<CSetupPages*>(Container());
  instrument::ConfigurationModel* model = pages ? pages->Model() : nullptr;
  // Without a CSetupPages container or a model this returns false and traces nothing.
  if (!model) return false;
  std::string why;
  if (model->Commit(edit, &why)) return true;
  trace::Log<trace::TraceError>(this, "The change was not sent to the instrument: " + why);
  return false;
}

bool CSetupPage::CheckValue(int /*controlId*/, QWidget* control) {
  auto* edit = qobject_cast<QLineEdit*>(control);
  if (!edit) return true;
  for (auto* spin : findChildren<ScaledSpinButton*>()) {
    if (spin->Buddy() != edit) continue;
    const auto v = ParseDouble(edit->text().toStdString());
    // Converts the typed value to spin units: 2.5 with a scale of 0.5 is position 5. Text that
    // does not parse gives no position and is refused, and the spin keeps its old one.
    const auto position = v ? RoundHalfAway(*v / spin->Scale()) : std::nullopt;
    if (!position || !spin->CheckValue(*v)) return false;
    spin->SetPosition(*position);  // the buddy keeps the typed text
    return true;
  }
  // A line edit that is no spin button's buddy is accepted as it is.
  return true;
}

bool CSetupPage::event(QEvent* e) {
  if (e->type() < QEvent::User) return QWidget::event(e);
  if (AsMessage(e, UWM_INITIAL_UPDATE)) return InitialUpdate(), true;
  if (AsMessage(e, UWM_UPDATE)) return UpdatePage(), true;
  if (auto* m = AsMessage(e, UWM_QUERY_CHANGE)) {
    // The answer is OR-ed into the sender's variable, so one variable can collect the answers of
    // several pages.
    if (auto* any = reinterpret_cast<int*>(m->wParam)) *any |= IsModified();
    return true;
  }
  if (auto* m = AsMessage(e, UWM_QUERY_VALIDITY)) {
    if (ComputeValidity() != 0) {
      // The flag is only ever cleared here, so the sender has to set it before asking.
      if (auto* allValid = reinterpret_cast<int*>(m->wParam)) *allValid = 0;
    }
    if (auto* anyModified = reinterpret_cast<int*>(m->lParam)) *anyModified |= IsModified();
    return true;
  }
  if (AsMessage(e, UWM_CLEAR_MODIFIED)) {
    modified_ = 0;
    return true;
  }
  if (auto* m = AsMessage(e, UWM_SELECT_CONTROL)) {
    if (auto* control = FindById(this, static_cast<int>(m->wParam))) control->setFocus();
    return true;
  }
  if (AsMessage(e, UWM_APPLY)) return OnApply(), true;
  if (auto* m = AsMessage(e, UWM_GATHER_CONFIG)) {
    if (auto* out = reinterpret_cast<config::SensorConfiguration*>(m->wParam)) {
      m->lParam == kGatherApplied ? GatherApplied(*out) : Gather(*out);
    }
    return true;
  }
  if (auto* m = AsMessage(e, UWM_SCATTER_CONFIG)) {
    auto* in = reinterpret_cast<const config::SensorConfiguration*>(m->wParam);
    if (in && Scatter(*in)) {
      // Loaded values become the new baseline, so a scatter does not leave the page marked as
      // modified.
      baseline_ = GetPageState();
      OnBaselineTaken(BaselineReason::Scatter);
      UpdatePage();
    }
    return true;
  }
  if (auto* m = AsMessage(e, UWM_CHECK_VALUE)) {
    const int id = static_cast<int>(m->wParam & 0xFFFFu);
    m->result = CheckValue(id, reinterpret_cast<QWidget*>(m->lParam)) ? 1 : 0;
    m->accept();
    return true;
  }
  if (e->type() >= QEvent::User && e->type() <= QEvent::MaxUser) {
    // OnMessage sees only what the branches above did not take; a message it declines goes on to
    // QWidget.
    if (auto* m = dynamic_cast<MessageEvent*>(e); m && OnMessage(*m)) {
      m->accept();  // the page is the owner of the control that asked
      return true;
    }
  }
  return QWidget::event(e);
}

void CSetupPage::keyPressEvent(QKeyEvent* e) {
  // Enter and Escape never close a page.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
    // Accepting the key stops it from passing on to the parent widget.
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace ostrimo::ui
