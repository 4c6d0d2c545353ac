#pragma once
// Pixel operations on pictures held in QImage: resampling with seven
// reconstruction filters in integer arithmetic, resizing with and without
// keeping the aspect ratio, two rotations, mirrors, cropping to the content,
// pixel-depth conversion, grey, negative, 3 x 3 convolution filters, colour-key
// transparency, alpha operations and blending.
//
// Only 24-bit pictures (QImage::Format_BGR888: bytes blue, green, red) and
// 32-bit pictures (QImage::Format_ARGB32, non-premultiplied: bytes blue, green,
// red, alpha; 0 transparent, 255 opaque) have their pixels touched; any other
// depth is left as it is unless an operation says otherwise. A zero size does
// nothing and reports nothing.
#include <QImage>
#include <QPainter>
#include <QRect>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/MavaClipBox.h"
#include "foundation/MavaColorTypes.h"

// The pixel depths a bitmap may have. pf4bit is held as an 8-bit indexed
// picture with a 16-colour table (Qt has no 4-bit format).
enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

enum TTransparentMode { tmAuto, tmFixed };

// A picture and the transparency attributes that QImage lacks: whether the
// picture is drawn with a transparent colour, which one, and whether that
// colour is fixed or taken from the bottom-left pixel.
struct TMavaBitmap {
  QImage Image;
  bool Transparent = false;
  TColor TransparentColor = clNone;
  TTransparentMode TransparentMode = tmAuto;

  TMavaBitmap() = default;
  TMavaBitmap(int Width, int Height, TPixelFormat Format);

  int Width() const { return Image.width(); }
  int Height() const { return Image.height(); }
  TPixelFormat PixelFormat() const;
  // A new, empty picture of this depth and size (the old picture is lost);
  // new pixels are 0.
  void Recreate(int Width, int Height, TPixelFormat Format);
  void SetSize(int Width, int Height) { Recreate(Width, Height, PixelFormat()); }
};

QImage::Format QImageFormatOf(TPixelFormat Format);
TPixelFormat PixelFormatOf(const QImage& Image);

enum TImageResampleFilter { irBox, irTriangle, irHermite, irBell, irBSpline, irLanczos3, irMitchell };

struct TImageResampleFilterInfo {
  const char* Name;
  float (*Filter)(float);
  float Support;
};
extern const TImageResampleFilterInfo ImageResampleFilters[7];

// One source sample of one output column or row: source index and the
// filter weight. The weights stay in floating point: a shrink by a large
// factor spreads one output pixel over so many samples that each weight is
// a tiny fraction, which any fixed-point scale would round away.
struct TContributor {
  std::int32_t Pixel;
  float Weight;
};
struct TCList {
  std::int32_t Count = 0;
  std::vector<TContributor> P;
};

enum TImageFilterType {
  ifSharpenVeryMild, ifSharpenMild, ifSharpen, ifSharpenMore, ifBlur, ifEmboss, ifLighten, ifDarken,
  ifEdgeDetect, ifGaussianBlur
};
struct TImageFilterInfo {
  const char* Name;
  std::int32_t Kernel[3][3];
  std::uint16_t Divisor;
};
extern const TImageFilterInfo ImageFilters[10];

// One non-zero kernel entry prepared for the convolution loop.
struct TPixelIndex {
  std::int16_t RowOffset;
  std::int16_t ColOffset;
  std::int32_t Weight;
};
using TPixelIndices = std::vector<TPixelIndex>;

// A list of glyph images (the image-list drawing below).
using TMavaImageList = std::vector<TMavaBitmap>;

class TMavaBitmapTools {
 public:
  TMavaBitmapTools() = delete;

  // Row access: the address of row 0 and the distance to the next row.
  static void GetRowLayout(TMavaBitmap& Bitmap, std::uint8_t*& First, std::ptrdiff_t& Stride);
  static std::uint8_t* RowAddress(int Row, std::uint8_t* First, std::ptrdiff_t Stride) {
    return First + static_cast<std::ptrdiff_t>(Row) * Stride;
  }

  // The contributors of every output column (or row) of a resampling pass.
  // Always defined: each list holds at least one sample inside the source and
  // weights whose sum is positive.
  static std::vector<TCList> Contributors(int SrcSize, int DstSize, TImageResampleFilter Filter);

