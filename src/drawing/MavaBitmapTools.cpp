// Pixel access and the geometric operations of the bitmap tools: resampling,
// resizing, rotations, mirrors, cropping to the content and drawing.
#include "drawing/MavaBitmapTools.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Single precision on purpose of its one user: Sinc works in float throughout, and the contributor
// weights are stored as float too.
constexpr float PiSingle = 3.14159265358979f;

float BoxFilter(float X) { return (X > -0.5f && X <= 0.5f) ? 1.0f : 0.0f; }
// Linear interpolation between the two nearest pixels: a centre at 2.25 weighs pixel 2 by 0.75 and
// pixel 3 by 0.25.
float TriangleFilter(float X) {
  const float T = std::fabs(X);
  return T < 1.0f ? 1.0f - T : 0.0f;
}
// A cubic that is flat at 0 and at 1, so it leans more to the nearer pixel than the triangle does:
// at distance 0.25 the weight is 0.84375 instead of 0.75.
float HermiteFilter(float X) {
  const float T = std::fabs(X);
  return T < 1.0f ? (2.0f * T - 3.0f) * T * T + 1.0f : 0.0f;
}
// The two parabolas meet at 0.5, where both give 0.5. At whole distances the weights are 0.75 and
// 0.125 on either side, so this filter softens a picture even where a centre falls on a pixel.
float BellFilter(float X) {
  const float T = std::fabs(X);
  if (T < 0.5f) return 0.75f - T * T;
  if (T < 1.5f) return 0.5f * (T - 1.5f) * (T - 1.5f);
  return 0.0f;
}
// Both cubic pieces give 1/6 at distance 1 and the weight at 0 is 2/3. No weight is negative, so
// the result is smooth and cannot overshoot the source levels.
float BSplineFilter(float X) {
  const float T = std::fabs(X);
  if (T < 1.0f) return 0.5f * T * T * T - T * T + 2.0f / 3.0f;
  if (T < 2.0f) {
    const float U = 2.0f - T;
    return U * U * U / 6.0f;
  }
  return 0.0f;
}
float Sinc(float U) {
  // The limit at 0; the division below would be 0/0 and spread a NaN into the sum of the weights.
  if (U == 0.0f) return 1.0f;
  const float V = PiSingle * U;
  return std::sin(V) / V;
}
// Close to zero at distances 1 and 2 and negative between them, which sharpens edges. Sums may
// therefore leave 0..255, and the resampling pass has to clamp them.
float Lanczos3Filter(float X) {
  const float T = std::fabs(X);
  return T < 3.0f ? Sinc(T) * Sinc(T / 3.0f) : 0.0f;
}
// Both pieces give 1/18 at distance 1; the weight at 0 is 8/9. Between 1 and 2 it dips slightly
// below zero, about -0.035 at 1.5, so overshoot is possible here as well.
float MitchellFilter(float X) {
  const float T = std::fabs(X);
  if (T < 1.0f) return (7.0f * T * T * T - 12.0f * T * T + 16.0f / 3.0f) / 6.0f;
  if (T < 2.0f) return (-7.0f / 3.0f * T * T * T + 12.0f * T * T - 20.0f * T + 32.0f / 3.0f) / 6.0f;
  return 0.0f;
}

// Pascal's Round: halves to even under the default rounding mode.
int RoundEven(double V) { return static_cast<int>(std::nearbyint(V)); }

// Doubles as the test for depths whose pixels may be touched: callers take 0 as "no direct
// access". A pfDevice picture gets 0 too, although its QImage format stores four bytes per pixel.
int BytesPerPixel(const TMavaBitmap& B) {
  switch (B.PixelFormat()) {
    case pf24bit: return 3;
    case pf32bit: return 4;
    default: return 0;
  }
}

