/*
 * Turns strings into RGBA pictures for the OpenGL viewports and measures them. Picture builds its
 * font through Font and PixelSize, paints the string, flips the rows and keeps the result in a
 * process-wide map; a later call with the same key returns the stored entry. Measuring uses the
 * same fonts at pixel ratio 1. The requested heights are shared by all of these, so changing one
 * empties the map.
 */
#include "viewports/gui/MavaGLText.h"

#include <cmath>
#include <map>
#include <tuple>

#include <QFontMetricsF>
#include <QPainter>

#include "platform/ScreenMetrics.h"

namespace MavaGLText {
namespace {

std::int32_t Heights[2] = {12, 9};

using TKey = std::tuple<int, std::string, std::uint32_t, int>;
std::map<TKey, TTextPicture>& Cache() {
  static std::map<TKey, TTextPicture> cache;
  return cache;
}
// Enough for every label of a large model; beyond it the cache starts again.
constexpr std::size_t MaxCached = 2048;

// Heights count for 96 pixels per inch and are enlarged on denser screens, but not reduced on
// coarser ones. A height of 12 at 120 pixels per inch becomes 15, and 30 at pixel ratio 2.
int PixelSize(TFontKind Kind, double PixelRatio) {
  const int ppi = ScreenMetrics().PixelsPerInch;
  double h = Heights[Kind];
  if (ppi > 96) h = h * ppi / 96.0;
  return std::max(1, static_cast<int>(std::lround(h * PixelRatio)));
}

}  // namespace

std::int32_t RequestedHeight(TFontKind Kind) { return Heights[Kind]; }

bool SetRequestedHeight(TFontKind Kind, std::int32_t Height) {
  // The height is kept in 16 bits.
  Height = static_cast<std::int16_t>(Height);
  if (Height == 0 || Height == Heights[Kind]) return false;
  Heights[Kind] = Height < 0 ? -Height : Height;
  // The keys do not hold the height, so pictures of the old size would otherwise still be found.
  Cache().clear();
  return true;
}

QFont Font(TFontKind Kind, double PixelRatio) {
  QFont f(QStringLiteral("Liberation Sans"));
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(PixelSize(Kind, PixelRatio));
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

double TextWidth(TFontKind Kind, const std::string& Text) {
  return QFontMetricsF(Font(Kind, 1.0)).horizontalAdvance(QString::fromUtf8(Text.data(), static_cast<int>(Text.size())));
}

double TextHeight(TFontKind Kind) { return QFontMetricsF(Font(Kind, 1.0)).height(); }

// The reference holds until the cache is next cleared, by a full cache or a new height, so use it
// before asking for another picture.
const TTextPicture& Picture(TFontKind Kind, const std::string& Text, std::uint32_t Rgba, double PixelRatio) {
  auto& cache = Cache();
  const TKey key{Kind, Text, Rgba, static_cast<int>(std::lround(PixelRatio * 100))};
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  if (cache.size() >= MaxCached) cache.clear();

  const QFont font = Font(Kind, PixelRatio);
  const QFontMetricsF m(font);
  const QString s = QString::fromUtf8(Text.data(), static_cast<int>(Text.size()));
  const int w = std::max(1, static_cast<int>(std::ceil(m.horizontalAdvance(s))) + 2);
  const int h = std::max(1, static_cast<int>(std::ceil(m.height())));
  TTextPicture picture;
  picture.Descent = static_cast<int>(std::ceil(m.descent()));
  QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The block ends the painter before the image is converted.
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor(static_cast<int>(Rgba >> 24), static_cast<int>((Rgba >> 16) & 0xFF),
                          static_cast<int>((Rgba >> 8) & 0xFF), static_cast<int>(Rgba & 0xFF)));
    painter.drawText(QPointF(0, h - picture.Descent), s);
  }
  // Straight alpha for the blend function of the frame, rows bottom-up.
  picture.Image = image.convertToFormat(QImage::Format_RGBA8888).mirrored();
  return cache.emplace(key, std::move(picture)).first->second;
}

}  // namespace MavaGLText
