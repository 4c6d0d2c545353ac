/*
 * Draws lines, triangles and blended pictures straight into the bytes of a 24-bit image, with a
 * QPainter on the same image for other work. Create sets up the pixels and the row layout that the
 * drawing methods rely on. DrawLine sends its pixels through Plot, which weights the colour by the
 * Coverage table, while FillTriangle sends rows through Span to BlendPixel. The painter stays open
 * on the image after Canvas, so EndCanvas must run before the image is replaced or handed over.
 */
#include "drawing/MavaFastBMP.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// The index is a distance from the line's centre, and coverage falls along a bell curve: index 0
// gives 255, 128 gives 154 and 255 gives 34, so it never reaches 0.
std::array<std::uint8_t, 256> MakeCoverage() {
  std::array<std::uint8_t, 256> T{};
  for (int I = 0; I < 256; ++I) {
    const double X = 0.8 * I / 255.0;
    T[static_cast<size_t>(I)] =
        static_cast<std::uint8_t>(std::nearbyint(255.0 * std::pow(2.718281828, -3.141592653589793 * X * X)));
  }
  return T;
}

// Filled while the program starts. Static objects in other source files must not draw lines from
// their constructors, as the order of such start-up work is not fixed.
const std::array<std::uint8_t, 256> Coverage = MakeCoverage();

}  // namespace

std::uint8_t FastBMPCoverage(int Index) { return Coverage[static_cast<size_t>(std::clamp(Index, 0, 255))]; }

// Takes R, G, B but stores B, G, R, the byte order of the picture.
TFastColor SetPixelRGB(std::uint8_t R, std::uint8_t G, std::uint8_t B) { return TFastColor{B, G, R}; }

void BlendPixel(TFastColor& Result, const TFastColor& A, const TFastColor& B, std::uint8_t Alpha) {
  Result.B = static_cast<std::uint8_t>((A.B * (255 - Alpha) + B.B * Alpha) / 255);
  Result.G = static_cast<std::uint8_t>((A.G * (255 - Alpha) + B.G * Alpha) / 255);
  Result.R = static_cast<std::uint8_t>((A.R * (255 - Alpha) + B.R * Alpha) / 255);
}

TFastBMP::TFastBMP(int W, int H) { Create(W, H); }

TFastBMP::~TFastBMP() { EndCanvas(); }

// Negative sizes count as 0, and an empty size leaves a null image with no pixel pointer. A new
// picture starts out black.
void TFastBMP::Create(int W, int H) {
  FWidth = std::max(0, W);
  FHeight = std::max(0, H);
  // Pads each row to a multiple of 4 bytes, as QImage does: 3 * W + W % 4 works out so for any
  // width, for example 15 + 1 = 16 for width 5 and 21 + 3 = 24 for width 7.
  FGap = FWidth % 4;
  FRowSize = 3 * FWidth + FGap;
  if (FWidth > 0 && FHeight > 0) {
    FImage = QImage(FWidth, FHeight, QImage::Format_BGR888);
    FImage.fill(0);
    FBits = FImage.bits();
  } else {
    FImage = QImage();
    FBits = nullptr;
  }
}

// The painter is ended first because Create replaces the image it paints on. The old content is
// not carried over.
void TFastBMP::SetSize(int W, int H) {
  EndCanvas();
  Create(W, H);
}

// Opens the painter on first use and hands out the same one until EndCanvas. For an empty picture
// the painter returned is not active.
QPainter& TFastBMP::Canvas() {
  if (!FCanvas) {
    FCanvas = std::make_unique<QPainter>();
    if (!FImage.isNull()) FCanvas->begin(&FImage);
  }
  return *FCanvas;
}

void TFastBMP::EndCanvas() {
  if (FCanvas && FCanvas->isActive()) FCanvas->end();
  FCanvas.reset();
}

void TFastBMP::Fill(TColor Color) {
  if (FHeight == 0 || FWidth == 0) return;
  std::uint8_t* Row0 = Scanline(0);
  for (int X = 0; X < FWidth; ++X) {
    Row0[3 * X] = GetBValue(Color);
    Row0[3 * X + 1] = GetGValue(Color);
    Row0[3 * X + 2] = GetRValue(Color);
  }
  // Row 0 serves as the pattern, and the copies take its padding along.
  for (int Y = 1; Y < FHeight; ++Y) std::memcpy(Scanline(Y), Row0, static_cast<size_t>(FRowSize));
}