// Copies the pixels of Src into Dst with Src's top-left corner at (X, Y),
// replacing what lies there (alpha included); both of the same depth.
void CopyPixelsAt(TMavaBitmap& Dst, const TMavaBitmap& Src, int X, int Y) {
  const int Bpp = BytesPerPixel(Dst);
  // Without a common 24- or 32-bit layout the bytes cannot be copied, so QPainter converts. Source
  // mode replaces the target instead of blending over it; an indexed or monochrome target is left
  // unchanged.
  if (Bpp == 0 || Dst.PixelFormat() != Src.PixelFormat()) {
    if (Dst.Image.isNull() || Src.Image.isNull()) return;
    if (Dst.Image.format() == QImage::Format_Indexed8 || Dst.Image.format() == QImage::Format_Mono) return;
    QPainter P(&Dst.Image);
    P.setCompositionMode(QPainter::CompositionMode_Source);
    P.drawImage(X, Y, Src.Image);
    return;
  }
  // Clips to both pictures, so X and Y may be negative, which is how cropping uses this. With X =
  // -3, a source 10 wide and a target 5 wide, target columns 0..4 receive source columns 3..7.
  const int X0 = std::max(0, X), X1 = std::min(Dst.Width(), X + Src.Width());
  if (X1 <= X0) return;
  for (int Y0 = std::max(0, Y); Y0 < std::min(Dst.Height(), Y + Src.Height()); ++Y0) {
    std::memcpy(Dst.Image.scanLine(Y0) + X0 * Bpp, Src.Image.constScanLine(Y0 - Y) + (X0 - X) * Bpp,
                static_cast<size_t>(X1 - X0) * Bpp);
  }
}

// A solid colour (the nearest table colour in an indexed picture).
void FillColor(TMavaBitmap& B, TColor Color) {
  // A QColor built from three components is opaque, so a 32-bit picture gets alpha 255 everywhere.
  if (!B.Image.isNull()) B.Image.fill(QColor(GetRValue(Color), GetGValue(Color), GetBValue(Color)));
}

}  // namespace

// Indexed directly by TImageResampleFilter, so the order must follow that enumeration. Support is
// the distance beyond which the filter returns 0; Contributors sizes its window by it, and too
// small a value would cut off samples.
const TImageResampleFilterInfo ImageResampleFilters[7] = {
    {"Box", BoxFilter, 0.5f},           {"Triangle", TriangleFilter, 1.0f}, {"Hermite", HermiteFilter, 1.0f},
    {"Bell", BellFilter, 1.5f},         {"B-Spline", BSplineFilter, 2.0f},  {"Lanczos3", Lanczos3Filter, 3.0f},
    {"Mitchell", MitchellFilter, 2.0f},
};

// Not one to one: 4 and 8 bits share the indexed format and differ only in the size of their
// colour table, and pfCustom becomes RGB32, which reads back as pfDevice.
QImage::Format QImageFormatOf(TPixelFormat Format) {
  switch (Format) {
    case pf1bit: return QImage::Format_Mono;
    case pf4bit:
    case pf8bit: return QImage::Format_Indexed8;
    case pf15bit: return QImage::Format_RGB555;
    case pf16bit: return QImage::Format_RGB16;
    case pf24bit: return QImage::Format_BGR888;
    case pf32bit: return QImage::Format_ARGB32;
    default: return QImage::Format_RGB32;
  }
}

TPixelFormat PixelFormatOf(const QImage& Image) {
  switch (Image.format()) {
    case QImage::Format_Invalid: return pfDevice;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return pf1bit;
    // The table decides between the two indexed depths. One with 1 to 16 colours counts as pf4bit,
    // even if the picture was made elsewhere as 8-bit; an empty table counts as pf8bit.
    case QImage::Format_Indexed8: return Image.colorCount() <= 16 && Image.colorCount() > 0 ? pf4bit : pf8bit;
    case QImage::Format_RGB555: return pf15bit;
    case QImage::Format_RGB16: return pf16bit;
    case QImage::Format_BGR888: return pf24bit;
    case QImage::Format_ARGB32: return pf32bit;
    case QImage::Format_RGB32: return pfDevice;
    default: return pfCustom;
  }
}

TMavaBitmap::TMavaBitmap(int Width, int Height, TPixelFormat Format) { Recreate(Width, Height, Format); }

TPixelFormat TMavaBitmap::PixelFormat() const { return PixelFormatOf(Image); }

