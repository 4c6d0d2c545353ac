// The colour, filter and transparency operations of the bitmap tools:
// pixel-depth conversion, grey, negative, 3 x 3 convolutions, colour-key
// transparency, alpha operations and blending.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "drawing/MavaBitmapTools.h"

// ApplyFilter3x3 divides the weighted sum by the last number of a row, so weights that add up to
// it leave a flat area unchanged: "Sharpen" has 21 - 4 x 3 = 9 over 9. "Edge detect" adds up to 0
// and turns flat areas black. The filter type is used directly as the index, so the order of the
// rows must follow TImageFilterType.
const TImageFilterInfo ImageFilters[10] = {
    {"Sharpen very mild", {{0, -3, 0}, {-3, 50, -3}, {0, -3, 0}}, 37},
    {"Sharpen mild", {{0, -3, 0}, {-3, 30, -3}, {0, -3, 0}}, 18},
    {"Sharpen", {{0, -3, 0}, {-3, 21, -3}, {0, -3, 0}}, 9},
    {"Sharpen more", {{0, -1, 0}, {-1, 5, -1}, {0, -1, 0}}, 1},
    {"Blur", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 9},
    {"Emboss", {{-18, -9, 0}, {-9, 9, 9}, {0, 9, 18}}, 9},
    // Brightens by a ninth, the counterpart of "Darken" (8/9).
    {"Lighten", {{0, 0, 0}, {0, 100, 0}, {0, 0, 0}}, 90},
    {"Darken", {{0, 0, 0}, {0, 8, 0}, {0, 0, 0}}, 9},
    {"Edge detect", {{0, 9, 0}, {9, -36, 9}, {0, 9, 0}}, 9},
    {"Gaussian blur", {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}}, 16},
};

namespace {

// 0 stands for a format without a known depth, which ConvertPixelFormat takes as a reason to leave
// the picture alone. 15 and 16 bits count as different depths, so a conversion between them is
// carried out.
int Bits(TPixelFormat F) {
  switch (F) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit: return 15;
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit: return 32;
    default: return 0;
  }
}

// Bytes per pixel. The 0 for other depths makes ForEachPixel and ApplyFilter3x3 return without
// touching the picture.
int Bpp(const TMavaBitmap& B) {
  const TPixelFormat F = B.PixelFormat();
  return F == pf24bit ? 3 : (F == pf32bit ? 4 : 0);
}

// Calls Fn(pixel pointer) for every pixel of a 24- or 32-bit picture.
template <typename Fn>
void ForEachPixel(TMavaBitmap& B, Fn&& F) {
  const int N = Bpp(B);
  if (N == 0) return;
  std::uint8_t* First;
  std::ptrdiff_t Stride;
  TMavaBitmapTools::GetRowLayout(B, First, Stride);
  const int W = B.Width();
  for (int Y = 0; Y < B.Height(); ++Y) {
    // The address is worked out anew for each row because QImage pads its rows to 4 bytes: 3
    // pixels of 24 bits use 9 bytes of a 12-byte row.
    std::uint8_t* P = TMavaBitmapTools::RowAddress(Y, First, Stride);
    for (int X = 0; X < W; ++X, P += N) F(P);
  }
}

// The weights add up to 255, so white stays 255 and the result fits a byte. Pure red gives 54 *
// 255 / 255 = 54; fractions are cut off.
inline std::uint8_t Grey(int R, int G, int B) { return static_cast<std::uint8_t>((54 * R + 182 * G + 19 * B) / 255); }

}  // namespace

