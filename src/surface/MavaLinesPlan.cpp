// Many plane sections of the hull in one go (the stations, buttocks,
// waterlines and diagonals of a lines plan). The refined faces of the chosen
// layers are copied once into flat arrays (corner coordinates in face
// order); each family of planes with one normal is then cut in one walk over
// them: the heights of a control face's corners are computed once, and each
// refined face is walked only for the planes its height range reaches. The
// walk is the single-plane walk of MavaSubdivisionIntersect.cpp over these
// arrays, with the same arithmetic, so every plane gets the same segments in
// the same order as IntersectWithPlane, and the same chaining.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_set>
#include <vector>

#include "foundation/MavaPlaneSections.h"
#include "geometry/MavaSpline.h"
#include "surface/MavaSectionChaining.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

constexpr double OnPlane = 1e-5;

// The refined faces of the chosen control faces, in the order the
// single-plane section visits them.
struct TFlatHull {
  struct TControl {
    const TMavaSubdivisionControlFace* Face;
    bool Symmetric;
    std::int32_t FirstFace, EndFace;  // range of Faces
  };
  std::vector<TControl> Controls;
  std::vector<const TMavaSubdivisionFace*> Faces;
  std::vector<std::int32_t> FaceStart;  // per face into the corner arrays; one more at the end
  std::vector<T3DCoordinate> Corners;
  std::vector<const TMavasubdivisionPoint*> CornerPoints;

  void Add(const TMavaSubdivisionControlFace* Control) {
    TControl c{Control, Control->Layer && Control->Layer->GetSymmetric(), static_cast<std::int32_t>(Faces.size()), 0};
    for (const TMavaSubdivisionFace* Child : Control->Children) {
      Faces.push_back(Child);
      for (const TMavasubdivisionPoint* P : Child->Points) {
        Corners.push_back(P->Coordinate);
        CornerPoints.push_back(P);
      }
      FaceStart.push_back(static_cast<std::int32_t>(Corners.size()));
    }
    c.EndFace = static_cast<std::int32_t>(Faces.size());
    Controls.push_back(c);
  }
};

bool MirroredBoxCut(const T3DCoordinate& Min, const T3DCoordinate& Max, const T3DPlane& Plane) {
  return BoxIntersectsPlane({Min.X, -Max.Y, Min.Z}, {Max.X, -Min.Y, Max.Z}, Plane);
}

// One plane of a family and what its walk has found.
struct TPlaneWork {
  T3DPlane Plane;      // as given: the box tests use it
  double WalkD = 0.0;  // the walk's D (a centre-plane cut runs 1e-4 off)
  bool CentrePlane = false;
  bool Missed = false;  // the surface's box misses the plane
  std::vector<TMavaSectionSegment> Segments;
  std::unordered_set<const TMavaSubdivisionEdge*> Taken, TakenMirrored;
};

TMavaSectionPoint Record(const T3DCoordinate& C, bool Knuckle, const TMavaSubdivisionEdge* Edge) {
  TMavaSectionPoint R;
  R.Coordinate = C;
  R.Knuckle = Knuckle;
  if (Edge) {
    R.Edge = Edge->Serial;
    R.EdgeStart = Edge->StartPoint ? Edge->StartPoint->Serial : 0;
    R.EdgeEnd = Edge->EndPoint ? Edge->EndPoint->Serial : 0;
  }
  return R;
}

struct TWalkPoint {
  T3DCoordinate Coordinate;
  bool Knuckle;
  const TMavaSubdivisionEdge* Edge;
};

