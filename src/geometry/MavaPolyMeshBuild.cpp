// Copying, boxes, cutting by planes with caps, filling point loops, edge
// chains, mirroring, creases by angle and the rebuild (box, closed state,
// crease order, outward orientation of closed shells, enclosed volume).
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <unordered_map>

#include "foundation/MavaPlaneSections.h"
#include "geometry/MavaPolyMesh.h"
#include "geometry/MavaPolygon.h"
#include "platform/DialogService.h"
#include "platform/Translate.h"

namespace {

constexpr double PlaneTolerance = 1e-5;

// Points of another mesh mapped to points of a new one: a list sorted by
// creation serial, searched by halving (no ordering by address).
class TPointMap {
public:
  void Reserve(std::size_t N) { FItems.reserve(N); }
  // Sources must be added in increasing serial order.
  void Add(const TMavaPolyMeshPoint* Source, TMavaPolyMeshPoint* Target) { FItems.push_back({Source, Target}); }
  TMavaPolyMeshPoint* Find(const TMavaPolyMeshPoint* Source) const {
    if (!Source) return nullptr;
    auto it = std::lower_bound(FItems.begin(), FItems.end(), Source->Serial,
                               [](const TItem& I, std::uint64_t S) { return I.Source->Serial < S; });
    return it != FItems.end() && it->Source == Source ? it->Target : nullptr;
  }

private:
  struct TItem {
    const TMavaPolyMeshPoint* Source;
    TMavaPolyMeshPoint* Target;
  };
  std::vector<TItem> FItems;
};

template <class T>
bool SerialLess(const T* A, const T* B) {
  return A->Serial < B->Serial;
}

// Sorts by serial and drops repeats.
template <class T>
void SortUnique(std::vector<T*>& Items) {
  std::sort(Items.begin(), Items.end(), SerialLess<T>);
  Items.erase(std::unique(Items.begin(), Items.end()), Items.end());
}

// The sum P0 . (P1 x P2) of the fan triangles of a face (six times the
// signed volume of the cone from the origin).
double FanDeterminant(const TMavaPolyMeshFace* Face) {
  const int n = Face->Points.Count();
  if (n < 3) return 0.0;
  const T3DCoordinate& p0 = Face->Points.Items(0)->Coordinate;
  double sum = 0.0;
  for (int k = 2; k < n; ++k) {
    const T3DCoordinate& p1 = Face->Points.Items(k - 1)->Coordinate;
    const T3DCoordinate& p2 = Face->Points.Items(k)->Coordinate;
    sum += p0.X * (p1.Y * p2.Z - p1.Z * p2.Y) + p0.Y * (p1.Z * p2.X - p1.X * p2.Z) + p0.Z * (p1.X * p2.Y - p1.Y * p2.X);
  }
  return sum;
}

// The winding number of the shell's faces about X: the solid angle their fan
// triangles subtend at X over the full sphere. For a closed shell with
// outward normals it is 1 at a point inside and 0 at a point outside.
double WindingNumber(const std::vector<TMavaPolyMeshFace*>& Shell, const T3DCoordinate& X) {
  double sum = 0.0;
  for (const TMavaPolyMeshFace* face : Shell) {
    const int n = face->Points.Count();
    if (n < 3) continue;
    const T3DCoordinate a = SubtractPoints(face->Points.Items(0)->Coordinate, X);
    const double la = VectorLength(a);
    for (int k = 2; k < n; ++k) {
      const T3DCoordinate b = SubtractPoints(face->Points.Items(k - 1)->Coordinate, X);
      const T3DCoordinate c = SubtractPoints(face->Points.Items(k)->Coordinate, X);
      const double lb = VectorLength(b), lc = VectorLength(c);
      // a . (b x c) with the right-handed cross product, as FanDeterminant.
      const double det = a.X * (b.Y * c.Z - b.Z * c.Y) + a.Y * (b.Z * c.X - b.X * c.Z) + a.Z * (b.X * c.Y - b.Y * c.X);
      const double den = la * lb * lc + DotProduct(a, b) * lc + DotProduct(a, c) * lb + DotProduct(b, c) * la;
      sum += 2.0 * std::atan2(det, den);
    }
  }
  return sum / (4.0 * M_PI);
}

// Shells oriented each with a positive volume of their own bound material
// only while none lies inside another. A shell inside an odd number of others
// bounds a cavity (a body with a void, as the difference of a body and one
// wholly inside it gives): its normals must point into the void, out of the
// material around it, so that it takes its volume away. Shells do not cross
// each other, so one corner that is clearly inside or outside another shell
// tells for the whole shell.
void TurnCavities(const std::vector<std::vector<TMavaPolyMeshFace*>>& Shells) {
  const std::size_t count = Shells.size();
  if (count < 2) return;
  struct TShellBox {
    T3DCoordinate Min, Max;
    double Volume = 0.0;
  };
  std::vector<TShellBox> boxes(count);
  for (std::size_t s = 0; s < count; ++s) {
    TShellBox& b = boxes[s];
    bool first = true;
    for (const TMavaPolyMeshFace* face : Shells[s]) {
      b.Volume += FanDeterminant(face);
      for (const TMavaPolyMeshPoint* p : face->Points) {
        if (first) {
          b.Min = b.Max = p->Coordinate;
          first = false;
        } else {
          MinMax(p->Coordinate, b.Min, b.Max);
        }
      }
    }
  }
  auto boxInside = [](const TShellBox& Inner, const TShellBox& Outer) {
    return Inner.Min.X >= Outer.Min.X && Inner.Min.Y >= Outer.Min.Y && Inner.Min.Z >= Outer.Min.Z &&
           Inner.Max.X <= Outer.Max.X && Inner.Max.Y <= Outer.Max.Y && Inner.Max.Z <= Outer.Max.Z;
  };
  // Whether shell S lies inside shell T, judged at up to a few corners of S:
  // a corner on T's surface gives a winding number between 0 and 1 and is
  // passed over.
  auto inside = [&](std::size_t S, std::size_t T) {
    int tried = 0;
    for (const TMavaPolyMeshFace* face : Shells[S])
      for (const TMavaPolyMeshPoint* p : face->Points) {
        const double w = WindingNumber(Shells[T], p->Coordinate);
        if (std::fabs(w - 1.0) < 0.25) return true;
        if (std::fabs(w) < 0.25) return false;
        if (++tried >= 8) return false;
      }
    return false;
  };
  std::vector<std::size_t> cavities;
  for (std::size_t s = 0; s < count; ++s) {
    int depth = 0;
    for (std::size_t t = 0; t < count; ++t)
      if (t != s && boxes[t].Volume > boxes[s].Volume && boxInside(boxes[s], boxes[t]) && inside(s, t)) ++depth;
    if (depth % 2 == 1) cavities.push_back(s);
  }
  for (std::size_t s : cavities)
    for (TMavaPolyMeshFace* face : Shells[s]) face->Reverse();
}

// Whether the plane cuts the face in a way one chord cannot follow: the
// sides of the corners (ignoring those on the plane) change more than twice
// around the ring, or corners on the plane touch it without crossing or lie
// along it in runs, while the face has corners on both sides.
bool CutNeedsTriangles(const TMavaPolyMeshFace* Face, const T3DPlane& Plane) {
  const int n = Face->Points.Count();
  if (n <= 3) return false;
  std::vector<int> side(n);
  bool up = false, down = false;
  for (int i = 0; i < n; ++i) {
    const double v = DistanceToPlane(Face->Points.Items(i)->Coordinate, Plane);
    side[i] = v > PlaneTolerance ? 1 : v < -PlaneTolerance ? -1 : 0;
    up = up || side[i] > 0;
    down = down || side[i] < 0;
  }
  if (!up || !down) return false;
  int start = 0;
  while (side[start] == 0) ++start;
  int changes = 0, last = side[start], run = 0, before = last;
  for (int k = 1; k <= n; ++k) {
    const int s = side[(start + k) % n];
    if (s == 0) {
      if (run == 0) before = last;
      ++run;
      continue;
    }
    if (run > 0) {
      if (run > 1 || before == s) return true;
      run = 0;
    }
    if (s != last) ++changes;
    last = s;
  }
  return changes > 2;
}

// Triangles of a closed ring of points (indexes into Ring, Ring.size() for
// the centre point when CentreUsed). Corners that lie on the straight line
// between their neighbours would give the ear clipping triangles without
// area, whose long side overlaps two short ones: later cuts then find two
// crossings at one place and the body no longer closes. So such corners are
// taken out, the rest is triangulated, and each of them is put back by
// splitting the triangle on its side from the opposite corner.
bool TriangulateLoop(const TMavaCoordinateArray& Ring, TMavaPlaneType Projection, bool AllowCentre,
                     std::vector<std::array<int, 3>>& Triangles, bool& CentreUsed) {
  Triangles.clear();
  CentreUsed = false;
  const int n = static_cast<int>(Ring.size());
  if (n < 3) return false;
  auto straight = [&](int A, int B, int C) {
    const T3DCoordinate ab = SubtractPoints(Ring[B], Ring[A]), bc = SubtractPoints(Ring[C], Ring[B]);
    const T3DCoordinate ac = SubtractPoints(Ring[C], Ring[A]);
    const double l2 = DotProduct(ac, ac);
    if (l2 <= 0.0 || DotProduct(ab, bc) <= 0.0) return false;
    const T3DCoordinate cross = CrossProduct(ab, ac);
    return DotProduct(cross, cross) <= 1e-20 * l2 * l2;
  };
  // Start at a corner that stays, then keep every corner that is not
  // straight between the last kept one and the next.
  int start = -1;
  for (int i = 0; i < n && start < 0; ++i)
    if (!straight((i + n - 1) % n, i, (i + 1) % n)) start = i;
  if (start < 0) return false;  // all on one line
  std::vector<int> kept{start};
  std::vector<std::vector<int>> between(1);  // corners taken out after kept[k]
  for (int k = 1; k < n; ++k) {
    const int i = (start + k) % n;
    if (straight(kept.back(), i, (i + 1) % n))
      between.back().push_back(i);
    else {
      kept.push_back(i);
      between.emplace_back();
    }
  }
  const int m = static_cast<int>(kept.size());
  if (m < 3) return false;
  std::unique_ptr<TMavaPolygon> polygon = TMavaPolygon::Create();
  polygon->SetCapacity(m);
  for (int i : kept) polygon->Add(Ring[i]);
  if (!polygon->TriangulateEx(nullptr, false, AllowCentre, CentreUsed, Projection)) return false;
  const int centre = CentreUsed ? m : -1;
  auto original = [&](std::uint32_t Index) -> int {
    if (static_cast<int>(Index) == centre) return n;
    return Index < static_cast<std::uint32_t>(m) ? kept[Index] : -1;
  };
  // Corners to put back on the side from kept corner a to kept corner b.
  auto onSide = [&](int A, int B, std::vector<int>& Out) {
    Out.clear();
    for (int k = 0; k < m; ++k) {
      const int next = kept[(k + 1) % m];
      if (kept[k] == A && next == B) {
        Out = between[k];
        return;
      }
      if (kept[k] == B && next == A) {
        Out.assign(between[k].rbegin(), between[k].rend());
        return;
      }
    }
  };
  std::vector<std::array<int, 3>> work;
  for (int t = 0; t < polygon->TriangleCount; ++t) {
    const TMavaPolygonTriangle& tri = polygon->GetTriangle(t);
    const std::array<int, 3> c = {original(tri.Index1), original(tri.Index2), original(tri.Index3)};
    if (c[0] < 0 || c[1] < 0 || c[2] < 0) return false;
    work.push_back(c);
  }
  std::vector<int> inner;
  while (!work.empty()) {
    const std::array<int, 3> t = work.back();
    work.pop_back();
    bool split = false;
    for (int e = 0; e < 3 && !split; ++e) {
      const int a = t[e], b = t[(e + 1) % 3], opposite = t[(e + 2) % 3];
      if (a == n || b == n) continue;
      onSide(a, b, inner);
      if (inner.empty()) continue;
      int prev = a;
      for (int r : inner) {
        work.push_back({prev, r, opposite});
        prev = r;
      }
      work.push_back({prev, b, opposite});
      split = true;
    }
    if (!split) Triangles.push_back(t);
  }
  return !Triangles.empty();
}

// Replaces a face by the triangles of its triangulation (same orientation and
// flag); the face is left alone when that fails.
void TriangulateFace(TMavaPolyMesh& Mesh, TMavaPolyMeshFace* Face) {
  TMavaCoordinateArray ring;
  for (const TMavaPolyMeshPoint* p : Face->Points) ring.push_back(p->Coordinate);
  std::vector<std::array<int, 3>> triangles;
  bool centre = false;
  if (!TriangulateLoop(ring, PtFree, false, triangles, centre)) return;
  std::vector<TMavaPolyMeshPoint*> points(Face->Points.begin(), Face->Points.end());
  const std::uint8_t flag = Face->Flag;
  for (const auto& t : triangles) {
    TMavaPolyMeshPoint* corners[3] = {points[t[0]], points[t[1]], points[t[2]]};
    if (TMavaPolyMeshFace* f = Mesh.AddFaceChecked(corners, 3, false)) f->Flag = flag;
  }
  Face->Delete();
}

}  // namespace

