// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "&Mass Table" tab: up to 15 masses the instrument watches in the mass table and trend
// modes, edited in a grid, with the number of samples and the audio output switch. Each row
// carries its enabled and audio flags, mass, description, graph colour, dwell time and alarm and
// warning limits; the Status column shows which rows have a problem. GUI thread.

#include <QString>
#include <cstdint>
#include <vector>

#include "config/SensorConfiguration.h"
#include "ui/pages/CSetupPage.h"
#include "ui/pages/PageIds.h"

class QCheckBox;
class QPushButton;

namespace ostrimo::ui {

class CMassGrid;
class RangeEdit;
class ValidityLabel;

class CMassTablePage : public CSetupPage {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = page::kMassTable;
  static constexpr int kMaxRows = 15;

  explicit CMassTablePage(QWidget* parent = nullptr);

  void UpdatePage() override;
  std::uint32_t GetPageState() override;
  int ComputeValidity() override;
  void ShowValidity(int messageId) override;

  CMassGrid* Grid() const { return grid_; }
  int MassLimit() const { return massLimit_; }

  // The row buttons; Remove and Clear ask first.
  void OnAdd();
  void OnRemove();
  void OnClear();

 protected:
  bool OnInitDialog() override;
  void Gather(config::SensorConfiguration& out) override;
  // The rows last applied, for the instrument.
  void GatherApplied(config::SensorConfiguration& out) override;
  void OnBaselineTaken(BaselineReason reason) override;
  bool Scatter(const config::SensorConfiguration& in) override;
  void RequestEffect() override;
  bool OnMessage(platform::MessageEvent& m) override;

 private:
  // A row whose mass, description, dwell and limits are all blank; the checks and the gather
  // pass over it. The colour is left out: every new row has one.
  bool RowEmpty(int row) const;
  int CheckRow(int row) const;
  // Appends a row as Add makes it: not enabled, with the default colour of its position.
  int NewRow();
  void Renumber();
  void Highlight();
  void PaintStatus(int row, int result);
  void FitColumns();
  // Asks for a fresh validity and runs the update.
  void Recompute();
  void OnGridChange();
  void RebuildCache();
  // Rebuilds the kept rows when the grid, the samples or the audio switch changed since.
  void RefreshCache();

  RangeEdit* samples_ = nullptr;
  QCheckBox* audio_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  QPushButton* clear_ = nullptr;
  CMassGrid* grid_ = nullptr;
  ValidityLabel* pageValidity_ = nullptr;
  ValidityLabel* rowValidity_ = nullptr;

  int massLimit_ = 310;
  bool recompute_ = true;
  int cachedValidity_ = 0;
  bool inGridChange_ = false;

  // The rows as last gathered, and the page state they were gathered from.
  std::vector<config::MassTableRow> cachedRows_;
  int cachedSamples_ = 0;
  int cachedAudio_ = 0;
  bool dirty_ = true;
  std::uint32_t gatheredState_ = 0;
  // What the instrument gets: the block at the last initial update, apply or valid scatter.
  config::MassTableParameters applied_;
};

}  // namespace ostrimo::ui
