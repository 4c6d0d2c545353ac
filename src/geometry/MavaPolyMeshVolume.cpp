// Volumes, centres and areas of a polygon mesh: of its faces as they are,
// below one plane (optionally below a wave) and below several planes. The
// integration sums signed tetrahedra from a reference point over the fan
// triangles of the faces; tanks and compartments are sounded through these.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/MavaPlaneSections.h"
#include "foundation/MavaPolygon2D.h"
#include "geometry/MavaPolyMesh.h"
#include "geometry/MavaPolygon.h"
#include "geometry/MavaPolyline.h"

namespace {

constexpr double PlaneTolerance = 1e-5;

using TTetraSum = TMavaTetraSum;

T3DCoordinate UnitNormal(const T3DPlane& Plane) {
  T3DCoordinate n{Plane.A, Plane.B, Plane.C};
  NormalizeVector(n);
  return n;
}

// One corner of a clipped ring.
struct TRingPoint {
  T3DCoordinate P;
  bool OnCut;
};

// Clips a ring against the plane, keeping the part where the value is at
// most the tolerance. With a wave, each point is tested at its position moved
// by the wave offset; kept corners are the unmoved points, crossings are
// moved back by the offset at the crossing. With CheckCrossing a crossing is
// taken only when its own value lies within the tolerance.
void ClipRing(const std::vector<TRingPoint>& In, const T3DPlane& Plane, const IMavaWaveSettings* Wave,
              const T3DCoordinate& Direction, bool CheckCrossing, std::vector<TRingPoint>& Out,
              std::vector<T3DCoordinate>& Moved, std::vector<double>& Values) {
  Out.clear();
  const std::size_t n = In.size();
  if (n == 0) return;
  Moved.resize(n);
  Values.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    T3DCoordinate m = In[i].P;
    if (Wave) {
      T3DCoordinate offset;
      Wave->TransformPoint(offset, m, Direction);
      AddCoordinate(m, offset);
    }
    Moved[i] = m;
    Values[i] = DistanceToPlane(m, Plane);
  }
  std::size_t prev = n - 1;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = Values[prev], e = Values[i];
    if ((d < -PlaneTolerance && e > PlaneTolerance) || (d > PlaneTolerance && e < -PlaneTolerance)) {
      const double t = -d / (e - d);
      const T3DCoordinate& a = Moved[prev];
      const T3DCoordinate& b = Moved[i];
      T3DCoordinate x{a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t, a.Z + (b.Z - a.Z) * t};
      const bool inPlane = std::fabs(DistanceToPlane(x, Plane)) <= PlaneTolerance;
      if (Wave) {
        T3DCoordinate offset;
        Wave->TransformPoint(offset, x, Direction);
        x = SubtractPoints(x, offset);
      }
      if (!CheckCrossing || inPlane) Out.push_back({x, true});
    }
    if (e <= PlaneTolerance) Out.push_back({In[i].P, e >= -PlaneTolerance});
    prev = i;
  }
}

// In a wave the water's edge on a face is found only where the wave crosses
// the face's edges, and runs straight between: a long face (a box's side,
// a tank's flat triangle) would see a wave of its own length as one chord.
// So in a wave faces are first cut by the lines x = crest + i step into
// strips, each clipped on its own. The step is a 64th of the wave length
// (chords then miss about (k h)^2 / 12 = 8e-4 of the wave's share), but no
// finer than a 1024th of the mesh's length, which bounds the work in a very
// short wave. Zero where the wave gives no crest and length.
double WaveStripStep(const IMavaWaveSettings* Wave, double MinX, double MaxX, double& Crest) {
  double length = 0.0;
  Crest = 0.0;
  if (!Wave || !Wave->CrestAndLength(Crest, length)) return 0.0;
  const double step = std::max(std::fabs(length) / 64.0, (MaxX - MinX) / 1024.0);
  if (!std::isfinite(step) || !std::isfinite(Crest) || !(step > 0.0)) return 0.0;
  return step;
}

