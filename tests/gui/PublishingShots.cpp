// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of publishing for the user guide, drawn offscreen: the MQTT Publishing dialog with
// example settings, and the status strip with the publishing picture and its tip.
// Usage: publishing_shots OUTPUT_DIRECTORY
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QToolTip>
#include <QVBoxLayout>
#include <cstdio>

#include "ShotFile.h"
#include "config/RegistrySettings.h"
#include "config/SensorConfiguration.h"
#include "publish/PublishSettings.h"
#include "ui/shell/PublishingDialog.h"
#include "ui/view/PublishIndicator.h"
#include "ui/view/StatusPanel.h"

using namespace ostrimo;

namespace {

constexpr const char* kProgram = "publishing_shots";

// The dialog reads its values from the settings store when it is built, so the example has to be
// saved and synced first. main() has pointed the user's INI settings at a temporary folder by
// then.
bool ShootDialog(const QDir& out) {
  publish::PublishSettings s;
  s.brokerUrl = "mqtts://broker.plant:8883";
  s.site = "hall2";
  s.user = "ostrimo";
  s.passwordFile = "/home/lab/.config/ostrimo/mqtt-password";
  s.caFile = "/etc/ssl/plant/plant-ca.pem";
  auto store = config::OpenSettingsStore();
  publish::SavePublishSettings(*store, s);
  store->sync();
  ui::PublishingDialog dialog;
  dialog.show();
  dialog.resize(dialog.sizeHint());
  return test::SaveShot(dialog, out, "publishing-dialog.png", kProgram);
}

// The strip, with the picture's tip drawn under it as the pointer shows it.
bool ShootStrip(const QDir& out) {
  // The panel reads c and shown through references held by its callbacks. Both are declared before
  // page, which owns the panel, and so outlive it.
  config::SensorConfiguration c;
  c.outputs.TotalPressureText = "1.234e-05 torr";
  c.outputs.PiraniPressureText = "3.20e-03 torr";
  ui::PublishShown shown;
  shown.broker = "mqtts://broker.plant:8883";
  shown.root = "ostrimo/v1/hall2/sn1234/";
  shown.status.link = publish::LinkState::Connected;
  shown.status.connects = 1;
  shown.status.spectraSent = 412;
  shown.status.eventsSent = 415;
  QWidget page;
  page.setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(&page);
  layout->setContentsMargins(0, 0, 0, 8);
  auto* panel = new ui::StatusPanel({[&c]() -> const config::SensorConfiguration& { return c; },
                                     [] { return ui::StatusPanel::StreamState::None; }},
                                    &page);
  panel->SetPublishingSource([&shown] { return std::optional<ui::PublishShown>(shown); });
  panel->FilamentDisplay(3, 288000u * 150);
  panel->DegasDisplay(36000u * 240);
  panel->SetFilamentSwitch(true);
  panel->SetConnectionState(instrument::ConnectionPhase::Connected,
                            "Connected to /dev/ttyUSB0, measuring");
  panel->SetCommActivity(2);
  panel->StatusRefreshed(c.outputs);
  layout->addWidget(panel);
  // The tip under the picture, as it shows below the pointer.
  auto* tipRow = new QHBoxLayout;
  // Starts with no width, because the place of the publishing picture is known only after the
  // first layout.
  auto* indent = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  tipRow->addSpacerItem(indent);
  auto* tip = new QLabel(ui::PublishTip(shown), &page);
  // A real tip is a window of its own and would not be part of the page, so a label in the tip's
  // colours takes its place.
  tip->setPalette(QToolTip::palette());
  tip->setAutoFillBackground(true);
  tip->setFrameStyle(QFrame::Box | QFrame::Plain);
  tip->setMargin(4);
  tipRow->addWidget(tip);
  tipRow->addStretch(1);
  layout->addLayout(tipRow);
  page.show();
  page.resize(panel->sizeHint().width(), page.sizeHint().height());
  // Lets the layout settle, so that mapTo() below gives the picture's final position.
  QCoreApplication::processEvents();
  // Moves the tip to 12 pixels right of the picture's left edge: a picture at x = 300 gives an
  // indent of 312.
  indent->changeSize(panel->PublishPicture()->mapTo(&page, QPoint(12, 0)).x(), 0,
                     QSizePolicy::Fixed, QSizePolicy::Minimum);
  // A spacer's new size takes effect only after its layout is invalidated.
  layout->invalidate();
  page.resize(panel->sizeHint().width(), page.sizeHint().height());
  return test::SaveShot(page, out, "status-strip-publishing.png", kProgram);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", kProgram);
    // The exit status is 2 for wrong usage, 1 when a picture could not be saved and 0 when both
    // were.
    return 2;
  }
  QTemporaryDir settings;
  // Must come before the first QSettings object, as setPath() does not affect existing ones. The
  // folder is removed when main() ends.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  const QDir out(QString::fromLocal8Bit(argv[1]));
  // Both pictures are taken even when the first cannot be written.
  const bool dialogShot = ShootDialog(out);
  const bool stripShot = ShootStrip(out);
  // The results are joined only here, because && between the two calls would skip the second after
  // a failure.
  const bool ok = dialogShot && stripShot;
  return ok ? 0 : 1;
}
