// SPDX-License-Identifier: GPL-3.0-or-later
// The custom controls: number parsing and typing, spin scaling, combos, colours, the progress
// window and the Return-reporting edits.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>

#include "GuiTestSupport.h"
#include "config/ColorList.h"
#include "config/ConfigStrings.h"
#include "platform/MessageCatalogue.h"
#include "ui/controls/CProgressDialog.h"
#include "ui/controls/Combos.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/ProgressIds.h"
#include "ui/controls/ReturnEdit.h"
#include "ui/controls/ScaledSpinButton.h"
#include "ui/controls/ValidatingEdit.h"
#include "ui/controls/ValidityLabel.h"

using namespace ostrimo;
using namespace ostrimo::ui;
using namespace ostrimo::platform;

namespace {

// A parent that answers the controls' questions as a page would.
class Owner : public QWidget {
 public:
  // Counts only the UWM_CHECK_VALUE questions, so a test can prove how often a control asked its
  // parent, or that it never did.
  int checks = 0;
  bool accept = true;
  // Compared with the mode index in wParam. The default of -1 matches no item index, so every mode
  // is allowed until a test sets one.
  int refusedMode = -1;
  int returns = 0;
  WParam lastReturnId = 0;

 protected:
  // Stands in for a page: the controls ask by message and read the answer from the message's
  // result. The two questions write 1 or 0 into it and accept the message. The Return report only
  // records the sender's id, since it asks nothing. Other events must reach QWidget, or the widget
  // would no longer show or lay out.
  bool event(QEvent* e) override {
    if (auto* m = AsMessage(e, UWM_CHECK_VALUE)) {
      ++checks;
      m->result = accept ? 1 : 0;
      m->accept();
      return true;
    }
    if (auto* m = AsMessage(e, UWM_MODESELECT_QUERY)) {
      m->result = static_cast<int>(m->wParam) == refusedMode ? 0 : 1;
      m->accept();
      return true;
    }
    if (auto* m = AsMessage(e, UWM_VK_RETURN)) {
      ++returns;
      lastReturnId = m->wParam;
      return true;
    }
    return QWidget::event(e);
  }
};

struct ParseCase {
  const char* text;
  int flags;
  int decimals;
  ParseResult expected;
};

}  // namespace

// Incomplete marks a beginning that more typing can still turn into a number, such as "-" or
// "1e-", while Invalid marks text that cannot be rescued by typing on. Empty text is Neutral,
// neither right nor wrong. The sign flags govern only the leading sign: "1e-7" is Valid with flag
// 1 alone, because the minus belongs to the exponent. Spaces may lead but not follow, and the
// decimals value is an upper limit, so "12.34" fails with 1.
TEST(ValidatingEditParse, CasesOfTheStateMachine) {
  const ParseCase cases[] = {
      {"12.3", 0, 1, ParseResult::Valid},
      {"12.34", 0, 1, ParseResult::Invalid},
      {"5.", 7, 2, ParseResult::Valid},
      {".", 7, 2, ParseResult::Incomplete},
      {"-", 7, 2, ParseResult::Incomplete},
      {"", 7, 2, ParseResult::Neutral},
      {"1e-7", 1, 15, ParseResult::Valid},
      {"1e", 1, 15, ParseResult::Incomplete},
      {"1e-", 1, 15, ParseResult::Incomplete},
      {"1e-7x", 1, 15, ParseResult::Invalid},
      {"  42", 7, 15, ParseResult::Valid},
      {"42 ", 7, 15, ParseResult::Invalid},
      {"-1", 0, 1, ParseResult::Invalid},  // no sign allowed
      {"-1", kAllowMinus, 1, ParseResult::Valid},
      {"+1", kAllowMinus, 1, ParseResult::Invalid},  // "+" needs the sign flag
      {"+1", kAllowSigns, 1, ParseResult::Valid},
      {"e5", 0, 1, ParseResult::Invalid},  // an exponent mark first needs flag bit 0
      {"e5", kAllowExponent, 1, ParseResult::Valid},
      {"3.", 7, 0, ParseResult::Invalid},  // no decimal point with 0 decimals
      {"1.5e+3", 7, 1, ParseResult::Valid},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseNumberText(c.text, c.flags, c.decimals), c.expected)
        << '"' << c.text << "\" flags " << c.flags << " decimals " << c.decimals;
  }
}

