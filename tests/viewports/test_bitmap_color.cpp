// Colour, filter and transparency operations of the bitmap tools.
#include <gtest/gtest.h>

#include <tuple>

#include "drawing/MavaBitmapTools.h"

namespace {

using T = TMavaBitmapTools;

// One pixel per entry (bytes blue, green, red, alpha), in one row.
TMavaBitmap Row32(const std::vector<std::array<uchar, 4>>& Pixels) {
  TMavaBitmap B(static_cast<int>(Pixels.size()), 1, pf32bit);
  for (size_t I = 0; I < Pixels.size(); ++I) memcpy(B.Image.scanLine(0) + 4 * I, Pixels[I].data(), 4);
  return B;
}
TMavaBitmap Row24(const std::vector<std::array<uchar, 3>>& Pixels) {
  TMavaBitmap B(static_cast<int>(Pixels.size()), 1, pf24bit);
  for (size_t I = 0; I < Pixels.size(); ++I) memcpy(B.Image.scanLine(0) + 3 * I, Pixels[I].data(), 3);
  return B;
}
const uchar* Px(const TMavaBitmap& B, int X, int Y = 0) {
  return B.Image.constScanLine(Y) + X * (B.PixelFormat() == pf32bit ? 4 : 3);
}

}  // namespace

TEST(BitmapColor, ConvertPixelFormat) {
  const TMavaBitmap Orig = Row24({{10, 20, 30}, {200, 100, 0}});
  TMavaBitmap Same = Orig;
  T::ConvertPixelFormat(Same, pf24bit);
  T::ConvertPixelFormat(Same, pfDevice);
  EXPECT_EQ(Same.Image, Orig.Image);

  TMavaBitmap Wide = Orig;
  T::ConvertPixelFormat(Wide, pf32bit);
  ASSERT_EQ(Wide.PixelFormat(), pf32bit);
  EXPECT_EQ(Wide.Image.pixelColor(0, 0), QColor(30, 20, 10, 255));
  EXPECT_EQ(Wide.Image.pixelColor(1, 0), QColor(0, 100, 200, 255));

  // Back to 24 bits the colour channels stay as they were, alpha dropped.
  TMavaBitmap Half = Row32({{10, 20, 30, 0}, {1, 2, 3, 77}});
  T::ConvertPixelFormat(Half, pf24bit);
  ASSERT_EQ(Half.PixelFormat(), pf24bit);
  EXPECT_EQ(Half.Image.pixelColor(0, 0), QColor(30, 20, 10));
  EXPECT_EQ(Half.Image.pixelColor(1, 0), QColor(3, 2, 1));

  TMavaBitmap Nothing;
  T::ConvertPixelFormat(Nothing, pf32bit);
  EXPECT_TRUE(Nothing.Image.isNull());
}

TEST(BitmapColor, GreyNegativeAndColourFunctions) {
  TMavaBitmap B = Row32({{0, 0, 255, 200}, {255, 255, 255, 255}});
  T::GrayScale(B, true);
  EXPECT_EQ(Px(B, 0)[0], 54);
  EXPECT_EQ(Px(B, 0)[2], 54);
  EXPECT_EQ(Px(B, 0)[3], 100);
  EXPECT_EQ(Px(B, 1)[1], 255);
  T::Negative(B);
  EXPECT_EQ(Px(B, 0)[1], 201);
  EXPECT_EQ(Px(B, 0)[3], 100);
  EXPECT_EQ(T::Luminance(clRed), 54);
  EXPECT_EQ(T::GrayColor(clWhite), clWhite);
  EXPECT_EQ(T::NegativeColor(MakeColor(0, 100, 255)), MakeColor(255, 155, 0));
}

TEST(BitmapColor, FilterBordersAndClamping) {
  // One pixel: only the centre of the blur lies inside, divisor unchanged.
  TMavaBitmap One = Row24({{90, 45, 200}});
  T::ApplyFilter3x3(One, ifBlur, true);
  EXPECT_EQ(Px(One, 0)[0], 10);
  EXPECT_EQ(Px(One, 0)[1], 5);
  EXPECT_EQ(Px(One, 0)[2], 22);

  // Sharpening next to a black-to-white edge overshoots and is clamped.
  TMavaBitmap Edge(6, 3, pf24bit);
  for (int Y = 0; Y < 3; ++Y) memset(Edge.Image.scanLine(Y) + 9, 255, 9);
  T::ApplyFilter3x3(Edge, ifSharpenMore, true);
  EXPECT_EQ(Px(Edge, 2, 1)[0], 0);
  EXPECT_EQ(Px(Edge, 3, 1)[0], 255);

  // 32-bit alpha is filtered only with WithAlpha.
  TMavaBitmap A = Row32({{9, 9, 9, 90}});
  TMavaBitmap B = A;
  T::ApplyFilter3x3(A, ifBlur, true);
  T::ApplyFilter3x3(B, ifBlur, false);
  EXPECT_EQ(Px(A, 0)[3], 10);
  EXPECT_EQ(Px(B, 0)[3], 90);

  // Lighten brightens, Darken darkens.
  TMavaBitmap L = Row24({{90, 90, 90}}), D = L;
  T::ApplyFilter3x3(L, ifLighten, true);
  T::ApplyFilter3x3(D, ifDarken, true);
  EXPECT_GT(Px(L, 0)[0], 90);
  EXPECT_LT(Px(D, 0)[0], 90);
}

