#pragma once
// What the background-images window decides, without a window: the 2D
// preview's zoom, pan and mapping between panel and picture pixels, the
// reference-point marker's size, the preview picture (the image with its
// transparency over a checkerboard), the press-drag-release rules of the
// preview on the General and Edit tabs (reference point, colour pick, crop
// rectangle, alignment handles), the alignment angle and the enabled and
// checked state of every item. The window (app/gui/MavaBackgroundImagesDlg)
// feeds its events in and shows what comes out.
#include <QImage>
#include <cstdint>
#include <string>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaClipBox.h"

class TMavaReferenceImage;

namespace MavaBackgroundImages {

constexpr std::int32_t MinZoom = 5;
constexpr std::int32_t MaxZoom = 1000;

// The zoom step at a zoom: 100 from 500 up, 50 from 400, 25 from 200, 20
// from 100, 10 below.
std::int32_t ZoomStep(std::int32_t Zoom);
// The font size of the reference point's label at a zoom.
std::int32_t MarkerFontSize(std::int32_t Zoom);

// Panel and picture of the preview. Picture pixels are preview pixels.
struct TPreviewGeometry {
  std::int32_t PanelWidth = 0, PanelHeight = 0;
  std::int32_t ImageWidth = 0, ImageHeight = 0;  // 0: no preview picture
  std::int32_t Zoom = 100;                       // per cent, MinZoom .. MaxZoom
  std::int32_t PanX = 0, PanY = 0;               // offset of the picture's centre

  bool HasPicture() const { return ImageWidth > 0 && ImageHeight > 0; }
  // Where the picture lies in the panel (right and bottom exclusive);
  // empty without a picture.
  TRect ImageRect() const;
  // The zoom at which the whole picture fits the panel, never below
  // MinZoom (a panel not laid out yet, or a picture far wider than the
  // panel, would give 0); 100 without a picture.
  std::int32_t FitZoom() const;
  TMavaIntPoint ImageToPanel(double X, double Y) const;
  TMavaIntPoint PanelToImage(std::int32_t X, std::int32_t Y) const;
  // The picture pixel under a panel point, held inside the picture.
  TMavaIntPoint ClampedPanelToImage(std::int32_t X, std::int32_t Y) const;
  // One zoom step in or out about a panel point: the picture pixel under it
  // stays under it, and a picture that then fits the panel is centred.
  // False (nothing changed) at the limits.
  bool ZoomAbout(std::int32_t X, std::int32_t Y, bool In);
  bool ZoomAboutCentre(bool In) { return ZoomAbout(PanelWidth / 2, PanelHeight / 2, In); }
  // The reference point's marker for picture pixel (X, Y); half-size from
  // the screen's pixels per inch and the zoom. Right and bottom inclusive.
  TRect OriginMarkerRect(double X, double Y, std::int32_t PixelsPerInch) const;
};

bool PointInRect(const TRect& R, std::int32_t X, std::int32_t Y);

// The preview picture of an image: 24 bits, the picture's size, the
// picture with its transparency, translucency and override colour applied
// drawn over a white and silver checkerboard of Cell pixels. Null without a
// picture.
QImage BuildPreviewPicture(const TMavaReferenceImage& Image, std::int32_t Cell);

// Mouse modes of the window.
enum TMouseMode : std::uint8_t {
  MmNone = 0,
  MmReferencePoint = 1,
  MmAlignFirst = 2,
  MmAlignSecond = 3,
  MmCrop = 4,
  MmPickColor = 5,
  MmHorizontalScale = 6,
  MmVerticalScale = 7
};

// The Edit tab's press, drag and release in picture pixels: the crop
// rectangle (shown only once the mouse moved more than 3 pixels from the
// press in x and in y) and the two alignment handles.
struct TEditTabMouse {
  TMouseMode Mode = MmNone;
  TRect CropRect;  // right and bottom exclusive; empty when none
  TMavaIntPoint CropStart;
  TMavaIntPoint AlignP1, AlignP2;
  bool Moved = false;
  bool Pressed = false;  // the left button is down

  bool HasCrop() const { return CropRect.Right > CropRect.Left && CropRect.Bottom > CropRect.Top; }
  // The handles' places for a picture of that size.
  void ResetAlignment(std::int32_t Width, std::int32_t Height);
  // P: the picture pixel under the mouse, clamped; Grip: how near a handle
  // a press must be, in picture pixels.
  void Press(TMavaIntPoint P, std::int32_t Grip);
  // True when something to show changed.
  bool Drag(TMavaIntPoint P);
  // A right release without movement removes the crop; true when it did.
  bool RightRelease(bool MovedSincePress);
  void Release() { Mode = MmNone, Pressed = false; }
  // Align needs handles that differ in x and in y.
  bool CanAlign() const { return AlignP1.X != AlignP2.X && AlignP1.Y != AlignP2.Y; }
  // The rotation, in degrees, that makes the line from AlignP1 to AlignP2
  // horizontal.
  double AlignAngle() const;
};

// What the enabled and checked states depend on.
struct TControlInput {
  bool HasImage = false;       // a current image
  bool PictureEmpty = true;    // its picture is empty
  bool IsPng = false;          // a PNG with transparent pixels
  bool HasTransparency = false;
  bool OverrideChecked = false;  // the colour-override box
  bool ClipboardPicture = false;
  std::int32_t NumberOfImages = 0;
  bool HasCrop = false;
  bool CanAlign = false;
  std::int32_t Zoom = 100, FitZoom = 100;
  TMouseMode Mode = MmNone;
  bool HasStations = false, HasButtocks = false, HasWaterlines = false;
  bool On2DPage = true;
};

struct TControlStates {
  bool NameEdit = false, ViewBox = false, BlendEdit = false;
  bool ScaleXChecked = false, ScaleYChecked = false, ScaleX = false, ScaleY = false;
  bool Paste = false, PictureActions = false;  // print, delete, mirrors, rotations, save, resize, remove border
  bool Transparent = false, TranspColor = false, Checkbox = false, NonTransparentColor = false, Tolerance = false;
  bool GrayPixelsOnly = false;
  bool Export = false, Import = true, Open = true, Screenshot = true;
  bool Crop = false, Align = false;
  bool ZoomExtents = false, ZoomNormal = false, ZoomIn = false, ZoomOut = false;
  bool ShowStations = false, ShowButtocks = false, ShowWaterlines = false;
  bool Gallery = false;
  bool ImageContext = false, View3DContext = false;
};

TControlStates ControlStates(const TControlInput& In);

// "1234 px" and the picture's memory at 24 bits.
std::string PixelText(std::int32_t Pixels);

}  // namespace MavaBackgroundImages
