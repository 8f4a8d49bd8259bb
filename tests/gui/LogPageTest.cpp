// SPDX-License-Identifier: GPL-3.0-or-later
// The log page: the limit with its deletion marker, navigation between error entries, clearing,
// saving with CR LF lines, and the limit taken from the settings store.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <ctime>

#include "GuiTestSupport.h"
#include "config/RegistrySettings.h"
#include "platform/MessageCatalogue.h"
#include "trace/TraceEvent.h"
#include "ui/controls/ControlId.h"
#include "ui/pages/CLogPage.h"
#include "ui/pages/CSetupPages.h"
#include "ui/pages/LogList.h"
#include "ui/pages/LogPageIds.h"
#include "ui/pages/LogRouting.h"
#include "ui/pages/PageIds.h"

using namespace ostrimo;
using namespace ostrimo::ui;
using namespace ostrimo::platform;
using trace::TraceComment;
using trace::TraceError;
using trace::TraceEvent;

namespace {

// Drives a log page inside a CSetupPages window and checks its list, its buttons and the files it
// saves. The fixture empties the settings store, builds the page and borrows its list; the tests
// then feed events through Add or a UWM_LOG message and read the rows back from the LogList. Rows
// count from 0, and once a limit is exceeded row 0 is the deletion marker, so a limit of 50 leaves
// 49 entries. Stored settings and dialog handlers last beyond the call that sets them, so they are
// cleared again after use.
const std::string kMarkerEquals = "===============================================";

std::unique_ptr<TraceEvent> Comment(const std::string& text) {
  return std::make_unique<TraceComment>(trace::kNoCode, text);
}

// The message of an entry, without its time.
std::string Message(const LogList& list, int row) {
  // Cuts ten characters: a time such as 14:03:09 takes eight and two blanks follow. The marker row
  // carries the same prefix, so this works for it too. A text shorter than ten characters would
  // make substr throw.
  return list.EventAt(row).Text().substr(10);
}

class LogPageTest : public ::testing::Test {
 protected:
  LogPageTest() {
    // Has to come before the page is made, or a message limit stored earlier could decide how many
    // rows it keeps.
    test::ClearSettings();
    // The size matters to the navigation test: TopIndex can reach 7 with 21 rows only while the
    // list is too low to show them all.
    pages.resize(480, 400);
    pages.show();
    pages.AddPage(page::kLogTitle, page::kLog, page::kLog,
                  [] { return std::make_unique<CLogPage>(); });
    page = static_cast<CLogPage*>(pages.PageAt(0));
    list = page->List();
    test::ProcessEvents();
  }
  ~LogPageTest() override { test::ClearSettings(); }
  QPushButton* Button(int id) { return FindById<QPushButton>(page, id); }
  // Both ends are included. The entries go through the page and not straight into the list,
  // because the button tests expect Clear, Save and the rest to follow each addition.
  void AddNumbered(int from, int to) {
    for (int i = from; i <= to; ++i) page->Add(Comment("entry " + std::to_string(i)));
  }

  CSetupPages pages;
  // Both pointers are borrowed and must not be deleted here. The member does not get in the way of
  // page::kLog above, since a name before :: is looked up among namespaces and types, not
  // variables.
  CLogPage* page;
  LogList* list;
};

}  // namespace

TEST_F(LogPageTest, LimitKeepsTheMarkerAndCountsTheDroppedEntries) {
  list->SetLimit(50);
  AddNumbered(1, 50);
  EXPECT_EQ(list->Count(), 50);
  page->Add(Comment("entry 51"));
  ASSERT_EQ(list->Count(), 50);
  // Two go at once because the marker needs a row of its own: 51 entries and a marker make 52
  // rows, two over the limit.
  EXPECT_EQ(Message(*list, 0), "====Deleted 2 Entries" + kMarkerEquals);
  EXPECT_EQ(Message(*list, 1), "entry 3");  // 48 old entries follow the marker
  EXPECT_EQ(Message(*list, 48), "entry 50");
  EXPECT_EQ(Message(*list, 49), "entry 51");  // and the new one
  // From now on the marker is already there, so each addition drops one entry and raises the count
  // in place. For i = 52 the marker says 3, row 1 holds entry 4 and row 49 holds entry 52.
  for (int i = 52; i <= 54; ++i) {
    page->Add(Comment("entry " + std::to_string(i)));
    ASSERT_EQ(list->Count(), 50);
    EXPECT_EQ(Message(*list, 0),
              "====Deleted " + std::to_string(i - 49) + " Entries" + kMarkerEquals);
    EXPECT_EQ(Message(*list, 1), "entry " + std::to_string(i - 48));
    EXPECT_EQ(Message(*list, 49), "entry " + std::to_string(i));
  }
  // Clearing starts the count afresh.
  Button(kIdLogClear)->click();
  EXPECT_EQ(list->Count(), 0);
  AddNumbered(1, 51);
  EXPECT_EQ(Message(*list, 0), "====Deleted 2 Entries" + kMarkerEquals);
}