// The single-plane walk of one refined face over the flat arrays. H holds
// the plane's A x + B y + C z of each corner (of the mirror image when
// Mirror), formed as DistanceToPlane forms it, so H + D is its plane value.
void WalkFace(const TFlatHull& Hull, std::int32_t F, const double* H, bool Mirror, TPlaneWork& W,
              std::vector<TWalkPoint>& Points) {
  const std::int32_t first = F == 0 ? 0 : Hull.FaceStart[F - 1];
  const std::int32_t n = Hull.FaceStart[F] - first;
  if (n < 2) return;
  const TMavaSubdivisionFace& Face = *Hull.Faces[F];
  const T3DCoordinate* C = Hull.Corners.data() + first;
  const TMavasubdivisionPoint* const* P = Hull.CornerPoints.data() + first;
  const double D = W.WalkD;
  auto place = [&](std::int32_t i) {
    T3DCoordinate c = C[i];
    if (Mirror) c.Y = -c.Y;
    return c;
  };
  Points.clear();
  T3DCoordinate Prev = place(n - 1);
  double DPrev = H[n - 1] + D;
  for (std::int32_t i = 0; i < n; ++i) {
    const T3DCoordinate Cur = place(i);
    const double DCur = H[i] + D;
    if ((DPrev < -OnPlane && DCur > OnPlane) || (DPrev > OnPlane && DCur < -OnPlane)) {
      const double t = -DPrev / (DCur - DPrev);
      const T3DCoordinate X = {Prev.X + t * (Cur.X - Prev.X), Prev.Y + t * (Cur.Y - Prev.Y),
                               Prev.Z + t * (Cur.Z - Prev.Z)};
      const TMavaSubdivisionEdge* Edge = Face.GetEdge(i);
      Points.push_back({X, Edge ? Edge->Crease : false, Edge});
    } else if (std::fabs(DCur) < OnPlane && std::fabs(DPrev) > OnPlane) {
      Points.push_back({Cur, P[i]->VertexType != SvRegular, Face.GetEdge(i)});
    } else if (std::fabs(DPrev) <= OnPlane && std::fabs(DCur) <= OnPlane) {
      const TMavaSubdivisionEdge* Edge = Face.GetEdge(i);
      std::unordered_set<const TMavaSubdivisionEdge*>& Taken = Mirror ? W.TakenMirrored : W.Taken;
      bool Take = Edge && !Taken.count(Edge);
      if (Take) {
        if (!Mirror) {
          Take = H[(i + 1) % n] + D > OnPlane;
        } else if (Edge->NumberOfFaces() != 1) {
          // The mirrored edge lies in the plane: taken unless every face at
          // it lies in the plane too.
          T3DPlane Plane = W.Plane;
          Plane.D = D;
          Take = false;
          for (std::int32_t f = 0; f < Edge->NumberOfFaces() && !Take; ++f) {
            const TMavaSubdivisionFace* Other = Edge->GetFace(f);
            for (std::int32_t k = 0; k < Other->NumberOfPoints() && !Take; ++k) {
              T3DCoordinate Q = Other->GetPoint(k)->GetCoordinate();
              Q.Y = -Q.Y;
              Take = std::fabs(DistanceToPlane(Q, Plane)) > OnPlane;
            }
          }
        }
      }
      if (Take) {
        Taken.insert(Edge);
        auto Knuckle = [Edge](const TMavasubdivisionPoint* Q) {
          return Edge->Crease ? Q->VertexType == SvCorner : Q->VertexType != SvRegular;
        };
        W.Segments.push_back({Record(Prev, Knuckle(P[(i + n - 1) % n]), Edge), Record(Cur, Knuckle(P[i]), Edge)});
      }
    }
    Prev = Cur;
    DPrev = DCur;
  }
  if (Points.size() < 2) return;
  auto Same = [](const TWalkPoint& A, const TWalkPoint& B) {
    return A.Edge == B.Edge && Distance3D(A.Coordinate, B.Coordinate) < OnPlane;
  };
  if (Same(Points.back(), Points.front())) Points.pop_back();
  for (std::size_t k = 1; k < Points.size();) {
    if (Same(Points[k - 1], Points[k]))
      Points.erase(Points.begin() + static_cast<std::ptrdiff_t>(k) - 1);
    else
      ++k;
  }
  for (std::size_t k = 1; k < Points.size(); ++k)
    W.Segments.push_back({Record(Points[k - 1].Coordinate, Points[k - 1].Knuckle, Points[k - 1].Edge),
                          Record(Points[k].Coordinate, Points[k].Knuckle, Points[k].Edge)});
}

