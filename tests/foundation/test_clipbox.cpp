#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "foundation/MavaClipBox.h"
#include "platform/ScreenMetrics.h"
#include "support/RecordingViewports.h"

namespace {
T3DCoordinate P(double X, double Y, double Z) { return {X, Y, Z}; }

TMavaClipBox UnitBox() {
  TMavaClipBox box;
  SetClipBox(box, P(0, 0, 0), P(1, 1, 1));
  return box;
}
}  // namespace

TEST(ClipBox, SetClipBoxActivatesOnlyAValidBoxAndNeverDeactivates) {
  TMavaClipBox box;
  SetClipBox(box, P(1, 1, 1), P(1, 1, 1));
  EXPECT_FALSE(box.Active);
  SetClipBox(box, P(0, 0, 0), P(1, 1, 1));
  EXPECT_TRUE(box.Active);
  SetClipBox(box, P(1, 1, 1), P(0, 0, 0));  // inverted corners on an active box
  EXPECT_TRUE(box.Active);
  EXPECT_EQ(box.Min.X, 1.0);
}

TEST(ClipBox, PointInsideHasTolerance1e5AndInactiveBoxHoldsNothing) {
  TMavaClipBox box = UnitBox();
  EXPECT_TRUE(PointInsideClipBox(box, P(1 + 0.9e-5, 0.5, 0.5)));
  EXPECT_FALSE(PointInsideClipBox(box, P(1 + 1.1e-5, 0.5, 0.5)));
  EXPECT_TRUE(PointInsideClipBox(box, P(0.5, -0.9e-5, 0.5)));
  box.Active = false;
  EXPECT_FALSE(PointInsideClipBox(box, P(0.5, 0.5, 0.5)));
}

TEST(ClipBox, InflateChangesOnlyActiveBoxes) {
  TMavaClipBox box = UnitBox();
  InflateClipBoxXYZ(box, 0.1, 0.2, 0.3);
  EXPECT_DOUBLE_EQ(box.Min.Y, -0.2);
  EXPECT_DOUBLE_EQ(box.Max.Z, 1.3);
  TMavaClipBox inactive;
  InflateClipBox(inactive, 1.0);
  EXPECT_EQ(inactive.Max.X, 0.0);
}

TEST(ClipBox, SegmentAgainstBox) {
  const T3DCoordinate lo = P(0, 0, 0), hi = P(1, 1, 1);
  struct Case {
    T3DCoordinate A, B, Min, Max;
    bool Hit;
  } cases[] = {
      {P(-3, 0.5, 0.5), P(-2, 0.5, 0.5), lo, hi, false},   // both left, although the line hits
      {P(-1, 0.5, 0.5), P(2, 0.5, 0.5), lo, hi, true},     // through
      {P(-1, -1, 0.5), P(2, 2, 0.5), lo, hi, true},        // diagonal through
      {P(-1, 0.5, 0.5), P(0.5, 3, 0.5), lo, hi, false},    // passes beside the box
      {P(0.5, 0.5, 0.5), P(5, 5, 5), lo, hi, true},        // starts inside
      {P(0.5, 0.5, -1), P(0.5, 0.5, 1), P(0, 0, 0), P(1, 1, 0), true},  // through a flat box
      {P(0.5, 0.5, -1), P(0.5, 0.5, -0.01), P(0, 0, 0), P(1, 1, 0), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SegmentIntersectsBox(c.A, c.B, c.Min, c.Max), c.Hit) << c.A.X << "," << c.A.Y << "," << c.A.Z;
  }
  TMavaClipBox inactive;
  inactive.Min = lo;
  inactive.Max = hi;
  EXPECT_TRUE(SegmentIntersectsClipBox(inactive, P(-1, 0.5, 0.5), P(2, 0.5, 0.5)));  // the flag is not read
}

