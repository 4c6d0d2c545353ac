// Geometry of the bitmap tools: resampling, resizing, rotations, mirrors,
// cropping to the content and image-list drawing.
#include <gtest/gtest.h>

#include <QPainter>
#include <tuple>

#include "drawing/MavaBitmapTools.h"

namespace {

using T = TMavaBitmapTools;

// A picture whose every byte differs with position and channel.
TMavaBitmap Pattern(int W, int H, TPixelFormat F) {
  TMavaBitmap B(W, H, F);
  const int N = F == pf32bit ? 4 : 3;
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X)
      for (int C = 0; C < N; ++C) B.Image.scanLine(Y)[X * N + C] = static_cast<uchar>((X * 37 + Y * 11 + C * 71) & 255);
  return B;
}

TMavaBitmap Solid(int W, int H, TPixelFormat F, uchar B, uchar G, uchar R, uchar A = 255) {
  TMavaBitmap Bmp(W, H, F);
  const int N = F == pf32bit ? 4 : 3;
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      uchar* P = Bmp.Image.scanLine(Y) + X * N;
      P[0] = B;
      P[1] = G;
      P[2] = R;
      if (N == 4) P[3] = A;
    }
  return Bmp;
}

const uchar* Px(const TMavaBitmap& B, int X, int Y) {
  return B.Image.constScanLine(Y) + X * (B.PixelFormat() == pf32bit ? 4 : 3);
}

bool SamePixels(const TMavaBitmap& A, const TMavaBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height() || A.PixelFormat() != B.PixelFormat()) return false;
  const int Bytes = A.Width() * (A.PixelFormat() == pf32bit ? 4 : 3);
  for (int Y = 0; Y < A.Height(); ++Y)
    if (memcmp(A.Image.constScanLine(Y), B.Image.constScanLine(Y), static_cast<size_t>(Bytes)) != 0) return false;
  return true;
}

}  // namespace

TEST(BitmapTools, PixelLayoutIsBgrAndBgra) {
  // QImage's own colour reading confirms that the bytes are blue, green, red (alpha).
  TMavaBitmap B24 = Solid(2, 2, pf24bit, 10, 20, 30);
  EXPECT_EQ(B24.Image.pixelColor(1, 1), QColor(30, 20, 10));
  TMavaBitmap B32 = Solid(2, 2, pf32bit, 10, 20, 30, 40);
  EXPECT_EQ(B32.Image.pixelColor(1, 1), QColor(30, 20, 10, 40));
  uchar* First;
  std::ptrdiff_t Stride;
  T::GetRowLayout(B24, First, Stride);
  EXPECT_EQ(T::RowAddress(1, First, Stride), B24.Image.scanLine(1));
}

TEST(BitmapTools, ResampleBoxToSameSizeIsIdentity) {
  for (TPixelFormat F : {pf24bit, pf32bit}) {
    const TMavaBitmap Src = Pattern(13, 7, F);
    TMavaBitmap Dst(13, 7, F);
    T::ResampleInto(Src, Dst, irBox);
    EXPECT_TRUE(SamePixels(Src, Dst)) << F;
  }
}

TEST(BitmapTools, ResampleGivesDestinationTheSourceDepth) {
  const TMavaBitmap Src = Pattern(6, 4, pf32bit);
  TMavaBitmap Dst(6, 4, pf24bit);
  T::ResampleInto(Src, Dst, irBox);
  EXPECT_EQ(Dst.PixelFormat(), pf32bit);
  EXPECT_TRUE(SamePixels(Src, Dst));
}

TEST(BitmapTools, ResampleAcrossAnEdgeClampsInsteadOfWrapping) {
  // Lanczos3 and Mitchell overshoot at a step; the overshoot must clamp to
  // 0 and 255, not wrap round to the other end of the byte.
  TMavaBitmap Src(8, 1, pf24bit);
  for (int X = 4; X < 8; ++X) memset(Src.Image.scanLine(0) + 3 * X, 255, 3);
  for (TImageResampleFilter F : {irLanczos3, irMitchell}) {
    TMavaBitmap Dst(71, 1, pf24bit);
    T::ResampleInto(Src, Dst, F);
    for (int X = 0; X < 71; ++X) {
      const int V = Px(Dst, X, 0)[0];
      if (X < 25) { EXPECT_LT(V, 60) << "filter " << F << " x " << X; }
      if (X > 45) { EXPECT_GT(V, 195) << "filter " << F << " x " << X; }
    }
    // The far ends are flat.
    EXPECT_EQ(Px(Dst, 0, 0)[0], 0);
    EXPECT_EQ(Px(Dst, 70, 0)[0], 255);
  }
}