// The lowest and highest of A x + B y + C z over the box (mirrored in y).
void BoxHeights(const T3DCoordinate& Min, const T3DCoordinate& Max, const T3DPlane& Plane, bool Mirror, double& Lo,
                double& Hi) {
  const double y0 = Mirror ? -Max.Y : Min.Y, y1 = Mirror ? -Min.Y : Max.Y;
  const double ax0 = Plane.A * Min.X, ax1 = Plane.A * Max.X;
  const double by0 = Plane.B * y0, by1 = Plane.B * y1;
  const double cz0 = Plane.C * Min.Z, cz1 = Plane.C * Max.Z;
  Lo = std::min(ax0, ax1) + std::min(by0, by1) + std::min(cz0, cz1);
  Hi = std::max(ax0, ax1) + std::max(by0, by1) + std::max(cz0, cz1);
}

// Cuts one family (planes sharing A, B, C) through the flat hull.
void CutFamily(const TFlatHull& Hull, std::vector<TPlaneWork*>& Family, bool BothSides) {
  // By level -D of the walk: the planes a height range reaches are a run.
  std::sort(Family.begin(), Family.end(), [](const TPlaneWork* X, const TPlaneWork* Y) { return X->WalkD > Y->WalkD; });
  std::vector<double> levels(Family.size());
  for (std::size_t i = 0; i < Family.size(); ++i) levels[i] = -Family[i]->WalkD;
  const double A = Family[0]->Plane.A, B = Family[0]->Plane.B, C = Family[0]->Plane.C;
  const double scale = std::fabs(A) + std::fabs(B) + std::fabs(C);
  // The run of planes whose level lies within reach of [Lo, Hi]; a margin
  // wider than the walk's tolerance (and the 1e-4 shift of a centre-plane
  // cut) only costs walks that find nothing.
  auto run = [&](double Lo, double Hi, std::size_t& First, std::size_t& End) {
    const double margin = 1e-3 + 1e-9 * (std::fabs(Lo) + std::fabs(Hi) + scale);
    First = static_cast<std::size_t>(std::lower_bound(levels.begin(), levels.end(), Lo - margin) - levels.begin());
    End = static_cast<std::size_t>(std::upper_bound(levels.begin(), levels.end(), Hi + margin) - levels.begin());
  };

  std::vector<std::size_t> chosen;  // candidate planes of one control face, by level
  std::vector<double> heights;
  std::vector<TWalkPoint> points;
  points.reserve(8);
  for (const TFlatHull::TControl& Control : Hull.Controls) {
    const TMavaSubdivisionControlFace& Face = *Control.Face;
    // The candidates of the single-plane section: the control face's box
    // meets the plane, or with BothSides its mirror image does.
    chosen.clear();
    double lo, hi;
    BoxHeights(Face.Min, Face.Max, Family[0]->Plane, false, lo, hi);
    if (BothSides) {
      double mlo, mhi;
      BoxHeights(Face.Min, Face.Max, Family[0]->Plane, true, mlo, mhi);
      lo = std::min(lo, mlo);
      hi = std::max(hi, mhi);
    }
    std::size_t first, end;
    run(lo, hi, first, end);
    for (std::size_t k = first; k < end; ++k) {
      const TPlaneWork& W = *Family[k];
      if (W.Missed) continue;
      if (BoxIntersectsPlane(Face.Min, Face.Max, W.Plane) || (BothSides && MirroredBoxCut(Face.Min, Face.Max, W.Plane)))
        chosen.push_back(k);
    }
    if (chosen.empty()) continue;

    for (const bool Mirror : {false, true}) {
      if (Mirror && !(BothSides && Control.Symmetric)) break;
      const std::int32_t cornerFirst = Control.FirstFace == 0 ? 0 : Hull.FaceStart[Control.FirstFace - 1];
      const std::int32_t cornerEnd = Control.EndFace == 0 ? 0 : Hull.FaceStart[Control.EndFace - 1];
      heights.resize(static_cast<std::size_t>(cornerEnd - cornerFirst));
      for (std::int32_t c = cornerFirst; c < cornerEnd; ++c) {
        const T3DCoordinate& P = Hull.Corners[c];
        heights[c - cornerFirst] = Mirror ? A * P.X + B * -P.Y + C * P.Z : A * P.X + B * P.Y + C * P.Z;
      }
      for (std::int32_t f = Control.FirstFace; f < Control.EndFace; ++f) {
        const std::int32_t begin = (f == 0 ? 0 : Hull.FaceStart[f - 1]) - cornerFirst;
        const std::int32_t stop = Hull.FaceStart[f] - cornerFirst;
        if (stop <= begin) continue;
        double flo = heights[begin], fhi = heights[begin];
        for (std::int32_t c = begin + 1; c < stop; ++c) {
          flo = std::min(flo, heights[c]);
          fhi = std::max(fhi, heights[c]);
        }
        std::size_t pf, pe;
        run(flo, fhi, pf, pe);
        if (pf >= pe) continue;
        // The chosen planes within [pf, pe), in level order.
        auto it = std::lower_bound(chosen.begin(), chosen.end(), pf);
        for (; it != chosen.end() && *it < pe; ++it) WalkFace(Hull, f, heights.data() + begin, Mirror, *Family[*it], points);
      }
    }
  }
}

}  // namespace