// The ring F cut by the line x = X: Low the part at or below X, High the
// part at or above, both in F's order (so with its orientation). The lines
// are the same for every face and an edge is always cut from its lower end,
// so the two faces of an edge find the same points and the clipped surface
// stays closed.
void SplitRingAtX(const std::vector<TRingPoint>& F, double X, std::vector<TRingPoint>& Low,
                  std::vector<TRingPoint>& High) {
  SplitPolygonAtX(
      F, X, Low, High, [](const TRingPoint& p) -> const T3DCoordinate& { return p.P; },
      [](const TRingPoint&, const TRingPoint&, const T3DCoordinate& c) { return TRingPoint{c, false}; });
}

// Calls Use with each strip of Face between the lines x = Crest + i Step
// (Face itself when no line crosses it or Step is zero). The lines are
// counted, not stepped (far from the crest i + 1 may equal i), and at most
// as many as the mesh's length holds.
template <typename TUse>
void ForEachWaveStrip(const std::vector<TRingPoint>& Face, double Crest, double Step, std::vector<TRingPoint>& Rest,
                      std::vector<TRingPoint>& Strip, std::vector<TRingPoint>& Other, TUse&& Use) {
  int lines = 0;
  double first = 0.0;
  if (Step > 0.0 && !Face.empty()) {
    double xlo = Face[0].P.X, xhi = Face[0].P.X;
    for (const TRingPoint& p : Face) {
      xlo = std::min(xlo, p.P.X);
      xhi = std::max(xhi, p.P.X);
    }
    first = std::floor((xlo - Crest) / Step) + 1.0;
    const double n = std::ceil((xhi - Crest) / Step) - first;
    if (std::isfinite(first) && n >= 1.0) lines = static_cast<int>(std::min(n, 1100.0));
  }
  if (lines == 0) {
    Use(Face);
    return;
  }
  Rest = Face;
  for (int i = 0; i <= lines; ++i) {
    const bool end = i == lines;
    if (end) {
      Strip.swap(Rest);
    } else {
      SplitRingAtX(Rest, Crest + (first + i) * Step, Strip, Other);
      Rest.swap(Other);
    }
    if (Strip.size() >= 3) Use(static_cast<const std::vector<TRingPoint>&>(Strip));
    if (end || Rest.size() < 3) break;
  }
}

}  // namespace

TMavaPolyMesh::TVolumeCache& TMavaPolyMesh::VolumeCache() {
  if (!FVolumeCache) {
    auto cache = std::make_unique<TVolumeCache>();
    cache->Points.reserve(Points.Count());
    std::int32_t index = 0;
    for (TMavaPolyMeshPoint* p : Points) {
      p->FTag = index++;
      cache->Points.push_back(p->Coordinate);
    }
    cache->Start.reserve(Faces.Count() + 1);
    for (const TMavaPolyMeshFace* f : Faces) {
      const std::size_t start = cache->Corners.size();
      bool ok = true;
      for (const TMavaPolyMeshPoint* p : f->Points) {
        // A corner that is not one of this mesh's listed points leaves the face out.
        if (p->FTag < 0 || p->FTag >= index || Points.Items(p->FTag) != p) ok = false;
        cache->Corners.push_back(p->FTag);
      }
      if (!ok) cache->Corners.resize(start);
      cache->Start.push_back(static_cast<std::int32_t>(start));
    }
    cache->Start.push_back(static_cast<std::int32_t>(cache->Corners.size()));
    // The points in the order the faces first use them (the unused ones
    // after), so that a pass over the faces reads them nearly in a row
    // instead of jumping through the list; sums run over the faces, so
    // nothing depends on this order but the speed.
    std::vector<std::int32_t> renumber(cache->Points.size(), -1);
    TMavaCoordinateArray ordered;
    ordered.reserve(cache->Points.size());
    for (std::int32_t& corner : cache->Corners) {
      std::int32_t& to = renumber[static_cast<std::size_t>(corner)];
      if (to < 0) {
        to = static_cast<std::int32_t>(ordered.size());
        ordered.push_back(cache->Points[static_cast<std::size_t>(corner)]);
      }
      corner = to;
    }
    for (std::size_t i = 0; i < renumber.size(); ++i)
      if (renumber[i] < 0) ordered.push_back(cache->Points[i]);
    cache->Points.swap(ordered);
    FVolumeCache = std::move(cache);
  }
  return *FVolumeCache;
}

