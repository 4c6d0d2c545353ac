// Plane intersections of the hull surface (stations, buttocks, waterlines,
// diagonals) and the chaining of surface edges into point chains.
#include "surface/MavaSubdivisionSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <unordered_set>
#include <vector>

#include "foundation/MavaPlaneSections.h"
#include "geometry/MavaSpline.h"
#include "surface/MavaSectionChaining.h"

namespace {

constexpr double OnPlane = 1e-5;

// What the walk over one face knows about the cut: the plane, the wave and
// the segments found so far.
struct TFaceCut {
  T3DPlane Plane;
  const IMavaWaveSettings* Wave = nullptr;  // only when active
  T3DCoordinate Direction;                  // unit normal of the plane, for the wave
  bool Mirror = false;                      // walk the mirror image (y negated)
  std::vector<TMavaSectionSegment>* Segments = nullptr;
  std::unordered_set<const TMavaSubdivisionEdge*>* Taken = nullptr;

  // In a wave, the lines x = StripCrest + i StripStep that cut long faces
  // into strips (StripStep 0: faces are walked whole; see WalkStrips).
  double StripCrest = 0.0, StripStep = 0.0;
  // Keys of the crossings inside faces, which lie on no edge: one per face
  // and line, so the two strips either side of a line find each other.
  std::uint64_t NextInnerKey = 0;

  // Working list of one face's section points, kept between faces. Key
  // names a point inside a face (0 for points on edges).
  struct TPoint {
    T3DCoordinate Coordinate;
    bool Knuckle;
    const TMavaSubdivisionEdge* Edge;
    std::uint64_t Key = 0;
  };
  std::vector<TPoint> Points;

  // A corner of a face or of one of its strips. Corner: its place in the
  // face (-1 for a cut); Line: the line that cut it (-1 for a face corner);
  // Edge: for a face corner the face edge ending there, for a cut the edge
  // it lies on.
  struct TRingPoint {
    T3DCoordinate Coordinate;
    const TMavasubdivisionPoint* Vertex;
    std::int32_t Corner;
    std::int32_t Line;
    const TMavaSubdivisionEdge* Edge;
  };
  std::vector<TRingPoint> Ring, Rest, Strip, Other;

  T3DCoordinate Place(const TMavasubdivisionPoint* P) const {
    T3DCoordinate C = P->GetCoordinate();
    if (Mirror) C.Y = -C.Y;
    return C;
  }
  // The point as the plane test sees it: raised by the wave where it is in effect.
  T3DCoordinate Displaced(const T3DCoordinate& C) const {
    if (!Wave) return C;
    T3DCoordinate Offset;
    Wave->TransformPoint(Offset, C, Direction);
    return AddPoints(C, Offset);
  }
  double Value(const T3DCoordinate& C) const { return DistanceToPlane(C, Plane); }

  static TMavaSectionPoint Record(const T3DCoordinate& C, bool Knuckle, const TMavaSubdivisionEdge* Edge,
                                  std::uint64_t Key = 0) {
    TMavaSectionPoint R;
    R.Coordinate = C;
    R.Knuckle = Knuckle;
    if (Key != 0) {
      R.Edge = Key;
    } else if (Edge) {
      R.Edge = Edge->Serial;
      R.EdgeStart = Edge->StartPoint ? Edge->StartPoint->Serial : 0;
      R.EdgeEnd = Edge->EndPoint ? Edge->EndPoint->Serial : 0;
    }
    return R;
  }

  // Whether an edge lying in the plane is taken as a whole segment.
  bool TakeWholeEdge(const TMavaSubdivisionEdge* Edge, const TMavaSubdivisionFace& Face, int Next) const {
    if (Taken->count(Edge)) return false;
    if (!Mirror) return Value(Displaced(Place(Face.GetPoint(Next)))) > OnPlane;
    if (Edge->NumberOfFaces() == 1) return true;
    for (std::int32_t f = 0; f < Edge->NumberOfFaces(); ++f) {
      const TMavaSubdivisionFace* Other = Edge->GetFace(f);
      for (std::int32_t k = 0; k < Other->NumberOfPoints(); ++k)
        if (std::fabs(Value(Displaced(Place(Other->GetPoint(k))))) > OnPlane) return true;
    }
    return false;
  }