// ---------------------------------------------------------------------------
// Assign
// ---------------------------------------------------------------------------

void TMavaPolyMesh::Assign(const TMavaEntity& Source) {
  const auto& s = dynamic_cast<const TMavaPolyMesh&>(Source);
  if (&s == this) return;
  Clear();
  TMavaEntity::Assign(s);
  CreaseColor = s.CreaseColor;
  Closed = s.Closed;
  ShowVertices = s.ShowVertices;
  Alpha = s.Alpha;
  HasHiddenFaces = s.HasHiddenFaces;

  // The new points follow the source's points in creation order; the source
  // itself is left as it is.
  std::vector<const TMavaPolyMeshPoint*> sorted(s.Points.begin(), s.Points.end());
  if (!s.Points.Sorted()) std::sort(sorted.begin(), sorted.end(), SerialLess<TMavaPolyMeshPoint>);
  TPointMap map;
  map.Reserve(sorted.size());
  Points.SetCapacity(static_cast<int>(sorted.size()));
  for (const TMavaPolyMeshPoint* p : sorted) {
    auto* q = new TMavaPolyMeshPoint(this);
    q->Coordinate = p->Coordinate;
    q->Edges.SetCapacity(p->Edges.Count());
    q->Faces.SetCapacity(p->Faces.Count());
    ListPoint(q);
    map.Add(p, q);
  }
  Edges.SetCapacity(s.Edges.Count());
  for (const TMavaPolyMeshEdge* e : s.Edges) {
    TMavaPolyMeshPoint* a = map.Find(e->StartPoint);
    TMavaPolyMeshPoint* b = map.Find(e->EndPoint);
    if (!a || !b) throw std::runtime_error("Error in TMavaPolyMesh.Assign");
    auto* edge = new TMavaPolyMeshEdge();
    edge->StartPoint = a;
    edge->EndPoint = b;
    edge->Crease = e->Crease;
    edge->Faces.SetCapacity(e->Faces.Count());
    a->AddEdge(edge);
    b->AddEdge(edge);
    ListEdge(edge);
  }
  Faces.SetCapacity(s.Faces.Count());
  std::vector<TMavaPolyMeshPoint*> mapped;
  for (const TMavaPolyMeshFace* f : s.Faces) {
    auto* face = new TMavaPolyMeshFace();
    face->Flag = f->Flag;
    ListFace(face);
    mapped.clear();
    for (const TMavaPolyMeshPoint* p : f->Points)
      if (TMavaPolyMeshPoint* q = map.Find(p)) mapped.push_back(q);
    face->Points.SetCapacity(static_cast<int>(mapped.size()));
    const std::size_t n = mapped.size();
    for (std::size_t i = 0; i < n; ++i) {
      TMavaPolyMeshPoint* cur = mapped[i];
      face->Points.Add(cur);
      cur->AddFace(face);
      if (TMavaPolyMeshEdge* e = FindEdge(mapped[(i + n - 1) % n], cur)) e->AddFace(face);
    }
  }
  LastCreaseEdge = s.LastCreaseEdge;
  SetBuild(s.Build);
  HasHiddenFaces = s.Build && s.HasHiddenFaces;
  Closed = s.Closed;
  Min = s.Min;
  Max = s.Max;
  Volume = s.Volume;
  CentreOfVolume = s.CentreOfVolume;
  LastCreaseEdge = s.Build ? s.LastCreaseEdge : -1;
}