// With flags 0 neither a sign nor an exponent mark may be typed, and keys are judged one at a time
// as they arrive. A refused character that could be part of a number beeps, while one that never
// could is dropped without a sound.
TEST(ValidatingEdit, TypingFiltersCharactersAndBeepsForRefusedSigns) {
  int beeps = 0;
  SetBeepHandler([&] { ++beeps; });
  Owner owner;
  auto* edit = new ValidatingEdit(&owner);
  edit->SetFlags(0);
  edit->SetDecimals(1);
  QTest::keyClicks(edit, "-1e3x.5");
  // "-" and "e" beep, "x" is ignored silently, the digits and the point go in.
  EXPECT_EQ(edit->text(), "13.5");
  EXPECT_EQ(beeps, 2);
  // The limit applies to new keys only: the point now beeps, but the "13.5" typed under the
  // earlier limit is not cut back.
  edit->SetDecimals(0);
  QTest::keyClicks(edit, ".");
  EXPECT_EQ(beeps, 3);
  EXPECT_EQ(edit->text(), "13.5");
  // The handler holds a reference to the local counter, so it must be removed before the test
  // returns.
  SetBeepHandler({});
}

// Text that arrives without key presses (a paste, an input method's commit) meets the same
// filter as typing: refused characters are dropped, the rest goes in where it was put.
TEST(ValidatingEdit, PastedAndInputMethodTextIsFiltered) {
  // The cursor stands between "1" and "2". Of the pasted text only 3, 4 and 5 pass, giving "1" +
  // "345" + "2" with the cursor after the 5. The commit then adds ".7" at that place. The filter
  // looks at characters and not at the finished number, so "1345.72" goes in although one decimal
  // is set.
  Owner owner;
  auto* edit = new ValidatingEdit(&owner);
  edit->SetFlags(0);
  edit->SetDecimals(1);
  edit->setText("12");
  edit->setCursorPosition(1);
  QGuiApplication::clipboard()->setText("-3e4x\n;rm 5");
  edit->paste();
  EXPECT_EQ(edit->text(), "13452");
  EXPECT_EQ(edit->cursorPosition(), 4);

  QInputMethodEvent commit;
  commit.setCommitString("x.7\x1b");
  QCoreApplication::sendEvent(edit, &commit);
  EXPECT_EQ(edit->text(), "1345.72");

  // Programmatic texts (a value shown from the configuration) are left as they are.
  edit->SetTextSilently("1e-9");
  EXPECT_EQ(edit->text(), "1e-9");
}

TEST(ValidatingEdit, ColoursFollowTheParseAndTheOwnersAnswer) {
  Owner owner;
  auto* edit = new ValidatingEdit(&owner);
  SetId(edit, 1234);
  // The group is named so that the colour read does not depend on whether the window happens to be
  // active.
  auto base = [&] { return edit->palette().color(QPalette::Active, QPalette::Base); };
  const QColor neutral = base();
  edit->setText("-");
  EXPECT_EQ(base(), ValidatingEdit::kIncomplete);
  edit->setText("12");
  EXPECT_EQ(base(), ValidatingEdit::kValid);
  EXPECT_TRUE(edit->IsValid());
  // Changing the answer alone does not repaint anything. The text is still "12", and it is IsValid
  // that asks the owner again and changes the colour.
  owner.accept = false;  // the page refuses the value
  EXPECT_FALSE(edit->IsValid());
  EXPECT_EQ(base(), ValidatingEdit::kDefaultInvalid);
  // A new invalid colour shows at once on an edit that is already invalid, with no new text or
  // check needed.
  edit->SetInvalidColour(ValidatingEdit::kPageInvalid);
  EXPECT_EQ(base(), ValidatingEdit::kPageInvalid);
  // The owner still refuses values here, yet empty text goes back to the neutral colour, so
  // emptiness takes precedence over the owner's answer.
  edit->setText("");
  EXPECT_EQ(base(), neutral);
  edit->setText("7");
  // "7" would be refused too, but the disabled look wins over the state colour.
  edit->setEnabled(false);
  EXPECT_EQ(base(), QPalette().color(QPalette::Active, QPalette::Button));
}

