// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The combo boxes of the setup pages, from base to most derived: CSmartDropdown sizes its list
// to the screen, CIDCombo fills items from (string id, item data) tables, CGraphicCombo draws a
// graphic cell before each item's text, CColor offers the colour list with swatches, and the
// mode combo greys the items its page refuses. GUI thread.

#include <QComboBox>
#include <cstdint>
#include <string>

namespace ostrimo::ui {

// The list height in pixels: itemHeight × (max(n, 2) + 2), n being visibleCount or, when that
// is automatic (-1), itemCount. When automatic and the list fits neither below nor above the
// control, it is limited to the items that fit in the larger of the two spaces.
int SmartDropdownHeight(int itemHeight, int visibleCount, int itemCount, int spaceBelow,
                        int spaceAbove);

class CSmartDropdown : public QComboBox {
  Q_OBJECT
 public:
  explicit CSmartDropdown(QWidget* parent = nullptr);
  void SetVisibleCount(int n) { visibleCount_ = n; }  // -1: automatic
  int VisibleCount() const { return visibleCount_; }
  // The height chosen at the last opening.
  int LastDropHeight() const { return lastDropHeight_; }
  void showPopup() override;

 private:
  int visibleCount_ = -1;
  int lastDropHeight_ = 0;
};

struct IdItem {
  int stringId;  // 0 ends a table
  int data;
};

class CIDCombo : public CSmartDropdown {
  Q_OBJECT
 public:
  using CSmartDropdown::CSmartDropdown;
  // Keeps the items in text order (the sorted style).
  void SetSorted(bool sorted) { sorted_ = sorted; }
  // Fills from a table ending with a 0 string id and selects the item with that data (the
  // selection is left alone when no item has it).
  void Fill(const IdItem* table, int select);
  // No match clears the selection.
  void SelectByData(int value);
  // -1 without a selection.
  int SelectedData() const;
  // The text of the item with that data, or "?".
  QString TextOfData(int value) const;
  void AddItem(const QString& text, int value);

 private:
  bool sorted_ = false;
};

class CGraphicCombo : public CIDCombo {
  Q_OBJECT
 public:
  explicit CGraphicCombo(QWidget* parent = nullptr);
  void SetCellWidth(int width) { cellWidth_ = width; }
  int CellWidth() const { return cellWidth_; }
  // Draws an item: background, graphic cell, one blank and the text.
  void DrawItem(QPainter& painter, const QRect& rect, int index, bool selected, bool enabled);
  // The text an item is drawn with, and whether it is drawn grey.
  virtual QString DisplayText(int index) const { return itemText(index); }
  virtual bool DrawnGrey(int /*index*/) const { return false; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  virtual void DrawCell(QPainter& painter, const QRect& cell, int index);

 private:
  int cellWidth_;
};

class CColor : public CGraphicCombo {
  Q_OBJECT
 public:
  using CGraphicCombo::CGraphicCombo;
  // Fills with the colour list and selects the colour value (0x00BBGGRR).
  void FillColors(std::uint32_t select);
  // The list entry with exactly that name, else a text "RGB(r,g,b)", else 0.
  static std::uint32_t ColorValueOf(const std::string& name);
  // The list entry's name for the value, else "RGB(%d,%d,%d)".
  static std::string ColorNameOf(std::uint32_t value);

 protected:
  void DrawCell(QPainter& painter, const QRect& cell, int index) override;
};

// The operating page's mode combo: asks its page (UWM_MODESELECT_QUERY) whether each item may be
// chosen and draws refused items grey in parentheses. Items nobody answers for count as allowed.
class CModeCombo : public CGraphicCombo {
  Q_OBJECT
 public:
  explicit CModeCombo(QWidget* parent = nullptr);
  bool ItemAllowed(int index) const;
  QString DisplayText(int index) const override;
  bool DrawnGrey(int index) const override { return !ItemAllowed(index); }

 protected:
  void DrawCell(QPainter&, const QRect&, int) override {}
};

}  // namespace ostrimo::ui