// ---------------------------------------------------------------------------
// Box, extents, mirroring, creases
// ---------------------------------------------------------------------------

void TMavaPolyMesh::CreateBox(const T3DCoordinate& P, const T3DCoordinate& Q) {
  Clear();
  const double x0 = P.X, x1 = Q.X, y0 = P.Y, y1 = Q.Y, z0 = P.Z, z1 = Q.Z;
  const T3DCoordinate corners[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                                    {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
  TMavaPolyMeshPoint* c[8];
  for (int i = 0; i < 8; ++i) c[i] = FindOrAddPoint(corners[i]);
  // Every side runs counter-clockwise seen from outside, so that every
  // normal points outward before any rebuild.
  static constexpr int sides[6][4] = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6},
                                      {4, 7, 3, 0}, {4, 5, 6, 7}, {0, 3, 2, 1}};
  for (const auto& side : sides) {
    TFasterList<TMavaPolyMeshPoint> list;
    for (int k : side)
      if (list.IndexOf(c[k]) < 0) list.Add(c[k]);
    if (list.Count() >= 3) AddFaceFromPoints(list);
  }
  for (TMavaPolyMeshEdge* e : Edges) e->Crease = true;
  for (TMavaPolyMeshFace* f : Faces) f->Flag = 1;
}

