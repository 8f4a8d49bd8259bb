// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of setup pages for the user guide, drawn offscreen: each page in a setup container
// with a small example configuration. Usage: page_shots OUTPUT_DIRECTORY
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>

#include "ShotFile.h"
#include "config/SensorConfiguration.h"
#include "platform/MessageCatalogue.h"
#include "ui/controls/ControlId.h"
#include "ui/pages/CLogFileSetupPage.h"
#include "ui/pages/CMassTablePage.h"
#include "ui/pages/CPlotParamsPage.h"
#include "ui/pages/CPrintingPage.h"
#include "ui/pages/CSetupPages.h"
#include "ui/pages/MassGrid.h"
#include "ui/pages/PageIds.h"

using namespace ostrimo;

namespace {

config::MassTableRow Row(int mass, const char* description, const char* colour, const char* dwell,
                         int enabled = 1) {
  config::MassTableRow r;
  r.Enabled = enabled;
  r.Mass = mass;
  r.Description = description;
  r.Color = colour;
  r.Dwell = dwell;
  r.HighAlarm = 1e-5;
  r.HighWarning = 5e-6;
  r.LowAlarm = 1e-10;
  r.LowWarning = 5e-10;
  return r;
}

// The page in a container of the given size, after its updates have run.
template <class Page>
Page* Show(ui::CSetupPages& container, int titleId, int templateId, int width, int height) {
  container.resize(width, height);
  container.AddPage(titleId, templateId, templateId, [] { return std::make_unique<Page>(); });
  container.show();
  QCoreApplication::processEvents();
  return static_cast<Page*>(container.PageAt(0));
}

bool Save(QWidget& w, const QDir& dir, const char* name) {
  return test::SaveShot(w, dir, name, "page_shots");
}

// Four watched masses, one of them without a dwell time, which is the current row.
bool MassTable(const QDir& dir) {
  ui::CSetupPages container;
  auto* page = Show<ui::CMassTablePage>(container, ui::page::kMassTableTitle, ui::page::kMassTable,
                                        720, 440);
  config::SensorConfiguration c;
  auto& block = c.massTableParameters;
  block.Present = 1;
  block.Samples = 100;
  block.Rows = {Row(28, "Nitrogen", "Lime", "42 ms"), Row(32, "Oxygen", "Yellow", "42 ms"),
                Row(18, "Water", "Aqua", "not listed"),
                Row(44, "Carbon dioxide", "Orange", "83 ms"),
                Row(999, "Total pressure", "Sky blue", "100 ms", 0)};
  block.Rows[0].Sound = 1;
  platform::SendMessage(page, platform::UWM_SCATTER_CONFIG, reinterpret_cast<platform::WParam>(&c));
  QCoreApplication::processEvents();
  page->Grid()->setCurrentCell(2, ui::grid::kDwell);
  return Save(container, dir, "mass-table-page.png");
}

void Scatter(QWidget* page, const config::SensorConfiguration& c) {
  platform::SendMessage(page, platform::UWM_SCATTER_CONFIG, reinterpret_cast<platform::WParam>(&c));
  QCoreApplication::processEvents();
}

// A series of files, a new one after every ten sweeps, in a folder made for the picture (the
// page checks that the folder exists).
bool RecordData(const QDir& dir) {
  const QString folder = "/tmp/rga-data";
  const bool made = !QDir(folder).exists() && QDir().mkpath(folder);
  bool ok = false;
  {
    ui::CSetupPages container;
    auto* page = Show<ui::CLogFileSetupPage>(container, ui::page::kRecordDataTitle,
                                             ui::page::kRecordData, 480, 420);
    config::SensorConfiguration c;
    auto& block = c.logFileParameters;
    block.Present = 1;
    block.Mode = 2;
    block.DirectoryName = folder.toStdString();
    block.CreationOption = 3;
    block.NSweeps = 10;
    block.FileRecordingOn = 1;
    Scatter(page, c);
    ok = Save(container, dir, "record-data-page.png");
  }
  if (made) QDir(folder).removeRecursively();
  return ok;
}

// Spectrum in yellow on navy with a red scan line, logarithmic axes.
bool Plot(const QDir& dir) {
  ui::CSetupPages container;
  auto* page =
      Show<ui::CPlotParamsPage>(container, ui::page::kPlotTitle, ui::page::kPlot, 480, 440);
  config::SensorConfiguration c;
  auto& block = c.plotParameters;
  block.Present = 1;
  block.BkColor = "Navy";
  block.LineColor = "Yellow";
  block.ScanColor = "Red";
  block.PiraniColor = "Orange";
  block.TotalColor = "Aqua";
  block.LogYAxis = 1;
  block.PressureLogYAxis = 1;
  Scatter(page, c);
  return Save(container, dir, "plot-page.png");
}

// A long date and a 12-hour time; the preview shows a fixed moment so that the picture does not
// change with the day it is made, and a second picture shows the open help list.
bool Printing(const QDir& dir) {
  constexpr int kHelpId = 1197, kPreviewId = 1195;
  ui::CSetupPages container;
  auto* page =
      Show<ui::CPrintingPage>(container, ui::page::kPrintingTitle, ui::page::kPrinting, 480, 300);
  config::SensorConfiguration c;
  auto& block = c.printingParameters;
  block.Present = 1;
  block.ShowPiraniPressure = 0;
  block.DateFormat = "dddd, MMMM d, yyyy";
  block.TimeFormat = "hh:mm:ss tt";
  Scatter(page, c);
  const QDateTime moment(QDate(2024, 1, 31), QTime(13, 5, 7));
  ui::FindById<QLabel>(page, kPreviewId)->setText(page->PreviewText(moment));
  bool ok = Save(container, dir, "printing-page.png");
  auto* help = ui::FindById<QComboBox>(page, kHelpId);
  help->showPopup();
  ok = Save(*help->view()->window(), dir, "printing-help-list.png") && ok;
  help->hidePopup();
  return ok;
}

}  // namespace

// The communications, outputs and diagnostics pages (ServicePageShots.cpp).
bool ServicePageShots(const QDir& dir);

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: page_shots OUTPUT_DIRECTORY\n");
    return 2;
  }
  QTemporaryDir settings;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  QApplication app(argc, argv);
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  bool ok = MassTable(dir);
  ok = RecordData(dir) && ok;
  ok = Plot(dir) && ok;
  ok = Printing(dir) && ok;
  ok = ServicePageShots(dir) && ok;
  return ok ? 0 : 1;
}