// Contrast ratio of two colours as the accessibility guidelines define it (1 to 21).
double Contrast(const QColor& a, const QColor& b) {
  auto luminance = [](const QColor& c) {
    auto channel = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double x = luminance(a), y = luminance(b);
  // Taking the larger luminance first makes the order of the arguments irrelevant, and the added
  // 0.05 keeps black from dividing by zero. White on black gives 1.05 / 0.05 = 21.
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// In a dark palette (white text on dark bases) the fixed light state colours still carry
// readable text; the neutral edit keeps the palette's own colours.
TEST(ValidatingEdit, StateColoursKeepTheirTextReadableInADarkPalette) {
  // The palette belongs to the whole application, so it is kept here and put back at the end.
  // Otherwise the tests that run later would start from the dark one.
  const QPalette before = QApplication::palette();
  QPalette dark = before;
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    dark.setColor(group, QPalette::Base, QColor(30, 30, 30));
    dark.setColor(group, QPalette::Text, Qt::white);
    dark.setColor(group, QPalette::Window, QColor(50, 50, 50));
    dark.setColor(group, QPalette::WindowText, Qt::white);
  }
  QApplication::setPalette(dark);
  {
    Owner owner;
    auto* edit = new ValidatingEdit(&owner);
    edit->SetInvalidColour(ValidatingEdit::kPageInvalid);
    const struct {
      const char* text;
      bool accept;
      QColor base;
    } cases[] = {
        {"12", true, ValidatingEdit::kValid},
        {"12", false, ValidatingEdit::kPageInvalid},
        {"1e", true, ValidatingEdit::kIncomplete},
        {"", true, QColor(30, 30, 30)},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.text) + (c.accept ? " accepted" : " refused"));
      // The first two rows share the text "12" and differ only in the owner's answer. The answer
      // must therefore be set before the text and the explicit check, or the second row would be
      // judged by the first row's answer.
      owner.accept = c.accept;
      edit->setText(c.text);
      edit->IsValid();  // a fresh parse with the answer of now
      const QPalette p = edit->palette();
      EXPECT_EQ(p.color(QPalette::Active, QPalette::Base), c.base);
      // The neutral row shows what the palette itself reaches: white on (30, 30, 30) has
      // luminances 1 and about 0.013, so 1.05 / 0.063 or roughly 16.7.
      EXPECT_GE(Contrast(p.color(QPalette::Active, QPalette::Text),
                         p.color(QPalette::Active, QPalette::Base)),
                4.5);
    }
  }
  QApplication::setPalette(before);
}

// A disabled edit greys its text unless it is told to keep the window-text colour; the choice
// holds through later re-parses and enabling changes.
TEST(ValidatingEdit, DisabledTextIsGreyUnlessItKeepsTheWindowTextColour) {
  const QColor grey = QPalette().color(QPalette::Disabled, QPalette::Text);
  const QColor windowText = QPalette().color(QPalette::Active, QPalette::WindowText);
  // If the platform's palette had the same colour for both, the two cases below could not be told
  // apart.
  ASSERT_NE(grey, windowText);
  struct Case {
    bool keep;
    QColor disabledText;
  };
  for (const Case& c : {Case{false, grey}, Case{true, windowText}}) {
    Owner owner;
    auto* edit = new ValidatingEdit(&owner);
    edit->SetDisabledWindowText(c.keep);
    edit->setText("7");
    edit->setEnabled(false);
    edit->SetTextSilently("8");  // a value set while disabled is parsed and painted again
    EXPECT_TRUE(edit->IsValid());
    // Both groups must carry the colour, so the result is the same whichever of them the text is
    // read or drawn with.
    for (auto group : {QPalette::Active, QPalette::Disabled}) {
      EXPECT_EQ(edit->palette().color(group, QPalette::Text), c.disabledText) << c.keep;
    }
    edit->setEnabled(true);
    EXPECT_EQ(edit->palette().color(QPalette::Active, QPalette::Text),
              QPalette().color(QPalette::Active, QPalette::Text));
  }
}

