// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/controls/ValidatingEdit.h"

#include <QKeyEvent>

#include "platform/Format.h"
#include "platform/MessageCatalogue.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/UserPrompts.h"

namespace ostrimo::ui {

using namespace platform;

// Colours a line edit by whether its text is a number that its owner accepts. Typed keys are
// filtered before they are inserted, pasted and other edited text afterwards in FilterInserted. A
// text change then stores the text in before_ and runs Revalidate, which parses it, calls
// CheckValue only when the syntax is good and lets Paint turn result_ into colours. Changed
// follows unless the text was set silently. RangeEdit has its own CheckValue, which compares the
// number with its bounds and sends no message.
const QColor ValidatingEdit::kDefaultInvalid{255, 128, 128};
const QColor ValidatingEdit::kPageInvalid{250, 160, 160};
const QColor ValidatingEdit::kIncomplete{255, 255, 128};
const QColor ValidatingEdit::kValid{192, 255, 192};

// A state machine in which result holds the verdict on the text read so far, so text that ends
// early gets the right answer: empty text is Neutral and "1e-" is Incomplete. With two decimals
// "1.25" is Valid, while "1.255" is Invalid at its third fraction digit.
ParseResult ParseNumberText(const QString& text, int flags, int decimals) {
  enum State { Start, Integer, Fraction, ExponentMark, Exponent };
  State state = Start;
  ParseResult result = ParseResult::Neutral;
  int fractionDigits = 0;
  for (qsizetype i = 0; i < text.size();) {
    const QChar c = text[i];
    const bool digit = c >= '0' && c <= '9';
    const bool e = c == 'e' || c == 'E';
    switch (state) {
      case Start:
        // Blanks are skipped only ahead of the number; one after it is Invalid.
        if (c == ' ' || c == '\t') {
          ++i;
        } else if (c == '+' && (flags & kAllowSigns)) {
          state = Integer, ++i;
        } else if (c == '-' && (flags & (kAllowSigns | kAllowMinus))) {
          state = Integer, result = ParseResult::Incomplete, ++i;
        } else if (c == '.') {
          state = Fraction, result = ParseResult::Incomplete, ++i;
        } else if (digit) {
          state = Integer;  // read again as part of the integer
        } else if (e && (flags & kAllowExponent)) {
          state = ExponentMark, result = ParseResult::Incomplete, ++i;
        } else {
          return ParseResult::Invalid;
        }
        break;
      case Integer:
        if (digit) {
          result = ParseResult::Valid, ++i;
        } else if (c == '.' && decimals > 0) {
          // "1." already counts as Valid, whereas a lone "." is Incomplete.
          state = Fraction, result = ParseResult::Valid, ++i;
        } else if (e) {
          state = ExponentMark, result = ParseResult::Incomplete, ++i;
        } else {
          return ParseResult::Invalid;
        }
        break;
      case Fraction:
        if (digit) {
          if (++fractionDigits > decimals) return ParseResult::Invalid;
          result = ParseResult::Valid, ++i;
        } else if (e) {
          state = ExponentMark, result = ParseResult::Incomplete, ++i;
        } else {
          return ParseResult::Invalid;
        }
        break;
      case ExponentMark:
        if (c == '+' || c == '-') {
          state = Exponent, result = ParseResult::Incomplete, ++i;
        } else if (digit) {
          state = Exponent;  // read again as part of the exponent
        } else {
          return ParseResult::Invalid;
        }
        break;
      case Exponent:
        if (!digit) return ParseResult::Invalid;
        result = ParseResult::Valid, ++i;
        break;
    }
  }
  return result;
}

// Sets beep only for a character that can belong to a number but is switched off here: with no
// decimals "." is refused with a beep, "x" without one.
bool CharacterAllowed(QChar c, int flags, int decimals, bool* beep) {
  *beep = false;
  if ((c >= '0' && c <= '9') || c == '\b') return true;
  bool allowed = false;
  if (c == '+') {
    allowed = flags & kAllowSigns;
  } else if (c == '-') {
    allowed = flags & (kAllowSigns | kAllowMinus);
  } else if (c == '.') {
    allowed = decimals > 0;
  } else if (c == 'e' || c == 'E') {
    allowed = flags & kAllowExponent;
  } else {
    return false;  // ignored without a sound
  }
  *beep = !allowed;
  return allowed;
}

ValidatingEdit::ValidatingEdit(QWidget* parent) : QLineEdit(parent) {
  // Pasted, dropped and input-method text reaches the edit without key presses: what such an
  // edit inserted goes through the same character filter as typing.
  connect(this, &QLineEdit::textEdited, this, [this](const QString& now) { FilterInserted(now); });
  connect(this, &QLineEdit::textChanged, this, [this] {
    // Read from the edit, not from the signal's argument, because FilterInserted may have replaced
    // the text in the meantime.
    before_ = text();
    Revalidate();
    if (!silent_) emit Changed();
  });
  Paint();
}

// Relies on textEdited coming ahead of textChanged, so that before_ still holds the text before
// the edit. When "12" becomes "1x52", head and tail are both 1 and "x5" was inserted; the "x" is
// dropped, leaving "152" with the cursor behind the 5.
void ValidatingEdit::FilterInserted(const QString& now) {
  // The inserted part is what lies between the text's unchanged start and end.
  qsizetype head = 0;
  while (head < now.size() && head < before_.size() && now[head] == before_[head]) ++head;
  // Limited to what lies behind head, so that no character counts twice: "11" grown to "111" has
  // head 2 and tail 0.
  qsizetype tail = 0;
  while (tail < now.size() - head && tail < before_.size() - head &&
         now[now.size() - 1 - tail] == before_[before_.size() - 1 - tail]) {
    ++tail;
  }
  const QString inserted = now.mid(head, now.size() - head - tail);
  QString kept;
  bool beep = false;
  for (const QChar c : inserted) {
    bool refused = false;
    if (CharacterAllowed(c, flags_, decimals_, &refused)) kept += c;
    beep = beep || refused;
  }
  // An edit with nothing refused skips the setText below, which would clear the undo history.
  if (kept.size() == inserted.size()) return;
  if (beep) Beep();
  // setText emits textChanged but not textEdited, so this filter is not entered again.
  setText(now.left(head) + kept + now.right(tail));
  setCursorPosition(static_cast<int>(head + kept.size()));
}

void ValidatingEdit::SetInvalidColour(const QColor& colour) {
  invalid_ = colour;
  Paint();
}

void ValidatingEdit::SetDisabledWindowText(bool on) {
  disabledWindowText_ = on;
  Paint();
}

// textChanged arrives while setText runs, so the flag covers just this change. The text is still
// checked and painted; only Changed is held back.
void ValidatingEdit::SetTextSilently(const QString& text) {
  silent_ = true;
  setText(text);
  silent_ = false;
}

// Checks afresh, since the owner's answer can change while the text stays the same.
bool ValidatingEdit::IsValid() {
  Revalidate();
  return syntaxValid_ && valueAccepted_;
}

void ValidatingEdit::RequestRevalidate() {
  PostMessage(this, UWM_REVALIDATE);
}

bool ValidatingEdit::CheckValue() {
  LResult answer = 0;
  // The low 16 bits carry the id and the top byte holds 3: id 100 gives 0x03000064.
  const auto w = static_cast<WParam>((3u << 24) | (static_cast<unsigned>(IdOf(this)) & 0xFFFFu));
  // When no ancestor accepts the message the answer is 0, and the value counts as refused.
  SendToOwner(this, UWM_CHECK_VALUE, w, HandleOf(this), &answer);
  return answer != 0;
}

void ValidatingEdit::Revalidate() {
  result_ = ParseNumberText(text(), flags_, decimals_);
  syntaxValid_ = result_ == ParseResult::Valid;
  valueAccepted_ = syntaxValid_ && CheckValue();
  // Only a complete number can be turned down here; Neutral and Incomplete keep their own colours.
  if (syntaxValid_ && !valueAccepted_) result_ = ParseResult::Invalid;
  Paint();
}

namespace {
// Black or white, whichever reads better on the background.
QColor TextOn(const QColor& background) {
  return background.lightnessF() > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}
}  // namespace

void ValidatingEdit::Paint() {
  QPalette p = palette();
  // Taken from the default palette, because the edit's own already carries the colours of an
  // earlier state.
  const QPalette standard = QPalette();
  if (isEnabled()) {
    QColor base = standard.color(QPalette::Active, QPalette::Base);
    if (result_ == ParseResult::Incomplete) base = kIncomplete;
    if (result_ == ParseResult::Valid) base = kValid;
    if (result_ == ParseResult::Invalid) base = invalid_;
    p.setColor(QPalette::Base, base);
    // The state colours are fixed and light: their text is dark whatever the palette's text
    // colour (white in a dark palette) would be.
    p.setColor(QPalette::Text, result_ == ParseResult::Neutral
                                   ? standard.color(QPalette::Active, QPalette::Text)
                                   : TextOn(base));
  } else {
    p.setColor(QPalette::Base, standard.color(QPalette::Active, QPalette::Button));
    p.setColor(QPalette::Text, disabledWindowText_
                                   ? standard.color(QPalette::Active, QPalette::WindowText)
                                   : standard.color(QPalette::Disabled, QPalette::Text));
  }
  // Same colours in every colour group, so a disabled or inactive edit shows them as set here.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::Base, p.color(QPalette::Base));
    p.setColor(group, QPalette::Text, p.color(QPalette::Text));
  }
  if (p != palette()) setPalette(p);
}

