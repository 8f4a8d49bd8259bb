// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The setup container of a sensor window: a tab view of setup pages that routes the pages'
// messages to one another and shows each page's mark on its tab. GUI thread.

#include <vector>

#include "ui/pages/CTabView.h"

namespace ostrimo::ui {

class CSetupPages : public CTabView {
  Q_OBJECT
 public:
  explicit CSetupPages(QWidget* parent = nullptr);

  // The mark image shown on a tab (1 tick, 2 empty, 3 frown), or -1 when it has none yet.
  int TabImage(int index) const;

 protected:
  int OnPageAdded(int index, int userValue) override;
  void OnPageSelected(int index, int userValue) override;
  void OnPageDeselecting(int index, int userValue) override;
  bool event(QEvent* e) override;

 private:
  void SetMark(const QObject* page, int mark);

  std::vector<int> images_;
};

}  // namespace ostrimo::ui
