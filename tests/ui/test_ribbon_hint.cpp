// The ribbon hint: its fields kept apart, the wrap limits and the sizes
// worked out by hand with a 12-pixel fixed-advance font (6 px a character).
#include <gtest/gtest.h>

#include <QImage>

#include "ui/RibbonHint.h"
#include "ui/RibbonImageList.h"

namespace {
const TFixedTextMeasurer HintMeasurer{50};
TTextFont HintFont() { return {"default", 12, false}; }
}  // namespace

TEST(ribbon_Hint, FieldsShowAsWrittenAndTitleAloneBecomesTheBody) {
  TRibbonHint h(HintMeasurer, HintFont());
  h.SetData({u"Save", u"Writes the model; then|closes nothing", 3, 7});
  EXPECT_EQ(h.Data().Title, u"Save");
  EXPECT_EQ(h.Data().Body, u"Writes the model; then|closes nothing");
  EXPECT_EQ(h.Data().ImageIndex, 3);
  EXPECT_EQ(h.Data().HelpContext, 7);
  h.SetData({u"Only a title", u"", -1, 0});
  EXPECT_EQ(h.Data().Title, u"");
  EXPECT_EQ(h.Data().Body, u"Only a title");
  // Empty title, no image: the body alone, 5 px in, frame 10 wide and 2 high.
  h.SetData({u"", u"Body", -1, 0});
  EXPECT_EQ(h.Measure(300), T2DIntRect(0, 0, 24 + 10, 12 + 2));
  // Title and body: bold title one point larger (13 px), 5 px gap below it.
  h.SetData({u"Title", u"Body", -1, 0});
  EXPECT_EQ(h.Measure(300), T2DIntRect(0, 0, 30 + 10, 13 + 5 + 12 + 2));
}

TEST(ribbon_Hint, SixteenPixelImageGivesTheLeastHeight) {
  TRibbonImageList images(16, 16);
  images.Add(QImage(16, 16, QImage::Format_ARGB32));
  TRibbonHint h(HintMeasurer, HintFont());
  h.SetImages(&images);
  h.SetData({u"", u"Hi", 0, 0});
  // 16 x 1.55 = 24.8 -> 25; width 12 + 8 + 16.
  EXPECT_EQ(h.Measure(300), T2DIntRect(0, 0, 12 + 8 + 16 + 10, 25 + 2));
}

TEST(ribbon_Hint, WrapLimits) {
  TRibbonHint h(HintMeasurer, HintFont());
  // A long body wraps within a quarter of a 1280-pixel screen.
  std::u16string body;
  for (int i = 0; i < 100; ++i) body += u"word ";
  h.SetData({u"", body, -1, 0});
  const T2DIntRect r = h.CalcHintRect(10000, 1280);
  EXPECT_LE(r.Right - 10, 320);
  EXPECT_EQ(r.Right - 10, 49 * 6);  // ten words a line: 5 x 10 - 1 characters
  EXPECT_EQ(r.Bottom, 10 * 12 + 2);
  // A short hint more than 2.5 times as wide as high is wrapped again at
  // 2.5 times its height: 84 x 14 -> width 35, three lines.
  h.SetData({u"", u"Open a model", -1, 0});
  EXPECT_EQ(h.CalcHintRect(10000, 1280), T2DIntRect(0, 0, 30 + 10, 36 + 2));
}

TEST(ribbon_Hint, PaintsFrameAndTextWithinItsRectangle) {
  TRibbonAppearance look;
  TRibbonHint h(HintMeasurer, HintFont());
  h.SetAppearance(&look);
  h.SetData({u"T", u"B", -1, 0});
  const T2DIntRect r = h.Measure(200);
  QImage pic(r.Right, r.Bottom, QImage::Format_BGR888);
  pic.fill(Qt::magenta);
  h.Paint(pic);
  int magenta = 0;
  for (int y = 0; y < pic.height(); ++y)
    for (int x = 0; x < pic.width(); ++x) magenta += pic.pixelColor(x, y) == QColor(Qt::magenta);
  EXPECT_EQ(magenta, 0);
}
