// Ribbon drawing and image tools, checked pixel by pixel on small pictures.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/TextMeasurer.h"
#include "ui/GUITools.h"
#include "ui/RibbonImageList.h"

namespace {
QImage Blank24(int W, int H, TGraphicsColor C = clBlack) {
  QImage p(W, H, QImage::Format_BGR888);
  p.fill(QColor(GetRValue(C), GetGValue(C), GetBValue(C)));
  return p;
}
TGraphicsColor At(const QImage& P, int X, int Y) {
  const QColor c = P.pixelColor(X, Y);
  return MakeColor(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                   static_cast<std::uint8_t>(c.blue()));
}
int CountNot(const QImage& P, TGraphicsColor C) {
  int n = 0;
  for (int y = 0; y < P.height(); ++y)
    for (int x = 0; x < P.width(); ++x) n += At(P, x, y) != C;
  return n;
}
}  // namespace

TEST(ribbon_style_Drawing, LinesCornersAndTheBitDepthRule) {
  QImage p = Blank24(8, 8);
  TGUITools::DrawSmoothCorner(p, {3, 4}, 1, TCornerPosition::cpTopLeft, clRed);
  EXPECT_EQ(CountNot(p, clBlack), 1);
  EXPECT_EQ(At(p, 3, 4), clRed);  // coverage 1 at distance 0

  p = Blank24(8, 8);
  TGUITools::DrawHLine(p, 5, 2, 3, clWhite);  // reversed: 2..5, end included
  EXPECT_EQ(CountNot(p, clBlack), 4);
  EXPECT_EQ(At(p, 2, 3), clWhite);
  EXPECT_EQ(At(p, 5, 3), clWhite);
  TGUITools::DrawHLine(p, 20, 30, 3, clWhite);  // wholly outside
  TGUITools::DrawVLine(p, 1, -5, 100, clWhite, T2DIntRect(0, 2, 7, 4));  // clipped to rows 2..4
  EXPECT_EQ(CountNot(p, clBlack), 7);

  // Anti-aliased corner of radius 3: the arc pixels at distance 2 are full,
  // the centre pixel (distance 0) and the far corner are not touched.
  p = Blank24(3, 3);
  TGUITools::DrawSmoothCorner(p, {0, 0}, 3, TCornerPosition::cpTopLeft, clWhite);
  EXPECT_EQ(At(p, 0, 2), clWhite);
  EXPECT_EQ(At(p, 2, 0), clWhite);
  EXPECT_EQ(At(p, 2, 2), clBlack);
  // (0,0) is at 2.83 from the centre: coverage 1 - 0.828 = 0.172 -> 43.75 -> 44.
  EXPECT_EQ(At(p, 0, 0), MakeColor(44, 44, 44));

  QImage argb(4, 4, QImage::Format_ARGB32);
  try {
    TGUITools::DrawHLine(argb, 0, 3, 0, clRed);
    FAIL() << "a 32-bit picture was drawn on";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "TGUITools: Bitmap must be 24-bit!");
  }
  EXPECT_THROW(TButtonTools::DrawRoundFrame(argb, {0, 0, 3, 3}, 0, 0, 0, 0, 0, TBackgroundKind::BkSolid, false, false,
                                            false, false, 1, {0, 0, 3, 3}),
               std::runtime_error);
  // Empty pictures draw nothing and do not fail.
  QImage empty(0, 0, QImage::Format_BGR888);
  TGUITools::DrawSmoothCorner(empty, {0, 0}, 3, TCornerPosition::cpTopLeft, clWhite);
  TGUITools::DrawGradient(empty, {0, 0, 5, 5}, clWhite, clBlack, TBackgroundKind::BkConcave);
}

