// SPDX-License-Identifier: GPL-3.0-or-later
// The setup page framework: marks, the modified flag, apply, gather, scatter, validity, tab
// selection and placement, the child frame's routing, and scrolling.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTabBar>
#include <QTest>

#include "GuiTestSupport.h"
#include "config/SensorConfiguration.h"
#include "platform/MessageCatalogue.h"
#include "ui/controls/ControlId.h"
#include "ui/controls/ScaledSpinButton.h"
#include "ui/controls/ValidatingEdit.h"
#include "ui/pages/CScrollableSetupPage.h"
#include "ui/pages/CSetupPages.h"
#include "ui/pages/CTablePage.h"
#include "ui/pages/MarkImages.h"
#include "ui/pages/PageIds.h"
#include "ui/pages/PageState.h"
#include "ui/shell/CChildFrame.h"

using namespace ostrimo;
using namespace ostrimo::ui;
using namespace ostrimo::platform;
using config::ScanParameters;
using config::SensorConfiguration;

namespace {

// These tests drive setup pages through the same messages the shell sends and check what each
// page, its container and the view report back. A table of control entries describes a small page,
// the container builds it from a factory, and the view stub counts requests such as scan restarts.
// An edit changes the page's state number, which is compared with a baseline to decide the
// modified flag and the tab mark. Apply and scatter move that baseline. Pending events must run
// after a page is added, because its initial update arrives through the event loop. Later tests
// cover the child frame and scrolling without this page.
constexpr int kLowMass = 1020, kHighMass = 1022, kAutoRange = 1030;

// The two masses are bound differently, one by member pointer and one by attribute name, so both
// kinds of binding run in the gather and scatter tests. The check box has no field: it counts
// towards the modified state but carries nothing into a configuration. A spin sits at its edit's
// id plus one, so 1021 has to stay free.
const ControlEntry kSweepControls[] = {
    {.id = kLowMass,
     .kind = ControlKind::SpinEdit,
     .label = "&Low mass",
     .field = Bind(&SensorConfiguration::scanParameters, &ScanParameters::LowMass),
     .flags = 0,
     .decimals = 0,
     .format = "%1.0f",
     .low = 1,
     .high = 300,
     .initial = "1",
     .invalidMessage = 5001},
    {.id = kHighMass,
     .kind = ControlKind::RangeEdit,
     .label = "&High mass",
     .field = BindAttribute(&SensorConfiguration::scanParameters, "HighMass"),
     .flags = 0,
     .decimals = 0,
     .low = 2,
     .high = 310,
     .initial = "100",
     .invalidMessage = 5002},
    {.id = kAutoRange, .kind = ControlKind::Check, .label = "&Auto range"},
};

// A page made from the table above that counts its updates.
class SweepPage : public CTablePage {
 public:
  // RestartScan is the effect that the apply test later sees as one restart counted by the view.
  SweepPage()
      : CTablePage(kSweepControls, BlockOf(&SensorConfiguration::scanParameters),
                   ApplyEffect::RestartScan) {}
  void UpdatePage() override {
    // Counted before the base class runs, so the tests can tell that an update happened apart from
    // what it did.
    ++updates;
    CTablePage::UpdatePage();
  }
  int updates = 0;
};

// Stands in for the sensor view: counts what the pages ask of it.
class ViewStub : public QWidget, public test::HubRecorder {
 public:
  // The container is a child of the view, so messages broadcast from the view or the frame reach
  // the pages through it.
  ViewStub() : pages(new CSetupPages(this)) { pages->setGeometry(0, 0, 480, 400); }
  CSetupPages* pages;
  int selectControl = 0;
  std::vector<int> shutdownAnswers;
};

class SetupPagesTest : public ::testing::Test {
 protected:
  // The view is declared before the frame and so is built first; swapping the two members would
  // hand the frame an unset pointer.
  SetupPagesTest() : view(new ViewStub), frame(view) {
    frame.resize(600, 500);
    frame.show();
  }
  // The one id serves as both page id and template id. Tests that need several pages pass
  // different ids and get the same controls on each.
  SweepPage* AddSweepPage(int pageId = page::kScanning) {
    const int index = view->pages->AddPage(page::kScanningTitle, pageId, pageId,
                                           [] { return std::make_unique<SweepPage>(); });
    test::ProcessEvents();  // the initial update
    // The cast is unchecked and relies on the factory above making a SweepPage.
    return static_cast<SweepPage*>(view->pages->PageAt(index));
  }
  // The search starts at the given page, because two sweep pages use the same control ids.
  ValidatingEdit* Edit(SweepPage* page, int id) { return FindById<ValidatingEdit>(page, id); }

