/*
 * Turns colours, boxes, zoom factors and file names into the plain numbers a viewport draws with.
 * The free functions share no changing state and can be called in any order, giving results by
 * value or through reference parameters. Pixel counts pass through one rounding helper, which
 * makes non-finite input 0 before the callers apply their own lower bounds. Only the image-size
 * link remembers something between calls: the ratio set by Store, 1 until then.
 */
#include "drawing/MavaViewportDrawing.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

std::uint8_t Clamp8(int V) { return static_cast<std::uint8_t>(std::clamp(V, 0, 255)); }

// Rounds a real pixel count from file or user values without undefined
// conversions.
std::int32_t RoundPixels(double V) {
  if (!std::isfinite(V)) return 0;
  // Both bounds fit in 32 bits, so the cast cannot overflow.
  return static_cast<std::int32_t>(std::lround(std::clamp(V, -2.0e9, 2.0e9)));
}

struct TStipple {
  std::int32_t Factor;
  std::uint16_t Pattern;
};
// Indexed by TMavaPenStyle, so the rows must keep the enum's order; the assertion below checks
// only their number. LineStipple returns before reading row 0.
constexpr TStipple Stipples[] = {
    {0, 0},      {1, 0x0FFF}, {1, 0x0F0F}, {1, 0x1C3F}, {1, 0x333F}, {1, 0x1FFF}, {1, 0x01FF}, {2, 0x5FFF},
    {2, 0x57FF}, {2, 0x55FF}, {1, 0x0101}, {2, 0x7BFF}, {2, 0x11FF}, {2, 0x5FBF}, {2, 0x24FF}, {2, 0x57DF},
    {2, 0x249F}, {2, 0x55EF}, {1, 0x1111}, {1, 0x0101}, {2, 0x27FF}, {2, 0x11FF}};
static_assert(std::size(Stipples) == FpCenter2 + 1);

}  // namespace

TMavaGradientColours GradientColours(TColor Color) {
  // The clamp leaves room for the steps of 25: a channel of 0 becomes 25 and gives 50 and 0, while
  // 255 becomes 230 and gives 255 and 205.
  const int r = std::clamp<int>(GetRValue(Color), 25, 230), g = std::clamp<int>(GetGValue(Color), 25, 230),
            b = std::clamp<int>(GetBValue(Color), 25, 230);
  TMavaGradientColours c;
  c.Hatch = MakeColor(Clamp8(r), Clamp8(g), Clamp8(b));
  c.Light = MakeColor(Clamp8(r + 25), Clamp8(g + 25), Clamp8(b + 25));
  c.Dark = MakeColor(Clamp8(r - 25), Clamp8(g - 25), Clamp8(b - 25));
  return c;
}

void GridRange(double Min, double Max, double Step, std::int32_t& First, std::int32_t& Last) {
  First = 1;
  Last = 0;
  // Written as a negation so that a NaN Step is refused too; the range then stays empty.
  if (!(Step > 0) || !std::isfinite(Min) || !std::isfinite(Max) || Max < Min) return;
  // A grid of more lines than pixels on any screen says nothing; refuse it
  // rather than loop for ever on a huge box.
  if ((Max - Min) / Step > 1.0e6) return;
  // Truncation goes towards zero, so the start may lie below a positive Min and is stepped up.
  // With -2.5..7.2 and Step 2, First is -1 (at -2), and Last starts at 5 and steps down to 3 (at
  // 6).
  First = static_cast<std::int32_t>(std::trunc(Min / Step));
  while (First * Step < Min) ++First;
  Last = static_cast<std::int32_t>(std::lround(Max / Step)) + 1;
  while (Last * Step > Max) --Last;
}

void AxisExtents(T3DCoordinate& Min, T3DCoordinate& Max) {
  Min.X = std::min(Min.X, 0.0);
  Min.Y = std::min(Min.Y, 0.0);
  Min.Z = std::min(Min.Z, 0.0);
  Max.X = std::max(Max.X, 0.0);
  Max.Y = std::max(Max.Y, 0.0);
  Max.Z = std::max(Max.Z, 0.0);
}