// Showing a value from code must not look like an edit by the user, so the silent setter leaves
// Changed unsent, while setText sends it once.
TEST(ValidatingEdit, SilentSetDoesNotNotifyAndRevalidationCoalesces) {
  Owner owner;
  auto* edit = new ValidatingEdit(&owner);
  int changes = 0;
  QObject::connect(edit, &ValidatingEdit::Changed, [&] { ++changes; });
  edit->SetTextSilently("5");
  EXPECT_EQ(changes, 0);
  edit->setText("6");
  EXPECT_EQ(changes, 1);
  // A check that depends on another field: three requests give one more question to the page.
  const int before = owner.checks;
  owner.accept = false;
  // The requests do not parse at once: they wait for the event loop and merge into one check. That
  // check uses the answer of the moment it runs, hence Invalid for a "6" that was accepted before.
  for (int i = 0; i < 3; ++i) edit->RequestRevalidate();
  test::ProcessEvents();
  EXPECT_EQ(owner.checks, before + 1);
  EXPECT_EQ(edit->Result(), ParseResult::Invalid);
}

TEST(RangeEdit, ChecksItsOwnRangeAndKeepsARangeOnlyWhenLowIsBelowHigh) {
  Owner owner;
  owner.accept = false;  // never asked: the range edit decides itself
  auto* edit = new RangeEdit(&owner);
  double low = 0, high = 0;
  // GetRange reports false while no range has been set, so callers must not use the two outputs
  // without looking at the result.
  EXPECT_FALSE(edit->GetRange(&low, &high));
  edit->setText("1000");
  EXPECT_TRUE(edit->IsValid());  // no range: any number
  edit->SetRange(1, 100);
  edit->SetRange(5, 5);  // ignored
  ASSERT_TRUE(edit->GetRange(&low, &high));
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 100);
  // The text has not changed since it passed above. Only the range is new, so IsValid must judge
  // the present text against the present range.
  EXPECT_FALSE(edit->IsValid());
  // The ends belong to the range.
  edit->setText("100");
  EXPECT_TRUE(edit->IsValid());
  EXPECT_EQ(owner.checks, 0);
}

// The button holds an integer position equal to value / scale, rounded. With scale 0.1 the range
// 0.1 to 4.0 becomes positions 1 to 40, and the buddy shows position times scale in the given
// format.
TEST(ScaledSpinButton, ScaleRangeAndRoundingHalvesAwayFromZero) {
  EXPECT_EQ(RoundHalfAway(2.5), 3);
  EXPECT_EQ(RoundHalfAway(-2.5), -3);
  EXPECT_EQ(RoundHalfAway(40.4), 40);
  QWidget owner;
  auto* edit = new QLineEdit(&owner);
  auto* spin = new ScaledSpinButton(&owner);
  spin->SetBuddy(edit);
  spin->SetScale(0.1);
  spin->SetFormat("%1.1f");
  spin->SetRange(0.1, 4.0);
  EXPECT_EQ(spin->Lower(), 1);
  EXPECT_EQ(spin->Upper(), 40);
  // The check is made on the rounded position: 4.04 gives 40.4 and so 40, still inside, while 4.06
  // gives 40.6 and so 41, outside.
  EXPECT_TRUE(spin->CheckValue(4.04));
  EXPECT_FALSE(spin->CheckValue(4.06));
  EXPECT_FALSE(spin->SetValue(4.06, true));
  EXPECT_TRUE(spin->SetValue(2.35, true));  // round(23.5) = 24
  EXPECT_EQ(spin->Position(), 24);
  EXPECT_EQ(edit->text(), "2.4");
  spin->SetValue(1.0, false);
  EXPECT_EQ(edit->text(), "2.4");  // without notify the buddy is left alone
  // An arrow step rewrites the buddy, unless it already shows the value.
  spin->Step(+1);
  EXPECT_EQ(edit->text(), "1.1");
  edit->setText("1.2");
  // Writing a text into a QLineEdit moves its cursor to the end, so a cursor left at 1 proves that
  // the step from 11 to 12 wrote nothing.
  edit->setCursorPosition(1);
  spin->Step(+1);
  EXPECT_EQ(edit->text(), "1.2");
  EXPECT_EQ(edit->cursorPosition(), 1);  // the same text is not written again
  spin->SetValue(4.0, false);
  spin->Step(+1);  // at the top of the range
  EXPECT_EQ(spin->Position(), 40);
}