  ViewStub* view;
  CChildFrame frame;
};

}  // namespace

TEST(Messages, RegisteredStringsGiveOneMessageEach) {
  EXPECT_NE(UWM_UPDATE, UWM_UPDATE_PRINTING);
  // Registering the same string again must give back the same message, which is how separately
  // written parts agree on a number.
  EXPECT_EQ(RegisterMessage("UWM_APPLY-{FE02F955-0C44-43e1-9558-08582C49D4AC}"), UWM_APPLY);
  EXPECT_EQ(RegisterMessage("{ADB94034-20C0-49b3-AC3A-A5D19F7E312E}"), UWM_QUERY_VALIDITY);
  EXPECT_NE(UWM_RESTART_SCAN, UWM_RESTART_COMMUNICATIONS);  // same GUID, different names
}

// The state number depends on each byte and on its position, and the expected values are fixed so
// that a change to the formula shows up here.
TEST(PageStateChecksum, KnownInputsGiveKnownNumbers) {
  // s = (s + ((b ^ (s >> 8)) & 0xFF)) * 52845 + 22719 (mod 2^32), by hand:
  // byte 1 from 0: (0 + 1) * 52845 + 22719 = 75564.
  PageState one;
  one.AbsorbByte(1);
  EXPECT_EQ(one.Value(), 75564u);
  // "A" (65) from 0: 65 * 52845 + 22719 = 3457644.
  PageState a;
  a.AbsorbText(std::string_view("A"));
  EXPECT_EQ(a.Value(), 3457644u);
  // The int 1 absorbs 01 00 00 00; 75564 >> 8 = 295, 295 & 0xFF = 39:
  // (75564 + 39) * 52845 + 22719 = 3995263254, then two more zero bytes.
  PageState i;
  // The bytes go in lowest first. A zero byte still changes the sum: from 0 it gives 22719, so the
  // length of a value matters as well as its content.
  i.AbsorbInt(1);
  EXPECT_EQ(i.Value(), 2617416305u);
  PageState check;
  // A checked box is absorbed as the four-byte int 1; as a single byte it would give 75564
  // instead.
  check.AbsorbCheck(true);
  EXPECT_EQ(check.Value(), i.Value());
  PageState ab;
  // After "A" the sum is 3457644; shifted right by 8 and masked it gives 194, and 66 ^ 194 = 128.
  // Then (3457644 + 128) * 52845 + 22719 leaves 2337357627 modulo 2^32.
  ab.AbsorbText(std::string_view("AB"));
  EXPECT_EQ(ab.Value(), 2337357627u);
  PageState d;
  d.AbsorbDouble(1.0);  // 00 00 00 00 00 00 F0 3F
  EXPECT_EQ(d.Value(), 3157234246u);
}