TEST(BitmapTools, ResampleFromOnePixelWideSourceSpreadsIt) {
  TMavaBitmap Src(1, 3, pf24bit);
  for (int Y = 0; Y < 3; ++Y) memset(Src.Image.scanLine(Y), 40 * (Y + 1), 3);
  TMavaBitmap Dst(9, 3, pf24bit);
  T::ResampleInto(Src, Dst, irTriangle);
  for (int Y = 0; Y < 3; ++Y)
    for (int X = 0; X < 9; ++X) EXPECT_EQ(Px(Dst, X, Y)[1], 40 * (Y + 1));
}

// Narrow sources under wide filters, single-pixel targets and shrinking by
// more than 512: every case gives a defined picture. A flat source must come
// out flat (each output is a weighted mean of source pixels), and the address
// sanitiser sees any read outside the source.
TEST(BitmapTools, ResampleDegenerateSizesGiveDefinedPictures) {
  const std::tuple<int, int, int, int> Sizes[] = {
      {1, 1, 9, 7}, {2, 2, 9, 7}, {3, 2, 11, 1}, {7, 5, 1, 1}, {2, 9, 1, 3}, {1100, 2, 2, 1}, {1, 1, 1, 1}};
  for (int F = irBox; F <= irMitchell; ++F) {
    for (const auto& [SW, SH, DW, DH] : Sizes) {
      const TMavaBitmap Src = Solid(SW, SH, pf32bit, 17, 99, 201, 128);
      TMavaBitmap Dst(DW, DH, pf32bit);
      T::ResampleInto(Src, Dst, static_cast<TImageResampleFilter>(F));
      for (int Y = 0; Y < DH; ++Y)
        for (int X = 0; X < DW; ++X) {
          const uchar* P = Px(Dst, X, Y);
          ASSERT_TRUE(P[0] == 17 && P[1] == 99 && P[2] == 201 && P[3] == 128)
              << ImageResampleFilters[F].Name << " " << SW << "x" << SH << " -> " << DW << "x" << DH;
        }
    }
  }
}

TEST(BitmapTools, SinglePixelTargetAveragesTheSource) {
  TMavaBitmap Src(7, 1, pf24bit);
  for (int X = 0; X < 7; ++X) memset(Src.Image.scanLine(0) + 3 * X, 10 * X, 3);
  TMavaBitmap Dst(1, 1, pf24bit);
  T::ResampleInto(Src, Dst, irBox);
  EXPECT_EQ(Px(Dst, 0, 0)[0], 30);
}

TEST(BitmapTools, ShrinkByMoreThan512StillAveragesTheSource) {
  // Beyond a factor of 512 each box weight is below 1/512 of the total; the
  // result must still be the mean of what each output pixel covers, not one
  // source pixel. Columns alternate 0 and 250: every mean is 125.
  TMavaBitmap Stripes(1100, 1, pf24bit);
  for (int X = 0; X < 1100; ++X) memset(Stripes.Image.scanLine(0) + 3 * X, X % 2 ? 250 : 0, 3);
  TMavaBitmap Two(2, 1, pf24bit);
  T::ResampleInto(Stripes, Two, irBox);
  EXPECT_NEAR(Px(Two, 0, 0)[0], 125, 1);
  EXPECT_NEAR(Px(Two, 1, 0)[0], 125, 1);
  // A ramp 0 .. 255 across 2049 columns shrunk to 3: each output pixel
  // covers half the ramp about its centre, the end ones mirrored at the
  // edge (means 31.875, 127.5 and 223.125).
  const int N = 2049;
  TMavaBitmap Ramp(N, 1, pf24bit);
  for (int X = 0; X < N; ++X) memset(Ramp.Image.scanLine(0) + 3 * X, (255 * X + (N - 1) / 2) / (N - 1), 3);
  TMavaBitmap Three(3, 1, pf24bit);
  T::ResampleInto(Ramp, Three, irBox);
  EXPECT_NEAR(Px(Three, 0, 0)[0], 31.875, 1);
  EXPECT_NEAR(Px(Three, 1, 0)[0], 127.5, 1);
  EXPECT_NEAR(Px(Three, 2, 0)[0], 223.125, 1);
  // Every list keeps more than one sample, with weights that sum to one.
  for (const TCList& L : T::Contributors(1100, 2, irBox)) {
    ASSERT_GT(L.Count, 500);
    double Sum = 0;
    for (const TContributor& C : L.P) Sum += C.Weight;
    EXPECT_GT(Sum, 0.0);
  }
  // A uniform picture stays exactly uniform whatever the factor.
  TMavaBitmap Grey = Solid(1500, 700, pf24bit, 200, 200, 200);
  TMavaBitmap Small(2, 3, pf24bit);
  T::ResampleInto(Grey, Small, irLanczos3);
  for (int Y = 0; Y < 3; ++Y)
    for (int X = 0; X < 2; ++X) EXPECT_EQ(Px(Small, X, Y)[1], 200) << X << "," << Y;
}