void TMavaSubdivisionSurface::IntersectWithPlanes(std::span<const T3DPlane> Planes, bool Hydrostatics, bool BothSides,
                                                  std::vector<TFasterList<TMavaSpline>>& Result,
                                                  const IMavaWaveSettings* Wave) {
  Result.resize(Planes.size());
  if (Planes.empty()) return;
  if (WaveIsActive(Wave)) {
    for (std::size_t i = 0; i < Planes.size(); ++i)
      IntersectWithPlane(Planes[i], Hydrostatics, BothSides, Result[i], Wave);
    return;
  }
  if (!Build) Rebuild();
  if (!Build) return;

  TFlatHull Hull;
  for (const std::unique_ptr<TMavaSubdivisionLayer>& Layer : Layers) {
    if (!(Hydrostatics ? Layer->GetUseInHydrostatics() : Layer->GetUseForIntersections())) continue;
    for (TMavaSubdivisionControlFace* Face : Layer->Items)
      if (Face) Hull.Add(Face);
  }

  std::vector<TPlaneWork> work(Planes.size());
  for (std::size_t i = 0; i < Planes.size(); ++i) {
    TPlaneWork& W = work[i];
    const T3DPlane& Plane = Planes[i];
    W.Plane = Plane;
    W.WalkD = Plane.D;
    W.Missed = !BoxIntersectsPlane(Min, Max, Plane) && !(BothSides && MirroredBoxCut(Min, Max, Plane));
    W.CentrePlane = std::fabs(std::fabs(Plane.B) - 1.0) < 1e-5 && std::fabs(Plane.D) < 1e-4 &&
                    std::fabs(Plane.A) < 1e-5 && std::fabs(Plane.C) < 1e-5;
    if (W.CentrePlane) W.WalkD = -(Plane.B > 0 ? 1.0 : -1.0) * 1e-4;
  }
  // Families by normal, each cut in one walk.
  std::vector<std::size_t> order(Planes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t I, std::size_t J) {
    const T3DPlane &p = Planes[I], &q = Planes[J];
    if (p.A != q.A) return p.A < q.A;
    if (p.B != q.B) return p.B < q.B;
    return p.C < q.C;
  });
  std::vector<TPlaneWork*> family;
  for (std::size_t k = 0; k < order.size();) {
    family.clear();
    const T3DPlane& p = Planes[order[k]];
    for (; k < order.size(); ++k) {
      const T3DPlane& q = Planes[order[k]];
      if (q.A != p.A || q.B != p.B || q.C != p.C) break;
      if (!work[order[k]].Missed) family.push_back(&work[order[k]]);
    }
    if (!family.empty()) CutFamily(Hull, family, BothSides);
  }
  for (std::size_t i = 0; i < Planes.size(); ++i) {
    TPlaneWork& W = work[i];
    if (W.Missed) continue;
    if (W.CentrePlane)
      for (TMavaSectionSegment& S : W.Segments) S.Start.Coordinate.Y = S.End.Coordinate.Y = 0.0;
    ::SegmentsToSplines(W.Segments, Result[i]);
  }
}
