// Drop-down menu entries: image cells, widths and the recent-file lines.
#include <gtest/gtest.h>

#include <QImage>

#include "ui/RibbonAppearance.h"
#include "ui/RibbonImageList.h"
#include "ui/RibbonMenuEntry.h"

namespace {
const TFixedTextMeasurer MenuMeasurer{50};
const TTextFont MenuFont{"default", 12, false};  // 6 px a character
}  // namespace

TEST(ribbon_MenuEntry, ImageCellsAndWidths) {
  TRibbonMenuEntry e;
  e.Caption = u"Open";
  e.ImageIndex = 0;
  EXPECT_EQ(RibbonMenuImageSize(e, {true, 48, 48, 3}, 96), (TRibbonMenuSize{32, 32}));
  EXPECT_EQ(RibbonMenuImageSize(e, {true, 16, 24, 3}, 96), (TRibbonMenuSize{16, 24}));
  EXPECT_EQ(RibbonMenuImageSize(e, {true, 48, 48, 3}, 192), (TRibbonMenuSize{64, 64}));
  // Without image or bitmap: 35 + ">" + caption + 2 + 24; height 12 + 4 + 2.
  TRibbonMenuEntry plain;
  plain.Caption = u"Open";
  EXPECT_EQ(MeasureRibbonMenuEntry(plain, {}, MenuFont, MenuMeasurer, 96, u"", u""),
            (TRibbonMenuSize{35 + 6 + 24 + 2 + 24, 12 + 4 + 2}));
  TRibbonMenuEntry sep;
  sep.Caption = u"-";
  EXPECT_EQ(MeasureRibbonMenuEntry(sep, {}, TTextFont{"default", 40, false}, MenuMeasurer, 96, u"", u"").Height, 10);
}

TEST(ribbon_MenuEntry, LockLineIsRedAndReplacesTheEditorLine) {
  TRibbonMenuEntry e;
  e.IsFileEntry = true;
  e.Caption = u"<b>hull</b>.fbm";
  e.Folder = u"/ships";
  e.VersionText = u"Version 5";
  e.DateText = u"Today 10:12";
  e.EditedBy = u"<i>ann</i>";
  e.Locked = true;
  e.LockedBy = u"bob";
  auto lines = RibbonFileMenuDetailLines(e, u"Locked by %s", u"By %s");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3].Text, u"Locked by bob");
  EXPECT_EQ(lines[3].Color, RGBHex(0xFF0000));
  e.Locked = false;
  lines = RibbonFileMenuDetailLines(e, u"Locked by %s", u"By %s");
  EXPECT_EQ(lines[3].Text, u"By <i>ann</i>");  // names stay plain text
  EXPECT_EQ(lines[3].Color, clDefault);
  // The widest detail line at 75 % (9 px -> 4 px a character) plus 20 can set the width.
  e.Folder = std::u16string(40, u'x');
  const TRibbonMenuSize s = MeasureRibbonMenuEntry(e, {}, MenuFont, MenuMeasurer, 96, u"Locked by %s", u"By %s");
  EXPECT_EQ(s.Width, 35 + 40 * 4 + 20 + 24);
}

namespace {
struct TMenuPaintFixture {
  TRibbonAppearance Look;
  TRibbonImageList Images{16, 16};
  TRibbonMenuPaint Paint;
  TMenuPaintFixture() {
    Look.Reset(TRibbonStyle::rsOffice2019Gray);
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(qRgba(255, 0, 0, 255));
    Images.Add(red);
    Paint.Appearance = &Look;
    Paint.Font = MenuFont;
    Paint.Measurer = &MenuMeasurer;
  }
  static QImage Canvas(int W, int H) {
    QImage p(W, H, QImage::Format_BGR888);
    p.fill(Qt::black);
    return p;
  }
};
QColor MenuColor(TGraphicsColor C) { return ToQColor(C); }
}  // namespace

