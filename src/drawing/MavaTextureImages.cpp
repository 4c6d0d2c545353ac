#include "drawing/MavaTextureImages.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

namespace {

constexpr int TextureSize = 256;

struct TRGB {
  double R, G, B;
};

TRGB Mix(const TRGB& A, const TRGB& B, double T) {
  T = std::clamp(T, 0.0, 1.0);
  return {A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T};
}

// The surroundings that a sphere map reflects: a sky above the horizon, a
// ground below it, and a light high up on one side. Direction (x, y, z) with
// z towards the viewer and y up.
struct TEnvironment {
  TRGB Zenith, Horizon, Ground, Nadir, Light;
  double HorizonSharpness;  // how quickly sky and ground meet
  double LightPower;        // exponent of the highlight lobe
};

TRGB Reflect(const TEnvironment& E, double X, double Y, double Z) {
  const double h = Y;  // height of the reflected direction above the horizon
  TRGB c = h >= 0 ? Mix(E.Horizon, E.Zenith, std::sqrt(h)) : Mix(E.Horizon, E.Ground, std::pow(-h, 0.6));
  if (h < 0) c = Mix(c, E.Nadir, -h * -h);
  // A narrow band where sky meets ground keeps the horizon line crisp.
  const double band = std::exp(-std::fabs(h) * E.HorizonSharpness);
  c = Mix(c, E.Horizon, band * 0.5);
  const double lx = -0.45, ly = 0.7, lz = 0.55;  // unit light direction
  const double cosine = std::max(0.0, X * lx + Y * ly + Z * lz);
  return Mix(c, E.Light, std::pow(cosine, E.LightPower));
}

// A sphere map: the pixel (s, t) shows the environment reflected by the
// sphere's normal there, seen from far along +z.
QImage SphereMap(const TEnvironment& E) {
  QImage image(TextureSize, TextureSize, QImage::Format_RGB888);
  for (int row = 0; row < TextureSize; ++row) {
    uchar* line = image.scanLine(row);
    for (int col = 0; col < TextureSize; ++col) {
      const double x = (col + 0.5) / TextureSize * 2.0 - 1.0;
      const double y = 1.0 - (row + 0.5) / TextureSize * 2.0;
      double r2 = x * x + y * y;
      double nx = x, ny = y;
      if (r2 > 1.0) {  // outside the disc: the rim continues outwards
        const double r = std::sqrt(r2);
        nx /= r;
        ny /= r;
        r2 = 1.0;
      }
      const double nz = std::sqrt(std::max(0.0, 1.0 - r2));
      // Reflect the view direction (0, 0, -1) in the normal.
      const double rx = 2.0 * nz * nx, ry = 2.0 * nz * ny, rz = 2.0 * nz * nz - 1.0;
      const TRGB c = Reflect(E, rx, ry, rz);
      line[3 * col] = static_cast<uchar>(std::lround(std::clamp(c.R, 0.0, 255.0)));
      line[3 * col + 1] = static_cast<uchar>(std::lround(std::clamp(c.G, 0.0, 255.0)));
      line[3 * col + 2] = static_cast<uchar>(std::lround(std::clamp(c.B, 0.0, 255.0)));
    }
  }
  return image;
}

// Black and white stripes of equal width across the picture; sphere-mapped
// on a hull they show the reflection lines whose kinks reveal unfair areas.
QImage Zebra() {
  constexpr int stripes = 16;
  QImage image(TextureSize, TextureSize, QImage::Format_RGB888);
  for (int row = 0; row < TextureSize; ++row) {
    uchar* line = image.scanLine(row);
    for (int col = 0; col < TextureSize; ++col) {
      const uchar v = ((col * stripes / TextureSize) % 2 == 0) ? 0 : 255;
      line[3 * col] = line[3 * col + 1] = line[3 * col + 2] = v;
    }
  }
  return image;
}

QImage Make(const std::string& Name) {
  if (Name == "ZEBRA") return Zebra();
  if (Name == "ANGMAP")  // a landscape: blue sky over a green-brown ground
    return SphereMap({{40, 90, 190}, {200, 220, 240}, {110, 105, 70}, {50, 60, 35}, {255, 255, 245}, 30.0, 60.0});
  if (Name == "SKY")  // open sky over water
    return SphereMap({{20, 70, 170}, {170, 205, 240}, {30, 70, 110}, {10, 30, 60}, {255, 250, 230}, 25.0, 80.0});
  if (Name == "GOLD")
    return SphereMap({{255, 215, 110}, {190, 140, 40}, {90, 55, 10}, {40, 25, 5}, {255, 250, 215}, 12.0, 30.0});
  if (Name == "SILVER")
    return SphereMap({{245, 248, 252}, {180, 185, 195}, {90, 92, 100}, {45, 46, 50}, {255, 255, 255}, 12.0, 40.0});
  if (Name == "METAL")
    return SphereMap({{170, 175, 180}, {120, 122, 126}, {60, 62, 66}, {30, 31, 33}, {235, 235, 235}, 6.0, 12.0});
  return {};
}

}  // namespace

const std::vector<std::string_view>& MavaTextureNames() {
  static const std::vector<std::string_view> names{"ANGMAP", "GOLD", "METAL", "SILVER", "SKY", "ZEBRA"};
  return names;
}

QImage MavaTextureImage(std::string_view Name) {
  std::string key(Name);
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::toupper(c); });
  static std::mutex guard;
  static std::map<std::string, QImage> made;
  const std::lock_guard<std::mutex> lock(guard);
  auto it = made.find(key);
  if (it == made.end()) {
    QImage image = Make(key);
    if (image.isNull()) return image;
    it = made.emplace(key, std::move(image)).first;
  }
  return it->second;
}
