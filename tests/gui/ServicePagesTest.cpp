// SPDX-License-Identifier: GPL-3.0-or-later
// The communications, outputs and diagnostics pages inside a setup container; every control is
// found by its id inside its own page (several ids repeat across pages).
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "GuiTestSupport.h"
#include "config/RegistrySettings.h"
#include "config/SensorConfiguration.h"
#include "config/UnlockWords.h"
#include "platform/MessageCatalogue.h"
#include "ui/controls/Combos.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/ScaledSpinButton.h"
#include "ui/controls/ValidatingEdit.h"
#include "ui/controls/ValidityLabel.h"
#include "ui/pages/CComSetupPage.h"
#include "ui/pages/CDiagnosticsPage.h"
#include "ui/pages/COutputsPage.h"
#include "ui/pages/CSetupPage.h"
#include "ui/pages/CSetupPages.h"
#include "ui/pages/PageIds.h"
#include "ui/pages/PageStrings.h"
#include "ui/shell/CChildFrame.h"

using namespace ostrimo;
using namespace ostrimo::ui;
using namespace ostrimo::platform;
using config::SensorConfiguration;

namespace {

// Stands in for the sensor view: counts what the frame relays to it.
class ViewStub : public QWidget, public test::HubRecorder {
 public:
  ViewStub() : pages(new CSetupPages(this)) { pages->setGeometry(0, 0, 480, 600); }
  CSetupPages* pages;
};

// The calibration page's unlock field, as far as the diagnostics page asks about it.
class UnlockFieldPage : public QWidget {
 public:
  UnlockFieldPage() : field(new QLineEdit(this)) {}
  QLineEdit* field;

 protected:
  bool event(QEvent* e) override {
    if (auto* m = AsMessage(e, UWM_QUERY_PASSWORD)) {
      const config::UnlockMatch match = config::MatchUnlockWords(field->text().toStdString());
      *reinterpret_cast<int*>(m->wParam) = match.first;
      *reinterpret_cast<int*>(m->lParam) = match.second;
      return true;
    }
    return QWidget::event(e);
  }
};

class ServicePages : public ::testing::Test {
 protected:
  ServicePages() : view(new ViewStub), frame(view) {
    test::ClearSettings();
    CComSetupPage::SetPortSource([] {
      return std::vector<device::PortEntry>{{"/dev/ttyS0", device::PortAccess::Usable},
                                            {"/dev/ttyS2", device::PortAccess::Usable},
                                            {"/dev/ttyUSB0", device::PortAccess::NoPermission}};
    });
    frame.resize(600, 700);
    frame.show();
  }
  ~ServicePages() override { CComSetupPage::SetPortSource({}); }

  template <class Page>
  Page* Add(int pageId) {
    const int index = view->pages->AddPage(page::kCommunicationsTitle, pageId, pageId,
                                           [] { return std::make_unique<Page>(); });
    test::ProcessEvents();  // the initial update
    return static_cast<Page*>(view->pages->PageAt(index));
  }
  template <class T = QWidget>
  static T* In(QWidget* page, int id) {
    T* control = FindById<T>(page, id);
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
  }
  static void Type(QWidget* page, int id, const char* text) {
    In<QLineEdit>(page, id)->setText(QString::fromUtf8(text));
  }
  static QString Text(QWidget* page, int id) { return In<QLineEdit>(page, id)->text(); }

