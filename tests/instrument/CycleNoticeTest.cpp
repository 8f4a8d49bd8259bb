// SPDX-License-Identifier: GPL-3.0-or-later
// A notice the measurement cycle raises while it handles a reply (a sweep the controller cannot
// take) opens only after that handler has returned: a message box never runs inside the cycle.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "device/DevicePacket.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/InstrumentControl.h"
#include "platform/Endian.h"
#include "platform/MessageCatalogue.h"
#include "support/InstrumentFakes.h"

using namespace ostrimo;
using namespace ostrimo::instrument;

TEST(CycleNotice, OpensAfterTheReplysHandlerReturned) {
  test::FakeHost host;
  test::FakeOutputs outputs;
  CPelcorDoc doc;
  auto& scan = doc.configuration.scanParameters;
  scan.LowMass = 1;
  scan.HighMass = 300;
  scan.SamplesPerAMU = 250;  // 75,000 points
  InstrumentControl control(doc, host.Sinks(), outputs);
  control.Setup();

  // The controller acknowledged a stop_sweep: the cycle starts again, and cannot.
  auto packet = std::make_unique<device::DevicePacket>();
  device::BuildPacket(device::DeviceCommand::stop_sweep, 0, 0, 0, nullptr, 0, 1, 0, 115200, 0, 1.0,
                      *packet);
  platform::WriteU32(packet->reply.data() + device::offset::command,
                     static_cast<std::uint32_t>(device::DeviceCommand::ack));
  platform::MessageEvent reply(platform::UWM_PACKET_SENT, 0, 0, platform::Hand(std::move(packet)));
  QCoreApplication::sendEvent(&control, &reply);
  EXPECT_TRUE(control.StopRequested());
  EXPECT_TRUE(host.messages.empty());

  QCoreApplication::sendPostedEvents(&control);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].rfind("The sweep has 75000 points", 0), 0u) << host.messages[0];
}
