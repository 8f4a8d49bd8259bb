// SPDX-License-Identifier: GPL-3.0-or-later
// The gas composition in a sensor window on the built-in simulated controller with an air leak:
// the View menu's command shows the panel, the panel fills per sweep and lights its "air leak?"
// indicator, the fit names the spectrum's peaks, and the CSV export and the printout carry the
// composition after what they held before.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cstdlib>

#include "GuiTestSupport.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/CompositionMonitor.h"
#include "platform/MessageCatalogue.h"
#include "support/EventLoop.h"
#include "ui/controls/CommandIds.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/CPelcorApp.h"
#include "ui/view/CPelcorView.h"
#include "ui/view/CompositionPanel.h"
#include "ui/view/graph/CGraph.h"
#include "ui/view/graph/MainGraphPanel.h"
#include "ui/view/graph/SensorGraphs.h"

namespace ostrimo {
namespace {

using ui::CPelcorView;

const std::string kExample = std::string(OSTRIMO_SOURCE_DIR) + "/examples/mass-sweep.cfg";

class CompositionPanelTest : public ::testing::Test {
 protected:
  CompositionPanelTest() {
    test::ClearSettings();
    ::setenv("OSTRIMO_SIM_AIR_LEAK", "1", 1);
    ::setenv("OSTRIMO_SIM_UNPACED", "1", 1);
  }
  ~CompositionPanelTest() override {
    if (app_ && !app_->MainFrame()->ChildFrames().empty()) {
      test::MessageBoxRecorder dontSave(ui::kAnswerNo);
      app_->MainFrame()->close();
      test::WaitFor([&] { return app_->MainFrame()->ChildFrames().empty(); }, 15000);
    }
    app_.reset();
    ::unsetenv("OSTRIMO_SIM_AIR_LEAK");
    ::unsetenv("OSTRIMO_SIM_UNPACED");
    test::ClearSettings();
  }
  CPelcorView* Start() {
    ui::DocTemplate t;
    t.createView = [](std::unique_ptr<instrument::CPelcorDoc> doc, data::SoundPlayer* sound) {
      return new CPelcorView(std::move(doc), sound, ui::ViewOptions{true});
    };
    t.initialUpdate = [](QWidget* view, const std::string& file) {
      return static_cast<CPelcorView*>(view)->OnInitialUpdate(file);
    };
    app_ = std::make_unique<ui::CPelcorApp>(t);
    EXPECT_TRUE(app_->InitInstance(kExample));
    test::ProcessEvents();
    return static_cast<CPelcorView*>(app_->MainFrame()->ChildFrames()[0]->View());
  }

  std::unique_ptr<ui::CPelcorApp> app_;
};

QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(CompositionPanelTest, PanelLabelsExportAndPrintoutShowTheFit) {
  CPelcorView* view = Start();
  ui::CompositionPanel* panel = view->CompositionView();
  ASSERT_NE(panel, nullptr);
  QAction* command = app_->MainFrame()->Action(ui::kCmdComposition);
  ASSERT_NE(command, nullptr);
  // Hidden at first; the View menu's command shows it with a check mark.
  EXPECT_TRUE(panel->isHidden());
  command->trigger();
  EXPECT_FALSE(panel->isHidden());
  EXPECT_TRUE(command->isChecked());
  EXPECT_TRUE(view->CommandChecked(ui::kCmdComposition));
  view->Graphs()->Main()->SetGasLabels(true);

  // Fitted sweeps with the filament emitting: the leak's nitrogen leads the table.
  ASSERT_TRUE(test::WaitFor(
      [&] {
        const auto latest = view->Composition().Latest();
        return latest && latest->airLeak.on;
      },
      60000))
      << "no fitted sweep with the air leak";
  QTableWidget* table = panel->Table();
  ASSERT_GE(table->rowCount(), 6);
  EXPECT_EQ(table->item(0, 0)->text(), "N2");
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Pressure\n(torr)");
  EXPECT_TRUE(panel->AirLeakIndicator()->property("on").toBool());
  EXPECT_TRUE(panel->Notes()->text().startsWith("Residual"))
      << panel->Notes()->text().toStdString();

  // The spectrum's labels name the fitted gases; nitrogen is no longer "N2/CO".
  EXPECT_TRUE(test::WaitFor(
      [&] {
        const auto texts = view->Graphs()->Main()->Graph()->AnnotationTexts();
        return std::count(texts.begin(), texts.end(), "Ar") == 1 &&
               std::count(texts.begin(), texts.end(), "N2") == 1;
      },
      15000));
  const auto texts = view->Graphs()->Main()->Graph()->AnnotationTexts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "N2/CO"), 0);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "O2"), 1);

  // The export's first table is the graph's own; the composition follows it.
  QTemporaryDir dir;
  const QString graphOnly = dir.filePath("graph.csv"), both = dir.filePath("both.csv");
  std::string error;
  command->trigger();  // hidden, the panel's fit still runs
  EXPECT_TRUE(panel->isHidden());
  ASSERT_TRUE(view->ExportGraphTo(both, 0, 0, &error)) << error;
  ASSERT_TRUE(view->Graphs()->Main()->Graph()->Export(graphOnly, 0, 0, &error)) << error;
  const QByteArray first = Read(graphOnly), all = Read(both);
  ASSERT_FALSE(first.isEmpty());
  ASSERT_TRUE(all.startsWith(first));
  const QList<QByteArray> second = all.mid(first.size()).split('\n');
  EXPECT_GE(second.size(), 3);
  if (second.size() >= 3) {
    EXPECT_EQ(second[0], "");
    EXPECT_EQ(second[1], "Gas,Partial pressure (torr),Uncertainty (torr),Percent");
    EXPECT_TRUE(second[2].startsWith("H2,")) << second[2].toStdString();  // the library's order
  }

  // The printout: the window's page, then the composition's.
  const QString pdf = dir.filePath("page.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  ASSERT_TRUE(view->Print(printer));
  const QByteArray document = Read(pdf);
  EXPECT_EQ(document.count("/Type /Page\n") + document.count("/Type /Page\r") +
                document.count("/Type /Page "),
            2)
      << document.left(400).toStdString();
}

}  // namespace
}  // namespace ostrimo
