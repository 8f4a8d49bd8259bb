// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pages/PageState.h"

#include <QComboBox>
#include <bit>

namespace ostrimo::ui {

// Breaks typed control values into bytes for AbsorbByte, whose result depends on all bytes before,
// so the order of calls matters. Shifting the value, not reading its memory, keeps the byte order
// the same on every machine.
void PageState::AbsorbInt(std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i, u >>= 8) AbsorbByte(static_cast<std::uint8_t>(u & 0xFFu));
}

void PageState::AbsorbDouble(double v) {
  // Hashes the bit pattern, so 0.0 and -0.0 count as different values.
  auto u = std::bit_cast<std::uint64_t>(v);
  for (int i = 0; i < 8; ++i, u >>= 8) AbsorbByte(static_cast<std::uint8_t>(u & 0xFFu));
}

void PageState::AbsorbText(std::string_view text) {
  // No length or terminator is added: an empty text leaves the state unchanged.
  for (char c : text) AbsorbByte(static_cast<std::uint8_t>(c));
}

void PageState::AbsorbText(const QString& text) {
  AbsorbText(text.toStdString());
}

void PageState::AbsorbCombo(const QComboBox& combo) {
  if (combo.currentIndex() >= 0) AbsorbText(combo.currentText());
}

}  // namespace ostrimo::ui
