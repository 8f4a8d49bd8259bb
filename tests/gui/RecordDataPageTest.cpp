// SPDX-License-Identifier: GPL-3.0-or-later
// The data recording page: which fields each recording mode uses, its checks in their order,
// gather and scatter, the recording switch and what the instrument gets after an apply.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "GuiTestSupport.h"
#include "config/SensorConfiguration.h"
#include "platform/MessageCatalogue.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/ScaledSpinButton.h"
#include "ui/controls/ValidatingEdit.h"
#include "ui/pages/CLogFileSetupPage.h"
#include "ui/pages/CSetupPages.h"
#include "ui/shell/CChildFrame.h"

using namespace ostrimo;
using namespace ostrimo::ui;
using namespace ostrimo::platform;
using config::SensorConfiguration;

namespace {

// Drives the data recording page the way a user and the instrument side do, by clicking its
// controls and sending it window messages. Each test starts from a fresh page hosted in a child
// frame; Load pushes a recording block into the page and Gathered reads one back, either as the
// controls stand or as last applied. What the page reports to its surroundings is recorded by the
// view, so the tests compare three things: the controls, the gathered blocks and the view's
// records. Tests that change settings in steps depend on the order of those steps, because each
// load or apply sets what later changes are measured against.
constexpr int kNoFile = 1201, kOneFile = 1202, kMultiple = 1203;
constexpr int kFileName = 1204, kDirectory = 1206, kOnTheHour = 1210, kAfterN = 1212;
constexpr int kN = 1216, kNSpin = 1217, kRecording = 1223, kUncheck = 1224;

// Hosts the pages and, through HubRecorder, keeps what the page reports. The tests read the last
// entry of buddy as the state of the recording switch (1 on, 0 off) and restartScans as a running
// count.
class View : public QWidget, public test::HubRecorder {
 public:
  View() : pages(new CSetupPages(this)) { pages->setGeometry(0, 0, 480, 500); }
  CSetupPages* pages;
};

class RecordDataPageTest : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, so view has to stay declared before
  // frame, whose constructor takes the pointer.
  RecordDataPageTest() : view(new View), frame(view) {
    frame.resize(520, 560);
    frame.show();
    // The cast two lines below relies on this factory building a CLogFileSetupPage; PageAt only
    // hands back the page stored at the returned index.
    const int index =
        view->pages->AddPage(7002, 193, 193, [] { return std::make_unique<CLogFileSetupPage>(); });
    page = static_cast<CLogFileSetupPage*>(view->pages->PageAt(index));
    test::ProcessEvents();  // the initial update
  }
  template <class T = QWidget>
  T* Get(int id) {
    return FindById<T>(page, id);
  }
  // SendMessage returns after the page has handled the message, so the local block is filled in by
  // then and its address need not outlive the call. Zero asks for what the controls show now,
  // kGatherApplied for the settings last applied.
  SensorConfiguration Gathered(LParam which = 0) {
    SensorConfiguration c;
    SendMessage(page, UWM_GATHER_CONFIG, reinterpret_cast<WParam>(&c), which);
    return c;
  }
  // Copies the block field by field and always marks it present, whatever the caller's Present
  // says. A field added to the block must be added here too, or the tests would load its default
  // without noticing.
  void Load(const config::LogFileParameters& block) {
    SensorConfiguration c;
    auto& b = c.logFileParameters;
    b.Present = 1;
    b.Mode = block.Mode;
    b.FileName = block.FileName;
    b.DirectoryName = block.DirectoryName;
    b.CreationOption = block.CreationOption;
    b.NSweeps = block.NSweeps;
    b.FileRecordingOn = block.FileRecordingOn;
    SendMessage(page, UWM_SCATTER_CONFIG, reinterpret_cast<WParam>(&c));
    test::ProcessEvents();
  }

  View* view;
  CChildFrame frame;
  CLogFileSetupPage* page;
  QTemporaryDir dir;
};

}  // namespace

TEST_F(RecordDataPageTest, StartsWithNoFileAndEnablesOnlyTheFieldsOfTheChosenMode) {
  EXPECT_TRUE(Get<QRadioButton>(kNoFile)->isChecked());
  EXPECT_FALSE(Get<QCheckBox>(kRecording)->isChecked());
  EXPECT_EQ(page->ComputeValidity(), 0);
  // The rows share one page and run in order. The third expects N disabled in multiple-file mode,
  // so it must come before the fourth, which picks "After N sweeps" and is not undone.
  struct Case {
    int mode;
    bool afterN;
    bool file, directory, options, n;
  } cases[] = {
      {kNoFile, false, false, false, false, false},
      {kOneFile, false, true, false, false, false},
      {kMultiple, false, false, true, true, false},
      {kMultiple, true, false, true, true, true},
  };
  for (const Case& k : cases) {
    Get<QRadioButton>(k.mode)->click();
    if (k.afterN) Get<QRadioButton>(kAfterN)->click();
    EXPECT_EQ(Get(kFileName)->isEnabled(), k.file) << k.mode;
    EXPECT_EQ(Get(kDirectory)->isEnabled(), k.directory) << k.mode;
    EXPECT_EQ(Get(kOnTheHour)->isEnabled(), k.options) << k.mode;
    EXPECT_EQ(Get(kN)->isEnabled(), k.n) << k.mode;
    EXPECT_EQ(Get(kNSpin)->isEnabled(), k.n) << k.mode;
  }
}

