// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A 32-bit checksum of a page's control values. Only equality of two states is ever used: a page
// is modified when its state differs from the one it had when last applied or scattered.

#include <QString>
#include <cstdint>
#include <string_view>

class QComboBox;

namespace ostrimo::ui {

class PageState {
 public:
  void AbsorbByte(std::uint8_t b) { s_ = (s_ + ((b ^ (s_ >> 8)) & 0xFFu)) * 52845u + 22719u; }
  // Least significant byte first.
  void AbsorbInt(std::int32_t v);
  void AbsorbDouble(double v);
  void AbsorbCheck(bool checked) { AbsorbInt(checked ? 1 : 0); }
  void AbsorbText(std::string_view text);
  void AbsorbText(const QString& text);
  // The selected item's text; nothing without a selection.
  void AbsorbCombo(const QComboBox& combo);

  std::uint32_t Value() const { return s_; }

 private:
  std::uint32_t s_ = 0;
};

}  // namespace ostrimo::ui