TMavaMeshVolumeData TMavaPolyMesh::VolumeAndArea() const { return VolumeAndAreaOfFaces(Faces); }

TMavaMeshVolumeData TMavaPolyMesh::VolumeAndAreaOfFaces(const TFasterList<TMavaPolyMeshFace>& FaceList) const {
  TMavaMeshVolumeData r;
  T3DCoordinate volumeSum{}, areaSum{};
  for (const TMavaPolyMeshFace* face : FaceList) {
    const int n = face->Points.Count();
    if (n < 3) continue;
    const T3DCoordinate& p0 = face->Points.Items(0)->Coordinate;
    for (int k = 2; k < n; ++k) {
      const T3DCoordinate& p1 = face->Points.Items(k - 1)->Coordinate;
      const T3DCoordinate& p2 = face->Points.Items(k)->Coordinate;
      const double m = MavaTetraDet(p0, p1, p2, T3DCoordinate{}) / 6.0;
      r.Volume += m;
      const double w = 0.25 * m;
      volumeSum.X += (p0.X + p1.X + p2.X) * w;
      volumeSum.Y += (p0.Y + p1.Y + p2.Y) * w;
      volumeSum.Z += (p0.Z + p1.Z + p2.Z) * w;
      const double a = TriangleArea(p0, p1, p2);
      r.Area += a;
      const double c = a / 3.0;
      areaSum.X += (p0.X + p1.X + p2.X) * c;
      areaSum.Y += (p0.Y + p1.Y + p2.Y) * c;
      areaSum.Z += (p0.Z + p1.Z + p2.Z) * c;
    }
  }
  if (std::fabs(r.Volume) > 1e-8) r.VolumeCentre = ScalePoint(1.0 / r.Volume, volumeSum);
  if (r.Area != 0.0) r.AreaCentre = ScalePoint(1.0 / r.Area, areaSum);
  return r;
}