void TMavaPolyMesh::CalculateExtents() {
  const int n = Points.Count();
  if (n == 0) return;
  Min = Points.Items(0)->Coordinate;
  Max = Min;
  for (int i = 1; i < n; ++i) MinMax(Points.Items(i)->Coordinate, Min, Max);
}

void TMavaPolyMesh::MirrorY() {
  for (TMavaPolyMeshPoint* p : Points) p->Coordinate.Y = -p->Coordinate.Y;
  for (TMavaPolyMeshFace* f : Faces) f->Reverse();
  const double minY = Min.Y;
  Min.Y = -Max.Y;
  Max.Y = -minY;
  CentreOfVolume.Y = -CentreOfVolume.Y;
  InvalidatePointIndex();
  // The build state stays, but what was drawn and integrated from the old
  // positions is stale.
  ReleaseGLMesh();
}

void TMavaPolyMesh::MirrorInPlane(const T3DPlane& Plane) {
  for (TMavaPolyMeshPoint* p : Points) p->Coordinate = MirrorPointInPlane(p->Coordinate, Plane);
  CalculateExtents();
  for (TMavaPolyMeshFace* f : Faces) f->Reverse();
  CentreOfVolume = MirrorPointInPlane(CentreOfVolume, Plane);
  Build = false;
  InvalidatePointIndex();
}

void TMavaPolyMesh::CreaseEdgesByAngle(double Angle) {
  if (!Build) Rebuild();
  const double c = std::cos(Angle * 0.017453292519943295);
  for (TMavaPolyMeshEdge* e : Edges) {
    if (e->Faces.Count() == 2)
      e->Crease = c > DotProduct(e->Faces.Items(0)->Normal(), e->Faces.Items(1)->Normal());
    else
      e->Crease = true;
  }
  SetBuild(false);
}

// ---------------------------------------------------------------------------
// Rebuild
// ---------------------------------------------------------------------------

