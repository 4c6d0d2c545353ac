// Where a printed viewport goes on the page. The expected rectangles are
// worked out by hand from the page sizes.
#include <gtest/gtest.h>

#include "drawing/MavaPrintLayout.h"

TEST(PrintLayout, PicturesFillTheAreaUnderTheTitleTurnedWhenThatIsLarger) {
  // 300 dpi: the title line takes 18 pt = 75 pixels.
  const TMavaPrintPage Upright{2400, 3400, 300}, Lying{3400, 2400, 300};
  ASSERT_EQ(TMavaViewportPrintLayout::TitleHeight(Upright), 75);
  struct TCase {
    const char* What;
    TMavaPrintPage Page;
    std::int32_t W, H;
    bool Turn;
    TMavaPrintRect Picture;
  };
  const TCase Cases[] = {
      // 3000 x 2000 turned: 2000 x 3000 into 2400 x 3325, height bound, scale 3325 / 3000.
      {"wide picture, upright page", Upright, 3000, 2000, true, {91, 75, 2217, 3325}},
      // Width bound: scale 3400 / 3000, height 2266.7.
      {"wide picture, lying page", Lying, 3000, 2000, false, {0, 75, 3400, 2267}},
      // 1000 x 2500 into 2400 x 3325: height bound, scale 1.33.
      {"tall picture, upright page", Upright, 1000, 2500, false, {535, 75, 1330, 3325}},
      // Square: turning changes nothing, so it is not turned.
      {"square picture", Upright, 500, 500, false, {0, 75, 2400, 2400}},
      // A small picture is enlarged like a large one.
      {"tiny picture", Lying, 3, 2, false, {0, 75, 3400, 2267}},
  };
  for (const TCase& C : Cases) {
    const TMavaPrintPlacement P = TMavaViewportPrintLayout::Place(C.Page, C.W, C.H);
    ASSERT_TRUE(P.Valid) << C.What;
    EXPECT_EQ(P.Turn, C.Turn) << C.What;
    EXPECT_EQ(P.Picture, C.Picture) << C.What;
    EXPECT_EQ(P.Title, (TMavaPrintRect{0, 0, C.Page.Width, 50})) << C.What;
    // Never outside the printable area.
    EXPECT_LE(P.Picture.Left + P.Picture.Width, C.Page.Width) << C.What;
    EXPECT_LE(P.Picture.Top + P.Picture.Height, C.Page.Height) << C.What;
  }
  // Nothing to place: no picture, or a page too small for the title.
  EXPECT_FALSE(TMavaViewportPrintLayout::Place(Upright, 0, 100).Valid);
  EXPECT_FALSE(TMavaViewportPrintLayout::Place(Upright, 100, -1).Valid);
  EXPECT_FALSE(TMavaViewportPrintLayout::Place({2400, 60, 300}, 100, 100).Valid);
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
      // 72 dpi: the area under the 18-pixel title, as it is.
      {"coarse printer", {560, 800, 72}, 800, 500, 782, 560},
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
