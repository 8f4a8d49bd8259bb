#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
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

// Answers Yes to the save question; the save finds its file as it was at that moment.
class SavingHost : public ostrimo::test::FakeHost {
 public:
  bool AnyPageModified() override { return true; }
  int AskSaveModified(const std::string&) override { return 1; }
  bool RequestSave() override {
    struct stat st {};
    const std::string& name = doc->configuration.configurationParameters.Filename;
    savedTo = name;
    reservedAtSave = ::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                     st.st_uid == ::geteuid() && (st.st_mode & 0077) == 0 && st.st_size == 0;
    return saves;
  }
  const ostrimo::instrument::CPelcorDoc* doc = nullptr;  // whose configuration is saved
  bool saves = true;
  bool reservedAtSave = false;
  std::string savedTo;
};

}  // namespace

// A configuration without a name saved on closing gets a new name in the current folder, and
// that name is taken (an empty private file) before the save runs, so nothing can be planted
// under it meanwhile. A failed save leaves no empty file behind.
TEST(SaveOnClose, TheNewNameIsReservedBeforeTheSave) {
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
    EXPECT_TRUE(host.reservedAtSave) << host.savedTo;
    const QFileInfo saved(QString::fromStdString(host.savedTo));
    EXPECT_EQ(saved.absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_TRUE(saved.fileName().startsWith("cfg"));
    EXPECT_EQ(saved.suffix(), "cfg");
    EXPECT_EQ(saved.exists(), saves);
  }
  QDir::setCurrent(previous);
}