// Replaces only the picture; the transparency attributes stay as they were. A size of zero or less
// leaves a null image, which reads back as pfDevice, so the former depth is lost.
void TMavaBitmap::Recreate(int Width, int Height, TPixelFormat Format) {
  if (Width <= 0 || Height <= 0) {
    Image = QImage();
    return;
  }
  Image = QImage(Width, Height, QImageFormatOf(Format));
  if (Format == pf4bit) {
    // The 16 colours of the classic 4-bit palette.
    static const QRgb Vga[16] = {0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080,
                                 0xff008080, 0xff808080, 0xffc0c0c0, 0xffff0000, 0xff00ff00, 0xffffff00,
                                 0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff};
    Image.setColorTable(QList<QRgb>(Vga, Vga + 16));
  } else if (Format == pf8bit) {
    QList<QRgb> Grey;
    for (int I = 0; I < 256; ++I) Grey.append(qRgb(I, I, I));
    Image.setColorTable(Grey);
  } else if (Format == pf1bit) {
    Image.setColorTable({0xff000000, 0xffffffff});
  }
  // QImage leaves new pixels uninitialised. Zero means black in the tables set above and fully
  // transparent black in a 32-bit picture.
  Image.fill(0);
}

void TMavaBitmapTools::GetRowLayout(TMavaBitmap& Bitmap, std::uint8_t*& First, std::ptrdiff_t& Stride) {
  if (Bitmap.Image.isNull()) {
    First = nullptr;
    Stride = 0;
    return;
  }
  // The non-const access gives the picture its own pixel buffer if it was shared, so writing
  // through First cannot alter a copy. The address holds only until the image is replaced or
  // detaches again.
  First = Bitmap.Image.bits();
  // Measured rather than computed from the width, because QImage pads rows to 4 bytes: a 24-bit
  // row of 5 pixels takes 16 bytes, not 15. A single row has no next one, hence 0.
  Stride = Bitmap.Height() > 1 ? Bitmap.Image.scanLine(1) - Bitmap.Image.scanLine(0) : 0;
}

std::vector<TCList> TMavaBitmapTools::Contributors(int SrcSize, int DstSize, TImageResampleFilter Filter) {
  const auto& F = ImageResampleFilters[Filter];
  std::vector<TCList> Lists(static_cast<size_t>(std::max(0, DstSize)));
  if (SrcSize < 1 || DstSize < 1) return Lists;
  // The output spans the source from its first to its last pixel centre. A
  // single output pixel sits at the source's centre and averages all of it
  // (the end-to-end scale would be 0 there).
  float Scale;
  double Offset = 0.0;
  if (SrcSize == 1)
    Scale = static_cast<float>(DstSize);
  else if (DstSize == 1) {
    Scale = static_cast<float>(1.0 / SrcSize);
    Offset = (SrcSize - 1) / 2.0;
  } else
    Scale = static_cast<float>(static_cast<double>(DstSize - 1) / (SrcSize - 1));
  // When shrinking, the filter is stretched over the source so that every source pixel counts.
  // Going from 5 to 3 pixels the scale is 0.5 and the box reaches 1 pixel each way: output 1 has
  // its centre at 2 and takes pixels 1 and 2 with weight 0.5 each.
  const bool Shrink = Scale < 1.0f;
  const double FScale = 1.0 / Scale;
  const double Width = Shrink ? F.Support / Scale : F.Support;
  for (int I = 0; I < DstSize; ++I) {
    TCList& L = Lists[I];
    L.P.reserve(static_cast<size_t>(2.0 * Width + 3.0));
    // Position of this output pixel in source coordinates. Reducing 4 pixels to 1 gives scale 0.25
    // and offset 1.5, so the box covers pixels 0 to 3 with weight 0.25 each.
    const double Center = I / static_cast<double>(Scale) + Offset;
    const int Left = static_cast<int>(std::floor(Center - Width));
    const int Right = static_cast<int>(std::ceil(Center + Width));
    double Sum = 0.0;
    for (int J = Left; J <= Right; ++J) {
      const float W = Shrink ? F.Filter(static_cast<float>((Center - J) / FScale)) / static_cast<float>(FScale)
                             : F.Filter(static_cast<float>(Center - J));
      if (W == 0.0f) continue;
      // Mirrored at the edges; a window wider than the source is mirrored
      // beyond the opposite edge, so what is left is clamped into the source.
      int N = J < 0 ? -J : (J < SrcSize ? J : 2 * SrcSize - J - 1);
      // With 2 source pixels, J = -5 mirrors to 5 and is clamped to 1. One source pixel may thus
      // appear several times in a list; its weights simply add up.
      N = std::clamp(N, 0, SrcSize - 1);
      L.P.push_back({N, W});
      Sum += W;
    }
    // Written as a negation so that a NaN sum is caught too. The passes divide by this sum, so it
    // has to be positive.
    if (!(Sum > 0.0)) {
      // Weights that cancel out (negative lobes only): the nearest source pixel.
      L.P.assign(1, {std::clamp(RoundEven(Center), 0, SrcSize - 1), 1.0f});
    }
    L.Count = static_cast<std::int32_t>(L.P.size());
  }
  return Lists;
}

