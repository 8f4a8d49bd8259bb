// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/CPlotParamsPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include "config/ColorList.h"
#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "ui/controls/Combos.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/SensorFrame.h"
#include "ui/controls/ValidityLabel.h"
#include "ui/pages/PageState.h"
#include "ui/pages/PageStrings.h"

namespace ostrimo::ui {

using namespace platform;

namespace {

// Background, line, scan position, Pirani and total pressure colours: ids, captions and the
// colour a combo without a selection stands for.
enum { kBackground, kLine, kScan, kPirani, kTotal };
// This and the two arrays below are indexed by the enum above, as is colours_, so all of them must
// keep the same order.
constexpr int kColourIds[5] = {1152, 1153, 1156, 1157, 1158};
constexpr const char* kColourTexts[5] = {"Plot &Background Color", "Plot &Line Color",
                                         "Scan &Position Color", "Pirani Pressure Color",
                                         "Total Pressure Color"};
// The line and background defaults differ, so two combos without a selection still pass
// ComputeValidity.
constexpr std::uint32_t kDefaults[5] = {config::Rgb(0, 0, 0), config::Rgb(255, 255, 255),
                                        config::Rgb(0, 0, 192), config::Rgb(255, 0, 0),
                                        config::Rgb(0, 0, 255)};
constexpr int kLogYId = 1188, kLogYDisableId = 1199;
constexpr int kPressureLogYId = 1238, kPressureLogYDisableId = 1239;
constexpr int kScrollsId = 1154, kScalesId = 1155;
constexpr int kPictureId = 1182;

// Converts a 0x00BBGGRR value, with red in the lowest byte, to Qt's order, with red in the highest
// colour byte. 0x00C00000 gives red 0, green 0 and blue 192.
QRgb ToRgb(std::uint32_t value) {
  return qRgb(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
              static_cast<int>((value >> 16) & 0xFF));
}

// The index test keeps a combo without a selection from yielding leftover text; the empty name is
// what the stored block uses for that case.
std::string NameOf(const CColor* combo) {
  return combo->currentIndex() < 0 ? std::string() : combo->currentText().toStdString();
}

// Auto-default is switched off so that pressing Enter in a surrounding dialog does not trigger the
// button.
QPushButton* Button(QWidget* parent, int id, const char* text) {
  auto* b = new QPushButton(text, parent);
  SetId(b, id);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// Draws with pure black, white and blue because RecolourPlotPreview finds its pixels by exact
// colour. The painter's antialiasing is left off, as blended edge pixels would match none of the
// three.
QImage PlotPreviewArtwork() {
  QImage image(160, 96, QImage::Format_RGB32);
  image.fill(qRgb(128, 128, 128));
  QPainter p(&image);
  p.fillRect(4, 4, 152, 88, Qt::black);
  p.setPen(Qt::white);
  p.drawLine(12, 84, 150, 84);  // axes
  p.drawLine(12, 84, 12, 10);
  // Each pair is the x position and the top y of a peak on the baseline y = 84. {60, 22} is drawn
  // from (57, 84) up to (60, 22) and down to (63, 84).
  const int peaks[][2] = {{24, 40}, {44, 70}, {60, 22}, {78, 60}, {100, 30}, {126, 52}, {140, 74}};
  for (const auto& [x, top] : peaks) {
    p.drawLine(x - 3, 84, x, top);
    p.drawLine(x, top, x + 3, 84);
  }
  p.setPen(QColor(0, 0, 255));
  // Drawn last so that it lies over the peaks, and ended at y = 83 so that it leaves the white
  // axis at y = 84 unbroken.
  p.drawLine(90, 10, 90, 83);  // scan position
  return image;
}

QImage RecolourPlotPreview(const QImage& artwork, std::uint32_t background, std::uint32_t scan,
                           std::uint32_t line) {
  // The 32-bit format makes each scan line an array of QRgb, as the cast below needs. Writing
  // through scanLine detaches the copy, so the caller's artwork is unchanged.
  QImage out = artwork.convertToFormat(QImage::Format_RGB32);
  const QRgb black = qRgb(0, 0, 0), blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
  const QRgb bg = ToRgb(background), sc = ToRgb(scan), ln = ToRgb(line);
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      // Forces the alpha byte to 0xFF, since qRgb builds the three comparison colours with full
      // alpha.
      const QRgb p = row[x] | 0xFF000000u;
      // All tests use the original pixel p, so a replaced pixel is not matched again. With a white
      // background and a red line, black turns white and stays white, and only pixels that were
      // white turn red.
      if (p == black)
        row[x] = bg;
      else if (p == blue)
        row[x] = sc;
      else if (p == white)
        row[x] = ln;
    }
  }
  return out;
}

CPlotParamsPage::CPlotParamsPage(QWidget* parent) : CScrollableSetupPage(parent) {}

// Creates the controls, then binds them to the configuration. The preview starts with the plain
// artwork and is not recoloured until a configuration has been scattered.
bool CPlotParamsPage::OnInitDialog() {
  QWidget* c = Content();
  auto* layout = new QGridLayout(c);
  auto colourRow = [&](QGridLayout* grid, int index, int row) {
    colours_[index] = new CColor(grid->parentWidget());
    SetId(colours_[index], kColourIds[index]);
    colours_[index]->FillColors(kDefaults[index]);
    auto* caption = new QLabel(kColourTexts[index], grid->parentWidget());
    caption->setBuddy(colours_[index]);
    grid->addWidget(caption, row, 0);
    grid->addWidget(colours_[index], row, 1, 1, 2);
    // Connected after the list is filled, so that a selection made while filling does not call
    // UpdatePage while later controls are still null.
    connect(colours_[index], &QComboBox::currentIndexChanged, this, [this] { UpdatePage(); });
  };
  // The first three enum values serve as both the colour index and the grid row, 0 to 2.
  for (int i : {kBackground, kLine, kScan}) colourRow(layout, i, i);
  logY_ = new QCheckBox("Enable Logarithmic &Y Axis", c);
  SetId(logY_, kLogYId);
  auto* logYDisable = Button(c, kLogYDisableId, "&Disable");
  layout->addWidget(logY_, 3, 0, 1, 2);
  layout->addWidget(logYDisable, 3, 2);

  auto* pressure = new QGroupBox("Pressure Info Graph Settings", c);
  auto* pressureGrid = new QGridLayout(pressure);
  colourRow(pressureGrid, kPirani, 0);
  colourRow(pressureGrid, kTotal, 1);
  pressureLogY_ = new QCheckBox("Enable Logarithmic Y Axis", pressure);
  SetId(pressureLogY_, kPressureLogYId);
  // Set before the click handler is connected; the handler reacts to clicked, which setChecked
  // does not emit.
  pressureLogY_->setChecked(true);
  auto* pressureDisable = Button(pressure, kPressureLogYDisableId, "&Disable");
  pressureGrid->addWidget(pressureLogY_, 2, 0, 1, 2);
  pressureGrid->addWidget(pressureDisable, 2, 2);
  layout->addWidget(pressure, 4, 0, 1, 3);

  // The mouse wheel choice is kept in the file but not offered.
  auto* wheel = new QGroupBox("Mouse Wheel", c);
  auto* wheelLayout = new QVBoxLayout(wheel);
  scrolls_ = new QRadioButton("Scrolls &Horizontally", wheel);
  SetId(scrolls_, kScrollsId);
  scales_ = new QRadioButton("&Scales vertically", wheel);
  SetId(scales_, kScalesId);
  wheelLayout->addWidget(scrolls_);
  wheelLayout->addWidget(scales_);
  auto* wheelGroup = new QButtonGroup(this);
  wheelGroup->addButton(scrolls_);
  wheelGroup->addButton(scales_);
  // Hidden and not added to the layout, but the radio buttons must exist: BindFields reads and
  // writes them, which is how the stored wheel choice survives a scatter and gather.
  wheel->hide();

  picture_ = new QLabel(c);
  SetId(picture_, kPictureId);
  preview_ = PlotPreviewArtwork();
  picture_->setPixmap(QPixmap::fromImage(preview_));
  layout->addWidget(picture_, 5, 0, 1, 3, Qt::AlignLeft);
  validity_ = new ValidityLabel(c);
  SetId(validity_, kValidityLineId);
  auto policy = validity_->sizePolicy();
  // Keeps the line's space while it is hidden, so the page does not shift when a message comes or
  // goes.
  policy.setRetainSizeWhenHidden(true);
  validity_->setSizePolicy(policy);
  validity_->setText(" ");
  layout->addWidget(validity_, 6, 0, 1, 3);
  layout->setColumnStretch(1, 1);

  // A click on the spectrum's box leaves it checked; only "&Disable" clears it.
  connect(logY_, &QCheckBox::clicked, this, [this] {
    // By the time clicked arrives the box has already toggled, so a click on a checked box is
    // undone here. setChecked does not emit clicked, hence no recursion.
    logY_->setChecked(true);
    UpdatePage();
  });
  connect(logYDisable, &QPushButton::clicked, this, [this] {
    logY_->setChecked(false);
    UpdatePage();
  });
  // Unlike the spectrum's box, this one can be switched both ways by clicking; its button only
  // offers a second way to clear it.
  connect(pressureLogY_, &QCheckBox::clicked, this, [this] { UpdatePage(); });
  // Must follow the creation of all bound controls, because the bindings copy the widget pointers
  // as they are now.
  BindFields();
  connect(pressureDisable, &QPushButton::clicked, this, [this] {
    pressureLogY_->setChecked(false);
    UpdatePage();
  });
  return true;
}

// Falls back to the default colour without a selection, so the preview and the validity check have
// a colour for each index.
std::uint32_t CPlotParamsPage::ValueOf(int index) const {
  const CColor* combo = colours_[index];
  return combo->currentIndex() < 0 ? kDefaults[index]
                                   : static_cast<std::uint32_t>(combo->currentData().toInt());
}

void CPlotParamsPage::UpdatePage() {
  if (previewAllowed_) {
    // Recolours fresh artwork each time and not preview_. Once black has become another colour,
    // the background could no longer be found by its original value.
    preview_ = RecolourPlotPreview(PlotPreviewArtwork(), ValueOf(kBackground), ValueOf(kScan),
                                   ValueOf(kLine));
    picture_->setPixmap(QPixmap::fromImage(preview_));
  }
  UpdateStandard();
}

std::uint32_t CPlotParamsPage::GetPageState() {
  return fields_.State();
}

int CPlotParamsPage::ComputeValidity() {
  // Compares colour values, not names, and returns a message id or 0 for valid. Black for both
  // line and background gives kIdSameColours, since the trace would be invisible.
  return ValueOf(kLine) == ValueOf(kBackground) ? kIdSameColours : 0;
}

void CPlotParamsPage::ShowValidity(int messageId) {
  // An id of 0 passes an empty message.
  validity_->SetMessage(messageId ? QString::fromUtf8(StringOrEmpty(messageId)) : QString());
}

void CPlotParamsPage::Gather(config::SensorConfiguration& out) {
  // Marks the block as filled in; Scatter refuses a configuration without this mark.
  out.plotParameters.Present = 1;
  fields_.Gather(out);
}

void CPlotParamsPage::OnBaselineTaken(BaselineReason reason) {
  // A loaded configuration with equal line and background colours does not become the applied
  // state, so applied_ keeps its earlier values. For other reasons the controls are gathered
  // without this check.
  if (reason == BaselineReason::Scatter && ComputeValidity() != 0) return;
  Gather(applied_);
}

// Copies the bound fields from applied_ and not from the controls, so edits made since the last
// baseline are left out.
void CPlotParamsPage::GatherApplied(config::SensorConfiguration& out) {
  out.plotParameters.Present = 1;
  fields_.CopyFields(applied_, out);
}

bool CPlotParamsPage::Scatter(const config::SensorConfiguration& in) {
  // Without the block the controls stay as they are, and false tells the caller that nothing was
  // taken over.
  if (!in.plotParameters.Present) return false;
  fields_.Scatter(in);
  // Set after the fields are loaded. During the first scatter each combo change calls UpdatePage,
  // and the flag keeps the preview from being redrawn with a half-loaded set of colours.
  previewAllowed_ = true;
  return true;
}

// In the order the page state takes them: the spectrum's colours, the wheel's radios, both
// logarithmic axes, the pressure graph's colours.
void CPlotParamsPage::BindFields() {
  using P = config::PlotParameters;
  constexpr auto block = &config::SensorConfiguration::plotParameters;
  std::string P::*const names[5] = {&P::BkColor, &P::LineColor, &P::ScanColor, &P::PiraniColor,
                                    &P::TotalColor};
  // A colour is stored by its name ("" without a selection); a name the list lacks selects the
  // colour the combo stands for without one.
  auto colour = [&](int i) {
    // The lambdas are kept in fields_ after this function returns, so they capture the combo
    // pointer and the fallback by value.
    CColor* combo = colours_[i];
    const int fallback = static_cast<int>(kDefaults[i]);
    return BoundField<P, std::string>(
        block, names[i], [combo] { return NameOf(combo); },
        [combo, fallback](const std::string& name) {
          int index = combo->findText(QString::fromStdString(name),
                                      Qt::MatchExactly | Qt::MatchCaseSensitive);
          // The fallback is looked up by its colour value, which is the item data, so it does not
          // depend on how the list names that colour.
          if (name.empty() || index < 0) index = combo->findData(fallback);
          combo->setCurrentIndex(index);
        },
        [combo](PageState& s) { s.AbsorbInt(combo->currentIndex()); });
  };
  for (int i : {kBackground, kLine, kScan}) fields_.Add(colour(i));
  QRadioButton* scrolls = scrolls_;
  QRadioButton* scales = scales_;
  // Enters the page state only. The wheel choice is stored once, through the other radio button
  // below.
  fields_.Add(StateOnly([scrolls](PageState& s) { s.AbsorbCheck(scrolls->isChecked()); }));
  fields_.Add(BoundField<P, int>(
      block, &P::MouseWheel, [scales] { return scales->isChecked() ? 1 : 0; },
      [scrolls, scales](const int& v) {
        // Only 1 means scaling; any other stored number selects scrolling and is gathered back as
        // 0. The checked button of an exclusive group ignores setChecked(false), so a switch
        // happens when the other button is checked, and both calls are needed.
        scales->setChecked(v == 1);
        scrolls->setChecked(v != 1);
      },
      [scales](PageState& s) { s.AbsorbCheck(scales->isChecked()); }));
  fields_.Add(CheckField(logY_, block, &P::LogYAxis));
  fields_.Add(CheckField(pressureLogY_, block, &P::PressureLogYAxis));
  // Added last to keep the order that the page state takes the fields in; moving a field changes
  // the state value.
  for (int i : {kPirani, kTotal}) fields_.Add(colour(i));
}

void CPlotParamsPage::RequestEffect() {
  // Does nothing while the page has no sensor hub above it.
  if (SensorHub* hub = SensorHubOf(this)) hub->PlotChanged();
}

}  // namespace ostrimo::ui
