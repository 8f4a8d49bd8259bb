// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/PageBinder.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/Format.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/ScaledSpinButton.h"
#include "ui/controls/ValidatingEdit.h"
#include "ui/pages/CSetupPage.h"
#include "ui/pages/PageState.h"

namespace ostrimo::ui {

using platform::Format;

// Turns a page's table of control entries into laid-out widgets and carries values between those
// widgets, a PageState and a SensorConfiguration. The constructor runs Make and then Place for
// each entry and writes the initial values in a second pass. After that, entries_ and controls_
// stay parallel: index i in one belongs to index i in the other, and gathering, scattering,
// absorbing and validation walk them that way. Spins and labels that have ids go into extras_,
// which Control searches after the table's own controls. A spin edit is two widgets in one cell,
// and the value functions reach the spin through the edit's parent.
ControlEntry SpinEntry(int id, const char* label, FieldBinding field, int flags, int decimals,
                       double scale, const char* format, double low, double high,
                       const char* initial, const char* group, const char* unit) {
  return {.id = id,
          .kind = ControlKind::SpinEdit,
          .label = label,
          .field = std::move(field),
          .flags = flags,
          .decimals = decimals,
          .scale = scale,
          .format = format,
          .low = low,
          .high = high,
          .initial = initial,
          .group = group,
          .unit = unit};
}

// Reuses SpinEntry and then changes the kind. The scale of 1.0 and the "%g" are fillers, because
// Make reads only the limits, flags and decimals for a range edit.
ControlEntry RangeEntry(int id, const char* label, FieldBinding field, int flags, int decimals,
                        double low, double high, const char* initial, const char* group,
                        const char* unit) {
  ControlEntry e = SpinEntry(id, label, std::move(field), flags, decimals, 1.0, "%g", low, high,
                             initial, group, unit);
  e.kind = ControlKind::RangeEdit;
  return e;
}

// std::from_chars takes neither leading blanks nor a plus sign, so both are stepped over first.
// Reading stops at the first character that does not fit: "12.5abc" gives 12.5 and "1,5" gives 1.
// A number too large for a double, such as "1e999", gives 0 as well.
double DecimalValue(const QString& text) {
  const std::string s = text.toStdString();
  const char* p = s.data();
  const char* end = p + s.size();
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  if (p < end && *p == '+') ++p;
  double v = 0;
  const auto [next, ec] = std::from_chars(p, end, v);
  return ec == std::errc() ? v : 0.0;
}

// Splits at the first 'e', or at the first 'E' when there is no 'e', and keeps that letter. toInt
// drops the plus sign and leading zeros, so "2.50e+05" becomes "2.5e5".
QString CompactExponent(const QString& text) {
  qsizetype e = text.indexOf('e');
  if (e < 0) e = text.indexOf('E');
  if (e < 0) return text;
  QString mantissa = text.left(e);
  const QString exponent = text.mid(e + 1);
  bool ok = false;
  const int power = exponent.toInt(&ok);
  // What follows the letter is not a whole number, so this is not an exponent and the text goes
  // back untouched.
  if (!ok) return text;
  // Zeros are dropped only behind a decimal point. In "10e+03" the zero belongs to the value, and
  // the result is "10e3".
  if (mantissa.contains('.')) {
    while (mantissa.endsWith('0')) mantissa.chop(1);
  }
  return mantissa + text[e] + QString::number(power);
}

namespace {

bool IsNumericEdit(ControlKind kind) {
  return kind == ControlKind::Edit || kind == ControlKind::RangeEdit ||
         kind == ControlKind::SpinEdit;
}

// Kinds that show their own text and need no caption label before them.
bool CarriesOwnCaption(ControlKind kind) {
  switch (kind) {
    case ControlKind::Check:
    case ControlKind::Radio:
    case ControlKind::ClearButton:
    case ControlKind::Button:
    case ControlKind::Text:
    case ControlKind::Icon:
      return true;
    default:
      return false;
  }
}

// Titles are compared by content, because equal literals in a table need not share an address. A
// null title, meaning the page itself, matches only another null.
bool SameGroup(const char* a, const char* b) {
  if (!a || !b) return a == b;
  return std::strcmp(a, b) == 0;
}

// Numeric edits are as wide as nine digits (a "%9.6f" value); a form of full-width edits reads
// badly. In two groups side by side they are seven digits wide, which still holds the longest
// value such a group shows ("4095", "-5.00"), so that both groups fit the setup container
// beside its vertical scroll bar.
constexpr int kEditDigits = 9, kBesideEditDigits = 7;

void SizeNumericEdit(QLineEdit* edit, int digits = kEditDigits) {
  // A fixed width makes the minimum and maximum widths equal. The constructor looks for exactly
  // that when it narrows the edits of side-by-side groups.
  edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QString(digits, u'0')) + 10);
}

}  // namespace

