#pragma once
// An off-screen 24-bit picture drawn into pixel by pixel: rows reached
// directly, a QPainter for ordinary drawing, and raster operations of its own
// (fill, blending another fast bitmap with an alpha and a transparent colour,
// anti-aliased lines of any width with a Gaussian edge, translucent triangles).
//
// Pixels are bytes blue, green, red (QImage::Format_BGR888); rows are padded
// to 4 bytes, so RowSize = 3 x Width + Gap with Gap = Width mod 4.
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <cstdint>
#include <memory>

#include "foundation/MavaColorTypes.h"
#include "drawing/MavaBitmapTools.h"

struct TFastColor {
  std::uint8_t B = 0, G = 0, R = 0;
};

TFastColor SetPixelRGB(std::uint8_t R, std::uint8_t G, std::uint8_t B);
// Each channel (A x (255 - Alpha) + B x Alpha) div 255.
void BlendPixel(TFastColor& Result, const TFastColor& A, const TFastColor& B, std::uint8_t Alpha);
// Coverage of a line pixel by its distance from the line's core, 0 .. 255:
// Round(255 x e^(-pi (0.8 i / 255)^2)).
std::uint8_t FastBMPCoverage(int Index);

class TFastBMP {
 public:
  TFastBMP(int W, int H);
  virtual ~TFastBMP();
  TFastBMP(const TFastBMP&) = delete;
  TFastBMP& operator=(const TFastBMP&) = delete;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int Gap() const { return FGap; }
  int RowSize() const { return FRowSize; }
  const QImage& Image() const { return FImage; }

  // The picture is lost.
  void SetSize(int W, int H);
  // Row Row; callers pass 0 <= Row < Height.
  std::uint8_t* Scanline(int Row) { return FBits + static_cast<std::ptrdiff_t>(Row) * FRowSize; }
  // A painter on the picture for the GUI library's own drawing, alive until
  // the size changes or the picture is handed over.
  QPainter& Canvas();
  void EndCanvas();

  void Fill(TColor Color);
  void CopyFromCanvas(const QImage& Source, int X, int Y);
  void Draw(QPainter& Target, int X, int Y);
  void DrawRect(QPainter& Target, int X, int Y, int W, int H, int SrcX, int SrcY);
  // Hands the picture over as a bitmap and destroys the fast bitmap.
  static TMavaBitmap ToBitmap(std::unique_ptr<TFastBMP>&& Bmp);

  virtual void Blend(const TFastBMP& Src, int DstX, int DstY, int Width, int Height, int SrcX, int SrcY,
                     int SrcWidth, int SrcHeight, std::uint8_t Alpha, TColor TransparentColor);
  void DrawLine(QPoint P1, QPoint P2, int LineWidth, TFastColor Color, std::uint8_t Opacity);
  void FillTriangle(QPoint P1, QPoint P2, QPoint P3, std::uint8_t R, std::uint8_t G, std::uint8_t B,
                    std::uint8_t Alpha);

 private:
  void Create(int W, int H);
  void Plot(int X, int Y, int K, const TFastColor& Color, std::uint8_t Opacity);
  void Span(std::int64_t XA, std::int64_t XB, int Y, const TFastColor& Color, std::uint8_t Alpha);

  QImage FImage;
  std::unique_ptr<QPainter> FCanvas;
  int FWidth = 0, FHeight = 0, FGap = 0, FRowSize = 0;
  std::uint8_t* FBits = nullptr;
};