  void Walk(const TMavaSubdivisionFace& Face) {
    const std::int32_t n = Face.NumberOfPoints();
    if (n < 2) return;
    if (StripStep > 0.0 && n >= 3 && WalkStrips(Face)) return;
    Points.clear();
    const TMavasubdivisionPoint* PrevPoint = Face.GetPoint(n - 1);
    T3DCoordinate Prev = Place(PrevPoint);
    T3DCoordinate PrevShown = Displaced(Prev);
    double DPrev = Value(PrevShown);
    for (std::int32_t i = 0; i < n; ++i) {
      const TMavasubdivisionPoint* CurPoint = Face.GetPoint(i);
      const T3DCoordinate Cur = Place(CurPoint);
      const T3DCoordinate CurShown = Displaced(Cur);
      const double DCur = Value(CurShown);
      if ((DPrev < -OnPlane && DCur > OnPlane) || (DPrev > OnPlane && DCur < -OnPlane)) {
        const double t = -DPrev / (DCur - DPrev);
        T3DCoordinate X = {PrevShown.X + t * (CurShown.X - PrevShown.X), PrevShown.Y + t * (CurShown.Y - PrevShown.Y),
                           PrevShown.Z + t * (CurShown.Z - PrevShown.Z)};
        if (Wave) {
          T3DCoordinate Offset;
          Wave->TransformPoint(Offset, X, Direction);
          X = SubtractPoints(X, Offset);
        }
        const TMavaSubdivisionEdge* Edge = Face.GetEdge(i);
        Points.push_back({X, Edge ? Edge->Crease : false, Edge});
      } else if (std::fabs(DCur) < OnPlane && std::fabs(DPrev) > OnPlane) {
        Points.push_back({Cur, CurPoint->VertexType != SvRegular, Face.GetEdge(i)});
      } else if (std::fabs(DPrev) <= OnPlane && std::fabs(DCur) <= OnPlane) {
        const TMavaSubdivisionEdge* Edge = Face.GetEdge(i);
        if (Edge && TakeWholeEdge(Edge, Face, (i + 1) % n)) {
          Taken->insert(Edge);
          auto Knuckle = [Edge](const TMavasubdivisionPoint* P) {
            return Edge->Crease ? P->VertexType == SvCorner : P->VertexType != SvRegular;
          };
          Segments->push_back({Record(Prev, Knuckle(PrevPoint), Edge), Record(Cur, Knuckle(CurPoint), Edge)});
        }
      }
      PrevPoint = CurPoint;
      Prev = Cur;
      PrevShown = CurShown;
      DPrev = DCur;
    }
    EmitPoints();
  }

  // Joins the points found on one face (or strip) in their order around it.
  void EmitPoints() {
    if (Points.size() < 2) return;
    auto Same = [](const TPoint& A, const TPoint& B) {
      return A.Edge == B.Edge && A.Key == B.Key && Distance3D(A.Coordinate, B.Coordinate) < OnPlane;
    };
    if (Same(Points.back(), Points.front())) Points.pop_back();
    for (std::size_t k = 1; k < Points.size();) {
      if (Same(Points[k - 1], Points[k]))
        Points.erase(Points.begin() + static_cast<std::ptrdiff_t>(k) - 1);
      else
        ++k;
    }
    for (std::size_t k = 1; k < Points.size(); ++k)
      Segments->push_back({Record(Points[k - 1].Coordinate, Points[k - 1].Knuckle, Points[k - 1].Edge, Points[k - 1].Key),
                           Record(Points[k].Coordinate, Points[k].Knuckle, Points[k].Edge, Points[k].Key)});
  }

