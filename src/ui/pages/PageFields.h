// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fields of a hand-laid page, each declared once: how its control adds to the page state,
// how the configuration field is shown in the control and taken from it, how it is copied from
// one configuration to another, and when it is not valid. The page's state, gather, scatter,
// copy of its applied values and validity all walk the one list, in its order (which is the
// order the page state absorbs the controls). GUI thread.

#include <QCheckBox>
#include <QLineEdit>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "config/SensorConfiguration.h"
#include "ui/controls/ValidatingEdit.h"
#include "ui/pages/PageState.h"
#include "ui/pages/SpinField.h"

namespace ostrimo::ui {

struct PageField {
  std::function<void(PageState&)> absorb;                           // empty: not part of the state
  std::function<void(config::SensorConfiguration&)> gather;         // empty: not gathered
  std::function<void(const config::SensorConfiguration&)> scatter;  // empty: not scattered
  std::function<void(const config::SensorConfiguration&, config::SensorConfiguration&)> copy;
  std::function<int()> validity;  // the message id of its problem, or 0; empty: always valid
};

class PageFields {
 public:
  PageFields& Add(PageField field) {
    fields_.push_back(std::move(field));
    return *this;
  }
  void AbsorbState(PageState& state) const;
  std::uint32_t State() const;
  void Gather(config::SensorConfiguration& out) const;
  void Scatter(const config::SensorConfiguration& in) const;
  // Copies every field of the list from one configuration to another, exactly.
  void CopyFields(const config::SensorConfiguration& from, config::SensorConfiguration& to) const;
  // The message of the first field that is not valid, in list order, or 0.
  int FirstInvalid() const;
  bool Empty() const { return fields_.empty(); }

 private:
  std::vector<PageField> fields_;
};

// A field `field` of block `block`: read takes the control's value, show puts a value into the
// control, absorb adds the control to the page state (each may be empty).
template <class Block, class T>
PageField BoundField(Block config::SensorConfiguration::*block, T Block::*field,
                     std::function<T()> read, std::function<void(const T&)> show,
                     std::function<void(PageState&)> absorb = {},
                     std::function<int()> validity = {}) {
  PageField f;
  f.absorb = std::move(absorb);
  if (read) {
    f.gather = [block, field, read = std::move(read)](config::SensorConfiguration& c) {
      c.*block.*field = read();
    };
  }
  if (show) {
    f.scatter = [block, field, show = std::move(show)](const config::SensorConfiguration& c) {
      show(c.*block.*field);
    };
  }
  f.copy = [block, field](const config::SensorConfiguration& from,
                          config::SensorConfiguration& to) {
    to.*block.*field = from.*block.*field;
  };
  f.validity = std::move(validity);
  return f;
}

// A check box bound to a whole-number field: checked is 1, a scatter checks it for any value
// but 0; its state is 1 or 0.
template <class Block, class T>
PageField CheckField(QCheckBox* box, Block config::SensorConfiguration::*block, T Block::*field) {
  return BoundField<Block, T>(
      block, field, [box] { return static_cast<T>(box->isChecked() ? 1 : 0); },
      [box](const T& v) { box->setChecked(v != 0); },
      [box](PageState& s) { s.AbsorbCheck(box->isChecked()); });
}

// A numeric edit with its spin: the spin's value (truncated toward zero for a whole-number
// field), a scattered value the spin cannot take leaves it as it was; its state is the spin's
// value; while the edit holds a value the spin refuses, the page reports `message`.
template <class Block, class T>
PageField SpinValueField(const SpinField& spin, Block config::SensorConfiguration::*block,
                         T Block::*field, int message) {
  return BoundField<Block, T>(
      block, field, [spin] { return static_cast<T>(spin.Value()); },
      [spin](const T& v) { spin.Set(static_cast<double>(v)); },
      [spin](PageState& s) { s.AbsorbDouble(spin.Value()); },
      [spin, message] { return spin.edit->IsValid() ? 0 : message; });
}

// A one-line text bound to a text field; its state is the text.
template <class Block>
PageField LineField(QLineEdit* line, Block config::SensorConfiguration::*block,
                    std::string Block::*field) {
  return BoundField<Block, std::string>(
      block, field, [line] { return line->text().toStdString(); },
      [line](const std::string& v) { line->setText(QString::fromStdString(v)); },
      [line](PageState& s) { s.AbsorbText(line->text()); });
}

// A control that adds to the page state and is bound to no field.
inline PageField StateOnly(std::function<void(PageState&)> absorb) {
  PageField f;
  f.absorb = std::move(absorb);
  return f;
}

}  // namespace ostrimo::ui