namespace {

// One pass of the resampler along rows (Horizontal) or columns: the weighted
// mean of the contributors, rounded and clamped.
template <int Bpp, bool Horizontal>
void ResamplePassT(const QImage& Src, QImage& Dst, const std::vector<TCList>& Lists) {
  // Lines counts the rows or columns that are worked on independently, Outs the pixels produced
  // along each. Lists needs one entry per output pixel, built for the source size in the same
  // direction.
  const int Lines = Horizontal ? Src.height() : Dst.width();
  const int Outs = Horizontal ? Dst.width() : Dst.height();
  const std::uint8_t* SrcBits = Src.constBits();
  const std::ptrdiff_t SrcStride = Src.bytesPerLine();
  std::uint8_t* DstBits = Dst.bits();
  const std::ptrdiff_t DstStride = Dst.bytesPerLine();
  // Each list's weights divided by their sum, once: every output is then a
  // plain weighted mean.
  std::vector<std::vector<float>> Norm(Lists.size());
  for (size_t I = 0; I < Lists.size(); ++I) {
    double WSum = 0.0;
    for (const TContributor& C : Lists[I].P) WSum += C.Weight;
    for (const TContributor& C : Lists[I].P) Norm[I].push_back(static_cast<float>(C.Weight / WSum));
  }
  for (int K = 0; K < Lines; ++K) {
    for (int I = 0; I < Outs; ++I) {
      float Sum[Bpp] = {};
      const std::vector<TContributor>& P = Lists[static_cast<size_t>(I)].P;
      const float* Wt = Norm[static_cast<size_t>(I)].data();
      for (size_t N = 0; N < P.size(); ++N) {
        const TContributor& C = P[N];
        const std::uint8_t* S = Horizontal ? SrcBits + K * SrcStride + static_cast<std::ptrdiff_t>(C.Pixel) * Bpp
                                           : SrcBits + C.Pixel * SrcStride + static_cast<std::ptrdiff_t>(K) * Bpp;
        for (int Ch = 0; Ch < Bpp; ++Ch) Sum[Ch] += Wt[N] * S[Ch];
      }
      std::uint8_t* Q = Horizontal ? DstBits + K * DstStride + static_cast<std::ptrdiff_t>(I) * Bpp
                                   : DstBits + I * DstStride + static_cast<std::ptrdiff_t>(K) * Bpp;
      // Rounded to the nearest level: a uniform area keeps its level
      // although the normalised weights need not add up to exactly one.
      for (int Ch = 0; Ch < Bpp; ++Ch)
        Q[Ch] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::nearbyint(Sum[Ch])), 0, 255));
    }
  }
}

// Turns the run-time depth into a template argument, so the channel loops have a fixed length.
// Anything but 3 is handled as 4 bytes, so callers must rule out other depths first.
void ResamplePass(const QImage& Src, QImage& Dst, const std::vector<TCList>& Lists, int Bpp, bool Horizontal) {
  if (Bpp == 3)
    Horizontal ? ResamplePassT<3, true>(Src, Dst, Lists) : ResamplePassT<3, false>(Src, Dst, Lists);
  else
    Horizontal ? ResamplePassT<4, true>(Src, Dst, Lists) : ResamplePassT<4, false>(Src, Dst, Lists);
}

}  // namespace