  // In a wave the water's edge is found where it crosses a face's edges and
  // runs straight between, so on a long face (a barge's side) the drawn
  // waterline would cut through a crest or trough inside the face. As the
  // hull integration in a wave does, the face is cut by the lines
  // x = StripCrest + i StripStep into strips, each walked on its own: the
  // water's edge then has a point on every line that crosses it. The lines
  // are the same for every face and edges are cut from their lower end, so
  // the two faces of an edge find the same points. False (nothing done)
  // when no line runs inside the face.
  bool WalkStrips(const TMavaSubdivisionFace& Face) {
    const std::int32_t n = Face.NumberOfPoints();
    double xlo = 0.0, xhi = 0.0;
    for (std::int32_t i = 0; i < n; ++i) {
      const double x = Face.GetPoint(i)->GetCoordinate().X;  // mirroring keeps x
      if (i == 0 || x < xlo) xlo = x;
      if (i == 0 || x > xhi) xhi = x;
    }
    // The lines strictly inside the face, counted (far from the crest
    // i + 1 may equal i), at most as many as the hull's length holds.
    const double first = std::floor((xlo - StripCrest) / StripStep) + 1.0;
    const double count = std::ceil((xhi - StripCrest) / StripStep) - first;
    if (!std::isfinite(first) || !(count >= 1.0)) return false;
    const int lines = static_cast<int>(std::min(count, 1100.0));
    Ring.clear();
    for (std::int32_t i = 0; i < n; ++i) {
      const TMavasubdivisionPoint* P = Face.GetPoint(i);
      Ring.push_back({Place(P), P, i, -1, Face.GetEdge(i)});
    }
    const std::uint64_t KeyBase = (std::uint64_t{1} << 63) | NextInnerKey;
    NextInnerKey += static_cast<std::uint64_t>(lines) + 1;
    Rest.swap(Ring);
    for (int i = 0; i <= lines; ++i) {
      const bool end = i == lines;
      if (end) {
        Strip.swap(Rest);
      } else {
        SplitAt(Rest, StripCrest + (first + i) * StripStep, i, Strip, Other);
        Rest.swap(Other);
      }
      if (Strip.size() >= 3) WalkStrip(Face, KeyBase);
      if (end || Rest.size() < 3) break;
    }
    return true;
  }

  // The ring F cut by the line x = X: Low the part at or below X, High the
  // part at or above, both in F's order.
  static void SplitAt(const std::vector<TRingPoint>& F, double X, int Line, std::vector<TRingPoint>& Low,
                      std::vector<TRingPoint>& High) {
    // The piece a-b lies on b's edge (a line never cuts a piece along another line).
    SplitPolygonAtX(
        F, X, Low, High, [](const TRingPoint& p) -> const T3DCoordinate& { return p.Coordinate; },
        [Line](const TRingPoint&, const TRingPoint& b, const T3DCoordinate& c) {
          return TRingPoint{c, nullptr, -1, Line, b.Edge};
        });
  }

