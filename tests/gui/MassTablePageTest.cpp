// SPDX-License-Identifier: GPL-3.0-or-later
// The mass table page: its grid editors, commits and cancels, audio exclusivity, row and page
// checks, the row buttons, the cache, and the rows a saved configuration file holds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "GuiTestSupport.h"
#include "config/ColorList.h"
#include "config/ConfigurationWriter.h"
#include "config/SensorConfiguration.h"
#include "platform/MessageCatalogue.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/ReturnEdit.h"
#include "ui/controls/ValidatingEdit.h"
#include "ui/controls/ValidityLabel.h"
#include "ui/pages/CMassTablePage.h"
#include "ui/pages/CSetupPages.h"
#include "ui/pages/MassGrid.h"
#include "ui/pages/MassTableIds.h"
#include "ui/pages/PageIds.h"
#include "ui/shell/CChildFrame.h"

using namespace ostrimo;
using namespace ostrimo::ui;
using namespace ostrimo::platform;
using config::MassTableRow;
using config::SensorConfiguration;

namespace {

// Runs the mass table page in a child frame and works it as a user would, with keys, clicks and
// buttons, or as the program does, with configuration messages. Load scatters a configuration into
// the page, Open, Type, Pick, Check and Click edit the grid, and Gathered collects the edited rows
// or those last applied. Checks give 0 for valid and a message number otherwise; a row keeps its
// own number in its status cell, while the page answers with one for the whole table. Editors
// close through posted events, so the editing helpers settle the event queue before anything is
// read.
constexpr int kRowValidity = masstable::kRowValidity;
constexpr int kSamples = masstable::kSamples;
constexpr int kAdd = masstable::kAdd, kRemove = masstable::kRemove, kClear = masstable::kClear;

// Is the parent widget of the pages and their hub at once, so what the page asks of its hub ends
// up in the recorder's counters, such as restartScans.
class View : public QWidget, public test::HubRecorder {
 public:
  View() : pages(new CSetupPages(this)) { pages->setGeometry(0, 0, 760, 520); }
  CSetupPages* pages;
};

// Gives a row that passes the checks for an ordinary mass and dwell. Limits left at 0 raise no
// error, and the description stays empty.
MassTableRow Row(int enabled, int mass, const char* dwell, double highAlarm = 0, int sound = 0) {
  MassTableRow r;
  r.Enabled = enabled;
  r.Sound = sound;
  r.Mass = mass;
  r.Dwell = dwell;
  r.Color = "Lime";
  r.HighAlarm = highAlarm;
  return r;
}

class MassTablePageTest : public ::testing::Test {
 protected:
  MassTablePageTest() : view(new View), frame(view) {
    frame.resize(800, 560);
    frame.show();
    frame.activateWindow();
    // The typing helpers find the editor through QApplication::focusWidget, which needs an active
    // window. Without this wait the keys could be sent before there is any focus.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&frame));
    const int index =
        view->pages->AddPage(page::kMassTableTitle, page::kMassTable, page::kMassTable,
                             [] { return std::make_unique<CMassTablePage>(); });
    page = static_cast<CMassTablePage*>(view->pages->PageAt(index));
    grid = page->Grid();
    test::ProcessEvents();  // the initial update
  }

