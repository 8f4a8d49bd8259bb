// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/view/CPelcorView.h"

#include <QBoxLayout>
#include <QFrame>
#include <QPushButton>
#include <algorithm>

#include "instrument/CPelcorDoc.h"
#include "platform/MessageCatalogue.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/SensorFrame.h"
#include "ui/pages/CLogPage.h"
#include "ui/pages/CSetupPages.h"
#include "ui/view/SensorPrinting.h"
#include "ui/view/TipRelay.h"
#include "ui/view/graph/PressurePanel.h"
#include "ui/view/graph/SensorGraphs.h"
#include "ui/view/graph/SensorViewIds.h"

namespace ostrimo::ui {

using namespace platform;

namespace {
constexpr int kMinimumSetupWidth = 240;
constexpr int kGraphRoom = 300;  // the setup container leaves this much to its left
constexpr int kLayoutMargin = 4;

// The setup container in the layout, at the width the view chose for it. The container itself
// keeps no size limits, so that dragging its left edge can resize it; the view then takes the
// new width as the one the user chose.
class SetupItem : public QWidgetItem {
 public:
  SetupItem(QWidget* container, const int& width) : QWidgetItem(container), width_(width) {}
  QSize sizeHint() const override { return Sized(QWidgetItem::sizeHint()); }
  QSize minimumSize() const override { return Sized(QWidgetItem::minimumSize()); }
  QSize maximumSize() const override { return Sized(QWidgetItem::maximumSize()); }
  Qt::Orientations expandingDirections() const override { return Qt::Vertical; }

 private:
  // A hidden container takes no room.
  QSize Sized(QSize size) const { return isEmpty() ? QSize(0, 0) : QSize(width_, size.height()); }
  const int& width_;
};
}  // namespace

CPelcorView::CPelcorView(std::unique_ptr<instrument::CPelcorDoc> doc, data::SoundPlayer* sound,
                         ViewOptions options, QWidget* parent)
    : QWidget(parent),
      pages_(new CSetupPages(this)),
      apply_(new QPushButton("&Apply", this)),
      graphArea_(new QFrame(this)),
      status_(new StatusPanel(
          {[this]() -> const config::SensorConfiguration& { return Document().configuration; },
           [this] { return controller_->StreamState(); }},
          this)),
      graphs_(new graph::SensorGraphs(
          [this]() -> const config::SensorConfiguration& { return Document().configuration; },
          graphArea_)),
      columnTips_(new TipRelay(this)) {
  SetId(this, kIdSensorView);
  SetId(apply_, kIdApplyButton);
  SetId(graphArea_, kIdGraphArea);
  apply_->setEnabled(false);
  apply_->setAutoDefault(false);
  graphArea_->setFrameShape(QFrame::StyledPanel);
  graphArea_->setAutoFillBackground(true);
  QPalette dark = graphArea_->palette();
  dark.setColor(QPalette::Window, Qt::black);
  dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
  graphArea_->setPalette(dark);
  auto* graphLayout = new QVBoxLayout(graphArea_);
  graphLayout->setContentsMargins(2, 2, 2, 2);
  graphLayout->addWidget(graphs_, 1);
  pages_->hide();
  apply_->hide();
  BuildLayout();
  AttachColumnTips();
  controller_ = std::make_unique<SensorWindowController>(*this, std::move(doc), sound, options);
  // The view fills its own background, so the strips' frequent updates are painted from here
  // and do not repaint the sub-window's frame and title bar beneath them.
  setAutoFillBackground(true);
}

CPelcorView::~CPelcorView() {
  // The session's threads end while this view and its widgets still take their reports.
  controller_.reset();
}

// The strip across the top, taking the rows its width needs; below it the graph area and, while
// shown, the setup container reaching to the right edge with Apply under it.
void CPelcorView::BuildLayout() {
  const int m = kLayoutMargin;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(m);
  // The view is never held at the layout's minimum: the window decides its size, and its usable
  // size is minimumSizeHint's.
  column->setSizeConstraint(QLayout::SetNoConstraint);
  column->addWidget(status_, 0);
  row_ = new QHBoxLayout;
  row_->addWidget(graphArea_, 1);
  auto* setup = new QVBoxLayout;
  setup->setContentsMargins(0, 0, 0, 0);
  setup->setSpacing(m);
  setup->addItem(new SetupItem(pages_, fittedWidth_));
  applyRow_ = new QHBoxLayout;
  applyRow_->addStretch(1);
  applyRow_->addWidget(apply_);
  setup->addLayout(applyRow_);
  row_->addLayout(setup, 0);
  column->addLayout(row_, 1);
  PlaceSetup(false);
}

// A layout keeps the room of its margins and spacing even where all it holds is hidden, so the
// setup column has them only while it shows.
void CPelcorView::PlaceSetup(bool shown) {
  const int m = kLayoutMargin;
  row_->setContentsMargins(m, 0, shown ? 0 : m, m);
  row_->setSpacing(shown ? m : 0);
  applyRow_->setContentsMargins(0, 0, shown ? m : 0, 0);
}

void CPelcorView::AddSidePanel(QWidget* panel) {
  // After the graph area, before the setup column.
  row_->insertWidget(row_->indexOf(graphArea_) + 1, panel, 0);
}

CLogPage* CPelcorView::LogPage() const {
  for (int i = 0; i < pages_->PageCount(); ++i) {
    if (pages_->UserValue(i) == CLogPage::kTemplateId)
      return qobject_cast<CLogPage*>(pages_->PageAt(i));
  }
  return nullptr;
}

long CPelcorView::Sweeps() const {
  return status_->Sweeps();
}

QWidget* CPelcorView::Frame() const {
  return SensorFrameOf(parent());
}

bool CPelcorView::OnInitialUpdate(const std::string& file) {
  if (!controller_->Start(file)) return false;
  FitSetupWidth();
  return true;
}

bool CPelcorView::Print(QPrinter& printer) {
  return controller_->Printing().Print(printer);
}

bool CPelcorView::ExportGraphTo(const QString& path, int width, int height, std::string* error) {
  return controller_->Printing().ExportGraphTo(path, width, height, error);
}

QPrintPreviewDialog* CPelcorView::Preview() const {
  return controller_->Printing().Preview();
}

void CPelcorView::ShowSetup(bool shown) {
  const bool changed = shown != setupShown_;
  setupShown_ = shown;
  if (changed) FollowSetup(shown);
  PlaceSetup(shown);
  FitSetupWidth();
  pages_->setVisible(shown);
  apply_->setVisible(shown);
  layout()->activate();                     // the container has its place before it shows
  if (shown) controller_->OnIdleRequest();  // the Apply button shows the pages' state at once
  controller_->StateChanged();              // the setup command names what it will do
}

void CPelcorView::FollowSetup(bool shown) {
  QWidget* frame = Frame();
  if (!frame) return;
  if (shown) {
    preSetupState_ = frame->windowState() & ~Qt::WindowActive;
    frame->showMaximized();
    return;
  }
  if (!preSetupState_) return;
  const Qt::WindowStates before = *preSetupState_;
  preSetupState_.reset();
  if (before & Qt::WindowMaximized)
    frame->showMaximized();
  else if (before & Qt::WindowMinimized)
    frame->showMinimized();
  else
    frame->showNormal();
}

bool CPelcorView::ReplacePreSetupState(Qt::WindowStates state) {
  if (!preSetupState_) return false;
  preSetupState_ = state & ~Qt::WindowActive;
  return true;
}

void CPelcorView::FitSetupWidth() {
  const int fitted = std::max(std::min(setupWidth_, width() - kGraphRoom), kMinimumSetupWidth);
  if (fitted == fittedWidth_) return;
  fittedWidth_ = fitted;
  row_->invalidate();
}

void CPelcorView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  FitSetupWidth();
  layout()->activate();
}