void TMavaBitmapTools::ResampleInto(const TMavaBitmap& Src, TMavaBitmap& Dst, TImageResampleFilter Filter) {
  const int SW = Src.Width(), SH = Src.Height(), DW = Dst.Width(), DH = Dst.Height();
  if (SW < 1 || SH < 1 || DW < 1 || DH < 1) return;
  if (Dst.PixelFormat() != Src.PixelFormat()) Dst.Recreate(DW, DH, Src.PixelFormat());
  const auto XLists = Contributors(SW, DW, Filter);
  const auto YLists = Contributors(SH, DH, Filter);
  const int Bpp = BytesPerPixel(Src);
  if (Bpp == 0) return;
  // The passes are separable: rows are first brought to the new width at the old height, then
  // columns to the new height. Work therefore mixes both sizes, and XLists and YLists cannot be
  // exchanged.
  QImage Work(DW, SH, Src.Image.format());
  ResamplePass(Src.Image, Work, XLists, Bpp, true);
  ResamplePass(Work, Dst.Image, YLists, Bpp, false);
}

void TMavaBitmapTools::ResizeKeepAspect(TMavaBitmap& Bitmap, int NewWidth, int NewHeight,
                                        TImageResampleFilter Filter, bool KeepAspect, bool Pad, TColor Background) {
  const int W = Bitmap.Width(), H = Bitmap.Height();
  if (W <= 0 || H <= 0 || NewWidth <= 0 || NewHeight <= 0) return;
  if (W == NewWidth && H == NewHeight) return;
  int TW = NewWidth, TH = NewHeight;
  if (KeepAspect) {
    // The larger ratio governs, so the picture fits in both directions. For 200 x 100 into 50 x 50
    // the ratios are 4 and 2, giving 50 x 25; with Pad it is then placed 12 rows down.
    const float RX = static_cast<float>(W) / NewWidth, RY = static_cast<float>(H) / NewHeight;
    // A very long, thin picture keeps at least one pixel across.
    if (RX <= RY)
      TW = std::max(1, RoundEven(W / RY));
    else
      TH = std::max(1, RoundEven(H / RX));
  }
  TMavaBitmap New(TW, TH, Bitmap.PixelFormat());
  ResampleInto(Bitmap, New, Filter);
  // Rebuilds Bitmap at the full requested size and centres the scaled picture in it. The border of
  // a 32-bit picture becomes transparent and Background is not used; otherwise the border takes
  // Background.
  if (KeepAspect && Pad && (TW != NewWidth || TH != NewHeight)) {
    const TPixelFormat Format = New.PixelFormat();
    Bitmap.Recreate(NewWidth, NewHeight, Format);
    if (Format == pf32bit)
      SetAlpha(Bitmap, 0, false);
    else
      FillColor(Bitmap, Background);
    CopyPixelsAt(Bitmap, New, (NewWidth - TW) / 2, (NewHeight - TH) / 2);
  } else {
    // Only the pixels move over, so Bitmap keeps its own transparency attributes.
    Bitmap.Image = std::move(New.Image);
  }
}

namespace {

// Needs 0 <= SX < W and 0 <= SY < H, which the caller checks: the casts then round down and both
// base indices lie in the picture. The right and lower neighbours are clamped, so the last column
// and row blend with themselves.
void BilinearSample(const QImage& Src, double SX, double SY, int Bpp, std::uint8_t* Out) {
  const int W = Src.width(), H = Src.height();
  const int X1 = static_cast<int>(SX), Y1 = static_cast<int>(SY);
  const int X2 = std::min(X1 + 1, W - 1), Y2 = std::min(Y1 + 1, H - 1);
  const int FX = RoundEven((SX - X1) * 255.0), FY = RoundEven((SY - Y1) * 255.0);
  const std::uint8_t* R1 = Src.constScanLine(Y1);
  const std::uint8_t* R2 = Src.constScanLine(Y2);
  const std::uint8_t* P11 = R1 + X1 * Bpp;
  const std::uint8_t* P21 = R1 + X2 * Bpp;
  const std::uint8_t* P12 = R2 + X1 * Bpp;
  const std::uint8_t* P22 = R2 + X2 * Bpp;
  for (int C = 0; C < Bpp; ++C) {
    // The four weights always add up to 255 * 255 = 65025, so the result stays within 0..255 and
    // the sum fits an int. Halfway between 100 and 200 in a row, FX is 128 and the result 150.
    const int V = (255 - FX) * (255 - FY) * P11[C] + FX * (255 - FY) * P21[C] + (255 - FX) * FY * P12[C] +
                  FX * FY * P22[C];
    Out[C] = static_cast<std::uint8_t>(V / 65025);
  }
}

}  // namespace