TMavaMeshVolumeData TMavaPolyMesh::VolumeBelowPlane(const T3DPlane& Plane, const IMavaWaveSettings* Wave) {
  TMavaMeshVolumeData r;
  if (!Build) Rebuild();
  const bool wave = WaveIsActive(Wave);
  const T3DCoordinate direction = UnitNormal(Plane);
  T3DCoordinate lo = Min, hi = Max;
  if (wave) Wave->WaveBounds(direction, lo, hi);
  std::uint8_t code;
  ClassifyBoxToPlane(lo, hi, Plane, code);
  if (code == 2) {
    r.Volume = Volume;
    r.VolumeCentre = CentreOfVolume;
    return r;
  }
  if (code != 3) return r;

  // The reference point lies in the plane, so the flat cut adds nothing and
  // needs no cap.
  TTetraSum sum;
  sum.O = ProjectPointOnPlane(T3DCoordinate{}, Plane);
  if (!wave) {
    // The common case (soundings call it level after level): flat arrays of
    // the built mesh, each point's plane value computed once.
    TVolumeCache& cache = VolumeCache();
    const TMavaCoordinateArray& pts = cache.Points;
    std::vector<double>& values = cache.Values;
    values.resize(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) values[i] = DistanceToPlane(pts[i], Plane);
    std::vector<T3DCoordinate> ring;
    ring.reserve(8);
    const std::size_t faceCount = cache.Start.size() - 1;
    for (std::size_t f = 0; f < faceCount; ++f) {
      const std::int32_t* c = cache.Corners.data() + cache.Start[f];
      const int n = cache.Start[f + 1] - cache.Start[f];
      if (n < 3) continue;
      bool kept = false, below = true;
      for (int i = 0; i < n; ++i) {
        const double v = values[c[i]];
        kept = kept || v <= PlaneTolerance;
        below = below && v <= PlaneTolerance;
      }
      if (!kept) continue;
      if (below) {
        const T3DCoordinate& p0 = pts[c[0]];
        for (int k = 2; k < n; ++k) sum.Add(p0, pts[c[k - 1]], pts[c[k]]);
        continue;
      }
      MavaClipFaceBelow(pts.data(), c, n, PlaneTolerance, [&](int i) { return values[c[i]]; }, ring);
      for (std::size_t l = 2; l < ring.size(); ++l) sum.Add(ring[0], ring[l - 1], ring[l]);
    }
  } else {
    std::vector<TRingPoint> in, out, rest, strip, other;
    std::vector<T3DCoordinate> moved;
    std::vector<double> values;
    const bool strips = Plane.C != 0.0;
    const double slope = strips ? Plane.B / Plane.C : 0.0;
    auto toCentreplane = [&](const T3DCoordinate& P) { return T3DCoordinate{P.X, 0.0, P.Z + P.Y * slope}; };
    double crest = 0.0;
    const double step = WaveStripStep(Wave, Min.X, Max.X, crest);
    auto addStrip = [&](const std::vector<TRingPoint>& part) {
      ClipRing(part, Plane, Wave, direction, false, out, moved, values);
      const std::size_t r = out.size();
      if (r < 3) return;
      for (std::size_t l = 2; l < r; ++l) sum.Add(out[0].P, out[l - 1].P, out[l].P);
      if (!strips) return;
      // Below a wave the cut is not flat: a strip from each waterline edge
      // of the ring to the centre plane, within the plane's slope, closes
      // it. Per edge of the ring, not per fan triangle: a face the water
      // enters and leaves twice (a crest or trough inside it) has two runs
      // of waterline, and a fan diagonal between their ends is no edge of
      // the water.
      for (std::size_t i = 0; i < r; ++i) {
        const TRingPoint& a = out[i];
        const TRingPoint& b = out[(i + 1) % r];
        if (!a.OnCut || !b.OnCut) continue;
        const T3DCoordinate ac = toCentreplane(a.P), bc = toCentreplane(b.P);
        sum.Add(b.P, a.P, ac);
        sum.Add(b.P, ac, bc);
      }
    };
    for (const TMavaPolyMeshFace* face : Faces) {
      in.clear();
      for (const TMavaPolyMeshPoint* p : face->Points) in.push_back({p->Coordinate, false});
      ForEachWaveStrip(in, crest, step, rest, strip, other, addStrip);
    }
  }
  double det = sum.Det;
  if (det != 0.0) {
    r.VolumeCentre = AddPoints(ScalePoint(1.0 / det, sum.Centre), sum.O);
    if (std::fabs(det) <= 1e-8 && !PointInBox(r.VolumeCentre, Min, Max)) {
      r.VolumeCentre = T3DCoordinate{};
      det = 0.0;
    }
  }
  r.Volume = det / 6.0;
  return r;
}

