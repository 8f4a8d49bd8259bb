#include "ui/pages/PageBinder.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include "platform/Format.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/ScaledSpinButton.h"
#include "ui/controls/ValidatingEdit.h"
#include "ui/pages/CSetupPage.h"
#include "ui/pages/PageState.h"

namespace ostrimo::ui {

PageBinder::PageBinder(QWidget* content, std::span<const ControlEntry> entries,
                       std::function<void()> changed)
    : entries_(entries.begin(), entries.end()), layout_(new QGridLayout(content)) {
  int row = 0;
  for (const ControlEntry& entry : entries_) {
    QWidget* control = nullptr;
    QWidget* cell = nullptr;  // what goes into the form's second column
    switch (entry.kind) {
      case ControlKind::Edit:
      case ControlKind::RangeEdit:
      case ControlKind::SpinEdit: {
        auto* edit = entry.kind == ControlKind::RangeEdit ? new RangeEdit(content)
                                                          : new ValidatingEdit(content);
        edit->SetFlags(entry.flags);
        edit->SetDecimals(entry.decimals);
        edit->SetInvalidColour(ValidatingEdit::kPageInvalid);
        if (auto* range = qobject_cast<RangeEdit*>(edit)) range->SetRange(entry.low, entry.high);
        QObject::connect(edit, &ValidatingEdit::Changed, content, changed);
        control = cell = edit;
        if (entry.kind == ControlKind::SpinEdit) {
          cell = new QWidget(content);
          auto* pair = new QHBoxLayout(cell);
          pair->setContentsMargins(0, 0, 0, 0);
          pair->setSpacing(0);
          edit->setParent(cell);
          auto* spin = new ScaledSpinButton(cell);
          SetId(spin, entry.id + 1);
          spin->SetScale(entry.scale);
          spin->SetFormat(entry.format);
          spin->SetRange(entry.low, entry.high);
          spin->SetBuddy(edit);
          QObject::connect(spin, &ScaledSpinButton::Stepped, content, changed);
          pair->addWidget(edit);
          pair->addWidget(spin);
        }
        break;
      }
      case ControlKind::Check: {
        auto* box = new QCheckBox(QString::fromUtf8(entry.label), content);
        QObject::connect(box, &QCheckBox::clicked, content, changed);
        control = cell = box;
        break;
      }
      case ControlKind::Combo:
      case ControlKind::Color: {
        CIDCombo* combo =
            entry.kind == ControlKind::Color ? new CColor(content) : new CIDCombo(content);
        QObject::connect(combo, &QComboBox::currentIndexChanged, content, changed);
        control = cell = combo;
        break;
      }
      case ControlKind::Text:
        control = cell = new QLabel(QString::fromUtf8(entry.label), content);
        break;
    }
    SetId(control, entry.id);
    controls_.push_back(control);
    if (entry.kind == ControlKind::Check || entry.kind == ControlKind::Text) {
      layout_->addWidget(cell, row, 0, 1, 2);
    } else {
      auto* label = new QLabel(QString::fromUtf8(entry.label), content);
      label->setBuddy(control);
      layout_->addWidget(label, row, 0);
      layout_->addWidget(cell, row, 1);
    }
    ++row;
  }
  // Initial values, set silently: they are the page's defaults, not changes.
  for (size_t i = 0; i < entries_.size(); ++i) {
    const ControlEntry& entry = entries_[i];
    QWidget* control = controls_[i];
    if (auto* combo = qobject_cast<CIDCombo*>(control)) {
      QSignalBlocker block(combo);
      const int select = platform::ParseInteger(entry.initial).value_or(-1);
      if (auto* colours = qobject_cast<CColor*>(combo)) {
        colours->FillColors(static_cast<std::uint32_t>(select));
      } else {
        combo->Fill(entry.items, select);
      }
    } else if (entry.kind != ControlKind::Text) {
      SetText(entry, control, QString::fromUtf8(entry.initial));
    }
  }
  layout_->setRowStretch(row, 1);
}

QWidget* PageBinder::Control(int id) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].id == id) return controls_[i];
  }
  return nullptr;
}

void PageBinder::SetText(const ControlEntry& entry, QWidget* control, const QString& text) {
  if (auto* edit = qobject_cast<ValidatingEdit*>(control)) {
    if (entry.kind == ControlKind::SpinEdit) {
      auto* spin = FindById<ScaledSpinButton>(control->parentWidget(), entry.id + 1);
      const auto v = platform::ParseDouble(text.toStdString());
      // A value the spin takes is written in the spin's format; any other text as it is.
      if (spin && v && spin->SetValue(*v, false)) {
        edit->setText(QString::fromStdString(
            platform::FormatRuntime(spin->FormatText().toStdString().c_str(), spin->Value())));
        return;
      }
    }
    edit->setText(text);
  } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
    box->setChecked(text.trimmed() == "1");
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    combo->setCurrentIndex(combo->findText(text));
  }
}

QString PageBinder::GetText(const ControlEntry&, QWidget* control) const {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  if (auto* box = qobject_cast<QCheckBox*>(control)) return box->isChecked() ? "1" : "0";
  if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText();
  return {};
}

void PageBinder::AbsorbState(PageState& state) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    QWidget* control = controls_[i];
    if (auto* edit = qobject_cast<QLineEdit*>(control)) state.AbsorbText(edit->text());
    if (auto* box = qobject_cast<QCheckBox*>(control)) state.AbsorbCheck(box->isChecked());
    if (auto* combo = qobject_cast<QComboBox*>(control)) state.AbsorbCombo(*combo);
  }
}

void PageBinder::Gather(config::SensorConfiguration& out) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].field) entries_[i].field.set(out, GetText(entries_[i], controls_[i]));
  }
}

void PageBinder::Scatter(const config::SensorConfiguration& in) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].field) SetText(entries_[i], controls_[i], entries_[i].field.get(in));
  }
}

int PageBinder::FirstInvalid() const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    auto* edit = qobject_cast<ValidatingEdit*>(controls_[i]);
    if (edit && edit->isEnabled() && !edit->IsValid()) {
      return entries_[i].invalidMessage ? entries_[i].invalidMessage : kValidityMethodMissing;
    }
  }
  return 0;
}

}  // namespace ostrimo::ui
