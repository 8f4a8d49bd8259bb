// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/CPrintingPage.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include "platform/DatePicture.h"
#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/SensorFrame.h"
#include "ui/pages/PageState.h"
#include "ui/pages/PageStrings.h"

namespace ostrimo::ui {

using namespace platform;

namespace {

// The numbers 1077 and 1107 also name labels on the outputs page, so an id identifies a control
// only within its own page.
constexpr int kCheckIds[5] = {1106, 1107, 1066, 1076, 1077};
constexpr const char* kCheckTexts[5] = {"&Inverted colors", "Configuration File &Name",
                                        "&Description", "&Total Pressure", "&Pirani Pressure"};
constexpr int kDateId = 1196;
constexpr int kTimeId = 1198;
constexpr int kHelpId = 1197;
constexpr int kPreviewId = 1195;

// The picture lists, by string id; the date list names "dd/MM/yyyyy" twice.
constexpr int kDateItems[] = {1200, 1201, 1202, 1204, 1203, 1205, 1204, 1206, 1207};
// In both lists the first item must be the system default, because SelectPicture chooses index 0
// for an empty stored picture.
constexpr int kTimeItems[] = {1300, 1301, 1302};
// The help lines have consecutive string ids with both ends included, 24 in all. HelpLines and
// AddLines walk the same range, so the measured column fits the lines listed.
constexpr int kFirstHelpLine = 1505;
constexpr int kLastHelpLine = 1528;

QString Text(int id) {
  return QString::fromUtf8(StringOrEmpty(id));
}

// The picture a combo's text stands for: "" for the system default.
QString Picture(const QComboBox* combo) {
  // The comparison is by text, so typing the default's wording by hand has the same effect as
  // choosing it.
  const QString text = combo->currentText();
  return text == Text(kIdSystemDefaultFormat) ? QString() : text;
}

std::string Stored(const QComboBox* combo) {
  return Picture(combo).toStdString();
}

// The reverse of Stored: after it runs, Stored returns the same picture again. The combo's list
// may grow by one item.
void SelectPicture(QComboBox* combo, const std::string& stored) {
  if (stored.empty()) {
    combo->setCurrentIndex(0);
    return;
  }
  const QString text = QString::fromStdString(stored);
  // For a picture that is listed twice this finds the first entry. That does no harm, as only the
  // text is stored and not the index.
  int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index < 0) {
    combo->addItem(text, 0);
    // addItem appends, so the new item is the last one. Loading the same picture again finds it
    // and adds no second copy.
    index = combo->count() - 1;
  }
  combo->setCurrentIndex(index);
}

// The help list's lines are "picture<TAB>meaning", drawn in two columns; a line without a tab
// heads a section and is drawn bold across the middle.
class HelpLines {
 public:
  // Measures all help lines once to find the width of the left column. Lines without a tab are
  // skipped, as a long section heading would otherwise push the meanings far to the right.
  explicit HelpLines(const QFont& font) : font_(font), bold_(font) {
    bold_.setBold(true);
    const QFontMetrics metrics(font_);
    for (int id = kFirstHelpLine; id <= kLastHelpLine; ++id) {
      const QString line = Text(id);
      const int tab = static_cast<int>(line.indexOf('\t'));
      if (tab >= 0)
        pictureWidth_ = std::max(pictureWidth_, metrics.horizontalAdvance(line.left(tab)));
    }
    // Adds a gap of two wide letters between the columns. If the widest picture takes 60 pixels
    // and a W takes 10, the meanings start 80 pixels in.
    pictureWidth_ += 2 * metrics.horizontalAdvance('W');
  }

  // Gives the width that Draw needs for the line, margins included. With a column of 80 and a
  // meaning of 100 pixels the result is 4 + 80 + 100 + 4 = 188. Change it together with Draw, or
  // the list may cut off text.
  int Width(const QString& line) const {
    const int tab = static_cast<int>(line.indexOf('\t'));
    if (tab < 0) return 2 * kMargin + QFontMetrics(bold_).horizontalAdvance(line);
    return 2 * kMargin + pictureWidth_ + QFontMetrics(font_).horizontalAdvance(line.mid(tab + 1));
  }

  // Sets the font but not the pen, so the caller chooses the colour first. The painter's font
  // stays changed on return.
  void Draw(QPainter& painter, const QRect& rect, const QString& line) const {
    const QRect inner = rect.adjusted(kMargin, 0, -kMargin, 0);
    const int tab = static_cast<int>(line.indexOf('\t'));
    if (tab < 0) {
      painter.setFont(bold_);
      painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, line);
      return;
    }
    painter.setFont(font_);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter.drawText(inner, flags, line.left(tab));
    // Moves only the left edge, so meanings line up in every row whatever the length of the
    // picture.
    painter.drawText(inner.adjusted(pictureWidth_, 0, 0, 0), flags, line.mid(tab + 1));
  }