// Placement depends on table order, so the entries of one group must follow each other; a group
// that is interrupted would get a second box with the same title. The `changed` callback is copied
// into the connections.
PageBinder::PageBinder(QWidget* content, std::span<const ControlEntry> entries,
                       std::function<void()> changed)
    : entries_(entries.begin(), entries.end()), layout_(new QGridLayout(content)) {
  // Equal stretch gives two side-by-side groups the same share of the page. A group on its own
  // spans both columns.
  layout_->setColumnStretch(0, 1);
  layout_->setColumnStretch(1, 1);
  for (const ControlEntry& entry : entries_) {
    QWidget* cell = nullptr;
    QWidget* control = Make(content, entry, changed, &cell);
    SetId(control, entry.id);
    if (entry.hidden) control->setHidden(true);
    if (entry.tip) control->setToolTip(QString::fromUtf8(entry.tip));
    controls_.push_back(control);
    Place(content, entry, control, cell);
  }
  // Only the binder fixes an edit's width, and it does so for numeric edits alone.
  for (QWidget* box : besideBoxes_) {
    for (auto* edit : box->findChildren<QLineEdit*>()) {
      if (edit->minimumWidth() == edit->maximumWidth()) SizeNumericEdit(edit, kBesideEditDigits);
    }
  }
  // Initial values, set silently: they are the page's defaults, not changes.
  for (size_t i = 0; i < entries_.size(); ++i) {
    const ControlEntry& entry = entries_[i];
    QWidget* control = controls_[i];
    if (auto* combo = qobject_cast<CIDCombo*>(control)) {
      // Filling a combo moves its current index, and that signal is already connected to
      // `changed`. Without the block, building the page would count as a change by the user.
      QSignalBlocker block(combo);
      // An `initial` that does not parse as an integer gives -1. For a colour combo the number is
      // passed on as an unsigned value, for the other combos as the selection.
      const int select = platform::ParseInteger(entry.initial).value_or(-1);
      if (auto* colours = qobject_cast<CColor*>(combo)) {
        colours->FillColors(static_cast<std::uint32_t>(select));
      } else {
        combo->SetSorted(entry.sorted);
        combo->Fill(entry.items, select);
      }
    } else if (entry.kind != ControlKind::Text && entry.kind != ControlKind::Icon &&
               entry.kind != ControlKind::Button && entry.kind != ControlKind::ClearButton) {
      // SetText finds a spin edit again by its id, so the control must already be in controls_.
      // Icons are left out above because their `initial` names a picture, not a text.
      SetText(entry, control, QString::fromUtf8(entry.initial));
    }
  }
  // The empty row below the last box takes the spare height and keeps the boxes at the top.
  layout_->setRowStretch(layout_->rowCount(), 1);
}

