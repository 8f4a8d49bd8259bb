// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "instrument/CPelcorDoc.h"
#include "instrument/InstrumentControl.h"
#include "support/InstrumentFakes.h"

using ostrimo::instrument::InstrumentControl;

TEST(ShutdownAnswer, MergeKeepsZeroAndLetsTwoWinOverOne) {
  // current answer x new answer -> merged
  const int expected[4][4] = {
      // new:   0  1  2  3
      /* 0 */ {0, 0, 0, 0},
      /* 1 */ {0, 1, 2, 3},
      /* 2 */ {0, 2, 2, 3},
      /* 3 */ {0, 1, 2, 3},
  };
  for (int current = 0; current < 4; ++current) {
    for (int answer = 0; answer < 4; ++answer) {
      EXPECT_EQ(InstrumentControl::MergeShutdownAnswer(current, answer), expected[current][answer])
          << current << " + " << answer;
    }
  }
}

namespace {

// Answers Yes to the save question; the pages' save names the unnamed configuration (as their
// save dialog does) or fails.
class SavingHost : public ostrimo::test::FakeHost {
 public:
  bool AnyPageModified() override { return true; }
  int AskSaveModified(const std::string&) override { return 1; }
  bool RequestSave() override {
    nameAtSave = doc->configuration.configurationParameters.Filename;
    if (saves) pages.configurationParameters.Filename = "/data/chamber-a.cfg";
    return saves;
  }
  void StoreLastFileName(const std::string& path) override { lastFileName = path; }
  const ostrimo::instrument::CPelcorDoc* doc = nullptr;  // whose configuration is saved
  bool saves = true;
  std::string nameAtSave = "(no save)";
  std::string lastFileName;
};

}  // namespace

// An unnamed configuration saved on closing is named by the pages' save, not by a made-up file
// in the current folder; the name it was saved under is the one the next start loads. A failed
// (or cancelled) save keeps the window open.
TEST(SaveOnClose, TheSaveNamesTheFileAndTheNextStartLoadsIt) {
  QTemporaryDir dir;
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  for (bool saves : {true, false}) {
    SCOPED_TRACE(saves);
    SavingHost host;
    host.saves = saves;
    ostrimo::test::FakeOutputs outputs;
    ostrimo::instrument::CPelcorDoc doc;
    host.doc = &doc;
    InstrumentControl control(doc, host.Sinks(), outputs);
    int answer = 1;
    control.QueryShutdown(&answer);
    EXPECT_EQ(host.nameAtSave, "");
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(answer == 0, !saves);
    EXPECT_EQ(host.lastFileName, saves ? "/data/chamber-a.cfg" : "");
    EXPECT_EQ(host.messages.size(), saves ? 0u : 1u);
  }
  QDir::setCurrent(previous);
}
