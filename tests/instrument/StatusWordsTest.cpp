// SPDX-License-Identifier: GPL-3.0-or-later
// The filament and test states every good reply carries, as the instrument control traces them:
// one comment per change, none for a repeated state; what the replies reported outlives a gather
// of the pages.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "device/DevicePacket.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/InstrumentControl.h"
#include "platform/Endian.h"
#include "platform/MessageCatalogue.h"
#include "support/InstrumentFakes.h"
#include "support/TraceCapture.h"

using namespace ostrimo;
using namespace ostrimo::instrument;

namespace {

class StatusWords : public ::testing::Test {
 protected:
  void SetUp() override {
    control = std::make_unique<InstrumentControl>(doc, host.Sinks(), outputs);
    control->Setup();
    capture.Since();  // the set-up's own report (state 0, test 0)
  }
  // A good load_operating_params reply with the filament state in p1, the degas word in p2 (no
  // degas: bit 31 set) and the test state in p3.
  void Reply(std::uint32_t filamentState, std::uint32_t testState,
             std::uint32_t degasWord = 0x80000000u) {
    auto packet = std::make_unique<device::DevicePacket>();
    device::BuildPacket(device::DeviceCommand::load_operating_params, 0, 0, 0, nullptr, 0, 1, 0,
                        115200, 0, 1.0, *packet);
    platform::WriteU32(packet->reply.data() + device::offset::command,
                       static_cast<std::uint32_t>(device::DeviceCommand::ack));
    platform::WriteU32(packet->reply.data() + device::offset::p1, filamentState | 0x1230u << 3);
    platform::WriteU32(packet->reply.data() + device::offset::p2, degasWord);
    platform::WriteU32(packet->reply.data() + device::offset::p3, testState << 1 | 0x10000u);
    platform::PostMessage(control.get(), platform::UWM_PACKET_SENT, 0, 0,
                          platform::Hand(std::move(packet)));
    QCoreApplication::sendPostedEvents(control.get());
  }

  test::TraceCapture capture;
  test::FakeHost host;
  test::FakeOutputs outputs;
  CPelcorDoc doc;
  std::unique_ptr<InstrumentControl> control;
};

}  // namespace

TEST_F(StatusWords, EveryFilamentStateHasItsComment) {
  const struct {
    std::uint32_t state;
    const char* comment;
  } cases[] = {
      {4, "Unit reports filament has been tripped; emission circuit failure"},
      {5, "Filament is asleep waiting to hit the target pressure (5)"},
      {6, "Filament is waiting to hit the target pressure (6)"},
      {7, ""},
      {1, "Filament is waiting for rough vacuum (1)"},
      {2, "Filament is waiting for high vacuum (2)"},
      {3, "Filament is on (3)"},
      {0, "Filament is off (0)"},
  };
  for (const auto& c : cases) {
    Reply(c.state, 0);
    EXPECT_EQ(capture.Since(), std::vector<std::string>{c.comment}) << c.state;
    EXPECT_EQ(control->FilamentState(), static_cast<int>(c.state));
    EXPECT_EQ(doc.configuration.outputs.FilamentStatus, static_cast<int>(c.state));
    Reply(c.state, 0);  // unchanged: nothing more
    EXPECT_TRUE(capture.Since().empty()) << c.state;
  }
}

TEST_F(StatusWords, EveryTestStateHasItsComment) {
  const struct {
    std::uint32_t state;
    const char* comment;
  } cases[] = {
      {1,
       "Grounding screw test has failed, please insert and tighten the two screws that connect "
       "the CCU to the probe."},
      {2, "Grounding screw test has passed"},
      {3, "Pirani voltage is now below the rough vacuum threshold"},
      {0, "Initializing device"},
  };
  for (const auto& c : cases) {
    Reply(0, c.state);
    EXPECT_EQ(capture.Since(), std::vector<std::string>{c.comment}) << c.state;
    EXPECT_EQ(control->TestState(), static_cast<int>(c.state));
    Reply(0, c.state);
    EXPECT_TRUE(capture.Since().empty()) << c.state;
  }
}

TEST_F(StatusWords, AGatherKeepsWhatTheRepliesReported) {
  // The pages hand back the read-backs of a saved file: a degas time and filament state long gone.
  host.pages.outputs.DegasTimeLeft = 120;
  host.pages.outputs.FilamentStatus = 0;
  host.pages.outputs.DegasCurrent = 12.5f;
  Reply(3, 0, 36000u * 300);
  doc.configuration.outputs.TotalPressureText = "1.234e-05 torr";
  doc.configuration.outputs.PiraniPressureText = "3.20e-03 torr";
  doc.configuration.outputs.PiraniPressureTorr = 3.2e-3;
  control->RestartCommunications();  // gathers the pages into the document
  const config::Outputs& o = doc.configuration.outputs;
  EXPECT_EQ(o.DegasTimeLeft, 300);
  EXPECT_EQ(o.FilamentStatus, 3);
  EXPECT_EQ(o.TotalPressureText, "1.234e-05 torr");
  EXPECT_EQ(o.PiraniPressureText, "3.20e-03 torr");
  EXPECT_DOUBLE_EQ(o.PiraniPressureTorr, 3.2e-3);
  EXPECT_FLOAT_EQ(o.DegasCurrent, 12.5f);  // the gathered read-backs are taken
  // The degas under way is stopped at a click, without the question (whose answer is no here).
  const std::uint16_t toggle = doc.DegasToggle();
  control->StartDegas();
  EXPECT_NE(doc.DegasToggle(), toggle);

  // Before any reply the file's degas time is not taken either: Start Degas asks.
  CPelcorDoc fresh;
  fresh.ApplyConfiguration(host.pages);
  EXPECT_EQ(fresh.configuration.outputs.DegasTimeLeft, 0);
}
