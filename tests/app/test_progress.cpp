#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "app/MavaProgressState.h"

namespace {

class TProgressTestClock : public IMavaMonotonicClock {
public:
  std::int64_t NowMs() const override { return Now; }
  std::int64_t Now = 0;
};

using R = TProgressRepaint;

TEST(ProgressState, ANewBarAndItsClamping) {
  TProgressTestClock C;
  TMavaProgressState P(&C);
  EXPECT_EQ(P.Min(), 0);
  EXPECT_EQ(P.Max(), 100);
  EXPECT_EQ(P.Position(), 50);
  EXPECT_EQ(P.ProgressColor(), 0x0C2A4Cu);
  EXPECT_TRUE(P.StatusText().empty());
  EXPECT_TRUE(P.ProgressMessage().empty());
  P.SetPosition(1000);
  EXPECT_EQ(P.Position(), 100);
  P.SetPosition(-3);
  EXPECT_EQ(P.Position(), 0);
  // 64 bits wide, and the share stays right at the top of the range.
  const std::int64_t Big = std::numeric_limits<std::int64_t>::max();
  P.SetMax(Big);
  P.SetPosition(Big / 2);
  EXPECT_EQ(P.Position(), Big / 2);
  EXPECT_NEAR(P.Fraction(), 0.5, 1e-12);
  // A smaller maximum pulls the position down and asks for a repaint.
  EXPECT_EQ(P.SetMax(10), R::Later);
  EXPECT_EQ(P.Position(), 10);
  P.SetPosition(0);
  EXPECT_EQ(P.SetMax(5), R::None);  // idle: nothing to show
}

TEST(ProgressState, StepsRepaintAboutEveryHundredMilliseconds) {
  TProgressTestClock C;
  TMavaProgressState P(&C);
  P.SetMax(1000);
  EXPECT_EQ(P.SetPosition(0), R::Now);
  int Repaints = 0;
  for (int i = 1; i < 1000; ++i) {
    C.Now += 10;
    Repaints += P.SetPosition(i) == R::Now;
  }
  // 9990 ms of steps: a repaint every 110 ms (the first step past 100 ms), not 999.
  EXPECT_GE(Repaints, 85);
  EXPECT_LE(Repaints, 100);
}

TEST(ProgressState, AJumpOverATenthRepaintsAtOnce) {
  TProgressTestClock C;
  TMavaProgressState P(&C);
  P.SetMax(1000);
  P.SetPosition(0);
  EXPECT_EQ(P.SetPosition(50), R::None);
  EXPECT_EQ(P.SetPosition(100), R::None);  // exactly a tenth is not more
  EXPECT_EQ(P.SetPosition(101), R::Now);
  EXPECT_EQ(P.SetPosition(150), R::None);  // measured from the last repaint
  // The share is taken in floating point: on a range of 20 a step of 3 is 15 %.
  P.SetMax(20);
  P.SetPosition(0);
  EXPECT_EQ(P.SetPosition(1), R::None);
  EXPECT_EQ(P.SetPosition(3), R::Now);
}

TEST(ProgressState, TheEndsRepaintExactlyOnChange) {
  TProgressTestClock C;
  TMavaProgressState P(&C);
  P.SetMax(1000);
  P.SetPosition(0);
  P.SetPosition(1);
  EXPECT_EQ(P.SetPosition(1000), R::Now);
  EXPECT_EQ(P.SetPosition(1000), R::None);
  EXPECT_EQ(P.SetPosition(5000), R::None);  // clamped to the same end
  EXPECT_EQ(P.SetPosition(0), R::Now);
  EXPECT_EQ(P.SetPosition(0), R::None);
}

TEST(ProgressState, EmptyAndInvertedRangesNeverDivide) {
  TProgressTestClock C;
  for (std::int64_t Max : {std::int64_t(0), std::int64_t(-1), std::int64_t(-1000),
                           std::numeric_limits<std::int64_t>::min()}) {
    TMavaProgressState P(&C);
    P.SetMax(Max);
    EXPECT_EQ(P.Max(), Max);
    for (std::int64_t p : {std::int64_t(-5), std::int64_t(0), std::int64_t(7)}) {
      P.SetPosition(p);
      EXPECT_EQ(P.Position(), 0) << Max << " " << p;
      EXPECT_FALSE(P.Running());
      EXPECT_EQ(P.Fraction(), 0.0);
      EXPECT_EQ(P.SplitX(10, 110), 10);
      EXPECT_EQ(P.LabelText(), "0.0%");
    }
  }
}

TEST(ProgressState, LabelSplitAndTimes) {
  TProgressTestClock C;
  C.Now = 5000;
  TMavaProgressState P(&C);
  P.SetMax(1000);
  P.SetPosition(0);
  P.SetProgressMessage("Calculating");
  P.SetPosition(1);  // the first intermediate position starts the clock
  EXPECT_EQ(P.LabelText(), "Calculating 0.1%");
  C.Now += 1000;
  P.SetPosition(250);
  EXPECT_TRUE(P.TimeText().empty());  // one second is not more than one second
  EXPECT_EQ(P.SplitX(0, 200), 50);
  C.Now += 1;
  EXPECT_EQ(P.TimeText(), "1   / 3");  // elapsed / (elapsed / 0.25 - elapsed)
  C.Now = 5000 + 150000;               // 150 s at a quarter: 450 s to go
  EXPECT_EQ(P.TimeText(), "2:30   / 7:30");
  P.SetProgressMessage("");
  EXPECT_EQ(P.LabelText(), "25.0%");
  // A step of 1 on the widest range: the remaining time is far beyond any
  // clock, held to a figure the text can show instead of overflowing.
  TMavaProgressState Q(&C);
  Q.SetMax(std::numeric_limits<std::int64_t>::max());
  Q.SetPosition(0);
  Q.SetPosition(1);
  C.Now += 5000;
  EXPECT_EQ(Q.TimeText().rfind("5   / ", 0), 0u) << Q.TimeText();
  // Finishing moves the start to now: a full bar shows no times.
  P.SetPosition(1000);
  EXPECT_TRUE(P.TimeText().empty());
  P.SetPosition(0);
  EXPECT_TRUE(P.TimeText().empty());
}

TEST(ProgressState, DurationTexts) {
  const struct {
    std::int64_t Seconds;
    const char* Text;
  } Cases[] = {{0, "0"},           {7, "7"},           {59, "59"},          {60, "1:00"},
               {65, "1:05"},       {3599, "59:59"},    {3600, "1:00:00"},   {3725, "1:02:05"},
               {86399, "23:59:59"}, {86400, "1:00:00:00"}, {90061, "1:01:01:01"}, {-4, "0"}};
  for (const auto& c : Cases) EXPECT_EQ(TMavaProgressState::DurationText(c.Seconds), c.Text) << c.Seconds;
}

TEST(ProgressState, StatusTextOnlyWhileNoProgressRuns) {
  TProgressTestClock C;
  TMavaProgressState P(&C);
  // A new bar stands at 50: it runs until a producer resets it.
  EXPECT_EQ(P.SetStatusText("Ready"), R::None);
  P.SetPosition(0);
  EXPECT_EQ(P.SetStatusText("Ready"), R::Now);
  EXPECT_EQ(P.SetStatusText("Ready"), R::None);
  P.SetProgressMessage("Calculating");
  P.SetPosition(3);
  EXPECT_EQ(P.ShownText(), "Calculating");
  EXPECT_EQ(P.SetStatusText("3 faces"), R::None);  // refused, not kept for later
  EXPECT_EQ(P.StatusText(), "Ready");
  // What the model's reset does: position 0, message cleared.
  P.SetPosition(0);
  P.SetProgressMessage("");
  EXPECT_EQ(P.ShownText(), "Ready");
  EXPECT_EQ(P.SetStatusText("3 faces"), R::Now);
  EXPECT_EQ(P.ShownText(), "3 faces");
}

TEST(ProgressState, ColourChangesAskForALaterRepaint) {
  TMavaProgressState P;
  EXPECT_EQ(P.SetProgressColor(0x0C2A4C), R::None);
  EXPECT_EQ(P.SetProgressColor(0x00FF00), R::Later);
  EXPECT_EQ(P.ProgressColor(), 0x00FF00u);
}

}  // namespace