TEST_F(RecordDataPageTest, ChecksInTheirOrder) {
  // The temporary folder is newly made and empty, so the subfolder "missing" used below cannot
  // exist.
  const std::string existing = dir.path().toStdString();
  // Zero means the page is valid; other values are message numbers. With recording on, mode 0
  // gives 3009, a file name of blanks 3000, an empty directory 3006 and a directory that does not
  // exist 3007. With recording off, mode 0 passes.
  struct Case {
    int mode;
    const char* file;
    std::string directory;
    unsigned recording;
    int expected;
  } cases[] = {
      {0, "", "", 1, 3009},      {0, "", "", 0, 0},       {1, "  ", "", 1, 3000},
      {1, "data.csv", "", 1, 0}, {2, "", "", 1, 3006},    {2, "", existing + "/missing", 1, 3007},
      {2, "", existing, 1, 0},   {2, "", existing, 0, 0},
  };
  for (const Case& k : cases) {
    config::LogFileParameters b;
    b.Mode = k.mode;
    b.FileName = k.file;
    b.DirectoryName = k.directory;
    b.FileRecordingOn = k.recording;
    Load(b);
    EXPECT_EQ(page->ComputeValidity(), k.expected) << k.mode << " " << k.directory;
  }
}

TEST_F(RecordDataPageTest, ScatterAndGatherCarryEveryFieldAndTheStateOnlyWhatTheModeUses) {
  config::LogFileParameters b;
  b.Mode = 2;
  b.DirectoryName = dir.path().toStdString();
  b.FileName = "kept.csv";
  b.CreationOption = 3;
  b.NSweeps = 12;
  b.FileRecordingOn = 1;
  Load(b);
  EXPECT_EQ(view->buddy.back(), 1);
  // A load also resets the baseline for changes, so a page just loaded counts as unmodified.
  EXPECT_EQ(page->IsModified(), 0);
  auto g = Gathered().logFileParameters;
  EXPECT_EQ(g.Present, 1);
  EXPECT_EQ(g.Mode, 2);
  // Gathering returns the file name even though mode 2 does not use it, so switching modes does
  // not lose it.
  EXPECT_EQ(g.FileName, "kept.csv");
  EXPECT_EQ(g.DirectoryName, b.DirectoryName);
  EXPECT_EQ(g.CreationOption, 3);
  EXPECT_EQ(g.NSweeps, 12u);
  EXPECT_EQ(g.FileRecordingOn, 1u);
  // The file name is not part of a multiple-file page's state; N is while "After N sweeps".
  Get<QLineEdit>(kFileName)->setText("other.csv");
  EXPECT_EQ(page->IsModified(), 0);
  // The loaded option 3 is "After N sweeps", so stepping N from 12 to 13 counts as a change,
  // unlike the file name edit above.
  Get<ScaledSpinButton>(kNSpin)->Step(+1);
  EXPECT_EQ(Get<ValidatingEdit>(kN)->text(), "13");
  EXPECT_EQ(page->IsModified(), 1);
  // A count the spin cannot take leaves it where it was; a mode of -1 checks no mode.
  b.Mode = -1;
  b.NSweeps = 5000;
  // The unknown option 7 comes back as 0, whereas the mode of -1 comes back unchanged. N reads 13
  // afterwards, the stepped value, not the 12 loaded first.
  b.CreationOption = 7;
  Load(b);
  g = Gathered().logFileParameters;
  EXPECT_EQ(g.Mode, -1);
  EXPECT_EQ(g.CreationOption, 0);
  EXPECT_EQ(g.NSweeps, 13u);
}