  // Opens the editor of a cell as a click does and returns it.
  template <class Editor>
  Editor* Open(int row, int column) {
    grid->setCurrentCell(row, column);
    grid->edit(grid->model()->index(row, column));
    // Editors are children of the viewport. One that was closed can linger there hidden until its
    // deferred deletion, so the first visible one is the one just opened. Callers must check for
    // null, which means that no editor of this type opened.
    for (auto* e : grid->viewport()->findChildren<Editor*>())
      if (e->isVisible()) return e;
    return nullptr;
  }
  // Types text over a cell: the first key opens the editor, Return commits.
  void Type(int row, int column, const QString& text) {
    // The text must not be empty, as its first character is read without a check. A failed ASSERT
    // in here leaves this helper and not the test that called it.
    grid->setCurrentCell(row, column);
    grid->setFocus();
    QTest::keyClick(grid, text.at(0).toLatin1());
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, grid);
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
  }
  void Pick(int row, int column, const QString& item) {
    auto* combo = Open<QComboBox>(row, column);
    ASSERT_NE(combo, nullptr);
    const int index = combo->findText(item);
    ASSERT_GE(index, 0);
    combo->setCurrentIndex(index);
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so the signal is sent by hand to commit the pick.
    emit combo->activated(index);
    Settle();
  }
  void Check(int row, int column, bool on) {
    grid->setCurrentCell(row, column);
    // Toggles only on a difference, so asking for the present state changes nothing. Any text
    // other than Yes, an empty one included, counts as off.
    if ((grid->Text(row, column) == grid::kYes) != on) grid->Toggle(row, column);
    Settle();
  }
  void Click(int row, int column) {
    // visualRect answers in viewport coordinates, so the click has to go to the viewport and not
    // to the grid.
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    Settle();
  }
  void Settle() {
    test::ProcessEvents();
    // Plain event processing can leave deleteLater requests waiting when no event loop is running.
    // Sending them here removes closed editors before the next one is looked for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The status cell shows a text such as OK, while the number of the problem lies under UserRole,
  // 0 for a row without one.
  int RowResult(int row) { return grid->item(row, grid::kStatus)->data(Qt::UserRole).toInt(); }
  QString RowMessage() {
    auto* label = FindById<ValidityLabel>(page, kRowValidity);
    return label->isVisible() ? label->text() : QString();
  }
  // Sends a whole configuration as a file would deliver it. The 100 samples pass the page check,
  // where 99 would not, so any error seen afterwards comes from the rows. The configuration is a
  // local object and is valid only during the SendMessage call.
  void Load(std::vector<MassTableRow> rows) {
    SensorConfiguration c;
    c.massTableParameters.Present = 1;
    c.massTableParameters.Samples = 100;
    c.massTableParameters.Rows = std::move(rows);
    SendMessage(page, UWM_SCATTER_CONFIG, reinterpret_cast<WParam>(&c));
    test::ProcessEvents();
  }
  // With 0 the page fills in the rows as they stand in the grid; with kGatherApplied it fills in
  // those last applied. The two differ while an edit is pending or the shown table is invalid.
  SensorConfiguration Gathered(LParam which = 0) {
    SensorConfiguration c;
    SendMessage(page, UWM_GATHER_CONFIG, reinterpret_cast<WParam>(&c), which);
    return c;
  }
  QPushButton* ButtonOf(int id) { return FindById<QPushButton>(page, id); }

  // Must stay ahead of frame: members are initialised in the order of their declaration, and frame
  // is built from view.
  View* view;
  CChildFrame frame;
  CMassTablePage* page;
  CMassGrid* grid;
};

}  // namespace

TEST_F(MassTablePageTest, EditedRowIsSavedWithItsTextsAndTheSecondAudioRowTakesTheSound) {
  Type(0, grid::kMass, "28");
  EXPECT_EQ(grid->Text(0, grid::kMass), "28");
  Pick(0, grid::kDwell, "42 ms");
  Check(0, grid::kAudio, true);
  Check(0, grid::kEnabled, true);
  Type(0, grid::kHighAlarm, "1e-3");
  EXPECT_EQ(grid->Text(0, grid::kDwell), "42 ms");
  EXPECT_EQ(grid->Text(0, grid::kAudio), "Yes");
  EXPECT_EQ(page->ComputeValidity(), 0);
  EXPECT_EQ(grid->item(0, grid::kStatus)->text(), "OK");
  EXPECT_EQ(page->IsModified(), 1);

  // A second row heard switches the first one off.
  ButtonOf(kAdd)->click();
  ASSERT_EQ(grid->rowCount(), 2);
  Type(1, grid::kMass, "44");
  Pick(1, grid::kDwell, "100 ms");
  Check(1, grid::kAudio, true);
  EXPECT_EQ(grid->Text(1, grid::kAudio), "Yes");
  EXPECT_EQ(grid->Text(0, grid::kAudio), "No");

  // Remove names the row it deletes.
  test::MessageBoxRecorder boxes(kAnswerYes);
  grid->setCurrentCell(1, grid::kMass);
  ButtonOf(kRemove)->click();
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "Delete selected row #2?");
  EXPECT_EQ(grid->rowCount(), 1);

  // Removing the second row does not give the sound back to the first, so Sound is 0 below. Color
  // was never picked and shows the default of the first row, and the typed 1e-3 is written as
  // 0.001.
  SensorConfiguration c = Gathered();
  const std::string text = config::WriteConfigurationText(c);
  const std::string mass1 =
      "       <Mass1\r\n"
      "            Enabled=\"1\"\r\n"
      "            Sound=\"0\"\r\n"
      "            Mass=\"28\"\r\n"
      "            Description=\"\"\r\n"
      "            Color=\"Lime\"\r\n"
      "            Dwell=\"42 ms\"\r\n"
      "            HighWarning=\"0\"\r\n"
      "            HighAlarm=\"0.001\"\r\n"
      "            LowWarning=\"0\"\r\n"
      "            LowAlarm=\"0\"\r\n"
      "       />\r\n";
  EXPECT_NE(text.find(mass1), std::string::npos) << text;
  // The row that was removed must leave no element behind.
  EXPECT_EQ(text.find("<Mass2"), std::string::npos);
}