  // Geometry
  static void ResampleInto(const TMavaBitmap& Src, TMavaBitmap& Dst, TImageResampleFilter Filter);
  static void ResizeKeepAspect(TMavaBitmap& Bitmap, int NewWidth, int NewHeight, TImageResampleFilter Filter,
                               bool KeepAspect, bool Pad, TColor Background);
  static void ResizeDefaultFilter(TMavaBitmap& Bitmap, int NewWidth, int NewHeight, bool KeepAspect, bool Pad,
                                  TColor Background) {
    ResizeKeepAspect(Bitmap, NewWidth, NewHeight, irBox, KeepAspect, Pad, Background);
  }
  static void ResizePadded(TMavaBitmap& Bitmap, int NewWidth, int NewHeight, TColor Background) {
    ResizeKeepAspect(Bitmap, NewWidth, NewHeight, irBox, true, true, Background);
  }
  static void RotateByAngle(TMavaBitmap& Bitmap, float Angle, bool Expand, TColor Background);
  static void RotateSmooth(TMavaBitmap& Bitmap, float Angle, bool Expand, TColor Background);
  static void FlipLeftRight(TMavaBitmap& Bitmap);
  static void FlipTopBottom(TMavaBitmap& Bitmap);
  static void ContentBounds(TRect& Bounds, TMavaBitmap& Bitmap, int Margin, TColor Background,
                            std::uint8_t Tolerance);
  static void StretchDraw(QPainter& Canvas, const QRect& Rect, const TMavaBitmap& Bitmap);
  // The names the report pages and graphs use for StretchDraw and Blend.
  static void StretchDrawBitmap(QPainter& Canvas, const QRect& Rect, const TMavaBitmap& Bitmap) {
    StretchDraw(Canvas, Rect, Bitmap);
  }
  static void DrawImageListImage(QPainter& Canvas, const QRect& Rect, const TMavaImageList* ImageList, int Index,
                                 bool Enabled, int Width, int Height, bool ExactSize);

  // Colour, filters and transparency
  static void ConvertPixelFormat(TMavaBitmap& Bitmap, TPixelFormat Format);
  static void GrayScale(TMavaBitmap& Bitmap, bool HalveAlpha);
  static void Negative(TMavaBitmap& Bitmap);
  static TPixelIndices FilterIndices(TImageFilterType Filter);
  static void ApplyFilter3x3(TMavaBitmap& Bitmap, TImageFilterType Filter, bool WithAlpha);
  static void MakeTransparent(TMavaBitmap& Bitmap, TColor KeyColor, std::uint8_t Tolerance,
                              std::uint8_t OuterTolerance, TColor ReplaceColor, std::uint8_t AlphaScale,
                              bool GreyOnly, std::uint8_t Opacity);
  static bool HasTransparentPixels(const TMavaBitmap& Bitmap);
  static void FillARGB(TMavaBitmap& Bitmap, std::uint8_t A, std::uint8_t R, std::uint8_t G, std::uint8_t B);
  static void SetAlpha(TMavaBitmap& Bitmap, std::uint8_t Alpha, bool Scale);
  static void BlendRect(TMavaBitmap& Dst, const TMavaBitmap& Src, int DstX, int DstY, int Width, int Height,
                        int SrcX, int SrcY, int SrcWidth, int SrcHeight, std::uint8_t Alpha,
                        TColor TransparentColor);
  static void Blend(TMavaBitmap& Dst, const TMavaBitmap& Src, int X, int Y, std::uint8_t Alpha,
                    TColor TransparentColor) {
    BlendRect(Dst, Src, X, Y, Src.Width(), Src.Height(), 0, 0, Src.Width(), Src.Height(), Alpha,
              TransparentColor);
  }
  static void BlendBitmap(TMavaBitmap& Target, const TMavaBitmap& Source, int X, int Y, std::uint8_t Opacity,
                          TColor KeyColor) {
    Blend(Target, Source, X, Y, Opacity, KeyColor);
  }
  static std::uint8_t Luminance(TColor Color);
  static TColor GrayColor(TColor Color);
  static TColor NegativeColor(TColor Color);
};