TMavaAxisPlanes AxisPlanesOfView(TMavaView View) {
  TMavaAxisPlanes p;
  switch (View) {
    case VPerspective:
      p.X0 = p.Y0 = p.Z0 = true;
      break;
    case VTop:
    case VBottom:
      p.Z0 = true;
      break;
    case VFront:
    case VAft:
      p.X0 = true;
      break;
    case VLeft:
    case VRight:
      p.Y0 = true;
      break;
  }
  return p;
}

bool LineStipple(TMavaPenStyle Style, double Zoom, std::int32_t& Factor, std::uint16_t& Pattern) {
  // Styles past the table count as solid, which keeps the index below in bounds.
  if (Style == FpSolid || Style > FpCenter2) {
    Factor = 0;
    Pattern = 0xFFFF;
    return false;
  }
  // A row with factor 2 gives 3.2 at zoom 1.6, rounded to 3; at zoom 0.1 it gives 0, raised to 1.
  const TStipple& s = Stipples[Style];
  // OpenGL clamps the factor to 1..256.
  Factor = std::clamp(RoundPixels(s.Factor * Zoom), 1, 256);
  Pattern = s.Pattern;
  return true;
}

T2DCoordinate TextAlignmentShift(std::uint8_t Alignment, double TextWidth, double TextHeight) {
  if (Alignment > 8) return {0, 0};
  // Three values make a column: 4 is the middle column and middle row, so a 40 x 10 text moves by
  // (-20, 3).
  const int column = Alignment / 3, row = Alignment % 3;
  const double dx = column == 0 ? 0.0 : column == 1 ? -TextWidth / 2 : -TextWidth;
  const double dy = row == 0 ? TextHeight : row == 1 ? 0.3 * TextHeight : 0.0;
  return {dx, dy};
}

std::int32_t CentreOfGravityRadius(double Zoom, double Size) {
  // The root damps the growth with zoom: Size 10 gives 10 at zoom 1 and 20 at zoom 4.
  return std::max(2, RoundPixels(std::sqrt(std::max(0.0, Zoom)) * Size));
}

void CentreOfGravityColours(std::int64_t Colour, TColor& Light, TColor& Dark) {
  if (Colour == -1) {
    Light = MakeColor(255, 255, 255);
    Dark = MakeColor(0, 0, 0);
    return;
  }
  // Each channel goes halfway to white and halfway to black: 100 gives 177 and 50.
  const TColor c = static_cast<TColor>(Colour);
  Light = MakeColor(static_cast<std::uint8_t>((GetRValue(c) + 255) / 2), static_cast<std::uint8_t>((GetGValue(c) + 255) / 2),
                    static_cast<std::uint8_t>((GetBValue(c) + 255) / 2));
  Dark = MakeColor(GetRValue(c) / 2, GetGValue(c) / 2, GetBValue(c) / 2);
}

std::vector<T3DCoordinate> CylinderCircle(const T3DCoordinate& P1, const T3DCoordinate& P2, double Radius,
                                          std::int32_t Segments) {
  const std::int32_t n = std::max(3, Segments);
  // An orthonormal frame whose third axis is the cylinder's axis.
  T3DCoordinate w{P2.X - P1.X, P2.Y - P1.Y, P2.Z - P1.Z};
  const double length = std::sqrt(w.X * w.X + w.Y * w.Y + w.Z * w.Z);
  // Coinciding ends give no direction; the z axis is then used instead of dividing by zero.
  if (length > 1e-12) {
    w = {w.X / length, w.Y / length, w.Z / length};
  } else {
    w = {0, 0, 1};
  }
  // u: the x axis turned by the rotation taking z onto w (about z x w).
  T3DCoordinate u{1, 0, 0}, v{0, 1, 0};
  if (w.Z < 1 - 1e-12) {
    // Opposite to z the rotation axis vanishes and s would be 0, so a half turn about x is used.
    if (w.Z <= -1 + 1e-12) {
      u = {1, 0, 0};
      v = {0, -1, 0};
    } else {
      // Rodrigues rotation of the x and y axes about k = z x w / |z x w|.
      const double c = w.Z, s = std::sqrt(w.X * w.X + w.Y * w.Y);
      const double kx = -w.Y / s, ky = w.X / s;
      auto rotate = [&](const T3DCoordinate& a) {
        const double kdota = kx * a.X + ky * a.Y;
        const T3DCoordinate kxa{ky * a.Z, -kx * a.Z, kx * a.Y - ky * a.X};
        return T3DCoordinate{a.X * c + kxa.X * s + kx * kdota * (1 - c), a.Y * c + kxa.Y * s + ky * kdota * (1 - c),
                             a.Z * c + kxa.Z * s};
      };
      u = rotate({1, 0, 0});
      v = rotate({0, 1, 0});
    }
  }
  std::vector<T3DCoordinate> points(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    const double t = -2.0 * M_PI * i / (n - 1);
    const double a = Radius * std::sin(t), b = Radius * std::cos(t);
    points[static_cast<std::size_t>(i)] = {P1.X + a * u.X + b * v.X, P1.Y + a * u.Y + b * v.Y, P1.Z + a * u.Z + b * v.Z};
  }
  // Computed sine and cosine of a full turn need not equal those of 0, so the first point is
  // copied to close the circle exactly.
  points.back() = points.front();
  return points;
}

