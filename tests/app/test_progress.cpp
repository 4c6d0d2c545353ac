#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "app/MavaProgressState.h"

namespace {

TEST(ProgressState, RepaintsAtALimitedRateButAlwaysShowsStartAndEnd) {
  TMavaProgressState P;
  P.SetMax(1000, 0);
  EXPECT_TRUE(P.SetPosition(1, 1));  // leaving zero is always shown
  int Repaints = 0;
  // 998 steps within 100 ms: at most one repaint per interval.
  for (int i = 2; i < 1000; ++i) Repaints += P.SetPosition(i, i / 10);
  EXPECT_LE(Repaints, 100 / TMavaProgressState::MinRepaintInterval + 1);
  EXPECT_GE(Repaints, 1);
  EXPECT_TRUE(P.SetPosition(1000, 100));  // the end
  EXPECT_TRUE(P.SetPosition(0, 100));     // and the reset
  EXPECT_FALSE(P.SetPosition(0, 200));    // no change, no repaint
}

TEST(ProgressState, PositionIsClampedAndSixtyFourBitsWide) {
  TMavaProgressState P;
  const std::int64_t Big = std::int64_t(1) << 40;
  P.SetMax(Big, 0);
  P.SetPosition(Big / 2, 0);
  EXPECT_EQ(P.Position(), Big / 2);
  EXPECT_EQ(P.PerMille(), 500);
  P.SetPosition(-5, 0);
  EXPECT_EQ(P.Position(), 0);
  P.SetPosition(Big * 4, 0);
  EXPECT_EQ(P.Position(), Big);
  // The largest values still give the right fraction (no overflow of position * 1000).
  P.SetMax(std::numeric_limits<std::int64_t>::max(), 0);
  P.SetPosition(std::numeric_limits<std::int64_t>::max(), 0);
  EXPECT_EQ(P.PerMille(), 1000);
  // A smaller maximum pulls the position in.
  P.SetMax(10, 0);
  EXPECT_EQ(P.Position(), 10);
}

TEST(ProgressState, StatusTextShowsOnlyWhileNoProgressRuns) {
  TMavaProgressState P;
  P.SetMax(10, 0);
  EXPECT_TRUE(P.SetStatusText("Ready", 0));
  P.SetProgressMessage("Calculating", 0);
  EXPECT_EQ(P.ShownText(), "Ready");
  P.SetPosition(3, 0);
  EXPECT_EQ(P.ShownText(), "Calculating");
  // Stored while hidden, shown after the reset.
  EXPECT_FALSE(P.SetStatusText("3 faces", 1000));
  EXPECT_EQ(P.ShownText(), "Calculating");
  P.SetPosition(0, 1000);
  EXPECT_EQ(P.ShownText(), "3 faces");
}

}  // namespace