// The modified flag comes from comparing the present state with the baseline, not from noting that
// a field was touched, so restoring the old text clears it.
TEST_F(SetupPagesTest, InitialUpdatePublishesCleanAndAFieldChangedAndBackIsCleanAgain) {
  SweepPage* page = AddSweepPage();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->Initialised());
  EXPECT_EQ(view->pages->TabImage(0), kImageEmpty);
  // At least one, not exactly one: the test does not fix how many updates start-up causes.
  EXPECT_GE(page->updates, 1);  // UWM_UPDATE followed the initial update
  Edit(page, kHighMass)->setText("120");
  EXPECT_EQ(view->pages->TabImage(0), kImageTick);
  EXPECT_EQ(page->IsModified(), 1);
  Edit(page, kHighMass)->setText("100");
  EXPECT_EQ(page->LastMark(), kMarkClean);
  EXPECT_EQ(view->pages->TabImage(0), kImageEmpty);
  EXPECT_EQ(page->IsModified(), 0);
  // A check box and a spin step are changes as well.
  FindById<QCheckBox>(page, kAutoRange)->click();
  EXPECT_EQ(page->IsModified(), 1);
  FindById<QCheckBox>(page, kAutoRange)->click();
  EXPECT_EQ(page->IsModified(), 0);
  // The step goes to the spin, whose new value 2 is written into the edit and counts as a change
  // just as typing does.
  FindById<ScaledSpinButton>(page, kLowMass + 1)->Step(+1);
  EXPECT_EQ(Edit(page, kLowMass)->text(), "2");
  EXPECT_EQ(page->IsModified(), 1);
}

TEST_F(SetupPagesTest, InvalidWhileModifiedKeepsTheFlagAndTheQueryKeepsApplyOff) {
  SweepPage* page = AddSweepPage();
  Edit(page, kHighMass)->setText("200");
  ASSERT_EQ(page->IsModified(), 1);
  // The upper limit is 310, so 400 is refused with the entry's own message number, 5002. The
  // invalid mark replaces the tick on the tab, but the modified flag stays set.
  Edit(page, kHighMass)->setText("400");  // out of range
  EXPECT_EQ(page->LastMark(), kMarkInvalid);
  EXPECT_EQ(view->pages->TabImage(0), kImageFrown);
  EXPECT_EQ(page->IsModified(), 1);
  EXPECT_EQ(page->ComputeValidity(), 5002);
  // The answers are passed as addresses and must start as "all valid" and "none modified", since
  // pages only report departures from that.
  int allValid = 1, anyModified = 0;
  BroadcastDeep(view, UWM_QUERY_VALIDITY, reinterpret_cast<WParam>(&allValid),
                reinterpret_cast<LParam>(&anyModified));
  EXPECT_EQ(allValid, 0);
  EXPECT_EQ(anyModified, 1);
  int changed = 0;
  BroadcastDeep(view->pages, UWM_QUERY_CHANGE, reinterpret_cast<WParam>(&changed));
  EXPECT_EQ(changed, 1);
}

// With no page to answer, the caller's starting values come back untouched, so they have to be the
// right answer for an empty container.
TEST_F(SetupPagesTest, ValidityQueryWithNoPagesAnswersAllValidNoneModified) {
  int allValid = 1, anyModified = 0;
  BroadcastDeep(view, UWM_QUERY_VALIDITY, reinterpret_cast<WParam>(&allValid),
                reinterpret_cast<LParam>(&anyModified));
  EXPECT_EQ(allValid, 1);
  EXPECT_EQ(anyModified, 0);
}

TEST_F(SetupPagesTest, SpinRuleRefusesValuesOutsideTheSpinAndFollowsTypedOnes) {
  SweepPage* page = AddSweepPage();
  auto* spin = FindById<ScaledSpinButton>(page, kLowMass + 1);
  // The spin's range is 1 to 300, so 301 is the first whole number above it. The edit itself
  // reports Invalid and the page turns that into 5001.
  Edit(page, kLowMass)->setText("301");
  EXPECT_EQ(Edit(page, kLowMass)->Result(), ParseResult::Invalid);
  EXPECT_EQ(page->ComputeValidity(), 5001);
  Edit(page, kLowMass)->setText("42");
  EXPECT_EQ(Edit(page, kLowMass)->Result(), ParseResult::Valid);
  // A valid typed number moves the spin too, so the next step starts from 42 and not from the old
  // position.
  EXPECT_EQ(spin->Position(), 42);
}