// Returns the widget that holds the value and sets *cell to the widget that goes into the grid.
// The two differ only for a spin edit, whose cell wraps the edit and its spin. Connections use
// `parent` as their context, so they end when the page content is destroyed.
QWidget* PageBinder::Make(QWidget* parent, const ControlEntry& entry,
                          const std::function<void()>& changed, QWidget** cell) {
  const QString label = QString::fromUtf8(entry.label ? entry.label : "");
  QWidget* control = nullptr;
  switch (entry.kind) {
    case ControlKind::Edit:
    case ControlKind::RangeEdit:
    case ControlKind::SpinEdit: {
      auto* edit =
          entry.kind == ControlKind::RangeEdit ? new RangeEdit(parent) : new ValidatingEdit(parent);
      edit->SetFlags(entry.flags);
      edit->SetDecimals(entry.decimals);
      if (entry.invalidColour) edit->SetInvalidColour(ValidatingEdit::kPageInvalid);
      if (auto* range = qobject_cast<RangeEdit*>(edit)) range->SetRange(entry.low, entry.high);
      SizeNumericEdit(edit);
      QObject::connect(edit, &ValidatingEdit::Changed, parent, changed);
      control = *cell = edit;
      if (entry.kind == ControlKind::SpinEdit) {
        *cell = new QWidget(parent);
        auto* pair = new QHBoxLayout(*cell);
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(0);
        // Edit and spin must share this cell and no other spin may join them: SetSpinValue and
        // SpinValue find the spin by searching the edit's parent.
        edit->setParent(*cell);
        auto* spin = new ScaledSpinButton(*cell);
        // With spinId 0 the spin of edit 1007 gets id 1008. An entry whose spin does not follow
        // its edit must set spinId.
        SetId(spin, entry.spinId ? entry.spinId : entry.id + 1);
        spin->SetScale(entry.scale);
        spin->SetFormat(entry.format);
        spin->SetRange(entry.low, entry.high);
        spin->SetBuddy(edit);
        if (entry.hidden) spin->setHidden(true);
        // The spin has no table entry of its own, so Control can find it by id only through this
        // list.
        extras_.push_back(spin);
        QObject::connect(spin, &ScaledSpinButton::Stepped, parent, changed);
        pair->addWidget(edit);
        pair->addWidget(spin);
        pair->addStretch(1);
      }
      return control;
    }
    case ControlKind::Check: {
      auto* box = new QCheckBox(label, parent);
      // The clicked signal comes from the user alone. setChecked does not emit it, so a scatter
      // can set boxes and radios without calling `changed`.
      QObject::connect(box, &QCheckBox::clicked, parent, changed);
      return *cell = box;
    }
    case ControlKind::Radio: {
      auto* radio = new QRadioButton(label, parent);
      QObject::connect(radio, &QRadioButton::clicked, parent, changed);
      return *cell = radio;
    }
    case ControlKind::Combo:
    case ControlKind::Color:
    case ControlKind::ModeCombo: {
      CIDCombo* combo = entry.kind == ControlKind::Color       ? new CColor(parent)
                        : entry.kind == ControlKind::ModeCombo ? new CModeCombo(parent)
                                                               : new CIDCombo(parent);
      combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
      // The mode list draws no graphic cell: its whole width is for the text.
      if (auto* mode = qobject_cast<CModeCombo*>(combo)) {
        mode->SetCellWidth(0);
        mode->setMinimumContentsLength(12);
      }
      // Unlike a check box's clicked, this signal also fires when code moves the selection, so
      // code that must stay silent has to block it, as the constructor does.
      QObject::connect(combo, &QComboBox::currentIndexChanged, parent, changed);
      return *cell = combo;
    }
    case ControlKind::Text:
      return *cell = new QLabel(label, parent);
    case ControlKind::ClearButton: {
      auto* button = new QPushButton(label, parent);
      // The id is copied and the box is looked up at the click, so the check box may stand later
      // in the table than its button. The handler uses the binder itself, which must therefore
      // live as long as the button can be clicked.
      const int target = entry.target;
      QObject::connect(button, &QPushButton::clicked, parent, [this, target, changed] {
        // Only clears: pressing it again changes nothing.
        if (auto* box = Get<QCheckBox>(target)) box->setChecked(false);
        // setChecked emits no clicked signal, so the box's own connection stays quiet and the
        // change has to be reported here.
        changed();
      });
      return *cell = button;
    }
    case ControlKind::Button:
      return *cell = new QPushButton(label, parent);
    case ControlKind::ReadOnly: {
      auto* field = new QLineEdit(parent);
      field->setReadOnly(true);
      field->setFocusPolicy(Qt::NoFocus);
      SizeNumericEdit(field);
      return *cell = field;
    }
    case ControlKind::MultiLine: {
      auto* text = new QPlainTextEdit(parent);
      text->setTabChangesFocus(true);
      // Room for four lines plus 12 pixels for the frame and margins: a line spacing of 15 gives
      // at most 72 pixels.
      text->setMaximumHeight(text->fontMetrics().lineSpacing() * 4 + 12);
      QObject::connect(text, &QPlainTextEdit::textChanged, parent, changed);
      return *cell = text;
    }
    case ControlKind::Password: {
      auto* field = new QLineEdit(parent);
      field->setEchoMode(QLineEdit::Password);
      SizeNumericEdit(field);
      return *cell = field;
    }
    case ControlKind::Line: {
      auto* field = new QLineEdit(parent);
      QObject::connect(field, &QLineEdit::textChanged, parent, changed);
      return *cell = field;
    }
    case ControlKind::Icon: {
      auto* icon = new QLabel(parent);
      // Only the exact word "warning" picks the warning picture; other texts and null show the
      // information one.
      const bool warning = entry.initial && std::strcmp(entry.initial, "warning") == 0;
      const QStyle* style = QApplication::style();
      const int size = style->pixelMetric(QStyle::PM_SmallIconSize);
      icon->setPixmap(style
                          ->standardIcon(warning ? QStyle::SP_MessageBoxWarning
                                                 : QStyle::SP_MessageBoxInformation)
                          .pixmap(size, size));
      return *cell = icon;
    }
  }
  // Each enumerator returns above, so only a value outside the enumeration comes here. It still
  // gets a widget, since the constructor uses the result without a null check.
  return *cell = new QWidget(parent);
}

