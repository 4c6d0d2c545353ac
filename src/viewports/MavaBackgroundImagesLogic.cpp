/*
 * Works out what the background-images window shows from plain numbers and pictures, with no
 * widget involved. The preview geometry keeps zoom and pan as its state and derives the picture's
 * rectangle from them on demand; both point mappings and the zoom about a point go through that
 * rectangle. The preview picture is built pixel by pixel, in bands that may run on pool threads.
 * The Edit tab's mouse state expects Press before Drag, and Release ends the drag but keeps the
 * crop.
 */
#include "viewports/MavaBackgroundImagesLogic.h"

#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <vector>

#include "drawing/MavaBitmapTools.h"
#include "model/MavaReferenceImage.h"
#include "ui/GUITools.h"

namespace MavaBackgroundImages {

// The step depends on the zoom before the change, so a step out need not undo a step in: 90 goes
// in to 100, but 100 goes out to 80.
std::int32_t ZoomStep(std::int32_t Zoom) {
  if (Zoom >= 500) return 100;
  if (Zoom >= 400) return 50;
  if (Zoom >= 200) return 25;
  if (Zoom >= 100) return 20;
  return 10;
}

std::int32_t MarkerFontSize(std::int32_t Zoom) {
  if (Zoom < 9) return 8;
  if (Zoom <= 200) return 10;
  if (Zoom <= 400) return 11;
  if (Zoom <= 600) return 12;
  return 13;
}

TRect TPreviewGeometry::ImageRect() const {
  if (!HasPicture()) return {};
  const std::int32_t W = static_cast<std::int32_t>(std::int64_t{Zoom} * ImageWidth / 100);
  const std::int32_t H = static_cast<std::int32_t>(std::int64_t{Zoom} * ImageHeight / 100);
  TRect R;
  R.Left = PanelWidth / 2 + PanX - W / 2;
  R.Top = PanelHeight / 2 + PanY - H / 2;
  R.Right = R.Left + W;
  R.Bottom = R.Top + H;
  return R;
}

std::int32_t TPreviewGeometry::FitZoom() const {
  if (!HasPicture()) return 100;
  const std::int64_t ByWidth = std::int64_t{std::max(0, PanelWidth)} * 100 / ImageWidth;
  const std::int64_t ByHeight = std::int64_t{std::max(0, PanelHeight)} * 100 / ImageHeight;
  // The tighter of the two sides decides; the wheel's limits hold it.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::min(ByWidth, ByHeight), MinZoom, MaxZoom));
}

TMavaIntPoint TPreviewGeometry::ImageToPanel(double X, double Y) const {
  const TRect R = ImageRect();
  return {static_cast<std::int32_t>(std::nearbyint(Zoom * X / 100.0)) + R.Left,
          static_cast<std::int32_t>(std::nearbyint(Zoom * Y / 100.0)) + R.Top};
}

TMavaIntPoint TPreviewGeometry::PanelToImage(std::int32_t X, std::int32_t Y) const {
  const TRect R = ImageRect();
  // The floor of MinZoom also rules out a division by zero. Integer division truncates towards
  // zero, so at 200 per cent a point one panel pixel left of the picture still maps to 0, not -1.
  const std::int32_t Z = std::max(Zoom, MinZoom);
  return {static_cast<std::int32_t>(std::int64_t{X - R.Left} * 100 / Z),
          static_cast<std::int32_t>(std::int64_t{Y - R.Top} * 100 / Z)};
}

TMavaIntPoint TPreviewGeometry::ClampedPanelToImage(std::int32_t X, std::int32_t Y) const {
  TMavaIntPoint P = PanelToImage(X, Y);
  P.X = std::clamp(P.X, 0, std::max(0, ImageWidth - 1));
  P.Y = std::clamp(P.Y, 0, std::max(0, ImageHeight - 1));
  return P;
}

bool TPreviewGeometry::ZoomAbout(std::int32_t X, std::int32_t Y, bool In) {
  const std::int32_t Step = ZoomStep(Zoom);
  const std::int32_t NewZoom = std::clamp(In ? Zoom + Step : Zoom - Step, MinZoom, MaxZoom);
  if (NewZoom == Zoom) return false;
  // Has to be read before Zoom changes, since ImageRect works from the current zoom.
  const TRect Old = ImageRect();
  // The picture point under the mouse, in picture pixels.
  const double PX = (X - Old.Left) * 100.0 / Zoom, PY = (Y - Old.Top) * 100.0 / Zoom;
  Zoom = NewZoom;
  const std::int32_t W = static_cast<std::int32_t>(std::int64_t{Zoom} * ImageWidth / 100);
  const std::int32_t H = static_cast<std::int32_t>(std::int64_t{Zoom} * ImageHeight / 100);
  const double Left = X - PX * Zoom / 100.0, Top = Y - PY * Zoom / 100.0;
  // ImageRect's formula solved for the pan, with the same truncated halves. Panel 400, picture
  // 1000, no pan, zoom 100 to 120 at X 300: Old.Left is -300, PX 600, Left -420, so PanX becomes
  // -20.
  PanX = static_cast<std::int32_t>(std::nearbyint(Left - PanelWidth / 2 + W / 2));
  PanY = static_cast<std::int32_t>(std::nearbyint(Top - PanelHeight / 2 + H / 2));
  if (W <= PanelWidth && H <= PanelHeight) PanX = PanY = 0;
  return true;
}

TRect TPreviewGeometry::OriginMarkerRect(double X, double Y, std::int32_t PixelsPerInch) const {
  const TMavaIntPoint P = ImageToPanel(X, Y);
  // Above 100 per cent the marker grows with the square root of the zoom. At 96 pixels per inch E
  // is 4 up to zoom 100 and 8 at 400, where C is 200.
  const std::int32_t C =
      Zoom <= 100 ? 100 : static_cast<std::int32_t>(std::nearbyint(std::sqrt(Zoom / 100.0) * 100.0));
  const std::int32_t E = PixelsPerInch * (C * 4) / 9600;
  return {P.X - E + 1, P.Y - E + 1, P.X + E, P.Y + E};
}

bool PointInRect(const TRect& R, std::int32_t X, std::int32_t Y) {
  return X >= R.Left && X <= R.Right && Y >= R.Top && Y <= R.Bottom;
}

QImage BuildPreviewPicture(const TMavaReferenceImage& Image, std::int32_t Cell) {
  if (!Image.HasPicture()) return {};
  const bool Png = Image.IsPng();
  const bool Keyed = Image.HasTransparency() && !Png;
  const QImage& Picture = Image.PictureImage();
  if (Picture.isNull()) return {};
  const std::int32_t W = Picture.width(), H = Picture.height();
  const std::int32_t Opacity = std::clamp(Image.Alpha, 0, 255);
  const bool Translucent = Png || Keyed || Opacity < 255;
  // Opaque: the picture itself (nothing of the checkerboard would show).
  if (!Translucent) return Picture.convertToFormat(QImage::Format_RGB32);

  // One pass: each pixel is keyed as the texture keys it
  // (TMavaBitmapTools::MakeTransparent on 32 bits, with the image's colour,
  // tolerance, outer tolerance 75, override colour and translucency) or
  // given the image's translucency, and laid straight onto the white and
  // silver checkerboard (TGUITools::DrawCheckerboard's pattern). Keeping it
  // to one pass makes the rebuild about as cheap as converting the picture.
  const bool HasAlpha = Picture.hasAlphaChannel();
  const QImage Source = Picture.format() == QImage::Format_ARGB32 || Picture.format() == QImage::Format_RGB32
                            ? Picture
                            : Picture.convertToFormat(HasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  const TColor Key = Image.TransparentColor;
  const int KR = Key & 0xFF, KG = (Key >> 8) & 0xFF, KB = (Key >> 16) & 0xFF;
  const int Tolerance = static_cast<std::uint8_t>(Image.Tolerance);
  const int TolSq = Tolerance * Tolerance;
  int OuterSq = 75 * 75;
  // The outer limit must stay above the inner one, or Feather's size below could come out
  // negative. Tolerance 80 gives TolSq 6400 against 5625, so OuterSq becomes 6401.
  if (OuterSq <= TolSq) OuterSq = TolSq + 1;
  const TColor Replace = static_cast<TColor>(Image.OverrideColor);
  const bool Replacing = Replace != static_cast<TColor>(-1);
  const int RR = Replace & 0xFF, RG = (Replace >> 8) & 0xFF, RB = (Replace >> 16) & 0xFF;
  // The alpha of the feathered band between the two tolerances.
  std::vector<std::uint8_t> Feather;
  if (Keyed) {
    Feather.resize(static_cast<std::size_t>(OuterSq - TolSq) + 1);
    for (int D = TolSq + 1; D <= OuterSq; ++D) {
      // Alpha rises linearly with the squared distance. At tolerance 25 and full opacity the band
      // runs from 625 to 5625, and D 3125, its middle, gives 127.5, rounded to 128.
      int A = static_cast<int>(
          std::nearbyint(255.0 * (D - TolSq) * Opacity / (static_cast<double>(OuterSq - TolSq) * 255.0)));
      if (Opacity < 255) A = Opacity * A / 255;
      Feather[static_cast<std::size_t>(D - TolSq)] = static_cast<std::uint8_t>(std::clamp(A, 0, 255));
    }
  }
  const int Side = std::max(1, Cell);
  const auto Mix = [](int C, int Back, int A) {
    // Divides by 255 with rounding, using shifts alone. C 0 over Back 255 at A 128 gives V 32513,
    // V >> 8 is 127, and the result is 127.
    const int V = C * A + Back * (255 - A) + 128;
    return (V + (V >> 8)) >> 8;
  };
  // Most pixels get the image's own translucency: their channels mixed
  // with white or silver come from two tables.
  std::uint8_t Even[256], Odd[256];
  for (int C = 0; C < 256; ++C) {
    Even[C] = static_cast<std::uint8_t>(Mix(C, 0xFF, Opacity));
    Odd[C] = static_cast<std::uint8_t>(Mix(C, 0xC0, Opacity));
  }
  int Square[511];
  for (int V = -255; V <= 255; ++V) Square[V + 255] = V * V;
  QImage Preview(W, H, QImage::Format_RGB32);
  if (Preview.isNull()) return {};
  const uchar* SourceBits = Source.constBits();
  const qsizetype SourceStride = Source.bytesPerLine();
  // Fetched once before the bands start, because the non-const bits() may detach the image; the
  // bands then write separate rows through this one pointer.
  uchar* PreviewBits = Preview.bits();
  const qsizetype PreviewStride = Preview.bytesPerLine();
  const bool GreyOnly = Image.GrayPixelsOnly;

  const auto Rows = [&, W](int Y0, int Y1) {
    // The checkerboard of one row: true where it is silver.
    std::vector<std::uint8_t> Silver(static_cast<std::size_t>(W));
    for (int Y = Y0; Y < Y1; ++Y) {
      const auto* S = reinterpret_cast<const QRgb*>(SourceBits + SourceStride * Y);
      auto* D = reinterpret_cast<QRgb*>(PreviewBits + PreviewStride * Y);
      // A band can begin in the middle of a cell, so its first row needs the pattern too; after
      // that it changes only where a new row of cells begins.
      if (Y == Y0 || Y % Side == 0) {
        // Silver where the cell's column and row differ in parity.
        const int RowParity = (Y / Side) & 1;
        for (int X = 0; X < W; ++X)
          Silver[static_cast<std::size_t>(X)] = static_cast<std::uint8_t>(((X / Side) & 1) ^ RowParity);
      }
      const std::uint8_t* Back = Silver.data();
      for (int X = 0; X < W; ++X) {
        const QRgb P = S[X];
        int R = qRed(P), G = qGreen(P), B = qBlue(P);
        int A = HasAlpha ? qAlpha(P) : 255;
        if (Keyed) {
          // Partly transparent pixels of a keyed picture keep their own alpha and colour; only
          // alpha 0 and 255 go through the key.
          if (A == 0 || A == 255) {
            const int Dist = Square[R - KR + 255] + Square[G - KG + 255] + Square[B - KB + 255];
            if (Dist <= TolSq) {
              A = 0;
            } else {
              if (Replacing) {
                // The weights add up to 255, so a neutral grey maps to itself. (100, 100, 104)
                // gives Grey 100 and, being within 5 in each channel, counts as grey.
                const int Grey = (54 * R + 182 * G + 19 * B) / 255;
                if (!GreyOnly || (std::abs(B - Grey) <= 5 && std::abs(G - Grey) <= 5 && std::abs(R - Grey) <= 5))
                  R = RR, G = RG, B = RB;
              }
              A = Dist <= OuterSq ? Feather[static_cast<std::size_t>(Dist - TolSq)] : Opacity;
            }
          }
        } else if (Opacity < 255) {
          A = Png ? Opacity * A / 255 : Opacity;
        }
        if (A == 255) {
          D[X] = qRgb(R, G, B);
        } else if (A == 0) {
          D[X] = Back[X] ? qRgb(0xC0, 0xC0, 0xC0) : qRgb(0xFF, 0xFF, 0xFF);
        } else if (A == Opacity) {
          const std::uint8_t* T = Back[X] ? Odd : Even;
          D[X] = qRgb(T[R], T[G], T[B]);
        } else {
          const int Grey = Back[X] ? 0xC0 : 0xFF;
          D[X] = qRgb(Mix(R, Grey, A), Mix(G, Grey, A), Mix(B, Grey, A));
        }
      }
    }
  };

  // Large pictures in bands on the shared thread pool, as Qt converts
  // them; a band no pool thread takes at once is done here, so the call
  // never waits for a busy pool.
  QThreadPool* Pool = QThreadPool::globalInstance();
  // Under 262144 pixels one band does the work; when split, each band has at least 32 rows. 2000
  // by 1000 with 8 pool threads gives 8 bands, the second from row 125 to 250.
  const int Bands = std::int64_t{W} * H < (1 << 18) ? 1 : std::clamp(H / 32, 1, std::max(1, Pool->maxThreadCount()));
  QSemaphore Done;
  int Started = 0;
  for (int i = 1; i < Bands; ++i) {
    const int Y0 = static_cast<int>(std::int64_t{H} * i / Bands), Y1 = static_cast<int>(std::int64_t{H} * (i + 1) / Bands);
    if (Pool->tryStart([&Rows, &Done, Y0, Y1] {
          Rows(Y0, Y1);
          Done.release();
        }))
      ++Started;
    else
      Rows(Y0, Y1);
  }
  // H / Bands equals the Y0 of band 1, so no row is skipped or done twice.
  Rows(0, static_cast<int>(H / Bands));
  // Pool tasks hold references to Rows, Done and the local tables, so the function must not return
  // before each has released once.
  Done.acquire(Started);
  return Preview;
}

void TEditTabMouse::ResetAlignment(std::int32_t Width, std::int32_t Height) {
  // Both handles start at the same height, so CanAlign stays false until one is moved: 1000 by 500
  // gives (100, 450) and (900, 450).
  AlignP1 = {Width / 10, Height * 9 / 10};
  AlignP2 = {Width * 9 / 10, Height * 9 / 10};
}

// Any press drops the old crop, even one on a handle. Where both handles are within Grip, the
// first wins.
void TEditTabMouse::Press(TMavaIntPoint P, std::int32_t Grip) {
  CropRect = {};
  Moved = false;
  Pressed = true;
  if (std::abs(P.X - AlignP1.X) <= Grip && std::abs(P.Y - AlignP1.Y) <= Grip)
    Mode = MmAlignFirst;
  else if (std::abs(P.X - AlignP2.X) <= Grip && std::abs(P.Y - AlignP2.Y) <= Grip)
    Mode = MmAlignSecond;
  else {
    // The crop starts only once the mouse has really moved.
    Mode = MmNone;
    CropStart = P;
  }
}

bool TEditTabMouse::Drag(TMavaIntPoint P) {
  if (!Pressed) return false;
  Moved = true;
  switch (Mode) {
    case MmNone:
      // Both distances must pass 3: from (10, 10), a drag to (14, 13) starts nothing, and (14, 14)
      // gives the crop (10, 10, 15, 15). Moved is already true in either case.
      if (std::abs(P.X - CropStart.X) <= 3 || std::abs(P.Y - CropStart.Y) <= 3) return false;
      Mode = MmCrop;
      [[fallthrough]];
    case MmCrop:
      CropRect = {std::min(P.X, CropStart.X), std::min(P.Y, CropStart.Y), std::max(P.X, CropStart.X) + 1,
                  std::max(P.Y, CropStart.Y) + 1};
      return true;
    case MmAlignFirst:
      AlignP1 = P;
      return true;
    case MmAlignSecond:
      AlignP2 = P;
      return true;
    default:
      return false;
  }
}

bool TEditTabMouse::RightRelease(bool MovedSincePress) {
  if (MovedSincePress || !HasCrop()) return false;
  CropRect = {};
  return true;
}

double TEditTabMouse::AlignAngle() const {
  if (AlignP1.X == AlignP2.X) return 0.0;
  // Swapping the handles leaves the quotient, and so the angle, unchanged. Y grows downwards: from
  // (0, 0) to (100, 100) the result is -45.
  return -std::atan(static_cast<double>(AlignP2.Y - AlignP1.Y) / (AlignP2.X - AlignP1.X)) * 180.0 / M_PI;
}

// Import, Open and Screenshot are not set here and keep their default of true.
TControlStates ControlStates(const TControlInput& In) {
  TControlStates S;
  const bool I = In.HasImage;
  S.NameEdit = S.ViewBox = S.BlendEdit = I;
  S.ScaleX = S.ScaleY = I && !In.PictureEmpty;
  S.ScaleXChecked = I && In.Mode == MmHorizontalScale;
  S.ScaleYChecked = I && In.Mode == MmVerticalScale;
  S.Paste = In.ClipboardPicture;
  S.PictureActions = I;
  S.Transparent = I && !In.IsPng;
  S.TranspColor = I && !In.IsPng && In.HasTransparency;
  S.Checkbox = I && In.HasTransparency;
  S.NonTransparentColor = (S.TranspColor || (I && In.IsPng)) && In.OverrideChecked;
  S.Tolerance = S.TranspColor;
  S.GrayPixelsOnly = I && In.OverrideChecked;
  S.Export = In.NumberOfImages > 0;
  S.Crop = I && In.HasCrop;
  S.Align = I && In.CanAlign;
  S.ZoomExtents = I && In.FitZoom != In.Zoom;
  S.ZoomNormal = I && In.Zoom != 100;
  S.ZoomIn = I && In.Zoom < MaxZoom;
  S.ZoomOut = I && In.Zoom > MinZoom;
  S.ShowStations = In.HasStations;
  S.ShowButtocks = In.HasButtocks;
  S.ShowWaterlines = In.HasWaterlines;
  S.Gallery = I;
  S.ImageContext = I && !In.PictureEmpty && In.On2DPage;
  S.View3DContext = I && !In.PictureEmpty;
  return S;
}

std::string PixelText(std::int32_t Pixels) { return std::to_string(Pixels) + " px"; }

}  // namespace MavaBackgroundImages