TEST_F(RecordDataPageTest, RecordingSwitchFollowsClicksTheUncheckButtonAndTheRecordButton) {
  auto* recording = Get<QCheckBox>(kRecording);
  Get<QRadioButton>(kOneFile)->click();
  Get<QLineEdit>(kFileName)->setText(dir.filePath("data.csv"));
  recording->click();
  recording->click();  // a click never switches it off
  EXPECT_TRUE(recording->isChecked());
  EXPECT_EQ(view->buddy.back(), 1);
  Get<QPushButton>(kUncheck)->click();
  EXPECT_FALSE(recording->isChecked());
  EXPECT_EQ(view->buddy.back(), 0);
  // Makes "one file, recording off" the applied state that the record button's answers below are
  // measured against.
  SendMessage(page, UWM_APPLY);
  ASSERT_EQ(page->IsModified(), 0);

  // The record button toggles and learns whether the page now differs from what was applied.
  int modified = -1;
  // The page writes its answer through the pointer in LParam. The three sends pass 1, 3 and 2, and
  // each one flips the switch: on differs from the applied state (1), off matches it again (0).
  SendMessage(page, UWM_RECORDING_SWITCH_CLICKED, 1, reinterpret_cast<LParam>(&modified));
  EXPECT_TRUE(recording->isChecked());
  EXPECT_EQ(modified, 1);
  EXPECT_EQ(view->buddy.back(), 1);
  SendMessage(page, UWM_RECORDING_SWITCH_CLICKED, 3, reinterpret_cast<LParam>(&modified));
  EXPECT_FALSE(recording->isChecked());
  EXPECT_EQ(modified, 0);
  SendMessage(page, UWM_RECORDING_SWITCH_CLICKED, 2, reinterpret_cast<LParam>(&modified));
  EXPECT_TRUE(recording->isChecked());

  // The instrument gets the recording settings once they are applied.
  EXPECT_EQ(Gathered(kGatherApplied).logFileParameters.FileRecordingOn, 0u);
  SendMessage(page, UWM_APPLY);
  // Matches the two UWM_APPLY messages sent in this test.
  EXPECT_EQ(view->restartScans, 2);
  const auto applied = Gathered(kGatherApplied).logFileParameters;
  EXPECT_EQ(applied.FileRecordingOn, 1u);
  EXPECT_EQ(applied.Mode, 1);
  EXPECT_EQ(applied.FileName, dir.filePath("data.csv").toStdString());
}

TEST_F(RecordDataPageTest, BrowseButtonsAskThroughThePromptsAndACancelKeepsTheName) {
  constexpr int kBrowseFile = 1205, kBrowseDirectory = 1207;
  std::vector<QString> folderStarts;
  std::vector<SaveFileQuestion> fileQuestions;
  QString answer;
  // The handlers capture locals of this test by reference. Declared after those locals, this
  // object is destroyed first and removes the handlers before the captured variables go, even when
  // an ASSERT returns early.
  struct Restore {
    ~Restore() {
      SetFolderHandler({});
      SetSaveFileHandler({});
    }
  } restore;
  // Reads answer at the time of the click, so the loop sets it before each one; an empty string
  // stands for a cancelled prompt.
  SetFolderHandler([&](QWidget*, const QString& start) {
    folderStarts.push_back(start);
    return answer;
  });
  SetSaveFileHandler([&](QWidget*, const SaveFileQuestion& q) {
    fileQuestions.push_back(q);
    return answer;
  });
  struct Case {
    int mode, button, edit;
  } cases[] = {{kMultiple, kBrowseDirectory, kDirectory}, {kOneFile, kBrowseFile, kFileName}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.button);
    Get<QRadioButton>(k.mode)->click();
    auto* edit = Get<QLineEdit>(k.edit);
    edit->setText("before");
    answer = dir.path();
    Get<QPushButton>(k.button)->click();
    EXPECT_EQ(edit->text(), dir.path());
    EXPECT_EQ(page->ComputeValidity(), 0);
    answer.clear();  // cancelled
    Get<QPushButton>(k.button)->click();
    EXPECT_EQ(edit->text(), dir.path());
  }
  // The folder browser opens where the edit points; the file question offers data files.
  EXPECT_EQ(folderStarts, (std::vector<QString>{"before", dir.path()}));
  // Each row clicks its button twice, once to accept and once to cancel, hence two questions.
  // ASSERT stops the test before the indexing below if there are fewer.
  ASSERT_EQ(fileQuestions.size(), 2u);
  EXPECT_EQ(fileQuestions[0].filter, "Comma-separated value files (*.csv);;All files (*.*)");
  EXPECT_EQ(fileQuestions[0].defaultSuffix, "csv");
}

// Settings loaded from a file that do not pass the checks are shown for mending; the recorder
// keeps the settings last applied.
TEST_F(RecordDataPageTest, InvalidSettingsFromAFileAreShownButNotApplied) {
  config::LogFileParameters good;
  good.Mode = 1;
  good.FileName = "data.csv";
  good.FileRecordingOn = 1;
  // Valid settings become the applied ones on loading, without a UWM_APPLY.
  Load(good);
  ASSERT_EQ(Gathered(kGatherApplied).logFileParameters.FileName, "data.csv");
  config::LogFileParameters bad;
  bad.Mode = 2;
  bad.DirectoryName = dir.filePath("missing").toStdString();
  bad.FileRecordingOn = 1;
  Load(bad);
  EXPECT_EQ(page->ComputeValidity(), 3007);
  EXPECT_EQ(Gathered().logFileParameters.DirectoryName, bad.DirectoryName);
  const auto applied = Gathered(kGatherApplied).logFileParameters;
  EXPECT_EQ(applied.Mode, 1);
  EXPECT_EQ(applied.FileName, "data.csv");
  // An empty directory shows that no part of the rejected block reached the applied settings, not
  // just that the mode stayed.
  EXPECT_EQ(applied.DirectoryName, "");
}
