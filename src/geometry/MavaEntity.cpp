/*
 * Supplies the default behaviour that drawable entities inherit: two-phase creation, copying, a
 * lazily computed bounding box and neutral results for picking. Make constructs the object and
 * then runs Initialize, so the virtual Clear reaches the final class. Reads of the box test Build
 * and call Rebuild while it is clear; SetBuild(false) zeroes the corners when it drops the flag.
 */
#include "geometry/MavaEntity.h"

#include <cmath>

std::unique_ptr<TMavaEntity> TMavaEntity::Create() { return Make<TMavaEntity>(); }

std::unique_ptr<TMavaEntity> TMavaEntity::NewInstance() const { return Create(); }

void TMavaEntity::Initialize() {
  OnTransformPoint = nullptr;
  Clear();
  SetBuild(false);
}

std::unique_ptr<TMavaEntity> TMavaEntity::CreateCopy() const {
  std::unique_ptr<TMavaEntity> copy = NewInstance();
  copy->Assign(*this);
  return copy;
}

T3DCoordinate TMavaEntity::GetMin() {
  if (!Build) Rebuild();
  return Min;
}

T3DCoordinate TMavaEntity::GetMax() {
  if (!Build) Rebuild();
  return Max;
}

void TMavaEntity::SetBuild(bool Value) {
  if (Value == Build) return;
  Build = Value;
  if (!Value) {
    Min = T3DCoordinate{};
    Max = T3DCoordinate{};
  }
}

void TMavaEntity::Assign(const TMavaEntity& Source) {
  // Flag and box travel together, bypassing SetBuild, so the corners of a built source are usable
  // without another Rebuild.
  Build = Source.Build;
  Min = Source.Min;
  Max = Source.Max;
  PenWidth = Source.PenWidth;
  Color = Source.Color;
  PenStyle = Source.PenStyle;
  Alpha = Source.Alpha;
}

void TMavaEntity::Clear() {
  Selected = false;
  SetBuild(false);
  // SetBuild returns early when the flag is already clear, so the box is zeroed here as well.
  Min = T3DCoordinate{};
  Max = T3DCoordinate{};
  Color = 0;
  PenWidth = 1.0f;
  Alpha = 255;
  PenStyle = psSolid;
  DepthOffset = 0;
}

std::int32_t TMavaEntity::DistanceToCursor(std::int32_t, std::int32_t, const IMavaViewport&) { return NotPicked; }

double TMavaEntity::DistanceToCursorGL(std::int32_t, std::int32_t, const IMavaOpenGLViewport&, T3DCoordinate& Point,
                                       double& Depth) {
  Point = T3DCoordinate{};
  Depth = NotPicked;
  return NotPicked;
}

void TMavaEntity::Extents(T3DCoordinate& BoxMin, T3DCoordinate& BoxMax) {
  if (!Build) Rebuild();
  MinMax(Min, BoxMin, BoxMax);
  MinMax(Max, BoxMin, BoxMax);
}

void TMavaEntity::Draw(IMavaViewport& Viewport) {
  if (!Build) Rebuild();
  Viewport.SetPenColor(Color);
  Viewport.SetPenStyle(PenStyle);
  // In the default rounding mode halves go to the even neighbour: 1.5 and 2.5 both give 2, 0.5
  // gives 0.
  Viewport.SetPenWidth(static_cast<std::int32_t>(std::nearbyint(PenWidth)));
}

void TMavaEntity::DrawGLBodyplan(IMavaOpenGLViewport&, const T3DPlane&) {}

void TMavaEntity::DrawGL(IMavaOpenGLViewport&, const IMavaWaveSettings*) {
  if (!Build) Rebuild();
}

bool TMavaEntity::InsideRect(const IMavaOpenGLViewport& Viewport, const TRect& Rect, bool) {
  auto inRect = [&](const TMavaIntPoint& P) {
    return P.X >= Rect.Left && P.X < Rect.Right && P.Y >= Rect.Top && P.Y < Rect.Bottom;
  };
  const TMavaIntPoint p1 = Viewport.ProjectToPixel(GetMin());
  const TMavaIntPoint p2 = Viewport.ProjectToPixel(GetMax());
  return inRect(p1) && inRect(p2);
}

void TMavaEntity::LoadBinary(TMavaFileBuffer&) {}

// Leaves Build clear, so with this version each read of the box calls it again; an override sets
// the flag once Min and Max are filled.
void TMavaEntity::Rebuild() {}

void TMavaEntity::SaveBinary(TMavaFileBuffer&) {}