// Apply acts only on a modified page: it makes the present state the baseline, tells the other
// pages and asks the view for a restart.
TEST_F(SetupPagesTest, ApplyTakesTheBaselineReportsAndAsksForARestart) {
  SweepPage* page = AddSweepPage();
  int applied = 0;
  // A second page hears the container's broadcast of the applied change.
  class Listener : public CSetupPage {
   public:
    explicit Listener(int* n) : n_(n) {}
    int ComputeValidity() override { return 0; }

   protected:
    bool OnMessage(MessageEvent& m) override {
      // Only the applied message is claimed; the page framework's own messages must be declined
      // here, or the listener would swallow them.
      if (m.type() != UWM_CHANGE_APPLIED) return false;
      ++*n_;
      return true;
    }

   private:
    int* n_;
  };
  view->pages->AddPage(page::kLogTitle, page::kLog, page::kLog,
                       [&] { return std::make_unique<Listener>(&applied); });
  test::ProcessEvents();
  BroadcastDeep(view->pages, UWM_APPLY);
  EXPECT_EQ(view->restartScans, 0);  // nothing modified, nothing applied
  Edit(page, kHighMass)->setText("150");
  BroadcastDeep(view->pages, UWM_APPLY);
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(view->restartScans, 1);
  EXPECT_EQ(page->IsModified(), 0);
  EXPECT_EQ(page->LastMark(), kMarkClean);
  // Equal numbers here mean that the baseline was taken from the applied state, so 150 is now the
  // unchanged value.
  EXPECT_EQ(page->Baseline(), page->GetPageState());
  // Changing back to the old value is now a change.
  Edit(page, kHighMass)->setText("100");
  EXPECT_EQ(page->IsModified(), 1);
}

TEST_F(SetupPagesTest, GatherAndScatterThroughTheFrame) {
  SweepPage* page = AddSweepPage();
  Edit(page, kHighMass)->setText("120");
  SensorConfiguration gathered;
  // The frame hands the same configuration to the pages, and a page fills in its own block and
  // sets Present. The operating block stays at 0 because no page for it was added.
  SendMessage(&frame, UWM_GATHER_CONFIG, reinterpret_cast<WParam>(&gathered));
  EXPECT_EQ(gathered.scanParameters.Present, 1);
  EXPECT_EQ(gathered.scanParameters.LowMass, 1);
  EXPECT_EQ(gathered.scanParameters.HighMass, 120);
  EXPECT_EQ(gathered.operatingParameters.Present, 0);

  // A configuration without the page's block changes nothing on it.
  SensorConfiguration other;
  // A value is set while Present stays 0, to show that Present alone decides whether the page
  // takes the block.
  other.scanParameters.HighMass = 44;
  const int updatesBefore = page->updates;
  SendMessage(&frame, UWM_SCATTER_CONFIG, reinterpret_cast<WParam>(&other));
  EXPECT_EQ(Edit(page, kHighMass)->text(), "120");
  EXPECT_EQ(page->IsModified(), 1);
  EXPECT_EQ(view->pages->TabImage(0), kImageTick);
  EXPECT_EQ(page->updates, updatesBefore);

  // With the block present the fields take its values and become the new baseline.
  other.scanParameters.Present = 1;
  // HighMass still holds 44 from above, so this scatter delivers both masses.
  other.scanParameters.LowMass = 12;
  SendMessage(&frame, UWM_SCATTER_CONFIG, reinterpret_cast<WParam>(&other));
  EXPECT_EQ(Edit(page, kLowMass)->text(), "12");
  EXPECT_EQ(Edit(page, kHighMass)->text(), "44");
  // Scatter must move the spin along with the text; otherwise a later step or gather would work
  // from the old number.
  EXPECT_EQ(FindById<ScaledSpinButton>(page, kLowMass + 1)->Position(), 12);
  EXPECT_EQ(page->IsModified(), 0);
  EXPECT_EQ(view->pages->TabImage(0), kImageEmpty);
}

