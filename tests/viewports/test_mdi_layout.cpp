// The container's placement rules, checked against hand-worked layouts.
#include <gtest/gtest.h>

#include "platform/ScreenMetrics.h"
#include "viewports/MavaMDILayout.h"

using namespace MavaMDILayout;

namespace {

void ExpectRect(const TRect& R, int L, int T, int Rt, int B) {
  EXPECT_EQ(R.Left, L);
  EXPECT_EQ(R.Top, T);
  EXPECT_EQ(R.Right, Rt);
  EXPECT_EQ(R.Bottom, B);
}

}  // namespace

// Five windows: 2 columns (floor sqrt 5) and 3 rows of 500 x 300; the fifth,
// alone in the first column of the last row, takes the whole last row.
TEST(MDILayout, FiveWindowsTileTwoByThreeWithTheFifthStretched) {
  const auto r = TileRects(5, 1000, 900);
  ASSERT_EQ(r.size(), 5u);
  ExpectRect(r[0], 0, 0, 500, 300);
  ExpectRect(r[1], 500, 0, 1000, 300);
  ExpectRect(r[2], 0, 300, 500, 600);
  ExpectRect(r[3], 500, 300, 1000, 600);
  ExpectRect(r[4], 0, 600, 1000, 900);
}

// Odd client sizes leave no gap at the right and bottom edges of the last
// row; three windows stack in one column.
TEST(MDILayout, TileFillsTheLastRowToTheEdges) {
  auto r = TileRects(4, 1001, 701);
  ExpectRect(r[2], 0, 350, 500, 701);
  ExpectRect(r[3], 500, 350, 1001, 701);
  r = TileRects(3, 600, 301);
  ExpectRect(r[0], 0, 0, 600, 100);
  ExpectRect(r[2], 0, 200, 600, 301);
  EXPECT_TRUE(TileRects(0, 600, 300).empty());
}

// Default border 6 and title 12: offsets of 7 and 19 per window, the active
// (first) window in front at the largest offset; each window is smaller by
// two borders (and a title) per window.
TEST(MDILayout, ThreeWindowsCascadeBySevenAndNineteen) {
  const auto r = CascadeRects(3, 1000, 900, 6, 12);
  ExpectRect(r[2], 0, 0, 964, 828);
  ExpectRect(r[1], 7, 19, 971, 847);
  ExpectRect(r[0], 14, 38, 978, 866);
  // Too many windows for the area keep a usable size.
  const auto many = CascadeRects(60, 400, 300, 6, 12);
  EXPECT_GE(Width(many[0]), 75);
  EXPECT_GE(Height(many[0]), 35);
}

// A 1920-pixel screen gives 240-pixel slots: four fit in 1000 pixels, each
// 250 wide and 6 + 12 + 6 high, filling rows upwards from the bottom-left.
TEST(MDILayout, MinimisedWindowsFillRowsFromTheBottomLeft) {
  ExpectRect(MinimisedRect(0, 1000, 800, 1920, 6, 12), 0, 776, 250, 800);
  ExpectRect(MinimisedRect(3, 1000, 800, 1920, 6, 12), 750, 776, 1000, 800);
  ExpectRect(MinimisedRect(4, 1000, 800, 1920, 6, 12), 0, 752, 250, 776);
  // Wide screens are capped at 250-pixel slots; a narrow area keeps one slot.
  EXPECT_EQ(Width(MinimisedRect(0, 1000, 800, 3840, 6, 12)), 250);
  ExpectRect(MinimisedRect(1, 100, 800, 1920, 6, 12), 0, 752, 100, 776);
}

TEST(MDILayout, WindowsScaleWithTheContainer) {
  // Left/width by 1500/1000, top/height by 400/800, rounded as MulDiv rounds.
  ExpectRect(ScaleRect(Bounds(101, 50, 333, 201), 1000, 800, 1500, 400), 152, 25, 152 + 500, 25 + 101);
  // An empty old area (first layout) changes nothing.
  ExpectRect(ScaleRect(Bounds(1, 2, 3, 4), 0, 0, 500, 400), 1, 2, 4, 6);
}

