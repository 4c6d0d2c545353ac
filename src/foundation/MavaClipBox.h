#pragma once
// The small rules that the drawing and picking code of every entity shares:
// the clipping box of an OpenGL viewport and the tests of points and segments
// against it, projection onto the coordinate planes, the pixel distance from
// the cursor to a segment on screen, the body-plan mirror rule and the
// tie-break between two pick candidates. Stateless; nothing here allocates.
#include <cstdint>

#include "foundation/MavaBaseUnit.h"

// A screen rectangle in pixels, y growing downwards. A point (x, y) lies in
// it when Left <= x < Right and Top <= y < Bottom.
struct TRect {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The clipping box of an OpenGL viewport. An inactive box contains no point.
struct TMavaClipBox {
  bool Active = false;
  T3DCoordinate Min;
  T3DCoordinate Max;
};

// The distance that every picking routine reports for "not near the cursor".
constexpr std::int32_t NotPicked = 1000000;

bool ClipBoxIsValid(const T3DCoordinate& Min, const T3DCoordinate& Max);
void SetClipBox(TMavaClipBox& Box, const T3DCoordinate& Min, const T3DCoordinate& Max);
void InflateClipBox(TMavaClipBox& Box, double Margin);
void InflateClipBoxXYZ(TMavaClipBox& Box, double MX, double MY, double MZ);
bool PointInsideClipBox(const TMavaClipBox& Box, const T3DCoordinate& P);
bool SegmentIntersectsClipBox(const TMavaClipBox& Box, const T3DCoordinate& P1, const T3DCoordinate& P2);
// Strict overlap of a box with a clip box; neither active flag is read.
bool ClipBoxesOverlap(const TMavaClipBox& Box, const TMavaClipBox& Clip);
bool SegmentIntersectsBox(const T3DCoordinate& P1, const T3DCoordinate& P2, const T3DCoordinate& Min,
                          const T3DCoordinate& Max);

// PtXY -> (X, Y), PtXZ -> (X, Z), PtYZ -> (Y, Z).
T2DCoordinate Project2D(const T3DCoordinate& P, TMavaPlaneType PlaneType);
// The point of Plane whose two coordinates of PlaneType are Q; the origin for PtFree.
T3DCoordinate Unproject2D(const T2DCoordinate& Q, TMavaPlaneType PlaneType, const T3DPlane& Plane);

// Pixel distance from the cursor (X, Y) to the screen segment S1-S2, or
// NotPicked when the segment lies off the primary screen or the foot of the
// perpendicular falls outside the segment or the screen. T returns the
// fraction of the foot along the segment.
double CursorDistanceToSegmentInt(const TMavaIntPoint& S1, const TMavaIntPoint& S2, std::int32_t X, std::int32_t Y,
                                  double& T);
// The same for real screen coordinates; T is reset to 0 when the foot lies
// outside the segment.
double CursorDistanceToSegment(const T2DCoordinate& S1, const T2DCoordinate& S2, std::int32_t X, std::int32_t Y,
                               double& T);

// Size in pixels of the small square markers drawn at points.
std::uint8_t ScaledMarkerSize();

// Whether the body plan shows P on the other side of the centre plane: points
// aft of SplitX with y > 0 and points forward of it with y < 0 are mirrored.
bool IsMirroredInBodyPlan(const T3DCoordinate& P, double SplitX);

// Pick tie-break: whether the candidate (Distance, Depth) beats the best so
// far; when it does, the best is replaced by it.
bool IsBetterPick(double Distance, double Depth, double& BestDistance, double& BestDepth, std::int32_t Radius);
bool IsBetterPickAtCursor(const T3DCoordinate& Projected, std::int32_t X, std::int32_t Y, double& BestDistance,
                          double& BestDepth, std::int32_t Radius);
