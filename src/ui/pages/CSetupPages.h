// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The setup container of a sensor window: a tab view of setup pages that routes the pages'
// messages to one another and shows each page's mark on its tab. GUI thread.

#include <vector>

#include "ui/pages/CTabView.h"

namespace ostrimo::instrument {
class ConfigurationModel;
}

namespace ostrimo::ui {

class CSetupPages : public CTabView {
  Q_OBJECT
 public:
  explicit CSetupPages(QWidget* parent = nullptr);

  // The mark image shown on a tab (1 tick, 2 empty, 3 frown), or -1 when it has none yet.
  int TabImage(int index) const;

  // The configuration the sensor runs: its pages commit to it on Apply (none: they keep their
  // values to themselves).
  void SetModel(instrument::ConfigurationModel* model) { model_ = model; }
  instrument::ConfigurationModel* Model() const { return model_; }

 protected:
  int OnPageAdded(int index, int userValue) override;
  void OnPageSelected(int index, int userValue) override;
  void OnPageDeselecting(int index, int userValue) override;
  bool event(QEvent* e) override;

 private:
  void SetMark(const QObject* page, int mark);

  std::vector<int> images_;
  instrument::ConfigurationModel* model_ = nullptr;
};

}  // namespace ostrimo::ui