TEST_F(MassTablePageTest, EditorsRefuseWhatTheirColumnCannotHold) {
  struct Case {
    int column;
    const char* text;
    bool valid;
  } cases[] = {
      {grid::kMass, "310", true},        {grid::kMass, "311", false},
      {grid::kMass, "960", false},       {grid::kMass, "998", true},
      {grid::kMass, "999", true},        {grid::kHighAlarm, "1e-3", true},
      {grid::kHighAlarm, "2e-3", false}, {grid::kHighAlarm, "0.001", false},  // two decimals
      {grid::kLowWarning, "1e-7", true}, {grid::kLowAlarm, "-5e-9", true},
  };
  // All cases use row 0, one editor after the other. Escape drops the text each time, so a refused
  // value is never committed and the next case starts from the same cell. For the alarm limits the
  // form counts as well as the value: 1e-3 is taken, 0.001 is not.
  for (const Case& k : cases) {
    auto* edit = Open<CNumericReturnEdit>(0, k.column);
    ASSERT_NE(edit, nullptr) << k.text;
    edit->setText(k.text);
    EXPECT_EQ(edit->IsValid(), k.valid) << k.text;
    QTest::keyClick(edit, Qt::Key_Escape);
    Settle();
  }
}

TEST_F(MassTablePageTest, EscapeLeavesTheCellAsItWas) {
  Type(0, grid::kMass, "28");
  grid->setCurrentCell(0, grid::kMass);
  grid->setFocus();
  QTest::keyClick(grid, '5');
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, grid);
  // The grid has passed the key on to the editor, so the 5 stands alone and the old 28 is not in
  // front of it.
  EXPECT_EQ(qobject_cast<QLineEdit*>(editor)->text(), "5");  // a typed key replaces the text
  QTest::keyClick(editor, Qt::Key_Escape);
  Settle();
  EXPECT_EQ(grid->Text(0, grid::kMass), "28");
  // Return on the cell opens the editor with the cell's text.
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Return);
  auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), "28");
}

TEST_F(MassTablePageTest, RowChecksFromAFile) {
  struct Case {
    MassTableRow row;
    int expected;
  } cases[] = {
      {Row(1, 28, "42 ms", 0.001), 0},
      {Row(1, 999, "1 ms"), 0},
      {Row(1, 998, "10 sec"), 0},
      {Row(1, 960, "42 ms"), 5039},  // a gap between the masses and the pressure channels
      {Row(1, 1000, "42 ms"), 5039},
      {Row(1, 0, "42 ms"), 5039},  // would be sent as total pressure
      {Row(1, 311, "42 ms"), 5039},
      {Row(0, 960, "42 ms"), 0},  // not sent while disabled
      {Row(0, 400, "42 ms"), 5039},
      {Row(1, 28, "43 ms"), 5031},
      {Row(1, 28, "42 ms", 0.002), 5037},
  };
  std::vector<MassTableRow> rows;
  for (const Case& k : cases) rows.push_back(k.row);
  Load(rows);
  // The red background has to agree with the number: set for any problem, absent for 0. Disabling
  // a row does not lift every mass check, as a disabled 960 passes but a disabled 400 still gives
  // 5039.
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    EXPECT_EQ(RowResult(i), cases[i].expected) << "row " << i + 1;
    const bool red = grid->item(i, grid::kStatus)->background().color() == QColor(255, 0, 0);
    EXPECT_EQ(red, cases[i].expected != 0) << "row " << i + 1;
  }
  // The page does not repeat the number of a row. Whether rows fail with 5031, 5037 or 5039, it
  // answers 5032.
  EXPECT_EQ(page->ComputeValidity(), 5032);
  EXPECT_EQ(page->LastMark(), kMarkInvalid);
  // The row line shows the current row's problem.
  grid->setCurrentCell(9, grid::kMass);
  Settle();
  EXPECT_EQ(RowMessage(), "Entry is missing dwell time");
}

