// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/DebugOptionsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/DebugSettings.h"
#include "config/RegistrySettings.h"
#include "platform/Format.h"
#include "platform/MessageCatalogue.h"
#include "trace/DebugSwitches.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/ScaledSpinButton.h"
#include "ui/shell/CMainFrame.h"

namespace ostrimo::ui {

using namespace platform;
using ui::SetId;

namespace {
// Thousands, when no limit is stored: the limit the log keeps then.
constexpr int kLimitNoneShown = config::kDefaultLogMessageLimit / 1000;
}  // namespace

// Shows the debug switches and the log limit for editing, and offers two buttons that make the
// active sensor view act at once. The constructor builds the controls and ends with Load(), which
// fills them from the settings store. Edits stay in the controls until accept() copies them to the
// live switches and the store, then announces the graph setting to the windows below
// broadcastRoot. Cancel skips accept(), so edits are dropped. RunDebugOptions() finds the root and
// the active view from the calling widget and runs the dialog modally.
DebugOptionsDialog::DebugOptionsDialog(QWidget* parent, QWidget* broadcastRoot, QObject* activeView)
    : QDialog(parent), broadcastRoot_(broadcastRoot), activeView_(activeView) {
  SetId(this, kIdDebugOptionsDialog);
  setWindowTitle("Debug Options");
  auto check = [this](int id, const char* text) {
    auto* box = new QCheckBox(text, this);
    SetId(box, id);
    return box;
  };
  limit_ = new QLineEdit(this);
  SetId(limit_, kIdDebugLogLimit);
  limit_->setMaximumWidth(48);
  limitSpin_ = new ui::ScaledSpinButton(this);
  SetId(limitSpin_, kIdDebugLogLimitSpin);
  // In thousands of messages. The arrows stop at 1, so 0 (no limit) can only be typed into the
  // field.
  limitSpin_->SetRange(1, 25);
  limitSpin_->SetBuddy(limit_);
  configurationRead_ = check(kIdDebugConfigurationRead, "Trace &Read of configuration file");
  dataPackets_ = check(kIdDebugDataPackets, "Trace &Data packets");
  rawPackets_ = check(kIdDebugRawPackets, "Trace Ra&w Packets");
  datapoints_ = check(kIdDebugDatapoints, "Trace Data&Points");
  extendedGraph_ = check(kIdDebugExtendedGraph, "Extended &Graph Features");
  // Display only: the user cannot change this box, yet accept() still stores and broadcasts the
  // state Load() gave it.
  extendedGraph_->setEnabled(false);
  xml_ = check(kIdDebugXml, "Trace &XML");
  startScan_ = new QPushButton("&Start Scan", this);
  SetId(startScan_, kIdDebugStartScan);
  operatingParameters_ = new QPushButton("Load &Operating Parameters", this);
  SetId(operatingParameters_, kIdDebugOperatingParameters);
  for (QPushButton* b : {startScan_, operatingParameters_}) {
    // Push buttons in a dialog are auto-default in Qt; without this, Enter on a focused one would
    // force an operation instead of going to the default button.
    b->setAutoDefault(false);
    // Decided once, when the dialog is built: with no active sensor view there is nothing to
    // receive the messages.
    b->setEnabled(activeView_ != nullptr);
  }
  // Takes effect on the click, without OK, and leaves the dialog open.
  connect(startScan_, &QPushButton::clicked, this,
          [this] { PostMessage(activeView_.data(), UWM_FORCE_START_SCAN); });
  connect(operatingParameters_, &QPushButton::clicked, this,
          [this] { PostMessage(activeView_.data(), UWM_FORCE_OP_PARMS); });

  auto* limitRow = new QHBoxLayout;
  auto* limitLabel = new QLabel("&Log limit ", this);
  limitLabel->setBuddy(limit_);
  limitRow->addWidget(limitLabel);
  limitRow->addWidget(limit_);
  limitRow->addWidget(limitSpin_);
  limitRow->addWidget(new QLabel("x 1000 (0 means \"no limit\")", this));
  limitRow->addStretch(1);
  auto* force = new QGroupBox("Force Operations", this);
  auto* forceLayout = new QVBoxLayout(force);
  forceLayout->addWidget(startScan_);
  forceLayout->addWidget(operatingParameters_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  SetId(buttons->button(QDialogButtonBox::Ok), kIdDebugOk);
  SetId(buttons->button(QDialogButtonBox::Cancel), kIdDebugCancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(limitRow);
  for (QCheckBox* b :
       {configurationRead_, dataPackets_, rawPackets_, datapoints_, extendedGraph_, xml_}) {
    layout->addWidget(b);
  }
  layout->addWidget(force);
  layout->addWidget(buttons);
  Load();
}

// The switches as the settings store holds them now.
void DebugOptionsDialog::Load() {
  // Refreshes the program-wide switches, not a copy, so the values read here stay in force even
  // after Cancel.
  config::ReadDebugSwitches();
  const auto& d = trace::Debug();
  configurationRead_->setChecked(d.traceConfigurationRead);
  dataPackets_->setChecked(d.traceDataPackets);
  rawPackets_->setChecked(d.traceRawPackets);
  datapoints_->setChecked(d.traceDatapoints);
  extendedGraph_->setChecked(d.extendedGraph);
  xml_->setChecked(d.traceXml);
  config::RegistryIntValue stored(config::kIdLogMessageLimit);
  // -1 marks a limit that was never stored; a stored 0 must stay distinct from it, since 0 means
  // no limit.
  const int limit = stored.Read(-1);
  // Whole thousands only: a stored 12500 shows as 12, and OK then writes 12000.
  const int thousands = limit < 0 ? kLimitNoneShown : limit / 1000;
  // The spin cannot hold 0, so a stored 0 puts it at 1. The text is set afterwards from the
  // unclamped number, so the field still reads 0.
  limitSpin_->SetPosition(std::clamp(thousands, limitSpin_->Lower(), limitSpin_->Upper()));
  limit_->setText(QString::number(thousands));
}

void DebugOptionsDialog::accept() {
  auto& d = trace::Debug();
  auto store = [](int id, QCheckBox* box, std::atomic<bool>& sw) {
    // The running program sees the new value at once; the stored 1 or 0 keeps it for the next
    // read.
    sw = box->isChecked();
    config::RegistryIntValue(id).Write(box->isChecked() ? 1 : 0);
  };
  store(config::kIdTraceConfigurationRead, configurationRead_, d.traceConfigurationRead);
  store(config::kIdTraceDataPackets, dataPackets_, d.traceDataPackets);
  store(config::kIdTraceRawPackets, rawPackets_, d.traceRawPackets);
  store(config::kIdTraceDatapoints, datapoints_, d.traceDatapoints);
  store(config::kIdExtendedGraph, extendedGraph_, d.extendedGraph);
  store(config::kIdTraceXml, xml_, d.traceXml);
  // The typed value when it is a number of thousands from 0 to 25, else the spin's.
  int thousands = limitSpin_->Position();
  // Typing 0 is accepted here and stores 0, while 30 or text that is no number leaves the spin's
  // position in place.
  if (auto typed = ParseInteger(limit_->text().toStdString());
      typed && *typed >= 0 && *typed <= 25) {
    thousands = static_cast<int>(*typed);
  }
  config::RegistryIntValue(config::kIdLogMessageLimit).Write(thousands * 1000);
  // Sent after the switches are set, so a window that reads them while handling the message finds
  // the new values.
  BroadcastDeep(broadcastRoot_.data(), UWM_CONFIGURE_GRAPH_UI, d.extendedGraph ? 1 : 0);
  QDialog::accept();
}

int RunDebugOptions(QWidget* from) {
  QWidget* top = from ? from->window() : nullptr;
  // A null widget, or a top-level window that is not the main frame, gives no active view, which
  // leaves both force buttons disabled.
  auto* frame = qobject_cast<CMainFrame*>(top);
  DebugOptionsDialog dialog(from, top, frame ? frame->ActiveView() : nullptr);
  return dialog.exec();
}

}  // namespace ostrimo::ui