TEST(ribbon_style_Drawing, GradientsPerRow) {
  // Concave on 3 rows: h div 4 = 0, so the whole height runs from the "to"
  // colour back toward the "from" colour.
  QImage p = Blank24(2, 3);
  const TGraphicsColor from = RGBHex(0x00C000), to = RGBHex(0x000000);
  TGUITools::DrawGradient(p, {0, 0, 1, 2}, from, to, TBackgroundKind::BkConcave);
  EXPECT_EQ(At(p, 0, 0), to);
  EXPECT_EQ(At(p, 1, 1), RGBHex(0x004000));
  EXPECT_EQ(At(p, 0, 2), RGBHex(0x008000));

  // Concave on 8 rows: two rows from "from" toward its 20 % brighter colour.
  p = Blank24(1, 8);
  TGUITools::DrawGradient(p, {0, 0, 0, 7}, from, to, TBackgroundKind::BkConcave);
  EXPECT_EQ(At(p, 0, 0), from);
  EXPECT_EQ(At(p, 0, 1), TColorTools::Interpolate(from, TColorTools::Brighten(from, 20), 0.5));
  EXPECT_EQ(At(p, 0, 2), to);

  p = Blank24(4, 1);
  TGUITools::DrawGradient(p, {0, 0, 3, 0}, RGBHex(0x000000), RGBHex(0x0000FF), TBackgroundKind::BkHorizontalGradient);
  EXPECT_EQ(At(p, 0, 0), RGBHex(0x000000));
  EXPECT_EQ(At(p, 2, 0), RGBHex(0x000080));  // 255 / 2 = 127.5 -> 128

  // Rounded rectangle: corners left out, unrounded corner kept, no blending.
  p = Blank24(10, 10);
  TGUITools::DrawRoundRect(p, {0, 0, 9, 9}, 3, clWhite, clWhite, TBackgroundKind::BkSolid, true, false, true, true);
  EXPECT_EQ(At(p, 0, 0), clBlack);
  EXPECT_EQ(At(p, 9, 0), clWhite);
  EXPECT_EQ(At(p, 9, 9), clBlack);
  EXPECT_EQ(At(p, 5, 5), clWhite);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_TRUE(At(p, x, y) == clWhite || At(p, x, y) == clBlack);
  // Too large a radius draws nothing.
  p = Blank24(10, 10);
  TGUITools::DrawRoundRect(p, {0, 0, 9, 9}, 6, clWhite, clWhite, TBackgroundKind::BkSolid, true, true, true, true);
  EXPECT_EQ(CountNot(p, clBlack), 0);
}