 private:
  static constexpr int kMargin = 4;
  QFont font_, bold_;
  int pictureWidth_ = 0;
};

class HelpDelegate : public QStyledItemDelegate {
 public:
  HelpDelegate(const HelpLines& lines, QObject* parent)
      : QStyledItemDelegate(parent), lines_(lines) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    // The view uses one painter for all its rows, so the pen and font set here must be undone
    // before the next row.
    painter->save();
    painter->fillRect(option.rect,
                      option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    lines_.Draw(*painter, option.rect, index.data().toString());
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    // Takes the width from the two-column layout, because the base class measures the text as a
    // single run; only its row height is used.
    return {lines_.Width(index.data().toString()), base.height()};
  }

 private:
  // Held by reference and not copied, so the HelpLines object must exist for as long as the
  // delegate paints.
  const HelpLines& lines_;
};

// The drop-down list of picture help; the closed box shows its line in the same columns, and
// the list opens wide enough for the longest line.
class HelpCombo : public QComboBox {
 public:
  // The columns are measured with the font the combo has at construction. The delegate shares this
  // object, so the list and the closed box use the same column width.
  explicit HelpCombo(QWidget* parent) : QComboBox(parent), lines_(font()) {
    setItemDelegate(new HelpDelegate(lines_, this));
  }

  void AddLines() {
    int widest = 0;
    for (int id = kFirstHelpLine; id <= kLastHelpLine; ++id) {
      addItem(Text(id));
      widest = std::max(widest, lines_.Width(Text(id)));
    }
    // The vertical scroll bar takes its space from inside the view, so its width is added to keep
    // the longest line fully visible.
    view()->setMinimumWidth(widest + view()->verticalScrollBar()->sizeHint().width());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws only the frame and arrow here. The text is left to Draw, since the style
    // would not place the tab's two parts in the help columns.
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The pen is chosen here because Draw leaves the colour to its caller; a disabled combo gets
    // the disabled text colour.
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    lines_.Draw(painter, field, currentText());
  }

 private:
  HelpLines lines_;
};

}  // namespace

CPrintingPage::CPrintingPage(QWidget* parent) : CScrollableSetupPage(parent) {}

bool CPrintingPage::OnInitDialog() {
  QWidget* c = Content();
  auto* layout = new QGridLayout(c);
  for (int i = 0; i < 5; ++i) {
    checks_[i] = new QCheckBox(kCheckTexts[i], c);
    SetId(checks_[i], kCheckIds[i]);
    // Checked before toggled is connected, so UpdatePage does not run while date_, time_ and
    // preview_ are still null.
    checks_[i]->setChecked(true);
    layout->addWidget(checks_[i], i, 0, 1, 2);
    connect(checks_[i], &QCheckBox::toggled, this, [this] { UpdatePage(); });
  }
  // Builds one editable picture combo with its caption. The item data is -1 for the system default
  // and 0 for the named pictures.
  auto combo = [&](int id, const int* items, int count, int row, const char* label) {
    auto* box = new QComboBox(c);
    SetId(box, id);
    box->setEditable(true);
    // Pressing Enter on a typed picture leaves the list alone; a new item is added only when a
    // stored picture is loaded.
    box->setInsertPolicy(QComboBox::NoInsert);
    for (int i = 0; i < count; ++i) box->addItem(Text(items[i]), i == 0 ? -1 : 0);
    box->setCurrentIndex(0);
    auto* caption = new QLabel(label, c);
    caption->setBuddy(box);
    layout->addWidget(caption, row, 0);
    layout->addWidget(box, row, 1);
    // textEdited reports typing only. Text set by the program, as when a configuration is loaded,
    // does not come through here.
    connect(box->lineEdit(), &QLineEdit::textEdited, this, [this] { UpdatePage(); });
    // A chosen item is in the edit only after the selection has been handled.
    connect(box, &QComboBox::activated, this, [this] { PostMessage(this, UWM_UPDATE_PRINTING); });
    return box;
  };
  date_ = combo(kDateId, kDateItems, static_cast<int>(std::size(kDateItems)), 5, "D&ate format");
  time_ = combo(kTimeId, kTimeItems, static_cast<int>(std::size(kTimeItems)), 6, "Ti&me format");
  auto* help = new HelpCombo(c);
  SetId(help, kHelpId);
  help->AddLines();
  help->setCurrentIndex(0);
  auto* helpLabel = new QLabel("&Help", c);
  helpLabel->setBuddy(help);
  layout->addWidget(helpLabel, 7, 0);
  layout->addWidget(help, 7, 1);
  preview_ = new QLabel(c);
  SetId(preview_, kPreviewId);
  preview_->setFrameShape(QFrame::StyledPanel);
  preview_->setTextFormat(Qt::PlainText);  // date pictures may hold any quoted text
  // The minimum width is taken from a long sample text, so the column does not jump as the preview
  // changes between short and long pictures.
  preview_->setMinimumWidth(
      preview_->fontMetrics().horizontalAdvance("Wednesday, September 30, 2026 12:00:00 PM  "));
  layout->addWidget(new QLabel("Preview", c), 8, 0);
  layout->addWidget(preview_, 8, 1);
  layout->setColumnStretch(1, 1);
  // Needs the check boxes and both picture combos, whose pointers the bindings copy.
  BindFields();
  // Sets the text directly and not through UpdatePage, so building the page does not run the
  // standard update.
  preview_->setText(PreviewText(QDateTime::currentDateTime()));
  return true;
}