// Converting a double outside int's range is undefined in C++, so the limit has to be tested after
// rounding and before the conversion. 2147483647.4 still rounds to the largest int, but
// 2147483647.5 rounds to one more and gives no value. NaN and the infinities give none either.
TEST(ScaledSpinButton, ValuesBeyondAnIntAreRefusedNotConverted) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double v;
    std::optional<int> rounded;
  } cases[] = {
      {2147483647.0, 2147483647},   {2147483647.4, 2147483647},    {2147483647.5, std::nullopt},
      {-2147483648.0, -2147483648}, {-2147483648.5, std::nullopt}, {1e99, std::nullopt},
      {-1e99, std::nullopt},        {inf, std::nullopt},           {-inf, std::nullopt},
      {nan, std::nullopt},
  };
  QWidget owner;
  auto* spin = new ScaledSpinButton(&owner);
  spin->SetScale(1.0);
  spin->SetRange(-1e12, 1e12);  // held at int's ends
  EXPECT_EQ(spin->Lower(), INT_MIN);
  EXPECT_EQ(spin->Upper(), INT_MAX);
  // A known position, so that the loop can show that a refused value leaves it untouched.
  ASSERT_TRUE(spin->SetValue(7, false));
  for (const auto& c : cases) {
    EXPECT_EQ(RoundHalfAway(c.v), c.rounded) << c.v;
    // With scale 1 and the range at int's ends, a value is accepted exactly when it can be rounded
    // to an int.
    EXPECT_EQ(spin->CheckValue(c.v), c.rounded.has_value()) << c.v;
    if (!c.rounded) {
      EXPECT_FALSE(spin->SetValue(c.v, false)) << c.v;
      EXPECT_EQ(spin->Position(), 7) << c.v;
    }
  }
  // A small scale makes an ordinary-looking value too large for the position.
  spin->SetScale(1e-9);
  // 1e3 / 1e-9 is 1e12, far beyond the largest int.
  EXPECT_FALSE(spin->CheckValue(1e3));
}

TEST(SmartDropdown, HeightTable) {
  struct Case {
    int itemHeight, visible, items, below, above, expected;
  };
  // A visible count of -1 means none was given, and the height is then (items, at least 2, plus 2)
  // times the item height. In the fourth row 32 * 20 = 640 exceeds both 130 and 510, so the larger
  // space is cut to whole items: 510 / 20 = 25, and 25 * 20 = 500. In the last row the same 640
  // fits into the 700 below.
  const Case cases[] = {
      {20, -1, 3, 400, 400, 100},   // (3 + 2) items
      {20, -1, 1, 400, 400, 80},    // at least 2 items
      {20, 5, 30, 10, 10, 140},     // an explicit count is never limited
      {20, -1, 30, 130, 510, 500},  // fits neither way: the larger space, whole items
      {20, -1, 30, 700, 0, 640},    // fits below
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SmartDropdownHeight(c.itemHeight, c.visible, c.items, c.below, c.above), c.expected)
        << c.items << " items, below " << c.below << ", above " << c.above;
  }
}

