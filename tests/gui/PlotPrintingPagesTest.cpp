// SPDX-License-Identifier: GPL-3.0-or-later
// The plot and printing pages: colour clash, the recoloured preview, the check boxes with their
// clear buttons; the stored picture that is not in the list, and the
// preview of the heading's date and time.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <vector>

#include "GuiTestSupport.h"
#include "config/ColorList.h"
#include "config/SensorConfiguration.h"
#include "platform/DatePicture.h"
#include "platform/MessageCatalogue.h"
#include "ui/controls/ControlId.h"
#include "ui/pages/CPlotParamsPage.h"
#include "ui/pages/CPrintingPage.h"
#include "ui/pages/CSetupPages.h"
#include "ui/shell/CChildFrame.h"

using namespace ostrimo;
using namespace ostrimo::ui;
using namespace ostrimo::platform;
using config::SensorConfiguration;

namespace {

// The window that hosts the page under test. It owns the CSetupPages container, and through
// test::HubRecorder it holds the counts, such as restartScans and setPlots, that the tests read
// after UWM_APPLY.
class View : public QWidget, public test::HubRecorder {
 public:
  View() : pages(new CSetupPages(this)) { pages->setGeometry(0, 0, 480, 500); }
  CSetupPages* pages;
};

// Puts one page, made by its own factory, into a shown frame before the test body runs. Page needs
// a kTemplateId and a default constructor. The cast of PageAt() to Page* holds because the factory
// given to AddPage() for that index makes exactly that class.
template <class Page>
class PageFixture : public ::testing::Test {
 protected:
  PageFixture() : view(new View), frame(view) {
    frame.resize(520, 560);
    frame.show();
    const int index = view->pages->AddPage(7009, Page::kTemplateId, Page::kTemplateId,
                                           [] { return std::make_unique<Page>(); });
    page = static_cast<Page*>(view->pages->PageAt(index));
    test::ProcessEvents();  // the initial update
  }
  template <class T = QWidget>
  T* Get(int id) {
    return FindById<T>(page, id);
  }
  void Scatter(const SensorConfiguration& c) {
    // The message carries only the address of the configuration, so c must stay alive until the
    // page has read it.
    SendMessage(page, UWM_SCATTER_CONFIG, reinterpret_cast<WParam>(&c));
    test::ProcessEvents();
  }
  // With which left at 0 the page gives what its controls hold now; kGatherApplied asks for the
  // values last applied. The two differ while the page shows an invalid choice.
  SensorConfiguration Gathered(LParam which = 0) {
    SensorConfiguration c;
    // The page must have filled c by the time SendMessage returns, since c is returned without
    // events being processed.
    SendMessage(page, UWM_GATHER_CONFIG, reinterpret_cast<WParam>(&c), which);
    return c;
  }
  // Members are initialised in this order, and frame is built from view, so view has to stay
  // declared ahead of it.
  View* view;
  CChildFrame frame;
  Page* page;
};

using PlotPageTest = PageFixture<CPlotParamsPage>;
using PrintingPageTest = PageFixture<CPrintingPage>;

constexpr int kBackground = 1152, kLine = 1153;
constexpr int kLogY = 1188, kLogYDisable = 1199, kPressureLogY = 1238;
constexpr int kDate = 1196, kTime = 1198, kPreview = 1195;

// Scans row by row from the top, so the result is the topmost match and the leftmost one in that
// row. The OR sets the alpha byte, because colours made by qRgb() have alpha 255. Without a match
// the point is (-1, -1), which callers must rule out before using it as a position.
QPoint FirstPixel(const QImage& image, QRgb colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) | 0xFF000000u) == colour) return {x, y};
  return {-1, -1};
}

// Takes red from the lowest byte and blue from the third. For 0x800000 the shifts give red 0,
// green 0 and blue 128, which is qRgb(0, 0, 128).
QRgb Rgb(std::uint32_t value) {
  return qRgb(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
              static_cast<int>((value >> 16) & 0xFF));
}

}  // namespace