void OffscreenRenderSize(std::int32_t Width, std::int32_t Height, bool HasParent, std::int32_t ClientWidth,
                         std::int32_t ClientHeight, std::int32_t MaxViewport, std::int32_t MaxRenderbuffer,
                         std::int32_t& RenderWidth, std::int32_t& RenderHeight) {
  RenderWidth = Width;
  RenderHeight = Height;
  if (!HasParent || ClientWidth <= 0 || ClientHeight <= 0) return;
  double w = Width, h = Height;
  const double cw = ClientWidth, ch = ClientHeight;
  // Each limit shrinks the side that exceeds it and recomputes the other from the control's shape;
  // 0 or less means no limit.
  for (std::int32_t limit : {MaxViewport, MaxRenderbuffer}) {
    if (limit <= 0) continue;
    if (w > limit) {
      w = limit;
      h = RoundPixels(ch * w / cw);
    }
    if (h > limit) {
      h = limit;
      w = RoundPixels(cw * h / ch);
    }
  }
  // Picks the largest picture of the control's shape inside w x h: 1000 x 1000 asked from a 1600 x
  // 800 control gives 1000 x 500.
  if (w * ch / cw >= h) {
    RenderHeight = RoundPixels(h);
    RenderWidth = RoundPixels(cw * h / ch);
  } else {
    RenderWidth = RoundPixels(w);
    RenderHeight = RoundPixels(ch * w / cw);
  }
}

TMavaImageFormat ImageFileFormat(std::string& FileName) {
  std::filesystem::path p(FileName);
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  TMavaImageFormat format = IfJpeg;
  const char* written = ".jpg";
  if (ext == ".bmp") {
    format = IfBmp;
    written = ".bmp";
  } else if (ext == ".png") {
    format = IfPng;
    written = ".png";
  }
  // An unknown or absent extension ends as .jpg: "hull.tif" becomes "hull.jpg", while "Hull.PNG"
  // becomes "Hull.png".
  p.replace_extension(written);
  FileName = p.string();
  return format;
}

const char* ImageFormatName(TMavaImageFormat Format) {
  switch (Format) {
    case IfBmp:
      return "BMP";
    case IfPng:
      return "PNG";
    case IfJpeg:
      break;
  }
  return "JPG";
}

void TMavaImageSizeLink::Store(std::int32_t Width, std::int32_t Height) {
  // Sizes of zero or less fall back to 1, so the ratio stays above zero and HeightFor can divide
  // by it.
  FRatio = Width > 0 && Height > 0 ? static_cast<double>(Width) / Height : 1.0;
}

std::int32_t TMavaImageSizeLink::HeightFor(std::int32_t Width) const { return std::max(1, RoundPixels(Width / FRatio)); }

std::int32_t TMavaImageSizeLink::WidthFor(std::int32_t Height) const { return std::max(1, RoundPixels(Height * FRatio)); }
