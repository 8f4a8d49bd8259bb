// SPDX-License-Identifier: GPL-3.0-or-later
// Recording chosen on the record data page and applied, in a sensor window on the simulated
// controller: the files each creation policy produces while the sweeps run. A stand-in clock
// gives the recorder its creation times, so the hour and the day change on demand.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>
#include <mutex>
#include <string>

#include "GuiTestSupport.h"
#include "config/SensorConfiguration.h"
#include "data/DataRecorder.h"
#include "data/PointsPerSweep.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/DocumentOutputs.h"
#include "platform/MessageCatalogue.h"
#include "support/EventLoop.h"
#include "support/SystemTimes.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/ScaledSpinButton.h"
#include "ui/pages/CSetupPage.h"
#include "ui/pages/CSetupPages.h"
#include "ui/pages/PageIds.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/CPelcorApp.h"
#include "ui/view/CPelcorView.h"

using namespace ostrimo;
using ui::CPelcorView;

namespace {

constexpr int kOneFile = 1202, kMultiple = 1203, kFileName = 1204, kDirectory = 1206;
constexpr int kFirstOption = 1209, kNSpin = 1217, kRecording = 1223;
constexpr int kOncePerScan = 0, kOnTheHour = 1, kAtMidnight = 2, kAfterNSweeps = 3;

using test::Time;

int Count(const QByteArray& text, const QByteArray& what) {
  return static_cast<int>(text.count(what));
}

// The sample lines of a data file; every line that is not part of a header must be one.
int SampleLines(const QByteArray& text) {
  static const QRegularExpression line(
      R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\.\d{3}, +-?\d+\.\d{3}, *-?\d\.\d{4}e[+-]\d\d+,$)");
  int n = 0;
  for (const QByteArray& l : text.split('\n')) {
    if (l.isEmpty()) continue;
    EXPECT_TRUE(l.endsWith('\r')) << "not a CR LF line: " << l.toStdString();
    const QString s = QString::fromLatin1(l.chopped(l.endsWith('\r') ? 1 : 0));
    if (s.isEmpty() || s.startsWith('<') || s.startsWith(' ')) continue;  // the header
    EXPECT_TRUE(line.match(s).hasMatch()) << "not a sample line: " << s.toStdString();
    ++n;
  }
  return n;
}

// One sensor window on the simulated controller, loaded with the example configuration without
// its XML stream, recording into a folder of its own.
class RecordingWindow {
 public:
  RecordingWindow() {
    test::ClearSettings();
    QFile example(QString(OSTRIMO_SOURCE_DIR) + "/examples/mass-sweep.cfg");
    EXPECT_TRUE(example.open(QIODevice::ReadOnly));
    QByteArray text = example.readAll();
    text.replace("NamedPort=\"ostrimo\"", "NamedPort=\"\"");
    QFile copy(work_.filePath("mass-sweep.cfg"));
    EXPECT_TRUE(copy.open(QIODevice::WriteOnly) && copy.write(text) == text.size());
    copy.close();

    ui::DocTemplate t;
    t.createView = [](std::unique_ptr<instrument::CPelcorDoc> doc, data::SoundPlayer* sound) {
      return new CPelcorView(std::move(doc), sound, ui::ViewOptions{true});
    };
    t.initialUpdate = [](QWidget* v, const std::string& file) {
      return static_cast<CPelcorView*>(v)->OnInitialUpdate(file);
    };
    app_ = std::make_unique<ui::CPelcorApp>(t);
    EXPECT_TRUE(app_->InitInstance(copy.fileName().toStdString()));
    test::ProcessEvents();
    view_ = static_cast<CPelcorView*>(app_->MainFrame()->ChildFrames().at(0)->View());
    for (int i = 0; i < view_->SetupPages()->PageCount(); ++i) {
      if (view_->SetupPages()->PageAt(i)->PageId() == ui::page::kRecordData)
        page_ = view_->SetupPages()->PageAt(i);
    }
    view_->Outputs().Recorder().SetClock([this] { return Now(); });
    view_->ShowSetup(true);  // where the user finds the page and its Apply button
  }
  ~RecordingWindow() {
    app_.reset();
    test::ClearSettings();
  }
  RecordingWindow(const RecordingWindow&) = delete;
  RecordingWindow& operator=(const RecordingWindow&) = delete;

  // The stand-in clock, read by the recorder on its worker thread; while ticking, each reading
  // is a second later than the one before.
  void SetClock(const config::SystemTime& time, bool tick = false) {
    std::lock_guard hold(clockLock_);
    now_ = time;
    ticking_ = tick;
  }

  template <class T = QWidget>
  T* Get(int id) {
    return ui::FindById<T>(page_, id);
  }
  QString Folder() const { return data_.path(); }

  // After the first sweep: sets the page as a user would, switches recording on and applies.
  void ChooseAndApply(const std::function<void()>& choose) {
    ASSERT_NE(page_, nullptr);
    ASSERT_TRUE(test::WaitFor([&] { return view_->Sweeps() >= 1; }, 30000))
        << "no sweep from the simulated controller";
    choose();
    Get<QCheckBox>(kRecording)->click();
    ASSERT_EQ(page_->ComputeValidity(), 0);
    ASSERT_TRUE(test::WaitFor([&] { return view_->ApplyButton()->isEnabled(); }, 5000));
    view_->ApplyButton()->click();
    ASSERT_EQ(page_->IsModified(), 0);
  }
  void ChooseSeries(int option, int stepsAboveOne = 0) {
    ChooseAndApply([&] {
      Get<QRadioButton>(kMultiple)->click();
      Get<QLineEdit>(kDirectory)->setText(Folder());
      Get<QRadioButton>(kFirstOption + option)->click();
      for (int i = 0; i < stepsAboveOne; ++i) Get<ui::ScaledSpinButton>(kNSpin)->Step(+1);
    });
  }
  // Lets n more sweeps run.
  void RunSweeps(long n) {
    const long until = view_->Sweeps() + n;
    ASSERT_TRUE(test::WaitFor([&] { return view_->Sweeps() >= until; }, 60000))
        << "the sweeps stopped";
  }
  // Closes the window, which closes the file, and keeps what the checks need.
  void Stop() {
    points = static_cast<int>(data::PointsPerSweep(view_->Document().configuration));
    serial = view_->Document().configuration.configurationParameters.Serial;
    app_.reset();
  }
  int points = 0;
  unsigned serial = 0;