TEST_F(PrintingPageTest, StoredPictureNotInTheListIsAddedAndPreviewedWithToday) {
  auto* date = Get<QComboBox>(kDate);
  auto* time = Get<QComboBox>(kTime);
  EXPECT_EQ(date->currentText(), "(system default)");
  const int listed = date->count();
  SensorConfiguration c;
  c.printingParameters.Present = 1;
  c.printingParameters.DateFormat = "yyyy-MM-dd";
  // An empty picture selects entry 0 of the combo, and is gathered back as an empty string rather
  // than as the text of that entry.
  c.printingParameters.TimeFormat = "";
  c.printingParameters.ShowDescription = 0;
  Scatter(c);
  // The stored picture has no entry yet, so loading it appends one and selects it.
  EXPECT_EQ(date->count(), listed + 1);
  EXPECT_EQ(date->currentText(), "yyyy-MM-dd");
  EXPECT_EQ(time->currentIndex(), 0);
  const QString today = QDate::currentDate().toString("yyyy-MM-dd");
  // The time after the space depends on the clock, so only the start of the label is compared.
  EXPECT_TRUE(Get<QLabel>(kPreview)->text().startsWith(today + " "))
      << Get<QLabel>(kPreview)->text().toStdString();
  auto g = Gathered().printingParameters;
  EXPECT_EQ(g.DateFormat, "yyyy-MM-dd");
  EXPECT_EQ(g.TimeFormat, "");
  EXPECT_EQ(g.ShowDescription, 0);
  // The test does not set InvertColors, so the expected 1 comes from a default.
  EXPECT_EQ(g.InvertColors, 1);
  // Loading a configuration does not count as an edit, even when it added an entry to the list.
  EXPECT_EQ(page->IsModified(), 0);

  // Choosing a listed picture updates once the combo shows it.
  const int twelveHour = time->findText("hh:mm:ss tt");
  time->setCurrentIndex(twelveHour);
  // Qt sends activated() for a choice made by the user and not for setCurrentIndex(), so the test
  // sends it itself. The page updates later, from the event queue, hence the ProcessEvents()
  // before the checks.
  emit time->activated(twelveHour);
  test::ProcessEvents();
  EXPECT_EQ(page->IsModified(), 1);
  const QString pm = QLocale::system().pmText();
  // 13:05:07 on a 12-hour clock is 01:05:07, with the hour padded to two digits. The marker is
  // taken from the system locale, so the check holds in other languages too.
  EXPECT_TRUE(page->PreviewText(QDateTime(QDate(2024, 1, 31), QTime(13, 5, 7)))
                  .endsWith(" 01:05:07 " + pm));
  EXPECT_TRUE(Get<QLabel>(kPreview)->text().endsWith(
      QTime::currentTime().hour() < 12 ? QLocale::system().amText() : pm));
  SendMessage(page, UWM_APPLY);
  EXPECT_EQ(view->restartScans, 1);
  EXPECT_EQ(Gathered().printingParameters.TimeFormat, "hh:mm:ss tt");
}

// The columns of a drawn line that hold ink (pixels other than the background).
std::vector<bool> InkColumns(const QImage& image, QRgb background) {
  std::vector<bool> ink(static_cast<std::size_t>(image.width()), false);
  // One differing pixel is enough to mark a column. Alpha is compared as well, so background has
  // to be opaque, as QColor::rgb() makes it.
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (image.pixel(x, y) != background) ink[static_cast<std::size_t>(x)] = true;
  return ink;
}

