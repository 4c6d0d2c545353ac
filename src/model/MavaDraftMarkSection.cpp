/*
 * Finds and draws the part of the hull section that carries a draught mark. BuildCurves cuts the
 * hull with the mark's plane, CollectSegments splits the curves at the mark's two levels and keeps
 * the pieces between them, and Draw turns these into polylines, mirrored for a symmetric mark.
 * InstallDraughtMarkDrawing hooks this into three events of the model, which share one cache of
 * sections. The cut is made on demand and repeated when the plane or the hull has changed.
 */
#include "model/MavaDraftMarkSection.h"

#include <algorithm>
#include <map>
#include <memory>

#include "drawing/MavaOpenGLModelServices.h"
#include "drawing/MavaViewportServices.h"
#include "foundation/MavaFileTools.h"
#include "geometry/MavaCurve.h"
#include "geometry/MavaSpline.h"
#include "model/MavaDraftMarkUnit.h"
#include "model/MavaIntersection.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// Whether the piece T0..T1 of a longitudinal mark's curve passes x = X:
// forty steps along it, strictly between two neighbours.
bool CrossesX(TMavaSpline& S, double T0, double T1, double X) {
  double Previous = S.Value(T0).X;
  for (int i = 1; i <= 40; ++i) {
    const double Current = S.Value(T0 + (T1 - T0) * i / 40.0).X;
    // Tested in both directions, as X may rise or fall along the curve: neighbours at 9.8 and 10.1
    // pass X = 10. Stepping also finds a piece that passes X and comes back, so that both its ends
    // lie on one side.
    if ((Previous < X && X < Current) || (Current < X && X < Previous)) return true;
    Previous = Current;
  }
  return false;
}

}  // namespace

TMavaDraughtMarkSection::TMavaDraughtMarkSection(TTavren* Owner)
    : FIntersection(std::make_unique<TMavaIntersection>(Owner)) {}

TMavaDraughtMarkSection::~TMavaDraughtMarkSection() = default;

bool TMavaDraughtMarkSection::IsBuilt() const { return FIntersection->GetBuild(); }

void TMavaDraughtMarkSection::Invalidate(bool Flag) { FIntersection->SetBuild(Flag); }

// The planes are given as a, b, c, d with ax + by + cz + d = 0, hence the minus signs: an Offset
// of 2.5 gives the plane y = 2.5.
void TMavaDraughtMarkSection::BuildCurves(const TMavaDraughtMark& Mark) {
  TMavaIntersection& I = *FIntersection;
  I.IntersectionType = FiStation;
  I.UseHydrostaticLayers = true;
  // One side is enough, since Draw mirrors the points of a symmetric mark itself.
  I.BothSides = false;
  if (Mark.MarkType == TMavaDraughtMark::LongitudinalMark)
    I.SetPlane(T3DPlane{0.0, 1.0, 0.0, -Mark.Offset});
  else
    I.SetPlane(T3DPlane{1.0, 0.0, 0.0, -Mark.X});
  I.CreateCurves();
}

// The segments point at splines of FIntersection, so they must not be kept past the next cut.
TSplineSements TMavaDraughtMarkSection::CollectSegments(const TMavaDraughtMark& Mark) {
  TSplineSements Result;
  if (!Mark.Use) return Result;
  if (!IsBuilt()) BuildCurves(Mark);
  const T3DPlane Lower{0.0, 0.0, 1.0, -Mark.MinLevel}, Upper{0.0, 0.0, 1.0, -Mark.MaxLevel};
  for (std::int32_t c = 0; c < FIntersection->NumberOfItems(); ++c) {
    TMavaSpline* S = FIntersection->Item(c);
    if (!S) continue;
    // The curve's ends count as cuts, so a curve that crosses neither level still forms a piece.
    // Hits at 0.3 and 0.7 give the pieces 0 to 0.3, 0.3 to 0.7 and 0.7 to 1.
    std::vector<double> T = {0.0, 1.0};
    for (const T3DPlane& Level : {Lower, Upper}) {
      TMavaIntersectionData Hits;
      if (S->IntersectPlane(Level, Hits))
        for (std::int32_t k = 0; k < Hits.NumberOfIntersections && k < (std::int32_t)Hits.Parameters.size(); ++k)
          T.push_back(Hits.Parameters[k]);
    }
    std::sort(T.begin(), T.end());
    // Nearly equal cuts would give empty pieces; of 0.3 and 0.300001 the first stays.
    std::vector<double> Kept;
    for (double t : T)
      if (Kept.empty() || t - Kept.back() > 1e-5) Kept.push_back(t);
    for (std::size_t k = 0; k + 1 < Kept.size(); ++k) {
      const double T0 = Kept[k], T1 = Kept[k + 1];
      // The pieces end where a level is crossed, so the midpoint stands for the whole piece: with
      // levels 2 and 6, a midpoint at z = 4 keeps it and one at 7 drops it.
      const double Z = S->Value((T0 + T1) / 2).Z;
      if (!(Mark.MinLevel < Z && Z < Mark.MaxLevel)) continue;
      bool Keep = false;
      if (Mark.MarkType == TMavaDraughtMark::TransverseMark)
        Keep = true;
      else if (Mark.MarkType == TMavaDraughtMark::LongitudinalMark)
        Keep = CrossesX(*S, T0, T1, Mark.X);
      if (Keep) Result.push_back({S, T0, T1});
    }
  }
  return Result;
}

std::vector<T3DCoordinate> TMavaDraughtMarkSection::SegmentPoints(const TSplineSegment& Segment, bool Symmetric) {
  std::vector<T3DCoordinate> Points;
  Points.reserve(101);
  for (int i = 0; i <= 100; ++i) {
    T3DCoordinate P = Segment.Spline->Value(Segment.T0 + (Segment.T1 - Segment.T0) * i / 100.0);
    // Without symmetry the points are moved onto the centre plane, and Draw makes a single pass.
    if (!Symmetric) P.Y = 0.0;
    Points.push_back(P);
  }
  return Points;
}

