// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application's pictures, drawn from the SVG files in resources/icons so that they stay crisp
// at every size and device pixel ratio and read on light and dark window colours. GUI thread.

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace ostrimo::ui {

// The picture of that name ("filament-on") at size logical pixels for the device pixel ratio; a
// null pixmap when there is no such picture.
QPixmap Picture(const QString& name, QSize size, qreal devicePixelRatio = 1.0);

// The picture as an icon with the sizes menus and toolbars ask for.
QIcon Icon(const QString& name);

}  // namespace ostrimo::ui