void TFastBMP::CopyFromCanvas(const QImage& Source, int X, int Y) {
  if (FImage.isNull()) return;
  QPainter& P = Canvas();
  P.save();
  // Source mode replaces pixels instead of blending them. The black fill remains wherever Source
  // does not reach, and save and restore protect the settings of the shared painter.
  P.setCompositionMode(QPainter::CompositionMode_Source);
  P.fillRect(0, 0, FWidth, FHeight, Qt::black);
  P.drawImage(0, 0, Source, X, Y, FWidth, FHeight);
  P.restore();
}

void TFastBMP::Draw(QPainter& Target, int X, int Y) {
  if (!FImage.isNull()) Target.drawImage(X, Y, FImage);
}

void TFastBMP::DrawRect(QPainter& Target, int X, int Y, int W, int H, int SrcX, int SrcY) {
  if (!FImage.isNull()) Target.drawImage(X, Y, FImage, SrcX, SrcY, W, H);
}

// Takes over the picture without copying its pixels: Bmp is destroyed and null afterwards. A null
// Bmp gives an empty bitmap.
TMavaBitmap TFastBMP::ToBitmap(std::unique_ptr<TFastBMP>&& Bmp) {
  TMavaBitmap Result;
  if (!Bmp) return Result;
  Bmp->EndCanvas();
  Result.Image = std::move(Bmp->FImage);
  Bmp.reset();
  return Result;
}

// Follows the rules of BlendRect: no stretching, the smaller of the two sizes, clipping per pixel,
// and exact matches of the key colour left out.
void TFastBMP::Blend(const TFastBMP& Src, int DstX, int DstY, int Width, int Height, int SrcX, int SrcY,
                     int SrcWidth, int SrcHeight, std::uint8_t Alpha, TColor TransparentColor) {
  const bool HasKey = TransparentColor != clNone;
  const int TR = GetRValue(TransparentColor), TG = GetGValue(TransparentColor), TB = GetBValue(TransparentColor);
  const int Rows = std::min(Height, SrcHeight), Cols = std::min(Width, SrcWidth);
  for (int I = 0; I < Rows; ++I) {
    const int DY = DstY + I, SY = SrcY + I;
    if (DY < 0 || DY >= FHeight || SY < 0 || SY >= Src.FHeight) continue;
    std::uint8_t* D = Scanline(DY);
    const std::uint8_t* S = Src.FBits + static_cast<std::ptrdiff_t>(SY) * Src.FRowSize;
    for (int J = 0; J < Cols; ++J) {
      const int DX = DstX + J, SX = SrcX + J;
      if (DX < 0 || DX >= FWidth || SX < 0 || SX >= Src.FWidth) continue;
      const std::uint8_t* SP = S + 3 * SX;
      if (HasKey && SP[0] == TB && SP[1] == TG && SP[2] == TR) continue;
      std::uint8_t* DP = D + 3 * DX;
      for (int C = 0; C < 3; ++C) DP[C] = static_cast<std::uint8_t>((DP[C] * (255 - Alpha) + SP[C] * Alpha) / 255);
    }
  }
}

// K is used as a table index unchecked and must lie in 0 to 255. Position is tested here, so
// callers may plot outside the picture.
void TFastBMP::Plot(int X, int Y, int K, const TFastColor& Color, std::uint8_t Opacity) {
  int C = Coverage[static_cast<size_t>(K)];
  // Half of 255 is added to round: coverage 34 at Opacity 102 gives 3595 / 255 = 14, where plain
  // division would give 13.
  if (Opacity != 255) C = (C * Opacity + 127) / 255;  // MulDiv, rounded
  if (C == 0 || X < 0 || X >= FWidth || Y < 0 || Y >= FHeight) return;
  std::uint8_t* P = Scanline(Y) + 3 * X;
  if (C == 255) {
    P[0] = Color.B;
    P[1] = Color.G;
    P[2] = Color.R;
    return;
  }
  P[0] = static_cast<std::uint8_t>((P[0] * (255 - C) + Color.B * C) / 255);
  P[1] = static_cast<std::uint8_t>((P[1] * (255 - C) + Color.G * C) / 255);
  P[2] = static_cast<std::uint8_t>((P[2] * (255 - C) + Color.R * C) / 255);
}

