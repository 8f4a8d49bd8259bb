// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One graph of the sensor view over the plotting library: a title, axis titles, subsets with
// labels and colours, labelled points on the X axis, Y data in which 99999 leaves a gap, a
// linear or logarithmic Y axis with given limits and the view's own tick labels, a visible
// window of points, a vertical progress marker, a legend, a readout of the point under the
// cursor, a context menu, drawing onto any painter (printing, export) and redraws held to at
// most 25 per second. The library's header stays inside the .cpp. GUI thread.

#include <QColor>
#include <QElapsedTimer>
#include <QIODevice>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/view/graph/GraphLayout.h"

class QAction;
class QPainter;

namespace ostrimo::ui::graph {

QColor ColourOf(std::uint32_t colourRef);

class CGraph;

// Holds the redraws of the graphs of one window to at most 25 per second together: graphs that
// ask within one frame are redrawn in one pass, and a pass that redrew n graphs is followed by
// the next no sooner than n frames later. GUI thread.
class ReplotPacer : public QObject {
  Q_OBJECT
 public:
  explicit ReplotPacer(QObject* parent = nullptr);
  void Request(CGraph* graph);
  long Redraws() const { return redraws_; }

 private:
  void Pass();

  QTimer timer_;
  QElapsedTimer sinceLastPass_;
  qint64 holdMs_ = 0;  // the time the last pass's redraws take from the budget
  std::vector<QPointer<CGraph>> pending_;
  long redraws_ = 0;
};

class CGraph : public QWidget {
  Q_OBJECT
 public:
  explicit CGraph(QWidget* parent = nullptr);
  ~CGraph() override;

  void SetTitle(const QString& title);
  void SetAxisTitles(const QString& x, const QString& y);
  struct Subset {
    QString label;
    QColor colour;
  };
  enum class Style { Line, Impulse, LineAndDiscs };
  // Replaces the subsets; each starts with `points` points without a value at keys
  // firstKey, firstKey + 1, ...
  void SetSubsets(const std::vector<Subset>& subsets, int points, Style style, int firstKey = 0);
  int SubsetCount() const;
  int PointCount() const { return points_; }
  // Labels of X-axis points (all others unlabelled); an empty list gives numeric ticks.
  void SetPointLabels(const std::vector<PointLabel>& labels);
  // The values of one subset (99999 becomes a gap); extra values are ignored, missing ones keep
  // their previous values.
  void SetValues(int subset, const float* values, std::size_t count);
  void SetValues(int subset, const std::vector<double>& values);
  double Value(int subset, int point) const;
  // All values of one subset (NaN where there is none).
  std::vector<double> Values(int subset) const;

  void SetLogarithmic(bool logarithmic);
  bool Logarithmic() const { return logarithmic_; }
  void SetYRange(double lower, double upper);
  YRange YAxis() const;
  // Tick labels of the Y axis read "0" for magnitudes below floor.
  void SetLabelFloor(double floor);
  QString YTickText(double value) const;
  // The visible window: count points from the first (in keys).
  void SetWindow(int firstKey, int count);
  int WindowFirst() const { return windowFirst_; }
  int WindowCount() const { return windowCount_; }
  // The X range the axis shows (for tests; a drag in extended mode may move it).
  std::pair<double, double> XAxis() const;
  // Labels the X axis draws at the current window and size.
  std::vector<QString> XTickTexts() const;

  void SetMarker(double key, const QColor& colour);
  void HideMarker();
  double MarkerKey() const { return markerKey_; }

  // Texts standing above given points (the names of gas peaks); an empty list removes them.
  struct Annotation {
    double key;
    double value;
    QString text;
  };
  void SetAnnotations(const std::vector<Annotation>& annotations);
  std::vector<QString> AnnotationTexts() const;
  // Where the shown annotations and the readout stood at the last redraw, in the graph's pixels.
  std::vector<QRect> AnnotationRects() const;
  QRect ReadoutRect() const;

  void SetBackground(const QColor& colour);
  void SetLegendVisible(bool visible);
  bool LegendVisible() const;
  // Range drag and zoom with the mouse.
  void SetExtended(bool on);
  bool Extended() const { return extended_; }
  // True while the user holds the mouse button on the graph in extended mode.
  bool Dragging() const { return dragging_; }

