// Playback of recorded pictures against the same picture drawn directly.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>

#include "test_metafile_support.h"
#include "drawing/MavaMetafile.h"

namespace {

// The share of pixels that may differ: edges of text and of anti-aliased
// glyphs move by a pixel when positions are rounded to whole device pixels.
constexpr double Tolerance = 0.01;

// The recording is played once from memory before it is saved, so a failure only inside the loop
// points to writing or reading that format rather than to recording.
TEST(MetafilePlayback, RecordedEmfAndWmfMatchDirectDrawing) {
  QImage direct = RenderDirect();
  std::unique_ptr<TMetafile> recorded = RecordSample();
  ASSERT_FALSE(recorded->Empty());

  // The comparison has power: a blank picture differs by far more.
  QImage blank(direct.size(), QImage::Format_RGB32);
  blank.fill(Qt::white);
  ASSERT_GT(DifferingShare(direct, blank), 10 * Tolerance);

  EXPECT_LT(DifferingShare(direct, RenderMetafile(*recorded)), Tolerance) << "recorded";

  for (bool enhanced : {true, false}) {
    recorded->SetEnhanced(enhanced);
    std::vector<std::uint8_t> bytes;
    recorded->SaveToStream(bytes);
    TMetafile loaded;
    loaded.LoadFromStream(bytes);
    EXPECT_EQ(loaded.Enhanced(), enhanced);
    QImage played = RenderMetafile(loaded);
    EXPECT_LT(DifferingShare(direct, played), Tolerance) << (enhanced ? "EMF" : "WMF");
    if (DifferingShare(direct, played) >= Tolerance) {
      direct.save(QString("/tmp/metafile_direct.png"));
      played.save(QString("/tmp/metafile_played_%1.png").arg(enhanced ? "emf" : "wmf"));
    }
  }
}

}  // namespace

namespace {

QImage Checker4() {
  // Drawn into a 24 x 24 box, each of these pixels covers 6 x 6 units, and the caller's scale of
  // 1.5 makes that 9 x 9 before rotation.
  QImage image(4, 4, QImage::Format_ARGB32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) image.setPixel(x, y, (x + y) % 2 ? qRgba(0, 150, 0, 255) : qRgba(250, 150, 0, 255));
  return image;
}

// Shapes, text and an image under a rotated and scaled painter, a clip under
// a transform, hatched brushes on a transparent and an opaque background, a
// curved path and a half-transparent image.
void DrawTransformed(QPainter& P) {
  P.save();
  // Qt applies the last call to a point first: scale, then rotate, then move. The corner (40, 0)
  // becomes (60, 0), turns to about (54.4, 25.4) and lands near (174.4, 95.4).
  P.translate(120, 70);
  P.rotate(25);
  P.scale(1.5, 1.5);
  P.setPen(QPen(Qt::black, 1));
  P.setBrush(QColor(90, 140, 250));
  P.drawRect(0, 0, 40, 20);
  P.setBrush(QColor(250, 120, 90));
  P.drawEllipse(QRectF(-40, -10, 30, 20));
  P.drawImage(QRect(10, 30, 24, 24), Checker4());
  QFont f("Liberation Sans");
  f.setPixelSize(12);
  P.setFont(f);
  P.drawText(QPointF(0, -8), "Trim 0.25 m");
  P.restore();

  P.save();
  P.translate(20, 150);
  P.scale(2, 2);
  // Set after the transform, so the clip is in scaled units and covers 20 to 100 across and 150 to
  // 190 down on the device. The text and lines below run past it on purpose.
  P.setClipRect(QRect(0, 0, 40, 20));
  // Width 0 is a cosmetic pen, which stays one pixel wide despite the scale of 2.
  P.setPen(QPen(QColor(0, 0, 0), 0));
  P.drawText(QPointF(2, 10), "Clipped text runs on");
  for (int i = 0; i < 8; ++i) P.drawLine(0, i * 4, 60, i * 4 + 10);
  P.restore();

  QImage glass(20, 20, QImage::Format_ARGB32);
  glass.fill(qRgba(0, 0, 255, 255));
  // Clears the right half to alpha 0. Drawn at twice its size from x = 240, the image is blue up
  // to 259 and transparent from 260 to 279.
  for (int y = 0; y < 20; ++y)
    for (int x = 10; x < 20; ++x) glass.setPixel(x, y, qRgba(0, 0, 0, 0));
  P.drawImage(QRect(240, 160, 40, 40), glass);

  P.setPen(QPen(QColor(0, 0, 0), 1, Qt::DashDotLine));
  P.setBrush(QBrush(QColor(0, 100, 0), Qt::DiagCrossPattern));
  P.drawRect(250, 20, 50, 40);
  // In opaque mode the gaps between hatch lines are filled with the yellow background. The mode is
  // set back below so that it does not reach the later shapes.
  P.setBackgroundMode(Qt::OpaqueMode);
  P.setBackground(QColor(255, 255, 0));
  P.setBrush(QBrush(QColor(0, 0, 150), Qt::HorPattern));
  P.drawRect(250, 80, 50, 30);
  P.setBackgroundMode(Qt::TransparentMode);
  // A point drawn with a wide pen takes its shape from the cap: a disc of 8 here, a square of 8
  // for the next one.
  P.setPen(QPen(QColor(200, 0, 0), 8, Qt::SolidLine, Qt::RoundCap));
  P.drawPoint(230, 130);
  P.setPen(QPen(QColor(0, 0, 200), 8, Qt::SolidLine, Qt::SquareCap));
  P.drawPoint(210, 130);

  QPainterPath hull;
  hull.moveTo(160, 200);
  // Both control points lie 40 below the ends, so the curve is deepest halfway, at 200 + 0.75 * 40
  // = 230.
  hull.cubicTo(190, 240, 260, 240, 300, 200);
  hull.lineTo(160, 200);
  P.setPen(QPen(QColor(0, 0, 0), 2));
  P.setBrush(QColor(180, 180, 180));
  P.drawPath(hull);
}

TEST(MetafilePlayback, TransformsClipsAndTransparencyMatchDirectDrawing) {
  QImage direct(SampleWidth, SampleHeight, QImage::Format_RGB32);
  direct.fill(Qt::white);
  {
    QPainter p(&direct);
    DrawTransformed(p);
  }
  TMetafile m;
  // The size is set before the canvas is created on m. The painter and then the canvas are
  // destroyed at the end of the block below, before m is saved.
  m.SetWidth(SampleWidth);
  m.SetHeight(SampleHeight);
  {
    TMetafileCanvas canvas(m);
    QPainter p(&canvas);
    DrawTransformed(p);
  }
  std::vector<std::uint8_t> bytes;
  m.SaveToStream(bytes);
  TMetafile loaded;
  loaded.LoadFromStream(bytes);
  QImage played = RenderMetafile(loaded);
  double share = DifferingShare(direct, played);
  if (share >= Tolerance) {
    direct.save("/tmp/metafile_transformed_direct.png");
    played.save("/tmp/metafile_transformed_played.png");
  }
  EXPECT_LT(share, Tolerance);
  // The transparent half of the image shows the white page.
  EXPECT_EQ(played.pixel(275, 180), qRgb(255, 255, 255));
  // Column (245 - 240) / 2 = 2 of the source is blue, while the pixel checked above falls in
  // column 17, in the cleared half.
  EXPECT_EQ(played.pixel(245, 180), qRgb(0, 0, 255));
}

TEST(MetafilePlayback, PlayingIntoOtherSizesScalesEverything) {
  std::unique_ptr<TMetafile> m = RecordSample();
  for (double scale : {2.0, 1.5, 0.75}) {
    // The casts drop fractions, while the direct drawing uses the exact factor. The two agree in
    // scale only if the sample's sides times each factor are whole numbers.
    QSize size(static_cast<int>(SampleWidth * scale), static_cast<int>(SampleHeight * scale));
    QImage direct(size, QImage::Format_RGB32);
    direct.fill(Qt::white);
    {
      QPainter p(&direct);
      p.scale(scale, scale);
      DrawSampleScene(p);
    }
    QImage played(size, QImage::Format_RGB32);
    played.fill(Qt::white);
    {
      QPainter p(&played);
      m->Draw(p, QRectF(0, 0, size.width(), size.height()));
    }
    double share = DifferingShare(direct, played);
    if (share >= Tolerance) {
      direct.save(QString("/tmp/metafile_scaled_direct_%1.png").arg(scale));
      played.save(QString("/tmp/metafile_scaled_played_%1.png").arg(scale));
    }
    EXPECT_LT(share, Tolerance) << "scale " << scale;
  }
}

}  // namespace