TEST(SmartDropdown, ThirtyItemsNearTheBottomOfTheScreenFitTheLargerSpace) {
  QWidget window;
  auto* combo = new CSmartDropdown(&window);
  for (int i = 0; i < 30; ++i) {
    combo->addItem(QString("Item %1").arg(i));
  }
  // Tall items, so that 30 of them fit neither above nor below on the test screen.
  QFont big = combo->font();
  big.setPixelSize(40);
  combo->setFont(big);
  combo->view()->setFont(big);
  const QRect screen = window.screen()->availableGeometry();
  // Close to the bottom edge, so that the larger space is the one above the combo.
  window.setGeometry(screen.left() + 10, screen.bottom() - 60, 200, 40);
  combo->setGeometry(0, 0, 180, 24);
  window.show();
  // Global positions are dependable only once the window is really on the screen, and the space
  // above is computed from one.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  combo->showPopup();
  const int h = combo->view()->sizeHintForRow(0);
  const int above = combo->mapToGlobal(QPoint(0, 0)).y() - screen.top();
  // The integer division drops the part of an item that would not fit.
  EXPECT_EQ(combo->LastDropHeight(), h * (above / h));
  // Guards the setup: on a screen tall enough for all 32 rows the height would not be limited and
  // the checks around this would mean nothing.
  ASSERT_GT(h * 32, above);
  EXPECT_LT(combo->LastDropHeight(), h * 32);
  QWidget* popup = combo->view()->window();
  EXPECT_TRUE(screen.contains(popup->geometry()))
      << popup->geometry().y() << " " << popup->height();
  combo->hidePopup();
}

TEST(IdCombo, FillSelectAndLookUpByData) {
  // The {0, 0} entry ends the list and is not added, which is why three items are counted.
  static const IdItem kUnits[] = {{config::kIdUnitsIonCurrent, config::kIdUnitsIonCurrent},
                                  {config::kIdUnitsTorr, config::kIdUnitsTorr},
                                  {config::kIdUnitsPascal, config::kIdUnitsPascal},
                                  {0, 0}};
  CIDCombo combo;
  combo.Fill(kUnits, config::kIdUnitsTorr);
  EXPECT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.currentText(), "Torr");
  EXPECT_EQ(combo.SelectedData(), config::kIdUnitsTorr);
  EXPECT_EQ(combo.TextOfData(config::kIdUnitsPascal), "Pascal");
  EXPECT_EQ(combo.TextOfData(999), "?");
  // Selecting data that no item has clears the selection instead of keeping Torr, and -1 then
  // stands for no selection.
  combo.SelectByData(999);
  EXPECT_EQ(combo.SelectedData(), -1);
  CIDCombo sorted;
  sorted.SetSorted(true);
  sorted.Fill(kUnits, 0);  // no match: nothing selected
  EXPECT_EQ(sorted.itemText(0), "Ion current");
  EXPECT_EQ(sorted.itemText(2), "Torr");
}

TEST(ColorCombo, NamesAndRgbTextsBothWays) {
  // Reading is more lenient than writing: lower case and spaces are accepted, but the text
  // produced is upper case without spaces. A colour with a name in the list is written by that
  // name, and an unknown name reads as 0 without an error.
  EXPECT_EQ(CColor::ColorValueOf("rgb( 1, 2, 3)"), config::Rgb(1, 2, 3));
  EXPECT_EQ(CColor::ColorNameOf(config::Rgb(1, 2, 3)), "RGB(1,2,3)");
  EXPECT_EQ(CColor::ColorValueOf("Navy"), config::Rgb(0, 0, 128));
  EXPECT_EQ(CColor::ColorNameOf(config::Rgb(255, 224, 64)), "Orange");
  EXPECT_EQ(CColor::ColorValueOf("Ultraviolet"), 0u);
  CColor combo;
  combo.FillColors(config::Rgb(166, 202, 240));
  EXPECT_EQ(combo.count(), 25);
  EXPECT_EQ(combo.itemText(0), "Black");
  EXPECT_EQ(combo.currentText(), "Sky blue");
}