  // One strip (in Strip) of a face cut along the wave, as Walk does a face.
  // A side between two cuts of one line runs inside the face: its crossing
  // takes the key of that line in this face.
  void WalkStrip(const TMavaSubdivisionFace& Face, std::uint64_t KeyBase) {
    const std::size_t n = Strip.size();
    const std::int32_t corners = Face.NumberOfPoints();
    Points.clear();
    const TRingPoint* Prev = &Strip[n - 1];
    T3DCoordinate PrevShown = Displaced(Prev->Coordinate);
    double DPrev = Value(PrevShown);
    for (std::size_t i = 0; i < n; ++i) {
      const TRingPoint* Cur = &Strip[i];
      const T3DCoordinate CurShown = Displaced(Cur->Coordinate);
      const double DCur = Value(CurShown);
      const bool Inside = Prev->Line >= 0 && Prev->Line == Cur->Line;
      if ((DPrev < -OnPlane && DCur > OnPlane) || (DPrev > OnPlane && DCur < -OnPlane)) {
        const double t = -DPrev / (DCur - DPrev);
        T3DCoordinate X = {PrevShown.X + t * (CurShown.X - PrevShown.X), PrevShown.Y + t * (CurShown.Y - PrevShown.Y),
                           PrevShown.Z + t * (CurShown.Z - PrevShown.Z)};
        T3DCoordinate Offset;
        Wave->TransformPoint(Offset, X, Direction);
        X = SubtractPoints(X, Offset);
        if (Inside)
          Points.push_back({X, false, nullptr, KeyBase + static_cast<std::uint64_t>(Cur->Line)});
        else
          Points.push_back({X, Cur->Edge ? Cur->Edge->Crease : false, Cur->Edge});
      } else if (std::fabs(DCur) < OnPlane && std::fabs(DPrev) > OnPlane) {
        const bool Knuckle = Cur->Vertex ? Cur->Vertex->VertexType != SvRegular : Cur->Edge && Cur->Edge->Crease;
        Points.push_back({Cur->Coordinate, Knuckle, Cur->Edge});
      } else if (std::fabs(DPrev) <= OnPlane && std::fabs(DCur) <= OnPlane && Prev->Vertex && Cur->Vertex &&
                 Cur->Corner == (Prev->Corner + 1) % corners) {
        // A whole edge of the face in the water's surface, as Walk takes it.
        const TMavaSubdivisionEdge* Edge = Cur->Edge;
        if (Edge && TakeWholeEdge(Edge, Face, (Cur->Corner + 1) % corners)) {
          Taken->insert(Edge);
          auto Knuckle = [Edge](const TMavasubdivisionPoint* P) {
            return Edge->Crease ? P->VertexType == SvCorner : P->VertexType != SvRegular;
          };
          Segments->push_back({Record(Prev->Coordinate, Knuckle(Prev->Vertex), Edge),
                               Record(Cur->Coordinate, Knuckle(Cur->Vertex), Edge)});
        }
      }
      Prev = Cur;
      PrevShown = CurShown;
      DPrev = DCur;
    }
    EmitPoints();
  }
};

T3DCoordinate UnitNormal(const T3DPlane& Plane) {
  T3DCoordinate N = {Plane.A, Plane.B, Plane.C};
  NormalizeVector(N);
  return N;
}

// Whether the box, raised by the wave where it is in effect, meets the plane.
bool BoxCut(T3DCoordinate Min, T3DCoordinate Max, const T3DPlane& Plane, const IMavaWaveSettings* Wave,
            const T3DCoordinate& Direction) {
  if (Wave) Wave->WaveBounds(Direction, Min, Max);
  return BoxIntersectsPlane(Min, Max, Plane);
}

bool MirroredBoxCut(const T3DCoordinate& Min, const T3DCoordinate& Max, const T3DPlane& Plane,
                    const IMavaWaveSettings* Wave, const T3DCoordinate& Direction) {
  return BoxCut({Min.X, -Max.Y, Min.Z}, {Max.X, -Min.Y, Max.Z}, Plane, Wave, Direction);
}

}  // namespace

bool TMavaSubdivisionSurface::IntersectWithPlane(const T3DPlane& Plane, bool Hydrostatics, bool BothSides,
                                                 TFasterList<TMavaSpline>& Result, const IMavaWaveSettings* Wave) {
  TFasterList<TMavaSubdivisionLayer> Chosen;
  for (const std::unique_ptr<TMavaSubdivisionLayer>& Layer : Layers)
    if (Hydrostatics ? Layer->GetUseInHydrostatics() : Layer->GetUseForIntersections()) Chosen.Add(Layer.get());
  return IntersectPlane(Plane, BothSides, Chosen, Result, Wave);
}