// Messages are delivered before SendMessage returns, so the counter can be read straight away.
// Exactly one generic update must be counted, and none for the printing one.
TEST_F(SetupPagesTest, PrintingUpdateIsNotTheGenericUpdate) {
  SweepPage* page = AddSweepPage();
  const int before = page->updates;
  SendMessage(page, UWM_UPDATE_PRINTING);
  EXPECT_EQ(page->updates, before);
  SendMessage(page, UWM_UPDATE);
  EXPECT_EQ(page->updates, before + 1);
}

TEST_F(SetupPagesTest, ClearModifiedReachesEveryPage) {
  SweepPage* page = AddSweepPage();
  SweepPage* second = AddSweepPage(131);
  Edit(page, kHighMass)->setText("120");
  Edit(second, kHighMass)->setText("121");
  // The message goes to the container alone, which has to pass it on to its pages, including those
  // whose tab is not showing.
  SendMessage(view->pages, UWM_CLEAR_MODIFIED);
  EXPECT_EQ(page->IsModified(), 0);
  EXPECT_EQ(second->IsModified(), 0);
}

TEST_F(SetupPagesTest, FirstTabShowsAtOnceLaterTabsWhenSelected) {
  // The ids are deliberately not in ascending order: tabs follow the order of adding, so page 135
  // ends up at index 2.
  SweepPage* first = AddSweepPage(134);
  SweepPage* second = AddSweepPage(131);
  SweepPage* third = AddSweepPage(135);
  EXPECT_TRUE(first->isVisible());
  EXPECT_FALSE(second->isVisible());
  EXPECT_FALSE(third->isVisible());
  EXPECT_EQ(first->PageId(), 134);
  EXPECT_EQ(first->geometry(), view->pages->PageRect());
  view->pages->SelectPageById(135, kHighMass);
  EXPECT_EQ(view->pages->CurrentIndex(), 2);
  EXPECT_FALSE(first->isVisible());
  EXPECT_TRUE(third->isVisible());
  EXPECT_EQ(third->geometry(), view->pages->PageRect());
  view->pages->SelectPageById(999, 0);  // no such page: nothing happens
  EXPECT_EQ(view->pages->CurrentIndex(), 2);
  // Three pages have indexes 0 to 2, so 3 is refused by the return value.
  EXPECT_FALSE(view->pages->SelectPage(3));
  // The user's tab click hides the old page and shows the new one.
  view->pages->TabBar()->setCurrentIndex(1);
  EXPECT_TRUE(second->isVisible());
  EXPECT_FALSE(third->isVisible());
}

// A page whose OnInitDialog returns false and a null factory both give -1, and neither may leave a
// page or tab behind. Lookups on the empty container then answer null and 0.
TEST_F(SetupPagesTest, APageThatCannotBeMadeLeavesNoTab) {
  class Broken : public CSetupPage {
   protected:
    bool OnInitDialog() override { return false; }
  };
  EXPECT_EQ(view->pages->AddPage(page::kConfigurationTitle, page::kConfiguration,
                                 page::kConfiguration, [] { return std::make_unique<Broken>(); }),
            -1);
  EXPECT_EQ(view->pages->AddPage(page::kConfigurationTitle, page::kConfiguration,
                                 page::kConfiguration, nullptr),
            -1);
  EXPECT_EQ(view->pages->PageCount(), 0);
  EXPECT_EQ(view->pages->TabBar()->count(), 0);
  EXPECT_EQ(view->pages->PageAt(0), nullptr);
  EXPECT_EQ(view->pages->UserValue(5), 0);
}

TEST_F(SetupPagesTest, MarksOfOtherWindowsAreIgnored) {
  AddSweepPage();
  QWidget stranger;
  // The last argument names the sending window. The container looks for the page it belongs to,
  // and a window that is not one of its pages changes no tab.
  SendMessage(view->pages, UWM_CHANGE_MODIFIED_MARK_FLAG, 2, HandleOf(&stranger));
  EXPECT_EQ(view->pages->TabImage(0), kImageEmpty);
}