namespace {

// A picture played onto a recording canvas through a rotation (as pictures
// are turned for landscape pages) records the turned picture.
TEST(MetafilePlayback, PlayingIntoACanvasRecordsTheTurnedPicture) {
  // Maps (x, y) to (SampleHeight - y, x). The top left corner goes to the top right, and without
  // the shift the turned picture would lie left of x = 0.
  auto turn = [](QPainter& P) {
    P.translate(SampleHeight, 0);
    P.rotate(90);
  };
  QImage direct(SampleHeight, SampleWidth, QImage::Format_RGB32);
  direct.fill(Qt::white);
  {
    QPainter p(&direct);
    turn(p);
    DrawSampleScene(p);
  }
  std::unique_ptr<TMetafile> source = RecordSample();
  TMetafile turned;
  turned.SetWidth(SampleHeight);
  turned.SetHeight(SampleWidth);
  {
    TMetafileCanvas canvas(turned);
    QPainter p(&canvas);
    turn(p);
    // The painter's device is the canvas, so playing source here issues drawing calls that are
    // recorded again into turned, with the rotation applied.
    source->Draw(p, QRectF(0, 0, SampleWidth, SampleHeight));
  }
  EXPECT_EQ(turned.Width(), SampleHeight);
  EXPECT_EQ(turned.Height(), SampleWidth);
  QImage played(SampleHeight, SampleWidth, QImage::Format_RGB32);
  played.fill(Qt::white);
  {
    QPainter p(&played);
    // Drawn without turn, because the rotation is already part of the recording; applying it again
    // would turn the picture twice.
    turned.Draw(p, QRectF(0, 0, SampleHeight, SampleWidth));
  }
  double share = DifferingShare(direct, played);
  if (share >= Tolerance) {
    direct.save("/tmp/metafile_turned_direct.png");
    played.save("/tmp/metafile_turned_played.png");
  }
  EXPECT_LT(share, Tolerance);
}

}  // namespace