constexpr int kBesideSpacing = 3;

// Columns inside a box are 0 for the caption, 1 for the field and 2 for the unit, with later
// controls of the row after them. groupRow_ is the row in use and rowColumn_ the next free column
// in it, both carried from one call to the next.
void PageBinder::Place(QWidget* content, const ControlEntry& entry, QWidget* control,
                       QWidget* cell) {
  // A new group (or the first free control after a group) gets its own box and grid.
  if (!groupGrid_ || !SameGroup(groupTitle_, entry.group)) {
    QWidget* box =
        entry.group ? new QGroupBox(QString::fromUtf8(entry.group), content) : new QWidget(content);
    groupGrid_ = new QGridLayout(box);
    if (!entry.group) groupGrid_->setContentsMargins(0, 0, 0, 0);
    // Column 4 takes the spare width, which keeps caption, field and unit together at the left.
    groupGrid_->setColumnStretch(4, 1);
    groupTitle_ = entry.group;
    // Resetting to -1 makes the first control land in row 0. It also means that sameRow on the
    // first entry of a box starts a row instead of continuing one in the previous box.
    groupRow_ = -1;
    // besidePrevious counts only on the entry that opens a box, and does nothing on the first box
    // of a page, when outerRow_ is still -1.
    if (entry.besidePrevious && outerRow_ >= 0) {
      // The box on the left gives up its second column.
      if (QLayoutItem* left = layout_->itemAtPosition(outerRow_, 0)) {
        // The widget is taken out first because removeWidget deletes the layout item that `left`
        // points to. Removing and adding again is how the box goes from two columns to one, as a
        // grid layout cannot change the span of an item it holds.
        QWidget* leftBox = left->widget();
        layout_->removeWidget(leftBox);
        layout_->addWidget(leftBox, outerRow_, 0);
        // Two boxes share the page's width: their columns sit closer so neither runs under
        // the vertical scroll bar.
        if (auto* leftGrid = qobject_cast<QGridLayout*>(leftBox->layout())) {
          leftGrid->setHorizontalSpacing(kBesideSpacing);
        }
        besideBoxes_.push_back(leftBox);
      }
      besideBoxes_.push_back(box);
      groupGrid_->setHorizontalSpacing(kBesideSpacing);
      layout_->addWidget(box, outerRow_, 1);
    } else {
      layout_->addWidget(box, ++outerRow_, 0, 1, 2);
    }
  }
  // The box becomes the parent as well as the place on screen. Radio buttons exclude each other
  // among siblings, so this is what ties the radios of one group together.
  cell->setParent(groupGrid_->parentWidget());
  if (cell != control && control->parentWidget() != cell) control->setParent(cell);
  if (entry.sameRow && groupRow_ >= 0) {
    // A control that continues a row gets no caption or unit label, even if its entry names them.
    // After a field with a unit, the first such control goes to column 3 and the next to column 4.
    groupGrid_->addWidget(cell, groupRow_, rowColumn_++);
    return;
  }
  ++groupRow_;
  if (CarriesOwnCaption(entry.kind)) {
    // The control covers the caption and field columns, so whatever continues the row starts at
    // column 2.
    groupGrid_->addWidget(cell, groupRow_, 0, 1, 2);
    rowColumn_ = 2;
    return;
  }
  auto* caption =
      new QLabel(QString::fromUtf8(entry.label ? entry.label : ""), cell->parentWidget());
  // With a buddy, a mnemonic in the caption moves the focus to the field.
  caption->setBuddy(control);
  if (entry.labelId) SetId(caption, entry.labelId), extras_.push_back(caption);
  if (entry.hidden) caption->setHidden(true);
  groupGrid_->addWidget(caption, groupRow_, 0);
  // Plain text fields run from column 1 through the stretching column 4, so they grow with the box
  // while numeric edits keep their width.
  const bool wide = entry.kind == ControlKind::Line || entry.kind == ControlKind::MultiLine;
  groupGrid_->addWidget(cell, groupRow_, 1, 1, wide ? 4 : 1);
  rowColumn_ = wide ? 5 : 2;
  if (entry.unit) {
    auto* unit = new QLabel(QString::fromUtf8(entry.unit), cell->parentWidget());
    if (entry.unitId) SetId(unit, entry.unitId), extras_.push_back(unit);
    groupGrid_->addWidget(unit, groupRow_, rowColumn_);
  }
  // What continues the row (a button, an icon) follows the unit, or the field without one.
  rowColumn_ = entry.unit ? 3 : 2;
}