TEST_F(MassTablePageTest, LimitPairsAndWarnings) {
  MassTableRow warnings = Row(1, 28, "42 ms");
  warnings.HighWarning = 1e-6;
  warnings.LowWarning = 2e-6;
  MassTableRow alarms = Row(1, 28, "42 ms", 1e-6);
  alarms.LowAlarm = 2e-6;
  MassTableRow highWarning = Row(1, 28, "42 ms");
  highWarning.HighWarning = 0.01;
  // The first two rows have a high limit of 1e-6 below a low limit of 2e-6, once as warnings and
  // once as alarms, and each pair has its own number. The third has a high warning of 0.01, too
  // large in itself.
  Load({warnings, alarms, highWarning});
  EXPECT_EQ(RowResult(0), 5033);
  EXPECT_EQ(RowResult(1), 5034);
  EXPECT_EQ(RowResult(2), 5036);
}

TEST_F(MassTablePageTest, EmptyEnabledMassIsARowError) {
  Load({Row(1, 28, "42 ms")});
  // Shows that the row was valid before, so the error below can only come from clearing the mass.
  ASSERT_EQ(page->ComputeValidity(), 0);
  auto* edit = Open<CNumericReturnEdit>(0, grid::kMass);
  ASSERT_NE(edit, nullptr);
  edit->clear();
  QTest::keyClick(edit, Qt::Key_Return);
  Settle();
  EXPECT_EQ(grid->Text(0, grid::kMass), "");
  // An emptied mass has a number of its own; a mass of 0 from a file gives 5039 instead.
  EXPECT_EQ(RowResult(0), 5090);
  EXPECT_EQ(RowMessage(), "Entry is missing mass");
  EXPECT_EQ(page->ComputeValidity(), 5032);
}

TEST_F(MassTablePageTest, PageRulesForEnabledRowsSamplesAndTheModel) {
  Load({Row(0, 28, "42 ms"), Row(0, 40, "42 ms")});
  // Both rows are fine by themselves, but a table with entries needs at least one that is enabled.
  EXPECT_EQ(page->ComputeValidity(), 5042);
  Load({});  // only an empty row: nothing to check
  EXPECT_EQ(grid->rowCount(), 1);
  EXPECT_EQ(page->ComputeValidity(), 0);
  FindById<ValidatingEdit>(page, kSamples)->setText("99");
  EXPECT_EQ(page->ComputeValidity(), 5041);
  FindById<ValidatingEdit>(page, kSamples)->setText("3000");
  EXPECT_EQ(page->ComputeValidity(), 0);
  // A model 100 head stops at 110.
  Load({Row(1, 150, "42 ms")});
  EXPECT_EQ(page->ComputeValidity(), 0);
  // The low 16 bits hold the model. The rows already loaded are checked again at once: 150 was
  // valid until now and lies above the new limit of 110.
  SendMessage(page, UWM_MODELINFO, (1234u << 16) | 100u);
  EXPECT_EQ(page->MassLimit(), 110);
  EXPECT_EQ(RowResult(0), 5039);
  EXPECT_EQ(page->ComputeValidity(), 5032);
}

TEST_F(MassTablePageTest, AddKeepsAValidTableValidAndStopsAtFifteenRows) {
  EXPECT_FALSE(ButtonOf(kAdd)->isEnabled());  // the only row is still empty
  std::vector<MassTableRow> rows;
  // Masses 2 to 15 fill 14 rows, one short of the most the table takes.
  for (int i = 0; i < 14; ++i) rows.push_back(Row(1, 2 + i, "42 ms"));
  Load(rows);
  ASSERT_EQ(page->ComputeValidity(), 0);
  ASSERT_TRUE(ButtonOf(kAdd)->isEnabled());
  ButtonOf(kAdd)->click();
  EXPECT_EQ(grid->rowCount(), 15);
  EXPECT_EQ(grid->Text(14, grid::kNumber), "15");
  // Being disabled and without a mass, the new row cannot make a valid table invalid.
  EXPECT_EQ(grid->Text(14, grid::kEnabled), "No");
  EXPECT_EQ(grid->Text(14, grid::kColor), "Lt Green");  // the default of the 15th position
  EXPECT_EQ(page->ComputeValidity(), 0);
  EXPECT_EQ(page->LastMark(), kMarkModified);
  EXPECT_EQ(Gathered().massTableParameters.Rows.size(), 14u);  // the new row is still empty
  Type(14, grid::kMass, "60");
  Pick(14, grid::kDwell, "42 ms");
  EXPECT_FALSE(ButtonOf(kAdd)->isEnabled());
  // Calls the handler directly, past the disabled button, to show that it keeps the limit of 15
  // rows itself.
  page->OnAdd();
  EXPECT_EQ(grid->rowCount(), 15);
}