void TMavaPolyMesh::Rebuild() {
  SetBuild(false);
  CalculateExtents();
  Build = true;
  LastCreaseEdge = -1;
  const int edgeCount = Edges.Count();
  if (edgeCount > 0) {
    Closed = true;
    bool moved = false;
    for (int i = 0; i < edgeCount; ++i) {
      TMavaPolyMeshEdge* e = Edges.Items(i);
      if (e->Faces.Count() != 2) Closed = false;
      if (e->Crease) {
        ++LastCreaseEdge;
        if (LastCreaseEdge != i) {
          Edges.Exchange(LastCreaseEdge, i);
          moved = true;
        }
      }
    }
    if (moved) InvalidatePointIndex();  // the index orders candidates by edge position
  }
  SetBuild(true);
  if (Closed) OrientShells();
}

void TMavaPolyMesh::OrientShells() {
  if (!Faces.Sorted()) Faces.Sort();
  // The working copy W is the face list itself; a face leaves W when it is
  // marked. Shells start from the last face still in W.
  const int n = Faces.Count();
  // A face's place in the list is kept in its tag; a face that is not in the
  // list (its tag names another face) is passed over.
  for (int i = 0; i < n; ++i) Faces.Items(i)->FTag = i;
  auto position = [this, n](const TMavaPolyMeshFace* Face) {
    const int i = Face->FTag;
    return i >= 0 && i < n && Faces.Items(i) == Face ? i : -1;
  };
  std::vector<char> taken(n, 0);
  std::vector<std::vector<TMavaPolyMeshFace*>> shells;
  int last = n - 1;
  while (true) {
    while (last >= 0 && taken[last]) --last;
    if (last < 0) break;
    std::vector<TMavaPolyMeshFace*>& shell = shells.emplace_back();
    taken[last] = 1;
    shell.push_back(Faces.Items(last));
    for (std::size_t s = 0; s < shell.size(); ++s) {
      TMavaPolyMeshFace* face = shell[s];
      if (face->Flag == 2) HasHiddenFaces = true;
      const int m = face->Points.Count();
      for (int i = 0; i < m; ++i) {
        TMavaPolyMeshPoint* p = face->Points.Items((i + m - 1) % m);
        TMavaPolyMeshPoint* q = face->Points.Items(i);
        TMavaPolyMeshEdge* e = FindEdge(p, q);
        if (!e || e->Faces.Count() <= 1) continue;
        for (TMavaPolyMeshFace* other : e->Faces) {
          if (other == face) continue;
          const int at = position(other);
          if (at < 0 || taken[at]) continue;
          taken[at] = 1;
          shell.push_back(other);
          // The neighbour must run the shared edge the other way: q then p.
          const int k = other->Points.Count();
          const int qi = other->Points.IndexOf(q);
          if (qi < 0 || other->Points.Items((qi + 1) % k) != p) other->Reverse();
        }
      }
    }
    double sum = 0.0;
    for (const TMavaPolyMeshFace* face : shell) sum += FanDeterminant(face);
    if (sum < 0.0)
      for (TMavaPolyMeshFace* face : shell) face->Reverse();
  }
  TurnCavities(shells);
  // The enclosed volume about the origin.
  double volume = 0.0;
  T3DCoordinate centre{};
  for (const TMavaPolyMeshFace* face : Faces) {
    const int m = face->Points.Count();
    if (m < 3) continue;
    const T3DCoordinate& p0 = face->Points.Items(0)->Coordinate;
    for (int k = 2; k < m; ++k) {
      const T3DCoordinate& p1 = face->Points.Items(k - 1)->Coordinate;
      const T3DCoordinate& p2 = face->Points.Items(k)->Coordinate;
      const double det = p0.X * (p1.Y * p2.Z - p1.Z * p2.Y) + p0.Y * (p1.Z * p2.X - p1.X * p2.Z) +
                         p0.Z * (p1.X * p2.Y - p1.Y * p2.X);
      if (det == 0.0) continue;
      const double v = det / 6.0;
      volume += v;
      const double w = 0.25 * v;
      centre.X += (p0.X + p1.X + p2.X) * w;
      centre.Y += (p0.Y + p1.Y + p2.Y) * w;
      centre.Z += (p0.Z + p1.Z + p2.Z) * w;
    }
  }
  Volume = volume;
  if (std::fabs(volume) > 1e-8) ScaleCoordinate(centre, 1.0 / volume);
  CentreOfVolume = centre;
}

// ---------------------------------------------------------------------------
// Edge chains
// ---------------------------------------------------------------------------

void TMavaPolyMesh::OrientEdgeChain(TFasterList<TMavaPolyMeshEdge>& Chain) {
  const int n = Chain.Count();
  if (n < 2) return;
  TMavaPolyMeshEdge* e0 = Chain.Items(0);
  TMavaPolyMeshEdge* e1 = Chain.Items(1);
  if (e0->StartPoint == e1->StartPoint) {
    e0->SwapEnds();
  } else if (e0->StartPoint == e1->EndPoint) {
    e0->SwapEnds();
    e1->SwapEnds();
  } else if (e0->EndPoint == e1->EndPoint) {
    e1->SwapEnds();
  }
  for (int i = 2; i < n; ++i) {
    TMavaPolyMeshEdge* prev = Chain.Items(i - 1);
    TMavaPolyMeshEdge* cur = Chain.Items(i);
    if (prev->EndPoint == cur->EndPoint) cur->SwapEnds();
  }
}