TMavaMeshVolumeData TMavaPolyMesh::VolumeBelowPlanes(const T3DPlanes& PlaneList, const IMavaWaveSettings* Wave) {
  TMavaMeshVolumeData r;
  if (!Build) Rebuild();
  const bool wave = WaveIsActive(Wave);
  // A plane in which a whole face lies is moved a little towards the origin
  // (on a copy: the caller's planes stay as they are).
  T3DPlanes planes = PlaneList;
  for (T3DPlane& plane : planes) {
    if (!PlaneIsValid(plane)) continue;
    for (const TMavaPolyMeshFace* face : Faces) {
      bool inPlane = face->Points.Count() > 0;
      for (const TMavaPolyMeshPoint* p : face->Points)
        if (!(std::fabs(DistanceToPlane(p->Coordinate, plane)) < PlaneTolerance)) {
          inPlane = false;
          break;
        }
      if (inPlane) {
        plane.D += plane.D <= 0.0 ? 0.0005 : -0.0005;
        break;
      }
    }
  }
  struct TWorkPlane {
    T3DPlane Plane;
    T3DCoordinate Direction;
    bool Wave;
  };
  std::vector<TWorkPlane> work;
  for (std::size_t i = 0; i < planes.size(); ++i) {
    const bool marked = wave && i == 1;
    const T3DCoordinate direction = UnitNormal(planes[i]);
    T3DCoordinate lo = Min, hi = Max;
    if (marked) Wave->WaveBounds(direction, lo, hi);
    std::uint8_t code;
    ClassifyBoxToPlane(lo, hi, planes[i], code);
    if (code == 3)
      work.push_back({planes[i], direction, marked});
    else if (code == 1)
      return r;  // the mesh lies wholly above this plane
  }
  // One plane left: the single-plane routine, with the wave when it is the
  // plane the wave applies to.
  if (work.size() == 1) return VolumeBelowPlane(work[0].Plane, work[0].Wave ? Wave : nullptr);

  TTetraSum sum;  // about the origin
  std::vector<TRingPoint> face, ring, clipped, rest, strip, other;
  std::vector<T3DCoordinate> moved;
  std::vector<double> values;
  // Faces are cut into strips along the wave (see ForEachWaveStrip) when
  // one of the planes left carries it.
  double crest = 0.0, step = 0.0;
  for (const TWorkPlane& w : work)
    if (w.Wave) step = WaveStripStep(Wave, Min.X, Max.X, crest);
  auto addPart = [&](const std::vector<TRingPoint>& part) {
    ring = part;
    for (const TWorkPlane& w : work) {
      ClipRing(ring, w.Plane, w.Wave ? Wave : nullptr, w.Direction, true, clipped, moved, values);
      ring.swap(clipped);
      if (ring.size() < 3) return;
    }
    for (std::size_t l = 2; l < ring.size(); ++l) sum.Add(ring[0].P, ring[l - 1].P, ring[l].P);
  };
  for (const TMavaPolyMeshFace* f : Faces) {
    face.clear();
    for (const TMavaPolyMeshPoint* p : f->Points) face.push_back({p->Coordinate, false});
    ForEachWaveStrip(face, crest, step, rest, strip, other, addPart);
  }
  // Close the body with a cap in each plane: the section of the mesh,
  // clipped by the other planes, triangulated and turned to face the
  // positive side of its plane, except where the contour is a hole in
  // another one (the section of a void in the body), whose cap faces the
  // other way and so takes the hole out of the cap around it.
  std::vector<T3DCoordinate> contour, next;
  struct TCap {
    TMavaCoordinateArray Outline;
    std::vector<std::array<T3DCoordinate, 3>> Triangles;
  };
  std::vector<TCap> caps;
  for (std::size_t i = 0; i < work.size(); ++i) {
    caps.clear();
    std::vector<std::unique_ptr<TMavaPolyLine>> lines;
    Intersect(work[i].Plane, lines);
    for (const auto& line : lines) {
      contour.clear();
      const int m = line->GetNumberOfPoints();
      for (int k = 0; k < m; ++k) contour.push_back(line->GetPoint(k));
      if (contour.size() > 1 && Distance3D(contour.front(), contour.back()) < 1e-4) contour.pop_back();
      for (std::size_t j = 0; j < work.size() && contour.size() >= 3; ++j) {
        if (j == i) continue;
        const T3DPlane& clip = work[j].Plane;
        next.clear();
        const std::size_t c = contour.size();
        auto keep = [&](const T3DCoordinate& P) {
          if (next.empty() || !(Distance3D(next.back(), P) < 1e-4)) next.push_back(P);
        };
        std::size_t prev = c - 1;
        for (std::size_t k = 0; k < c; ++k) {
          const double d = DistanceToPlane(contour[prev], clip), e = DistanceToPlane(contour[k], clip);
          if ((d < -PlaneTolerance && e > PlaneTolerance) || (d > PlaneTolerance && e < -PlaneTolerance)) {
            const double t = -d / (e - d);
            const T3DCoordinate& a = contour[prev];
            const T3DCoordinate& b = contour[k];
            keep({a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t, a.Z + (b.Z - a.Z) * t});
          }
          if (e <= PlaneTolerance) keep(contour[k]);
          prev = k;
        }
        if (next.size() > 1 && Distance3D(next.front(), next.back()) < 1e-4) next.pop_back();
        contour.swap(next);
      }
      if (contour.size() < 3) continue;
      std::unique_ptr<TMavaPolygon> polygon = TMavaPolygon::Create();
      polygon->SetCapacity(static_cast<int>(contour.size()));
      for (const T3DCoordinate& p : contour) polygon->Add(p);
      if (!polygon->Triangulate(nullptr, false, PtFree)) continue;
      const TMavaCoordinateArray& pts = polygon->TriangulationPoints;
      TCap cap;
      cap.Outline.assign(contour.begin(), contour.end());
      for (int t = 0; t < polygon->TriangleCount; ++t) {
        const TMavaPolygonTriangle& tri = polygon->GetTriangle(t);
        if (tri.Index1 >= pts.size() || tri.Index2 >= pts.size() || tri.Index3 >= pts.size()) continue;
        cap.Triangles.push_back({pts[tri.Index1], pts[tri.Index2], pts[tri.Index3]});
      }
      if (!cap.Triangles.empty()) caps.push_back(std::move(cap));
    }
    const T3DCoordinate nE = work[i].Direction;
    const TMavaPlaneType projection = PlaneTypeOfVector(nE);
    for (std::size_t c = 0; c < caps.size(); ++c) {
      // A point inside this cap (the centre of its largest triangle) lies
      // inside every contour that holds this one.
      const std::array<T3DCoordinate, 3>* largest = &caps[c].Triangles.front();
      double largestArea = -1.0;
      for (const auto& tri : caps[c].Triangles) {
        const double area = TriangleArea(tri[0], tri[1], tri[2]);
        if (area > largestArea) {
          largestArea = area;
          largest = &tri;
        }
      }
      const T3DCoordinate inner{((*largest)[0].X + (*largest)[1].X + (*largest)[2].X) / 3.0,
                                ((*largest)[0].Y + (*largest)[1].Y + (*largest)[2].Y) / 3.0,
                                ((*largest)[0].Z + (*largest)[1].Z + (*largest)[2].Z) / 3.0};
      int depth = 0;
      for (std::size_t o = 0; o < caps.size(); ++o)
        if (o != c && PointInPolygon3D(inner, caps[o].Outline, static_cast<int>(caps[o].Outline.size()), projection))
          ++depth;
      const double facing = depth % 2 == 0 ? 1.0 : -1.0;
      for (const auto& tri : caps[c].Triangles) {
        const T3DCoordinate &p0 = tri[0], &p1 = tri[1], &p2 = tri[2];
        const T3DPlane tp = PlanePoints(p0, p1, p2);
        const T3DCoordinate nT{facing * tp.A, facing * tp.B, facing * tp.C};
        if (VectorLength(nT) > 1e-7 && VectorLength(AddPoints(nE, nT)) <= 0.5)
          sum.Add(p0, p2, p1);
        else
          sum.Add(p0, p1, p2);
      }
    }
  }
  r.Volume = sum.Det / 6.0;
  if (std::fabs(r.Volume) > 1e-8) {
    r.VolumeCentre = ScalePoint(1.0 / sum.Det, sum.Centre);
  } else {
    r.Volume = 0.0;
    r.VolumeCentre = ScalePoint(1.0 / 6.0, sum.Centre);
  }
  if (r.Volume < 0.0) r.Volume = 0.0;
  return r;
}
