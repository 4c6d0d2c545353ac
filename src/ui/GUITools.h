#pragma once
// Drawing for the ribbon and the themed controls: lines, anti-aliased corners,
// frames and circles, gradient fills, rounded rectangles, the frame and body of
// a ribbon element, check boxes, checkerboards, fitting text, and the image
// functions (area resampling, sharpening, greying) on 32-bit pictures.
//
// Every pixel is computed here, not by QPainter: gradients row by row or
// column by column, fills without antialiasing, corner arcs pixel by pixel, so
// that a picture is the same on every machine. 24-bit pictures are
// QImage::Format_BGR888; 32-bit ones Format_ARGB32, never premultiplied.
// Empty pictures, zero sizes and rectangles outside the picture draw nothing.
#include <cstdint>
#include <stdexcept>
#include <string>

#include <QImage>

#include "platform/TextMeasurer.h"
#include "ui/ColorTools.h"
#include "ui/RibbonAppearance.h"
#include "ui/RibbonGeometry.h"

enum class TCornerPosition : std::uint8_t { cpTopLeft = 0, cpTopRight = 1, cpBottomLeft = 2, cpBottomRight = 3 };

// A working copy of a 32-bit picture (blue, green, red, alpha in memory).
class TRibbonImageList;

struct TRibbonBitmap {
  QImage Image;  // Format_ARGB32
  TRibbonBitmap() = default;
  TRibbonBitmap(int Width, int Height);
  explicit TRibbonBitmap(const QImage& Source);  // converted to ARGB32
};

class TGUITools {
 public:
  TGUITools() = delete;

  // The 24-bit forms raise this for any other picture, before drawing.
  static void Require24Bit(const QImage& Picture);

  // Lines, both ends included, limited to the picture and the clip.
  static void DrawHLine(QImage& Picture, std::int32_t X1, std::int32_t X2, std::int32_t Y, TGraphicsColor Color);
  static void DrawHLine(QImage& Picture, std::int32_t X1, std::int32_t X2, std::int32_t Y, TGraphicsColor Color,
                        const T2DIntRect& Clip);
  static void DrawVLine(QImage& Picture, std::int32_t X, std::int32_t Y1, std::int32_t Y2, TGraphicsColor Color);
  static void DrawVLine(QImage& Picture, std::int32_t X, std::int32_t Y1, std::int32_t Y2, TGraphicsColor Color,
                        const T2DIntRect& Clip);

  // Anti-aliased quarter arc in the Radius × Radius square whose top-left
  // pixel is Point.
  static void DrawSmoothCorner(QImage& Picture, T2DIntCoord Point, std::int32_t Radius, TCornerPosition Corner,
                               TGraphicsColor Color);
  static void DrawSmoothCorner(QImage& Picture, T2DIntCoord Point, std::int32_t Radius, TCornerPosition Corner,
                               TGraphicsColor Color, const T2DIntRect& Clip);
  static void DrawSmoothFrame(QImage& Picture, const T2DIntRect& Rect, std::int32_t Radius, TGraphicsColor Color,
                              const T2DIntRect& Clip);
  static void DrawSmoothCircle(QImage& Picture, T2DIntCoord Centre, std::int32_t Radius, TGraphicsColor Color);

  // Fills the inclusive rectangle. Gradient colours are taken as plain RGB.
  static void DrawGradient(QImage& Picture, const T2DIntRect& Rect, TGraphicsColor From, TGraphicsColor To,
                           TBackgroundKind Kind);
  // The gradient of Rect, only where Mask (same size as the picture,
  // Format_Mono or Grayscale8, non-zero = inside) is set.
  static void DrawRegion(QImage& Picture, const QImage& Mask, const T2DIntRect& Rect, TGraphicsColor From,
                         TGraphicsColor To, TBackgroundKind Kind);
  static void DrawRoundRect(QImage& Picture, const T2DIntRect& Rect, std::int32_t Radius, TGraphicsColor From,
                            TGraphicsColor To, TBackgroundKind Kind, bool TopLeft, bool TopRight, bool BottomLeft,
                            bool BottomRight);
  static void DrawRoundRect(QImage& Picture, const T2DIntRect& Rect, std::int32_t Radius, TGraphicsColor From,
                            TGraphicsColor To, TBackgroundKind Kind, const T2DIntRect& Clip, bool TopLeft,
                            bool TopRight, bool BottomLeft, bool BottomRight);

