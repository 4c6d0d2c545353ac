#pragma once
// Where a printed viewport goes on the page: the arithmetic of printing a
// picture of an OpenGL viewport, free of printers and widgets.
//
// A viewport is printed as one picture under a title line and a line with
// its scale. The picture is rendered offscreen, its white border cropped,
// and it is fitted into the printable area below the heading, as large as
// it goes while keeping its shape, centred in that area both ways; it is
// turned a quarter turn (by -90 degrees) when that makes it larger, as a
// wide view does on an upright page.
#include <cstdint>
#include <string>

// The printable area of a page in printer pixels and the printer's
// resolution.
struct TMavaPrintPage {
  std::int32_t Width = 0, Height = 0;
  std::int32_t DotsPerInch = 0;
};

struct TMavaPrintRect {
  std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TMavaPrintRect&) const = default;
};

struct TMavaPrintPlacement {
  // False when nothing can be printed (no page, no picture).
  bool Valid = false;
  // The picture is turned by -90 degrees before it is placed.
  bool Turn = false;
  TMavaPrintRect Title;
  // The line under the title that gives the scale.
  TMavaPrintRect ScaleLine;
  // Where the (turned) picture goes, in printer pixels.
  TMavaPrintRect Picture;
  // Printer pixels per picture pixel.
  double Scale = 0.0;
};

class TMavaViewportPrintLayout {
public:
  TMavaViewportPrintLayout() = delete;

  // The picture is rendered no larger than this box (long side by short
  // side): the size at which lines and text of the viewport still read on
  // paper; a larger picture only makes them hair-thin and costs memory.
  static constexpr std::int32_t MaxRenderLong = 3000;
  static constexpr std::int32_t MaxRenderShort = 2000;
  // The title line: text of this height in points, and the gap below it.
  static constexpr double TitlePoints = 12.0;
  static constexpr double ScaleLinePoints = 12.0;
  static constexpr double TitleGapPoints = 6.0;

  // The box the viewport renders its picture into (it fits its own shape
  // into the box): the printable area at printer resolution, oriented like
  // the viewport (ViewWidth x ViewHeight), and no larger than
  // MaxRenderLong x MaxRenderShort. 0 x 0 when there is no page or view.
  static void RenderBox(const TMavaPrintPage& Page, std::int32_t ViewWidth, std::int32_t ViewHeight,
                        std::int32_t& Width, std::int32_t& Height);
  // The height of the title line, the scale line and the gap in printer
  // pixels.
  static std::int32_t TitleHeight(const TMavaPrintPage& Page);
  // Where the title and a picture of PictureWidth x PictureHeight go.
  static TMavaPrintPlacement Place(const TMavaPrintPage& Page, std::int32_t PictureWidth,
                                   std::int32_t PictureHeight);
  // The ratio of a length in the model to the same length on paper: the
  // model's metres per picture pixel over the paper's metres per picture
  // pixel (printer pixels per picture pixel at DotsPerInch). 0 when any of
  // them is not positive.
  static double ScaleRatio(double ModelMetresPerPicturePixel, double PrinterPixelsPerPicturePixel,
                           std::int32_t DotsPerInch);
  // "1:N" for a reduction (N rounded), "N:1" for an enlargement; empty for
  // no ratio.
  static std::string ScaleText(double Ratio);
};