// Replaces the image by one of another depth, by one of three routes: a byte copy from 32 to 24
// bits, a colour-table match for 1, 4 and 8 bits, and Qt's own conversion for the rest. A null
// image, an unknown target or an equal depth changes nothing.
void TMavaBitmapTools::ConvertPixelFormat(TMavaBitmap& Bitmap, TPixelFormat Format) {
  if (Bitmap.Image.isNull()) return;
  const int From = Bits(Bitmap.PixelFormat()), To = Bits(Format);
  if (To == 0 || From == To) return;
  QImage Converted;
  if (From == 32 && To == 24) {
    // The colour channels as they stand; alpha is dropped, not composited.
    Converted = QImage(Bitmap.Width(), Bitmap.Height(), QImage::Format_BGR888);
    for (int Y = 0; Y < Bitmap.Height(); ++Y) {
      const std::uint8_t* S = Bitmap.Image.constScanLine(Y);
      std::uint8_t* D = Converted.scanLine(Y);
      // A 32-bit pixel lies in memory as B, G, R, A and Format_BGR888 holds B, G, R, so the first
      // three bytes of every four can be copied in order.
      for (int X = 0; X < Bitmap.Width(); ++X) std::memcpy(D + 3 * X, S + 4 * X, 3);
    }
  } else if (Format == pf4bit || Format == pf8bit || Format == pf1bit) {
    // Onto the colour table a new picture of that depth has.
    const TMavaBitmap Target(1, 1, Format);
    // The 1 x 1 Target serves only to supply the colour table.
    Converted = Bitmap.Image.convertToFormat(QImageFormatOf(Format), Target.Image.colorTable(), Qt::ThresholdDither);
  } else {
    // A 32-bit source is opaque colour with its alpha ignored, as a copy onto
    // a white picture of another depth would give.
    QImage Source = Bitmap.Image;
    if (Source.format() == QImage::Format_ARGB32) Source.reinterpretAsFormat(QImage::Format_RGB32);
    Converted = Source.convertToFormat(QImageFormatOf(Format));
  }
  Bitmap.Image = std::move(Converted);
  // Has to come after the assignment, as SetAlpha tests the depth of Bitmap itself. With alpha 255
  // everywhere, HasTransparentPixels reports false for a freshly converted picture.
  if (Format == pf32bit) SetAlpha(Bitmap, 255, false);
}

// HalveAlpha acts only on 32-bit pictures, where an opaque pixel goes from 255 to 127. Pictures
// below 24 bits stay as they are.
void TMavaBitmapTools::GrayScale(TMavaBitmap& Bitmap, bool HalveAlpha) {
  const bool Alpha = HalveAlpha && Bitmap.PixelFormat() == pf32bit;
  ForEachPixel(Bitmap, [&](std::uint8_t* P) {
    const std::uint8_t G = Grey(P[2], P[1], P[0]);
    P[0] = P[1] = P[2] = G;
    if (Alpha) P[3] = static_cast<std::uint8_t>(P[3] >> 1);
  });
}

// Alpha is left alone, and a second call restores the picture, since 255 - (255 - v) = v.
void TMavaBitmapTools::Negative(TMavaBitmap& Bitmap) {
  ForEachPixel(Bitmap, [](std::uint8_t* P) {
    P[0] = static_cast<std::uint8_t>(255 - P[0]);
    P[1] = static_cast<std::uint8_t>(255 - P[1]);
    P[2] = static_cast<std::uint8_t>(255 - P[2]);
  });
}

// Zero weights are left out to spare ApplyFilter3x3 useless reads: "Darken" yields one entry,
// "Edge detect" five. Table positions 0 to 2 become offsets -1 to 1 around the pixel.
TPixelIndices TMavaBitmapTools::FilterIndices(TImageFilterType Filter) {
  TPixelIndices Result;
  for (int R = 0; R < 3; ++R)
    for (int C = 0; C < 3; ++C)
      if (ImageFilters[Filter].Kernel[R][C] != 0)
        Result.push_back({static_cast<std::int16_t>(R - 1), static_cast<std::int16_t>(C - 1),
                          ImageFilters[Filter].Kernel[R][C]});
  return Result;
}

// Reads from Bitmap and writes to a copy, so every sum is built from unfiltered neighbours. Depths
// other than 24 and 32 bits are left unchanged.
void TMavaBitmapTools::ApplyFilter3x3(TMavaBitmap& Bitmap, TImageFilterType Filter, bool WithAlpha) {
  const int N = Bpp(Bitmap);
  if (N == 0) return;
  const TPixelIndices Indices = FilterIndices(Filter);
  const int Divisor = ImageFilters[Filter].Divisor;
  const int W = Bitmap.Width(), H = Bitmap.Height();
  // The alpha of the result is the source's when it is not filtered.
  TMavaBitmap Result = Bitmap;
  // Copies of a QImage share their pixels until one is changed; this gives Result its own before
  // rows are written.
  Result.Image.detach();
  const int Channels = (N == 4 && WithAlpha) ? 4 : 3;
  for (int Y = 0; Y < H; ++Y) {
    std::uint8_t* Q = Result.Image.scanLine(Y);
    for (int X = 0; X < W; ++X, Q += N) {
      int Sum[4] = {0, 0, 0, 0};
      for (const TPixelIndex& I : Indices) {
        const int NX = X + I.ColOffset, NY = Y + I.RowOffset;
        // Neighbours outside the picture add nothing while the divisor stays the same: "Blur"
        // turns the corner of a flat 90 picture into 4 * 90 / 9 = 40.
        if (NX < 0 || NX >= W || NY < 0 || NY >= H) continue;
        const std::uint8_t* P = Bitmap.Image.constScanLine(NY) + NX * N;
        for (int C = 0; C < Channels; ++C) Sum[C] += I.Weight * P[C];
      }
      for (int C = 0; C < Channels; ++C) {
        int V = Sum[C];
        if (Divisor > 1) V /= Divisor;
        // Sharpening leaves the byte range easily: with "Sharpen more", 200 among neighbours of
        // 100 gives 1000 - 400 = 600, stored as 255, and 100 among 200s gives -300, stored as 0.
        Q[C] = static_cast<std::uint8_t>(std::clamp(V, 0, 255));
      }
    }
  }
  // Only the image is taken over, so the transparency settings of Bitmap are not disturbed.
  Bitmap.Image = std::move(Result.Image);
}

