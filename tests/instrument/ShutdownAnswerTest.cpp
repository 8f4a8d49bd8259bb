#include <gtest/gtest.h>

#include "instrument/InstrumentControl.h"

using ostrimo::instrument::InstrumentControl;

TEST(ShutdownAnswer, MergeKeepsZeroAndLetsTwoWinOverOne) {
  // current answer x new answer -> merged
  const int expected[4][4] = {
      // new:   0  1  2  3
      /* 0 */ {0, 0, 0, 0},
      /* 1 */ {0, 1, 2, 3},
      /* 2 */ {0, 2, 2, 3},
      /* 3 */ {0, 1, 2, 3},
  };
  for (int current = 0; current < 4; ++current) {
    for (int answer = 0; answer < 4; ++answer) {
      EXPECT_EQ(InstrumentControl::MergeShutdownAnswer(current, answer), expected[current][answer])
          << current << " + " << answer;
    }
  }
}
