#include <gtest/gtest.h>

#include <cmath>

#include "foundation/MavaInterpolation.h"
#include "support/RecordingDialogs.h"

TEST(Interpolation, TwoSamples) {
  struct {
    double x, x1, y1, x2, y2;
    bool clamp;
    double expected;
  } cases[] = {
      {5, 0, 0, 10, 100, false, 50},
      {15, 0, 0, 10, 100, false, 150},   // extrapolated
      {15, 0, 0, 10, 100, true, 50},     // clamped to the mean
      {-5, 0, 0, 10, 100, true, 50},
      {5, 1, 2, 1, 4, false, 3},         // equal x: the mean
      {1.000001, 1, 2, 1.000004, 4, false, 3},
      {2, 1, 2, 1.000004, 4, false, 2 + 1 / 0.000004 * 2},  // close samples, x outside: extrapolated
      {5, 0, 100, 10, 0, true, 50},      // y1 > y2: every clamped result is the mean
  };
  for (const auto& c : cases)
    EXPECT_NEAR(Interpolate(c.x, c.x1, c.y1, c.x2, c.y2, c.clamp), c.expected, 1e-9 * std::fabs(c.expected) + 1e-12)
        << c.x;

  const T3DCoordinate p = InterpolatePoints({1, 2, 3}, {3, 6, 11}, 1.5);
  EXPECT_DOUBLE_EQ(p.X, 4);
  EXPECT_DOUBLE_EQ(p.Y, 8);
  EXPECT_DOUBLE_EQ(p.Z, 15);
}

TEST(Interpolation, BracketedStep) {
  EXPECT_DOUBLE_EQ(BracketedInterpolate(5, 0, 0, 10, 1, 0), 0.5);
  EXPECT_DOUBLE_EQ(BracketedInterpolate(5, 0, 0, 0.0005, 1, 0), 0.5);  // flat values: midpoint
  EXPECT_DOUBLE_EQ(BracketedInterpolate(5, 0, 0, 10, 1, 4), 0.625);    // raised by estimate / 4
  EXPECT_DOUBLE_EQ(BracketedInterpolate(20, 0, 0, 10, 1, 0), 0.5);     // outside the bracket: midpoint
}

TEST(Interpolation, Table) {
  TDialogRecorder rec;
  const TFloatGrid ascending = {{0, 1, 10}, {10, 2, 20}, {20, 4, 40}};
  TFloatArray row;
  ASSERT_TRUE(InterpolateTable(15, ascending, row));
  EXPECT_EQ(row, (TFloatArray{15, 3, 30}));

  const TFloatGrid descending = {{20, 4, 40}, {10, 2, 20}, {0, 1, 10}};
  ASSERT_TRUE(InterpolateTable(15, descending, row));
  EXPECT_EQ(row, (TFloatArray{15, 3, 30}));
  ASSERT_TRUE(InterpolateTable(10, ascending, row));  // a key: the first pair that holds it
  EXPECT_EQ(row, (TFloatArray{10, 2, 20}));

  row = {7, 7};
  EXPECT_FALSE(InterpolateTable(25, ascending, row));  // never extrapolated
  EXPECT_FALSE(InterpolateTable(-1, ascending, row));
  EXPECT_FALSE(InterpolateTable(0, TFloatGrid{{0, 1}}, row));
  EXPECT_FALSE(InterpolateTable(0, TFloatGrid{}, row));
  EXPECT_EQ(row, (TFloatArray{7, 7}));
  EXPECT_EQ(rec.Count(), 0u);

  EXPECT_FALSE(InterpolateTable(5, TFloatGrid{{0, 1, 10}, {10, 2}}, row));
  ASSERT_EQ(rec.Count(), 1u);
  EXPECT_EQ(rec.Messages()[0].Text, "Invalid table in InterpolateTable");
  EXPECT_EQ(rec.Messages()[0].Kind, mtError);
  EXPECT_EQ(row, (TFloatArray{7, 7}));

  // A key repeated in neighbouring rows gives the earlier row, not NaN.
  ASSERT_TRUE(InterpolateTable(10, TFloatGrid{{10, 1}, {10, 2}}, row));
  EXPECT_EQ(row, (TFloatArray{10, 1}));
}