QSize CPelcorView::minimumSizeHint() const {
  const int wanted = status_->heightForWidth(kUsableWidth);
  const int strip = wanted > 0 ? wanted : status_->sizeHint().height();
  return {kUsableWidth, strip + kLayoutMargin * 2 + graphArea_->minimumSizeHint().height()};
}

// The pictures in the pressure panel's column explain the two pressures and the energy warning.
void CPelcorView::AttachColumnTips() {
  using Kind = TipRelay::Kind;
  const QWidget* column = graphs_->Pressure()->InfoColumn();
  columnTips_->Attach(FindById(column, kIdPiraniInfoPicture), 329, Kind::Information);
  columnTips_->Attach(FindById(column, kIdTotalInfoPicture), 330, Kind::Information);
  columnTips_->Attach(FindById(column, kIdEnergyWarning), 336, Kind::Warning);
}

bool CPelcorView::event(QEvent* e) {
  if (e->type() < QEvent::User) return QWidget::event(e);
  auto* m = dynamic_cast<MessageEvent*>(e);
  if (!m) return QWidget::event(e);
  const auto type = m->type();
  SensorWindowController& c = *controller_;
  if (type == UWM_ONIDLE_REQUEST) return c.OnIdleRequest(), true;
  if (type == UWM_CONFIGURE_GRAPH_UI) return c.ConfigureGraph(m->wParam != 0), true;
  if (type == UWM_TAB_RESIZING) {
    // Only a shown container resized by the user changes the width the view keeps for it.
    // The layout's own placements give it the width the view fitted.
    const int w = static_cast<int>(m->wParam);
    if (setupShown_ && pages_->isVisible() && w != fittedWidth_) {
      setupWidth_ = w;
      FitSetupWidth();
      layout()->activate();
    }
    return true;
  }
  if (type == UWM_GET_MIN_SETUP_SIZE) {
    if (auto* v = reinterpret_cast<int*>(m->wParam)) *v = kMinimumSetupWidth;
    return true;
  }
  if (type == UWM_GET_MAX_SETUP_SIZE) {
    if (auto* v = reinterpret_cast<int*>(m->wParam))
      *v = std::max(width() - kGraphRoom, kMinimumSetupWidth);
    return true;
  }
  if (type == UWM_QUERY_SHUTDOWN) return c.QueryShutdown(reinterpret_cast<int*>(m->wParam)), true;
  // Posted by the debug options dialog.
  if (type == UWM_FORCE_START_SCAN) return c.ForceStartScan(), true;
  if (type == UWM_PRINT_PREVIEW_ENDED) {
    c.Printing().EndPreview();
    ShowSetup(setupShown_);
    return true;
  }
  // Taken without effect.
  if (type == UWM_FORCE_OP_PARMS) return true;
  return QWidget::event(e);
}

}  // namespace ostrimo::ui
