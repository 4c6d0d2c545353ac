#pragma once
// The hull section at a draught mark and the painted scale on it: the
// curves in which the mark's plane (x = X across the hull, y = Offset along
// it) cuts the layers used in hydrostatics, and the pieces of those curves
// between the mark's lower and upper level that make up the scale.
#include <memory>
#include <vector>

#include "foundation/MavaBaseUnit.h"

class TTavren;
class TMavaSpline;
class TMavaIntersection;
class TMavaDraughtMark;
class IMavaOpenGLViewport;
class IMavaViewport;

// A piece of an intersection curve between two parameters.
struct TSplineSegment {
  TMavaSpline* Spline = nullptr;
  double T0 = 0.0, T1 = 0.0;
};
using TSplineSements = std::vector<TSplineSegment>;

class TMavaDraughtMarkSection {
public:
  explicit TMavaDraughtMarkSection(TTavren* Owner);
  ~TMavaDraughtMarkSection();
  TMavaDraughtMarkSection(const TMavaDraughtMarkSection&) = delete;
  TMavaDraughtMarkSection& operator=(const TMavaDraughtMarkSection&) = delete;

  bool IsBuilt() const;
  // False drops the curves; they are built again on demand.
  void Invalidate(bool Flag);
  // The section through Mark's plane, one side, hydrostatic layers only.
  void BuildCurves(const TMavaDraughtMark& Mark);
  // The scale's pieces; none unless the mark is used.
  TSplineSements CollectSegments(const TMavaDraughtMark& Mark);
  // Each piece white under red, at +y and (symmetric marks) at -y; a mark
  // on one side only lies in the centre plane. Only for a used, visible mark.
  void Draw(const TMavaDraughtMark& Mark, IMavaOpenGLViewport& Viewport);
  // The same in a 2D view: each piece projected, white under red.
  void Draw(const TMavaDraughtMark& Mark, IMavaViewport& Viewport);
  // Widens the box by the section's curves, whatever Use and Visible say.
  void Extents(const TMavaDraughtMark& Mark, T3DCoordinate& Min, T3DCoordinate& Max);
  TMavaIntersection& Intersection() { return *FIntersection; }

  // The 101 points of a piece as drawn (y = 0 for a mark on one side).
  static std::vector<T3DCoordinate> SegmentPoints(const TSplineSegment& Segment, bool Symmetric);

private:
  std::unique_ptr<TMavaIntersection> FIntersection;
};

// Points the model's draught-mark hooks (3D and 2D drawing, extents) at the
// marks' scales. Each mark's section is kept between frames and built again
// when the mark's plane or the hull changed.
void InstallDraughtMarkDrawing(TTavren& Model);