// Works by depth: a 24-bit picture gets a colour key in its transparency settings, a 32-bit
// picture gets real alpha with a soft edge between the two tolerances. Other depths stay
// unchanged. OuterTolerance, AlphaScale and Opacity matter only for 32 bits.
void TMavaBitmapTools::MakeTransparent(TMavaBitmap& Bitmap, TColor KeyColor, std::uint8_t Tolerance,
                                       std::uint8_t OuterTolerance, TColor ReplaceColor, std::uint8_t AlphaScale,
                                       bool GreyOnly, std::uint8_t Opacity) {
  const int KR = GetRValue(KeyColor), KG = GetGValue(KeyColor), KB = GetBValue(KeyColor);
  const int RR = GetRValue(ReplaceColor), RG = GetGValue(ReplaceColor), RB = GetBValue(ReplaceColor);
  const bool Replace = ReplaceColor != -1;
  // Distances are compared as squares, which needs no root. Tolerance 10 gives 100, so a colour
  // that is off by 6 in one channel and 8 in another (36 + 64) still matches.
  const int TolSq = Tolerance * Tolerance;
  auto Dist = [&](const std::uint8_t* P) {
    const int DB = P[0] - KB, DG = P[1] - KG, DR = P[2] - KR;
    return DR * DR + DG * DG + DB * DB;
  };
  const TPixelFormat F = Bitmap.PixelFormat();
  if (F == pf24bit) {
    ForEachPixel(Bitmap, [&](std::uint8_t* P) {
      // Near matches are set to the exact key, so the single TransparentColor stored below covers
      // them all.
      if (Dist(P) <= TolSq) {
        P[0] = static_cast<std::uint8_t>(KB);
        P[1] = static_cast<std::uint8_t>(KG);
        P[2] = static_cast<std::uint8_t>(KR);
      } else if (Replace) {
        const int B = P[0], G = P[1], R = P[2];
        if (!GreyOnly || (std::abs(R - G) <= 5 && std::abs(R - B) <= 5 && std::abs(G - B) <= 5)) {
          P[0] = static_cast<std::uint8_t>(RB);
          P[1] = static_cast<std::uint8_t>(RG);
          P[2] = static_cast<std::uint8_t>(RR);
        }
      }
    });
    Bitmap.Transparent = true;
    Bitmap.TransparentColor = KeyColor & 0xFFFFFF;
    Bitmap.TransparentMode = tmFixed;
    return;
  }
  if (F != pf32bit) return;
  int OuterSq = std::min(OuterTolerance * OuterTolerance, 65025);
  // Keeps the span of the alpha ramp at 1 or more, since the ramp divides by it.
  if (OuterSq <= TolSq) OuterSq = TolSq + 1;
  ForEachPixel(Bitmap, [&](std::uint8_t* P) {
    // Partial alpha from 1 to 254 is kept along with its colour; only fully clear and fully opaque
    // pixels are judged.
    if (P[3] != 0 && P[3] != 255) return;
    const int D = Dist(P);
    if (D <= TolSq) {
      P[0] = P[1] = P[2] = 255;
      P[3] = 0;
      return;
    }
    int A = 255;
    // Alpha climbs from 0 at Tolerance to AlphaScale at OuterTolerance, and is 255 beyond. With
    // tolerances 10 and 20, AlphaScale 255 and D = 250, it is 255 * 150 / 300 = 127.5, rounded to
    // 128.
    if (D <= OuterSq)
      A = static_cast<int>(std::nearbyint(255.0 * (D - TolSq) * AlphaScale / (static_cast<double>(OuterSq - TolSq) * 255.0)));
    if (Replace) {
      const int G = Grey(P[2], P[1], P[0]);
      if (!GreyOnly || (std::abs(P[0] - G) <= 5 && std::abs(P[1] - G) <= 5 && std::abs(P[2] - G) <= 5)) {
        P[0] = static_cast<std::uint8_t>(RB);
        P[1] = static_cast<std::uint8_t>(RG);
        P[2] = static_cast<std::uint8_t>(RR);
      }
    }
    // Scales the ramp and the opaque pixels beyond it alike: alpha 128 at Opacity 128 becomes 64.
    if (Opacity < 255) A = Opacity * A / 255;
    P[3] = static_cast<std::uint8_t>(std::clamp(A, 0, 255));
  });
}