// An ordinary entry with an image: gutter in the header colour up to
// ScaleX(32), the image centred in it, the caption 3 pixels after it and
// centred vertically; selected, a frame in the hot-track frame colour and
// only a line where the gutter ends; disabled, the image grey at half alpha.
TEST(ribbon_MenuEntry, EntryPaintsGutterImageCaptionAndSelection) {
  TMenuPaintFixture f;
  f.Paint.Images = &f.Images;
  TRibbonMenuEntry e;
  e.Caption = u"Open";
  e.ImageIndex = 0;
  const T2DIntRect r{0, 0, 99, 23};
  const TRibbonElementAppearance& el = f.Look.Element;

  QImage p = TMenuPaintFixture::Canvas(100, 24);
  PaintRibbonMenuEntry(p, r, e, {}, f.Paint);
  EXPECT_EQ(p.pixelColor(1, 1), MenuColor(f.Look.Headercolor()));
  EXPECT_EQ(p.pixelColor(32, 1), MenuColor(f.Look.Headercolor()));
  EXPECT_EQ(p.pixelColor(33, 1), MenuColor(f.Look.Tab.GradientToColor));
  EXPECT_EQ(p.pixelColor(8, 4), QColor(255, 0, 0));  // image at ((32 - 16) / 2, (24 - 16) / 2)
  EXPECT_EQ(p.pixelColor(23, 19), QColor(255, 0, 0));
  EXPECT_EQ(p.pixelColor(7, 4), MenuColor(f.Look.Headercolor()));
  EXPECT_EQ(p.pixelColor(35, 6), MenuColor(el.IdleCaptionColor));  // "Open": 24 x 12 at (35, 6)
  EXPECT_EQ(p.pixelColor(58, 17), MenuColor(el.IdleCaptionColor));
  EXPECT_EQ(p.pixelColor(59, 6), MenuColor(f.Look.Tab.GradientToColor));
  EXPECT_EQ(p.pixelColor(35, 5), MenuColor(f.Look.Tab.GradientToColor));

  p = TMenuPaintFixture::Canvas(100, 24);
  PaintRibbonMenuEntry(p, r, e, {true, true, false}, f.Paint);
  for (const auto& [x, y] : {std::pair{0, 0}, {99, 0}, {0, 23}, {99, 23}, {50, 0}, {0, 12}})
    EXPECT_EQ(p.pixelColor(x, y), MenuColor(el.HotTrackFrameColor)) << x << "," << y;
  EXPECT_EQ(p.pixelColor(31, 2), MenuColor(f.Look.Headercolor()));
  EXPECT_EQ(p.pixelColor(2, 2), MenuColor(el.HotTrackGradientToColor));
  EXPECT_EQ(p.pixelColor(35, 6), MenuColor(el.HotTrackCaptionColor));

  p = TMenuPaintFixture::Canvas(100, 24);
  PaintRibbonMenuEntry(p, r, e, {false, false, false}, f.Paint);
  const QColor h = MenuColor(f.Look.Headercolor()), g = p.pixelColor(10, 10);
  // Red greyed: (54 x 255) >> 8 = 53, alpha 127, over the header colour.
  EXPECT_NEAR(g.red(), (53 * 127 + h.red() * 128) / 255.0, 1.0);
  EXPECT_NEAR(g.blue(), (53 * 127 + h.blue() * 128) / 255.0, 1.0);
  EXPECT_EQ(p.pixelColor(35, 6), MenuColor(el.DisabledCaptionColor));
}