TEST(ClipBox, BoxesThatShareAFaceDoNotOverlap) {
  TMavaClipBox a = UnitBox(), b;
  SetClipBox(b, P(1, 0, 0), P(2, 1, 1));
  EXPECT_FALSE(ClipBoxesOverlap(a, b));
  SetClipBox(b, P(0.9, 0, 0), P(2, 1, 1));
  EXPECT_TRUE(ClipBoxesOverlap(a, b));
}

TEST(ClipBox, ProjectionOntoCoordinatePlanes) {
  const T3DCoordinate q = Unproject2D({2, 3}, PtXY, T3DPlane{0, 0, 1, -1});
  EXPECT_DOUBLE_EQ(q.X, 2);
  EXPECT_DOUBLE_EQ(q.Y, 3);
  EXPECT_DOUBLE_EQ(q.Z, 1);
  const T3DCoordinate r = Unproject2D({2, 3}, PtYZ, T3DPlane{1, 1, 0, -10});  // x + y = 10
  EXPECT_DOUBLE_EQ(r.X, 8);
  const T2DCoordinate s = Project2D(P(1, 2, 3), PtXZ);
  EXPECT_EQ(s.X, 1);
  EXPECT_EQ(s.Y, 3);
}

TEST(Picking, CursorDistanceToSegments) {
  double t = -1;
  EXPECT_DOUBLE_EQ(CursorDistanceToSegmentInt({10, 10}, {30, 10}, 20, 14, t), 4.0);
  EXPECT_DOUBLE_EQ(t, 0.5);
  // Beyond the end S2 of a horizontal segment.
  EXPECT_EQ(CursorDistanceToSegmentInt({10, 10}, {30, 10}, 40, 10, t), NotPicked);
  EXPECT_GT(t, 1.0);
  EXPECT_EQ(CursorDistanceToSegment({10, 10}, {30, 10}, 40, 10, t), NotPicked);
  EXPECT_EQ(t, 0.0);
  // Both ends off the primary screen.
  EXPECT_EQ(CursorDistanceToSegmentInt({-10, 10}, {-5, 10}, 0, 10, t), NotPicked);
  EXPECT_DOUBLE_EQ(CursorDistanceToSegment({10, 10}, {10, 10}, 13, 14, t), 5.0);
}

// A segment whose ends were projected far off screen on either side (a line
// passing close to the eye) spans the whole 32-bit range; its squared length
// does not fit in 64 bits. The cursor 10 pixels above its on-screen part is
// 10 pixels from it.
TEST(Picking, CursorDistanceToSegmentSpanningTheIntegerRange) {
  double t = -1;
  const TMavaIntPoint Left{INT32_MIN, 0}, Right{INT32_MAX, 0};
  EXPECT_NEAR(CursorDistanceToSegmentInt(Left, Right, 100, 10, t), 10.0, 1e-6);
  EXPECT_NEAR(t, 0.5, 1e-6);
  const TMavaIntPoint Top{500, INT32_MIN}, Bottom{500, INT32_MAX};
  EXPECT_NEAR(CursorDistanceToSegmentInt(Top, Bottom, 497, 300, t), 3.0, 1e-6);
  EXPECT_NEAR(CursorDistanceToSegmentInt(Bottom, Top, 497, 300, t), 3.0, 1e-6);
}

TEST(Picking, IsBetterPickRule) {
  struct Case {
    double D, Z;
    bool Wins;
  } cases[] = {{4, 0.4, true}, {2, 0.4999, true}, {2, 0.6, false}, {6, 0.1, false}, {4, 0.4996, false}};
  for (const Case& c : cases) {
    double bestD = 3, bestZ = 0.5;
    EXPECT_EQ(IsBetterPick(c.D, c.Z, bestD, bestZ, 5), c.Wins) << c.D << " " << c.Z;
    EXPECT_EQ(bestD, c.Wins ? c.D : 3.0);
  }
  double bestD = NotPicked, bestZ = NotPicked;
  EXPECT_TRUE(IsBetterPick(8, 0.9, bestD, bestZ, 5));   // outside the radius but closer
  EXPECT_FALSE(IsBetterPick(9, 0.1, bestD, bestZ, 5));  // outside and farther
  EXPECT_TRUE(IsBetterPick(5, 0.95, bestD, bestZ, 5));  // inside beats outside
  EXPECT_TRUE(IsBetterPickAtCursor(P(13, 14, 0.2), 10, 10, bestD, bestZ, 5));
  EXPECT_DOUBLE_EQ(bestD, 5.0);
}