TEST(BitmapColor, MakeTransparentRampOn32Bit) {
  // Key black, Tolerance 30 (900), OuterTolerance 75 (5625): squared
  // distances 400, 2500 and 10000; a half-transparent pixel is left alone.
  TMavaBitmap B = Row32({{0, 0, 20, 255}, {0, 0, 50, 255}, {0, 0, 100, 255}, {0, 0, 20, 100}});
  T::MakeTransparent(B, clBlack, 30, 75, -1, 255, false, 255);
  EXPECT_EQ(std::tie(Px(B, 0)[0], Px(B, 0)[1], Px(B, 0)[2], Px(B, 0)[3]), std::make_tuple(255, 255, 255, 0));
  EXPECT_EQ(Px(B, 1)[3], 86);
  EXPECT_EQ(Px(B, 1)[2], 50);
  EXPECT_EQ(Px(B, 2)[3], 255);
  EXPECT_EQ(Px(B, 3)[3], 100);
  EXPECT_EQ(Px(B, 3)[2], 20);

  // OuterTolerance not above Tolerance: a ramp one step wide.
  TMavaBitmap S = Row32({{0, 0, 30, 255}, {0, 1, 30, 255}, {1, 1, 30, 255}});
  T::MakeTransparent(S, clBlack, 30, 10, -1, 100, false, 255);
  EXPECT_EQ(Px(S, 0)[3], 0);
  EXPECT_EQ(Px(S, 1)[3], 100);
  EXPECT_EQ(Px(S, 2)[3], 255);

  // Opacity scales, a replacement colour replaces grey pixels only.
  TMavaBitmap O = Row32({{128, 128, 128, 255}, {0, 0, 200, 255}});
  T::MakeTransparent(O, clBlack, 0, 0, clRed, 255, true, 128);
  EXPECT_EQ(std::tie(Px(O, 0)[0], Px(O, 0)[2], Px(O, 0)[3]), std::make_tuple(0, 255, 128));
  EXPECT_EQ(std::tie(Px(O, 1)[0], Px(O, 1)[2]), std::make_tuple(0, 200));
}

TEST(BitmapColor, MakeTransparentOn24BitSetsTheKeyColour) {
  TMavaBitmap B = Row24({{5, 5, 5}, {120, 120, 121}, {0, 0, 200}});
  T::MakeTransparent(B, clBlack, 10, 0, clWhite, 0, true, 0);
  EXPECT_EQ(Px(B, 0)[0], 0);
  EXPECT_EQ(Px(B, 1)[1], 255);  // grey: replaced
  EXPECT_EQ(Px(B, 2)[2], 200);  // not grey: kept
  EXPECT_TRUE(B.Transparent);
  EXPECT_EQ(B.TransparentColor, clBlack);
  EXPECT_EQ(B.TransparentMode, tmFixed);
}

TEST(BitmapColor, AlphaOperations) {
  EXPECT_FALSE(T::HasTransparentPixels(Row24({{0, 0, 0}})));
  TMavaBitmap B = Row32({{1, 2, 3, 255}, {1, 2, 3, 255}});
  EXPECT_FALSE(T::HasTransparentPixels(B));
  B.Image.scanLine(0)[7] = 254;
  EXPECT_TRUE(T::HasTransparentPixels(B));
  T::SetAlpha(B, 128, true);
  EXPECT_EQ(Px(B, 0)[3], 128);
  EXPECT_EQ(Px(B, 1)[3], 127);
  T::FillARGB(B, 7, 8, 9, 10);
  EXPECT_EQ(std::tie(Px(B, 1)[0], Px(B, 1)[1], Px(B, 1)[2], Px(B, 1)[3]), std::make_tuple(10, 9, 8, 7));
}

TEST(BitmapColor, Blend) {
  const TMavaBitmap Src = Row24({{255, 255, 255}, {0, 0, 255}, {9, 9, 9}});
  TMavaBitmap Dst = Row24({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  TMavaBitmap D0 = Dst, Half = Dst;
  T::Blend(Half, Src, 0, 0, 128, clNone);
  EXPECT_EQ(Px(Half, 0)[1], 128);
  T::Blend(Dst, Src, 0, 0, 255, clRed);  // the red source pixel is transparent
  EXPECT_EQ(Px(Dst, 0)[0], 255);
  EXPECT_EQ(Px(Dst, 1)[2], 0);
  EXPECT_EQ(Px(Dst, 2)[0], 9);
  T::Blend(D0, Src, 0, 0, 0, clNone);
  EXPECT_EQ(Px(D0, 0)[0], 0);
  // Shifted: the part beyond the destination is skipped.
  TMavaBitmap S = Row24({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  T::Blend(S, Src, 2, 0, 255, clNone);
  EXPECT_EQ(Px(S, 2)[0], 255);
  EXPECT_EQ(Px(S, 1)[0], 0);
  T::Blend(S, Src, -2, -5, 255, clNone);
  EXPECT_EQ(Px(S, 0)[0], 0);
}

TEST(BitmapColor, ConvertToIndexedDepths) {
  // White and black survive every depth and come back to 24 bits unchanged.
  for (TPixelFormat F : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit}) {
    TMavaBitmap B = Row24({{255, 255, 255}, {0, 0, 0}});
    T::ConvertPixelFormat(B, F);
    EXPECT_EQ(B.PixelFormat(), F);
    T::ConvertPixelFormat(B, pf24bit);
    ASSERT_EQ(B.PixelFormat(), pf24bit) << F;
    EXPECT_EQ(B.Image.pixelColor(0, 0), QColor(255, 255, 255)) << F;
    EXPECT_EQ(B.Image.pixelColor(1, 0), QColor(0, 0, 0)) << F;
  }
}
