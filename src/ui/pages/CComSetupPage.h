// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The communications page: the serial port and its speed, the kind of connection (which sets
// how often sweep data is fetched and how long a reply may take), the name of the XML service
// port, the error of the last connection attempt and a button that restarts the channel.
// An applied change restarts communications. GUI thread.

#include <functional>
#include <vector>

#include "config/SensorConfiguration.h"
#include "device/PortList.h"
#include "ui/pages/CScrollableSetupPage.h"
#include "ui/pages/CommunicationsIds.h"
#include "ui/pages/PageFields.h"
#include "ui/pages/SpinField.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ostrimo::ui {

class CIDCombo;
class ValidityLabel;

// Connection kinds (item data of the type list).
enum CommunicationsKind { kLocalPort = 1, kSlowLocalPort, kLanPort, kWanPort, kUserDefined };

class CComSetupPage : public CScrollableSetupPage {
  Q_OBJECT
 public:
  // The ports to offer; the default lists this machine's serial ports.
  using PortSource = std::function<std::vector<device::PortEntry>()>;
  explicit CComSetupPage(QWidget* parent = nullptr);
  // For tests: the ports the page lists when it is made.
  static void SetPortSource(PortSource source);

  void UpdatePage() override;
  std::uint32_t GetPageState() override;
  int ComputeValidity() override;
  void ShowValidity(int messageId) override;

  // The values kept for the "User defined" kind.
  double UserFrequency() const { return userFrequency_; }
  double UserTimeout() const { return userTimeout_; }

 protected:
  bool OnInitDialog() override;
  void Gather(config::SensorConfiguration& out) override;
  void GatherApplied(config::SensorConfiguration& out) override;
  void OnBaselineTaken(BaselineReason) override;
  bool Scatter(const config::SensorConfiguration& in) override;
  void RequestEffect() override;
  bool OnMessage(platform::MessageEvent& m) override;

 private:
  QWidget* MakeSerialGroup(QWidget* parent);
  QWidget* MakeSetupGroup(QWidget* parent);
  QWidget* MakeXmlGroup(QWidget* parent);
  void FillPorts();
  // The port item whose text is name, adding it when it names a present tty the list lacks.
  int PortIndex(const std::string& name);
  // The port the page shows: a listed entry's path or the typed text; empty for none.
  std::string ChosenPort() const;
  // Why the chosen port cannot be used, empty when it can (or is the simulator).
  QString PortProblem() const;
  void ApplyPreset(int kind);
  // Checks 1 to 3 and the timeout: everything but the error box.
  int SettingsValidity();
  void Restart();
  void TakeApplied();
  void BindFields();

  QComboBox* port_ = nullptr;
  CIDCombo* speed_ = nullptr;
  CIDCombo* type_ = nullptr;
  SpinField frequency_, timeout_;
  QLabel* frequencyLabel_ = nullptr;
  QLabel* timeoutLabel_ = nullptr;
  QLineEdit* servicePort_ = nullptr;
  QLabel* errorBox_ = nullptr;
  QPushButton* restart_ = nullptr;
  ValidityLabel* validity_ = nullptr;
  double userFrequency_ = 5.0;
  double userTimeout_ = 1.0;
  bool restarting_ = false;
  PageFields fields_;
  // What the instrument was last given from this page.
  config::SensorConfiguration applied_;
};

}  // namespace ostrimo::ui
