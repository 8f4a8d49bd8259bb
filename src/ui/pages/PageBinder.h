// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pages from descriptor tables: a page lists its controls (id, kind, label, configuration field,
// character flags, decimals, spin scale, format, range, initial value, validation message) and
// the binder makes them, takes their state, gathers them into a configuration and scatters a
// configuration back into them. The page's own code keeps only its special rules. GUI thread.

#include <QString>
#include <QtGlobal>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "config/ConfigurationFields.h"
#include "config/SensorConfiguration.h"
#include "platform/Format.h"
#include "ui/controls/Combos.h"

class QWidget;
class QGridLayout;

namespace ostrimo::ui {

class PageState;

// One configuration field seen as text: numbers with the binding's format, check boxes as
// "1" or "0", combo boxes as their item text.
struct FieldBinding {
  std::function<QString(const config::SensorConfiguration&)> get;
  std::function<void(config::SensorConfiguration&, const QString&)> set;
  // Copies the field from one configuration to another exactly (no text in between); without
  // it the text goes across.
  std::function<void(const config::SensorConfiguration&, config::SensorConfiguration&)> copy = {};
  // A whole-number field: a spin's value is truncated toward zero before it is stored.
  bool integral = false;
  explicit operator bool() const { return static_cast<bool>(get); }
  void Copy(const config::SensorConfiguration& from, config::SensorConfiguration& to) const {
    copy ? copy(from, to) : set(to, get(from));
  }
};

namespace detail {
inline QString ToText(int v, const char*) {
  return QString::number(v);
}
inline QString ToText(unsigned v, const char*) {
  return QString::number(v);
}
inline QString ToText(const config::SystemTime&, const char*) {
  return {};
}
inline QString ToText(float v, const char* format) {
  return QString::fromStdString(
      platform::FormatRuntime(format ? format : "%g", static_cast<double>(v)));
}
// "%g" keeps six significant digits only: a value scattered into an edit and gathered back
// would silently lose the rest, so such fields are shown with fifteen.
inline const char* KeepPrecision(const char* format) {
  return !format || std::string_view(format) == "%g" ? "%.15g" : format;
}
inline QString ToText(double v, const char* format) {
  return QString::fromStdString(platform::FormatRuntime(KeepPrecision(format), v));
}
inline QString ToText(const std::string& v, const char*) {
  return QString::fromStdString(v);
}
inline void FromText(const QString& t, int& v) {
  if (auto n = platform::ParseInteger(t.toStdString())) v = static_cast<int>(*n);
}
inline void FromText(const QString& t, unsigned& v) {
  if (auto n = platform::ParseInteger(t.toStdString()); n && *n >= 0) v = static_cast<unsigned>(*n);
}
inline void FromText(const QString& t, double& v) {
  if (auto n = platform::ParseDouble(t.toStdString())) v = *n;
}
inline void FromText(const QString& t, float& v) {
  if (auto n = platform::ParseDouble(t.toStdString())) v = static_cast<float>(*n);
}
inline void FromText(const QString& t, std::string& v) {
  v = t.toStdString();
}
inline void FromText(const QString&, config::SystemTime&) {}

// The field of an attribute of the record; a name the table does not hold is a mistake in the
// page's own table and stops the program at once rather than binding nothing.
template <class Record>
const config::Field<Record>& FieldNamed(std::string_view name) {
  const config::Field<Record>* field = config::FindField<Record>(name);
  if (!field) qFatal("no configuration attribute named %.*s", int(name.size()), name.data());
  return *field;
}
}  // namespace detail

// Binds member `field` of block `block` of the configuration.
template <class Block, class T>
FieldBinding Bind(Block config::SensorConfiguration::*block, T Block::*field,
                  const char* format = nullptr) {
  return {[block, field, format](const config::SensorConfiguration& c) {
            return detail::ToText(c.*block.*field, format);
          },
          [block, field](config::SensorConfiguration& c, const QString& text) {
            detail::FromText(text, c.*block.*field);
          },
          [block, field](const config::SensorConfiguration& from, config::SensorConfiguration& to) {
            to.*block.*field = from.*block.*field;
          },
          std::is_integral_v<T>};
}

// Binds the attribute `name` of block `block` through the block's field table. The page keeps
// its own display format (and range, in its control entry).
template <class Block>
FieldBinding BindAttribute(Block config::SensorConfiguration::*block, std::string_view name,
                           const char* format = nullptr) {
  const auto at = detail::FieldNamed<Block>(name).at;
  Block probe;
  const bool integral = std::visit(
      [](auto* v) { return std::is_integral_v<std::remove_pointer_t<decltype(v)>>; }, at(probe));
  return {[block, at, format](const config::SensorConfiguration& c) {
            // The accessor wants a record it may write through; this one only reads.
            auto& record = const_cast<Block&>(c.*block);
            return std::visit([format](auto* v) { return detail::ToText(*v, format); }, at(record));
          },
          [block, at](config::SensorConfiguration& c, const QString& text) {
            std::visit([&text](auto* v) { detail::FromText(text, *v); }, at(c.*block));
          },
          [block, at](const config::SensorConfiguration& from, config::SensorConfiguration& to) {
            auto source = at(const_cast<Block&>(from.*block));
            std::visit([&source](auto* v) { *v = *std::get<decltype(v)>(source); }, at(to.*block));
          },
          integral};
}

enum class ControlKind {
  Edit,         // ValidatingEdit; its state and gather are its text's decimal value
  RangeEdit,    // RangeEdit with the table's range
  SpinEdit,     // ValidatingEdit with a ScaledSpinButton (spinId, else id + 1) as its spin
  Check,        // check box
  Combo,        // CIDCombo filled from the table's items (sorted when `sorted`)
  Color,        // CColor
  Text,         // static text
  ModeCombo,    // CModeCombo filled from the table's items
  ClearButton,  // push button that only clears the check box `target`
  Radio,        // radio button; the radios of one group exclude each other
  ReadOnly,     // read-only value field: shown by a scatter, never gathered, not in the state
  MultiLine,    // multi-line text edit; its text is the state and the value
  Password,     // password field: not in the state, not gathered, changes modify nothing
  Icon,         // small icon with the table's tooltip (`initial`: "warning" or "info")
  Button,       // plain push button; the page connects it itself
  Line,         // plain one-line text edit (names, paths); its text is the state and the value
};

struct ControlEntry {
  int id;
  ControlKind kind;
  const char* label = nullptr;
  FieldBinding field = {};
  int flags = 7;
  int decimals = 15;
  double scale = 1.0;             // spin step value
  const char* format = "%g";      // how a value is written into the control
  double low = 0, high = 0;       // range (range edits and spins) when low < high
  const char* initial = "";       // initial text; "1" checks a check box; item data of a combo
  int invalidMessage = 0;         // validation message id when this field is invalid
  const IdItem* items = nullptr;  // combo items, ending with a 0 string id
  // Placement: the title of the group box the control sits in (null: the page itself; the
  // entries of one group follow each other), whether that group sits beside the previous one,
  // and whether the control continues the previous control's row.
  const char* group = nullptr;
  bool besidePrevious = false;
  bool sameRow = false;
  const char* unit = nullptr;  // unit label after the field
  int unitId = 0;              // id of the unit label (0: none)
  int labelId = 0;             // id of the caption label (0: none)
  int spinId = 0;              // id of the spin (0: id + 1)
  int target = 0;              // the check box a clear button clears
  const char* tip = nullptr;   // tooltip
  bool sorted = false;         // combo items kept in text order
  bool hidden = false;         // made hidden (the page may show it later)
  bool scatterOnly = false;    // a scatter shows the field; a gather leaves it alone
  int invalidColour = 1;       // 1: the pages' invalid colour, 0: the edit's default one
  bool textValue = false;      // a spin edit whose state and gather take its text, not its spin
};

// A spin edit's entry: an edit with `flags` and `decimals`, its spin stepping by `scale` through
// low..high and writing values with `format`; `initial` is the edit's first text. Placement and
// ids beyond these are set on the entry it returns.
ControlEntry SpinEntry(int id, const char* label, FieldBinding field, int flags, int decimals,
                       double scale, const char* format, double low, double high,
                       const char* initial, const char* group, const char* unit = nullptr);
// A range edit's entry: an edit with `flags` and `decimals` accepting low..high.
ControlEntry RangeEntry(int id, const char* label, FieldBinding field, int flags, int decimals,
                        double low, double high, const char* initial, const char* group,
                        const char* unit = nullptr);

// One validity rule of a page: when control `id` is not valid the page reports `message`.
// A page lists them in the order its fields are checked; disabled edits are checked too.
struct ValidityCheck {
  int id;
  int message;
};

// The decimal value at the start of a text, as a C decimal conversion reads it: leading blanks
// skipped, the longest number read, 0 when there is none. Independent of the locale.
double DecimalValue(const QString& text);

// Writes a printf "%e" text with its exponent as a plain integer and the trailing zeros of its
// mantissa removed (the decimal point stays): "1.000e-07" becomes "1.e-7". Other texts pass.
QString CompactExponent(const QString& text);

class PageBinder {
 public:
  // Makes the controls of the table on `content`, in table order, in a two-column form; their
  // change signals call `changed`.
  PageBinder(QWidget* content, std::span<const ControlEntry> entries,
             std::function<void()> changed);