bool ValidatingEdit::event(QEvent* e) {
  if (AsMessage(e, UWM_REVALIDATE)) {
    // Requests that arrive before the queued call has run are merged into it, so five in a row
    // cause one check.
    if (!revalidationPending_) {
      revalidationPending_ = true;
      QMetaObject::invokeMethod(
          this,
          [this] {
            // Cleared first, so that a request made during the check queues another one.
            revalidationPending_ = false;
            Revalidate();
          },
          Qt::QueuedConnection);
    }
    return true;
  }
  return QLineEdit::event(e);
}

void ValidatingEdit::keyPressEvent(QKeyEvent* e) {
  const QString typed = e->text();
  // Control keys (arrows, delete, shortcuts) pass; printable characters go through the filter.
  if (typed.size() == 1 && typed[0].isPrint() && !(e->modifiers() & Qt::ControlModifier)) {
    bool beep = false;
    if (!CharacterAllowed(typed[0], flags_, decimals_, &beep)) {
      if (beep) Beep();
      // Accepted, so that the refused key does not travel on to the parent widget.
      e->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(e);
}

void ValidatingEdit::changeEvent(QEvent* e) {
  QLineEdit::changeEvent(e);
  // Paint chooses its colours by isEnabled(), so they must be worked out again here.
  if (e->type() == QEvent::EnabledChange) Paint();
}

void RangeEdit::SetRange(double low, double high) {
  // Written this way round so that NaN is refused too; equal or reversed bounds leave the earlier
  // range in place.
  if (!(low < high)) return;
  low_ = low;
  high_ = high;
  hasRange_ = true;
}

// The bounds are written even when no range has been set; only the return value tells.
bool RangeEdit::GetRange(double* low, double* high) const {
  if (low) *low = low_;
  if (high) *high = high_;
  return hasRange_;
}

// Without a range any value passes. Both ends belong to the range: with 1 to 10, 10 passes and
// 10.5 does not.
bool RangeEdit::CheckValue() {
  if (!hasRange_) return true;
  const auto v = ParseDouble(text().toStdString());
  return v && low_ <= *v && *v <= high_;
}

}  // namespace ostrimo::ui
