// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the communications, outputs and diagnostics pages for the user guide, drawn
// offscreen with example values (part of page_shots).
#include <QApplication>
#include <QDir>
#include <QWidget>
#include <cstdio>
#include <string>

#include "ShotFile.h"
#include "config/SensorConfiguration.h"
#include "config/UnlockWords.h"
#include "platform/MessageCatalogue.h"
#include "ui/pages/CComSetupPage.h"
#include "ui/pages/CDiagnosticsPage.h"
#include "ui/pages/COutputsPage.h"
#include "ui/pages/CSetupPages.h"
#include "ui/pages/PageIds.h"

using namespace ostrimo;
using platform::WParam;

namespace {

// The page functions below each show one page in a container of their own, fill it through the
// page's own messages and pass the container here; a false result travels up to ServicePageShots.
bool Save(QWidget& w, const QDir& dir, const char* name) {
  return test::SaveShot(w, dir, name, "page_shots");
}

// The container must come in without pages: the new one is fetched as page 0, and the unchecked
// cast relies on the factory having made a Page.
template <class Page>
Page* Show(ui::CSetupPages& container, int titleId, int templateId, int width, int height) {
  container.resize(width, height);
  container.AddPage(titleId, templateId, templateId, [] { return std::make_unique<Page>(); });
  container.show();
  // Handling events can post further ones, so the queue is run several times before the page is
  // used.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  return static_cast<Page*>(container.PageAt(0));
}

// The calibration page's unlock field, holding a fixed text.
class UnlockField : public QWidget {
 public:
  UnlockField(QWidget* parent, std::string text) : QWidget(parent), text_(std::move(text)) {
    // Hidden explicitly, as a child would otherwise appear with its container and end up in the
    // picture.
    hide();
  }

 protected:
  bool event(QEvent* e) override {
    // The sender passes the addresses of two ints, and both are written on each query; true marks
    // the message as handled.
    if (auto* m = platform::AsMessage(e, platform::UWM_QUERY_PASSWORD)) {
      const config::UnlockMatch match = config::MatchUnlockWords(text_);
      *reinterpret_cast<int*>(m->wParam) = match.first;
      *reinterpret_cast<int*>(m->lParam) = match.second;
      return true;
    }
    return QWidget::event(e);
  }

 private:
  std::string text_;
};

// A USB adapter chosen on a LAN link, and the error of an attempt to open it.
bool Communications(const QDir& dir) {
  // The source is static, shared by all pages of this class, so it is set before the page is
  // created.
  ui::CComSetupPage::SetPortSource([] {
    return std::vector<device::PortEntry>{
        {"/dev/ttyS0", device::PortAccess::Usable},
        {"/dev/ttyUSB0", device::PortAccess::NoPermission},
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
         device::PortAccess::NoPermission}};
  });
  ui::CSetupPages container;
  auto* page = Show<ui::CComSetupPage>(container, ui::page::kCommunicationsTitle,
                                       ui::page::kCommunications, 480, 560);
  config::SensorConfiguration c;
  auto& com = c.communicationParameters;
  com.Present = 1;
  // One of the listed ports; one missing from the list would be shown as "(not present)".
  com.Port = "/dev/ttyUSB0";
  com.Baud = 115200;
  // This kind brings its own presets, timeout 2.0 and frequency 0.5, so neither is set here.
  com.CommunicationsType = ui::kLanPort;
  com.NamedPort = "ostrimo";
  platform::SendMessage(page, platform::UWM_SCATTER_CONFIG, reinterpret_cast<WParam>(&c));
  const std::string error =
      "Access is denied.\nUnable to open communications port \"/dev/ttyUSB0\"\nThe serial port is "
      "in use by another program, or this user may not open it: serial ports need membership of "
      "the dialout group";
  // The text goes by address, so the string has to live through the call; 0 in its place would
  // clear the error box.
  platform::SendMessage(page, platform::UWM_ERROR, ui::page::kCommunications,
                        reinterpret_cast<platform::LParam>(&error));
  const bool ok = Save(container, dir, "communications-page.png");
  // Puts back an empty source, so that the example ports don't reach pages made later.
  ui::CComSetupPage::SetPortSource({});
  return ok;
}

bool Outputs(const QDir& dir) {
  ui::CSetupPages container;
  auto* page =
      Show<ui::COutputsPage>(container, ui::page::kOutputsTitle, ui::page::kOutputs, 480, 860);
  config::SensorConfiguration c;
  // With 144 both pressures are labelled Torr; 143 would label the total pressure Amps.
  c.operatingParameters.Selections.PressureUnitsId = 144;  // Torr
  auto& o = c.outputs;
  o.ElectronicsTemperature = 41.3f;
  o.PowerSupply = 24.05f;
  o.FilamentVoltage = 1.62f;
  o.FilamentResistance = 0.87f;
  o.SensorTemperature = 36.8f;
  o.Source1Current = 0.098765f;
  o.Source2Current = 0.101234f;
  o.RFAmpVoltage = 12.345678f;
  o.PiraniTemp = -0.412345f;
  o.PiraniCorr = -0.398765f;
  o.PiraniPress = -2.012345f;
  o.DCPlusFB = 2.381234f;
  o.DCMinusFB = 2.379876f;
  o.ReferenceVoltage = 2.500123f;
  o.GroundReference = 0.001234f;
  o.Focus1 = -90.12f;
  o.Focus2 = -68.0f;
  o.FilamentPWM = 0.4321f;
  o.FilamentDACCoarse = 812;
  o.FilamentDACFine = 133;
  o.FilamentStatus = 1;
  o.BACurrent = 2.3456e-6f;
  o.TotalPressureOut = 3.21e-7f;
  o.PiraniPressureOut = 1.2e-3f;
  // The last argument is left out: a 1 there would show the defaults instead of these values.
  platform::SendMessage(page, platform::UWM_UPDATE_OUTPUTS_PAGE,
                        reinterpret_cast<WParam>(&std::as_const(c)));
  return Save(container, dir, "outputs-page.png");
}

bool Diagnostics(const QDir& dir, const char* word, const char* name) {
  ui::CSetupPages container;
  // The container owns the field and deletes it. It has to exist before OnPageSelected, when the
  // page looks at the lock again.
  new UnlockField(&container, word);
  auto* page = Show<ui::CDiagnosticsPage>(container, ui::page::kDiagnosticsTitle,
                                          ui::page::kDiagnostics, 480, 560);
  page->OnPageSelected();
  return Save(container, dir, name);
}

}  // namespace

bool ServicePageShots(const QDir& dir) {
  bool ok = Communications(dir);
  // The call stands left of && so that a failed picture doesn't stop the later ones from being
  // drawn.
  ok = Outputs(dir) && ok;
  ok = Diagnostics(dir, "", "diagnostics-locked.png") && ok;
  ok = Diagnostics(dir, config::kFactoryUnlockLevel2, "diagnostics-unlocked.png") && ok;
  return ok;
}
