// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/Combos.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QScreen>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "config/ColorList.h"
#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "ui/controls/ControlId.h"

namespace ostrimo::ui {

// Sizes, fills and paints a family of combo boxes. Each item carries an integer as its item data,
// by which selections are made and texts looked up. The graphic combos draw the popup rows and the
// closed field through the same DrawItem, which asks the virtual DrawCell, DisplayText and
// DrawnGrey for what differs between subclasses. CColor keeps its colours in the item data, while
// CModeCombo asks its owner about an item whenever it is drawn.
int SmartDropdownHeight(int itemHeight, int visibleCount, int itemCount, int spaceBelow,
                        int spaceAbove) {
  const bool automatic = visibleCount < 0;
  const int n = automatic ? itemCount : visibleCount;
  // Five items of 16 pixels give 16 × (5 + 2) = 112; an empty list counts as two items and gives
  // 64.
  int height = itemHeight * (std::max(n, 2) + 2);
  if (automatic && itemHeight > 0 && height > spaceBelow && height > spaceAbove) {
    // Rounds down to whole items: with 16-pixel items, 200 pixels below and 120 above, 200 / 16 =
    // 12 items or 192 pixels, which showPopup turns into 10 rows.
    height = itemHeight * (std::max(spaceBelow, spaceAbove) / itemHeight);
  }
  return height;
}

CSmartDropdown::CSmartDropdown(QWidget* parent) : QComboBox(parent) {}

void CSmartDropdown::showPopup() {
  // At least 1, because the height is divided by h below.
  const int h = count() > 0 ? std::max(view()->sizeHintForRow(0), 1) : fontMetrics().height();
  int below = 0, above = 0;
  if (QScreen* s = screen()) {
    const QRect area = s->availableGeometry();
    const QPoint top = mapToGlobal(QPoint(0, 0));
    above = top.y() - area.top();
    // QRect::bottom() is the last row inside the area, so 1 is added to get the edge below it.
    below = area.bottom() + 1 - (top.y() + height());
  }
  lastDropHeight_ = SmartDropdownHeight(h, visibleCount_, count(), below, above);
  // The height counts the edit field and borders as two items; the list shows the rest.
  setMaxVisibleItems(std::max(lastDropHeight_ / h - 2, 1));
  // Comes last because the base class sizes the list by the row limit just set.
  QComboBox::showPopup();
}

void CIDCombo::AddItem(const QString& text, int value) {
  int at = count();
  // The new item goes behind those that compare equal, so equal texts keep their order of arrival.
  // The scan relies on the present items being in order already, as SetSorted does not rearrange
  // them.
  if (sorted_) {
    at = 0;
    while (at < count() && QString::compare(itemText(at), text, Qt::CaseInsensitive) <= 0) ++at;
  }
  insertItem(at, text, value);
}

void CIDCombo::Fill(const IdItem* table, int select) {
  // A null table adds nothing. Items already in the combo stay, so a second Fill appends to them
  // or sorts its own in.
  for (const IdItem* item = table; item && item->stringId != 0; ++item) {
    AddItem(QString::fromUtf8(platform::StringOrEmpty(item->stringId)), item->data);
  }
  const int index = findData(select);
  if (index >= 0) setCurrentIndex(index);
}

void CIDCombo::SelectByData(int value) {
  setCurrentIndex(findData(value));
}

int CIDCombo::SelectedData() const {
  return currentIndex() < 0 ? -1 : itemData(currentIndex()).toInt();
}

QString CIDCombo::TextOfData(int value) const {
  const int index = findData(value);
  return index < 0 ? QStringLiteral("?") : itemText(index);
}

namespace {

// Draws the popup list's items through the combo that owns them.
class GraphicDelegate : public QStyledItemDelegate {
 public:
  // The combo is also the parent, so the delegate is deleted with it and combo_ does not dangle.
  explicit GraphicDelegate(CGraphicCombo* combo) : QStyledItemDelegate(combo), combo_(combo) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool enabled = index.flags() & Qt::ItemIsEnabled;
    combo_->DrawItem(*painter, option.rect, index.row(), option.state & QStyle::State_Selected,
                     enabled);
  }

