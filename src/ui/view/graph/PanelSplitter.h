// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The splitter between the main graph and the pressure panel. Its handle is the strip just
// above the panel's top edge: the sizing cursor shows over it, a drag moves the edge, and a thin
// separator line is drawn across it, inset from both sides. GUI thread.

#include <QRect>
#include <QSplitter>

namespace ostrimo::ui::graph {

class PanelSplitter : public QSplitter {
  Q_OBJECT
 public:
  static constexpr int kHandleHeight = 4;  // the sizing strip above the panel
  static constexpr int kLineInset = 20;    // the separator line leaves this much at each side
  static constexpr int kLineAbovePanel = 3;

  explicit PanelSplitter(QWidget* parent = nullptr);

  // Where the separator line is drawn, in the splitter's coordinates (empty before the panel
  // has its place).
  QRect SeparatorLine() const;

 protected:
  QSplitterHandle* createHandle() override;
};

}  // namespace ostrimo::ui::graph
