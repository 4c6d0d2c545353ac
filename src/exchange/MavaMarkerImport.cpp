/*
 * Turns IGES entities into marker splines and prepares DXF drawings for the same purpose.
 * IgesMarkerCurves goes over the entity list twice: first to measure what will be imported, then
 * to sample or copy each entity into a spline. The DXF functions are independent helpers that give
 * the unit factor, count the lines and join them layer by layer. Both sides take their tolerance
 * from ChordTolerance over the measured extents.
 */
#include "exchange/MavaMarkerImport.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "exchange/MavaCurveSampling.h"
#include "exchange/MavaDXFDocument.h"
#include "exchange/MavaIGESUnit.h"
#include "geometry/MavaSpline.h"
#include "model/MavaUnitTables.h"

namespace {

bool IsPath(std::int32_t Form) { return (Form >= 11 && Form <= 13) || Form == 63; }
bool IsAnnotation(std::int32_t Form) { return Form >= 20 && Form <= 40; }

// Entity use 5: a curve in a surface's parameter space.
bool InParameterSpace(const TMavaIGESEntity& E) { return (E.StatusNumber / 100) % 100 == 5; }

// Whether the entity becomes a marker (when its points allow).
bool Imported(const TMavaIGESEntity& E) {
  // Both passes of IgesMarkerCurves use this test, so entities left out do not enlarge the
  // tolerance either.
  if (!E.ParametersRead || InParameterSpace(E)) return false;
  if (E.EntityType() == 126) return true;
  return E.EntityType() == 106 && !IsAnnotation(E.FormNumber);
}

}  // namespace

// Curves is appended to, not cleared. The tolerance depends on the extents of all imported
// entities, so the first loop must finish before any curve is sampled.
void IgesMarkerCurves(TMavaIGESList& List, double Scale, TMarkerCurves& Curves) {
  // The size of what becomes markers, from the curves' boxes.
  T3DCoordinate mn{1e300, 1e300, 1e300}, mx{-1e300, -1e300, -1e300};
  for (std::int32_t i = 0; i < List.Count(); ++i) {
    TMavaIGESEntity* e = List.Item(i);
    if (Imported(*e)) e->Extents(mn, mx);
  }
  // With nothing measured the box is still inverted (1e300 > -1e300); it becomes a single point at
  // the origin.
  if (mn.X > mx.X) mn = mx = {};
  const double tolerance = ChordTolerance(mn, mx);
  for (std::int32_t i = 0; i < List.Count(); ++i) {
    TMavaIGESEntity* e = List.Item(i);
    if (!Imported(*e)) continue;
    TMavaTransformationMatrix m;
    List.TransformationOf(*e, m);
    // The matrix works in file units, so scaling comes last and covers its translation too: x = 2
    // moved by 3 at Scale 0.001 gives 0.005, where scaling first would give 3.002.
    auto place = [&m, Scale](const T3DCoordinate& P) {
      const T3DCoordinate q = TransformPoint(m, P);
      return T3DCoordinate{q.X * Scale, q.Y * Scale, q.Z * Scale};
    };
    auto curve = TMavaSpline::Create();
    if (auto* c = dynamic_cast<TMavaIgesEntity_126*>(e)) {
      // A curve with fewer than two control points or unusable knots is skipped; the others still
      // come in.
      if (c->NumberOfControlPoints < 2 || !c->PrepareKnots()) continue;
      double t0 = 0, t1 = 1;
      c->ParameterRange(t0, t1);
      std::vector<double> at;
      std::vector<bool> corner;
      c->Breaks(t0, t1, at, corner);
      // The tolerance is the file's, before the transformation: the
      // matrices of a file move and turn, they do not scale.
      const std::int32_t most =
          static_cast<std::int32_t>(std::clamp<std::int64_t>(32LL * c->NumberOfControlPoints, 64, 20000));
      // The sampled points are already scaled, so the tolerance is scaled to match. The limit most
      // is 32 per control point, kept within 64 to 20000: 2 points give 64, 10 give 320, 1000 give
      // 20000.
      SampleByChord([&](double T) { return place(c->PointAt(T)); }, t0, t1, at, corner,
                    std::min(c->Degree + 1, 16), tolerance * Scale, most, *curve);
    } else if (auto* d = dynamic_cast<TMavaIgesEntity_106*>(e)) {
      const bool path = IsPath(d->FormNumber);
      curve->SetCapacity(d->NumberOfPoints());
      for (std::int32_t k = 0; k < d->NumberOfPoints(); ++k) {
        const T3DCoordinate p = place(d->Points[static_cast<std::size_t>(k)]);
        // A point that is not finite is dropped on its own, and its neighbours become adjacent.
        if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z)) continue;
        curve->AddWithKnuckle(p, path);
      }
      const std::int32_t n = curve->GetNumberOfPoints();
      if (n > 0) {
        // A path marks every point as a knuckle, but the two ends are no corners between segments.
        // The test of n keeps n - 1 from becoming -1.
        curve->FSetKnuckle(0, false);
        curve->FSetKnuckle(n - 1, false);
      }
    }
    // Fewer than two points make no curve, which can happen after points were dropped above.
    if (curve->GetNumberOfPoints() >= 2) Curves.push_back(std::move(curve));
  }
}

