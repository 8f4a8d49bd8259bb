// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/CComSetupPage.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "device/SerialPort.h"
#include "instrument/SensorSession.h"
#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "ui/controls/Combos.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/ScaledSpinButton.h"
#include "ui/controls/SensorFrame.h"
#include "ui/controls/ValidatingEdit.h"
#include "ui/controls/ValidityLabel.h"
#include "ui/pages/PageIds.h"
#include "ui/pages/PageParts.h"
#include "ui/pages/PageState.h"
#include "ui/pages/PageStrings.h"

namespace ostrimo::ui {

using namespace platform;

namespace {

constexpr double kDefaultFrequency = 5.0;
constexpr double kDefaultTimeout = 1.0;

struct Preset {
  double timeout, frequency;
};

// The link values of a connection kind; "User defined" takes the user's own.
Preset PresetOf(int kind) {
  switch (kind) {
    case kSlowLocalPort:
      return {2.0, 2.0};
    case kLanPort:
      return {2.0, 0.5};
    case kWanPort:
      return {10.0, 0.2};
    default:
      return {kDefaultTimeout, kDefaultFrequency};
  }
}

CComSetupPage::PortSource& PortSourceSlot() {
  static CComSetupPage::PortSource source;
  return source;
}

}  // namespace

CComSetupPage::CComSetupPage(QWidget* parent) : CScrollableSetupPage(parent) {}

void CComSetupPage::SetPortSource(PortSource source) {
  PortSourceSlot() = std::move(source);
}

bool CComSetupPage::OnInitDialog() {
  QWidget* content = Content();
  QVBoxLayout* column = MakePageColumn(content);
  column->addWidget(MakeSerialGroup(content));
  column->addWidget(MakeSetupGroup(content));
  column->addWidget(MakeXmlGroup(content));

  errorBox_ = new QLabel(content);
  SetId(errorBox_, kIdCommunicationsErrorBox);
  errorBox_->setWordWrap(true);
  errorBox_->setTextFormat(Qt::PlainText);  // port names and system texts, shown as written
  errorBox_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  errorBox_->setMargin(6);
  QPalette p = errorBox_->palette();
  p.setColor(QPalette::Window, QColor(255, 0, 0));
  p.setColor(QPalette::WindowText, QColor(255, 255, 0));
  errorBox_->setPalette(p);
  errorBox_->setAutoFillBackground(true);
  errorBox_->hide();
  column->addWidget(errorBox_);

  restart_ = new QPushButton("&Restart/Retry communications channel", content);
  SetId(restart_, kIdRestartChannel);
  connect(restart_, &QPushButton::clicked, this, [this] { Restart(); });
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(restart_);
  buttonRow->addStretch(1);
  column->addLayout(buttonRow);

  validity_ = MakeValidityLine(content);
  column->addWidget(validity_);
  column->addStretch(1);

  // The error box takes up to five lines when shown; the content leaves room for them.
  content->setMinimumHeight(content->sizeHint().height() + errorBox_->fontMetrics().height() * 7);
  BindFields();
  ApplyPreset(kLocalPort);
  TakeApplied();  // the instrument may ask before the initial update has run
  return true;
}

QWidget* CComSetupPage::MakeSerialGroup(QWidget* parent) {
  auto* group = new QGroupBox("Serial Port", parent);
  auto* form = new QFormLayout(group);
  port_ = new CSmartDropdown(group);
  SetId(port_, kIdPortList);
  // A port the list lacks (a pseudo-terminal, a network serial port, a name the scan missed) is
  // typed in; it must name a character device before it applies.
  port_->setEditable(true);
  port_->setInsertPolicy(QComboBox::NoInsert);
  port_->lineEdit()->setPlaceholderText("choose or type a device path");
  // The stable names under serial/by-id are long: the field keeps the page's width and the
  // opened list is as wide as its longest name.
  port_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  port_->setMinimumContentsLength(18);
  FillPorts();
  int widest = 0;
  for (int i = 0; i < port_->count(); ++i) {
    widest = std::max(widest, port_->fontMetrics().horizontalAdvance(port_->itemText(i)));
  }
  port_->view()->setMinimumWidth(widest + 24);
  UpdateOn(port_, &QComboBox::currentIndexChanged);
  UpdateOn(port_, &QComboBox::editTextChanged);
  speed_ = new CIDCombo(group);
  SetId(speed_, kIdSpeedList);
  for (int rate : {9600, 19200, 38400, 57600, 115200}) speed_->AddItem(QString::number(rate), rate);
  speed_->SelectByData(115200);
  UpdateOn(speed_, &QComboBox::currentIndexChanged);
  form->addRow(MakeBuddyLabel("&Port", port_, group), port_);
  form->addRow(MakeBuddyLabel("&Speed", speed_, group), speed_);
  return group;
}

QWidget* CComSetupPage::MakeSetupGroup(QWidget* parent) {
  auto* group = new QGroupBox("Communications Setup", parent);
  auto* grid = new QGridLayout(group);
  type_ = new CIDCombo(group);
  SetId(type_, kIdConnectionType);
  type_->AddItem("Local COM port", kLocalPort);
  type_->AddItem("Slow machine local COM port", kSlowLocalPort);
  type_->AddItem("LAN Network COM port", kLanPort);
  type_->AddItem("WAN Network COM port", kWanPort);
  type_->AddItem("User defined", kUserDefined);
  type_->SelectByData(kLocalPort);
  connect(type_, &QComboBox::currentIndexChanged, this, [this] {
    ApplyPreset(type_->SelectedData());
    UpdatePage();
  });

  // A preset shown in the disabled frequency edit stays readable.
  frequency_ = MakeSpinField(group, {kIdPacketFrequency, 0, 1, 0.1, "%3.1f", 0.1, 10.0, 5.0, true});
  timeout_ = MakeSpinField(group, {kIdPacketTimeout, 0, 1, 0.1, "%3.1f", 0.1, 30.0, 1.0});
  // While the kind is "User defined", what the user types is kept as the user's values.
  frequency_.OnChange(this, [this] {
    if (type_->SelectedData() == kUserDefined) userFrequency_ = frequency_.Value();
    UpdatePage();
  });
  timeout_.OnChange(this, [this] {
    if (type_->SelectedData() == kUserDefined) userTimeout_ = timeout_.Value();
    UpdatePage();
  });

  grid->addWidget(MakeBuddyLabel("&Communications", type_, group), 0, 0);
  grid->addWidget(type_, 0, 1, 1, 2);
  frequencyLabel_ =
      AddFormRow(grid, 1, {"Packet &Frequency", frequency_.edit, frequency_.cell, "per second"})
          .caption;
  timeoutLabel_ =
      AddFormRow(grid, 2, {"Packet &Timeout", timeout_.edit, timeout_.cell, "seconds"}).caption;
  grid->setColumnStretch(2, 1);
  return group;
}

QWidget* CComSetupPage::MakeXmlGroup(QWidget* parent) {
  auto* group = new QGroupBox("XML Setup", parent);
  auto* form = new QFormLayout(group);
  servicePort_ = new QLineEdit(group);
  SetId(servicePort_, kIdServicePort);
  servicePort_->setPlaceholderText("no data stream");
  UpdateOn(servicePort_, &QLineEdit::textChanged);
  form->addRow(MakeBuddyLabel("Ser&vice Port", servicePort_, group), servicePort_);
  return group;
}

void CComSetupPage::FillPorts() {
  const PortSource& source = PortSourceSlot();
  const std::vector<device::PortEntry> ports = source ? source() : device::ListSerialPorts();
  QSignalBlocker block(port_);
  port_->clear();
  for (const device::PortEntry& entry : ports) {
    port_->addItem(QString::fromStdString(entry.name), QString::fromStdString(entry.name));
    const int index = port_->count() - 1;
    if (entry.access == device::PortAccess::NoPermission) {
      port_->setItemData(index,
                         "This user may not open this port: serial ports need membership of "
                         "the dialout group (log in again after joining it)",
                         Qt::ToolTipRole);
    }
  }
  port_->addItem(instrument::kSimulatorPort, QString(instrument::kSimulatorPort));
  port_->setItemData(port_->count() - 1, "The built-in simulated controller", Qt::ToolTipRole);
  port_->setCurrentIndex(-1);
}

int CComSetupPage::PortIndex(const std::string& name) {
  if (name.empty()) return -1;
  // A port name from a Windows-era file ("COM3") stands for the serial device it maps to.
  const std::string wanted =
      name.rfind("COM", 0) == 0 ? device::SerialPort::DevicePath(name) : name;
  const QString path = QString::fromStdString(wanted);
  const int index = port_->findData(path);
  if (index >= 0) return index;
  // A tty the scan does not look for (a pseudo-terminal, a Bluetooth port) is offered as it
  // stands (it is not opened before the user connects); a port that is gone is still shown, so
  // that the user sees which one the configuration wants, and marked as not present.
  const bool present = device::ProbePort(wanted) != device::PortAccess::Absent;
  QSignalBlocker block(port_);
  port_->insertItem(port_->count() - 1, present ? path : path + kNotPresentNote, path);
  return port_->count() - 2;
}

std::string CComSetupPage::ChosenPort() const {
  // A listed entry stands for the path it carries ("/dev/ttyUSB9 (not present)" for
  // "/dev/ttyUSB9"); anything else is a typed path.
  const int index = port_->findText(port_->currentText(), Qt::MatchExactly);
  if (index >= 0) return port_->itemData(index).toString().toStdString();
  return port_->currentText().trimmed().toStdString();
}

QString CComSetupPage::PortProblem() const {
  // The listed ports were found on this machine; the configured one that was not is marked.
  const int index = port_->findText(port_->currentText(), Qt::MatchExactly);
  if (index >= 0) {
    const QString listed = port_->itemData(index).toString();
    return listed == port_->itemText(index) ? QString()
                                            : listed + " is not present on this machine";
  }
  const std::string port = ChosenPort();
  if (port.empty()) return {};
  const QString path = QString::fromStdString(device::SerialPort::DevicePath(port));
  switch (device::KindOfPath(path.toStdString())) {
    case device::PathKind::Missing:
      return path + " does not exist";
    case device::PathKind::Folder:
      return path + " is a folder, not a serial port";
    case device::PathKind::NotCharacterDevice:
      return path + " is not a character device, so not a serial port";
    case device::PathKind::CharacterDevice:
      break;
  }
  return {};
}

void CComSetupPage::ApplyPreset(int kind) {
  const Preset preset =
      kind == kUserDefined ? Preset{userTimeout_, userFrequency_} : PresetOf(kind);
  timeout_.Set(preset.timeout);
  frequency_.Set(preset.frequency);
}

void CComSetupPage::UpdatePage() {
  UpdateStandard();
  if (!frequencyLabel_) return;
  const bool user = type_->SelectedData() == kUserDefined;
  frequencyLabel_->setEnabled(user);
  timeoutLabel_->setEnabled(user);
  frequency_.SetEnabled(user);
  timeout_.SetEnabled(user);
  errorBox_->setVisible(!errorBox_->text().isEmpty());
  // The user can always retry or fix the port from here, whatever error the box shows.
  restart_->setEnabled(!ChosenPort().empty() && SettingsValidity() == 0);
}

std::uint32_t CComSetupPage::GetPageState() {
  return fields_.State();
}

int CComSetupPage::SettingsValidity() {
  if (speed_->currentIndex() < 0) return kIdNoBaudRate;
  if (ChosenPort().empty()) return kIdNoPort;
  if (!PortProblem().isEmpty()) return kValidityPortUnusable;
  // Both edits are checked even while a preset disables them.
  if (!frequency_.edit->IsValid()) return kIdPacketFrequencyInvalid;
  if (!timeout_.edit->IsValid()) return kIdPacketTimeoutInvalid;
  return 0;
}

int CComSetupPage::ComputeValidity() {
  if (!port_) return 0;
  if (const int v = SettingsValidity()) return v;
  // The error is about the port last applied; another port chosen is the user's cure, and may
  // be applied to try it.
  const std::string& appliedPort = applied_.communicationParameters.Port;
  const bool errorStands = appliedPort.empty() || ChosenPort() == appliedPort;
  if (!restarting_ && !errorBox_->text().isEmpty() && errorStands) return kIdCommunicationsError;
  return 0;
}

void CComSetupPage::ShowValidity(int messageId) {
  if (!validity_) return;
  if (messageId == kValidityPortUnusable) return validity_->SetMessage(PortProblem());
  validity_->SetMessage(messageId ? QString::fromUtf8(StringOrEmpty(messageId)) : QString());
}

void CComSetupPage::Gather(config::SensorConfiguration& out) {
  out.communicationParameters.Present = 1;
  fields_.Gather(out);
}

void CComSetupPage::TakeApplied() {
  Gather(applied_);
}

void CComSetupPage::OnBaselineTaken(BaselineReason) {
  // A scattered configuration is what the instrument gets, even with its port missing from this
  // machine (the port of the file is then kept and its opening reports the problem) or while
  // the error box shows the last attempt's error. Only the page's own apply waits for valid
  // settings.
  TakeApplied();
}

void CComSetupPage::GatherApplied(config::SensorConfiguration& out) {
  out.communicationParameters.Present = 1;
  fields_.CopyFields(applied_, out);
}

bool CComSetupPage::Scatter(const config::SensorConfiguration& in) {
  if (!in.communicationParameters.Present) return false;
  fields_.Scatter(in);
  // The kind's link values, or the user's own for "User defined".
  ApplyPreset(type_->SelectedData());
  return true;
}

// In the order the page state takes them.
void CComSetupPage::BindFields() {
  using C = config::CommunicationParameters;
  constexpr auto block = &config::SensorConfiguration::communicationParameters;
  // Without a port chosen, the port of the configuration stays, in a gather as in a copy.
  PageField port;
  port.absorb = [this](PageState& s) { s.AbsorbText(ChosenPort()); };
  port.gather = [this](config::SensorConfiguration& c) {
    if (const std::string chosen = ChosenPort(); !chosen.empty())
      c.communicationParameters.Port = chosen;
  };
  port.scatter = [this](const config::SensorConfiguration& c) {
    QSignalBlocker quiet(port_);
    port_->setCurrentIndex(PortIndex(c.communicationParameters.Port));
  };
  port.copy = [](const config::SensorConfiguration& from, config::SensorConfiguration& to) {
    if (!from.communicationParameters.Port.empty())
      to.communicationParameters.Port = from.communicationParameters.Port;
  };
  fields_.Add(std::move(port));
  auto baud = [this] { return speed_->currentIndex() >= 0 ? speed_->SelectedData() : 0; };
  fields_.Add(BoundField<C, int>(
      block, &C::Baud, baud,
      [this](const int& v) {
        QSignalBlocker quiet(speed_);
        speed_->SelectByData(v);
      },
      [baud](PageState& s) { s.AbsorbInt(baud()); }));
  // A link value of 0 stands for the default.
  auto link = [&](SpinField& spin, double C::*field, double fallback) {
    PageField f = BoundField<C, double>(
        block, field, [&spin] { return spin.Value(); },
        [&spin, fallback](const double& v) { spin.Set(v == 0 ? fallback : v); },
        [&spin](PageState& s) { s.AbsorbDouble(spin.Value()); });
    return f;
  };
  fields_.Add(link(frequency_, &C::PacketFrequency, kDefaultFrequency));
  fields_.Add(link(timeout_, &C::PacketTimeout, kDefaultTimeout));
  fields_.Add(BoundField<C, int>(
      block, &C::CommunicationsType, [this] { return type_->SelectedData(); },
      [this](const int& v) {
        QSignalBlocker quiet(type_);
        type_->SelectByData(v == 0 || v == -1 ? kLocalPort : v);
      },
      [this](PageState& s) { s.AbsorbInt(type_->currentIndex()); }));
  auto user = [&](double& kept, double C::*field, double fallback) {
    return BoundField<C, double>(
        block, field, [&kept] { return kept; },
        [&kept, fallback](const double& v) { kept = v == 0 ? fallback : v; },
        [&kept](PageState& s) { s.AbsorbDouble(kept); });
  };
  fields_.Add(user(userTimeout_, &C::UserTimeout, kDefaultTimeout));
  fields_.Add(user(userFrequency_, &C::UserFrequency, kDefaultFrequency));
  fields_.Add(BoundField<C, std::string>(
      block, &C::NamedPort, [this] { return servicePort_->text().toStdString(); },
      [this](const std::string& v) {
        QSignalBlocker quiet(servicePort_);
        servicePort_->setText(QString::fromStdString(v));
      },
      [this](PageState& s) { s.AbsorbText(servicePort_->text()); }));
}

void CComSetupPage::RequestEffect() {
  if (SensorHub* hub = SensorHubOf(this)) hub->NewConfiguration(true);
  if (SensorHub* hub = SensorHubOf(this)) hub->RestartCommunications();
}

void CComSetupPage::Restart() {
  // The shown settings are applied and the channel restarts even when nothing changed; an
  // error of the last attempt does not stand in the way (the restart is how it is cleared).
  if (SettingsValidity() != 0) return;
  restarting_ = true;
  SetModified();
  OnApply();
  restarting_ = false;
  UpdatePage();
}

bool CComSetupPage::OnMessage(MessageEvent& m) {
  if (m.type() != UWM_ERROR || m.wParam != static_cast<WParam>(page::kCommunications)) {
    return false;
  }
  const auto* text = reinterpret_cast<const std::string*>(m.lParam);
  errorBox_->setText(text ? QString::fromStdString(*text) : QString());
  UpdatePage();
  return true;
}

}  // namespace ostrimo::ui