TEST(ChildFrame, UnansweredShutdownQueryKeepsTheFrameOpen) {
  // A plain widget does not handle the shutdown query, so the frame gets no answer and must treat
  // that as a refusal.
  auto* view = new QWidget;
  CChildFrame frame(view);
  // The frame lives on the stack, so it must not be deleted by Qt if the close should ever
  // succeed.
  frame.setAttribute(Qt::WA_DeleteOnClose, false);
  frame.show();
  EXPECT_FALSE(frame.close());
  EXPECT_TRUE(frame.isVisible());
}

// A page asks the view it stands in (the window's hub) directly; gathers and scatters go to the
// frame, which sends them to the whole window.
TEST(ChildFrame, PagesReachTheirViewAndTheFrameBroadcastsScatters) {
  struct Recorder : QWidget, test::HubRecorder {
    std::vector<QEvent::Type> got;
    // Messages are recorded in order of arrival and reported as handled; everything else goes on
    // to QWidget so the widget behaves normally.
    bool event(QEvent* e) override {
      if (auto* m = dynamic_cast<MessageEvent*>(e)) {
        got.push_back(m->type());
        return true;
      }
      return QWidget::event(e);
    }
  };
  auto* view = new Recorder;
  CChildFrame frame(view);
  auto* page = new QWidget(view);
  // The cast to the base class is needed because the hub is a second base of the recorder, so the
  // comparison is made on the hub's own pointer.
  ASSERT_EQ(SensorHubOf(page), static_cast<SensorHub*>(view));
  EXPECT_EQ(SensorFrameOf(page), &frame);
  SensorHubOf(page)->RestartCommunications();
  EXPECT_EQ(view->restartCommunications, 1);
  EXPECT_TRUE(view->got.empty());  // nothing went by way of the frame
  // A scatter is followed by the scatter-complete broadcast.
  SensorConfiguration c;
  SendMessage(&frame, UWM_SCATTER_CONFIG, reinterpret_cast<WParam>(&c));
  // The whole list is compared, so both the order and the absence of further messages are checked.
  EXPECT_EQ(view->got, (std::vector<QEvent::Type>{UWM_SCATTER_CONFIG, UWM_SCATTER_COMPLETE}));
}

// The extent is content minus client size and never below 0. A line is a twentieth and a page a
// tenth of it, each at least 5, and the result is kept between 0 and the extent. With extent 60 a
// line would be 3 and is raised to 5; from 790 a line of 40 would reach 830 and stops at 800.
TEST(ScrollSteps, PositionTable) {
  struct Case {
    int position, content, client;
    ScrollAction action;
    int expected;
  };
  // Content 1000, client 200: extent 800, line step 40, page step 80.
  const Case cases[] = {
      {0, 1000, 200, ScrollAction::LineForward, 40},
      {0, 1000, 200, ScrollAction::PageForward, 80},
      {790, 1000, 200, ScrollAction::LineForward, 800},  // stops at the extent
      {800, 1000, 200, ScrollAction::PageForward, 800},
      {30, 1000, 200, ScrollAction::LineBack, 0},
      {0, 1000, 200, ScrollAction::PageBack, 0},
      {300, 1000, 200, ScrollAction::Top, 300},
      {300, 1000, 200, ScrollAction::Thumb, 123},
      {0, 260, 200, ScrollAction::LineForward, 5},  // extent 60: steps of at least 5
      {0, 150, 200, ScrollAction::LineForward, 0},  // content smaller than the page
      {0, 150, 200, ScrollAction::PageForward, 0},
      {0, 150, 200, ScrollAction::LineBack, 0},
  };
  for (const auto& c : cases) {
    // The thumb position 123 is passed in each case, but only the Thumb action may use it. Top
    // leaves the position at 300.
    EXPECT_EQ(NextScrollPosition(c.position, c.content, c.client, c.action, 123), c.expected)
        << "position " << c.position << " content " << c.content << " action "
        << static_cast<int>(c.action);
  }
}

