/*
 * Works out by arithmetic alone how large to render a picture, where it goes under the heading and
 * which scale to print. The heading height is taken off the page first, and both RenderBox and
 * Place work with the area that is left. The Scale found by Place is in printer pixels per picture
 * pixel, the unit ScaleRatio takes, and ScaleText words the resulting ratio. Unusable sizes give a
 * zero box, an invalid placement, 0 or an empty string instead of an error.
 */
#include "drawing/MavaPrintLayout.h"

#include <algorithm>
#include <cmath>

namespace {

std::int32_t Points(double Points, std::int32_t DotsPerInch) {
  // A point is 1/72 inch, so the 30 points of the heading take 125 pixels at 300 dpi.
  return static_cast<std::int32_t>(std::lround(Points * std::max(DotsPerInch, 1) / 72.0));
}

// How much larger a W x H picture can be drawn inside an AW x AH area.
double FitScale(double W, double H, double AW, double AH) { return std::min(AW / W, AH / H); }

}  // namespace

void TMavaViewportPrintLayout::RenderBox(const TMavaPrintPage& Page, std::int32_t ViewWidth,
                                         std::int32_t ViewHeight, std::int32_t& Width, std::int32_t& Height) {
  Width = Height = 0;
  const std::int32_t AreaHeight = Page.Height - TitleHeight(Page);
  if (Page.Width <= 0 || AreaHeight <= 0 || ViewWidth <= 0 || ViewHeight <= 0) return;
  // An area of 2480 x 3383 is limited to 3000 by 2000, and a view of 800 x 600 then gets width
  // 3000 and height 2000.
  const std::int32_t Long = std::min(std::max(Page.Width, AreaHeight), MaxRenderLong);
  const std::int32_t Short = std::min(std::min(Page.Width, AreaHeight), MaxRenderShort);
  const bool Wide = ViewWidth >= ViewHeight;
  Width = Wide ? Long : Short;
  Height = Wide ? Short : Long;
}

std::int32_t TMavaViewportPrintLayout::TitleHeight(const TMavaPrintPage& Page) {
  return Points(TitlePoints + ScaleLinePoints + TitleGapPoints, Page.DotsPerInch);
}

TMavaPrintPlacement TMavaViewportPrintLayout::Place(const TMavaPrintPage& Page, std::int32_t PictureWidth,
                                                    std::int32_t PictureHeight) {
  TMavaPrintPlacement P;
  const std::int32_t Top = TitleHeight(Page);
  const std::int32_t AreaWidth = Page.Width, AreaHeight = Page.Height - Top;
  if (AreaWidth <= 0 || AreaHeight <= 0 || PictureWidth <= 0 || PictureHeight <= 0) return P;
  P.Valid = true;
  P.Title = {0, 0, Page.Width, Points(TitlePoints, Page.DotsPerInch)};
  P.ScaleLine = {0, P.Title.Height, Page.Width, Points(ScaleLinePoints, Page.DotsPerInch)};
  const double Upright = FitScale(PictureWidth, PictureHeight, AreaWidth, AreaHeight);
  const double Turned = FitScale(PictureHeight, PictureWidth, AreaWidth, AreaHeight);
  // A tie stays upright. A 3000 x 1000 picture in a 2400 x 3000 area scales by 0.8 upright and 1.0
  // turned, so it is turned.
  P.Turn = Turned > Upright;
  P.Scale = std::max(Upright, Turned);
  const double W = (P.Turn ? PictureHeight : PictureWidth) * P.Scale;
  const double H = (P.Turn ? PictureWidth : PictureHeight) * P.Scale;
  // Rounding never lets the picture out of the area.
  P.Picture.Width = std::clamp<std::int32_t>(static_cast<std::int32_t>(std::lround(W)), 1, AreaWidth);
  // The lower bound leaves a very thin picture at least one pixel.
  P.Picture.Height = std::clamp<std::int32_t>(static_cast<std::int32_t>(std::lround(H)), 1, AreaHeight);
  // Centred in the area under the heading.
  P.Picture.Left = (AreaWidth - P.Picture.Width) / 2;
  P.Picture.Top = Top + (AreaHeight - P.Picture.Height) / 2;
  return P;
}

double TMavaViewportPrintLayout::ScaleRatio(double ModelMetresPerPicturePixel, double PrinterPixelsPerPicturePixel,
                                            std::int32_t DotsPerInch) {
  // The negated comparisons refuse NaN as well as zero and negative values.
  if (!(ModelMetresPerPicturePixel > 0.0) || !(PrinterPixelsPerPicturePixel > 0.0) || DotsPerInch <= 0) return 0.0;
  // At 254 dpi and one printer pixel per picture pixel this is 0.0001 m, so 0.01 m of model per
  // picture pixel gives a ratio of 100.
  const double PaperMetres = PrinterPixelsPerPicturePixel * 0.0254 / DotsPerInch;
  const double Ratio = ModelMetresPerPicturePixel / PaperMetres;
  return std::isfinite(Ratio) ? Ratio : 0.0;
}

std::string TMavaViewportPrintLayout::ScaleText(double Ratio) {
  if (!(Ratio > 0.0) || !std::isfinite(Ratio) || Ratio > 1e12 || Ratio < 1e-12) return {};
  // Both forms round to whole numbers: 99.6 gives 1:100 and 0.5 gives 2:1.
  if (Ratio >= 1.0) return "1:" + std::to_string(std::llround(Ratio));
  return std::to_string(std::llround(1.0 / Ratio)) + ":1";
}