TEST_F(PrintingPageTest, HelpListShowsPicturesAndMeaningsInTwoColumnsUnderCentredHeadings) {
  auto* help = Get<QComboBox>(1197);
  ASSERT_EQ(help->count(), 24);
  EXPECT_EQ(help->currentText(), "-----Date formats-----");
  // The delegate is called directly, so size and drawing can be measured without opening the list.
  QAbstractItemDelegate* delegate = help->view()->itemDelegate();
  const QRgb background = help->palette().color(QPalette::Base).rgb();
  int widest = 0;
  std::vector<int> meaningStarts;
  for (int row = 0; row < help->count(); ++row) {
    const QString line = help->itemText(row);
    SCOPED_TRACE(line.toStdString());
    QStyleOptionViewItem option;
    option.initFrom(help->view());
    option.font = help->font();
    // Replaces the flags from initFrom(), so that focus or hover cannot add ink that is not text.
    option.state = QStyle::State_Enabled;
    const QModelIndex index = help->model()->index(row, 0);
    const QSize hint = delegate->sizeHint(option, index);
    widest = std::max(widest, hint.width());
    // Drawn in a row wider than it needs, as in the open list.
    const int width = 2 * hint.width();
    // The row is twice the width asked for: a hint of 200 gives a row of 400. Text that runs past
    // its hint therefore shows up as ink instead of being cut off at the edge.
    option.rect = QRect(0, 0, width, hint.height());
    QImage image(option.rect.size(), QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    delegate->paint(&painter, option, index);
    painter.end();
    const std::vector<bool> ink = InkColumns(image, background);
    const auto first = std::find(ink.begin(), ink.end(), true) - ink.begin();
    // Turns a search from the right into an index from the left. With 10 columns and the last ink
    // in column 7, the reverse search stops after 2 blanks, and 10 - 2 - 1 = 7.
    const auto last = ink.rend() - std::find(ink.rbegin(), ink.rend(), true) - 1;
    // A blank row would give first == width, so this stops the test before the columns are used as
    // positions.
    ASSERT_LT(first, width);
    if (!line.contains('\t')) {
      // A section heading, centred and within the width it asks for.
      EXPECT_NEAR(first, width - 1 - last, 3);
      EXPECT_LE(last - first + 1, hint.width());
      continue;
    }
    // The picture at the left, a wide gap, then the meaning, all within the width asked for.
    EXPECT_LT(first, 8);
    EXPECT_LT(last, hint.width());
    int gapEnd = -1;
    for (int x = static_cast<int>(first), empty = 0; x <= last; ++x) {
      // Counts the blank columns in a row, starting again at each inked one. Ten blanks make the
      // column gap; shorter runs are spaces within the picture. With ink up to column 40, the
      // count reaches 10 at column 50, and the walk then goes on to the first ink of the meaning.
      // That walk needs no bound, because column last is inked.
      empty = ink[static_cast<std::size_t>(x)] ? 0 : empty + 1;
      if (empty >= 10) {
        while (!ink[static_cast<std::size_t>(x)]) ++x;
        gapEnd = x;
        break;
      }
    }
    ASSERT_GT(gapEnd, 0) << "no column gap";
    meaningStarts.push_back(gapEnd);
  }
  // The 24 rows less the two section headings.
  ASSERT_EQ(meaningStarts.size(), 22u);
  const auto [low, high] = std::minmax_element(meaningStarts.begin(), meaningStarts.end());
  EXPECT_LE(*high - *low, 3) << "the meanings do not start in one column";
  // The open list is as wide as its longest line.
  EXPECT_GE(help->view()->minimumWidth(), widest);
}

TEST_F(PlotPageTest, SameLineAndBackgroundColourIsInvalidUntilChangedBack) {
  SensorConfiguration c;
  c.plotParameters.Present = 1;
  c.plotParameters.BkColor = "Navy";
  c.plotParameters.LineColor = "Yellow";
  c.plotParameters.ScanColor = "not a colour";  // takes the default
  Scatter(c);
  auto* line = Get<QComboBox>(kLine);
  EXPECT_EQ(page->ComputeValidity(), 0);
  // Copying the index gives the same colour because both combos list the colours in the same
  // order.
  line->setCurrentIndex(Get<QComboBox>(kBackground)->currentIndex());
  EXPECT_EQ(page->ComputeValidity(), 5040);
  EXPECT_EQ(page->LastMark(), kMarkInvalid);
  line->setCurrentIndex(line->findText("Yellow"));
  EXPECT_EQ(page->ComputeValidity(), 0);
  EXPECT_EQ(page->LastMark(), kMarkClean);
  // With Yellow back in place the page reports no change, although the selection moved twice.
  EXPECT_EQ(page->IsModified(), 0);
  auto g = Gathered().plotParameters;
  EXPECT_EQ(g.BkColor, "Navy");
  // The unknown name is replaced for good: the default is gathered, not the text that was loaded.
  EXPECT_EQ(g.ScanColor, "Md Blue");
  EXPECT_EQ(g.PressureLogYAxis, 1);
}

// The preview shows what the printed heading will show, for any picture a file may hold.
TEST_F(PrintingPageTest, PreviewIsThePrintedHeadingsDateAndTime) {
  auto* date = Get<QComboBox>(kDate);
  auto* time = Get<QComboBox>(kTime);
  // Noon is the hour at which a 12-hour clock has to show 12 and not 0.
  const QDateTime when(QDate(2024, 1, 31), QTime(12, 0, 0));
  const QString systemDefault = "(system default)";
  const std::pair<QString, QString> pictures[] = {
      {"dd-MMM-yyyy g", "hh:mm tt"}, {"yyyy gg", systemDefault}, {systemDefault, "HH:mm"}};
  for (const auto& [datePicture, timePicture] : pictures) {
    // setEditText() enters free text without choosing an entry, so pictures that are not in the
    // list reach the preview too.
    date->setEditText(datePicture);
    time->setEditText(timePicture);
    // The combo's words for the default stand for an empty picture in the stored form, which is
    // what DateText() and TimeText() take.
    auto stored = [&](const QString& p) { return p == systemDefault ? "" : p.toStdString(); };
    const QString printed = DateText(stored(datePicture), when.date(), QLocale::system()) + " " +
                            TimeText(stored(timePicture), when.time(), QLocale::system());
    EXPECT_EQ(page->PreviewText(when).toStdString(), printed.toStdString())
        << datePicture.toStdString() << " / " << timePicture.toStdString();
  }
}

// Colours loaded from a file that clash are shown for mending; the graphs keep the colours
// last applied.
TEST_F(PlotPageTest, ClashingColoursFromAFileAreShownButNotApplied) {
  SensorConfiguration c;
  c.plotParameters.Present = 1;
  c.plotParameters.BkColor = "Navy";
  c.plotParameters.LineColor = "Yellow";
  Scatter(c);
  // A valid configuration counts as applied once it is loaded, without UWM_APPLY. The second load
  // below clashes and must leave this value alone.
  ASSERT_EQ(Gathered(kGatherApplied).plotParameters.LineColor, "Yellow");
  c.plotParameters.LineColor = "Navy";
  Scatter(c);
  EXPECT_EQ(page->ComputeValidity(), 5040);
  EXPECT_EQ(Gathered().plotParameters.LineColor, "Navy");
  EXPECT_EQ(Gathered(kGatherApplied).plotParameters.LineColor, "Yellow");
}

TEST_F(PlotPageTest, PreviewShowsTheArtworkUntilScatteredThenTheChosenColours) {
  const QImage artwork = PlotPreviewArtwork();
  EXPECT_EQ(page->Preview(), artwork);
  SensorConfiguration c;
  c.plotParameters.Present = 1;
  c.plotParameters.BkColor = "Navy";
  c.plotParameters.LineColor = "Yellow";
  c.plotParameters.ScanColor = "Red";
  Scatter(c);
  const QImage preview = page->Preview();
  // The artwork marks its parts by colour: black for the plot area, white for the axes, blue for
  // the scan and grey for the border. A point found there is then read in the preview, where the
  // first three must have the chosen colours and the grey must be unchanged.
  const QPoint area = FirstPixel(artwork, qRgb(0, 0, 0));
  const QPoint axis = FirstPixel(artwork, qRgb(255, 255, 255));
  const QPoint scan = FirstPixel(artwork, qRgb(0, 0, 255));
  const QPoint border = FirstPixel(artwork, qRgb(128, 128, 128));
  ASSERT_GE(area.x(), 0);
  ASSERT_GE(axis.x(), 0);
  ASSERT_GE(scan.x(), 0);
  ASSERT_GE(border.x(), 0);
  EXPECT_EQ(preview.pixel(area) | 0xFF000000u, Rgb(config::Rgb(0, 0, 128)));
  EXPECT_EQ(preview.pixel(axis) | 0xFF000000u, Rgb(config::Rgb(255, 255, 0)));
  EXPECT_EQ(preview.pixel(scan) | 0xFF000000u, Rgb(config::Rgb(255, 0, 0)));
  EXPECT_EQ(preview.pixel(border) | 0xFF000000u, qRgb(128, 128, 128));
  // A new choice recolours at once.
  auto* background = Get<QComboBox>(kBackground);
  background->setCurrentIndex(background->findText("Teal"));
  EXPECT_EQ(page->Preview().pixel(area) | 0xFF000000u, Rgb(config::Rgb(0, 128, 128)));
}

TEST_F(PlotPageTest, LogAxisBoxesAndApply) {
  auto* logY = Get<QCheckBox>(kLogY);
  auto* pressureLogY = Get<QCheckBox>(kPressureLogY);
  EXPECT_FALSE(logY->isChecked());
  EXPECT_TRUE(pressureLogY->isChecked());
  logY->click();
  logY->click();  // a click never clears it
  EXPECT_TRUE(logY->isChecked());
  // Unlike the box above, this one is cleared by a click.
  pressureLogY->click();
  EXPECT_FALSE(pressureLogY->isChecked());
  EXPECT_EQ(Gathered().plotParameters.LogYAxis, 1);
  EXPECT_EQ(page->IsModified(), 1);
  SendMessage(page, UWM_APPLY);
  EXPECT_EQ(view->setPlots, 1);
  // Plot settings are applied without starting the scan again, whereas the printing page's apply
  // does restart it.
  EXPECT_EQ(view->restartScans, 0);
  // The box is cleared by this separate button. The page then counts as modified again, since the
  // box was set when it was last applied.
  Get<QPushButton>(kLogYDisable)->click();
  EXPECT_FALSE(logY->isChecked());
  EXPECT_EQ(page->IsModified(), 1);
}