TEST(Picking, BodyPlanMirrorRuleAndMarkerSize) {
  EXPECT_FALSE(IsMirroredInBodyPlan(P(3, 1e-5, 0), 5));
  EXPECT_TRUE(IsMirroredInBodyPlan(P(3, 1, 0), 5));
  EXPECT_TRUE(IsMirroredInBodyPlan(P(7, -1, 0), 5));
  EXPECT_FALSE(IsMirroredInBodyPlan(P(7, 1, 0), 5));
  const TScreenMetrics saved = ScreenMetrics();
  for (auto [ppi, size] : {std::pair{96, 3}, {120, 3}, {144, 4}}) {
    SetScreenMetrics({1920, 1080, ppi});
    EXPECT_EQ(ScaledMarkerSize(), size) << ppi;
  }
  SetScreenMetrics(saved);
}

TEST(Picking, SegmentInsideClipRect) {
  TRecordingOpenGLViewport vp;  // plan view: pixel (100 + 10x, 100 - 10y)
  const TRect rect{100, 50, 150, 100};
  // Both ends on one pixel on the right edge: outside.
  EXPECT_FALSE(SegmentInsideClipRect(P(5, 2, 0), P(5.01, 2, 0), vp, rect, false));
  EXPECT_TRUE(SegmentInsideClipRect(P(1, 2, 0), P(4, 2, 0), vp, rect, false));
  // From inside to beyond the right edge: only a touching selection takes it.
  EXPECT_FALSE(SegmentInsideClipRect(P(1, 2, 0), P(8, 2, 0), vp, rect, false));
  EXPECT_TRUE(SegmentInsideClipRect(P(1, 2, 0), P(8, 2, 0), vp, rect, true));
  // Crossing the rectangle with both ends outside.
  EXPECT_TRUE(SegmentInsideClipRect(P(-1, 2, 0), P(8, 2, 0), vp, rect, true));
  EXPECT_FALSE(SegmentInsideClipRect(P(-3, 2, 0), P(-1, 2, 0), vp, rect, true));
  // The clipping box in force rejects ends outside it.
  vp.ClippingEnabled = true;
  SetClipBox(vp.ClippingBox, P(0, 0, -1), P(3, 3, 1));
  EXPECT_FALSE(SegmentInsideClipRect(P(1, 2, 0), P(4, 2, 0), vp, rect, false));
  EXPECT_TRUE(SegmentInsideClipRect(P(1, 2, 0), P(4, 2, 0), vp, rect, true));
}

TEST(Picking, MirroredSegmentInsideClipRect) {
  TRecordingOpenGLViewport vp;
  const T3DPlane split{1, 0, 0, -5};  // x = 5; aft of it is the negative side
  const TRect below{100, 115, 200, 125}, above{100, 75, 200, 85};
  // Aft of the split: tested mirrored, so y = 2 shows at y = -2 (pixel 120).
  EXPECT_TRUE(MirroredSegmentInsideClipRect(P(1, 2, 0), P(3, 2, 0), vp, below, split, false));
  EXPECT_FALSE(MirroredSegmentInsideClipRect(P(1, 2, 0), P(3, 2, 0), vp, above, split, false));
  // Forward of it: as it is.
  EXPECT_TRUE(MirroredSegmentInsideClipRect(P(6, 2, 0), P(8, 2, 0), vp, above, split, false));
  // A segment across the split passes when either part does.
  EXPECT_TRUE(MirroredSegmentInsideClipRect(P(3, 2, 0), P(8, 2, 0), vp, above, split, false));
  EXPECT_TRUE(MirroredSegmentInsideClipRect(P(3, 2, 0), P(8, 2, 0), vp, below, split, false));
}