bool TMavaSubdivisionSurface::IntersectPlane(const T3DPlane& Plane, bool BothSides,
                                             const TFasterList<TMavaSubdivisionLayer>& ChosenLayers,
                                             TFasterList<TMavaSpline>& Result, const IMavaWaveSettings* Wave) {
  if (!Build) Rebuild();
  if (!Build) return false;
  if (!WaveIsActive(Wave)) Wave = nullptr;
  const T3DCoordinate Direction = UnitNormal(Plane);
  if (!BoxCut(Min, Max, Plane, Wave, Direction) && !(BothSides && MirroredBoxCut(Min, Max, Plane, Wave, Direction)))
    return false;
  TFasterList<TMavaSubdivisionControlFace> Candidates;
  for (TMavaSubdivisionLayer* Layer : ChosenLayers) {
    if (!Layer) continue;
    for (TMavaSubdivisionControlFace* Face : Layer->Items) {
      if (BoxCut(Face->Min, Face->Max, Plane, Wave, Direction) ||
          (BothSides && MirroredBoxCut(Face->Min, Face->Max, Plane, Wave, Direction)))
        Candidates.Add(Face);
    }
  }
  return IntersectFaces(Plane, BothSides, Candidates, Result, Wave);
}

bool TMavaSubdivisionSurface::IntersectFaces(const T3DPlane& Plane, bool BothSides,
                                             const TFasterList<TMavaSubdivisionControlFace>& Faces,
                                             TFasterList<TMavaSpline>& Result, const IMavaWaveSettings* Wave) {
  if (!WaveIsActive(Wave)) Wave = nullptr;
  std::vector<TMavaSectionSegment> Segments;
  Segments.reserve(50);
  std::unordered_set<const TMavaSubdivisionEdge*> Taken, TakenMirrored;

  TFaceCut Cut;
  Cut.Plane = Plane;
  Cut.Wave = Wave;
  Cut.Direction = UnitNormal(Plane);
  Cut.Segments = &Segments;
  // The strips along the wave, as the hull integration cuts them: a 64th of
  // the wave length, no finer than a 1024th of the hull's length.
  double Crest = 0.0, Length = 0.0;
  if (Wave && Wave->CrestAndLength(Crest, Length)) {
    const double Step = std::max(std::fabs(Length) / 64.0, (Max.X - Min.X) / 1024.0);
    if (std::isfinite(Step) && std::isfinite(Crest) && Step > 0.0) {
      Cut.StripCrest = Crest;
      Cut.StripStep = Step;
    }
  }
  // A cut in the centre plane runs 1e-4 to its positive side and is put
  // back afterwards, so that it does not follow the open boundary there.
  const bool CentrePlane = std::fabs(std::fabs(Plane.B) - 1.0) < 1e-5 && std::fabs(Plane.D) < 1e-4 &&
                           std::fabs(Plane.A) < 1e-5 && std::fabs(Plane.C) < 1e-5;
  if (CentrePlane) Cut.Plane.D = -(Plane.B > 0 ? 1.0 : -1.0) * 1e-4;

  for (TMavaSubdivisionControlFace* Control : Faces) {
    if (!Control) continue;
    Cut.Mirror = false;
    Cut.Taken = &Taken;
    for (TMavaSubdivisionFace* Child : Control->Children) Cut.Walk(*Child);
    if (BothSides && Control->Layer && Control->Layer->GetSymmetric()) {
      Cut.Mirror = true;
      Cut.Taken = &TakenMirrored;
      for (TMavaSubdivisionFace* Child : Control->Children) Cut.Walk(*Child);
    }
  }
  if (CentrePlane)
    for (TMavaSectionSegment& S : Segments) S.Start.Coordinate.Y = S.End.Coordinate.Y = 0.0;

  const std::int32_t Before = Result.Count();
  ::SegmentsToSplines(Segments, Result);
  return Result.Count() > Before;
}

void TMavaSubdivisionSurface::OrientEdgeChain(TFasterList<TMavaSubdivisionEdge>& Chain) {
  const std::int32_t n = Chain.Count();
  if (n < 2) return;
  TMavaSubdivisionEdge* E0 = Chain.Items(0);
  TMavaSubdivisionEdge* E1 = Chain.Items(1);
  if (E0->StartPoint == E1->StartPoint) {
    E0->SwapPoints();
  } else if (E0->StartPoint == E1->EndPoint) {
    E0->SwapPoints();
    E1->SwapPoints();
  } else if (E0->EndPoint == E1->EndPoint) {
    E1->SwapPoints();
  }
  for (std::int32_t i = 2; i < n; ++i) {
    TMavaSubdivisionEdge* E = Chain.Items(i);
    if (Chain.Items(i - 1)->EndPoint == E->EndPoint) E->SwapPoints();
  }
}

