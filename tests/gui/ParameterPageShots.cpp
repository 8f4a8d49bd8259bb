// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the operating, sweep and calibration parameter pages for the user guide, drawn
// offscreen in a setup container as wide as the sensor window's. Usage:
// parameter_page_shots OUTPUT_DIRECTORY
#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>

#include "ShotFile.h"
#include "config/SensorConfiguration.h"
#include "platform/MessageCatalogue.h"
#include "ui/controls/ValidatingEdit.h"
#include "ui/pages/CCalibrationParamsPage.h"
#include "ui/pages/COperatingParamsPage.h"
#include "ui/pages/CScanningParametersPage.h"
#include "ui/pages/CSetupPages.h"
#include "ui/pages/OperatingIds.h"
#include "ui/pages/PageIds.h"

using namespace ostrimo;

namespace {

void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The page alone in a container of the sensor window's setup width.
template <class Page>
Page* Show(ui::CSetupPages& container, int titleId, int templateId, int height) {
  container.resize(480, height);
  container.AddPage(titleId, templateId, templateId, [] { return std::make_unique<Page>(); });
  container.show();
  Settle();
  return static_cast<Page*>(container.PageAt(0));
}

bool Save(QWidget& w, const QDir& dir, const char* name) {
  return test::SaveShot(w, dir, name, "parameter_page_shots");
}

void Scatter(QWidget* page, const config::SensorConfiguration& c) {
  platform::SendMessage(page, platform::UWM_SCATTER_CONFIG, reinterpret_cast<platform::WParam>(&c));
  platform::SendMessage(page, platform::UWM_SCATTER_COMPLETE);
  Settle();
}

// A head with a multiplier, run at a low electron energy: the warning icon shows.
bool Operating(const QDir& dir) {
  ui::CSetupPages container;
  auto* page = Show<ui::COperatingParamsPage>(container, ui::page::kOperatingTitle,
                                              ui::page::kOperating, 560);
  config::SensorConfiguration c;
  platform::SendMessage(page, platform::UWM_GATHER_CONFIG, reinterpret_cast<platform::WParam>(&c));
  auto& o = c.operatingParameters;
  o.ElectronEnergy = 55.5;
  o.FilamentEmission = 1.5;
  o.EnableElectronMultiplier = 1;
  o.MultiplierVoltage = 1400;
  o.MultiplierScale = 2500;
  o.Filament = 1;
  o.TargetPressure = 2e-7;
  Scatter(page, c);
  return Save(container, dir, "operating-page.png");
}

// A sweep of 1 to 50 amu with the low mass being typed above the high one: the validity line.
bool Scanning(const QDir& dir) {
  ui::CSetupPages container;
  auto* page = Show<ui::CScanningParametersPage>(container, ui::page::kScanningTitle,
                                                 ui::page::kScanning, 330);
  config::SensorConfiguration c;
  platform::SendMessage(page, platform::UWM_GATHER_CONFIG, reinterpret_cast<platform::WParam>(&c));
  c.scanParameters.ScanSpeed = 24;
  c.scanParameters.HighMass = 50;
  Scatter(page, c);
  page->Control<ui::ValidatingEdit>(1017)->setText("60");
  return Save(container, dir, "sweep-page.png");
}

bool Calibration(const QDir& dir) {
  ui::CSetupPages container;
  auto* page = Show<ui::CCalibrationParamsPage>(container, ui::page::kCalibrationTitle,
                                                ui::page::kCalibration, 560);
  config::SensorConfiguration c;
  platform::SendMessage(page, platform::UWM_GATHER_CONFIG, reinterpret_cast<platform::WParam>(&c));
  c.calibrationParameters.LowCalMass = 2;
  c.calibrationParameters.HighCalMass = 84;
  c.calibrationParameters.LowCalPosition = -0.12;
  c.calibrationParameters.HighCalPosition = 0.35;
  c.calibrationParameters.Pirani1ATM = 2.21;
  c.calibrationParameters.PiraniZero = 0.33;
  c.configurationParameters.Model = 200;
  c.configurationParameters.Serial = 4711;
  Scatter(page, c);
  return Save(container, dir, "calibration-page.png");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: parameter_page_shots OUTPUT_DIRECTORY\n");
    return 2;
  }
  QTemporaryDir settings;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  QApplication app(argc, argv);
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  bool ok = Operating(dir);
  ok = Scanning(dir) && ok;
  ok = Calibration(dir) && ok;
  return ok ? 0 : 1;
}
