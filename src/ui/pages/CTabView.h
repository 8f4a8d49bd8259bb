// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A tab control whose tabs own child pages: adds, selects and places pages, passes selection
// changes to overridable operations, and can be resized by dragging its left edge within the
// widths its parent view allows. GUI thread.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QTabBar;

namespace ostrimo::ui {

class CSetupPage;

class CTabView : public QWidget {
  Q_OBJECT
 public:
  using PageFactory = std::function<std::unique_ptr<CSetupPage>()>;

  explicit CTabView(QWidget* parent = nullptr);
  ~CTabView() override;

  // Appends a tab titled with the string titleId and makes its page; -1 (and no tab) when the
  // page cannot be made. The first page is shown at once, later ones stay hidden.
  int AddPage(int titleId, int userValue, int templateId, const PageFactory& factory);
  // False for an index beyond the last tab.
  bool SelectPage(int index);
  // Selects the first tab with that user value and gives the focus to the control (when not 0).
  void SelectPageById(int pageId, int controlId);

  CSetupPage* PageAt(int index) const;
  int PageCount() const { return static_cast<int>(tabs_.size()); }
  int CurrentIndex() const { return current_; }
  int UserValue(int index) const;
  void SetUserValue(int index, int value);
  QString Title(int index) const;
  void SetTitle(int index, const QString& title);
  // The tab index of a page window, or -1.
  int IndexOf(const QObject* page) const;

  // Where pages are placed: the client area inset by 4 pixels, less the tab row.
  QRect PageRect() const;
  QTabBar* TabBar() const { return bar_; }

 protected:
  virtual int OnPageAdded(int /*index*/, int /*userValue*/) { return 1; }
  virtual void OnPageSelected(int /*index*/, int /*userValue*/) {}
  virtual void OnPageDeselecting(int /*index*/, int /*userValue*/) {}
  virtual void OnPageRemoving(int /*index*/, int /*userValue*/) {}

  void resizeEvent(QResizeEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  // Removes every page, last first.
  void RemoveAllPages();

 private:
  struct Tab {
    CSetupPage* page;
    QPointer<QWidget> focus;
    int userValue;
  };
  class SizingBorder;

  void OnTabChanged(int index);
  void ShowCurrent();
  void BorderDragged(int dx);

  std::vector<Tab> tabs_;
  QTabBar* bar_;
  SizingBorder* border_;
  int current_ = -1;
  bool firstSelection_ = true;
  bool selecting_ = false;  // a selection made by the program, not by the user
};

}  // namespace ostrimo::ui