// Table controls win over extras, and the first match wins within each list. An entry whose id
// equals a neighbour's default spin id would therefore hide that spin.
QWidget* PageBinder::Control(int id) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].id == id) return controls_[i];
  }
  for (QWidget* extra : extras_) {
    if (IdOf(extra) == id) return extra;
  }
  return nullptr;
}

// The id must belong to a spin edit. A plain edit's parent is the whole group box, where the
// search could find another entry's spin.
bool PageBinder::SetSpinValue(int id, double value) const {
  auto* edit = Get<ValidatingEdit>(id);
  auto* spin = edit ? edit->parentWidget()->findChild<ScaledSpinButton*>() : nullptr;
  if (!spin || !spin->SetValue(value, false)) return false;
  // The text is built from the value the spin now holds, not from the argument, so the two agree.
  // With a format of "%.2f", a held 1.5 is shown as "1.50".
  edit->setText(QString::fromStdString(
      platform::FormatRuntime(spin->FormatText().toStdString().c_str(), spin->Value())));
  return true;
}

// Gives 0 when there is no such edit or spin, which a caller cannot tell from a real 0. As in
// SetSpinValue, the id must be that of a spin edit.
double PageBinder::SpinValue(int id) const {
  auto* edit = Get<ValidatingEdit>(id);
  auto* spin = edit ? edit->parentWidget()->findChild<ScaledSpinButton*>() : nullptr;
  return spin ? spin->Value() : 0.0;
}

// The widget's type picks the branch, and the order matters: a ValidatingEdit is also a QLineEdit,
// so it has to be tested before the plain line edit.
void PageBinder::SetText(const ControlEntry& entry, QWidget* control, const QString& text) {
  if (auto* edit = qobject_cast<ValidatingEdit*>(control)) {
    if (entry.kind == ControlKind::SpinEdit && !entry.textValue) {
      // A value the spin takes is written in the spin's format; any other value is ignored
      // and the field keeps what it showed.
      if (const auto v = platform::ParseDouble(text.toStdString())) SetSpinValue(entry.id, *v);
      return;
    }
    // For a textValue entry the text is written in any case, even when it is no number or the spin
    // refuses it. The spin may then hold an older value than the text shows.
    if (entry.kind == ControlKind::SpinEdit) {
      // The spin follows a text it can take.
      if (const auto v = platform::ParseDouble(text.toStdString())) {
        auto* spin = edit->parentWidget()->findChild<ScaledSpinButton*>();
        if (spin) spin->SetValue(*v, false);
      }
    }
    edit->setText(text);
  } else if (auto* box = qobject_cast<QAbstractButton*>(control)) {
    // Anything but "1" unchecks. A checked radio that has siblings ignores this; it goes off when
    // another radio of its group receives "1".
    if (box->isCheckable()) box->setChecked(text.trimmed() == "1");
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    // The item text must match exactly. If none does, findText gives -1 and the combo is left with
    // no selection.
    combo->setCurrentIndex(combo->findText(text));
  } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
    line->setText(text);
  } else if (auto* multi = qobject_cast<QPlainTextEdit*>(control)) {
    multi->setPlainText(text);
  }
}

// Produces the text that a field binding's `set` parses. Numbers are read first and written
// afresh, so stray characters in an edit never reach the configuration.
QString PageBinder::GetText(const ControlEntry& entry, QWidget* control) const {
  const bool integral = entry.field.integral;
  if (IsNumericEdit(entry.kind)) {
    auto* edit = qobject_cast<QLineEdit*>(control);
    double v = entry.kind == ControlKind::SpinEdit && !entry.textValue ? SpinValue(entry.id)
                                                                       : DecimalValue(edit->text());
    // Cuts toward zero, so 7.9 becomes 7 and -7.9 becomes -7, and a whole-number field is not
    // handed a fraction.
    if (integral) v = std::trunc(v);
    // Seventeen significant digits bring a double back unchanged when the text is parsed.
    return QString::fromStdString(Format("%.17g", v));
  }
  if (auto* box = qobject_cast<QAbstractButton*>(control)) return box->isChecked() ? "1" : "0";
  if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText();
  if (auto* line = qobject_cast<QLineEdit*>(control)) return line->text();
  if (auto* multi = qobject_cast<QPlainTextEdit*>(control)) return multi->toPlainText();
  return {};
}

