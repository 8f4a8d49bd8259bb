// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "&Plot" tab: the colours of the spectrum graph and of the pressure graph and their
// logarithmic axes, with a small picture of a graph drawn in the chosen colours. GUI thread.

#include <QImage>

#include "config/SensorConfiguration.h"
#include "ui/pages/CScrollableSetupPage.h"
#include "ui/pages/PageFields.h"
#include "ui/pages/PageIds.h"

class QCheckBox;
class QLabel;
class QRadioButton;

namespace ostrimo::ui {

class CColor;
class ValidityLabel;

// The preview artwork: a black graph area with white axes and peaks and a blue scan position
// line, on a grey frame that keeps its colour.
QImage PlotPreviewArtwork();
// The artwork with black, blue (0, 0, 255) and white pixels replaced by the three colours
// (0x00BBGGRR values); other pixels stay.
QImage RecolourPlotPreview(const QImage& artwork, std::uint32_t background, std::uint32_t scan,
                           std::uint32_t line);

class CPlotParamsPage : public CScrollableSetupPage {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = page::kPlot;

  explicit CPlotParamsPage(QWidget* parent = nullptr);

  void UpdatePage() override;
  std::uint32_t GetPageState() override;
  int ComputeValidity() override;
  void ShowValidity(int messageId) override;
  // The picture the preview shows now.
  QImage Preview() const { return preview_; }

 protected:
  bool OnInitDialog() override;
  void Gather(config::SensorConfiguration& out) override;
  void GatherApplied(config::SensorConfiguration& out) override;
  void OnBaselineTaken(BaselineReason reason) override;
  bool Scatter(const config::SensorConfiguration& in) override;
  void RequestEffect() override;

 private:
  void BindFields();
  // The selected colour value of a combo, or its default without a selection.
  std::uint32_t ValueOf(int index) const;

  CColor* colours_[5] = {};
  QCheckBox* logY_ = nullptr;
  QCheckBox* pressureLogY_ = nullptr;
  QRadioButton* scrolls_ = nullptr;
  QRadioButton* scales_ = nullptr;
  QLabel* picture_ = nullptr;
  ValidityLabel* validity_ = nullptr;
  QImage preview_;
  bool previewAllowed_ = false;
  PageFields fields_;
  config::SensorConfiguration applied_;
};

}  // namespace ostrimo::ui