void TMavaPolyMesh::EdgesToChains(TFasterList<TMavaPolyMeshEdge>& EdgeList,
                                  std::vector<TFasterList<TMavaPolyMeshPoint>>& Chains) {
  // Each step takes the first edge left in the list (in list order) that
  // shares an end point with the first or the last edge of the chain. The
  // edges at each point are kept in list order, so that edge is the smallest
  // live position among the edges at the (at most four) end points of those
  // two edges, found without rescanning the list.
  const int n = EdgeList.Count();
  std::vector<TMavaPolyMeshEdge*> edges(EdgeList.begin(), EdgeList.end());
  EdgeList.Clear();
  if (n == 0) return;
  std::vector<char> alive(n, 1);
  struct TAtPoint {
    std::vector<int> Edges;  // positions, ascending
    std::size_t Cursor = 0;  // those before it are taken
  };
  std::unordered_map<const TMavaPolyMeshPoint*, TAtPoint> atPoint;
  atPoint.reserve(static_cast<std::size_t>(n) * 2);
  for (int i = 0; i < n; ++i) {
    atPoint[edges[i]->StartPoint].Edges.push_back(i);
    if (edges[i]->EndPoint != edges[i]->StartPoint) atPoint[edges[i]->EndPoint].Edges.push_back(i);
  }
  auto firstLiveAt = [&](const TMavaPolyMeshPoint* p) {
    auto it = atPoint.find(p);
    if (it == atPoint.end()) return n;
    TAtPoint& a = it->second;
    while (a.Cursor < a.Edges.size() && !alive[a.Edges[a.Cursor]]) ++a.Cursor;
    return a.Cursor < a.Edges.size() ? a.Edges[a.Cursor] : n;
  };
  auto touches = [](const TMavaPolyMeshEdge* a, const TMavaPolyMeshEdge* b) {
    return a->StartPoint == b->StartPoint || a->StartPoint == b->EndPoint || a->EndPoint == b->StartPoint ||
           a->EndPoint == b->EndPoint;
  };
  int next = 0;  // smallest position that may still be alive
  while (true) {
    while (next < n && !alive[next]) ++next;
    if (next >= n) break;
    std::vector<TMavaPolyMeshEdge*> chain{edges[next]};
    alive[next] = 0;
    while (true) {
      const TMavaPolyMeshEdge* head = chain.front();
      const TMavaPolyMeshEdge* tail = chain.back();
      int best = std::min({firstLiveAt(head->StartPoint), firstLiveAt(head->EndPoint), firstLiveAt(tail->StartPoint),
                           firstLiveAt(tail->EndPoint)});
      if (best >= n) break;
      alive[best] = 0;
      if (touches(edges[best], head))
        chain.insert(chain.begin(), edges[best]);
      else
        chain.push_back(edges[best]);
    }
    TFasterList<TMavaPolyMeshPoint> points;
    if (chain.size() >= 2) {
      TFasterList<TMavaPolyMeshEdge> list;
      list.SetCapacity(static_cast<int>(chain.size()));
      for (TMavaPolyMeshEdge* e : chain) list.Add(e);
      OrientEdgeChain(list);
      points.SetCapacity(static_cast<int>(chain.size()) + 1);
      points.Add(list.Items(0)->StartPoint);
      for (TMavaPolyMeshEdge* e : list) points.Add(e->EndPoint);
    } else {
      points.Add(chain[0]->StartPoint);
      if (chain[0]->EndPoint != chain[0]->StartPoint) points.Add(chain[0]->EndPoint);
    }
    Chains.push_back(std::move(points));
  }
}

// ---------------------------------------------------------------------------
// Filling a loop of points
// ---------------------------------------------------------------------------

void TMavaPolyMesh::FillPointLoop(TFasterList<TMavaPolyMeshPoint>& Loop, bool CreaseBoundary, bool,
                                  TMavaPlaneType Projection) {
  if (Loop.Count() > 1 && Loop.Items(Loop.Count() - 1) == Loop.Items(0)) Loop.Delete(Loop.Count() - 1);
  std::vector<TMavaPolyMeshPoint*> ring;
  ring.reserve(Loop.Count() + 1);
  for (TMavaPolyMeshPoint* p : Loop)
    if (p) ring.push_back(p);
  TMavaCoordinateArray coordinates;
  coordinates.reserve(ring.size());
  for (const TMavaPolyMeshPoint* p : ring) coordinates.push_back(p->Coordinate);
  std::vector<std::array<int, 3>> triangles;
  bool centreUsed = false;
  if (!TriangulateLoop(coordinates, Projection, true, triangles, centreUsed)) return;
  const int n = static_cast<int>(ring.size());
  if (centreUsed) {
    T3DCoordinate c{};
    for (const TMavaPolyMeshPoint* p : ring) AddCoordinate(c, p->Coordinate);
    ScaleCoordinate(c, 1.0 / n);
    auto* centre = new TMavaPolyMeshPoint(this);
    centre->Coordinate = c;
    AddPoint(centre);
    Loop.Add(centre);
    ring.push_back(centre);
  }
  for (const auto& t : triangles) {
    TMavaPolyMeshPoint* corners[3] = {ring[t[0]], ring[t[1]], ring[t[2]]};
    // A loop that passes a point twice (boundary edges of a non-manifold
    // mesh) can give a triangle with that point at two corners: it would
    // list the point twice and tie an edge from the point to itself.
    if (corners[0] == corners[1] || corners[1] == corners[2] || corners[2] == corners[0]) continue;
    AddFaceChecked(corners, 3, true);
  }
  if (CreaseBoundary) {
    for (int i = 0; i < n; ++i)
      if (TMavaPolyMeshEdge* e = FindEdge(ring[(i + n - 1) % n], ring[i])) e->Crease = true;
  }
}