namespace {
// A scrollable page with content of a chosen size and no controls, so that positions can be worked
// out from the sizes alone.
class TallPage : public CScrollableSetupPage {
 public:
  explicit TallPage(QSize content) : content_(content) {}
  int ComputeValidity() override { return 0; }

 protected:
  bool OnInitDialog() override {
    // The minimum size fixes the content's extent; returning false instead of true would make
    // AddPage drop the page.
    Content()->setMinimumSize(content_);
    return true;
  }

 private:
  QSize content_;
};
}  // namespace

TEST(ScrollablePage, ScrollsWithStepsWheelAndDragAndNotWhenSmaller) {
  CSetupPages pages;
  pages.resize(300, 300);
  pages.show();
  const int index = pages.AddPage(page::kScanningTitle, page::kScanning, page::kScanning,
                                  [] { return std::make_unique<TallPage>(QSize(200, 1000)); });
  auto* page = static_cast<TallPage*>(pages.PageAt(index));
  page->resize(250, 200);
  EXPECT_EQ(page->ContentSize(), QSize(200, 1000));
  // The client height is asked for rather than assumed to be 200, since scroll bars and frames may
  // take part of the page.
  const int extent = 1000 - page->ClientSize().height();
  page->Scroll(Qt::Vertical, ScrollAction::PageForward);
  EXPECT_EQ(page->ScrollPosition().y(), std::max(extent / 10, 5));
  // Scrolling forward moves the content up, so its offset is the negative of the scroll position.
  EXPECT_EQ(page->Content()->y(), -page->ScrollPosition().y());
  // Resizing scrolls back to the start.
  page->resize(250, 210);
  EXPECT_EQ(page->ScrollPosition(), QPoint(0, 0));
  // One line per wheel message, whatever the distance.
  const int line = std::max((1000 - page->ClientSize().height()) / 20, 5);
  // An angle of -360 is three ordinary notches of 120, yet it must scroll by a single line.
  QWheelEvent wheel(QPointF(10, 10), page->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -360),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(page, &wheel);
  EXPECT_EQ(page->ScrollPosition().y(), line);
  // Dragging the background moves the content with the mouse, clamped to the extent.
  QTest::mousePress(page, Qt::LeftButton, {}, QPoint(100, 150));
  // The mouse moves up from 150 to 120, so the position grows by 30 on top of the wheel's line.
  QTest::mouseMove(page, QPoint(100, 120));
  EXPECT_EQ(page->ScrollPosition().y(), line + 30);
  QTest::mouseMove(page, QPoint(100, -5000));
  // The far drag would overshoot by thousands and stops at the extent.
  EXPECT_EQ(page->ScrollPosition().y(), 1000 - page->ClientSize().height());
  QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(100, -5000));
  EXPECT_EQ(page->ScrollPosition().x(), 0);  // no horizontal bar: that axis stays

  // Content of 50 by 50 fits inside the page, so the extent is 0, and the minimum step of 5 must
  // not move it.
  const int small = pages.AddPage(page::kOperatingTitle, page::kOperating, page::kOperating,
                                  [] { return std::make_unique<TallPage>(QSize(50, 50)); });
  auto* smallPage = static_cast<TallPage*>(pages.PageAt(small));
  smallPage->resize(250, 200);
  smallPage->Scroll(Qt::Vertical, ScrollAction::LineForward);
  smallPage->Scroll(Qt::Vertical, ScrollAction::PageForward);
  smallPage->Scroll(Qt::Vertical, ScrollAction::LineBack);
  EXPECT_EQ(smallPage->ScrollPosition(), QPoint(0, 0));
  EXPECT_EQ(smallPage->Content()->pos(), QPoint(0, 0));
}