TEST_F(LogPageTest, WithoutAStoredLimitTenThousandLinesStayAndOneLineCountsTheRest) {
  // Nothing stored: a controller that never stops sending cannot grow the log without bound.
  AddNumbered(1, 10'500);
  ASSERT_EQ(list->Count(), 10'000);
  // The marker and 9,999 entries fill the 10,000 rows, so 10,500 - 9,999 = 501 entries are gone
  // and entry 502 is the oldest left.
  EXPECT_EQ(Message(*list, 0), "====Deleted 501 Entries" + kMarkerEquals);
  EXPECT_EQ(Message(*list, 1), "entry 502");
  EXPECT_EQ(Message(*list, 9'999), "entry 10500");
}

TEST_F(LogPageTest, LimitsBelowFiftyActAsFiftyAndZeroMeansNone) {
  config::RegistryIntValue(config::kIdLogMessageLimit).Write(10);
  // Writing the store does not by itself change the limit of a page already open; the test has it
  // read again.
  page->ReadLimit();
  EXPECT_EQ(list->Limit(), 50);
  AddNumbered(1, 60);
  EXPECT_EQ(list->Count(), 50);
  config::RegistryIntValue(config::kIdLogMessageLimit).Write(0);
  page->ReadLimit();
  EXPECT_FALSE(list->HasLimit());
  AddNumbered(61, 100);
  // Lifting the limit brings nothing back: the 50 rows, marker included, stay and 40 more join
  // them.
  EXPECT_EQ(list->Count(), 90);
}

TEST_F(LogPageTest, ButtonsAndErrorNavigation) {
  EXPECT_FALSE(Button(kIdLogClear)->isEnabled());  // nothing to clear or save
  EXPECT_FALSE(Button(kIdLogSave)->isEnabled());
  AddNumbered(1, 5);
  EXPECT_TRUE(Button(kIdLogClear)->isEnabled());
  EXPECT_TRUE(Button(kIdLogSave)->isEnabled());
  EXPECT_TRUE(Button(kIdLogLast)->isEnabled());
  // Without an error entry there is nowhere to go.
  EXPECT_FALSE(Button(kIdLogNextError)->isEnabled());
  EXPECT_FALSE(Button(kIdLogPreviousError)->isEnabled());

  page->Add(std::make_unique<TraceError>(trace::kNoCode, "first error"));  // row 5
  AddNumbered(6, 9);
  page->Add(std::make_unique<trace::TraceFormatError>(trace::kNoCode, "second %d", 2));  // row 10
  AddNumbered(11, 20);
  EXPECT_TRUE(Button(kIdLogNextError)->isEnabled());
  EXPECT_FALSE(Button(kIdLogPreviousError)->isEnabled());  // nothing selected
  Button(kIdLogNextError)->click();
  EXPECT_EQ(list->SelectedIndex(), 5);
  // The selected row is 5 and the list scrolls to 5 - 3 = 2; for the second error it is 10 - 3 =
  // 7.
  EXPECT_EQ(list->TopIndex(), 2);  // three entries of context above it
  EXPECT_FALSE(Button(kIdLogPreviousError)->isEnabled());
  Button(kIdLogNextError)->click();
  EXPECT_EQ(list->SelectedIndex(), 10);
  EXPECT_EQ(list->TopIndex(), 7);
  EXPECT_FALSE(Button(kIdLogNextError)->isEnabled());
  EXPECT_TRUE(Button(kIdLogPreviousError)->isEnabled());
  Button(kIdLogPreviousError)->click();
  EXPECT_EQ(list->SelectedIndex(), 5);
  Button(kIdLogFirst)->click();
  EXPECT_EQ(list->SelectedIndex(), 0);
  EXPECT_EQ(list->TopIndex(), 0);
  EXPECT_FALSE(Button(kIdLogFirst)->isEnabled());  // already at the top
  Button(kIdLogLast)->click();
  EXPECT_EQ(list->SelectedIndex(), 20);
  // Errors that fall off the top are gone for the navigation too.
  list->SetLimit(50);
  // Entries now total 61, of which 49 fit beside the marker. The 12 oldest, rows 0 to 11, are
  // dropped, and the errors at rows 5 and 10 go with them.
  AddNumbered(21, 60);
  // Searching backwards from the last row covers the whole list, so an error left anywhere above
  // it would be found.
  list->Select(list->Count() - 1);
  EXPECT_FALSE(list->HasPreviousError());
}

TEST_F(LogPageTest, SavedFileHasOneCrLfLinePerEntryMarkersIncluded) {
  std::tm when{};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 4;
  when.tm_mday = 17;
  when.tm_hour = 14;
  when.tm_min = 3;
  when.tm_sec = 9;
  // A negative value lets mktime work out daylight saving itself, so the local time stays 14:03:09
  // whatever the time zone. Months count from 0, which makes 4 May.
  when.tm_isdst = -1;
  const std::time_t at = std::mktime(&when);
  // Overwrites the fields that would differ from run to run, time and thread among them, so that
  // the saved lines can be compared character by character.
  auto made = [&](std::unique_ptr<TraceEvent> e, int sequence, int code, std::uint32_t thread) {
    e->time = at;
    e->sequence = sequence;
    e->code = code;
    e->thread = thread;
    return e;
  };
  list->SetLimit(50);
  page->Add(made(Comment("Port open"), 7, trace::kNoCode, 0x5a4));
  page->Add(made(std::make_unique<TraceError>(12, "Timeout"), 1234, 12, 0xabcdef01));
  QTemporaryDir dir;
  const QString path = dir.filePath("trace.log");
  ASSERT_TRUE(page->SaveTo(path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Sequence numbers are padded to three digits but may grow longer, as 1234 does. An entry
  // without a code gets blanks of the same width, which keeps the thread column in step.
  EXPECT_EQ(file.readAll().toStdString(),
            "007|      000005a4 14:03:09  Port open\r\n"
            "1234| 012  abcdef01 14:03:09  Timeout\r\n");
  file.close();

  // With the two entries above this makes 51, so both of those are dropped and the entry numbered
  // 100 follows the marker.
  for (int i = 0; i < 49; ++i) page->Add(made(Comment("x"), 100 + i, trace::kNoCode, 1));
  ASSERT_TRUE(page->SaveTo(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Splitting at the line feed leaves the carriage return at the end of each piece, hence the \r
  // in the comparisons below.
  const QList<QByteArray> lines = file.readAll().split('\n');
  ASSERT_EQ(lines.size(), 51);  // 50 lines and the empty rest after the last line end
  EXPECT_TRUE(lines[0].endsWith("====Deleted 2 Entries" + kMarkerEquals + "\r"));
  EXPECT_EQ(lines[1].toStdString(), "100|      00000001 14:03:09  x\r");
  EXPECT_TRUE(lines[50].isEmpty());
}

TEST_F(LogPageTest, SaveFailureIsReportedAndTheListStays) {
  test::MessageBoxRecorder boxes;
  ui::SetSaveFileHandler([](QWidget*, const SaveFileQuestion& q) {
    EXPECT_EQ(q.title, "Save Log File As");
    EXPECT_EQ(q.filter, "Log files (*.log);;All files (*.*)");
    EXPECT_EQ(q.defaultSuffix, "log");
    return QString("/nonexistent-directory/trace.log");
  });
  AddNumbered(1, 3);
  Button(kIdLogSave)->click();
  // The handler is not tied to a scope as MessageBoxRecorder is, so it has to be removed by hand.
  ui::SetSaveFileHandler({});
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "Log file open failed");
  EXPECT_EQ(boxes.icons[0], BoxIcon::Error);
  EXPECT_EQ(list->Count(), 3);

  // A file another writer holds is neither emptied nor written to.
  QTemporaryDir dir;
  const QString held = dir.filePath("held.log");
  {
    QFile f(held);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("another writer's lines\r\n");
  }
  const int holder = ::open(QFile::encodeName(held).constData(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  // flock locks belong to the open file description, so this one also shuts out a second open
  // within the same process. LOCK_NB makes a failure show at once instead of waiting. Closing
  // holder further down releases the lock, after which the same save succeeds.
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  EXPECT_FALSE(page->SaveTo(held));
  QFile check(held);
  ASSERT_TRUE(check.open(QIODevice::ReadOnly));
  EXPECT_EQ(check.readAll(), "another writer's lines\r\n");
  ::close(holder);
  EXPECT_TRUE(page->SaveTo(held));
}

TEST_F(LogPageTest, LogMessagesHandTheEventOverOnce) {
  LogSlot slot = Comment("routed");
  // The message carries the address of the slot and not of the event, which lets the receiver move
  // the event out and leave the slot null.
  SendMessage(page, UWM_LOG, reinterpret_cast<WParam>(&slot));
  EXPECT_EQ(slot, nullptr);  // the page took it
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(Message(*list, 0), "routed");
  SendMessage(page, UWM_LOG, reinterpret_cast<WParam>(&slot));  // an empty slot adds nothing
  EXPECT_EQ(list->Count(), 1);
}

TEST_F(LogPageTest, EntriesAreColouredByKind) {
  page->Add(Comment("c"));
  page->Add(std::make_unique<trace::TraceData>(trace::kNoCode, "d"));
  page->Add(std::make_unique<TraceError>(trace::kNoCode, "e"));
  auto colour = [&](int row) {
    // Asks the model for the text colour directly, so the result does not depend on painting.
    return list->Model().data(list->Model().index(row), Qt::ForegroundRole).value<QColor>();
  };
  EXPECT_EQ(colour(0), QColor(0, 128, 0));
  EXPECT_EQ(colour(1), QColor(0, 0, 128));
  EXPECT_EQ(colour(2), QColor(225, 0, 0));
}