  // The control with that id among this page's controls (spins, unit and caption labels
  // included), or null. Ids repeat across pages, so they are only ever looked up here.
  QWidget* Control(int id) const;
  template <class T>
  T* Get(int id) const {
    return qobject_cast<T*>(Control(id));
  }
  // Absorbs every control in table order: spin edits their spin value, other numeric edits
  // their text's decimal value (as doubles), check boxes and radios 1 or 0, combo boxes their
  // selected text, text edits their text. Read-only fields, passwords and buttons add nothing.
  void AbsorbState(PageState& state) const;
  // The same for the controls with these ids, in this order (a page whose state order differs
  // from its placement).
  void AbsorbState(PageState& state, std::span<const int> order) const;
  // Spin edits give their spin value (truncated for whole-number fields), numeric edits their
  // decimal value, the rest their text.
  void Gather(config::SensorConfiguration& out) const;
  // A spin edit takes a value only when its spin does (an outside value leaves it as it was).
  void Scatter(const config::SensorConfiguration& in);
  // Copies every gathered field from one configuration to another.
  void CopyFields(const config::SensorConfiguration& from, config::SensorConfiguration& to) const;
  // The validation message of the first enabled edit that is not valid, in table order, or 0.
  int FirstInvalid() const;
  // The message of the first check in the list whose control is not valid, or 0.
  int FirstInvalid(std::span<const ValidityCheck> checks) const;
  // The page's outer layout: the groups and free controls, one above the other.
  QGridLayout* Layout() const { return layout_; }
  // Sets a spin edit through its spin: false (and nothing changes) outside the spin's range.
  bool SetSpinValue(int id, double value) const;
  double SpinValue(int id) const;

 private:
  void Place(QWidget* content, const ControlEntry& entry, QWidget* control, QWidget* cell);
  QWidget* Make(QWidget* parent, const ControlEntry& entry, const std::function<void()>& changed,
                QWidget** cell);
  void Absorb(PageState& state, size_t index) const;
  void SetText(const ControlEntry& entry, QWidget* control, const QString& text);
  QString GetText(const ControlEntry& entry, QWidget* control) const;

  std::vector<ControlEntry> entries_;
  std::vector<QWidget*> controls_;
  std::vector<QWidget*> extras_;  // spins, unit and caption labels, found by id as well
  QGridLayout* layout_;
  // Placement state while the controls are made.
  QGridLayout* groupGrid_ = nullptr;
  const char* groupTitle_ = nullptr;
  int outerRow_ = -1;
  int groupRow_ = -1;
  int rowColumn_ = 0;
  std::vector<QWidget*> besideBoxes_;  // group boxes that share a row with another
};

}  // namespace ostrimo::ui
