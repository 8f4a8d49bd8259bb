// SPDX-License-Identifier: GPL-3.0-or-later
// The open dialog's preview of a configuration file: its description and date, why a file is
// none, the warning colours for a file that cannot be read as one, never a wait on a FIFO, and
// never a trace line, whatever the file holds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "GuiTestSupport.h"
#include "support/EventLoop.h"
#include "support/FileBytes.h"
#include "support/TraceCapture.h"
#include "trace/DebugSwitches.h"
#include "ui/pages/ConfigFileDialogs.h"

using namespace ostrimo;
using ui::CConfigFileDialog;

using test::WriteAll;

namespace {

const char kNotAConfiguration[] = "Not a configuration file (directory, or not XML contents)";

const QByteArray kGood =
    "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\r\n<ConfigurationData>\r\n"
    "   <ConfigurationParameters\r\n"
    "      Filename=\"/home/lab/unit.cfg\"\r\n"
    "      Description=\"Chamber B after the bake-out\"\r\n"
    "      DateTime=\"15 Dec 2026 11:48:47\"\r\n"
    "      Caption=\"RGA B\"\r\n"
    "   />\r\n\r\n"
    "   <SomethingNewer Level=\"3\"/>\r\n"  // unknown to this version: traced when loaded
    "</ConfigurationData>\r\n";
const QByteArray kMalformed =
    "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\r\n<ConfigurationData>\r\n"
    "   <ScanParameters LowMass=\"1\"\r\n</ConfigurationData>\r\n";

bool InWarningColours(const QPlainTextEdit& box) {
  return box.palette().color(QPalette::Base) == QColor(255, 0, 0) &&
         box.palette().color(QPalette::Text) == QColor(255, 255, 0);
}

class ConfigFileDialogTest : public ::testing::Test {
 protected:
  ConfigFileDialogTest() {
    // A reader that traced would do so now: the switch that asks for every element's trace is
    // on.
    trace::Debug().traceConfigurationRead = true;
  }
  ~ConfigFileDialogTest() override { trace::Debug().traceConfigurationRead = false; }
  QString Path(const char* name) const { return dir_.filePath(name); }

  QTemporaryDir dir_;
  test::TraceCapture traces_;
};

}  // namespace

TEST_F(ConfigFileDialogTest, PreviewShowsTheFileOrWhyItIsNone) {
  WriteAll(Path("good.cfg"), kGood);
  WriteAll(Path("bad.cfg"), kMalformed);
  WriteAll(Path("short.cfg"), "<?xml ?>\r\n");
  WriteAll(Path("text.cfg"), "Mass sweep 1 to 100 amu, saved as plain text\r\n");
  ASSERT_EQ(::mkfifo(Path("fifo.cfg").toLocal8Bit().constData(), 0600), 0);
  struct Case {
    const char* name;
    QString path;
    QString date;
    QString description;
    bool problem;
  };
  const Case cases[] = {
      {"good", Path("good.cfg"), "15 Dec 2026 11:48:47", "Chamber B after the bake-out", false},
      {"malformed", Path("bad.cfg"), "", "line 4: not well-formed (invalid token) (column 1)",
       true},
      {"fifo", Path("fifo.cfg"), "", kNotAConfiguration, false},
      {"directory", dir_.path(), "", kNotAConfiguration, false},
      {"missing", Path("missing.cfg"), "", kNotAConfiguration, false},
      {"fewer than 20 bytes", Path("short.cfg"), "", kNotAConfiguration, false},
      {"no XML declaration", Path("text.cfg"), "", kNotAConfiguration, false},
  };
  CConfigFileDialog dialog;
  // A problem first, so that each case shows its own colours rather than keeping the last ones.
  dialog.ShowPreview(Path("bad.cfg"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QElapsedTimer took;
    took.start();
    dialog.ShowPreview(c.path);
    EXPECT_LT(took.elapsed(), 2000);
    EXPECT_EQ(dialog.DateText()->text(), c.date);
    EXPECT_EQ(dialog.DescriptionBox()->toPlainText(), c.description);
    EXPECT_EQ(dialog.ShowsProblem(), c.problem);
    EXPECT_EQ(InWarningColours(*dialog.DescriptionBox()), c.problem);
  }
  const auto lines = traces_.Messages();
  EXPECT_TRUE(lines.empty()) << lines.front();
}

// Selecting a file in the dialog shows its preview; a file that is none can still be chosen.
TEST_F(ConfigFileDialogTest, SelectingAFileShowsItsPreview) {
  WriteAll(Path("good.cfg"), kGood);
  WriteAll(Path("bad.cfg"), kMalformed);
  CConfigFileDialog dialog;
  dialog.setDirectory(dir_.path());
  dialog.show();
  dialog.selectFile(Path("good.cfg"));
  EXPECT_TRUE(test::WaitFor(
      [&] { return dialog.DescriptionBox()->toPlainText() == "Chamber B after the bake-out"; }));
  EXPECT_EQ(dialog.DateText()->text(), "15 Dec 2026 11:48:47");
  dialog.selectFile(Path("bad.cfg"));
  EXPECT_TRUE(test::WaitFor([&] { return dialog.ShowsProblem(); }));
  EXPECT_EQ(dialog.DescriptionBox()->toPlainText(),
            "line 4: not well-formed (invalid token) (column 1)");
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  EXPECT_TRUE(buttons->button(QDialogButtonBox::Open)->isEnabled());
  const auto lines = traces_.Messages();
  EXPECT_TRUE(lines.empty()) << lines.front();
}

// Whatever a file holds is shown as the text it is: markup in its date stays markup, never a
// banner of the file's own making.
TEST_F(ConfigFileDialogTest, MarkupInTheFileIsShownAsWritten) {
  WriteAll(Path("banner.cfg"),
           "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\r\n<ConfigurationData>\r\n"
           "   <ConfigurationParameters\r\n"
           "      Description=\"&lt;b&gt;call support&lt;/b&gt;\"\r\n"
           "      DateTime=\"&lt;h1 style=&quot;color:red&quot;&gt;File damaged&lt;/h1&gt;\"\r\n"
           "   />\r\n</ConfigurationData>\r\n");
  CConfigFileDialog dialog;
  dialog.ShowPreview(Path("banner.cfg"));
  EXPECT_EQ(dialog.DateText()->textFormat(), Qt::PlainText);
  EXPECT_EQ(dialog.DateText()->text(), "<h1 style=\"color:red\">File damaged</h1>");
  EXPECT_EQ(dialog.DescriptionBox()->toPlainText(), "<b>call support</b>");
}