  ViewStub* view;
  CChildFrame frame;
};

// ---- communications ----

class Communications : public ServicePages {
 protected:
  void SetUp() override {
    page = Add<CComSetupPage>(page::kCommunications);
    ASSERT_NE(page, nullptr);
    type = In<CIDCombo>(page, kIdConnectionType);
    port = In<QComboBox>(page, kIdPortList);
  }
  void SelectKind(int kind) { type->setCurrentIndex(type->findData(kind)); }
  void ShowError(const char* text) {
    const std::string message = text;
    BroadcastDeep(view, UWM_ERROR, page::kCommunications,
                  *text ? reinterpret_cast<LParam>(&message) : 0);
  }
  CComSetupPage* page = nullptr;
  CIDCombo* type = nullptr;
  QComboBox* port = nullptr;
};

TEST_F(Communications, PortListIsTheMachinesPortsPlusTheSimulatorWithAdviceWhereNeeded) {
  QStringList items;
  for (int i = 0; i < port->count(); ++i) items << port->itemText(i);
  EXPECT_EQ(items, (QStringList{"/dev/ttyS0", "/dev/ttyS2", "/dev/ttyUSB0", "Simulator"}));
  EXPECT_EQ(port->currentIndex(), -1);
  EXPECT_TRUE(port->itemData(2, Qt::ToolTipRole).toString().contains("dialout group"));
  EXPECT_FALSE(port->itemData(0, Qt::ToolTipRole).toString().contains("dialout"));
  EXPECT_EQ(In<CIDCombo>(page, kIdSpeedList)->SelectedData(), 115200);
  EXPECT_EQ(type->SelectedData(), kLocalPort);
  EXPECT_EQ(Text(page, kIdPacketFrequency), "5.0");
  EXPECT_EQ(Text(page, kIdPacketTimeout), "1.0");
}

TEST_F(Communications, KindsSetTheirPresetsAndUserDefinedKeepsTheUsersValues) {
  SelectKind(kUserDefined);
  Type(page, kIdPacketFrequency, "2.5");
  Type(page, kIdPacketTimeout, "7.5");
  EXPECT_DOUBLE_EQ(page->UserFrequency(), 2.5);
  EXPECT_DOUBLE_EQ(page->UserTimeout(), 7.5);
  struct Case {
    int kind;
    const char* timeout;
    const char* frequency;
    bool editable;
  };
  const Case cases[] = {{kWanPort, "10.0", "0.2", false},
                        {kLanPort, "2.0", "0.5", false},
                        {kSlowLocalPort, "2.0", "2.0", false},
                        {kLocalPort, "1.0", "5.0", false},
                        {kUserDefined, "7.5", "2.5", true}};
  for (const Case& c : cases) {
    SelectKind(c.kind);
    EXPECT_EQ(Text(page, kIdPacketTimeout), c.timeout) << c.kind;
    EXPECT_EQ(Text(page, kIdPacketFrequency), c.frequency) << c.kind;
    EXPECT_EQ(In<QLineEdit>(page, kIdPacketTimeout)->isEnabled(), c.editable) << c.kind;
    EXPECT_EQ(In<QLineEdit>(page, kIdPacketFrequency)->isEnabled(), c.editable) << c.kind;
  }
  // Typing while a preset is shown changes no user value.
  EXPECT_DOUBLE_EQ(page->UserTimeout(), 7.5);
  SensorConfiguration out;
  SendMessage(page, UWM_GATHER_CONFIG, reinterpret_cast<WParam>(&out));
  EXPECT_EQ(out.communicationParameters.CommunicationsType, kUserDefined);
  EXPECT_DOUBLE_EQ(out.communicationParameters.PacketTimeout, 7.5);
  EXPECT_DOUBLE_EQ(out.communicationParameters.UserFrequency, 2.5);
}

// A preset in the disabled frequency edit is shown in the window-text colour; the timeout greys
// like any disabled edit.
TEST_F(Communications, APresetInTheDisabledFrequencyEditStaysReadable) {
  const QColor windowText = QPalette().color(QPalette::Active, QPalette::WindowText);
  const QColor grey = QPalette().color(QPalette::Disabled, QPalette::Text);
  ASSERT_NE(windowText, grey);
  auto textColour = [&](int id) {
    return In<QLineEdit>(page, id)->palette().color(QPalette::Disabled, QPalette::Text);
  };
  SelectKind(kWanPort);
  ASSERT_FALSE(In<QLineEdit>(page, kIdPacketFrequency)->isEnabled());
  EXPECT_EQ(textColour(kIdPacketFrequency), windowText);
  EXPECT_EQ(textColour(kIdPacketTimeout), grey);
  // A scattered preset is painted the same way.
  SensorConfiguration c;
  SendMessage(page, UWM_GATHER_CONFIG, reinterpret_cast<WParam>(&c));
  c.communicationParameters.CommunicationsType = kLanPort;
  SendMessage(page, UWM_SCATTER_CONFIG, reinterpret_cast<WParam>(&c));
  test::ProcessEvents();
  EXPECT_EQ(Text(page, kIdPacketFrequency), "0.5");
  EXPECT_EQ(textColour(kIdPacketFrequency), windowText);
  EXPECT_EQ(textColour(kIdPacketTimeout), grey);
}

// The checks in their order; the timeout is checked like the frequency.
TEST_F(Communications, ValidityRulesInOrder) {
  port->setCurrentIndex(0);
  ASSERT_EQ(page->ComputeValidity(), 0);
  SelectKind(kUserDefined);
  Type(page, kIdPacketTimeout, "45");  // beyond 30
  EXPECT_EQ(page->ComputeValidity(), 5058);
  Type(page, kIdPacketFrequency, "12");  // beyond 10
  EXPECT_EQ(page->ComputeValidity(), 5028);
  EXPECT_DOUBLE_EQ(page->UserFrequency(), 5.0);  // the refused values are not kept
  EXPECT_DOUBLE_EQ(page->UserTimeout(), 1.0);
  Type(page, kIdPacketFrequency, "2.0");
  Type(page, kIdPacketTimeout, "30.0");
  EXPECT_EQ(page->ComputeValidity(), 0);
  port->setCurrentIndex(-1);
  EXPECT_EQ(page->ComputeValidity(), 5019);
  In<QComboBox>(page, kIdSpeedList)->setCurrentIndex(-1);
  EXPECT_EQ(page->ComputeValidity(), 5018);
  EXPECT_FALSE(In<QPushButton>(page, kIdRestartChannel)->isEnabled());
}

// An error of the last connection attempt makes the page invalid, but the port can still be
// changed and the channel restarted from here.
TEST_F(Communications, ErrorBoxKeepsRestartWithinReach) {
  port->setCurrentIndex(0);
  auto* restart = In<QPushButton>(page, kIdRestartChannel);
  auto* box = In<QLabel>(page, kIdCommunicationsErrorBox);
  EXPECT_TRUE(box->isHidden());
  ShowError("Access is denied.\nUnable to open communications port \"/dev/ttyS0\"");
  EXPECT_EQ(page->ComputeValidity(), 5046);
  EXPECT_EQ(page->LastMark(), kMarkInvalid);
  EXPECT_FALSE(box->isHidden());
  EXPECT_TRUE(restart->isEnabled());

  port->setCurrentIndex(1);  // the user picks another port and retries
  restart->click();
  EXPECT_EQ(view->restartCommunications, 1);
  EXPECT_EQ(view->newConfigurations, std::vector<int>{1});
  EXPECT_EQ(page->IsModified(), 0);
  EXPECT_EQ(page->Baseline(), page->GetPageState());  // the new port was applied
  EXPECT_EQ(page->ComputeValidity(), 5046);           // until the port opens

  ShowError("");  // the view clears the box when the port opens
  EXPECT_TRUE(box->isHidden());
  EXPECT_EQ(page->ComputeValidity(), 0);
  EXPECT_EQ(page->LastMark(), kMarkClean);

  // The restart never applies settings that are themselves invalid.
  SelectKind(kUserDefined);
  Type(page, kIdPacketTimeout, "45");
  EXPECT_FALSE(restart->isEnabled());
}

// The instrument gets what the page applied: neither edits not yet applied nor settings that
// are not valid.
TEST_F(Communications, InstrumentGetsTheAppliedSettingsOnly) {
  auto applied = [&] {
    SensorConfiguration out;
    SendMessage(page, UWM_GATHER_CONFIG, reinterpret_cast<WParam>(&out), kGatherApplied);
    return out.communicationParameters;
  };
  port->setCurrentIndex(0);
  SelectKind(kUserDefined);
  Type(page, kIdPacketTimeout, "3.0");
  EXPECT_EQ(applied().Port, "");  // nothing applied yet
  BroadcastShallow(view->pages, UWM_APPLY);
  EXPECT_EQ(view->restartCommunications, 1);
  EXPECT_EQ(applied().Port, "/dev/ttyS0");
  EXPECT_DOUBLE_EQ(applied().PacketTimeout, 3.0);

  Type(page, kIdPacketTimeout, "4.0");  // shown, not applied
  EXPECT_DOUBLE_EQ(applied().PacketTimeout, 3.0);
  Type(page, kIdPacketTimeout, "45");
  BroadcastShallow(view->pages, UWM_APPLY);  // refused while invalid
  EXPECT_EQ(view->restartCommunications, 1);
  EXPECT_EQ(page->IsModified(), 1);
  EXPECT_DOUBLE_EQ(applied().PacketTimeout, 3.0);
  // A loaded configuration is what the instrument gets, even when its port is not on this
  // machine: the port of the file stays, and opening it reports the problem.
  SensorConfiguration in;
  in.communicationParameters.Present = 1;
  in.communicationParameters.Port = "/dev/ttyUSB9";
  in.communicationParameters.Baud = 19200;
  SendMessage(page, UWM_SCATTER_CONFIG, reinterpret_cast<WParam>(&in));
  EXPECT_EQ(page->ComputeValidity(), kValidityPortUnusable);
  SensorConfiguration out = in;
  SendMessage(page, UWM_GATHER_CONFIG, reinterpret_cast<WParam>(&out), kGatherApplied);
  EXPECT_EQ(out.communicationParameters.Port, "/dev/ttyUSB9");
  EXPECT_EQ(out.communicationParameters.Baud, 19200);
}

TEST_F(Communications, ScatterMapsOldPortNamesAndReplacesZeros) {
  SensorConfiguration in;
  auto& com = in.communicationParameters;
  com.Present = 1;
  com.Port = "COM3";
  com.Baud = 38400;
  com.CommunicationsType = 0;
  com.NamedPort = "lab-stream";
  SendMessage(page, UWM_SCATTER_CONFIG, reinterpret_cast<WParam>(&in));
  EXPECT_EQ(port->currentText(), "/dev/ttyS2");
  EXPECT_EQ(type->SelectedData(), kLocalPort);
  EXPECT_EQ(Text(page, kIdPacketFrequency), "5.0");
  EXPECT_EQ(page->IsModified(), 0);
  SensorConfiguration out;
  SendMessage(page, UWM_GATHER_CONFIG, reinterpret_cast<WParam>(&out));
  EXPECT_EQ(out.communicationParameters.Port, "/dev/ttyS2");
  EXPECT_EQ(out.communicationParameters.Baud, 38400);
  EXPECT_DOUBLE_EQ(out.communicationParameters.PacketFrequency, 5.0);
  EXPECT_DOUBLE_EQ(out.communicationParameters.UserFrequency, 5.0);
  EXPECT_DOUBLE_EQ(out.communicationParameters.UserTimeout, 1.0);
  EXPECT_EQ(out.communicationParameters.CommunicationsType, kLocalPort);
  EXPECT_EQ(out.communicationParameters.NamedPort, "lab-stream");

  // A port that is not on this machine is shown and marked; a gather keeps the file's name.
  com.Port = "/dev/ttyUSB9";
  com.Baud = 1200;
  SendMessage(page, UWM_SCATTER_CONFIG, reinterpret_cast<WParam>(&in));
  EXPECT_EQ(port->currentText(), "/dev/ttyUSB9 (not present)");
  EXPECT_EQ(page->ComputeValidity(), 5018);
  SensorConfiguration kept;
  kept.communicationParameters.Port = "/dev/ttyUSB9";
  SendMessage(page, UWM_GATHER_CONFIG, reinterpret_cast<WParam>(&kept));
  EXPECT_EQ(kept.communicationParameters.Port, "/dev/ttyUSB9");
  EXPECT_EQ(kept.communicationParameters.Baud, 0);
  // With a speed it is the port that stands in the way, and the page says which and why.
  In<CIDCombo>(page, kIdSpeedList)->SelectByData(9600);
  EXPECT_EQ(page->ComputeValidity(), kValidityPortUnusable);
  EXPECT_EQ(FindById<ValidityLabel>(page, kValidityLineId)->text(),
            "/dev/ttyUSB9 is not present on this machine");
  // Scattered again, the entry is found, not added twice.
  SendMessage(page, UWM_SCATTER_CONFIG, reinterpret_cast<WParam>(&in));
  EXPECT_EQ(port->findData("/dev/ttyUSB9"), port->findText("/dev/ttyUSB9 (not present)"));
  EXPECT_EQ(port->count(), 5);
}

// A port the list lacks is typed in; Apply takes it only when it names a character device.
TEST_F(Communications, ATypedPortAppliesOnlyWhenItIsACharacterDevice) {
  QTemporaryDir dir;
  const QString file = dir.filePath("port.txt");
  QFile(file).open(QIODevice::WriteOnly);
  struct Case {
    QString typed;
    QString problem;  // empty: applies
  };
  const Case cases[] = {
      {"/dev/null", ""},
      {file, file + " is not a character device, so not a serial port"},
      {dir.filePath("gone"), dir.filePath("gone") + " does not exist"},
      {dir.path(), dir.path() + " is a folder, not a serial port"},
  };
  auto applied = [&] {
    SensorConfiguration out;
    SendMessage(page, UWM_GATHER_CONFIG, reinterpret_cast<WParam>(&out), kGatherApplied);
    return out.communicationParameters.Port;
  };
  auto* validity = FindById<ValidityLabel>(page, kValidityLineId);
  for (const Case& c : cases) {
    port->setCurrentIndex(0);  // a listed port applied first
    BroadcastShallow(view->pages, UWM_APPLY);
    const int restarts = view->restartCommunications;
    port->lineEdit()->selectAll();
    QTest::keyClicks(port->lineEdit(), c.typed);
    EXPECT_EQ(port->currentText(), c.typed);
    BroadcastShallow(view->pages, UWM_APPLY);
    if (c.problem.isEmpty()) {
      EXPECT_EQ(page->ComputeValidity(), 0) << c.typed.toStdString();
      EXPECT_EQ(applied(), c.typed.toStdString());
      EXPECT_EQ(view->restartCommunications, restarts + 1) << c.typed.toStdString();
    } else {
      EXPECT_EQ(page->ComputeValidity(), kValidityPortUnusable) << c.typed.toStdString();
      EXPECT_EQ(validity->text(), c.problem);
      EXPECT_EQ(page->LastMark(), kMarkInvalid);
      EXPECT_EQ(applied(), "/dev/ttyS0") << c.typed.toStdString();
      EXPECT_EQ(view->restartCommunications, restarts) << c.typed.toStdString();
    }
  }
}

// After a failed connection the user picks another port: Apply takes it and restarts
// communications, while the error still stands for the port it was about.
TEST_F(Communications, AnotherPortAppliesWhileTheErrorOfTheLastStands) {
  port->setCurrentIndex(0);
  BroadcastShallow(view->pages, UWM_APPLY);
  ASSERT_EQ(view->restartCommunications, 1);
  ShowError("/dev/ttyS0 does not exist\nUnable to open communications port \"/dev/ttyS0\"");
  EXPECT_EQ(page->ComputeValidity(), kIdCommunicationsError);
  port->setCurrentIndex(1);
  EXPECT_EQ(page->ComputeValidity(), 0);
  BroadcastShallow(view->pages, UWM_APPLY);
  EXPECT_EQ(view->restartCommunications, 2);
  SensorConfiguration out;
  SendMessage(page, UWM_GATHER_CONFIG, reinterpret_cast<WParam>(&out), kGatherApplied);
  EXPECT_EQ(out.communicationParameters.Port, "/dev/ttyS2");
}

// ---- outputs ----

TEST_F(ServicePages, OutputsShowTheReadBacksInTheirFormatsAndNeverWriteTheDocument) {
  auto* page = Add<COutputsPage>(page::kOutputs);
  ASSERT_NE(page, nullptr);
  SensorConfiguration doc;
  auto& o = doc.outputs;
  o.DegasCurrent = 12.25f;
  o.PowerSupply = 24.125f;
  o.FilamentVoltage = 1.5f;
  o.Source1Current = 0.0625f;
  o.PiraniPress = -1.25f;
  o.SensorTemperature = 35.0f;
  o.Focus2 = -68.0f;
  o.FilamentPWM = 0.5f;
  o.FilamentDACCoarse = 17.0f;
  o.FilamentStatus = 3;
  o.BACurrent = 1.5e-9f;
  o.DegasTimeLeft = 42;
  o.TotalPressureOut = 2.5e-7f;
  const SensorConfiguration before = doc;
  SendMessage(page, UWM_UPDATE_OUTPUTS_PAGE, reinterpret_cast<WParam>(&std::as_const(doc)), 1);
  EXPECT_EQ(doc.outputs.DegasTimeLeft, before.outputs.DegasTimeLeft);  // the document is kept
  EXPECT_EQ(In<QLabel>(page, 1166)->text(), "0");                      // the defaults are shown
  SendMessage(page, UWM_UPDATE_OUTPUTS_PAGE, reinterpret_cast<WParam>(&std::as_const(doc)), 0);
  struct Case {
    int id;
    const char* text;
  };
  const Case shown[] = {{1080, " 12.2"},      {1081, "24.12"},      {1082, "1.50"},
                        {1077, " 0.062500"},  {1116, "-1.250000"},  {1128, " 35.0"},
                        {1119, "-68.00"},     {1125, "0.5000"},     {1084, "17"},
                        {1165, "3"},          {1107, "1.5000e-09"}, {1166, "42"},
                        {1143, "2.5000e-07"}, {1132, "  0.0"}};
  for (const Case& c : shown) EXPECT_EQ(In<QLabel>(page, c.id)->text(), c.text) << c.id;

  struct Units {
    int unitsId;
    const char* total;
    const char* pirani;
  };
  for (const Units& u :
       {Units{143, "Amps", "Torr"}, Units{144, "Torr", "Torr"}, Units{145, "Pascal", "Pascal"}}) {
    doc.operatingParameters.Selections.PressureUnitsId = u.unitsId;
    SendMessage(page, UWM_UPDATE_OUTPUTS_PAGE, reinterpret_cast<WParam>(&std::as_const(doc)));
    EXPECT_EQ(In<QLabel>(page, outputs::kIdTotalPressureUnit)->text(), u.total) << u.unitsId;
    EXPECT_EQ(In<QLabel>(page, outputs::kIdPiraniPressureUnit)->text(), u.pirani) << u.unitsId;
  }

  // A gather gives the values as shown; the filament status and degas time stay out.
  SensorConfiguration out;
  SendMessage(page, UWM_GATHER_CONFIG, reinterpret_cast<WParam>(&out));
  EXPECT_EQ(out.outputs.Present, 1);
  EXPECT_FLOAT_EQ(out.outputs.DegasCurrent, 12.2f);
  EXPECT_FLOAT_EQ(out.outputs.BACurrent, 1.5e-9f);
  EXPECT_EQ(out.outputs.FilamentStatus, 0);
  EXPECT_EQ(out.outputs.DegasTimeLeft, 0);

  double press = 0, temperature = 0;
  SendMessage(view->pages, UWM_GET_PIRANI, reinterpret_cast<WParam>(&press),
              reinterpret_cast<LParam>(&temperature));
  EXPECT_DOUBLE_EQ(press, -1.25);
  EXPECT_DOUBLE_EQ(temperature, 35.0);
  SendMessage(view->pages, UWM_GET_PIRANI, 0, reinterpret_cast<LParam>(&temperature));
  EXPECT_EQ(page->ComputeValidity(), 0);
}

// ---- diagnostics ----

class Diagnostics : public ServicePages {
 protected:
  void SetUp() override {
    unlock = new UnlockFieldPage;
    unlock->setParent(view->pages);
    page = Add<CDiagnosticsPage>(page::kDiagnostics);
    ASSERT_NE(page, nullptr);
  }
  void Unlock(const char* word) {
    unlock->field->setText(word);
    page->OnPageSelected();  // the lock is looked at again when the tab is selected
  }
  UnlockFieldPage* unlock = nullptr;
  CDiagnosticsPage* page = nullptr;
};

TEST_F(Diagnostics, UnlockWordsOpenTheirLevels) {
  struct Case {
    const char* word;
    int level;
    int icon;
  };
  const Case cases[] = {{"quelby", 1, 150},
                        {"quelby58", 2, 150},
                        {"Quelby", 0, 149},
                        {"quelby58 ", 0, 149},
                        {"", 0, 149}};
  const int levelOne[] = {diagnostics::kIdTotalAmpOffset,   diagnostics::kIdTotalAmpOffset + 1,
                          diagnostics::kIdPartialAmpOffset, diagnostics::kIdRfSettleTime,
                          diagnostics::kIdSwSettleTime,     diagnostics::kIdSwSettleTime + 1};
  const int levelTwo[] = {diagnostics::kIdExternalIonSupply, diagnostics::kIdFilamentControlP,
                          diagnostics::kIdFilamentControlI,  diagnostics::kIdFilamentControlD,
                          diagnostics::kIdGroundThreshold,   diagnostics::kIdGroundThresholdVoltage,
                          diagnostics::kIdPiraniThreshold,   diagnostics::kIdPiraniThreshold + 1};
  EXPECT_EQ(In<QLabel>(page, diagnostics::kIdLockIcon)->property("iconId").toInt(), 149);
  EXPECT_FALSE(In(page, diagnostics::kIdTotalAmpOffset)->isEnabled());
  for (const Case& c : cases) {
    Unlock(c.word);
    EXPECT_EQ(page->UnlockLevel(), c.level) << c.word;
    EXPECT_EQ(In<QLabel>(page, diagnostics::kIdLockIcon)->property("iconId").toInt(), c.icon);
    for (int id : levelOne) EXPECT_EQ(In(page, id)->isEnabled(), c.level >= 1) << c.word << id;
    for (int id : levelTwo) EXPECT_EQ(In(page, id)->isEnabled(), c.level >= 2) << c.word << id;
  }
  // The words are settings.
  ASSERT_TRUE(config::RegistryStringValue(config::kIdUnlockLevel2).Write("service"));
  Unlock("quelby58");
  EXPECT_EQ(page->UnlockLevel(), 0);
  Unlock("service");
  EXPECT_EQ(page->UnlockLevel(), 2);
}

TEST_F(Diagnostics, ValidityInTheInstrumentsOrder) {
  EXPECT_EQ(page->ComputeValidity(), 0);
  // Each bad value, entered from the last check to the first, is reported until an earlier one
  // comes in front of it.
  struct Case {
    int id;
    const char* text;
    int message;
  };
  const Case cases[] = {{diagnostics::kIdPiraniThreshold, "101", 5055},
                        {diagnostics::kIdGroundThresholdVoltage, "100.0001", 5054},
                        {diagnostics::kIdGroundThreshold, "100.5", 5052},
                        {diagnostics::kIdSwSettleTime, "4", 5017},
                        {diagnostics::kIdRfSettleTime, "4096", 5016},
                        {diagnostics::kIdPartialAmpOffset, "5000", 5013},
                        {diagnostics::kIdTotalAmpOffset, "4096", 5012}};
  for (const Case& c : cases) {
    Type(page, c.id, c.text);
    EXPECT_EQ(page->ComputeValidity(), c.message) << c.id << " " << c.text;
  }
  // The gains and the external ion supply are not checked.
  Type(page, diagnostics::kIdTotalAmpOffset, "0");
  Type(page, diagnostics::kIdPartialAmpOffset, "0");
  Type(page, diagnostics::kIdRfSettleTime, "0");
  Type(page, diagnostics::kIdSwSettleTime, "25");
  Type(page, diagnostics::kIdGroundThreshold, "100");
  Type(page, diagnostics::kIdGroundThresholdVoltage, "0");
  Type(page, diagnostics::kIdPiraniThreshold, "100");
  Type(page, diagnostics::kIdFilamentControlI, "1e");
  Type(page, diagnostics::kIdExternalIonSupply, "x");
  EXPECT_EQ(page->ComputeValidity(), 0);
}

TEST_F(Diagnostics, ScatterKeepsGainsExactlyAndIgnoresValuesOutOfRange) {
  SensorConfiguration in;
  auto& cal = in.calibrationParameters;
  cal.Present = 1;
  cal.TotalAmpOffset = 1999;
  cal.PartialAmpOffset = 2001;
  cal.RFSettleTime = 60;
  cal.SWSettleTime = 30;  // beyond 25: the field keeps 17
  cal.ExternalIonSupply = -3;
  cal.FilamentControlP = 1234567.5;
  cal.FilamentControlI = 0.000123456789012345;
  cal.FilamentControlD = 0;
  cal.GroundThreshold = 40;
  cal.GroundThresholdVoltage = 0.0125;
  cal.PiraniThresholdVoltage = 0.5;
  SendMessage(page, UWM_SCATTER_CONFIG, reinterpret_cast<WParam>(&in));
  EXPECT_EQ(Text(page, diagnostics::kIdSwSettleTime), "17");
  EXPECT_EQ(Text(page, diagnostics::kIdFilamentControlP), "1234567.5");
  EXPECT_EQ(Text(page, diagnostics::kIdGroundThresholdVoltage), "0.0125");
  EXPECT_EQ(page->IsModified(), 0);
  EXPECT_EQ(page->LastMark(), kMarkClean);

  SensorConfiguration out;
  SendMessage(page, UWM_GATHER_CONFIG, reinterpret_cast<WParam>(&out));
  const auto& got = out.calibrationParameters;
  EXPECT_EQ(got.Present, 1);
  EXPECT_EQ(got.TotalAmpOffset, 1999);
  EXPECT_EQ(got.PartialAmpOffset, 2001);
  EXPECT_EQ(got.RFSettleTime, 60);
  EXPECT_EQ(got.SWSettleTime, 17);
  EXPECT_EQ(got.ExternalIonSupply, -3);
  EXPECT_EQ(got.FilamentControlP, 1234567.5);
  EXPECT_EQ(got.FilamentControlI, 0.000123456789012345);
  EXPECT_EQ(got.GroundThreshold, 40);
  EXPECT_DOUBLE_EQ(got.GroundThresholdVoltage, 0.0125);
  EXPECT_DOUBLE_EQ(got.PiraniThresholdVoltage, 0.5);
}

// Locked fields are applied like any others; the instrument gets the applied values only, and
// an apply is refused while a value is not valid.
// A file loaded while a field holds a value out of range (a file's own out-of-range value leaves
// the field as it was) leaves the page invalid: it is shown, and the controller keeps the values
// last applied.
TEST_F(Diagnostics, AFileLoadedOverAnInvalidFieldIsShownButNotApplied) {
  auto gathered = [&](LParam which) {
    SensorConfiguration out;
    SendMessage(page, UWM_GATHER_CONFIG, reinterpret_cast<WParam>(&out), which);
    return out.calibrationParameters;
  };
  const double appliedGain = gathered(kGatherApplied).FilamentControlP;
  Type(page, diagnostics::kIdSwSettleTime, "4");
  ASSERT_EQ(page->ComputeValidity(), 5017);
  SensorConfiguration file;
  file.calibrationParameters = gathered(0);
  file.calibrationParameters.Present = 1;
  file.calibrationParameters.SWSettleTime = 99;
  file.calibrationParameters.FilamentControlP = appliedGain + 10000;
  SendMessage(page, UWM_SCATTER_CONFIG, reinterpret_cast<WParam>(&file));
  test::ProcessEvents();
  EXPECT_EQ(page->ComputeValidity(), 5017);
  EXPECT_EQ(gathered(0).FilamentControlP, appliedGain + 10000);
  EXPECT_EQ(gathered(kGatherApplied).FilamentControlP, appliedGain);
}

TEST_F(Diagnostics, ApplyRestartsTheScanWithTheAppliedValues) {
  auto applied = [&] {
    SensorConfiguration out;
    SendMessage(page, UWM_GATHER_CONFIG, reinterpret_cast<WParam>(&out), kGatherApplied);
    return out.calibrationParameters;
  };
  EXPECT_EQ(applied().SWSettleTime, 17);
  Type(page, diagnostics::kIdSwSettleTime, "20");
  Type(page, diagnostics::kIdFilamentControlP, "-150000");
  EXPECT_EQ(applied().SWSettleTime, 17);
  ASSERT_EQ(page->IsModified(), 1);
  BroadcastShallow(view->pages, UWM_APPLY);
  EXPECT_EQ(view->restartScans, 1);
  EXPECT_EQ(page->IsModified(), 0);
  EXPECT_EQ(applied().SWSettleTime, 20);
  EXPECT_EQ(applied().FilamentControlP, -150000);

  Type(page, diagnostics::kIdSwSettleTime, "4");
  EXPECT_EQ(page->ComputeValidity(), 5017);
  BroadcastShallow(view->pages, UWM_APPLY);
  EXPECT_EQ(view->restartScans, 1);
  EXPECT_EQ(applied().SWSettleTime, 20);
  SensorConfiguration shown;
  SendMessage(page, UWM_GATHER_CONFIG, reinterpret_cast<WParam>(&shown));
  EXPECT_EQ(shown.calibrationParameters.SWSettleTime, 20);  // the spin kept its last good value
}

}  // namespace