void CPrintingPage::BindFields() {
  using P = config::PrintingParameters;
  constexpr auto block = &config::SensorConfiguration::printingParameters;
  int P::*const flags[5] = {&P::InvertColors, &P::ShowConfigurationFile, &P::ShowDescription,
                            &P::ShowTotalPressure, &P::ShowPiraniPressure};
  // The order of flags must match kCheckTexts, as box i is bound to flag i.
  for (int i = 0; i < 5; ++i) fields_.Add(CheckField(checks_[i], block, flags[i]));
  // A picture is stored as "" for the system default; one the list lacks is added to it.
  for (QComboBox* combo : {date_, time_}) {
    // The page state takes the visible text, so a typed picture changes it even without a matching
    // list item. The lambdas copy the combo pointer because they are called long after this loop.
    fields_.Add(BoundField<P, std::string>(
        block, combo == date_ ? &P::DateFormat : &P::TimeFormat, [combo] { return Stored(combo); },
        [combo](const std::string& v) { SelectPicture(combo, v); },
        [combo](PageState& s) { s.AbsorbText(combo->currentText()); }));
  }
}

// Formats the date and the time separately with the stored pictures and joins them with a space.
// An empty picture stands for the system default of that part.
QString CPrintingPage::PreviewText(const QDateTime& when) const {
  const QLocale locale = QLocale::system();
  // The same formatting as the printed page's.
  return DateText(Stored(date_), when.date(), locale) + " " +
         TimeText(Stored(time_), when.time(), locale);
}

void CPrintingPage::UpdatePage() {
  // Takes the current time at each update, so the preview moves on only when something on the page
  // changes.
  preview_->setText(PreviewText(QDateTime::currentDateTime()));
  UpdateStandard();
}

std::uint32_t CPrintingPage::GetPageState() {
  return fields_.State();
}

void CPrintingPage::Gather(config::SensorConfiguration& out) {
  // Without this mark Scatter would ignore the gathered block.
  out.printingParameters.Present = 1;
  fields_.Gather(out);
}

// Remembers the controls' values whatever the reason for the baseline; GatherApplied hands out
// this copy.
void CPrintingPage::OnBaselineTaken(BaselineReason) {
  Gather(applied_);
}

void CPrintingPage::GatherApplied(config::SensorConfiguration& out) {
  out.printingParameters.Present = 1;
  // Reads from applied_, so choices not yet applied stay out of the result.
  fields_.CopyFields(applied_, out);
}

bool CPrintingPage::Scatter(const config::SensorConfiguration& in) {
  if (!in.printingParameters.Present) return false;
  // A check box that changes here emits toggled and so calls UpdatePage in the middle of loading.
  // The picture combos do not, as textEdited and activated answer to the user only.
  fields_.Scatter(in);
  return true;
}

void CPrintingPage::RequestEffect() {
  // Without a sensor hub above the page nothing is restarted.
  if (SensorHub* hub = SensorHubOf(this)) hub->RestartScan();
}

bool CPrintingPage::OnMessage(MessageEvent& m) {
  if (m.type() != UWM_UPDATE_PRINTING) return false;
  // Runs after the combo has put the chosen item into its edit field, so the preview and page
  // state see the new picture and not the previous one.
  UpdatePage();
  return true;
}

}  // namespace ostrimo::ui
