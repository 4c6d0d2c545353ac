/*
 * Renders SVG resources into pixmaps for buttons and cursors. Each is drawn in device pixels and
 * then given the ratio that brings it back to its logical size. Button pictures are cached, cursor
 * pictures are rendered on each call. A failed load yields a null pixmap, which MavaViewportCursor
 * replaces with a cross cursor.
 */
#include "viewports/gui/MavaViewportPictures.h"

#include <cmath>
#include <map>
#include <tuple>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>

#include "viewports/MavaButtonBar.h"

namespace {

const char* const CursorNames[ViewportCursorCount] = {"rotateviewport", "panviewport", "setorigin", "setscale",
                                                      "transparentcolor"};
const QPoint HotSpots[ViewportCursorCount] = {{16, 16}, {16, 16}, {16, 16}, {2, 2}, {3, 29}};

QImage Render(const QString& Path, int DeviceEdge) {
  QSvgRenderer renderer(Path);
  if (!renderer.isValid() || DeviceEdge <= 0) return {};
  QImage image(DeviceEdge, DeviceEdge, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter, QRectF(0, 0, DeviceEdge, DeviceEdge));
  return image;
}

void MakeGrey(QImage& Image) {
  // Leaves the premultiplied format so that grey is computed from the true colour and alpha can be
  // scaled alone.
  Image = Image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < Image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(Image.scanLine(y));
    for (int x = 0; x < Image.width(); ++x) {
      // Lighter greys, as disabled pictures read.
      const int g = 96 + qGray(line[x]) * 5 / 8;
      // Black becomes 96 and white stays 255 (96 + 159); an opaque pixel's alpha drops to 191.
      line[x] = qRgba(g, g, g, qAlpha(line[x]) * 3 / 4);
    }
  }
}

}  // namespace

QString MavaButtonPicturePath(int Index) { return QStringLiteral(":/viewports/buttons/%1.svg").arg(Index); }

QString MavaCursorPicturePath(TMavaViewportCursorKind Kind) {
  return QStringLiteral(":/viewports/cursors/%1.svg").arg(QLatin1String(CursorNames[Kind % ViewportCursorCount]));
}

QPoint MavaCursorHotSpot(TMavaViewportCursorKind Kind) { return HotSpots[Kind % ViewportCursorCount]; }

QPixmap MavaButtonPicture(int Index, int Edge, double PixelRatio, bool Grey) {
  if (Index < 0 || Index >= ButtonPictureCount || Edge <= 0) return {};
  static std::map<std::tuple<int, int, int, bool>, QPixmap> cache;
  const int device = static_cast<int>(std::lround(Edge * PixelRatio));
  // Edge and device size are both needed: 32 at ratio 1 and 16 at ratio 2 both render 32 pixels
  // but differ in logical size.
  const auto key = std::make_tuple(Index, Edge, device, Grey);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  QImage image = Render(MavaButtonPicturePath(Index), device);
  // Failures aren't cached, so the next call tries the resource again.
  if (image.isNull()) return {};
  if (Grey) MakeGrey(image);
  QPixmap pixmap = QPixmap::fromImage(image);
  // Uses the rounded size, not PixelRatio: edge 15 at 1.5 renders 23 pixels, and 23 / 15 keeps the
  // logical edge at exactly 15.
  pixmap.setDevicePixelRatio(static_cast<double>(device) / Edge);
  // A few sizes of 27 pictures: the cache stays small; bound it all the same.
  if (cache.size() > 2000) cache.clear();
  cache.emplace(key, pixmap);
  return pixmap;
}

QPixmap MavaCursorPicture(TMavaViewportCursorKind Kind, double PixelRatio) {
  const int device = static_cast<int>(std::lround(32 * PixelRatio));
  QPixmap pixmap = QPixmap::fromImage(Render(MavaCursorPicturePath(Kind), device));
  if (!pixmap.isNull()) pixmap.setDevicePixelRatio(static_cast<double>(device) / 32.0);
  return pixmap;
}

QCursor MavaViewportCursor(TMavaViewportCursorKind Kind) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
  const QPixmap pixmap = MavaCursorPicture(Kind, ratio);
  if (pixmap.isNull()) return QCursor(Qt::CrossCursor);
  const QPoint hot = MavaCursorHotSpot(Kind);
  return QCursor(pixmap, hot.x(), hot.y());
}