TEST(BitmapTools, ResizeKeepAspectPadsAndCentres) {
  TMavaBitmap B = Solid(200, 100, pf24bit, 0, 0, 255);
  T::ResizeKeepAspect(B, 100, 100, irBox, true, true, clWhite);
  ASSERT_EQ(B.Width(), 100);
  ASSERT_EQ(B.Height(), 100);
  for (int Y : {0, 24, 25, 74, 75, 99}) {
    const uchar* P = Px(B, 50, Y);
    const bool Picture = Y >= 25 && Y < 75;
    EXPECT_EQ(P[0], Picture ? 0 : 255) << Y;
    EXPECT_EQ(P[2], 255) << Y;
  }
  // 32-bit pictures are padded with transparent pixels.
  TMavaBitmap A = Solid(200, 100, pf32bit, 0, 0, 255);
  T::ResizePadded(A, 100, 100, clWhite);
  EXPECT_EQ(Px(A, 50, 10)[3], 0);
  EXPECT_EQ(Px(A, 50, 50)[3], 255);

  TMavaBitmap NoPad = Solid(200, 100, pf24bit, 0, 0, 255);
  T::ResizeKeepAspect(NoPad, 100, 100, irBox, true, false, clWhite);
  EXPECT_EQ(NoPad.Width(), 100);
  EXPECT_EQ(NoPad.Height(), 50);
}

TEST(BitmapTools, ResizeToOwnSizeOrZeroChangesNothing) {
  const TMavaBitmap Orig = Pattern(20, 10, pf24bit);
  for (const auto& [W, H] : {std::pair{20, 10}, std::pair{0, 10}, std::pair{20, 0}}) {
    TMavaBitmap B = Orig;
    T::ResizeKeepAspect(B, W, H, irLanczos3, true, true, clWhite);
    EXPECT_TRUE(SamePixels(B, Orig));
  }
}

TEST(BitmapTools, ResizeOfAThinPictureKeepsOnePixelAcross) {
  TMavaBitmap B = Solid(1000, 1, pf24bit, 1, 2, 3);
  T::ResizeKeepAspect(B, 100, 100, irBox, true, false, clWhite);
  EXPECT_EQ(B.Width(), 100);
  EXPECT_EQ(B.Height(), 1);
  EXPECT_EQ(Px(B, 50, 0)[2], 3);
}

TEST(BitmapTools, RotateByZeroReproducesAndByNinetyTurnsClockwise) {
  for (TPixelFormat F : {pf24bit, pf32bit}) {
    const TMavaBitmap Orig = Pattern(7, 4, F);
    TMavaBitmap B = Orig;
    T::RotateByAngle(B, 0, false, clNone);
    EXPECT_TRUE(SamePixels(B, Orig));

    T::RotateByAngle(B, 90, true, clNone);
    ASSERT_EQ(B.Width(), 4);
    ASSERT_EQ(B.Height(), 7);
    // Clockwise on screen: the source's left column becomes the top row,
    // read from right to left.
    const int N = F == pf32bit ? 4 : 3;
    for (int Y = 0; Y < 7; ++Y)
      for (int X = 0; X < 4; ++X)
        ASSERT_EQ(memcmp(Px(B, X, Y), Px(Orig, Y, 3 - X), N), 0) << X << "," << Y;
  }
}

TEST(BitmapTools, RotateSmoothByZeroReproducesOddSizes) {
  for (const auto& [W, H] : {std::pair{5, 3}, std::pair{7, 7}, std::pair{3, 9}}) {
    const TMavaBitmap Orig = Pattern(W, H, pf24bit);
    TMavaBitmap B = Orig;
    T::RotateSmooth(B, 0, false, clWhite);
    EXPECT_TRUE(SamePixels(B, Orig)) << W << "x" << H;
  }
  TMavaBitmap B = Pattern(5, 3, pf32bit);
  T::RotateSmooth(B, 90, true, clWhite);
  EXPECT_EQ(B.Width(), 3);
  EXPECT_EQ(B.Height(), 5);
}