TEST_F(MassTablePageTest, RemoveAndClearAskFirst) {
  Load({Row(1, 28, "42 ms"), Row(1, 32, "42 ms")});
  {
    // Lives in a block of its own because its destructor removes the handler; ending after yes was
    // set up, it would take away that one's handler too.
    test::MessageBoxRecorder no(kAnswerNo);
    grid->setCurrentCell(0, grid::kMass);
    ButtonOf(kRemove)->click();
    ButtonOf(kClear)->click();
    EXPECT_EQ(no.texts, (std::vector<std::string>{"Delete selected row #1?",
                                                  "Clear all data and remove all entries?"}));
    EXPECT_EQ(grid->rowCount(), 2);
  }
  test::MessageBoxRecorder yes(kAnswerYes);
  ButtonOf(kClear)->click();
  // The grid never goes down to no rows: clearing leaves one empty row, for which Clear and Remove
  // are disabled.
  EXPECT_EQ(grid->rowCount(), 1);
  EXPECT_EQ(grid->Text(0, grid::kMass), "");
  EXPECT_FALSE(ButtonOf(kClear)->isEnabled());
  EXPECT_FALSE(ButtonOf(kRemove)->isEnabled());
}

TEST_F(MassTablePageTest, ScatterKeepsOneSoundAndGatherFollowsEveryChange) {
  MassTableRow described = Row(1, 28, "42 ms", 0, 1);
  described.Description = "N2";
  described.Color = "Sky blue";
  Load({described, Row(1, 32, "42 ms", 0, 1), Row(1, 44, "7 ms")});
  EXPECT_EQ(grid->Text(0, grid::kAudio), "Yes");
  // Both first rows ask for the sound and the first keeps it. The one that lost it shows an empty
  // cell, whereas a row loaded without sound shows No; both are gathered as 0.
  EXPECT_EQ(grid->Text(1, grid::kAudio), "");
  EXPECT_EQ(grid->Text(2, grid::kAudio), "No");
  EXPECT_EQ(page->IsModified(), 0);
  SensorConfiguration c = Gathered();
  ASSERT_EQ(c.massTableParameters.Present, 1);
  ASSERT_EQ(c.massTableParameters.Rows.size(), 3u);
  const MassTableRow& first = c.massTableParameters.Rows[0];
  EXPECT_EQ(first.Description, "N2");
  EXPECT_EQ(first.ColorValue, static_cast<int>(config::Rgb(166, 202, 240)));
  // The index is worked out from the dwell text, 6 for 42 ms and 3 for 7 ms, as Row sets no index
  // itself.
  EXPECT_EQ(first.DwellIndex, 6);
  EXPECT_EQ(c.massTableParameters.Rows[1].Sound, 0);
  EXPECT_EQ(c.massTableParameters.Rows[2].DwellIndex, 3);
  // Samples and the audio switch reach the next gather as well as grid edits do.
  FindById<ValidatingEdit>(page, kSamples)->setText("500");
  FindById<QCheckBox>(page, masstable::kAudio)->setChecked(true);
  Type(2, grid::kMass, "45");
  c = Gathered();
  EXPECT_EQ(c.massTableParameters.Samples, 500);
  EXPECT_EQ(c.massTableParameters.AudioOutput, 1);
  EXPECT_EQ(c.massTableParameters.Rows[2].Mass, 45);
  // The instrument keeps the loaded rows until the edit is applied.
  EXPECT_EQ(Gathered(kGatherApplied).massTableParameters.Rows[2].Mass, 44);
  SendMessage(page, UWM_APPLY);
  EXPECT_EQ(page->IsModified(), 0);
  // Applying asks the hub for a new scan once; the edits before it must not have asked for one.
  EXPECT_EQ(view->restartScans, 1);
  EXPECT_EQ(Gathered(kGatherApplied).massTableParameters.Rows[2].Mass, 45);
  EXPECT_EQ(Gathered(kGatherApplied).massTableParameters.Samples, 500);
}

