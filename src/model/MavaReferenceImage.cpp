#include "model/MavaReferenceImage.h"

#include "foundation/MavaFileBuffer.h"

void TMavaReferenceImage::Clear() {
  Name.clear();
  View = FvPerspective;
  ReservedValue = 100;
  Origin = TReferenceImageDataPoint();
  ScaleX = ScaleY = 1.0;
  Transparent = false;
  KeepInBack = true;
  Distance = 0.0;
  Alpha = 255;
  TransparentColor = 0xFFFFFF;
  OverrideColor = -1;
  GrayPixelsOnly = false;
  Visible = true;
  EqualScale = true;
  ReservedFlag = false;
  Tolerance = 30;
  Flags = 1;
  ImageFormat = 0;
  PictureWidth = PictureHeight = 0;
  PictureBytes.clear();
}

void TMavaReferenceImage::SaveToStream(TMavaFileBuffer&) {}
void TMavaReferenceImage::LoadFromStream(TMavaFileBuffer&) {}