// A caller must test for 0 before scaling, as that factor would collapse all points into the
// origin. Code 10, for example, gives 3 * 0.304801 = 0.914403.
double DxfUnitFactor(std::int32_t InsUnits) {
  using MavaUnitConstants::Foot;
  switch (InsUnits) {
    case 1: return Foot / 12.0;
    case 2: return Foot;
    case 3: return 1609.344;
    case 4: return 0.001;
    case 5: return 0.01;
    case 6: return 1.0;
    case 7: return 1000.0;
    case 8: return Foot / 12e6;
    case 9: return Foot / 12e3;
    case 10: return 3.0 * Foot;
    case 11: return 1e-10;
    case 12: return 1e-9;
    case 13: return 1e-6;
    case 14: return 0.1;
    case 15: return 10.0;
    case 16: return 100.0;
    case 17: return 1e9;
    case 18: return 1.495978707e11;
    case 19: return 9.4607304725808e15;
    case 20: return 3.0856775814913673e16;
    default: return 0.0;
  }
}

std::int32_t DrawingLineCount(TMavaDXF2000Object& Drawing) {
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < Drawing.Entities->Count(); ++i)
    if (Drawing.Entities->Items(i)->DXFName() == "LINE") ++n;
  return n;
}

// Layers are gathered before any joining, so the walk over Entities is over when JoinSegments
// starts. The tolerance is squared for it: 0.02 is passed as 0.0004.
void JoinDrawingLines(TMavaDXF2000Object& Drawing) {
  T3DCoordinate mn, mx;
  TMavaTransformationMatrix identity;
  IdentityMatrix(identity);
  Drawing.Extents(mn, mx, identity);
  const double tolerance = ChordTolerance(mn, mx);
  // The layers in the order their first line comes, each joined once.
  std::vector<TMavaDXF2000Layer*> layers;
  std::unordered_set<TMavaDXF2000Layer*> seen;
  for (std::int32_t i = 0; i < Drawing.Entities->Count(); ++i) {
    TMavaDXF2000Entity* e = Drawing.Entities->Items(i);
    if (e->DXFName() != "LINE") continue;
    TMavaDXF2000Layer* layer = e->Layer();
    // Lines without a layer are left as they are; insert reports true only the first time a layer
    // is met.
    if (layer && seen.insert(layer).second) layers.push_back(layer);
  }
  // JoinSegments compares the squared distance of the ends.
  for (TMavaDXF2000Layer* layer : layers) layer->JoinSegments(tolerance * tolerance);
}