// ---------------------------------------------------------------------------
// Cutting by a plane
// ---------------------------------------------------------------------------

std::unique_ptr<TMavaPolyMesh> TMavaPolyMesh::PartBelowPlane(const T3DPlane& Plane) { return CutByPlane(Plane, false); }

std::unique_ptr<TMavaPolyMesh> TMavaPolyMesh::CutByPlane(const T3DPlane& Plane, bool AlwaysCap) {
  auto above = [&](const T3DCoordinate& P) { return DistanceToPlane(P, Plane) > PlaneTolerance; };
  bool cap;
  if (AlwaysCap) {
    cap = true;
  } else if (Build) {
    cap = Closed;
    if (!BoxIntersectsPlane(Min, Max, Plane)) {
      if (!above(Min) || !above(Max)) return CreateCopy();
      return nullptr;
    }
  } else if (Edges.Count() == 0) {
    cap = false;
  } else {
    cap = true;
    for (const TMavaPolyMeshEdge* e : Edges)
      if (e->Faces.Count() == 1) {
        cap = false;
        break;
      }
  }

  std::vector<TMavaPolyMeshPoint*> below;
  below.reserve(Points.Count());
  for (TMavaPolyMeshPoint* p : Points)
    if (!above(p->Coordinate)) below.push_back(p);
  if (below.empty()) return nullptr;
  std::unique_ptr<TMavaPolyMesh> r = Create();
  if (static_cast<int>(below.size()) == Points.Count()) {
    r->Assign(*this);
    return r;
  }

  // Copy the faces that touch the part below, with all their points.
  std::vector<TMavaPolyMeshFace*> faces;
  for (const TMavaPolyMeshPoint* p : below)
    for (TMavaPolyMeshFace* f : p->Faces) faces.push_back(f);
  SortUnique(faces);
  std::vector<TMavaPolyMeshPoint*> points(below);
  for (const TMavaPolyMeshFace* f : faces)
    for (TMavaPolyMeshPoint* p : f->Points) points.push_back(p);
  SortUnique(points);
  TPointMap map;
  map.Reserve(points.size());
  r->Points.SetCapacity(static_cast<int>(points.size()));
  for (const TMavaPolyMeshPoint* p : points) {
    TMavaPolyMeshPoint* q = r->AppendNewPoint(p->Coordinate);
    map.Add(p, q);
  }
  r->Faces.SetCapacity(static_cast<int>(faces.size()));
  std::vector<TMavaPolyMeshPoint*> mapped;
  for (const TMavaPolyMeshFace* f : faces) {
    auto* face = new TMavaPolyMeshFace();
    face->Flag = f->Flag;
    r->ListFace(face);
    const int m = f->Points.Count();
    mapped.resize(m);
    for (int i = 0; i < m; ++i) mapped[i] = map.Find(f->Points.Items(i));
    face->Points.SetCapacity(m);
    for (int i = 0; i < m; ++i) {
      TMavaPolyMeshPoint* prev = mapped[(i + m - 1) % m];
      TMavaPolyMeshPoint* cur = mapped[i];
      face->Points.Add(cur);
      cur->AddFace(face);
      TMavaPolyMeshEdge* e = r->FindEdge(prev, cur);
      if (!e) {
        e = new TMavaPolyMeshEdge();
        e->StartPoint = prev;
        e->EndPoint = cur;
        e->Faces.SetCapacity(1);
        prev->AddEdge(e);
        cur->AddEdge(e);
        r->ListEdge(e);
        if (const TMavaPolyMeshEdge* source = FindEdge(f->Points.Items((i + m - 1) % m), f->Points.Items(i)))
          e->Crease = source->Crease;
      }
      e->AddFace(face);
    }
  }

  r->BeginDelete();
  // A face that the plane meets in more than one piece (a non-convex face),
  // or that touches it at a corner or along an edge while also crossing it,
  // cannot be cut by one chord; it is triangulated first, and its triangles
  // are cut like any other face.
  for (int i = 0, n = r->Faces.Count(); i < n; ++i) {
    TMavaPolyMeshFace* face = r->Faces.Items(i);
    if (CutNeedsTriangles(face, Plane)) TriangulateFace(*r, face);
  }
  // Split the edges that cross the plane.
  std::vector<TMavaPolyMeshFace*> crossed;
  const int edgeCount = r->Edges.Count();
  for (int i = 0; i < edgeCount; ++i) {
    TMavaPolyMeshEdge* e = r->Edges.Items(i);
    // An edge that a triangulation above left without faces is gone already
    // (with an end point it left alone): splitting it would tie a new edge
    // to that point.
    if (e->FDead) continue;
    const double a = DistanceToPlane(e->StartPoint->Coordinate, Plane);
    const double b = DistanceToPlane(e->EndPoint->Coordinate, Plane);
    if ((a < -PlaneTolerance && b > PlaneTolerance) || (a > PlaneTolerance && b < -PlaneTolerance)) {
      const T3DCoordinate& s = e->StartPoint->Coordinate;
      const T3DCoordinate& t = e->EndPoint->Coordinate;
      const double f = -a / (b - a);
      for (TMavaPolyMeshFace* face : e->Faces) crossed.push_back(face);
      e->Split({s.X + (t.X - s.X) * f, s.Y + (t.Y - s.Y) * f, s.Z + (t.Z - s.Z) * f});
    }
  }
  // A face can also be crossed through two of its corners without a split
  // edge; it needs the chord as much as the others.
  for (TMavaPolyMeshFace* face : r->Faces) {
    if (face->FDead) continue;
    bool up = false, down = false;
    for (const TMavaPolyMeshPoint* p : face->Points) {
      const double v = DistanceToPlane(p->Coordinate, Plane);
      up = up || v > PlaneTolerance;
      down = down || v < -PlaneTolerance;
    }
    if (up && down) crossed.push_back(face);
  }
  SortUnique(crossed);
  // Join the points on the plane within each crossed face.
  int number = 0;
  for (TMavaPolyMeshFace* face : crossed) {
    ++number;
    try {
      TMavaPolyMeshPoint* previous = nullptr;
      const int m = face->Points.Count();
      for (int i = 0; i < m; ++i) {
        TMavaPolyMeshPoint* p = face->Points.Items(i);
        if (ClassifyPointToPlane(p->Coordinate, Plane, PlaneTolerance) != 0) continue;
        if (previous && previous != p) {
          if (TMavaPolyMeshEdge* e = r->FindEdge(previous, p)) {
            e->Crease = true;
          } else {
            if (TMavaPolyMeshEdge* added = face->Split(previous, p)) added->Crease = true;
            break;
          }
        }
        previous = p;
      }
    } catch (const std::exception&) {
      MessageDlg(Translate("Error in face ") + std::to_string(number), mtError, mbOK);
    }
  }
  // Remove the part above.
  std::vector<TMavaPolyMeshFace*> upper;
  for (TMavaPolyMeshFace* face : r->Faces) {
    if (face->FDead) continue;
    for (const TMavaPolyMeshPoint* p : face->Points)
      if (above(p->Coordinate)) {
        upper.push_back(face);
        break;
      }
  }
  SortUnique(upper);
  for (auto it = upper.rbegin(); it != upper.rend(); ++it) (*it)->Delete();
  r->EndDelete();

  if (cap) {
    TFasterList<TMavaPolyMeshEdge> boundary;
    for (TMavaPolyMeshEdge* e : r->Edges)
      if (e->Faces.Count() < 2 && ClassifyPointToPlane(e->StartPoint->Coordinate, Plane, PlaneTolerance) == 0 &&
          ClassifyPointToPlane(e->EndPoint->Coordinate, Plane, PlaneTolerance) == 0)
        boundary.Add(e);
    if (boundary.Count() >= 2) {
      std::vector<TFasterList<TMavaPolyMeshPoint>> chains;
      r->EdgesToChains(boundary, chains);
      for (TFasterList<TMavaPolyMeshPoint>& chain : chains)
        r->FillPointLoop(chain, true, true, PlaneTypeOfNormal(Plane));
    }
  }

  // Clean up what the cut left loose.
  r->BeginDelete();
  for (int i = r->Edges.Count() - 1; i >= 0; --i) {
    TMavaPolyMeshEdge* e = r->Edges.Items(i);
    if (e->Faces.Count() > 0) continue;
    e->StartPoint->DeleteEdge(e);
    e->EndPoint->DeleteEdge(e);
    r->KillEdge(e);
  }
  for (int i = r->Points.Count() - 1; i >= 0; --i) {
    TMavaPolyMeshPoint* p = r->Points.Items(i);
    if (p->Edges.Count() == 0 && p->Faces.Count() == 0) r->KillPoint(p);
  }
  r->EndDelete();
  for (TMavaPolyMeshEdge* e : r->Edges)
    if (e->Faces.Count() != 2) {
      e->Crease = true;
      r->Closed = false;
    }
  r->Points.SetCapacity(r->Points.Count());
  r->Edges.SetCapacity(r->Edges.Count());
  r->Faces.SetCapacity(r->Faces.Count());
  r->SetBuild(false);
  return r;
}