TEST(Interpolation, LinearRegression) {
  double slope = -1, intercept = -1;
  ASSERT_TRUE(LinearRegression({{0, 1}, {1, 3}, {2, 5}}, 3, slope, intercept));
  EXPECT_NEAR(slope, 2, 1e-12);
  EXPECT_NEAR(intercept, 1, 1e-12);

  // Anscombe's quartet, first data set: y = 3.00 + 0.500 x.
  const TMava2DCoordinateArray anscombe = {{10, 8.04}, {8, 6.95},  {13, 7.58}, {9, 8.81}, {11, 8.33}, {14, 9.96},
                                           {6, 7.24},  {4, 4.26},  {12, 10.84}, {7, 4.82}, {5, 5.68}};
  ASSERT_TRUE(LinearRegression(anscombe, 11, slope, intercept));
  EXPECT_NEAR(slope, 0.500, 5e-4);
  EXPECT_NEAR(intercept, 3.00, 5e-3);

  EXPECT_FALSE(LinearRegression({{1, 1}, {1, 2}}, 2, slope, intercept));
  EXPECT_EQ(slope, 0);
  EXPECT_EQ(intercept, 0);
  EXPECT_FALSE(LinearRegression({{0, 1}, {1, 3}}, 1, slope, intercept));
  EXPECT_FALSE(LinearRegression({{0, 1}}, 5, slope, intercept));  // a count beyond the points
}

// Samples taken a minute apart, with x a date-time in days (about 46000 for
// our years): x lies far from 0 compared with its spread. The points lie
// exactly on y = 3 (x - 46000) + 5, so the fit must give that line.
TEST(Interpolation, LinearRegressionOfDateTimesMinutesApart) {
  const double Day0 = 46000.0;
  TMava2DCoordinateArray P;
  for (int i = 0; i < 10; ++i) {
    const double x = Day0 + i / 1440.0;
    P.push_back({x, 3.0 * (x - Day0) + 5.0});
  }
  double slope = 0, intercept = 0;
  ASSERT_TRUE(LinearRegression(P, 10, slope, intercept));
  EXPECT_NEAR(slope, 3.0, 1e-6);
  EXPECT_NEAR(slope * Day0 + intercept, 5.0, 1e-5);

  // x a hundred million apart from 0 but one unit apart from each other.
  ASSERT_TRUE(LinearRegression({{1e8, 1}, {1e8 + 1, 3}, {1e8 + 2, 5}}, 3, slope, intercept));
  EXPECT_NEAR(slope, 2.0, 1e-9);
}

TEST(Interpolation, FitPlane) {
  T3DPlane pl;
  ASSERT_TRUE(FitPlaneThroughPoints({{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}}, 4, pl));
  EXPECT_EQ(pl.A, 0);
  EXPECT_EQ(pl.B, 0);
  EXPECT_EQ(pl.C, 1);
  EXPECT_EQ(pl.D, -2);
  ASSERT_TRUE(FitPlaneThroughPoints({{3, 0, 0}, {3, 1, 0}, {3, 1, 5}}, 3, pl));
  EXPECT_EQ(pl.A, 1);
  EXPECT_EQ(pl.D, -3);

  EXPECT_FALSE(FitPlaneThroughPoints({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 3, pl));
  EXPECT_FALSE(FitPlaneThroughPoints({{1, 2, 3}}, 1, pl));
  EXPECT_FALSE(FitPlaneThroughPoints({}, 0, pl));

  // Points on x + 2y + 3z = 6: the unit normal (1, 2, 3)/sqrt(14).
  const double s = std::sqrt(14.0);
  ASSERT_TRUE(FitPlaneThroughPoints({{6, 0, 0}, {0, 3, 0}, {0, 0, 2}, {1, 1, 1}, {2, 2, 0}}, 5, pl));
  EXPECT_NEAR(pl.A, 1 / s, 1e-9);
  EXPECT_NEAR(pl.B, 2 / s, 1e-9);
  EXPECT_NEAR(pl.C, 3 / s, 1e-9);
  EXPECT_NEAR(pl.D, -6 / s, 1e-9);

  // Scattered about the origin: the system is solvable but yields no normal.
  EXPECT_FALSE(FitPlaneThroughPoints({{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}, 6, pl));
  EXPECT_TRUE(std::isfinite(pl.A) && std::isfinite(pl.D));
}

TEST(Interpolation, AxisSteps) {
  const double day = 86400;
  struct {
    double range;
    bool time;
    double step;
  } cases[] = {
      {45 / day, true, 5 / day},       {20 * 60 / day, true, 5 * 60 / day}, {5 * 3600 / day, true, 30 * 60 / day},
      {60 / day, true, 5 / day},       {10 * 60 / day, true, 60 / day},     {15 * 60 / day, true, 120 / day},
      {45 * 60 / day, true, 600 / day}, {100 * 60 / day, true, 900 / day},  {3 * 3600 / day, true, 900 / day},
      {10 * 3600 / day, true, 3600 / day}, {24 * 3600 / day, true, 7200 / day},
      {100, false, 10},                {5, false, 0.5},                     {-5, false, 0.5},
      {1, false, 0.1},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(AxisStepForTime(c.range, c.time), c.step, 1e-12) << c.range << (c.time ? " time" : "");
  }
  // Tiny ranges count as 1e-6: a step that gives 10 to 30 ticks.
  const double tiny = AxisStepForTime(0, false);
  EXPECT_GE(1e-6 / tiny, 10);
  EXPECT_LE(1e-6 / tiny, 30);
}
