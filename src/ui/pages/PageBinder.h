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
  explicit operator bool() const { return static_cast<bool>(get); }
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
  return QString::fromStdString(platform::FormatRuntime(format ? format : "%g", v));
}
inline QString ToText(double v, const char* format) {
  return QString::fromStdString(platform::FormatRuntime(format ? format : "%g", v));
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
          }};
}

// Binds the attribute `name` of block `block` through the block's field table. The page keeps
// its own display format (and range, in its control entry).
template <class Block>
FieldBinding BindAttribute(Block config::SensorConfiguration::*block, std::string_view name,
                           const char* format = nullptr) {
  const auto at = detail::FieldNamed<Block>(name).at;
  return {[block, at, format](const config::SensorConfiguration& c) {
            // The accessor wants a record it may write through; this one only reads.
            auto& record = const_cast<Block&>(c.*block);
            return std::visit([format](auto* v) { return detail::ToText(*v, format); }, at(record));
          },
          [block, at](config::SensorConfiguration& c, const QString& text) {
            std::visit([&text](auto* v) { detail::FromText(text, *v); }, at(c.*block));
          }};
}

enum class ControlKind {
  Edit,       // ValidatingEdit
  RangeEdit,  // RangeEdit with the table's range
  SpinEdit,   // ValidatingEdit with a ScaledSpinButton (id + 1) as its spin
  Check,      // check box
  Combo,      // CIDCombo filled from the table's items
  Color,      // CColor
  Text,       // static text
};

struct ControlEntry {
  int id;
  ControlKind kind;
  const char* label;
  FieldBinding field = {};
  int flags = 7;
  int decimals = 15;
  double scale = 1.0;             // spin step value
  const char* format = "%g";      // how a value is written into the control
  double low = 0, high = 0;       // range (range edits and spins) when low < high
  const char* initial = "";       // initial text; "1" checks a check box; item data of a combo
  int invalidMessage = 0;         // validation message id when this field is invalid
  const IdItem* items = nullptr;  // combo items, ending with a 0 string id
};

class PageBinder {
 public:
  // Makes the controls of the table on `content`, in table order, in a two-column form; their
  // change signals call `changed`.
  PageBinder(QWidget* content, std::span<const ControlEntry> entries,
             std::function<void()> changed);

  QWidget* Control(int id) const;
  // Absorbs every bound control in table order: edits their text, check boxes 1 or 0, combo
  // boxes their selected text.
  void AbsorbState(PageState& state) const;
  void Gather(config::SensorConfiguration& out) const;
  void Scatter(const config::SensorConfiguration& in);
  // The validation message of the first enabled edit that is not valid, or 0.
  int FirstInvalid() const;
  QGridLayout* Layout() const { return layout_; }

 private:
  void SetText(const ControlEntry& entry, QWidget* control, const QString& text);
  QString GetText(const ControlEntry& entry, QWidget* control) const;

  std::vector<ControlEntry> entries_;
  std::vector<QWidget*> controls_;
  QGridLayout* layout_;
};

}  // namespace ostrimo::ui