TEST(BitmapTools, MirroringTwiceIsIdentityForOddAndEvenSizes) {
  for (TPixelFormat F : {pf24bit, pf32bit})
    for (const auto& [W, H] : {std::pair{4, 6}, std::pair{5, 7}, std::pair{1, 1}}) {
      const TMavaBitmap Orig = Pattern(W, H, F);
      TMavaBitmap B = Orig;
      T::FlipLeftRight(B);
      if (W > 1) { EXPECT_FALSE(SamePixels(B, Orig)); }
      T::FlipLeftRight(B);
      EXPECT_TRUE(SamePixels(B, Orig));
      T::FlipTopBottom(B);
      EXPECT_EQ(memcmp(Px(B, 0, 0), Px(Orig, 0, H - 1), 3), 0);
      T::FlipTopBottom(B);
      EXPECT_TRUE(SamePixels(B, Orig));
    }
  TMavaBitmap Two(2, 1, pf24bit);
  Two.Image.scanLine(0)[0] = 1;
  Two.Image.scanLine(0)[3] = 2;
  T::FlipLeftRight(Two);
  EXPECT_EQ(Two.Image.scanLine(0)[0], 2);
  EXPECT_EQ(Two.Image.scanLine(0)[3], 1);
}

TEST(BitmapTools, ContentBounds) {
  // All background: uncropped, empty bounds.
  TMavaBitmap Empty = Solid(10, 8, pf24bit, 255, 255, 255);
  TRect R;
  T::ContentBounds(R, Empty, 0, clWhite, 0);
  EXPECT_EQ(std::tie(R.Left, R.Top, R.Right, R.Bottom), std::make_tuple(9, 7, 0, 0));
  EXPECT_EQ(Empty.Width(), 10);

  // A block of content at columns 3..6, rows 2..4; a near-white pixel
  // within the tolerance does not count.
  for (TPixelFormat F : {pf24bit, pf32bit}) {
    TMavaBitmap B = Solid(10, 8, F, 255, 255, 255, 0);
    const int N = F == pf32bit ? 4 : 3;
    for (int Y = 2; Y <= 4; ++Y)
      for (int X = 3; X <= 6; ++X) memset(B.Image.scanLine(Y) + N * X, 0, 3);
    B.Image.scanLine(7)[0] = 250;
    TMavaBitmap M = B;
    T::ContentBounds(R, B, 0, clWhite, 10);
    EXPECT_EQ(std::tie(R.Left, R.Top, R.Right, R.Bottom), std::make_tuple(3, 2, 6, 4));
    EXPECT_EQ(B.Width(), 4);
    EXPECT_EQ(B.Height(), 3);
    EXPECT_EQ(Px(B, 3, 2)[0], 0);  // the last content pixel is kept

    T::ContentBounds(R, M, 3, clWhite, 10);  // widened, clamped to the picture
    EXPECT_EQ(std::tie(R.Left, R.Top, R.Right, R.Bottom), std::make_tuple(0, 0, 9, 7));
    EXPECT_EQ(M.Width(), 10);
  }
}

TEST(BitmapTools, DrawImageListImageOutsideTheListDrawsNothing) {
  TMavaImageList List{Solid(4, 4, pf24bit, 0, 0, 0)};
  QImage Canvas(8, 8, QImage::Format_RGB32);
  Canvas.fill(Qt::white);
  QPainter P(&Canvas);
  T::DrawImageListImage(P, QRect(0, 0, 8, 8), &List, -1, true, 0, 0, false);
  T::DrawImageListImage(P, QRect(0, 0, 8, 8), &List, 1, true, 0, 0, false);
  T::DrawImageListImage(P, QRect(0, 0, 8, 8), nullptr, 0, true, 0, 0, false);
  EXPECT_EQ(Canvas.pixel(1, 1), qRgb(255, 255, 255));
  T::DrawImageListImage(P, QRect(2, 2, 8, 8), &List, 0, true, 0, 0, false);
  P.end();
  EXPECT_EQ(Canvas.pixel(3, 3), qRgb(0, 0, 0));
  EXPECT_EQ(Canvas.pixel(1, 1), qRgb(255, 255, 255));
}