TEST(ModeCombo, RefusedItemsAreShownInParentheses) {
  Owner owner;
  // The combo asks its parent about each item by index, so index 1 is the "Mass table" added
  // second. The refused item stays in the list and is only marked.
  owner.refusedMode = 1;
  auto* combo = new CModeCombo(&owner);
  combo->addItem("Mass sweep");
  combo->addItem("Mass table");
  EXPECT_TRUE(combo->ItemAllowed(0));
  EXPECT_FALSE(combo->ItemAllowed(1));
  EXPECT_EQ(combo->DisplayText(0), "Mass sweep");
  EXPECT_EQ(combo->DisplayText(1), "(Mass table)");
  EXPECT_TRUE(combo->DrawnGrey(1));
}

TEST(ProgressDialog, RangePositionStatusAndShutdown) {
  QWidget owner;
  // The dialog deletes itself on shutdown. A QPointer turns null when that happens, where a plain
  // pointer would dangle.
  QPointer<CProgressDialog> dialog = new CProgressDialog(&owner);
  EXPECT_FALSE(dialog->isVisible());
  auto* percent = FindById<QLabel>(dialog, kIdProgressPercent);
  auto* status = FindById<QLabel>(dialog, kIdProgressStatus);
  auto* bar = FindById<QProgressBar>(dialog, kIdProgressBar);
  ASSERT_TRUE(percent && status && bar);
  EXPECT_EQ(percent->text(), "0%");
  PostMessage(dialog, UWM_PROGRESS_RANGE, 0, 2000);
  PostMessage(dialog, UWM_PROGRESS_POS, 670);  // 33.5 % rounds up
  // The text travels as a heap object handed over with the message, because a posted message is
  // handled after this statement has ended.
  PostMessage(dialog, UWM_PROGRESS_STATUS, 0, 0, Hand(std::make_unique<std::string>("Erasing")));
  test::ProcessEvents();
  EXPECT_EQ(bar->maximum(), 2000);
  EXPECT_EQ(bar->value(), 670);
  EXPECT_EQ(percent->text(), "34%");
  EXPECT_EQ(status->text(), "Erasing");
  // A status message without a text empties the line.
  PostMessage(dialog, UWM_PROGRESS_STATUS);
  PostMessage(dialog, UWM_PROGRESS_SHOW);
  test::ProcessEvents();
  EXPECT_EQ(status->text(), "");
  EXPECT_TRUE(dialog->isVisible());
  dialog->close();  // the user cannot close it
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(FindById<QWidget>(dialog, kIdProgressCancel)->isVisible());
  PostMessage(dialog, UWM_SHUTDOWN_PROGRESS);
  test::ProcessEvents();
  // Shutdown deletes the dialog through a deferred delete, which ordinary event processing outside
  // a running loop may leave in the queue. Sending it explicitly makes the deletion happen before
  // the check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull());
}

TEST(ReturnEdit, ReturnReportsToTheParentAndEscapeEmptiesAndHides) {
  Owner owner;
  auto* edit = new CNumericReturnEdit(&owner);
  SetId(edit, 1500);
  // Shown first, so that the edit being invisible at the end can only come from Escape.
  owner.show();
  QTest::keyClicks(edit, "12a");
  EXPECT_EQ(edit->text(), "12");  // the numeric filter applies
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(owner.returns, 1);
  EXPECT_EQ(owner.lastReturnId, 1500u);
  EXPECT_EQ(edit->text(), "12");  // Return is not inserted
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(edit->text(), "");
  EXPECT_FALSE(edit->isVisible());
  // Escape abandons the entry without telling the parent, so the count stays at the one Return.
  EXPECT_EQ(owner.returns, 1);
}

TEST(ValidityLabel, HiddenWhileEmpty) {
  QWidget page;
  auto* label = new ValidityLabel(&page);
  // A child of a hidden window is never visible, so the page must be shown for the checks to say
  // anything about the label itself.
  page.show();
  EXPECT_FALSE(label->isVisible());
  label->SetMessage("Low mass out of range");
  EXPECT_TRUE(label->isVisible());
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 255, 0));
  EXPECT_EQ(label->palette().color(QPalette::Window), QColor(255, 0, 0));
  label->SetMessage("");
  EXPECT_FALSE(label->isVisible());
}