// Stops at the first pixel with alpha below 255, so partial transparency counts too. A 24-bit
// picture gives false even when it has a colour key.
bool TMavaBitmapTools::HasTransparentPixels(const TMavaBitmap& Bitmap) {
  if (Bitmap.PixelFormat() != pf32bit) return false;
  for (int Y = 0; Y < Bitmap.Height(); ++Y) {
    const std::uint8_t* P = Bitmap.Image.constScanLine(Y);
    for (int X = 0; X < Bitmap.Width(); ++X)
      if (P[4 * X + 3] != 255) return true;
  }
  return false;
}

void TMavaBitmapTools::FillARGB(TMavaBitmap& Bitmap, std::uint8_t A, std::uint8_t R, std::uint8_t G,
                                std::uint8_t B) {
  if (Bitmap.PixelFormat() != pf32bit) return;
  ForEachPixel(Bitmap, [&](std::uint8_t* P) {
    P[0] = B;
    P[1] = G;
    P[2] = R;
    P[3] = A;
  });
}

// With Scale the present alpha is multiplied, so 128 scaled by 100 becomes 50 and clear pixels
// stay clear; without it each pixel gets Alpha itself.
void TMavaBitmapTools::SetAlpha(TMavaBitmap& Bitmap, std::uint8_t Alpha, bool Scale) {
  if (Bitmap.PixelFormat() != pf32bit) return;
  ForEachPixel(Bitmap, [&](std::uint8_t* P) {
    P[3] = Scale ? static_cast<std::uint8_t>(Alpha * P[3] / 255) : Alpha;
  });
}

// Nothing is stretched: the area is the smaller of the two sizes, and parts outside either picture
// are skipped. Both pictures must have 24 bits, and only exact matches of the key colour are left
// out.
void TMavaBitmapTools::BlendRect(TMavaBitmap& Dst, const TMavaBitmap& Src, int DstX, int DstY, int Width,
                                 int Height, int SrcX, int SrcY, int SrcWidth, int SrcHeight, std::uint8_t Alpha,
                                 TColor TransparentColor) {
  if (Dst.PixelFormat() != pf24bit || Src.PixelFormat() != pf24bit) return;
  const bool HasKey = TransparentColor != clNone;
  const int TR = GetRValue(TransparentColor), TG = GetGValue(TransparentColor), TB = GetBValue(TransparentColor);
  const int Rows = std::min(Height, SrcHeight), Cols = std::min(Width, SrcWidth);
  for (int I = 0; I < Rows; ++I) {
    const int DY = DstY + I, SY = SrcY + I;
    if (DY < 0 || DY >= Dst.Height() || SY < 0 || SY >= Src.Height()) continue;
    std::uint8_t* D = Dst.Image.scanLine(DY);
    const std::uint8_t* S = Src.Image.constScanLine(SY);
    for (int J = 0; J < Cols; ++J) {
      const int DX = DstX + J, SX = SrcX + J;
      if (DX < 0 || DX >= Dst.Width() || SX < 0 || SX >= Src.Width()) continue;
      const std::uint8_t* SP = S + 3 * SX;
      if (HasKey && SP[0] == TB && SP[1] == TG && SP[2] == TR) continue;
      std::uint8_t* DP = D + 3 * DX;
      // The two weights add up to 255, so Alpha 255 copies the source and 0 keeps the target. 200
      // over 100 at Alpha 128 gives 38300 / 255 = 150.
      for (int C = 0; C < 3; ++C) DP[C] = static_cast<std::uint8_t>((SP[C] * Alpha + DP[C] * (255 - Alpha)) / 255);
    }
  }
}

// Shares its weights with GrayScale, so a single colour and a picture turn to the same grey.
std::uint8_t TMavaBitmapTools::Luminance(TColor Color) {
  return Grey(GetRValue(Color), GetGValue(Color), GetBValue(Color));
}

TColor TMavaBitmapTools::GrayColor(TColor Color) {
  const std::uint8_t G = Luminance(Color);
  return MakeColor(G, G, G);
}

TColor TMavaBitmapTools::NegativeColor(TColor Color) {
  return MakeColor(static_cast<std::uint8_t>(255 - GetRValue(Color)), static_cast<std::uint8_t>(255 - GetGValue(Color)),
                   static_cast<std::uint8_t>(255 - GetBValue(Color)));
}
