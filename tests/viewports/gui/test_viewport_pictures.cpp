// Every button picture and cursor is a vector drawing that renders sharp at
// 100 % and 200 %: drawn anew at twice the size, not blown up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "viewports/MavaButtonBar.h"
#include "viewports/gui/MavaViewportPictures.h"

namespace {

class TPicturesApp : public testing::Environment {
public:
  void SetUp() override {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "test_viewports_gui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
};
const testing::Environment* const PicturesApp = testing::AddGlobalTestEnvironment(new TPicturesApp);

QImage Render(const QString& Path, int Edge) {
  QSvgRenderer renderer(Path);
  QImage image(Edge, Edge, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter, QRectF(0, 0, Edge, Edge));
  return image;
}

struct TCoverage {
  QRect Box;       // the painted pixels
  int Opaque = 0;  // fully opaque pixels
  int Partial = 0; // edge pixels, neither clear nor opaque
  double Ink = 0;  // covered area in pixels
};

TCoverage Coverage(const QImage& Image) {
  TCoverage c;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x) {
      const int a = qAlpha(Image.pixel(x, y));
      if (a == 0) continue;
      c.Ink += a / 255.0;
      c.Box = c.Box.united(QRect(x, y, 1, 1));
      if (a == 255)
        ++c.Opaque;
      else
        ++c.Partial;
    }
  return c;
}

void ExpectSharpAtBothScales(const QString& Path) {
  SCOPED_TRACE(Path.toStdString());
  QSvgRenderer renderer(Path);
  ASSERT_TRUE(renderer.isValid());
  EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 32, 32));
  const QImage one = Render(Path, 32), two = Render(Path, 64);
  const TCoverage c1 = Coverage(one), c2 = Coverage(two);
  // Something is drawn, inside the square, and it covers the same part of
  // it at both scales.
  EXPECT_GT(c1.Ink, 32 * 32 / 20);
  EXPECT_NEAR(c2.Ink / 4, c1.Ink, 0.1 * c1.Ink);
  EXPECT_NEAR(c2.Box.left(), 2 * c1.Box.left(), 2);
  EXPECT_NEAR(c2.Box.right(), 2 * c1.Box.right() + 1, 2);
  EXPECT_NEAR(c2.Box.top(), 2 * c1.Box.top(), 2);
  EXPECT_NEAR(c2.Box.bottom(), 2 * c1.Box.bottom() + 1, 2);
  // Drawn at 200 % its edges stay one pixel soft; the 100 % picture blown
  // up has edges twice as wide.
  const TCoverage blown = Coverage(one.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  EXPECT_LT(c2.Partial, 0.8 * blown.Partial);
}

}  // namespace

TEST(ViewportPictures, EveryButtonPictureIsSharpAtOneAndTwoTimes) {
  for (int i = 0; i < ButtonPictureCount; ++i) {
    ExpectSharpAtBothScales(MavaButtonPicturePath(i));
    // The bar's own rendering: 24 logical pixels at ratio 2 is 48 device pixels.
    const QPixmap p = MavaButtonPicture(i, 24, 2.0);
    EXPECT_EQ(p.size(), QSize(48, 48));
    EXPECT_DOUBLE_EQ(p.devicePixelRatio(), 2.0);
    const QImage grey = MavaButtonPicture(i, 24, 1.0, true).toImage();
    for (int y = 0; y < grey.height(); y += 3)
      for (int x = 0; x < grey.width(); x += 3) {
        const QRgb c = grey.pixel(x, y);
        if (qAlpha(c) > 0) {
          EXPECT_TRUE(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c));
        }
      }
  }
  EXPECT_TRUE(MavaButtonPicture(ButtonPictureCount, 24, 1.0).isNull());
  EXPECT_TRUE(MavaButtonPicture(-1, 24, 1.0).isNull());
}

TEST(ViewportPictures, EveryCursorIsSharpAtOneAndTwoTimes) {
  for (int k = 0; k < ViewportCursorCount; ++k) {
    const auto kind = static_cast<TMavaViewportCursorKind>(k);
    ExpectSharpAtBothScales(MavaCursorPicturePath(kind));
    const QPixmap two = MavaCursorPicture(kind, 2.0);
    EXPECT_EQ(two.size(), QSize(64, 64));
    const QCursor cursor = MavaViewportCursor(kind);
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.hotSpot(), MavaCursorHotSpot(kind));
  }
}
