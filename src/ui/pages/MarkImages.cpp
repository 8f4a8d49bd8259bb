// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/MarkImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ostrimo::ui {

namespace {

// Draws the 16 by 16 tab marks in code on transparent pixmaps and hands them out as one shared
// array of icons, indexed by image number.
QPixmap Blank() {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  return p;
}

QPixmap Tick() {
  QPixmap p = Blank();
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(220, 0, 0), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath path;
  path.moveTo(2.5, 8.5);
  path.lineTo(6.0, 12.5);
  path.lineTo(13.5, 3.0);
  g.drawPath(path);
  return p;
}

QPixmap Frown() {
  QPixmap p = Blank();
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(Qt::black, 1.0));
  g.setBrush(QColor(255, 220, 0));
  g.drawEllipse(QRectF(1.0, 1.0, 14.0, 14.0));
  g.setBrush(Qt::black);
  g.drawEllipse(QRectF(4.5, 4.5, 2.0, 2.5));
  g.drawEllipse(QRectF(9.5, 4.5, 2.0, 2.5));
  g.setBrush(Qt::NoBrush);
  g.setPen(QPen(Qt::black, 1.3, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock, so this
  // runs from 20 to 160 degrees over the top of the ellipse.
  g.drawArc(QRectF(4.5, 10.0, 7.0, 5.0), 20 * 16, 140 * 16);  // the corners of the mouth point down
  return p;
}

}  // namespace

const std::array<QIcon, 4>& MarkImages() {
  // Built on the first call, which must come after the application object exists because pixmaps
  // need it.
  static const std::array<QIcon, 4> images = {QIcon(Blank()), QIcon(Tick()), QIcon(Blank()),
                                              QIcon(Frown())};
  return images;
}

}  // namespace ostrimo::ui
