// Where a printed viewport goes on the page. The expected rectangles are
// worked out by hand from the page sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "drawing/MavaPrintLayout.h"

TEST(PrintLayout, PicturesFillTheAreaUnderTheTitleTurnedWhenThatIsLarger) {
  // 300 dpi: the title and scale lines take 30 pt = 125 pixels; the area
  // under them is 3275 (upright) or 2275 (lying) pixels high, and the
  // picture is centred in it both ways.
  const TMavaPrintPage Upright{2400, 3400, 300}, Lying{3400, 2400, 300};
  ASSERT_EQ(TMavaViewportPrintLayout::TitleHeight(Upright), 125);
  struct TCase {
    const char* What;
    TMavaPrintPage Page;
    std::int32_t W, H;
    bool Turn;
    TMavaPrintRect Picture;
  };
  const TCase Cases[] = {
      // 3000 x 2000 turned: 2000 x 3000 into 2400 x 3275, height bound, scale 3275 / 3000.
      {"wide picture, upright page", Upright, 3000, 2000, true, {108, 125, 2183, 3275}},
      // Height bound: scale 2275 / 2000, width 3412.5 > 3400, so width bound:
      // scale 3400 / 3000, height 2266.7, 4 pixels to spare above and below.
      {"wide picture, lying page", Lying, 3000, 2000, false, {0, 129, 3400, 2267}},
      // 1000 x 2500 into 2400 x 3275: height bound, scale 1.31.
      {"tall picture, upright page", Upright, 1000, 2500, false, {545, 125, 1310, 3275}},
      // Square: turning changes nothing, so it is not turned; 875 pixels
      // to spare in height, half of them above.
      {"square picture", Upright, 500, 500, false, {0, 562, 2400, 2400}},
      // A small picture is enlarged like a large one.
      {"tiny picture", Lying, 3, 2, false, {0, 129, 3400, 2267}},
  };
  for (const TCase& C : Cases) {
    const TMavaPrintPlacement P = TMavaViewportPrintLayout::Place(C.Page, C.W, C.H);
    ASSERT_TRUE(P.Valid) << C.What;
    EXPECT_EQ(P.Turn, C.Turn) << C.What;
    EXPECT_EQ(P.Picture, C.Picture) << C.What;
    EXPECT_EQ(P.Title, (TMavaPrintRect{0, 0, C.Page.Width, 50})) << C.What;
    EXPECT_EQ(P.ScaleLine, (TMavaPrintRect{0, 50, C.Page.Width, 50})) << C.What;
    // Centred: as much room above as below, to a pixel.
    const int Below = C.Page.Height - (P.Picture.Top + P.Picture.Height);
    EXPECT_LE(std::abs((P.Picture.Top - 125) - Below), 1) << C.What;
    // Never outside the printable area.
    EXPECT_LE(P.Picture.Left + P.Picture.Width, C.Page.Width) << C.What;
    EXPECT_LE(P.Picture.Top + P.Picture.Height, C.Page.Height) << C.What;
  }
  // Nothing to place: no picture, or a page too small for the title.
  EXPECT_FALSE(TMavaViewportPrintLayout::Place(Upright, 0, 100).Valid);
  EXPECT_FALSE(TMavaViewportPrintLayout::Place(Upright, 100, -1).Valid);
  EXPECT_FALSE(TMavaViewportPrintLayout::Place({2400, 120, 300}, 100, 100).Valid);
  EXPECT_FALSE(TMavaViewportPrintLayout::Place({}, 100, 100).Valid);
}

TEST(PrintLayout, RenderBoxFollowsThePrinterUpToTheDrawingSize) {
  struct TCase {
    const char* What;
    TMavaPrintPage Page;
    std::int32_t ViewW, ViewH;
    std::int32_t W, H;
  };
  const TCase Cases[] = {
      // A4 at 600 dpi (4960 x 7016 less margins): capped at 3000 x 2000, laid like the view.
      {"fine printer, wide view", {4700, 6800, 600}, 800, 500, 3000, 2000},
      {"fine printer, tall view", {4700, 6800, 600}, 300, 500, 2000, 3000},
      // 72 dpi: the area under the 30-pixel heading, as it is.
      {"coarse printer", {560, 800, 72}, 800, 500, 770, 560},
      {"no view", {4700, 6800, 600}, 0, 500, 0, 0},
      {"no page", {0, 0, 600}, 800, 500, 0, 0},
  };
  for (const TCase& C : Cases) {
    std::int32_t W = -1, H = -1;
    TMavaViewportPrintLayout::RenderBox(C.Page, C.ViewW, C.ViewH, W, H);
    EXPECT_EQ(W, C.W) << C.What;
    EXPECT_EQ(H, C.H) << C.What;
  }
}

// A 40 m hull drawn 1000 picture pixels long and printed 200 mm long is at
// 1:200; the paper length of a picture pixel is printer pixels over dots
// per inch, in inches of 25.4 mm.
TEST(PrintLayout, ScaleOfThePrintedView) {
  const double PrinterPerPicture = 200.0 / 25.4 * 300 / 1000;  // 200 mm at 300 dpi over 1000 pixels
  EXPECT_NEAR(TMavaViewportPrintLayout::ScaleRatio(40.0 / 1000, PrinterPerPicture, 300), 200.0, 1e-9);
  EXPECT_EQ(TMavaViewportPrintLayout::ScaleText(200.0), "1:200");
  EXPECT_EQ(TMavaViewportPrintLayout::ScaleText(183.49), "1:183");
  EXPECT_EQ(TMavaViewportPrintLayout::ScaleText(1.0), "1:1");
  EXPECT_EQ(TMavaViewportPrintLayout::ScaleText(0.2), "5:1");  // a detail enlarged
  // No scale (a perspective view, nothing printed): no text.
  EXPECT_EQ(TMavaViewportPrintLayout::ScaleRatio(0.0, PrinterPerPicture, 300), 0.0);
  EXPECT_EQ(TMavaViewportPrintLayout::ScaleRatio(0.04, 0.0, 300), 0.0);
  EXPECT_EQ(TMavaViewportPrintLayout::ScaleRatio(0.04, PrinterPerPicture, 0), 0.0);
  for (double Bad : {0.0, -3.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
    EXPECT_EQ(TMavaViewportPrintLayout::ScaleText(Bad), "") << Bad;
}