TEST(ribbon_style_Drawing, CheckerboardCheckboxAndElementFrame) {
  // Narrower than a cell: rows 0..3 even (no cell), rows 4..7 odd (a partial
  // cell from the left).
  QImage p = Blank24(3, 8);
  TGUITools::DrawCheckerboard(p, {0, 0, 3, 8}, 4, 0);
  const TGraphicsColor silver = RGBHex(0xC0C0C0);
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(At(p, x, 0), clWhite);
    EXPECT_EQ(At(p, x, 3), clWhite);
    EXPECT_EQ(At(p, x, 4), silver);
    EXPECT_EQ(At(p, x, 7), silver);
  }
  // An inset larger than half the picture leaves nothing to fill.
  p = Blank24(4, 4);
  TGUITools::DrawCheckerboard(p, {0, 0, 4, 4}, 2, 3);
  EXPECT_EQ(CountNot(p, clBlack), 0);

  TFixedTextMeasurer measurer;
  const TGraphicsColor fill = RGBHex(0x202020), frame = RGBHex(0x808080), mark = RGBHex(0x00FF00);
  QImage box2 = Blank24(16, 16), box0 = Blank24(16, 16), box1 = Blank24(16, 16);
  const T2DIntRect clip(0, 0, 15, 15);
  TGUITools::DrawCheckbox(box2, 1, 1, 2, 0, clip, 0, fill, frame, mark, 13, measurer);
  TGUITools::DrawCheckbox(box0, 1, 1, 0, 0, clip, 0, fill, frame, mark, 13, measurer);
  TGUITools::DrawCheckbox(box1, 1, 1, 1, 0, clip, 0, fill, frame, mark, 13, measurer);
  EXPECT_EQ(box2, box0);  // mixed draws the box without a mark
  EXPECT_EQ(At(box2, 1, 1), frame);
  EXPECT_EQ(At(box2, 6, 6), fill);
  EXPECT_NE(box1, box0);
  EXPECT_EQ(At(box1, 7, 7), mark);
  QImage other = Blank24(16, 16);
  TGUITools::DrawCheckbox(other, 1, 1, 1, 7, clip, 0, fill, frame, mark, 13, measurer);
  EXPECT_EQ(CountNot(other, clBlack), 0);  // unknown kind draws nothing

  // A 10 x 8 element, nothing joined, radius 2: frame on the outer lines,
  // inner light line inside it, body in the middle.
  QImage e = Blank24(10, 8);
  const TGraphicsColor light = RGBHex(0xEEEEEE), dark = RGBHex(0x444444), body = RGBHex(0x3366CC);
  TButtonTools::DrawRoundFrame(e, {0, 0, 9, 7}, frame, light, dark, body, body, TBackgroundKind::BkSolid, false, false,
                               false, false, 2, {0, 0, 9, 7});
  EXPECT_EQ(At(e, 4, 0), frame);
  EXPECT_EQ(At(e, 0, 4), frame);
  EXPECT_EQ(At(e, 4, 1), light);
  EXPECT_EQ(At(e, 4, 6), light);
  EXPECT_EQ(At(e, 4, 4), body);
  // Joined on the right: the right edge is body, the inner right line dark.
  e = Blank24(10, 8);
  TButtonTools::DrawRoundFrame(e, {0, 0, 9, 7}, frame, light, dark, body, body, TBackgroundKind::BkSolid, false, true,
                               false, false, 2, {0, 0, 9, 7});
  EXPECT_EQ(At(e, 9, 4), dark);
  // Smaller than 6 x 6 draws nothing.
  e = Blank24(10, 8);
  TButtonTools::DrawRoundFrame(e, {0, 0, 4, 4}, frame, light, dark, body, body, TBackgroundKind::BkSolid, false, false,
                               false, false, 1, {0, 0, 9, 7});
  EXPECT_EQ(CountNot(e, clBlack), 0);
}

TEST(ribbon_style_Drawing, FittingTextSteps) {
  // Fixed advance: width = characters x height / 2. A 20 x 20 box and two
  // characters grow until the height reaches 20, then one step back only when
  // the extent is over 21.
  TFixedTextMeasurer m;
  QImage p = Blank24(20, 20);
  EXPECT_EQ(TGUITools::DrawFittingText(p, u"ab", {0, 0, 20, 20}, clWhite, false, TTextFont{}, m), 20);
  // Three characters: 3 x 20 / 2 = 30 > 21, so one step smaller (19 gives 27);
  // one size smaller takes one more step.
  EXPECT_EQ(TGUITools::DrawFittingText(p, u"abc", {0, 0, 20, 20}, clWhite, false, TTextFont{}, m), 19);
  EXPECT_EQ(TGUITools::DrawFittingText(p, u"abc", {0, 0, 20, 20}, clWhite, true, TTextFont{}, m), 18);
  // Empty box, empty text: nothing hangs.
  EXPECT_EQ(TGUITools::DrawFittingText(p, u"abc", {5, 5, 5, 5}, clWhite, false, TTextFont{"x", 7}, m), 7);
  TGUITools::DrawFittingText(p, u"", {0, 0, 20, 20}, clWhite, false, TTextFont{}, m);
}