 private:
  CGraphicCombo* combo_;
};

}  // namespace

CGraphicCombo::CGraphicCombo(QWidget* parent)
    : CIDCombo(parent), cellWidth_(fontMetrics().horizontalAdvance("WW")) {
  setItemDelegate(new GraphicDelegate(this));
}

void CGraphicCombo::DrawItem(QPainter& painter, const QRect& rect, int index, bool selected,
                             bool enabled) {
  const QPalette& p = palette();
  // The painter may belong to the popup's view, so the pen changed here is put back at the end.
  painter.save();
  painter.fillRect(rect, selected ? p.color(QPalette::Highlight) : p.color(QPalette::Base));
  const QRect cell(rect.left(), rect.top(), cellWidth_, rect.height());
  DrawCell(painter, cell, index);
  QColor text = selected ? p.color(QPalette::HighlightedText) : p.color(QPalette::Text);
  // Grey is decided last and so overrides the highlighted text colour too.
  if (!enabled || DrawnGrey(index)) text = p.color(QPalette::Disabled, QPalette::Text);
  painter.setPen(text);
  // QRect::right() is left + width - 1, so the + 1 gives the first pixel after the cell. With a
  // cell width of 0 this is rect.left() itself, and only the blank precedes the text.
  const int x = cell.right() + 1 + painter.fontMetrics().horizontalAdvance(' ');
  painter.drawText(QRect(x, rect.top(), rect.right() - x, rect.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, DisplayText(index));
  painter.restore();
}

void CGraphicCombo::DrawCell(QPainter&, const QRect&, int) {}

void CGraphicCombo::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // The style gets neither text nor icon, so the content of the field comes from DrawItem alone.
  option.currentText.clear();
  option.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  if (currentIndex() < 0) return;
  const QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  DrawItem(painter, field, currentIndex(), false, isEnabled());
}

void CColor::FillColors(std::uint32_t select) {
  for (const auto& c : config::kColorList) {
    const char* name = platform::LoadString(c.stringId);
    // A colour whose string id has no text is listed under the name in the colour list.
    AddItem(QString::fromUtf8(name ? name : c.name), static_cast<int>(c.value));
  }
  const int index = findData(static_cast<int>(select));
  if (index >= 0) setCurrentIndex(index);
}

std::uint32_t CColor::ColorValueOf(const std::string& name) {
  return config::ColorValueOf(name);
}

std::string CColor::ColorNameOf(std::uint32_t value) {
  return config::ColorNameOf(value);
}

void CColor::DrawCell(QPainter& painter, const QRect& cell, int index) {
  const auto v = static_cast<std::uint32_t>(itemData(index).toInt());
  // Red is in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255.
  const QColor colour(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                      static_cast<int>((v >> 16) & 0xFF));
  const QRect swatch = cell.adjusted(1, 1, -1, -1);
  painter.fillRect(swatch, colour);
  painter.setPen(palette().color(QPalette::Text));
  // A one-pixel outline drawn by drawRect reaches one pixel beyond the rectangle's width and
  // height, so it is shrunk to stay on the swatch.
  painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}

CModeCombo::CModeCombo(QWidget* parent) : CGraphicCombo(parent) {
  SetCellWidth(0);
}

bool CModeCombo::ItemAllowed(int index) const {
  platform::LResult answer = 0;
  // The owner is asked by row, not by item data, so the order of the items must match what it
  // expects.
  if (!SendToOwner(this, platform::UWM_MODESELECT_QUERY, static_cast<platform::WParam>(index), 0,
                   &answer)) {
    return true;
  }
  return answer != 0;
}

// The answer is not stored: drawing one item can ask the owner twice, here and in DrawnGrey, and a
// changed answer shows at the next repaint.
QString CModeCombo::DisplayText(int index) const {
  return ItemAllowed(index) ? itemText(index) : "(" + itemText(index) + ")";
}

}  // namespace ostrimo::ui
