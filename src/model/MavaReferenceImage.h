#pragma once
// TMavaReferenceImage, as far as the model file needs it: the fields of a
// calibrated reference (background) picture and its stored record. The
// imaging subsystem adds drawing, texture upload, calibration and editing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "foundation/MavaColorTypes.h"
#include "viewports/MavaViewTypes.h"

class TMavaFileBuffer;
class TTavren;

// The calibration point: a picture pixel and the model coordinates it shows.
struct TReferenceImageDataPoint {
  double PixelX = 0.0, PixelY = 0.0, X = 0.0, Y = 0.0;
};

class TMavaReferenceImage {
public:
  explicit TMavaReferenceImage(TTavren* AOwner) : Owner(AOwner) { Clear(); }
  void Clear();
  // The stored record; the model file's version gates its fields.
  void SaveToStream(TMavaFileBuffer& Buffer);
  void LoadFromStream(TMavaFileBuffer& Buffer);
  // A picture that is present and not empty.
  bool HasPicture() const { return !PictureBytes.empty() && PictureWidth > 0 && PictureHeight > 0; }
  // Calibration: picture pixel to model coordinates in the view's plane
  // (horizontal, vertical) and back; BottomLeft anchors the rectangle.
  T2DCoordinate PixelToModel(double PX, double PY) const;
  T2DCoordinate BottomLeft() const { return PixelToModel(0.0, PictureHeight - 1.0); }
  T2DCoordinate ModelToPixel(double H, double V) const;
  // Clamps the calibration pixel into the picture, keeping the mapping.
  void NormalizeOrigin();
  // The usage set as written for Version (usages that version lacks left out).
  std::uint16_t FlagsForVersion(std::uint16_t Version) const;

  std::string Name;
  TMavaViewType View = FvPerspective;
  std::int32_t ReservedValue = 100;
  TReferenceImageDataPoint Origin;
  double ScaleX = 1.0, ScaleY = 1.0;
  bool Transparent = false;
  bool KeepInBack = true;
  double Distance = 0.0;
  std::int32_t Alpha = 255;
  TColor TransparentColor = 0xFFFFFF;
  std::int32_t OverrideColor = -1;
  bool GrayPixelsOnly = false;
  bool Visible = true;
  bool EqualScale = true;
  bool ReservedFlag = false;
  std::int32_t Tolerance = 30;
  std::uint16_t Flags = 1;
  // 0 JPEG, 1 metafile, 2 bitmap, 3 PNG.
  std::uint8_t ImageFormat = 0;
  // The picture as stored: its size and its own file bytes (JPEG, metafile,
  // BMP or PNG data), kept unchanged so that saving writes what was read.
  std::int32_t PictureWidth = 0, PictureHeight = 0;
  std::vector<std::uint8_t> PictureBytes;
  TTavren* Owner;

private:
  void AddStoredPicture(TMavaFileBuffer& Buffer) const;
};