// Walks over the target and looks up where each pixel came from, so the result has no holes. The
// turn is about pixel (0, 0), clockwise on screen for a positive angle; without Expand the frame
// keeps its size and whatever leaves it is lost.
void TMavaBitmapTools::RotateByAngle(TMavaBitmap& Bitmap, float Angle, bool Expand, TColor Background) {
  const int W = Bitmap.Width(), H = Bitmap.Height();
  if (W <= 0 || H <= 0) return;
  const double A = Angle * 0.017453292519943295;
  const double SA = std::sin(A), CA = std::cos(A);
  int RW = W, RH = H, X0 = 0, Y0 = 0;
  if (Expand) {
    // Where the corners (0, H), (W, H) and (W, 0) land; their extremes give the new frame.
    const int Xs[3] = {RoundEven(-H * SA), RoundEven(W * CA - H * SA), RoundEven(W * CA)};
    const int Ys[3] = {RoundEven(H * CA), RoundEven(H * CA + W * SA), RoundEven(W * SA)};
    X0 = std::min({0, Xs[0], Xs[1], Xs[2]});
    Y0 = std::min({0, Ys[0], Ys[1], Ys[2]});
    // The corner (0, 0) stays at 0: it bounds the result too (turned by more
    // than 90 degrees every other corner lies below it).
    const int MaxX = std::max({0, Xs[0], Xs[1], Xs[2]}), MaxY = std::max({0, Ys[0], Ys[1], Ys[2]});
    RW = MaxX - X0;
    RH = MaxY - Y0;
    // Corners are measured at W and H but pixels end at W - 1 and H - 1, so a negative origin
    // moves in by one. A 4 x 2 picture turned by 90 degrees gives X0 = -2 and RW = 2; with -1 the
    // two columns meet source rows 1 and 0.
    if (X0 < 0) ++X0;
    if (Y0 < 0) ++Y0;
  }
  const int Bpp = BytesPerPixel(Bitmap);
  if (Bpp == 0 || RW <= 0 || RH <= 0) return;
  TMavaBitmap New(RW, RH, Bitmap.PixelFormat());
  New.TransparentColor = Bitmap.TransparentColor;
  New.Transparent = Bitmap.Transparent;
  New.TransparentMode = Bitmap.TransparentMode;
  if (Background != clNone) FillColor(New, Background);
  for (int Y = 0; Y < RH; ++Y) {
    std::uint8_t* Row = New.Image.scanLine(Y);
    for (int X = 0; X < RW; ++X) {
      const double XX = X + X0, YY = Y + Y0;
      double SX = XX * CA + YY * SA, SY = YY * CA - XX * SA;
      // Rounding of sine and cosine can turn an exact 0 into something like -6e-17, which the
      // range test below would reject, losing an edge row or column.
      if (std::fabs(SX) < 0.0001) SX = 0;
      if (std::fabs(SY) < 0.0001) SY = 0;
      // Target pixels from outside the source keep the fill: Background, or zero when that is
      // clNone.
      if (SX >= 0 && SX < W && SY >= 0 && SY < H) BilinearSample(Bitmap.Image, SX, SY, Bpp, Row + X * Bpp);
    }
  }
  Bitmap = std::move(New);
}

