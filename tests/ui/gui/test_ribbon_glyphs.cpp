// The ribbon's SVG glyphs rendered at 16 and 32 device pixels.
#include <gtest/gtest.h>

#include "ui/gui/RibbonGlyphs.h"

// A name with no glyph still takes a slot in the list, filled with a blank image, so the indices
// of the names after it keep matching the order asked for; IndexOf gives -1 for a name that was
// not asked for.
TEST(ribbon_Glyphs, RenderedAtTheAskedSizeAndMissingNamesKeepTheirPlace) {
  EXPECT_TRUE(TRibbonGlyphs::Available().contains("save"));
  for (const int size : {16, 32}) {
    TRibbonGlyphs g({"open", "no-such-glyph", "save"}, size);
    ASSERT_EQ(g.Images().Count(), 3);
    EXPECT_EQ(g.IndexOf("save"), 2);
    EXPECT_EQ(g.IndexOf("gone"), -1);
    auto opaque = [&](int i) {
      int n = 0;
      const QImage& p = g.Images().Image(i);
      EXPECT_EQ(p.width(), size);
      for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) n += qAlpha(p.pixel(x, y)) > 0;
      return n;
    };
    // The floor grows with the size: 85 of 256 pixels at 16, and 341 of 1024 at 32.
    EXPECT_GT(opaque(0), size * size / 3);
    EXPECT_EQ(opaque(1), 0);
    // The list survives its stored form.
    TRibbonImageList back;
    back.LoadFromBytes(g.Images().SaveToBytes());
    EXPECT_EQ(back.Image(2), g.Images().Image(2));
  }
}