// Vertical and horizontal lines are plotted at full coverage; sloping ones get soft edges from
// Walk. Both end points are drawn, and two equal points take the vertical branch and give a dot.
void TFastBMP::DrawLine(QPoint P1, QPoint P2, int LineWidth, TFastColor Color, std::uint8_t Opacity) {
  if (FImage.isNull()) return;
  const std::int64_t X1 = P1.x(), Y1 = P1.y(), X2 = P2.x(), Y2 = P2.y();
  const std::int64_t DX = std::abs(X2 - X1), DY = std::abs(Y2 - Y1);
  // Centres wide straight lines: width 4 gives Half = 2, and K from 1 to 4 covers X1 - 1 to X1 +
  // 2.
  const int Half = LineWidth / 2;
  // Loops are clipped to the picture (plus the line's width), so far
  // off-screen end points cost nothing; the plots themselves clip per pixel.
  const int Margin = std::max(LineWidth, 2) + 1;
  if (DX == 0) {
    if (X1 < 0 || X1 >= FWidth) return;
    const std::int64_t YA = std::max<std::int64_t>(std::min(Y1, Y2), -Margin);
    const std::int64_t YB = std::min<std::int64_t>(std::max(Y1, Y2), FHeight + Margin);
    for (std::int64_t Y = YA; Y <= YB; ++Y) {
      if (LineWidth < 2)
        Plot(static_cast<int>(X1), static_cast<int>(Y), 0, Color, Opacity);
      else
        for (int K = 1; K <= LineWidth; ++K) Plot(static_cast<int>(X1) - Half + K, static_cast<int>(Y), 0, Color, Opacity);
    }
    return;
  }
  if (DY == 0) {
    if (Y1 < 0 || Y1 >= FHeight) return;
    const std::int64_t XA = std::max<std::int64_t>(std::min(X1, X2), -Margin);
    const std::int64_t XB = std::min<std::int64_t>(std::max(X1, X2), FWidth + Margin);
    for (std::int64_t X = XA; X <= XB; ++X) {
      if (LineWidth < 2)
        Plot(static_cast<int>(X), static_cast<int>(Y1), 0, Color, Opacity);
      else
        for (int K = 1; K <= LineWidth; ++K) Plot(static_cast<int>(X), static_cast<int>(Y1) - Half + K, 0, Color, Opacity);
    }
    return;
  }
  // The number of solid pixels between the two soft edges of a sloping line. Width 3 gives T = 2
  // and H2 = 1: soft at BB - 1, solid at BB and BB + 1, soft at BB + 2.
  const int T = LineWidth < 2 ? 0 : LineWidth - 1;
  const int H2 = T / 2;
  // Walks the major axis A from end S to end E; B is the minor coordinate in
  // 16.16 fixed point (64-bit, so far end points cannot overflow). Plots go
  // through Put(a, b, coverage index).
  auto Walk = [&](std::int64_t SA, std::int64_t SB, std::int64_t EA, std::int64_t EB, std::int64_t DA,
                  std::int64_t DB, int LimitA, int LimitB, auto&& Put) {
    // DA is the larger difference and not 0 here, so a step is at most one pixel. From (0, 0) to
    // (4, 1) it is 65536 / 4 = 16384, a quarter pixel per column.
    std::int64_t Gradient = DB * 65536 / DA;
    if (EB < SB) Gradient = -Gradient;
    const std::int64_t End = std::min<std::int64_t>(EA, LimitA - 1);
    const std::int64_t Start = std::max<std::int64_t>(SA, 0);
    // Jumps to where the line would be at Start, so cutting off the part before the picture does
    // not shift the rest.
    std::int64_t B = SB * 65536 + Gradient * (Start - SA);
    for (std::int64_t A = Start; A <= End; ++A, B += Gradient) {
      const std::int64_t BI = B >> 16;
      // Skips the step rather than ending the walk, since the line may enter the picture further
      // on.
      if (BI > LimitB - 2 || BI < -(T + 2)) continue;
      // The fraction as 0 to 255, used as the distance to the upper pixel. For B at 2.25, pixel 2
      // gets index 64 and pixel 3 gets 191, so the nearer one is stronger.
      const int F = static_cast<int>((B - BI * 65536) >> 8);
      const int AI = static_cast<int>(A), BB = static_cast<int>(BI);
      if (LineWidth < 2) {
        Put(AI, BB, F);
        Put(AI, BB + 1, 255 - F);
      } else {
        Put(AI, BB - H2, F);
        for (int M = 1; M <= T; ++M) Put(AI, BB - H2 + M, 0);
        Put(AI, BB - H2 + T + 1, 255 - F);
      }
    }
  };
  if (DY < DX) {
    // Walk only counts upwards, so the ends are swapped when needed.
    const bool LeftFirst = X1 <= X2;
    const std::int64_t SX = LeftFirst ? X1 : X2, SY = LeftFirst ? Y1 : Y2;
    const std::int64_t EX = LeftFirst ? X2 : X1, EY = LeftFirst ? Y2 : Y1;
    Walk(SX, SY, EX, EY, DX, DY, FWidth, FHeight, [&](int X, int Y, int K) { Plot(X, Y, K, Color, Opacity); });
  } else {
    const bool TopFirst = Y1 <= Y2;
    const std::int64_t SY = TopFirst ? Y1 : Y2, SX = TopFirst ? X1 : X2;
    const std::int64_t EY = TopFirst ? Y2 : Y1, EX = TopFirst ? X2 : X1;
    // The major axis is y here, so Walk passes (y, x) and the lambda turns them round for Plot.
    Walk(SY, SX, EY, EX, DY, DX, FHeight, FWidth, [&](int Y, int X, int K) { Plot(X, Y, K, Color, Opacity); });
  }
}