  // Kind 0 a check box, 1 a radio button; only state 1 draws the mark. The
  // glyph is GlyphSize pixels square.
  static void DrawCheckbox(QImage& Picture, std::int32_t X, std::int32_t Y, std::int32_t State, std::int32_t Kind,
                           const T2DIntRect& Clip, std::int32_t Radius, TGraphicsColor Fill, TGraphicsColor Frame,
                           TGraphicsColor Mark, std::int32_t GlyphSize, const ITextMeasurer& Measurer);
  // Rect has exclusive right and bottom (a window-system rectangle).
  static void DrawCheckerboard(QImage& Picture, T2DIntRect::TWinRect Rect, std::int32_t CellSize,
                               std::int32_t Inset);
  // Text with its top-left at (X, Y); the rectangle form writes only inside
  // Rect (inclusive).
  static void DrawTextAt(QImage& Picture, std::int32_t X, std::int32_t Y, const std::u16string& Text,
                         TGraphicsColor Color, const TTextFont& Font, const ITextMeasurer& Measurer);
  static void DrawText(QImage& Picture, std::int32_t X, std::int32_t Y, const std::u16string& Text,
                       TGraphicsColor Color, const T2DIntRect& Rect, const TTextFont& Font,
                       const ITextMeasurer& Measurer);
  // The text centred in the rectangle (exclusive right and bottom) at the
  // largest height that fits; returns the height used, the font's own height
  // is left as it was.
  static std::int32_t DrawFittingText(QImage& Picture, const std::u16string& Text, T2DIntRect::TWinRect Rect,
                                      TGraphicsColor Color, bool OneSizeSmaller, const TTextFont& Font,
                                      const ITextMeasurer& Measurer);

  // The small downward arrow of drop-down items, drawn as pixels rather than
  // taken from a symbol font: a triangle Size pixels wide (odd sizes are
  // symmetric), centred on (CentreX, CentreY), Size div 2 + 1 rows high.
  static void DrawDropDownArrow(QImage& Picture, std::int32_t CentreX, std::int32_t CentreY, std::int32_t Size,
                                TGraphicsColor Color);

  // --- Images on 32-bit pictures ---
  // 0: none; 1..3 sharpen more and more; 4 the plain Laplacian sharpen.
  static std::int32_t ChooseSharpenFilter(std::int32_t ImageWidth, std::int32_t ImageHeight, std::int32_t TargetWidth,
                                          std::int32_t TargetHeight);
  // Area resampling that keeps the aspect ratio, then the filter.
  static void ScaleBitmap(TRibbonBitmap& Bitmap, std::int32_t Width, std::int32_t Height, std::int32_t FilterIndex);
  static void FilterBitmap(TRibbonBitmap& Bitmap, std::int32_t FilterIndex, bool FilterAlpha);
  // Grey and half transparent, for disabled items.
  static void GrayOutBitmap(TRibbonBitmap& Bitmap);
  static bool HasEmptyAlpha(const QImage& Picture);
  // A glyph drawn Size × Size at Point (resampled, sharpened when asked,
  // greyed when disabled), blended by its alpha.
  static void DrawBitmap(QImage& Canvas, const QImage& Glyph, T2DIntCoord Point, std::int32_t Size, bool Enabled,
                         bool Sharpen);
  // The same, only inside Clip (inclusive).
  static void DrawBitmap(QImage& Canvas, const QImage& Glyph, T2DIntCoord Point, const T2DIntRect& Clip,
                         std::int32_t Size, bool Enabled, bool Sharpen);
  // Image Index of List drawn Size x Size at Point, only inside Clip
  // (inclusive), greyed when disabled. DrawImage sharpens a list image
  // shrunk to Size when asked (the filter ChooseSharpenFilter picks);
  // DrawImageFiltered takes the filter index as given. A missing list, an
  // index outside it or a size below 1 draw nothing.
  static void DrawImage(QImage& Canvas, const TRibbonImageList* List, std::int32_t Index, T2DIntCoord Point,
                        const T2DIntRect& Clip, std::int32_t Size, bool Enabled, bool Sharpen);
  static void DrawImageFiltered(QImage& Canvas, const TRibbonImageList* List, std::int32_t Index, T2DIntCoord Point,
                                const T2DIntRect& Clip, std::int32_t Size, bool Enabled, std::int32_t FilterIndex);
  // The image at the list's own size.
  static void DrawImagePlain(QImage& Canvas, const TRibbonImageList* List, std::int32_t Index, T2DIntCoord Point,
                             bool Enabled);
};

class TButtonTools {
 public:
  TButtonTools() = delete;
  // Body, inner lines and frame of a ribbon element; a joined side runs on
  // into its group neighbour.
  static void DrawRoundFrame(QImage& Picture, const T2DIntRect& Rect, TGraphicsColor FrameColor,
                             TGraphicsColor InnerLightColor, TGraphicsColor InnerDarkColor, TGraphicsColor GradientFrom,
                             TGraphicsColor GradientTo, TBackgroundKind GradientKind, bool JoinedLeft,
                             bool JoinedRight, bool JoinedTop, bool JoinedBottom, std::int32_t Radius,
                             const T2DIntRect& Clip);
};