// One click switches a check box cell; Space switches the current one; the audio column still
// lets one row sound.
TEST_F(MassTablePageTest, CheckBoxCellsSwitchOnOneClickAndOnSpace) {
  Load({Row(0, 28, "42 ms", 0, 1), Row(1, 32, "42 ms")});
  Click(0, grid::kEnabled);
  EXPECT_EQ(grid->Text(0, grid::kEnabled), "Yes");
  Click(1, grid::kAudio);
  EXPECT_EQ(grid->Text(1, grid::kAudio), "Yes");
  EXPECT_EQ(grid->Text(0, grid::kAudio), "No");
  grid->setFocus();
  grid->setCurrentCell(1, grid::kEnabled);
  // Space acts on the current cell, so both the focus and the cell are set first. Two presses
  // bring the cell back to Yes.
  QTest::keyClick(grid, Qt::Key_Space);
  Settle();
  EXPECT_EQ(grid->Text(1, grid::kEnabled), "No");
  QTest::keyClick(grid, Qt::Key_Space);
  Settle();
  EXPECT_EQ(grid->Text(1, grid::kEnabled), "Yes");
  EXPECT_EQ(page->IsModified(), 1);
  const auto rows = Gathered().massTableParameters.Rows;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Enabled, 1);
  EXPECT_EQ(rows[0].Sound, 0);
  EXPECT_EQ(rows[1].Sound, 1);
}

// A new row has the dwell time the dwell editor offers first, so a mass is all it needs.
TEST_F(MassTablePageTest, ANewRowStartsWithTheDefaultDwell) {
  // The table starts valid and with one row, which is what enables Add.
  Load({Row(1, 28, "42 ms")});
  ButtonOf(kAdd)->click();
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(grid->Text(1, grid::kDwell), "42 ms");
  EXPECT_EQ(Gathered().massTableParameters.Rows.size(), 1u);  // a dwell alone is no entry
  Type(1, grid::kMass, "40");
  EXPECT_EQ(RowResult(1), 0);
  EXPECT_EQ(page->ComputeValidity(), 0);
  const auto rows = Gathered().massTableParameters.Rows;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].Dwell, "42 ms");
  // The default dwell has to carry its index as well as its text, since nobody picked it from the
  // list.
  EXPECT_EQ(rows[1].DwellIndex, 6);
}

// Each head model takes masses from a file up to its limit and no further.
TEST_F(MassTablePageTest, RowsFromAFileStopAtTheModelsMassLimit) {
  const struct {
    unsigned model;
    int limit;
  } models[] = {{100, 110}, {200, 210}, {300, 310}};
  for (const auto& m : models) {
    // The model goes first so that the rows are judged by its limit. For model 200 the masses are
    // 210, which passes, and 211, which gives 5039. Each message replaces the limit of the one
    // before.
    SendMessage(page, UWM_MODELINFO, (1234u << 16) | m.model);
    Load({Row(1, m.limit, "42 ms"), Row(1, m.limit + 1, "42 ms")});
    EXPECT_EQ(RowResult(0), 0) << "model " << m.model;
    EXPECT_EQ(RowResult(1), 5039) << "model " << m.model;
  }
}

// A table loaded from a file that does not pass the checks is shown for mending; the controller
// keeps the rows last applied.
TEST_F(MassTablePageTest, AnInvalidTableFromAFileIsShownButNotApplied) {
  // This valid table becomes the applied one without UWM_APPLY, which gives the second load
  // something to leave untouched.
  Load({Row(1, 28, "42 ms")});
  ASSERT_EQ(Gathered(kGatherApplied).massTableParameters.Rows.size(), 1u);
  Load({Row(1, 32, "43 ms"), Row(1, 500, "42 ms")});
  EXPECT_EQ(page->ComputeValidity(), 5032);
  EXPECT_EQ(grid->Text(1, grid::kMass), "500");
  const auto applied = Gathered(kGatherApplied).massTableParameters.Rows;
  // The grid shows two rows at this point, so a single row with mass 28 proves that the failed
  // table was not taken over even in part.
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].Mass, 28);
}