// XA and XB are in 1/256 pixel and may come in either order, so FillTriangle need not know which
// edge lies to the left.
void TFastBMP::Span(std::int64_t XA, std::int64_t XB, int Y, const TFastColor& Color, std::uint8_t Alpha) {
  if (Y < 0 || Y >= FHeight) return;
  XA /= 256;
  XB /= 256;
  if (XA > XB) std::swap(XA, XB);
  if (XA > FWidth - 1 || XB < 0) return;
  XA = std::max<std::int64_t>(XA, 0);
  // Up to the last column inclusive: a fill that runs past the right edge
  // covers the picture to its edge.
  XB = std::min<std::int64_t>(XB, FWidth);
  std::uint8_t* Row = Scanline(Y);
  // The end column is left out: 512 to 1280 means 2 to 5 and fills columns 2, 3 and 4.
  for (std::int64_t X = XA; X < XB; ++X) {
    // Relies on TFastColor being exactly three bytes in B, G, R order.
    TFastColor* P = reinterpret_cast<TFastColor*>(Row + 3 * X);
    TFastColor Old = *P;
    BlendPixel(*P, Old, Color, Alpha);
  }
}

void TFastBMP::FillTriangle(QPoint P1, QPoint P2, QPoint P3, std::uint8_t R, std::uint8_t G, std::uint8_t B,
                            std::uint8_t Alpha) {
  if (FImage.isNull()) return;
  // Three compare-and-swap steps sort the points from top to bottom, which the edge steps below
  // need.
  if (P2.y() < P1.y()) std::swap(P1, P2);
  if (P3.y() < P2.y()) std::swap(P2, P3);
  if (P2.y() < P1.y()) std::swap(P1, P2);
  if (P1.y() >= FHeight || P3.y() <= 0) return;
  if (P1.x() < 0 && P2.x() < 0 && P3.x() < 0) return;
  if (P1.x() > FWidth && P2.x() > FWidth && P3.x() > FWidth) return;
  const TFastColor Color = SetPixelRGB(R, G, B);
  const std::int64_t X1 = std::int64_t(P1.x()) * 256, X2 = std::int64_t(P2.x()) * 256, X3 = std::int64_t(P3.x()) * 256;
  const std::int64_t Y1 = P1.y(), Y2 = P2.y(), Y3 = P3.y();
  // Also keeps Y3 - Y1 from being 0 in the division for DLong.
  if (Y1 == Y3) {
    // One span from the leftmost to the rightmost point, so no pixel is
    // blended twice.
    Span(std::min({X1, X2, X3}), std::max({X1, X2, X3}), static_cast<int>(Y1), Color, Alpha);
    return;
  }
  // Edge x at row y from its start by whole-row steps, as stepping row by row
  // would give; only the rows inside the picture are visited.
  const std::int64_t DLong = (X3 - X1) / (Y3 - Y1);
  // With a flat top the first loop has no rows, so the 0 only avoids a division by zero.
  const std::int64_t DShort1 = Y2 == Y1 ? 0 : (X2 - X1) / (Y2 - Y1);
  const std::int64_t YStart1 = std::max<std::int64_t>(Y1, 0), YEnd1 = std::min<std::int64_t>(Y2, FHeight);
  // Stops before row Y2, which the second loop starts with, so that row is not blended twice.
  for (std::int64_t Y = YStart1; Y < YEnd1; ++Y)
    Span(X1 + DLong * (Y - Y1), X1 + DShort1 * (Y - Y1), static_cast<int>(Y), Color, Alpha);
  if (Y2 < Y3) {
    const std::int64_t DShort2 = (X3 - X2) / (Y3 - Y2);
    const std::int64_t YStart2 = std::max<std::int64_t>(Y2, 0), YEnd2 = std::min<std::int64_t>(Y3, FHeight);
    for (std::int64_t Y = YStart2; Y < YEnd2; ++Y)
      Span(X1 + DLong * (Y - Y1), X2 + DShort2 * (Y - Y2), static_cast<int>(Y), Color, Alpha);
  }
}