// Turns about the centre and averages nine samples per pixel, which smooths edges. It draws into
// an odd-sized square and then cuts the wanted frame from its middle.
void TMavaBitmapTools::RotateSmooth(TMavaBitmap& Bitmap, float Angle, bool Expand, TColor Background) {
  const int W = Bitmap.Width(), H = Bitmap.Height();
  if (W <= 0 || H <= 0) return;
  const float A = Angle * 0.017453292f;
  const float S = std::sin(A), C = std::cos(A);
  const int HW = (W - 1) / 2, HH = (H - 1) / 2;
  int W2 = W, H2 = H;
  if (Expand) {
    W2 = std::max(1, RoundEven(std::fabs(S) * H + std::fabs(C) * W));
    H2 = std::max(1, RoundEven(std::fabs(C) * H + std::fabs(S) * W));
  }
  int D = std::max(W2, H2);
  // An odd side gives a true centre pixel with equally many pixels on each side: for D = 5 the
  // centre is 2 and offsets 0..2 in both directions reach 0..4.
  if (D % 2 == 0) ++D;
  const int Ctr = D / 2;
  const TPixelFormat Format = Bitmap.PixelFormat();
  TMavaBitmap Work(D, D, Format);
  const int Bpp = BytesPerPixel(Bitmap);
  if (Bpp > 0) {
    const bool HasBack = Background != clNone;
    // In the byte order of the pixels: blue, green, red, then opaque alpha, which is used only at
    // 32 bits.
    const int Back[4] = {GetBValue(Background), GetGValue(Background), GetRValue(Background), 255};
    // The nine sub-sample offsets of each quadrant, rotated once.
    static const int Signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int L = 0; L <= Ctr; ++L) {
      for (int M = 0; M <= Ctr; ++M) {
        // Mirrors one quadrant's offsets into all four. Pixels on the axes are reached more than
        // once; as Sum starts anew and the result is assigned, the last sign pair wins and nothing
        // adds up twice.
        for (const auto& Sg : Signs) {
          const int EX = Sg[0], EY = Sg[1];
          const int DX = Ctr + EX * M, DY = Ctr + EY * L;
          int Sum[4] = {0, 0, 0, 0};
          for (int I = 0; I < 3; ++I) {
            for (int J = 0; J < 3; ++J) {
              const float PX = EX * M + EX * I / 3.0f, PY = EY * L + EY * J / 3.0f;
              const int U = static_cast<int>(PX * C + PY * S), V = static_cast<int>(-PX * S + PY * C);
              // Keeps V + HH and U + HW within the picture, as U and V are counted from its
              // centre.
              if (std::abs(U) <= HW && std::abs(V) <= HH) {
                const std::uint8_t* P = Bitmap.Image.constScanLine(V + HH) + (U + HW) * Bpp;
                for (int Ch = 0; Ch < Bpp; ++Ch) Sum[Ch] += P[Ch];
              } else if (HasBack) {
                for (int Ch = 0; Ch < Bpp; ++Ch) Sum[Ch] += Back[Ch];
              }
            }
          }
          std::uint8_t* Q = Work.Image.scanLine(DY) + DX * Bpp;
          for (int Ch = 0; Ch < Bpp; ++Ch) Q[Ch] = static_cast<std::uint8_t>(Sum[Ch] / 9);
        }
      }
    }
  }
  TMavaBitmap Result(W2, H2, Format);
  Result.Transparent = Bitmap.Transparent;
  Result.TransparentColor = Bitmap.TransparentColor;
  Result.TransparentMode = Bitmap.TransparentMode;
  CopyPixelsAt(Result, Work, -(D - W2) / 2, -(D - H2) / 2);
  Bitmap = std::move(Result);
}

void TMavaBitmapTools::FlipLeftRight(TMavaBitmap& Bitmap) {
  const int Bpp = BytesPerPixel(Bitmap);
  if (Bpp == 0) return;
  const int N = Bitmap.Width();
  for (int Y = 0; Y < Bitmap.Height(); ++Y) {
    std::uint8_t* Row = Bitmap.Image.scanLine(Y);
    // Swaps whole pixels, keeping the channel order within each. Stopping at N / 2 leaves the
    // middle column of an odd width in place and avoids swapping pairs back.
    for (int J = 0; J < N / 2; ++J) std::swap_ranges(Row + J * Bpp, Row + (J + 1) * Bpp, Row + (N - 1 - J) * Bpp);
  }
}

void TMavaBitmapTools::FlipTopBottom(TMavaBitmap& Bitmap) {
  const int Bpp = BytesPerPixel(Bitmap);
  if (Bpp == 0) return;
  const int N = Bitmap.Height();
  // Pixel bytes only, without the padding at the end of a row.
  const size_t Bytes = static_cast<size_t>(Bitmap.Width()) * Bpp;
  for (int J = 0; J < N / 2; ++J) {
    std::uint8_t* A = Bitmap.Image.scanLine(J);
    std::uint8_t* B = Bitmap.Image.scanLine(N - 1 - J);
    std::swap_ranges(A, A + Bytes, B);
  }
}

