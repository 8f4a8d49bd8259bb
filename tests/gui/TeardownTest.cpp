// SPDX-License-Identifier: GPL-3.0-or-later
// Closing a sensor while its threads are busy: the controller has stopped answering in the middle
// of an exchange (the communications thread is retrying and tracing to the instrument control)
// and a client holds the XML stream open (its thread traces its shutdown). Every thread must end
// before anything it reports to is freed. Freed memory is filled with a pattern (see the test's
// ASAN_OPTIONS in CMakeLists.txt), so a late read of a freed object from inside Qt crashes here.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "data/StreamClient.h"
#include "data/XmlStreamServer.h"
#include "device/FirmwareImage.h"
#include "gui/GuiTestSupport.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/DocumentOutputs.h"
#include "instrument/InstrumentControl.h"
#include "instrument/SensorSession.h"
#include "sim/PtyServer.h"
#include "sim/SimulatedInstrument.h"
#include "support/EventLoop.h"
#include "support/InstrumentFakes.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/CPelcorApp.h"
#include "ui/shell/DocTemplate.h"
#include "ui/view/CPelcorView.h"

using namespace ostrimo;

namespace {

const std::string kExample = std::string(OSTRIMO_SOURCE_DIR) + "/examples/mass-sweep.cfg";

class Teardown : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    test::ClearSettings();
  }
  void TearDown() override { test::ClearSettings(); }

  // Attaches a client to the session's stream and waits until sweep data has reached it.
  void AttachStreamClient(instrument::SensorSession& session) {
    ASSERT_TRUE(client.Connect(data::StreamSocketPath("ostrimo"), 30000));
    client.StartReading();
    ASSERT_TRUE(test::WaitFor(
        [&] { return session.Outputs().Stream() && session.Outputs().Stream()->Connected(); },
        10000));
    ASSERT_TRUE(
        test::WaitFor([&] { return client.Text().find("<Data") != std::string::npos; }, 30000))
        << "no sweep reached the stream client";
  }

  // The controller stops answering; returns once it has let a request and its first repetition
  // go unanswered, so that the communications thread is in the middle of an exchange.
  static void Silence(sim::PtyServer& server) {
    sim::SimFaults faults;
    faults.dropRate = 1.0;
    server.WithController([&](sim::SimController& c) { c.SetFaults(faults); });
    const auto heard = server.Stats().requests;
    ASSERT_TRUE(test::WaitFor([&] { return server.Stats().requests >= heard + 2; }, 30000))
        << "the communications thread did not repeat its request";
  }

  QTemporaryDir runtime;
  test::StreamClient client;
};

}  // namespace

TEST_F(Teardown, ASessionEndsItsThreadsBeforeItsControl) {
  device::FirmwareImage image;
  ASSERT_EQ(device::ParseFirmwareImage(device::kEmbeddedFirmware, image, nullptr), 0u);
  auto controller = std::make_unique<sim::SimulatedInstrument>(sim::Pacing::Unpaced);
  controller->SetRunningImage({image.bytes.begin(), image.bytes.begin() + image.length});
  sim::PtyServer server(std::move(controller));
  ASSERT_TRUE(server.Start());

  test::FakeHost host;
  auto session = std::make_unique<instrument::SensorSession>(
      std::make_unique<instrument::CPelcorDoc>(), host.Sinks(), nullptr,
      instrument::SessionOptions{server.SlavePath(), false});
  ASSERT_TRUE(session->LoadConfiguration(kExample));
  host.pages = session->Loaded();
  session->Control().Setup();
  session->Control().NewConfiguration(true);
  ASSERT_TRUE(test::WaitFor([&] { return host.statusRefreshes >= 1; }, 30000));
  AttachStreamClient(*session);
  Silence(server);

  session.reset();
  test::ProcessEvents();
  EXPECT_TRUE(client.WaitFor([&](const std::string&) { return client.Ended(); }, 5000))
      << "the stream was not closed";
}

TEST_F(Teardown, AWindowEndsItsThreadsBeforeItsControl) {
  ui::DocTemplate docTemplate;
  docTemplate.createView = [](std::unique_ptr<instrument::CPelcorDoc> doc,
                              data::SoundPlayer* sound) {
    return new ui::CPelcorView(std::move(doc), sound, ui::ViewOptions{true});
  };
  docTemplate.initialUpdate = [](QWidget* view, const std::string& file) {
    return static_cast<ui::CPelcorView*>(view)->OnInitialUpdate(file);
  };
  test::MessageBoxRecorder boxes;
  auto application = std::make_unique<ui::CPelcorApp>(docTemplate);
  ASSERT_TRUE(application->InitInstance(kExample));
  auto frames = application->MainFrame()->ChildFrames();
  ASSERT_EQ(frames.size(), 1u);
  auto* view = static_cast<ui::CPelcorView*>(frames[0]->View());
  ASSERT_TRUE(test::WaitFor([&] { return view->Sweeps() >= 1; }, 30000));
  AttachStreamClient(view->Session());
  ASSERT_NE(view->Session().Simulator(), nullptr);
  Silence(*view->Session().Simulator());

  delete frames[0];
  test::ProcessEvents();
  EXPECT_TRUE(application->MainFrame()->ChildFrames().empty());
  EXPECT_TRUE(client.WaitFor([&](const std::string&) { return client.Ended(); }, 5000))
      << "the stream was not closed";
  application.reset();
}
