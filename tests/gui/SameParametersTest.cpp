// SPDX-License-Identifier: GPL-3.0-or-later
// A configuration file runs the instrument the same way with or without a window: the headless
// runner and a sensor window, each on its own simulated controller, send it byte for byte the
// same operating parameter block.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "GuiTestSupport.h"
#include "app/HeadlessRunner.h"
#include "device/OperatingParameterBlock.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/SensorSession.h"
#include "sim/PtyServer.h"
#include "sim/SimulatedInstrument.h"
#include "support/EventLoop.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/CPelcorApp.h"
#include "ui/view/CPelcorView.h"

using namespace ostrimo;

namespace {

using Block = std::array<std::uint8_t, device::kOperatingParameterBlockSize>;

// The block the session's simulated controller holds, once it has measured a sweep with it.
std::optional<Block> ReceivedBlock(instrument::SensorSession& session) {
  std::optional<Block> block;
  sim::PtyServer* simulator = session.Simulator();
  if (!simulator) return block;
  simulator->WithController([&](sim::SimController& c) {
    const auto& received = static_cast<sim::SimulatedInstrument&>(c).Block();
    if (received) block = received->Encode();
  });
  return block;
}

std::optional<Block> HeadlessBlock(const std::string& file) {
  app::HeadlessOptions options;
  options.configFile = file;
  options.simulate = true;
  app::HeadlessRunner runner(options);
  std::string error;
  EXPECT_TRUE(runner.Load(&error)) << error;
  runner.Start();
  std::optional<Block> block;
  EXPECT_TRUE(test::WaitFor([&] { return runner.CompletedSweeps() >= 1; }, 60000))
      << "no sweep without a window";
  block = ReceivedBlock(runner.Session());
  bool finished = false;
  QObject::connect(&runner, &app::HeadlessRunner::Finished, [&] { finished = true; });
  runner.Shutdown(0);
  EXPECT_TRUE(test::WaitFor([&] { return finished; }, 30000));
  return block;
}

std::optional<Block> WindowBlock(const std::string& file) {
  test::ClearSettings();
  ui::DocTemplate t;
  t.createView = [](std::unique_ptr<instrument::CPelcorDoc> doc, data::SoundPlayer* sound) {
    return new ui::CPelcorView(std::move(doc), sound, ui::ViewOptions{true});
  };
  t.initialUpdate = [](QWidget* v, const std::string& f) {
    return static_cast<ui::CPelcorView*>(v)->OnInitialUpdate(f);
  };
  auto app = std::make_unique<ui::CPelcorApp>(t);
  EXPECT_TRUE(app->InitInstance(file));
  test::ProcessEvents();
  auto* view = static_cast<ui::CPelcorView*>(app->MainFrame()->ChildFrames().at(0)->View());
  EXPECT_TRUE(test::WaitFor([&] { return view->Sweeps() >= 1; }, 60000))
      << "no sweep in the window";
  std::optional<Block> block = ReceivedBlock(view->Session());
  app.reset();
  test::ClearSettings();
  return block;
}

// The example mass sweep with some attributes replaced, without its data stream.
std::string Variant(const QTemporaryDir& dir, const QList<QPair<QByteArray, QByteArray>>& changes) {
  QFile example(QString(OSTRIMO_SOURCE_DIR) + "/examples/mass-sweep.cfg");
  EXPECT_TRUE(example.open(QIODevice::ReadOnly));
  QByteArray text = example.readAll();
  text.replace("NamedPort=\"ostrimo\"", "NamedPort=\"\"");
  for (const auto& [from, to] : changes) {
    EXPECT_TRUE(text.contains(from)) << from.toStdString();
    text.replace(from, to);
  }
  const QString path = dir.filePath("run.cfg");
  QFile out(path);
  EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(text) == text.size());
  return path.toStdString();
}

struct Case {
  const char* name;
  QList<QPair<QByteArray, QByteArray>> changes;
};

class SameParameters : public ::testing::TestWithParam<Case> {};

TEST_P(SameParameters, HeadlessAndWindowSendTheSameOperatingBlock) {
  qputenv("OSTRIMO_SIM_UNPACED", "1");
  QTemporaryDir dir;
  const std::string file = Variant(dir, GetParam().changes);
  const std::optional<Block> headless = HeadlessBlock(file);
  const std::optional<Block> window = WindowBlock(file);
  ASSERT_TRUE(headless.has_value()) << "the headless run sent no operating parameters";
  ASSERT_TRUE(window.has_value()) << "the window sent no operating parameters";
  for (std::size_t i = 0; i < headless->size(); ++i) {
    EXPECT_EQ(int((*headless)[i]), int((*window)[i])) << "byte " << i;
  }
}

// Values as a user writes them into a file: more digits than a page shows, a value between two
// steps of a page's spin; another sweep speed of the list.
INSTANTIATE_TEST_SUITE_P(
    Files, SameParameters,
    ::testing::Values(Case{"Example", {}},
                      Case{"FineValues",
                           {{"ElectronEnergy=\"70.0\"", "ElectronEnergy=\"70.04\""},
                            {"FilamentEmission=\"2.0\"", "FilamentEmission=\"1.2345678\""},
                            {"Focus1=\"-20\"", "Focus1=\"-20.37\""},
                            {"LowCalPosition=\"0.00\"", "LowCalPosition=\"0.123456789\""},
                            {"HighCalResolution=\"2000\"", "HighCalResolution=\"2000.5\""},
                            {"GroundThresholdVoltage=\"0.005000\"",
                             "GroundThresholdVoltage=\"0.0051234\""}}},
                      Case{"OtherSpeed", {{"ScanSpeed=\"288\"", "ScanSpeed=\"72\""}}}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