void TMavaBitmapTools::ContentBounds(TRect& Bounds, TMavaBitmap& Bitmap, int Margin, TColor Background,
                                     std::uint8_t Tolerance) {
  const int W = Bitmap.Width(), H = Bitmap.Height();
  const int Bpp = BytesPerPixel(Bitmap);
  // Starts inverted so that the first content pixel sets all four sides. With no content and no
  // margin, the bounds stay (W - 1, H - 1, 0, 0) and nothing is cropped.
  int Left = W - 1, Top = H - 1, Right = 0, Bottom = 0;
  if (Bpp > 0) {
    const int TolSq = Tolerance * Tolerance;
    const int BR = GetRValue(Background), BG = GetGValue(Background), BB = GetBValue(Background);
    std::uint8_t* First;
    std::ptrdiff_t Stride;
    GetRowLayout(Bitmap, First, Stride);
    for (int Y = 0; Y < H; ++Y) {
      const std::uint8_t* P = RowAddress(Y, First, Stride);
      for (int X = 0; X < W; ++X, P += Bpp) {
        const int DB = P[0] - BB, DG = P[1] - BG, DR = P[2] - BR;
        // Compares squared colour distances, avoiding a root; alpha is ignored. With a tolerance
        // of 10, differences of 6 and 8 give exactly 100 and still count as background, 7 and 8
        // give 113 and count as content.
        if (DR * DR + DG * DG + DB * DB > TolSq) {
          Right = std::max(Right, X);
          Left = std::min(Left, X);
          Bottom = std::max(Bottom, Y);
          Top = std::min(Top, Y);
        }
      }
    }
  }
  if (Margin != 0) {
    Left = std::max(0, Left - Margin);
    Top = std::max(0, Top - Margin);
    Right = std::min(W - 1, Right + Margin);
    Bottom = std::min(H - 1, Bottom + Margin);
  }
  if (Bpp > 0 && Right > Left && Bottom > Top && (Left >= 1 || Top >= 1 || Right < W - 1 || Bottom < H - 1)) {
    TMavaBitmap Cropped(Right - Left + 1, Bottom - Top + 1, Bitmap.PixelFormat());
    Cropped.Transparent = Bitmap.Transparent;
    Cropped.TransparentColor = Bitmap.TransparentColor;
    Cropped.TransparentMode = Bitmap.TransparentMode;
    CopyPixelsAt(Cropped, Bitmap, -Left, -Top);
    Bitmap = std::move(Cropped);
  }
  // Inclusive, and in the coordinates of the picture before cropping, so a caller can tell where
  // the content was.
  Bounds = {Left, Top, Right, Bottom};
}

void TMavaBitmapTools::StretchDraw(QPainter& Canvas, const QRect& Rect, const TMavaBitmap& Bitmap) {
  if (Bitmap.Image.isNull()) return;
  const TPixelFormat F = Bitmap.PixelFormat();
  // Of the depths, only 24-bit, 32-bit and pfCustom pictures are interpolated. The save and
  // restore around the drawing keep this hint from staying on the caller's painter.
  const bool Smooth = !(F == pf1bit || F == pf4bit || F == pf8bit || F == pf15bit || F == pf16bit || F == pfDevice);
  Canvas.save();
  Canvas.setRenderHint(QPainter::SmoothPixmapTransform, Smooth);
  Canvas.drawImage(Rect, Bitmap.Image);
  Canvas.restore();
}

void TMavaBitmapTools::DrawImageListImage(QPainter& Canvas, const QRect& Rect, const TMavaImageList* ImageList,
                                          int Index, bool Enabled, int Width, int Height, bool ExactSize) {
  if (ImageList == nullptr || Index < 0 || Index >= static_cast<int>(ImageList->size())) return;
  // Works on a copy, so greying and resizing leave the list's own image as it is.
  TMavaBitmap Image = (*ImageList)[static_cast<size_t>(Index)];
  if (Image.Image.isNull()) return;
  if (!Enabled) GrayScale(Image, true);
  if (Width == 0) Width = Rect.width();
  if (Height == 0) Height = Rect.height();
  // Without ExactSize an image is only ever reduced: one of 16 x 16 for a 32 x 32 place stays 16 x
  // 16 and is drawn at the top-left corner. With it, the image is enlarged as well, keeping its
  // proportions.
  if (Image.Width() > Width || Image.Height() > Height ||
      (ExactSize && (Image.Width() != Width || Image.Height() != Height)))
    ResizeDefaultFilter(Image, Width, Height, true, true, clWhite);
  Canvas.drawImage(Rect.topLeft(), Image.Image);
}
