/*
 * Sums the area and moments that spaces take from a plane section. SpaceSectionsBelow asks the
 * section source of each space for its polygons in the plane, clips them at the water, turns them
 * into the floating frame if one is given, and weighs the integrals with sign and permeability.
 * TakeOffSection then subtracts such sums from a section's area and centroid. The clip has to
 * precede the turn, because the water plane is tested against ship coordinates.
 */
#include "hydrostatics/MavaSpaceSections.h"

#include <cmath>

#include "hydrostatics/MavaDeductedSpaces.h"
#include "model/MavaIntersection.h"

namespace {

// The part of Poly on the negative side of Water (one half-plane clip).
TMavaSectionPolygon ClipBelow(const TMavaSectionPolygon& Poly, const T3DPlane& Water) {
  TMavaSectionPolygon out;
  const std::size_t n = Poly.size();
  for (std::size_t i = 0; i < n; ++i) {
    const T3DCoordinate& a = Poly[i];
    const T3DCoordinate& b = Poly[(i + 1) % n];
    const double da = Water.A * a.X + Water.B * a.Y + Water.C * a.Z + Water.D;
    const double db = Water.A * b.X + Water.B * b.Y + Water.C * b.Z + Water.D;
    // A vertex exactly on the plane is kept here, and the strict tests below then add no second
    // point for it.
    if (da <= 0.0) out.push_back(a);
    if ((da < 0.0 && db > 0.0) || (da > 0.0 && db < 0.0)) {
      // The signs differ strictly, so the divisor is never zero: da = -1 and db = 3 give t = 0.25.
      const double t = da / (da - db);
      out.push_back({a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t, a.Z + (b.Z - a.Z) * t});
    }
  }
  return out;
}

// One polygon's integrals about Ref, its orientation made positive. Flat
// measures in x and y (the floating waterplane), otherwise in the plane of
// unit normal M.
TMavaSpaceSectionSums PolygonSums(const TMavaSectionPolygon& P, bool Flat, const double M[3], const T3DCoordinate& Ref) {
  TMavaSpaceSectionSums s;
  if (P.size() < 3) return s;
  auto rel = [&](const T3DCoordinate& p) { return T3DCoordinate{p.X - Ref.X, p.Y - Ref.Y, p.Z - Ref.Z}; };
  const T3DCoordinate q = rel(P[0]);
  // A fan of signed triangles from the first vertex; where a concave outline makes triangles
  // overlap, the negative ones cancel the excess.
  for (std::size_t i = 1; i + 1 < P.size(); ++i) {
    const T3DCoordinate a = rel(P[i]), b = rel(P[i + 1]);
    const double ux = a.X - q.X, uy = a.Y - q.Y, uz = a.Z - q.Z;
    const double vx = b.X - q.X, vy = b.Y - q.Y, vz = b.Z - q.Z;
    const double w = Flat ? 0.5 * (ux * vy - uy * vx)
                          : 0.5 * (M[0] * (uy * vz - uz * vy) + M[1] * (uz * vx - ux * vz) + M[2] * (ux * vy - uy * vx));
    s.Area += w;
    s.Moment.X += w * (q.X + a.X + b.X) / 3.0;
    s.Moment.Y += w * (q.Y + a.Y + b.Y) / 3.0;
    s.Moment.Z += w * (q.Z + a.Z + b.Z) / 3.0;
    // Exact for a triangle: x values 0, 1, 0 with w = 0.5 give 1/12.
    s.XX += w / 6.0 * (q.X * q.X + a.X * a.X + b.X * b.X + q.X * a.X + a.X * b.X + b.X * q.X);
    s.YY += w / 6.0 * (q.Y * q.Y + a.Y * a.Y + b.Y * b.Y + q.Y * a.Y + a.Y * b.Y + b.Y * q.Y);
  }
  // Area and moments change sign together, so the centroid stays the same whichever way the
  // outline runs.
  if (s.Area < 0.0) {
    s.Area = -s.Area;
    s.Moment = {-s.Moment.X, -s.Moment.Y, -s.Moment.Z};
    s.XX = -s.XX;
    s.YY = -s.YY;
  }
  return s;
}

}  // namespace

TMavaSpaceSectionSums SpaceSectionsBelow(const std::vector<IMavaDeductedSpace*>& Spaces, const T3DPlane& Cut,
                                         const T3DPlane* Water, const IMavaFloatingSystem* Frame,
                                         const T3DCoordinate& Ref) {
  TMavaSpaceSectionSums total;
  const double len = std::sqrt(Cut.A * Cut.A + Cut.B * Cut.B + Cut.C * Cut.C);
  if (len == 0.0) return total;
  const double m[3] = {Cut.A / len, Cut.B / len, Cut.C / len};
  for (IMavaDeductedSpace* space : Spaces) {
    IMavaSectionSource* source = space ? space->SectionSource() : nullptr;
    if (!source) continue;
    std::vector<TMavaSectionPolygon> ordinary, subtracted;
    if (!source->IntersectPlane(Cut, ordinary, subtracted)) continue;
    const double p = source->SectionPermeability();
    auto add = [&](std::vector<TMavaSectionPolygon>& List, double Sign) {
      for (TMavaSectionPolygon& poly : List) {
        if (Water) poly = ClipBelow(poly, *Water);
        if (Frame)
          for (T3DCoordinate& pt : poly) pt = Frame->ShipToFloating(pt);
        const TMavaSpaceSectionSums s = PolygonSums(poly, Frame != nullptr, m, Ref);
        // At permeability 0.95, ordinary polygons of 10 and subtracted ones of 4 leave 9.5 - 3.8 =
        // 5.7.
        const double f = Sign * p;
        total.Area += f * s.Area;
        total.Moment = {total.Moment.X + f * s.Moment.X, total.Moment.Y + f * s.Moment.Y,
                        total.Moment.Z + f * s.Moment.Z};
        total.XX += f * s.XX;
        total.YY += f * s.YY;
      }
    };
    add(ordinary, 1.0);
    add(subtracted, -1.0);
  }
  return total;
}

void TakeOffSection(double& Area, T3DCoordinate& Centroid, const TMavaSpaceSectionSums& Spaces) {
  // Without this return, a section of zero area would lose its centroid to the origin although
  // nothing came off.
  if (Spaces.Area == 0.0 && Spaces.Moment.X == 0.0 && Spaces.Moment.Y == 0.0 && Spaces.Moment.Z == 0.0) return;
  const double a = Area - Spaces.Area;
  const T3DCoordinate m{Area * Centroid.X - Spaces.Moment.X, Area * Centroid.Y - Spaces.Moment.Y,
                        Area * Centroid.Z - Spaces.Moment.Z};
  Area = a;
  Centroid = a != 0.0 ? T3DCoordinate{m.X / a, m.Y / a, m.Z / a} : T3DCoordinate{};
}