TEST(MDILayout, BorderZonesAreTestedCornersFirst) {
  struct Case {
    int X, Y;
    TResizeZone Zone;
  };
  // A 200 x 100 child with a 6-pixel border.
  const Case cases[] = {{0, 0, RzTopLeft},    {199, 3, RzTopRight}, {194, 94, RzBottomRight}, {6, 99, RzBottomLeft},
                        {3, 50, RzLeft},      {196, 50, RzRight},   {100, 6, RzTop},          {100, 95, RzBottom},
                        {100, 50, RzNone},    {7, 7, RzNone}};
  for (const Case& c : cases) EXPECT_EQ(ZoneAt(c.X, c.Y, 200, 100, 6), c.Zone) << c.X << "," << c.Y;
  EXPECT_EQ(ZoneAt(0, 0, 200, 100, 0), RzNone);
}

// Edges move inwards only while the window is wider than 75 (left, right) or
// higher than 35 (top, bottom); outward moves are always taken.
TEST(MDILayout, BorderDragsKeepAMinimumSizeOnlyForInwardMoves) {
  ExpectRect(ResizeByZone(Bounds(0, 0, 76, 36), RzLeft, 5, 0), 5, 0, 76, 36);
  ExpectRect(ResizeByZone(Bounds(0, 0, 75, 36), RzLeft, 5, 0), 0, 0, 75, 36);
  ExpectRect(ResizeByZone(Bounds(10, 0, 75, 36), RzLeft, -5, 0), 5, 0, 85, 36);
  ExpectRect(ResizeByZone(Bounds(0, 0, 75, 35), RzRight, -5, 0), 0, 0, 75, 35);
  ExpectRect(ResizeByZone(Bounds(0, 0, 75, 35), RzBottomRight, 4, 3), 0, 0, 79, 38);
  ExpectRect(ResizeByZone(Bounds(0, 10, 100, 35), RzTop, 0, 5), 0, 10, 100, 45);
  ExpectRect(ResizeByZone(Bounds(0, 10, 100, 36), RzTop, 0, 5), 0, 15, 100, 46);
  ExpectRect(ResizeByZone(Bounds(0, 10, 100, 35), RzTopLeft, -2, -3), -2, 7, 100, 45);
  // A jump past the opposite edge leaves a window of one pixel, never less.
  const TRect r = ResizeByZone(Bounds(0, 0, 100, 100), RzBottom, 0, -500);
  EXPECT_EQ(Height(r), 1);
}

TEST(MDILayout, TitleDragStartsBeyondFivePixels) {
  EXPECT_FALSE(TitleDragStarts(4, 0));
  EXPECT_FALSE(TitleDragStarts(-5, 5));
  EXPECT_TRUE(TitleDragStarts(6, 0));
  EXPECT_TRUE(TitleDragStarts(0, -6));
}

// A 300 x 12 title bar at 96 dpi: buttons 9 high, 10 wide, 5 apart.
TEST(MDILayout, TitleButtonsSitAtTheRight) {
  const TScreenMetrics old = SetScreenMetrics({1920, 1080, 96});
  const TTitleButtons b = TitleButtonRects(Bounds(0, 0, 300, 12));
  ExpectRect(b.Close, 290, 0, 300, 9);
  ExpectRect(b.Maximise, 275, 0, 285, 9);
  ExpectRect(b.Minimise, 260, 0, 270, 9);
  SetScreenMetrics(old);
}

TEST(MDILayout, BackgroundColoursStepTwentyFiveEachWay) {
  const TBackgroundColours grey = BackgroundColours(MakeColor(80, 80, 80));
  EXPECT_EQ(grey.Light, MakeColor(105, 105, 105));
  EXPECT_EQ(grey.Dark, MakeColor(55, 55, 55));
  EXPECT_EQ(grey.Middle, MakeColor(80, 80, 80));
  const TBackgroundColours edge = BackgroundColours(MakeColor(240, 24, 25));
  EXPECT_EQ(edge.Light, MakeColor(255, 49, 50));
  EXPECT_EQ(edge.Dark, MakeColor(215, 0, 0));
}
