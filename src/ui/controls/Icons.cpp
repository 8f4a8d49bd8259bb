// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/Icons.h"

#include <QPainter>
#include <QSvgRenderer>

// The resources live in this static library; they are registered before the first use.
static void InitIconResources() {
  // Q_INIT_RESOURCE must not be used inside a namespace, hence this function at file scope.
  Q_INIT_RESOURCE(icons);
}

namespace ostrimo::ui {

QPixmap Picture(const QString& name, QSize size, qreal devicePixelRatio) {
  static const bool registered = (InitIconResources(), true);
  (void)registered;
  QSvgRenderer svg(QStringLiteral(":/icons/%1.svg").arg(name));
  if (!svg.isValid() || size.isEmpty()) return {};
  // Sized in device pixels: 16 by 16 at ratio 2 gives 32 by 32.
  QPixmap picture(size * devicePixelRatio);
  picture.fill(Qt::transparent);
  {
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
  }
  // Set once the painter has ended, so that it drew in plain device pixels.
  picture.setDevicePixelRatio(devicePixelRatio);
  return picture;
}

QIcon Icon(const QString& name) {
  QIcon icon;
  for (int side : {16, 20, 24, 32, 48, 64}) {
    const QPixmap p = Picture(name, QSize(side, side));
    // An unknown name gives only null pixmaps and so a null icon.
    if (!p.isNull()) icon.addPixmap(p);
  }
  return icon;
}

}  // namespace ostrimo::ui
