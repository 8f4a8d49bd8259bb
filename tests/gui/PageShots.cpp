// Pictures of setup pages for the user guide, drawn offscreen: each page in a setup container
// with a small example configuration. Usage: page_shots OUTPUT_DIRECTORY
#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>

#include "config/SensorConfiguration.h"
#include "platform/MessageCatalogue.h"
#include "ui/pages/CMassTablePage.h"
#include "ui/pages/CSetupPages.h"
#include "ui/pages/MassGrid.h"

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
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  const QString path = dir.filePath(name);
  if (!w.grab().save(path)) {
    std::fprintf(stderr, "page_shots: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

// Four watched masses, one of them without a dwell time, which is the current row.
bool MassTable(const QDir& dir) {
  ui::CSetupPages container;
  auto* page = Show<ui::CMassTablePage>(container, 7008, 141, 720, 440);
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
  ok = ServicePageShots(dir) && ok;
  return ok ? 0 : 1;
}
