// The fast bitmap: row layout, fill, blend, anti-aliased lines and
// translucent triangles.
#include <gtest/gtest.h>

#include <cmath>

#include "drawing/MavaFastBMP.h"

namespace {

const uchar* Px(TFastBMP& B, int X, int Y) { return B.Scanline(Y) + 3 * X; }

// Pixels that differ from black.
int Painted(TFastBMP& B) {
  int N = 0;
  for (int Y = 0; Y < B.Height(); ++Y)
    for (int X = 0; X < B.Width(); ++X) N += (Px(B, X, Y)[0] | Px(B, X, Y)[1] | Px(B, X, Y)[2]) != 0;
  return N;
}

const TFastColor White = SetPixelRGB(255, 255, 255);

}  // namespace

TEST(FastBMP, RowLayout) {
  for (const auto& [W, Gap, RowSize] : {std::tuple{4, 0, 12}, std::tuple{5, 1, 16}, std::tuple{7, 3, 24}}) {
    TFastBMP B(W, 3);
    EXPECT_EQ(B.Gap(), Gap);
    EXPECT_EQ(B.RowSize(), RowSize);
    EXPECT_EQ(B.Scanline(1), B.Image().constScanLine(1));  // the layout matches the picture's own
  }
  TFastBMP Empty(5, 0);
  Empty.Fill(clWhite);  // no rows: nothing happens
}

TEST(FastBMP, CoverageTableIsTheGaussianEdge) {
  EXPECT_EQ(FastBMPCoverage(0), 255);
  EXPECT_EQ(FastBMPCoverage(128), 154);
  EXPECT_EQ(FastBMPCoverage(255), 34);
  for (int I = 0; I < 256; I += 17)
    EXPECT_NEAR(FastBMPCoverage(I), 255 * std::exp(-M_PI * std::pow(0.8 * I / 255, 2)), 0.5 + 1e-6);
}

TEST(FastBMP, FillAndBlend) {
  TFastBMP Dst(6, 4), Src(3, 3);
  Dst.Fill(clBlack);
  Src.Fill(clWhite);
  Src.Scanline(1)[3] = 0;  // pixel (1, 1) red: the transparent colour
  Src.Scanline(1)[4] = 0;
  Dst.Blend(Src, 4, 0, 3, 3, 0, 0, 3, 3, 128, clRed);
  EXPECT_EQ(Px(Dst, 4, 0)[0], 128);
  EXPECT_EQ(Px(Dst, 5, 1)[1], 0);  // transparent source pixel: unchanged
  EXPECT_EQ(Px(Dst, 3, 0)[0], 0);
  EXPECT_EQ(Painted(Dst), 5);  // the column beyond the right edge is skipped
}

TEST(FastBMP, AxisParallelLines) {
  TFastBMP B(20, 10);
  B.DrawLine({10, 10}, {10, 10}, 1, White, 255);  // below the last row: nothing
  EXPECT_EQ(Painted(B), 0);
  B.DrawLine({10, 5}, {10, 5}, 1, White, 255);
  EXPECT_EQ(Painted(B), 1);
  EXPECT_EQ(Px(B, 10, 5)[2], 255);

  TFastBMP H(20, 10);
  H.DrawLine({-50, 3}, {500, 3}, 1, White, 255);
  EXPECT_EQ(Painted(H), 20);
  for (int X = 0; X < 20; ++X) EXPECT_EQ(Px(H, X, 3)[0], 255);

  TFastBMP Wide(20, 10);
  Wide.DrawLine({2, 0}, {2, 9}, 3, White, 255);
  EXPECT_EQ(Painted(Wide), 30);

  TFastBMP None(20, 10);
  None.DrawLine({0, 0}, {19, 9}, 1, White, 0);
  None.DrawLine({0, 3}, {19, 3}, 4, White, 0);
  EXPECT_EQ(Painted(None), 0);
}

TEST(FastBMP, DiagonalLineCoverage) {
  TFastBMP B(12, 12);
  B.DrawLine({0, 0}, {10, 10}, 1, White, 255);
  for (int I = 0; I <= 10; ++I) {
    EXPECT_EQ(Px(B, I, I)[0], 255) << I;
    EXPECT_EQ(Px(B, I + 1, I)[0], 34) << I;  // coverage 34 to the right
  }
  // Half opacity halves the coverage (rounded).
  TFastBMP H(12, 12);
  H.DrawLine({0, 0}, {10, 10}, 1, White, 128);
  EXPECT_EQ(Px(H, 3, 3)[0], 128);
}

TEST(FastBMP, FarEndPointsAreClippedWithoutOverflow) {
  // 16.16 coordinates of these ends overflow 32 bits; walking every column
  // from the left end would take billions of steps.
  TFastBMP B(40, 30);
  B.DrawLine({-2000000000, 10}, {2000000000, 12}, 1, White, 255);
  EXPECT_GT(Painted(B), 39);
  for (int X = 0; X < 40; ++X) EXPECT_GT(Px(B, X, 10)[0] + Px(B, X, 11)[0], 200);
  TFastBMP V(40, 30);
  V.DrawLine({7, -2000000000}, {9, 2000000000}, 3, White, 255);
  EXPECT_GT(Painted(V), 30);
  V.FillTriangle({-2000000000, -2000000000}, {2000000000, 0}, {0, 2000000000}, 255, 255, 255, 255);
}

TEST(FastBMP, FillTriangle) {
  TFastBMP Row(20, 10);
  Row.FillTriangle({15, 4}, {3, 4}, {9, 4}, 255, 255, 255, 255);
  EXPECT_EQ(Painted(Row), 12);  // 3 .. 14
  EXPECT_EQ(Px(Row, 3, 4)[0], 255);
  EXPECT_EQ(Px(Row, 14, 4)[0], 255);

  // An order where the middle point is not between the others blends no
  // pixel twice.
  TFastBMP Once(20, 10);
  Once.FillTriangle({10, 4}, {0, 4}, {18, 4}, 255, 255, 255, 128);
  for (int X = 0; X < 18; ++X) EXPECT_EQ(Px(Once, X, 4)[0], 128) << X;

  TFastBMP Above(20, 10);
  Above.FillTriangle({0, -10}, {19, -5}, {5, 0}, 255, 255, 255, 255);
  EXPECT_EQ(Painted(Above), 0);

  // A triangle past the right edge fills to the last column; rows from the
  // top point down to one short of the bottom point.
  TFastBMP Edge(20, 10);
  Edge.FillTriangle({10, 0}, {40, 0}, {10, 8}, 0, 0, 255, 255);
  for (int Y = 0; Y < 8; ++Y) EXPECT_EQ(Px(Edge, 19, Y)[0], Y <= 5 ? 255 : 0) << Y;  // short edge x = 40 - 3.75 y
  EXPECT_EQ(Px(Edge, 10, 8)[0], 0);
  EXPECT_EQ(Px(Edge, 10, 7)[0], 255);
}

TEST(FastBMP, ToBitmapHandsThePictureOver) {
  auto B = std::make_unique<TFastBMP>(5, 3);
  B->Fill(MakeColor(1, 2, 3));
  B->Canvas().fillRect(0, 0, 1, 1, QColor(9, 8, 7));
  const TMavaBitmap Bmp = TFastBMP::ToBitmap(std::move(B));
  EXPECT_EQ(B, nullptr);
  ASSERT_EQ(Bmp.PixelFormat(), pf24bit);
  EXPECT_EQ(Bmp.Image.pixelColor(4, 2), QColor(1, 2, 3));
  EXPECT_EQ(Bmp.Image.pixelColor(0, 0), QColor(9, 8, 7));
}