// A separator: only its line in the tab's border colour, 3 pixels in from
// either side, on the bottom row. A bitmap of its own (no image list) is
// centred in the gutter and loses half its alpha when disabled.
TEST(ribbon_MenuEntry, SeparatorAndBitmapEntries) {
  TMenuPaintFixture f;
  TRibbonMenuEntry sep;
  sep.Caption = u"-";
  QImage p = TMenuPaintFixture::Canvas(60, 10);
  PaintRibbonMenuEntry(p, {0, 0, 59, 9}, sep, {}, f.Paint);
  EXPECT_EQ(p.pixelColor(3, 9), MenuColor(f.Look.Tab.BorderColor));
  EXPECT_EQ(p.pixelColor(56, 9), MenuColor(f.Look.Tab.BorderColor));
  EXPECT_EQ(p.pixelColor(57, 9), MenuColor(f.Look.Tab.GradientToColor));
  EXPECT_EQ(p.pixelColor(40, 8), MenuColor(f.Look.Tab.GradientToColor));

  QImage bitmap(20, 20, QImage::Format_ARGB32);
  bitmap.fill(qRgba(0, 0, 255, 200));
  f.Paint.Bitmap = &bitmap;
  TRibbonMenuEntry e;
  e.Caption = u"Preview";
  for (const bool enabled : {true, false}) {
    p = TMenuPaintFixture::Canvas(100, 24);
    PaintRibbonMenuEntry(p, {0, 0, 99, 23}, e, {false, enabled, false}, f.Paint);
    const QColor h = MenuColor(f.Look.Headercolor());
    const int alpha = enabled ? 200 : 100;
    const QColor got = p.pixelColor(6, 2);  // at ((32 - 20) / 2, (24 - 20) / 2)
    EXPECT_NEAR(got.blue(), (255 * alpha + h.blue() * (255 - alpha)) / 255.0, 1.0) << enabled;
    EXPECT_NEAR(got.red(), (h.red() * (255 - alpha)) / 255.0, 1.0) << enabled;
    EXPECT_EQ(p.pixelColor(5, 2), h);
  }
}

// The recent-file entry: its line at the gutter's edge in the pane's dark
// border colour, the caption at the top, the four detail lines at 85 % of
// the font from 120 % of the caption height down, the lock line in red, and
// when not selected a one-pixel rule along the bottom.
TEST(ribbon_MenuEntry, RecentFileEntryPaintsItsDetailLinesAndRule) {
  TMenuPaintFixture f;
  TRibbonMenuEntry e;
  e.IsFileEntry = true;
  e.Caption = u"hull.fbm";
  e.Folder = u"/ships";
  e.VersionText = u"Version 5";
  e.DateText = u"Today";
  e.Locked = true;
  e.LockedBy = u"bob";
  const T2DIntRect r{0, 0, 199, 59};
  const TRibbonElementAppearance& el = f.Look.Element;
  QImage p = TMenuPaintFixture::Canvas(200, 60);
  PaintRibbonMenuEntry(p, r, e, {}, f.Paint);
  EXPECT_EQ(p.pixelColor(32, 30), MenuColor(f.Look.Pane.BorderDarkColor));
  EXPECT_EQ(p.pixelColor(35, 0), MenuColor(el.IdleCaptionColor));
  // 85 % of 12 is 10 pixels: 5 a character; lines from y = 14, 10 apart,
  // at x = 35 + 15.
  EXPECT_EQ(p.pixelColor(50, 14), MenuColor(el.DisabledCaptionColor));  // "/ships"
  EXPECT_EQ(p.pixelColor(79, 23), MenuColor(el.DisabledCaptionColor));
  EXPECT_EQ(p.pixelColor(80, 14), MenuColor(f.Look.Tab.GradientToColor));
  EXPECT_EQ(p.pixelColor(50, 24), MenuColor(el.DisabledCaptionColor));  // the version
  EXPECT_EQ(p.pixelColor(50, 34), MenuColor(el.DisabledCaptionColor));  // the date
  EXPECT_EQ(p.pixelColor(50, 44), QColor(255, 0, 0));                   // "Locked by bob"
  EXPECT_EQ(p.pixelColor(49, 44), MenuColor(f.Look.Tab.GradientToColor));
  EXPECT_EQ(p.pixelColor(50, 59), MenuColor(TColorTools::Brighten(f.Look.Tab.GradientFromColor, 15)));
  EXPECT_EQ(p.pixelColor(199, 59), MenuColor(f.Look.Tab.GradientToColor));
  EXPECT_EQ(p.pixelColor(49, 59), MenuColor(f.Look.Tab.GradientToColor));

  p = TMenuPaintFixture::Canvas(200, 60);
  PaintRibbonMenuEntry(p, r, e, {true, true, false}, f.Paint);
  EXPECT_EQ(p.pixelColor(50, 14), MenuColor(el.HotTrackCaptionColor));
  EXPECT_EQ(p.pixelColor(50, 44), QColor(255, 0, 0));
  EXPECT_EQ(p.pixelColor(100, 58), MenuColor(el.HotTrackGradientToColor));  // no rule
}
