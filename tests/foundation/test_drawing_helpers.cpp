/*
 * Checks the drawing helpers by exact results: dash lengths and pens, pixels painted into small
 * in-memory images, and the points left after thinning a polyline. The screen polyline helper is
 * tested on hand-made shapes and then against a slow reference, ThinnedByScanning, which applies
 * the same rule by brute force to random curves. The thinning helpers work in place and report the
 * new point count through their second argument, so each test sets that count before the call.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <random>

#include "foundation/MavaDrawingHelpers.h"

TEST(DrawingHelpers, PatternLengthsFromTheStyleMasks) {
  struct Case {
    int Style;
    double Scale;
    std::vector<std::int32_t> Lengths;
  } cases[] = {
      {0, 1.0, {32, 0}},
      {22, 1.0, {32, 0}},
      {1, 1.0, {12, 4, 12, 4}},
      {1, 0.5, {6, 2, 6, 2}},
      {10, 1.0, {1, 7, 1, 7, 1, 7, 1, 7}},
      {10, 0.2, {1, 1, 1, 1, 1, 1, 1, 1}},  // 0.2 rounds to 0 and is raised to 1; 1.4 rounds to 1
      {19, 1.0, {1, 10, 1, 9, 1, 10}},
      {1, 0.125, {2, 1, 2, 1}},  // 12 * 0.125 = 1.5 rounds to 2, 4 * 0.125 = 0.5 to 0 and then 1
  };
  for (const Case& c : cases) EXPECT_EQ(PatternLengths(c.Style, c.Scale), c.Lengths) << c.Style << " " << c.Scale;
}

TEST(DrawingHelpers, PatternPenIsSetOnTheCanvas) {
  QImage image(50, 50, QImage::Format_RGB32);
  QPainter painter(&image);
  const QPen original(Qt::green);
  painter.setPen(original);
  QPen previous;
  // The pen that was active before the call comes back through the last argument, so a caller can
  // restore it afterwards.
  const QPen pen = CreatePatternPen(painter, 1, 0x0000FF, 2, 1.0, previous);
  EXPECT_EQ(previous.color(), QColor(Qt::green));
  EXPECT_EQ(painter.pen(), pen);
  EXPECT_EQ(pen.color(), QColor(255, 0, 0));  // 0x00BBGGRR: red in the low byte
  EXPECT_EQ(pen.width(), 2);
  // Qt measures the pattern in pen widths.
  EXPECT_EQ(pen.dashPattern(), (QList<qreal>{6, 2, 6, 2}));
  // Style 0 has the lengths {32, 0}, yet the pen must come out as a plain solid line and not as a
  // dash pattern with an empty gap.
  QPen solidPrevious;
  EXPECT_EQ(CreatePatternPen(painter, 0, 0, 2, 1.0, solidPrevious).style(), Qt::SolidLine);
}

TEST(DrawingHelpers, ScaleDashesRoundsHalvesToEven) {
  // 5 * 0.5 = 2.5 goes down to 2, while below 5 * 1.5 = 7.5 goes up to 8 and 3 * 1.5 = 4.5 down to
  // 4. Rounding halves away from zero would give 3 and 5 instead.
  EXPECT_EQ(ScaleDashes({5, 5}, 0.5), (std::vector<std::int32_t>{2, 2}));
  EXPECT_EQ(ScaleDashes({5, 3}, 1.5), (std::vector<std::int32_t>{8, 4}));
}

namespace {
// Pixels of the row y between x0 and x1 that have the colour c.
int CountColour(const QImage& image, int y, int x0, int x1, QRgb c) {
  int n = 0;
  // Both ends are included, so 20 to 80 covers 61 pixels.
  for (int x = x0; x <= x1; ++x)
    if (image.pixel(x, y) == c) ++n;
  return n;
}
}  // namespace

TEST(DrawingHelpers, OutlinedLineHasAColouredRimAndADashedWhiteCore) {
  QImage image(100, 40, QImage::Format_RGB32);
  image.fill(Qt::black);
  {
    // The inner block destroys the painter, which ends painting before the pixels are read.
    QPainter painter(&image);
    DrawOutlinedLine(painter, {10, 20}, {90, 20}, 0x0000FF, 1.5, 4);  // width 6, core 4
  }
  const QRgb red = qRgb(255, 0, 0), white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
  // The width is 1.5 * 4 = 6, so the line around y = 20 fills rows 17 to 22. The core takes 18 to
  // 21, which leaves one rim row on each side; rows 16 and 23 must stay black.
  EXPECT_EQ(CountColour(image, 17, 20, 80, red), 61);  // rim rows
  EXPECT_EQ(CountColour(image, 22, 20, 80, red), 61);
  EXPECT_EQ(CountColour(image, 16, 20, 80, black), 61);
  EXPECT_EQ(CountColour(image, 23, 20, 80, black), 61);
  for (int y = 18; y <= 21; ++y) {  // the core: white with red dashes
    // Only a lower bound is checked, so the exact dash lengths and their starting phase are left
    // open.
    EXPECT_GT(CountColour(image, y, 20, 80, white), 10) << y;
    EXPECT_GT(CountColour(image, y, 20, 80, red), 10) << y;
  }
}

TEST(DrawingHelpers, CopyFlippedVertically) {
  QImage source(4, 2, QImage::Format_RGB32);
  for (int x = 0; x < 4; ++x) {
    source.setPixel(x, 0, qRgb(255, 0, 0));
    source.setPixel(x, 1, qRgb(0, 0, 255));
  }
  QImage target(6, 4, QImage::Format_RGB32);
  target.fill(Qt::black);
  {
    QPainter painter(&target);
    CopyFlippedVertically(painter, 1, 1, 4, 2, source, 0, 0);
  }
  // The target rectangle starts at (1, 1), so its top row shows the blue bottom row of the source,
  // and (4, 2) is its last pixel.
  EXPECT_EQ(target.pixel(1, 1), qRgb(0, 0, 255));
  EXPECT_EQ(target.pixel(4, 2), qRgb(255, 0, 0));
  EXPECT_EQ(target.pixel(0, 0), qRgb(0, 0, 0));
}

TEST(DrawingHelpers, SimplifyScreenPolyline) {
  TMavaPointArray straight{{0, 0}, {5, 0}, {10, 0}};
  std::int32_t n = 3;
  SimplifyScreenPolyline(straight, n);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(straight.size(), 2u);
  EXPECT_EQ(straight[1].X, 10);

  TMavaPointArray corner{{0, 0}, {10, 0}, {10, 10}};
  n = 3;
  SimplifyScreenPolyline(corner, n);
  EXPECT_EQ(n, 3);

  TMavaPointArray two{{0, 0}, {10, 0}};
  n = 2;
  SimplifyScreenPolyline(two, n);
  EXPECT_EQ(n, 2);

  // A nearly straight run is thinned to its corner points.
  TMavaPointArray run{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {30, 10}, {30, 20}};
  n = 6;
  SimplifyScreenPolyline(run, n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(run[1].X, 30);
  EXPECT_EQ(run[1].Y, 0);
}

namespace {

// The thinning rule taken literally: scan for the least significant inner
// vertex (the first of equal ones), remove it while it is below 1e-4.
TMavaPointArray ThinnedByScanning(TMavaPointArray P) {
  const int N = static_cast<int>(P.size());
  double Measure = 0;
  // The sum of squared segment lengths is taken once from the full curve and stays fixed while
  // vertices are removed. It is 0 when all points coincide, and the early return then avoids
  // dividing by it.
  for (int I = 1; I < N; ++I) {
    const double DX = double(P[I].X) - P[I - 1].X, DY = double(P[I].Y) - P[I - 1].Y;
    Measure += DX * DX + DY * DY;
  }
  if (N < 3 || Measure < 1e-6) return P;
  auto Significance = [&](size_t I) {
    if (I < 1 || I + 1 >= P.size()) return 1e10 / (Measure * Measure);
    const TMavaIntPoint &A = P[I - 1], &B = P[I + 1], &Q = P[I];
    const double EX = double(B.X) - A.X, EY = double(B.Y) - A.Y, Length = std::sqrt(EX * EX + EY * EY);
    // When both neighbours coincide there is no chord to measure from, so the vertex counts as
    // insignificant and goes first.
    if (Length < 1e-5) return 0.0;
    const double PX = double(Q.X) - A.X, PY = double(Q.Y) - A.Y;
    const double D = Length <= 1e-6 ? std::sqrt(PX * PX + PY * PY) : std::fabs(PX * EY - PY * EX) / Length;
    // Squared distance from the chord times chord length, scaled by the whole curve. For (0,0),
    // (10,0), (10,10) the sum is 200, the distance 7.07 and the chord 14.14, giving about 1.8e6,
    // far above 1e-4; a collinear point gives 0.
    return 1e8 * std::min(D * D * Length, 1e10) / (Measure * Measure);
  };
  for (;;) {
    // Index 0 is never an inner vertex, so it doubles as "none found", which ends the loop once
    // two points are left.
    size_t Best = 0;
    for (size_t I = 1; I + 1 < P.size(); ++I)
      if (Best == 0 || Significance(I) < Significance(Best)) Best = I;
    if (Best == 0 || !(Significance(Best) < 1e-4)) return P;
    P.erase(P.begin() + static_cast<std::ptrdiff_t>(Best));
  }
}

}  // namespace

TEST(DrawingHelpers, SimplifyScreenPolylineFollowsTheRuleOnRandomCurves) {
  // Curves sampled densely along waves, with runs of equal and collinear
  // points, so that many vertices fall below the limit and ties occur.
  std::mt19937 Rng(5);
  int Removed = 0;
  for (int Curve = 0; Curve < 60; ++Curve) {
    const int N = 3 + Curve * 7;
    const double Amplitude = std::uniform_real_distribution<double>(0, 40)(Rng);
    const double Frequency = std::uniform_real_distribution<double>(0.01, 0.5)(Rng);
    TMavaPointArray P;
    for (int I = 0; I < N; ++I) {
      // Every third curve repeats each X three times, which yields vertical runs and, where the
      // wave is flat, duplicate points.
      const int X = Curve % 3 == 0 ? I / 3 : 2 * I;
      P.push_back({X, static_cast<int>(std::lround(Amplitude * std::sin(Frequency * I)))});
    }
    // The reference works on its own copy and must run first, because the call below changes P in
    // place.
    const TMavaPointArray Expected = ThinnedByScanning(P);
    std::int32_t Count = N;
    SimplifyScreenPolyline(P, Count);
    ASSERT_EQ(Count, static_cast<std::int32_t>(Expected.size())) << "curve " << Curve;
    ASSERT_EQ(P.size(), Expected.size()) << "curve " << Curve;
    for (size_t I = 0; I < P.size(); ++I) {
      ASSERT_EQ(P[I].X, Expected[I].X) << "curve " << Curve << " point " << I;
      ASSERT_EQ(P[I].Y, Expected[I].Y) << "curve " << Curve << " point " << I;
    }
    Removed += N - Count;
  }
  // Guards against a test that passes because hardly anything was thinned.
  EXPECT_GT(Removed, 1000);
}

TEST(DrawingHelpers, SimplifyPolyline3DKeepsTheArrayLength) {
  TMavaCoordinateArray points;
  for (int i = 0; i <= 10; ++i) points.push_back({double(i), 0, 0});
  std::int32_t n = 11;
  SimplifyPolyline3D(points, n, 1e-3);
  EXPECT_EQ(n, 2);
  // Unlike the screen version, the array is not shortened: only the first n entries are valid, and
  // the end point has moved to index 1.
  EXPECT_EQ(points.size(), 11u);
  EXPECT_EQ(points[1].X, 10.0);
}
