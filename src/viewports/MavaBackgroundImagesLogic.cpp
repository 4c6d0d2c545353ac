#include "viewports/MavaBackgroundImagesLogic.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "drawing/MavaBitmapTools.h"
#include "model/MavaReferenceImage.h"
#include "ui/GUITools.h"

namespace MavaBackgroundImages {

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
  const TRect Old = ImageRect();
  // The picture point under the mouse, in picture pixels.
  const double PX = (X - Old.Left) * 100.0 / Zoom, PY = (Y - Old.Top) * 100.0 / Zoom;
  Zoom = NewZoom;
  const std::int32_t W = static_cast<std::int32_t>(std::int64_t{Zoom} * ImageWidth / 100);
  const std::int32_t H = static_cast<std::int32_t>(std::int64_t{Zoom} * ImageHeight / 100);
  const double Left = X - PX * Zoom / 100.0, Top = Y - PY * Zoom / 100.0;
  PanX = static_cast<std::int32_t>(std::nearbyint(Left - PanelWidth / 2 + W / 2));
  PanY = static_cast<std::int32_t>(std::nearbyint(Top - PanelHeight / 2 + H / 2));
  if (W <= PanelWidth && H <= PanelHeight) PanX = PanY = 0;
  return true;
}

TRect TPreviewGeometry::OriginMarkerRect(double X, double Y, std::int32_t PixelsPerInch) const {
  const TMavaIntPoint P = ImageToPanel(X, Y);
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

  // The picture with its transparency in 32 bits when anything shows
  // through, else drawn straight onto the preview.
  TMavaBitmap Work;
  bool Translucent = Png || Keyed || Image.Alpha < 255;
  if (Translucent) {
    Work.Image = Picture.convertToFormat(QImage::Format_ARGB32);
    if (Keyed) {
      TMavaBitmapTools::MakeTransparent(Work, Image.TransparentColor, static_cast<std::uint8_t>(Image.Tolerance), 75,
                                        static_cast<TColor>(Image.OverrideColor),
                                        static_cast<std::uint8_t>(Image.Alpha), Image.GrayPixelsOnly,
                                        static_cast<std::uint8_t>(Image.Alpha));
    } else if (Image.Alpha < 255) {
      TMavaBitmapTools::SetAlpha(Work, static_cast<std::uint8_t>(Image.Alpha), Png);
    }
  }

  QImage Preview(W, H, QImage::Format_RGB32);
  if (Translucent) {
    TGUITools::DrawCheckerboard(Preview, {0, 0, W, H}, std::max(1, Cell), 0);
    QPainter P(&Preview);
    P.drawImage(0, 0, Work.Image);
  } else {
    QPainter P(&Preview);
    P.setCompositionMode(QPainter::CompositionMode_Source);
    P.drawImage(0, 0, Picture);
  }
  return Preview;
}

void TEditTabMouse::ResetAlignment(std::int32_t Width, std::int32_t Height) {
  AlignP1 = {Width / 10, Height * 9 / 10};
  AlignP2 = {Width * 9 / 10, Height * 9 / 10};
}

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
  return -std::atan(static_cast<double>(AlignP2.Y - AlignP1.Y) / (AlignP2.X - AlignP1.X)) * 180.0 / M_PI;
}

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
