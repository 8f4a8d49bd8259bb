// SPDX-License-Identifier: GPL-3.0-or-later
// The leak-checking tone: its pitch on the main graph's axis, the buffer it plays, and a player
// without a sound device.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/SoundPlayer.h"
#include "data/ToneFrequency.h"
#include "support/TraceCapture.h"

namespace ostrimo::data {
namespace {

TEST(ToneFrequency, FromTheBottomOfTheAxisToFullScale) {
  const ToneAxis axis{1e-8, 1.05};
  struct Case {
    bool log;
    double value;
    int hz;
  };
  // Logarithmic axis: bottom 0.01 F = 1e-10; linear: (1 - Z) F = -5e-10.
  const Case cases[] = {
      {true, 1e-10, 100},  {true, 1e-8, 5000},  {true, 1e-6, 5000},        {true, 0, 100},
      {true, 5e-9, 2525},  {true, 2e-9, 1040},  {true, std::nan(""), 100}, {false, -5e-10, 100},
      {false, 1e-8, 5000}, {false, 5e-9, 2666}, {false, 2e-8, 5000},       {false, -1e-9, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToneFrequency(c.value, axis, c.log), c.hz) << c.log << " " << c.value;
  }
}

TEST(ToneFrequency, InitialAxisOfANewView) {
  const ToneAxis axis = InitialToneAxis();
  EXPECT_NEAR(axis.fullScale, 1.5848931924611e-9, 1e-21);  // 10^-8.8
  EXPECT_NEAR(axis.zero, 1.0964781961431851, 1e-12);       // 10^0.04
}

TEST(ToneFrequency, BufferOfASine) {
  const auto buffer = ToneBuffer(1000, kToneFrames);
  ASSERT_EQ(buffer.size(), 44100u);
  const std::vector<std::uint8_t> first(buffer.begin(), buffer.begin() + 16);
  EXPECT_EQ(first, (std::vector<std::uint8_t>{128, 128, 163, 163, 196, 196, 223, 223, 243, 243, 253,
                                              253, 253, 253, 243, 243}));
  const auto low = ToneBuffer(440, 4);
  EXPECT_EQ(low, (std::vector<std::uint8_t>{128, 128, 143, 143, 159, 159, 174, 174}));
}

// Setting up touches no audio system: a program that never plays a tone (a headless service)
// opens no device and prints nothing about one. The first tone opens the device; without one it
// says so once and stays silent.
TEST(SoundPlayer, OpensTheDeviceWithTheFirstToneAndWithoutOneSaysSoOnce) {
  test::TraceCapture traces;
  SoundPlayer player;
  player.Setup(nullptr, kToneSampleRate, kToneFrames);
  EXPECT_TRUE(traces.Messages().empty());
  EXPECT_FALSE(player.DeviceTried());
  EXPECT_FALSE(player.Ready());

  for (int hz : {100, 2550, 5000}) player.PlayTone(hz);
  EXPECT_TRUE(player.DeviceTried());
  const auto messages = traces.Messages();
  // The test machines have no sound device; where one exists the tone plays without a word.
  ASSERT_EQ(messages.size(), player.Ready() ? 0u : 1u);
  if (!player.Ready()) {
    EXPECT_TRUE(messages[0] ==
                    "Audio output could not be opened: there is no audio output device; "
                    "continuing without sound" ||
                messages[0].rfind("Audio output could not be opened: \"", 0) == 0)
        << messages[0];
  } else {
    EXPECT_EQ(player.Buffer().size(), 44100);
    EXPECT_EQ(static_cast<std::uint8_t>(player.Buffer()[2]),
              ToneBuffer(5000, 2)[2]);  // the last tone asked for is the one in the buffer
  }
}

}  // namespace
}  // namespace ostrimo::data