  QStringList Files() const { return QDir(Folder()).entryList(QDir::Files, QDir::Name); }
  QByteArray Read(const QString& name) const {
    QFile f(QDir(Folder()).filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The automatic name of a file begun at "YYYYMMDD-hhmmss".
  QString Named(const char* when) const {
    return QString::asprintf("MassSpecData-%05u-%s.csv", serial, when);
  }

 private:
  config::SystemTime Now() {
    std::lock_guard hold(clockLock_);
    config::SystemTime t = now_;
    if (ticking_) t.second = static_cast<std::uint16_t>(t.second + readings_++ % 50);
    return t;
  }

  std::mutex clockLock_;
  config::SystemTime now_ = Time(2024, 1, 31, 13, 5, 7);
  bool ticking_ = false;
  QTemporaryDir work_, data_;
  int readings_ = 0;
  test::MessageBoxRecorder boxes_{ui::kAnswerNo};  // closing does not save the example
  std::unique_ptr<ui::CPelcorApp> app_;
  CPelcorView* view_ = nullptr;
  ui::CSetupPage* page_ = nullptr;
};

}  // namespace

TEST(RecordingRun, OneFileTakesEverySweepUnderOneHeader) {
  RecordingWindow run;
  const QString path = QDir(run.Folder()).filePath("run.csv");
  run.ChooseAndApply([&] {
    run.Get<QRadioButton>(kOneFile)->click();
    run.Get<QLineEdit>(kFileName)->setText(path);
  });
  run.RunSweeps(3);
  run.Stop();
  ASSERT_EQ(run.Files(), QStringList{"run.csv"});
  const QByteArray text = run.Read("run.csv");
  EXPECT_TRUE(
      text.startsWith("<?xml version=\"1.0\" encoding=\"us-ascii\"?>\r\n<ConfigurationData>"));
  EXPECT_EQ(Count(text, "<ConfigurationData>"), 1);
  EXPECT_GE(SampleLines(text), 2 * run.points);
}

TEST(RecordingRun, OncePerScanAndAfterNSweepsBeginAFileEveryNthSweep) {
  struct Case {
    int option;
    int n;
  } cases[] = {{kOncePerScan, 1}, {kAfterNSweeps, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.option);
    RecordingWindow run;
    run.SetClock(Time(2024, 1, 31, 13, 5, 7), true);  // a new name for every file
    run.ChooseSeries(k.option, k.n - 1);
    run.RunSweeps(5);
    run.Stop();
    const QStringList files = run.Files();
    ASSERT_GE(files.size(), 4 / k.n);  // at least four boundaries after five sweeps
    static const QRegularExpression name(R"(^MassSpecData-\d{5}-20240131-1305\d\d\.csv$)");
    for (int f = 0; f < files.size(); ++f) {
      SCOPED_TRACE(files[f].toStdString());
      EXPECT_TRUE(name.match(files[f]).hasMatch());
      EXPECT_TRUE(files[f].startsWith(run.Named("").chopped(4)));  // the instrument's serial
      const QByteArray text = run.Read(files[f]);
      EXPECT_EQ(Count(text, "<ConfigurationData>"), 1);
      // Each file holds N whole sweeps; the last one was begun when the window closed.
      const int lines = SampleLines(text);
      if (f + 1 < files.size()) {
        EXPECT_EQ(lines, k.n * run.points);
      } else {
        EXPECT_GT(lines, 0);
        EXPECT_LE(lines, k.n * run.points);
      }
    }
  }
}

TEST(RecordingRun, OnTheHourAndAtMidnightBeginAFileWhenTheClockGetsThere) {
  struct Case {
    int option;
    config::SystemTime start, later;
    const char *first, *second;
  } cases[] = {
      {kOnTheHour, Time(2024, 1, 31, 13, 5, 7), Time(2024, 1, 31, 14, 0, 0), "20240131-130507",
       "20240131-140000"},
      {kAtMidnight, Time(2024, 1, 31, 23, 59, 58), Time(2024, 2, 1, 0, 0, 1), "20240131-235958",
       "20240201-000001"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.option);
    RecordingWindow run;
    run.SetClock(k.start);
    run.ChooseSeries(k.option);
    run.RunSweeps(2);
    EXPECT_EQ(run.Files().size(), 1);
    run.SetClock(k.later);
    run.RunSweeps(2);
    run.Stop();
    ASSERT_EQ(run.Files(), (QStringList{run.Named(k.first), run.Named(k.second)}));
    for (const QString& f : run.Files()) {
      const QByteArray text = run.Read(f);
      EXPECT_EQ(Count(text, "<ConfigurationData>"), 1) << f.toStdString();
      EXPECT_GE(SampleLines(text), run.points) << f.toStdString();
    }
  }
}