  // Redraws at the next frame; several requests within 40 ms give one redraw. With a pacer, the
  // frames are shared with the pacer's other graphs.
  void RequestReplot();
  // The same when only the values, the marker or the annotations changed: the axes, grid, titles
  // and legend keep their last drawing.
  void RequestDataReplot();
  void SetPacer(ReplotPacer* pacer) { pacer_ = pacer; }
  void ReplotNow();
  long ReplotCount() const { return replots_; }

  // What the data export writes in its first column and the readout names: point p stands at
  // origin + p * step.
  void SetKeyAxis(const QString& name, double origin, double step);
  const QString& KeyName() const { return keyName_; }
  double KeyOf(int point) const { return keyOrigin_ + keyStep_ * point; }
  // The key in as many decimals as the step needs (28, 28.1, 28.25).
  QString KeyText(double key) const;
  // A value as the Y axis writes it, without the axis's floor ("1.23e-7").
  static QString ValueText(double value);

  // The readout: while the mouse is over the plot area, the point nearest the cursor is ringed
  // and its key and value stand in the band above the plot area, clear of the data. Position in
  // the graph's own pixels; false (and the readout hidden) outside the plot area or without
  // values.
  bool ShowReadoutAt(const QPoint& position);
  void HideReadout();
  QString ReadoutText() const;  // empty while hidden
  int ReadoutPoint() const { return readoutPoint_; }
  // The plot area (inside the axes) and the pixel of a point, in the graph's own pixels.
  QRect PlotArea() const;
  QPoint PixelOf(double key, double value) const;

  // The context menu always offers "Reset zoom" and "Save image..."; the owner adds these.
  enum MenuItem { kAutoscale = 1, kAxisLimits = 2, kPeakTable = 4 };
  void SetMenuItems(int items);
  // The menu's entries in order, only those offered (Home also runs "Autoscale Y").
  std::vector<QAction*> MenuActions() const;

  // Draws the graph as vectors into rect; inverted: white paper, dark axes and lines.
  void Render(QPainter& painter, const QRect& rect, bool inverted);
  // Writes the graph in the format of the file's suffix: .png, .jpg, .bmp pictures, .svg and
  // .pdf as vectors, .csv its data (a header line, then the X value and each subset's value per
  // point, empty where there is none; text cells quoted and kept from reading as formulas).
  // Pictures leave out the progress marker and the readout and draw the grid to be seen; the
  // SVG clips the data to the plot area. width and height 0: the graph's size on screen.
  // The file is replaced as a whole and only when it is a regular file. False on failure, with
  // *error (when given) saying why.
  bool Export(const QString& path, int width = 0, int height = 0, std::string* error = nullptr);

 signals:
  // The user asked for the zoom to be reset (context menu) or dragged the window.
  void ResetZoomRequested();
  void WindowDragged(int firstKey);
  // The user moved the X range with the wheel or a drag (keys, as the axis shows them; also
  // once more when the drag ends).
  void WindowMoved(double lowerKey, double upperKey);
  void AutoscaleRequested();
  void AxisLimitsRequested();
  void PeakTableRequested();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  struct Impl;
  friend class ReplotPacer;
  void Schedule();
  void DrawPending();
  // paper: the printed and exported look (a grid that shows, pens in the units of a page).
  void ApplyColours(bool inverted, bool paper = false);
  void ShowContextMenu(const QPoint& at);
  void SaveImageWithDialogs();
  bool WriteCsv(QIODevice& device) const;
  bool WriteSvg(QIODevice& device, int width, int height);
  // Annotations stand over their peaks but inside the plot area, below its top edge.
  void PlaceAnnotations(int plotHeight);
  // Around drawing for paper or a file: the marker and readout are left out, the grid drawn to be
  // seen; afterwards the screen's look comes back exactly.
  void BeginPaper(bool inverted);
  void EndPaper();

  std::unique_ptr<Impl> d_;
  QTimer* replotTimer_;
  QPointer<ReplotPacer> pacer_;
  QElapsedTimer sinceReplot_;
  long replots_ = 0;
  bool wholePending_ = true;  // more than the data changed since the last redraw
  int points_ = 0;
  int firstKey_ = 0;
  QString keyName_ = "Point";
  double keyOrigin_ = 0;
  double keyStep_ = 1;
  int windowFirst_ = 0;
  int windowCount_ = 0;
  bool logarithmic_ = false;
  bool extended_ = false;
  bool dragging_ = false;
  bool settingWindow_ = false;  // the X range moves by the owner, not by the user
  int readoutPoint_ = -1;
  double markerKey_ = -1;
  QColor background_ = Qt::black;
};

}  // namespace ostrimo::ui::graph