void PageBinder::AbsorbState(PageState& state) const {
  for (size_t i = 0; i < entries_.size(); ++i) Absorb(state, i);
}

void PageBinder::AbsorbState(PageState& state, std::span<const int> order) const {
  // The list decides both order and extent: an id without an entry is passed over, and a control
  // whose id is not listed adds nothing.
  for (int id : order) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].id == id) Absorb(state, i);
    }
  }
}

// The casts are used without a null check and rely on Make having created the widget type that
// belongs to the kind. Spin values go in untruncated, so a state can differ in a fraction that
// Gather would cut off.
void PageBinder::Absorb(PageState& state, size_t i) const {
  const ControlEntry& entry = entries_[i];
  QWidget* control = controls_[i];
  switch (entry.kind) {
    case ControlKind::SpinEdit:
      state.AbsorbDouble(entry.textValue ? DecimalValue(qobject_cast<QLineEdit*>(control)->text())
                                         : SpinValue(entry.id));
      break;
    case ControlKind::Edit:
    case ControlKind::RangeEdit:
      state.AbsorbDouble(DecimalValue(qobject_cast<QLineEdit*>(control)->text()));
      break;
    case ControlKind::Check:
    case ControlKind::Radio:
      state.AbsorbCheck(qobject_cast<QAbstractButton*>(control)->isChecked());
      break;
    case ControlKind::Combo:
    case ControlKind::Color:
    case ControlKind::ModeCombo:
      state.AbsorbCombo(*qobject_cast<QComboBox*>(control));
      break;
    case ControlKind::Line:
      state.AbsorbText(qobject_cast<QLineEdit*>(control)->text());
      break;
    case ControlKind::MultiLine:
      state.AbsorbText(qobject_cast<QPlainTextEdit*>(control)->toPlainText());
      break;
    default:
      break;
  }
}

namespace {
// Gather and CopyFields both ask this function, so they cover the same fields. Scatter does not,
// which is how read-only and scatterOnly entries still get shown.
bool Gathered(const ControlEntry& entry) {
  if (!entry.field || entry.scatterOnly) return false;
  switch (entry.kind) {
    case ControlKind::ReadOnly:
    case ControlKind::Password:
    case ControlKind::Button:
    case ControlKind::ClearButton:
    case ControlKind::Icon:
    case ControlKind::Text:
      return false;
    default:
      return true;
  }
}
}  // namespace

// Writes into an existing configuration: fields that no gathered entry binds keep the values they
// had in `out`.
void PageBinder::Gather(config::SensorConfiguration& out) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (Gathered(entries_[i])) entries_[i].field.set(out, GetText(entries_[i], controls_[i]));
  }
}

// Works on the two configurations alone and reads no control, so edits pending on the page are not
// included.
void PageBinder::CopyFields(const config::SensorConfiguration& from,
                            config::SensorConfiguration& to) const {
  for (const ControlEntry& entry : entries_) {
    if (Gathered(entry)) entry.field.Copy(from, to);
  }
}

// Signals are not blocked here. A combo whose selection moves, or a text field whose content
// changes, calls `changed` while later entries still show their old values.
void PageBinder::Scatter(const config::SensorConfiguration& in) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].field) SetText(entries_[i], controls_[i], entries_[i].field.get(in));
  }
}

// Only ValidatingEdit controls are tested. An invalid edit without a message of its own reports
// kValidityMethodMissing in its place.
int PageBinder::FirstInvalid() const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    auto* edit = qobject_cast<ValidatingEdit*>(controls_[i]);
    if (edit && edit->isEnabled() && !edit->IsValid()) {
      return entries_[i].invalidMessage ? entries_[i].invalidMessage : kValidityMethodMissing;
    }
  }
  return 0;
}

// Here the list sets the order, not the table. An id that is missing, or that belongs to something
// other than a validating edit, counts as passed.
int PageBinder::FirstInvalid(std::span<const ValidityCheck> checks) const {
  for (const ValidityCheck& check : checks) {
    auto* edit = Get<ValidatingEdit>(check.id);
    if (edit && !edit->IsValid()) return check.message;
  }
  return 0;
}

}  // namespace ostrimo::ui