std::unique_ptr<TFasterList<TMavasubdivisionPoint>> TMavaSubdivisionSurface::PointsOfEdgeChain(
    TFasterList<TMavaSubdivisionEdge>& Chain) {
  if (Chain.Count() == 0) return nullptr;
  OrientEdgeChain(Chain);
  auto Points = std::make_unique<TFasterList<TMavasubdivisionPoint>>();
  Points->SetCapacity(Chain.Count() + 1);
  Points->Add(Chain.Items(0)->StartPoint);
  for (TMavaSubdivisionEdge* E : Chain) Points->Add(E->EndPoint);
  return Points;
}

void TMavaSubdivisionSurface::EdgesToChains(TFasterList<TMavaSubdivisionEdge>& Edges,
                                            std::vector<std::unique_ptr<TFasterList<TMavasubdivisionPoint>>>& Result) {
  auto Meet = [](const TMavaSubdivisionEdge* A, const TMavaSubdivisionEdge* B) {
    return A->StartPoint == B->StartPoint || A->StartPoint == B->EndPoint || A->EndPoint == B->StartPoint ||
           A->EndPoint == B->EndPoint;
  };
  while (Edges.Count() > 0) {
    TFasterList<TMavaSubdivisionEdge> Chain;
    Chain.Add(Edges.Items(0));
    Edges.Delete(0);
    bool Found = true;
    while (Found) {
      Found = false;
      for (std::int32_t i = 0; i < Edges.Count(); ++i) {
        TMavaSubdivisionEdge* E = Edges.Items(i);
        if (Meet(E, Chain.Items(0))) {
          Chain.Insert(0, E);
        } else if (Meet(E, Chain.Items(Chain.Count() - 1))) {
          Chain.Add(E);
        } else {
          continue;
        }
        Edges.Delete(i);
        Found = true;
        break;
      }
    }
    if (auto Points = PointsOfEdgeChain(Chain)) Result.push_back(std::move(Points));
  }
}

void TMavaSubdivisionSurface::CreaseEdgeChains(std::vector<std::unique_ptr<TFasterList<TMavasubdivisionPoint>>>& Lists) {
  if (!Build) Rebuild();
  std::vector<TMavaSubdivisionEdge*> Collection;
  for (TMavaSubdivisionEdge* E : Edges)
    if (E && E->Crease) Collection.push_back(E);
  std::sort(Collection.begin(), Collection.end(),
            [](const TMavaSubdivisionEdge* A, const TMavaSubdivisionEdge* B) { return A->Serial < B->Serial; });
  std::unordered_set<const TMavaSubdivisionEdge*> Left(Collection.begin(), Collection.end());
  while (!Collection.empty()) {
    TMavaSubdivisionEdge* Seed = Collection.back();
    Collection.pop_back();
    if (!Left.erase(Seed)) continue;  // taken into an earlier chain
    std::deque<TMavaSubdivisionEdge*> Run = {Seed};
    for (TMavaSubdivisionEdge* E = Run.front()->NextEdgeAtStart(); E && Left.erase(E); E = Run.front()->NextEdgeAtStart())
      Run.push_front(E);
    for (TMavaSubdivisionEdge* E = Run.back()->NextEdgeAtEnd(); E && Left.erase(E); E = Run.back()->NextEdgeAtEnd())
      Run.push_back(E);
    TFasterList<TMavaSubdivisionEdge> Chain;
    Chain.SetCapacity(static_cast<int>(Run.size()));
    for (TMavaSubdivisionEdge* E : Run) Chain.Add(E);
    if (auto Points = PointsOfEdgeChain(Chain)) Lists.push_back(std::move(Points));
  }
}
