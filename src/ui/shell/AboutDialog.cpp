// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/AboutDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Version.h"
#include "ui/controls/ControlId.h"
#include "ui/shell/AboutIds.h"

namespace ostrimo::ui {

// Draws the program's picture in code and uses it for both the window icon and the About box, so
// no image file is needed. The shapes are given on a 32 by 32 grid that the painter scales to the
// pixel size asked for: at 64 pixels the factor is 2 and a pen of 1.6 covers 3.2 pixels. The
// dialog is a plain stack of labels over an OK button, with ids set on the parts that other code
// looks up.
QPixmap ProgramPicture(int size) {
  QPixmap p(size, size);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.scale(size / 32.0, size / 32.0);
  // A spectrum of peaks on a dark screen.
  g.setBrush(QColor(20, 40, 70));
  g.setPen(QPen(QColor(120, 150, 190), 1.2));
  g.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
  g.setPen(QPen(QColor(120, 255, 140), 1.6));
  QPainterPath path;
  path.moveTo(4, 26);
  // Each pair is the tip of a peak. As y grows downwards, the tallest is the one at x 19, with y
  // 6; all stand on the baseline at 26.
  const double peaks[][2] = {{7, 20}, {11, 10}, {15, 23}, {19, 6}, {23, 18}, {27, 14}};
  double x = 4;
  for (const auto& peak : peaks) {
    path.lineTo(peak[0] - 1.5, 26);
    path.lineTo(peak[0], peak[1]);
    path.lineTo(peak[0] + 1.5, 26);
    x = peak[0] + 1.5;
  }
  path.lineTo(x + 1, 26);
  g.drawPath(path);
  return p;
}

QIcon ProgramIcon() {
  QIcon icon;
  // Drawn anew at each size, so the small icons are not shrunk copies of a large one.
  for (int size : {16, 24, 32, 48, 64, 128}) icon.addPixmap(ProgramPicture(size));
  return icon;
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  ui::SetId(this, kIdAboutDialog);
  setWindowTitle("About Ostrimo");
  auto* picture = new QLabel(this);
  ui::SetId(picture, kIdAboutPicture);
  picture->setPixmap(ProgramPicture(64));
  auto* name = new QLabel("Ostrimo", this);
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  auto* version = new QLabel(QString("Version %1").arg(platform::kProgramVersion), this);
  auto* text = new QVBoxLayout;
  text->addWidget(name);
  text->addWidget(version);
  text->addWidget(new QLabel("Residual gas analyser control", this));
  auto* top = new QHBoxLayout;
  top->addWidget(picture);
  top->addLayout(text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  ui::SetId(buttons->button(QDialogButtonBox::Ok), kIdAboutOk);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);
}

}  // namespace ostrimo::ui