TEST(ribbon_style_Images, SharpenChoiceScaleFilterGrey) {
  struct Case {
    int IW, IH, TW, TH, Want;
  };
  const Case cases[] = {{32, 32, 16, 16, 1}, {32, 32, 10, 10, 3}, {48, 48, 20, 20, 2},
                        {32, 32, 31, 31, 1}, {32, 32, 32, 32, 0}, {32, 32, 0, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(TGUITools::ChooseSharpenFilter(c.IW, c.IH, c.TW, c.TH), c.Want) << c.IW << "->" << c.TW;

  TRibbonBitmap wide(64, 32);
  TGUITools::ScaleBitmap(wide, 16, 24, 0);
  EXPECT_EQ(wide.Image.size(), QSize(16, 8));

  // 64 x 64 to 32 x 32: each byte the average of its 2 x 2 block, rounded down.
  TRibbonBitmap b(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) b.Image.setPixel(x, y, qRgba(x * 3, y * 2 + 1, (x + y) % 256, (x * y) % 256));
  const QImage src = b.Image;
  TGUITools::ScaleBitmap(b, 32, 32, 0);
  ASSERT_EQ(b.Image.size(), QSize(32, 32));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const QRgb q[4] = {src.pixel(2 * x, 2 * y), src.pixel(2 * x + 1, 2 * y), src.pixel(2 * x, 2 * y + 1),
                         src.pixel(2 * x + 1, 2 * y + 1)};
      const QRgb got = b.Image.pixel(x, y);
      EXPECT_EQ(qRed(got), (qRed(q[0]) + qRed(q[1]) + qRed(q[2]) + qRed(q[3])) / 4);
      EXPECT_EQ(qAlpha(got), (qAlpha(q[0]) + qAlpha(q[1]) + qAlpha(q[2]) + qAlpha(q[3])) / 4);
    }
  TRibbonBitmap none(8, 8);
  TGUITools::ScaleBitmap(none, 0, 5, 0);
  EXPECT_TRUE(none.Image.isNull());
  TRibbonBitmap nothing;
  TGUITools::ScaleBitmap(nothing, 5, 5, 1);  // no size: unchanged, no division by zero

  // One pixel, filter 4: every neighbour is outside, so channels x 5.
  TRibbonBitmap one(1, 1);
  one.Image.setPixel(0, 0, qRgba(10, 60, 40, 30));
  TGUITools::FilterBitmap(one, 4, false);
  EXPECT_EQ(one.Image.pixel(0, 0), qRgba(50, 255, 200, 30));
  one.Image.setPixel(0, 0, qRgba(10, 60, 40, 30));
  TGUITools::FilterBitmap(one, 4, true);
  EXPECT_EQ(qAlpha(one.Image.pixel(0, 0)), 150);
  // Filter 1 divides by 37: 50 x 37 / 37 on a lone pixel.
  one.Image.setPixel(0, 0, qRgba(37, 0, 0, 255));
  TGUITools::FilterBitmap(one, 1, false);
  EXPECT_EQ(qRed(one.Image.pixel(0, 0)), 50);

  TRibbonBitmap grey(1, 1);
  grey.Image.setPixel(0, 0, qRgba(255, 255, 255, 255));
  TGUITools::GrayOutBitmap(grey);
  EXPECT_EQ(grey.Image.pixel(0, 0), qRgba(254, 254, 254, 127));

  EXPECT_TRUE(TGUITools::HasEmptyAlpha(TRibbonBitmap(3, 3).Image));
  EXPECT_FALSE(TGUITools::HasEmptyAlpha(grey.Image));
  EXPECT_FALSE(TGUITools::HasEmptyAlpha(Blank24(3, 3)));
}

TEST(ribbon_style_Drawing, DropDownArrowIsSymmetricAndPointsDown) {
  QImage p = Blank24(9, 9);
  TGUITools::DrawDropDownArrow(p, 4, 4, 7, clWhite);
  // Rows of 7, 5, 3 and 1 pixels, each centred on column 4.
  int previous = 99;
  for (int y = 0; y < 9; ++y) {
    int n = 0, sumX = 0;
    for (int x = 0; x < 9; ++x)
      if (At(p, x, y) == clWhite) {
        ++n;
        sumX += x;
      }
    if (n == 0) continue;
    EXPECT_EQ(sumX, 4 * n) << y;
    EXPECT_EQ(n, previous == 99 ? 7 : previous - 2) << y;
    previous = n;
  }
  EXPECT_EQ(previous, 1);
  TGUITools::DrawDropDownArrow(p, -50, -50, 7, clWhite);  // outside: nothing, no fault
}

TEST(ribbon_style_Drawing, FrameRegionAndGlyph) {
  // Frame of radius 2 on 8 x 6: straight parts from left + 2 to right - 2,
  // corners blended, the inside untouched; a radius over half the height
  // draws nothing.
  QImage p = Blank24(8, 6);
  TGUITools::DrawSmoothFrame(p, {0, 0, 7, 5}, 2, clWhite, {0, 0, 7, 5});
  for (int x = 2; x <= 5; ++x) {
    EXPECT_EQ(At(p, x, 0), clWhite);
    EXPECT_EQ(At(p, x, 5), clWhite);
  }
  EXPECT_EQ(At(p, 0, 2), clWhite);
  EXPECT_EQ(At(p, 7, 3), clWhite);
  EXPECT_EQ(At(p, 3, 3), clBlack);
  EXPECT_EQ(At(p, 1, 1), clBlack);  // the top-left arc's centre: coverage 1 - |1 - 0| = 0
  EXPECT_EQ(At(p, 0, 1), clWhite);  // distance 1: full coverage
  p = Blank24(8, 6);
  TGUITools::DrawSmoothFrame(p, {0, 0, 7, 5}, 4, clWhite, {0, 0, 7, 5});
  EXPECT_EQ(CountNot(p, clBlack), 0);

  // A region fill touches exactly the mask's pixels.
  p = Blank24(4, 4);
  QImage mask(4, 4, QImage::Format_Grayscale8);
  mask.fill(0);
  mask.setPixel(1, 2, 0xFFFFFFFF);
  mask.setPixel(3, 0, 0xFFFFFFFF);
  TGUITools::DrawRegion(p, mask, {0, 0, 3, 3}, clRed, clRed, TBackgroundKind::BkSolid);
  EXPECT_EQ(CountNot(p, clBlack), 2);
  EXPECT_EQ(At(p, 1, 2), clRed);

  // A disabled white glyph at its own size: grey 254 at half alpha over black.
  QImage glyph(2, 2, QImage::Format_ARGB32);
  glyph.fill(qRgba(255, 255, 255, 255));
  p = Blank24(4, 4);
  TGUITools::DrawBitmap(p, glyph, {1, 1}, 2, false, true);
  EXPECT_EQ(At(p, 0, 0), clBlack);
  EXPECT_EQ(At(p, 1, 1), MakeColor(127, 127, 127));  // 254 x 127 / 255 = 126.502 -> 127
  EXPECT_EQ(At(p, 2, 2), MakeColor(127, 127, 127));
}

TEST(ribbon_style_Drawing, TextStaysInsideItsRectangle) {
  TFixedTextMeasurer m;
  QImage p = Blank24(10, 10);
  // "abcd" at height 4 is 8 x 4 from (1, 1); the rectangle keeps columns 0..4.
  TGUITools::DrawText(p, 1, 1, u"abcd", clWhite, {0, 0, 4, 9}, TTextFont{"default", 4}, m);
  EXPECT_EQ(CountNot(p, clBlack), 4 * 4);
  EXPECT_EQ(At(p, 4, 4), clWhite);
  EXPECT_EQ(At(p, 5, 1), clBlack);
  TGUITools::DrawTextAt(p, 1, 1, u"abcd", clWhite, TTextFont{"default", 4}, m);
  EXPECT_EQ(CountNot(p, clBlack), 8 * 4);
  TGUITools::DrawText(p, 1, 1, u"abcd", clRed, {20, 20, 30, 30}, TTextFont{"default", 4}, m);  // outside
  EXPECT_EQ(CountNot(p, clWhite), 100 - 32);
}

// Images of a list: the plain drawing at the list's size, the sized one
// inside its clip, greyed and half transparent when disabled, sharpened
// only when asked, and nothing for a missing list or index.
TEST(ribbon_style_Images, ImageListImagesDrawnPlainSizedAndFiltered) {
  TRibbonImageList list(4, 4);
  QImage red(4, 4, QImage::Format_ARGB32);
  red.fill(qRgba(255, 0, 0, 255));
  list.Add(red);
  QImage checker(4, 4, QImage::Format_ARGB32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) checker.setPixel(x, y, (x / 2 + y / 2) % 2 ? qRgba(200, 200, 200, 255) : qRgba(40, 40, 40, 255));
  list.Add(checker);
  auto white = [] {
    QImage c(8, 8, QImage::Format_BGR888);
    c.fill(Qt::white);
    return c;
  };
  const T2DIntRect all{0, 0, 7, 7};

  QImage c = white();
  TGUITools::DrawImagePlain(c, &list, 0, {2, 2}, true);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool in = x >= 2 && x <= 5 && y >= 2 && y <= 5;
      EXPECT_EQ(c.pixelColor(x, y), in ? QColor(255, 0, 0) : QColor(Qt::white)) << x << "," << y;
    }
  // Disabled: grey (54 x 255) >> 8 = 53 at half alpha over white.
  c = white();
  TGUITools::DrawImagePlain(c, &list, 0, {0, 0}, false);
  const QColor g = c.pixelColor(1, 1);
  EXPECT_EQ(g.red(), g.green());
  EXPECT_EQ(g.green(), g.blue());
  EXPECT_NEAR(g.red(), 53 * 127 / 255.0 + 255 * 128 / 255.0, 1.0);

  // Sized to 2 x 2 at (0, 0) with the clip holding only column 0.
  c = white();
  TGUITools::DrawImage(c, &list, 0, {0, 0}, {0, 0, 0, 7}, 2, true, false);
  EXPECT_EQ(c.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(c.pixelColor(0, 1), QColor(255, 0, 0));
  EXPECT_EQ(c.pixelColor(1, 0), QColor(Qt::white));
  EXPECT_EQ(c.pixelColor(0, 2), QColor(Qt::white));

  // A checkerboard of 2 x 2 cells shrunk to 3 x 3: the sharpened drawing
  // differs from the plain one (the filter ChooseSharpenFilter picks), and
  // equals the filtered drawing with that filter.
  ASSERT_NE(TGUITools::ChooseSharpenFilter(4, 4, 3, 3), 0);
  QImage plain = white(), sharp = white(), filtered = white();
  TGUITools::DrawImage(plain, &list, 1, {1, 1}, all, 3, true, false);
  TGUITools::DrawImage(sharp, &list, 1, {1, 1}, all, 3, true, true);
  TGUITools::DrawImageFiltered(filtered, &list, 1, {1, 1}, all, 3, true, TGUITools::ChooseSharpenFilter(4, 4, 3, 3));
  EXPECT_NE(plain, sharp);
  EXPECT_EQ(sharp, filtered);
  EXPECT_EQ(plain.pixelColor(4, 4), QColor(Qt::white));  // 3 x 3 from (1, 1)

  const QImage before = white();
  for (const auto& [l, i] : {std::pair<const TRibbonImageList*, int>{nullptr, 0}, {&list, -1}, {&list, 2}}) {
    c = white();
    TGUITools::DrawImage(c, l, i, {0, 0}, all, 4, true, true);
    TGUITools::DrawImagePlain(c, l, i, {0, 0}, true);
    EXPECT_EQ(c, before) << i;
  }
  c = white();
  TGUITools::DrawImage(c, &list, 0, {0, 0}, all, 0, true, true);  // a size of 0
  EXPECT_EQ(c, before);
}