void TMavaDraughtMarkSection::Draw(const TMavaDraughtMark& Mark, IMavaOpenGLViewport& Viewport) {
  if (!Mark.Use || !Mark.Visible) return;
  for (const TSplineSegment& Segment : CollectSegments(Mark)) {
    std::vector<T3DCoordinate> Points = SegmentPoints(Segment, Mark.Symmetric);
    // Holds Points by reference, so the second call draws the mirrored points.
    const auto Pass = [&Viewport, &Points] {
      // A white line under the red one keeps the scale readable on any hull colour.
      Viewport.SetColor(255, 255, 255, 255);
      Viewport.SetLineWidth(static_cast<float>(ScaleToDPI(1)));
      Viewport.DrawPrimitive(GpLineStrip, Points);
      Viewport.SetColor(255, 0, 0, 255);
      Viewport.SetLineWidth(static_cast<float>(ScaleToDPI(3)));
      Viewport.DrawPrimitive(GpLineStrip, Points);
    };
    Pass();
    if (Mark.Symmetric) {
      for (T3DCoordinate& P : Points) P.Y = -P.Y;
      Pass();
    }
  }
}

// Takes the same path as the other Draw, but Pass projects to pixels itself, so the mirrored
// points are projected anew.
void TMavaDraughtMarkSection::Draw(const TMavaDraughtMark& Mark, IMavaViewport& Viewport) {
  if (!Mark.Use || !Mark.Visible) return;
  const std::int32_t Thin = ScaleToDPI(1), Thick = ScaleToDPI(3);
  std::vector<TMavaIntPoint> Pixels;
  for (const TSplineSegment& Segment : CollectSegments(Mark)) {
    std::vector<T3DCoordinate> Points = SegmentPoints(Segment, Mark.Symmetric);
    const auto Pass = [&] {
      Pixels.clear();
      for (const T3DCoordinate& P : Points) Pixels.push_back(Viewport.Project(P));
      Viewport.DrawPolyline2D(Pixels, Thin, 255, 255, 255, 255);
      Viewport.DrawPolyline2D(Pixels, Thick, 255, 0, 0, 255);
    };
    Pass();
    if (Mark.Symmetric) {
      for (T3DCoordinate& P : Points) P.Y = -P.Y;
      Pass();
    }
  }
}

// Covers the whole cut, not just the part between the levels, and does not look at Use or Visible.
void TMavaDraughtMarkSection::Extents(const TMavaDraughtMark& Mark, T3DCoordinate& Min, T3DCoordinate& Max) {
  if (!IsBuilt()) BuildCurves(Mark);
  FIntersection->Extents(Min, Max);
}

namespace {

struct TKeptSection {
  std::unique_ptr<TMavaDraughtMarkSection> Section;
  double X = 0.0, Offset = 0.0;
  std::uint8_t MarkType = 0;
  std::uint64_t Generation = 0;
};

// The sections of the model's marks, one per mark, kept between frames.
class TKeptSections {
public:
  explicit TKeptSections(TTavren* Model) : FModel(Model) {}
  // Mark's section, built again when its plane or the hull changed.
  TMavaDraughtMarkSection& Of(const TMavaDraughtMark& Mark) {
    // Forget the sections of marks that are gone (an address may be reused).
    const TMavaProjectSettings& P = *FModel->ProjectSettings;
    // The keys are compared as addresses and not followed, so an entry whose mark has been deleted
    // does no harm here.
    for (auto It = FKept.begin(); It != FKept.end();) {
      bool Listed = false;
      for (std::int32_t i = 0; i < P.NumberOfDraughtMarks() && !Listed; ++i) Listed = P.DraughtMark(i) == It->first;
      It = Listed ? std::next(It) : FKept.erase(It);
    }
    const std::uint64_t Generation = FModel->Surface ? FModel->Surface->DrawGeneration() : 0;
    TKeptSection& K = FKept[&Mark];
    if (!K.Section) K.Section = std::make_unique<TMavaDraughtMarkSection>(FModel);
    // The levels are not compared, because CollectSegments applies them on each call: a changed
    // MinLevel needs no new cut.
    if (K.X != Mark.X || K.Offset != Mark.Offset || K.MarkType != Mark.MarkType || K.Generation != Generation) {
      K.Section->Invalidate(false);
      K.X = Mark.X, K.Offset = Mark.Offset, K.MarkType = Mark.MarkType, K.Generation = Generation;
    }
    return *K.Section;
  }

private:
  TTavren* FModel;
  std::map<const TMavaDraughtMark*, TKeptSection> FKept;
};

}  // namespace

void InstallDraughtMarkDrawing(TTavren& Model) {
  // The three handlers share ownership of the cache, which lives until the last of them is gone.
  // It holds a plain pointer to the model, so the model must outlive their use.
  auto Kept = std::make_shared<TKeptSections>(&Model);
  Model.OnDrawDraughtMark = [Kept](TMavaDraughtMark& Mark, IMavaOpenGLModelViewport& Viewport) {
    Kept->Of(Mark).Draw(Mark, Viewport);
  };
  Model.OnDrawDraughtMark2D = [Kept](TMavaDraughtMark& Mark, IMavaViewport& Viewport) {
    Kept->Of(Mark).Draw(Mark, Viewport);
  };
  Model.OnDraughtMarkExtents = [Kept](TMavaDraughtMark& Mark, T3DCoordinate& Min, T3DCoordinate& Max) {
    Kept->Of(Mark).Extents(Mark, Min, Max);
  };
}
