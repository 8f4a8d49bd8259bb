// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/graph/ImageSizeDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSettings>
#include <QSpinBox>

#include "config/RegistrySettings.h"

namespace ostrimo::ui::graph {

namespace {

// Kept in the settings store: "1920x1080", "1280x720", "screen" or "custom 800x600".
const char* const kSizeKey = "Graph/Export Image Size";
// Both ParseSize and the spin box ranges use this limit, so a stored custom size that parses also
// fits the boxes unchanged.
constexpr int kMaxSide = 10000;

// Takes exactly two whole numbers from 1 to kMaxSide around a lower-case x. "800x600" gives 800 by
// 600; "800x", "0x600" and "1x2x3" give a default QSize, whose isValid() is false, and the
// constructor tests for that.
QSize ParseSize(const QString& text) {
  const auto parts = text.split('x');
  if (parts.size() != 2) return {};
  bool w = false, h = false;
  const QSize size(parts[0].toInt(&w), parts[1].toInt(&h));
  if (!w || !h || size.width() < 1 || size.height() < 1 || size.width() > kMaxSide ||
      size.height() > kMaxSide)
    return {};
  return size;
}

}  // namespace

ImageSizeDialog::ImageSizeDialog(QSize onScreen, QWidget* parent)
    : QDialog(parent),
      onScreen_(onScreen),
      presets_(new QComboBox(this)),
      width_(new QSpinBox(this)),
      height_(new QSpinBox(this)) {
  setWindowTitle(tr("Image Size"));
  // The rows go in in the order of the Choice values, because Choose and Chosen use the row index
  // as the choice.
  presets_->addItem(tr("1920 \u00d7 1080"));
  presets_->addItem(tr("1280 \u00d7 720"));
  presets_->addItem(
      tr("On-screen size (%1 \u00d7 %2)").arg(onScreen.width()).arg(onScreen.height()));
  presets_->addItem(tr("Custom"));
  for (QSpinBox* s : {width_, height_}) {
    s->setRange(1, kMaxSide);
    s->setSuffix(tr(" px"));
  }
  auto* form = new QFormLayout(this);
  form->addRow(tr("&Size:"), presets_);
  form->addRow(tr("&Width:"), width_);
  form->addRow(tr("&Height:"), height_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &ImageSizeDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ImageSizeDialog::reject);
  connect(presets_, &QComboBox::currentIndexChanged, this, &ImageSizeDialog::Follow);

  const QString last = config::OpenSettingsStore()->value(kSizeKey).toString();
  SetCustom(onScreen);
  if (last == "1280x720") {
    Choose(kHd);
  } else if (last == "screen") {
    Choose(kOnScreen);
  } else if (last.startsWith("custom ") && ParseSize(last.mid(7)).isValid()) {
    // "custom " is seven characters long, so mid(7) leaves "800x600" of "custom 800x600".
    SetCustom(ParseSize(last.mid(7)));
    Choose(kCustom);
  } else {
    Choose(kFullHd);
  }
  // Row 0 is current since the first addItem, so choosing kFullHd emits no change signal; without
  // this call the boxes would stay enabled and show the wrong size.
  Follow();
}

void ImageSizeDialog::Choose(int choice) {
  presets_->setCurrentIndex(choice);
}

int ImageSizeDialog::Chosen() const {
  return presets_->currentIndex();
}

void ImageSizeDialog::SetCustom(QSize size) {
  width_->setValue(size.width());
  height_->setValue(size.height());
}

// The boxes show the preset's size and take typing only for a custom one.
void ImageSizeDialog::Follow() {
  const int choice = Chosen();
  const bool custom = choice == kCustom;
  width_->setEnabled(custom);
  height_->setEnabled(custom);
  // For a preset, Size() does not read the boxes, so filling them from it cannot feed back.
  if (!custom) SetCustom(Size());
}

QSize ImageSizeDialog::Size() const {
  switch (Chosen()) {
    case kFullHd:
      return {1920, 1080};
    case kHd:
      return {1280, 720};
    case kOnScreen:
      return onScreen_;
    default:
      return {width_->value(), height_->value()};
  }
}

// Writes the texts the constructor compares against. "1920x1080" has no branch there and comes
// back through the final else, like a missing or unreadable value.
void ImageSizeDialog::Remember() const {
  QString value;
  switch (Chosen()) {
    case kFullHd:
      value = "1920x1080";
      break;
    case kHd:
      value = "1280x720";
      break;
    case kOnScreen:
      value = "screen";
      break;
    default:
      value = QStringLiteral("custom %1x%2").arg(width_->value()).arg(height_->value());
  }
  config::OpenSettingsStore()->setValue(kSizeKey, value);
}

// Stores before closing. Cancel goes through reject, so the earlier choice stays in the store.
void ImageSizeDialog::accept() {
  Remember();
  QDialog::accept();
}

std::optional<QSize> AskImageSize(QWidget* parent, QSize onScreen) {
  ImageSizeDialog dialog(onScreen, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Size();
}

// Expects the suffix without its dot: "PNG" matches, ".png" does not.
bool IsRasterSuffix(const QString& suffix) {
  const QString s = suffix.toLower();
  return s == "png" || s == "jpg" || s == "jpeg" || s == "bmp";
}

}  // namespace ostrimo::ui::graph
