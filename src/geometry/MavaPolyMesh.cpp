// The polygon mesh's elements, their adjacency, the deletion cascades and the
// basic mesh operations (finding and adding points, edges and faces).
#include "geometry/MavaPolyMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/MavaPointGrid.h"

namespace {

// Both uses compare a true distance, not a squared one. The repeat filter in
// AddFaceFromCoordinates also treats a distance of exactly 1e-4 as a repeat.
constexpr double MergeDistance = 1e-4;  // FindOrAddPoint and AddFace, true distance

}  // namespace

// ---------------------------------------------------------------------------
// Points
// ---------------------------------------------------------------------------

void TMavaPolyMeshPoint::Clear() {
  Coordinate = T3DCoordinate{};
  Faces.Clear();
  Edges.Clear();
  if (Owner) Owner->InvalidatePointIndex();
}

int TMavaPolyMeshPoint::GetIndex() const { return Owner ? Owner->Points.SortedIndexOf(this) : -1; }

// A grid entry sits in the cell of the position it was indexed at, so a moved point would be
// looked up in the wrong cell until the index is dropped.
void TMavaPolyMeshPoint::SetCoordinate(const T3DCoordinate& P) {
  Coordinate = P;
  if (Owner) {
    Owner->InvalidatePointIndex();
    Owner->ClearBuildFlag();
  }
}

void TMavaPolyMeshPoint::AddEdge(TMavaPolyMeshEdge* Edge) {
  if (Edges.IndexOf(Edge) < 0) Edges.Add(Edge);
}

void TMavaPolyMeshPoint::AddFace(TMavaPolyMeshFace* Face) {
  if (Faces.IndexOf(Face) < 0) Faces.Add(Face);
}

// Edits just this point's list: the edge survives, and so does a point left with no edges.
// TMavaPolyMeshEdge::Delete checks for the empty list itself and then removes the point.
void TMavaPolyMeshPoint::DeleteEdge(TMavaPolyMeshEdge* Edge) {
  const int i = Edges.IndexOf(Edge);
  if (i < 0) return;
  Edges.Delete(i);
  // The point may have become isolated, and so a merge candidate again.
  if (Owner) Owner->InvalidatePointIndex();
}

void TMavaPolyMeshPoint::DeleteFace(TMavaPolyMeshFace* Face) {
  const int i = Faces.IndexOf(Face);
  if (i >= 0) Faces.Delete(i);
}

// Marks the point dead first, then deletes its edges from the back of the list. Each edge unhooks
// itself from Edges through DeleteEdge, which is what makes the loop advance. The memory is freed
// by the outermost EndDelete, so Edges stays readable here.
void TMavaPolyMeshPoint::Delete() {
  TMavaPolyMesh* mesh = Owner;
  if (!mesh) {
    delete this;
    return;
  }
  if (FDead) return;
  mesh->BeginDelete();
  mesh->KillPoint(this);
  // Deleting the last edge would delete this point again; it is already
  // marked, so that does nothing.
  while (Edges.Count() > 0) {
    const int before = Edges.Count();
    TMavaPolyMeshEdge* edge = Edges.Items(before - 1);
    if (edge) edge->Delete();
    // An edge that refuses deletion leaves the count unchanged. Taking it out by hand keeps the
    // loop from running forever.
    if (Edges.Count() == before) Edges.Delete(before - 1);  // an edge that is not in the mesh
  }
  mesh->EndDelete();
}

// Adds one unit vector per face and normalises the sum. Faces of up to four corners contribute the
// triangle formed by this corner and its two neighbours, larger ones a fan around their centre.
// Faces with fewer than three points are skipped.
T3DCoordinate TMavaPolyMeshPoint::VertexNormal() const {
  T3DCoordinate result{};
  for (TMavaPolyMeshFace* face : Faces) {
    const int n = face->Points.Count();
    if (n <= 4) {
      const int i = face->Points.IndexOf(this);
      if (i < 0 || n < 3) continue;
      const TMavaPolyMeshPoint* prev = face->Points.Items((i + n - 1) % n);
      const TMavaPolyMeshPoint* next = face->Points.Items((i + 1) % n);
      AddCoordinate(result, TriangleNormal(prev->Coordinate, Coordinate, next->Coordinate));
    } else {
      // The pair from the last point back to the first is left out.
      const T3DCoordinate c = face->GetCentre();
      T3DCoordinate sum{};
      for (int j = 1; j < n; ++j)
        AddCoordinate(sum, TriangleNormal(c, face->Points.Items(j - 1)->Coordinate, face->Points.Items(j)->Coordinate));
      // Normalising the fan's sum first gives a face of many corners the same weight as a
      // triangle, whose contribution is a single unit normal.
      NormalizeVector(sum);
      AddCoordinate(result, sum);
    }
  }
  NormalizeVector(result);
  return result;
}

// ---------------------------------------------------------------------------
// Edges
// ---------------------------------------------------------------------------

void TMavaPolyMeshEdge::Clear() {
  // The mesh is reached through the end points, so it has to be fetched before they are cleared.
  TMavaPolyMesh* mesh = Owner();
  StartPoint = nullptr;
  EndPoint = nullptr;
  Faces.Clear();
  Crease = false;
  if (mesh) mesh->InvalidatePointIndex();
}

TMavaPolyMesh* TMavaPolyMeshEdge::Owner() const {
  if (StartPoint) return StartPoint->Owner;
  if (EndPoint) return EndPoint->Owner;
  return nullptr;
}

void TMavaPolyMeshEdge::AddFace(TMavaPolyMeshFace* Face) {
  if (Faces.IndexOf(Face) < 0) Faces.Add(Face);
}

// Adjusts the crease flag from the number of faces left: 1 sets it, 0 clears it, 2 or more leaves
// it alone. Collapse and the undo in AddFaceFromCoordinates edit Faces directly so that a passing
// count does not touch the flag.
void TMavaPolyMeshEdge::DeleteFace(TMavaPolyMeshFace* Face) {
  const int i = Faces.IndexOf(Face);
  if (i < 0) return;
  Faces.Delete(i);
  const int n = Faces.Count();
  if (n == 1)
    Crease = true;
  else if (n == 0)
    Crease = false;
  // With at most one face left the edge's ends are merge candidates again.
  if (n <= 1)
    if (TMavaPolyMesh* mesh = Owner()) mesh->InvalidatePointIndex();
}

// The grid's order key differs between the start and the end point (2 * position against 2 *
// position + 1), so swapping them makes the stored keys stale.
void TMavaPolyMeshEdge::SwapEnds() {
  std::swap(StartPoint, EndPoint);
  if (TMavaPolyMesh* mesh = Owner()) mesh->InvalidatePointIndex();
}

// Order matters: the edge is marked dead, then its faces go, then its end points. Deleting a face
// looks up its edges again and may call Delete on this one, which the dead mark turns into a
// no-op.
void TMavaPolyMeshEdge::Delete() {
  TMavaPolyMesh* mesh = Owner();
  if (!mesh || FDead || !mesh->HasEdgeListed(this)) return;
  mesh->BeginDelete();
  mesh->KillEdge(this);
  // Runs from the back because each face removes itself from Faces while it is deleted.
  for (int i = Faces.Count() - 1; i >= 0; --i) {
    TMavaPolyMeshFace* face = Faces.Items(i);
    if (face) face->Delete();
  }
  TMavaPolyMeshPoint* s = StartPoint;
  TMavaPolyMeshPoint* e = EndPoint;
  if (s) s->DeleteEdge(this);
  if (e) e->DeleteEdge(this);
  if (s && s->Edges.Count() == 0) s->Delete();
  // The comparison with s keeps an edge whose two ends are the same point from handling that point
  // twice.
  if (e && e != s && e->Edges.Count() == 0) e->Delete();
  mesh->EndDelete();
}

TMavaPolyMeshPoint* TMavaPolyMeshEdge::Split(const T3DCoordinate& C) {
  TMavaPolyMesh* mesh = Owner();
  if (!mesh) return nullptr;
  TMavaPolyMeshPoint* s = StartPoint;
  TMavaPolyMeshPoint* e = EndPoint;
  auto* n = new TMavaPolyMeshPoint(mesh);
  n->Coordinate = C;
  mesh->AddPoint(n);
  for (TMavaPolyMeshFace* face : Faces) {
    const int i1 = face->Points.IndexOf(s);
    const int i2 = face->Points.IndexOf(e);
    if (i1 < 0 || i2 < 0) continue;
    const int count = face->Points.Count();
    const int lo = std::min(i1, i2), hi = std::max(i1, i2);
    // The new point must land between the two ends in ring order. With ring A, S, E, B the ends
    // are at 1 and 2, and inserting at 2 gives A, S, N, E, B. With E, A, B, S they are at 0 and 3,
    // so N is appended after S.
    if (hi - lo == 1)
      face->Points.Insert(hi, n);
    else if (lo == 0 && hi == count - 1)
      face->Points.Add(n);  // between the last point and the first
    else
      continue;
    n->AddFace(face);
  }
  // The old edge keeps its start and now ends at N; a new edge runs from N
  // to the old end with the same faces and crease.
  e->DeleteEdge(this);
  TMavaPolyMeshEdge* added = mesh->AddEdge(n, e);
  added->Crease = Crease;
  added->Faces.Assign(Faces);
  EndPoint = n;
  n->AddEdge(this);
  mesh->InvalidatePointIndex();
  if (mesh->GetBuild()) mesh->SetBuild(false);
  return n;
}

// Joins the two point rings into one, checks the result on copies, and only then changes the mesh.
// The two old faces and this edge are marked dead and replaced by one new face; the surrounding
// edges are handed over to it.
bool TMavaPolyMeshEdge::Collapse() {
  if (Faces.Count() != 2) return false;
  TMavaPolyMesh* mesh = Owner();
  if (!mesh || !StartPoint || !EndPoint) return false;
  // Each end loses this edge. A point with two edges would be left with one, but a corner of the
  // merged face needs two.
  if (StartPoint->Edges.Count() < 3 || EndPoint->Edges.Count() < 3) return false;
  TMavaPolyMeshFace* f = Faces.Items(0);
  TMavaPolyMeshFace* g = Faces.Items(1);
  if (f == g) return false;

  // Work on copies of the two point rings so that a refused merge changes nothing.
  std::vector<TMavaPolyMeshPoint*> fp(f->Points.begin(), f->Points.end());
  std::vector<TMavaPolyMeshPoint*> gp(g->Points.begin(), g->Points.end());
  const int nf = static_cast<int>(fp.size()), ng = static_cast<int>(gp.size());
  auto position = [](const std::vector<TMavaPolyMeshPoint*>& ring, const TMavaPolyMeshPoint* p) {
    for (std::size_t i = 0; i < ring.size(); ++i)
      if (ring[i] == p) return static_cast<int>(i);
    return -1;
  };
  // Whether B directly follows A in the ring.
  auto follows = [&](const std::vector<TMavaPolyMeshPoint*>& ring, const TMavaPolyMeshPoint* a,
                     const TMavaPolyMeshPoint* b) {
    const int i = position(ring, a);
    if (i < 0) return false;
    return ring[(i + 1) % ring.size()] == b;
  };
  const bool fForward = follows(fp, StartPoint, EndPoint);
  const bool fBackward = follows(fp, EndPoint, StartPoint);
  if (fForward || fBackward) {
    // G must run the shared edge the other way.
    const bool gSame = fForward ? follows(gp, StartPoint, EndPoint) : follows(gp, EndPoint, StartPoint);
    // Reverses all but the first point, which turns the direction of the copied ring without
    // moving its start. Both rings must run the shared edge in opposite directions for the splice
    // below to go round in one sense.
    if (gSame) std::reverse(gp.begin() + 1, gp.end());
  }
  auto ordered = [&](const std::vector<TMavaPolyMeshPoint*>& ring, int& p1, int& p2) {
    const int a = position(ring, StartPoint), b = position(ring, EndPoint);
    if (a < 0 || b < 0) return false;
    p1 = std::min(a, b);
    p2 = std::max(a, b);
    // For ring S, A, B, E the ends are at 0 and 3, and the swap gives p1 = 3, p2 = 0. The first
    // take then copies the whole ring S, A, B, E, and the other face's points follow after E.
    if (p1 == 0 && p2 == static_cast<int>(ring.size()) - 1) std::swap(p1, p2);  // the run wraps around
    return true;
  };
  int f1, f2, g1, g2;
  if (!ordered(fp, f1, f2) || !ordered(gp, g1, g2)) return false;
  std::vector<TMavaPolyMeshPoint*> hp;
  hp.reserve(nf + ng);
  // Skips points that are already in the merged ring, so the shared ends are entered once although
  // both faces supply them.
  auto take = [&](const std::vector<TMavaPolyMeshPoint*>& ring, int from, int to) {
    for (int i = from; i <= to; ++i)
      if (std::find(hp.begin(), hp.end(), ring[i]) == hp.end()) hp.push_back(ring[i]);
  };
  // With F = S, E, A, B and G = E, S, C, D the positions are f1 = 0, f2 = 1, g1 = 0, g2 = 1. The
  // four calls add S, then C and D, then E, then A and B: S, C, D, E, A, B, which is 4 + 4 - 2 = 6
  // points.
  take(fp, 0, f1);
  take(gp, g2, ng - 1);
  take(gp, 0, g1);
  take(fp, f2, nf - 1);
  // The faces share more than this edge (or the edge is not a side of both):
  // refuse before anything is changed.
  if (static_cast<int>(hp.size()) != nf + ng - 2) return false;

  // The kill calls below merely queue elements; the matching EndDelete removes them from the lists
  // and frees them.
  mesh->BeginDelete();
  for (TMavaPolyMeshPoint* p : f->Points) p->DeleteFace(f);
  for (TMavaPolyMeshPoint* p : g->Points) p->DeleteFace(g);
  auto* h = new TMavaPolyMeshFace();
  h->Flag = f->Flag | g->Flag;
  // A face list kept sorted must stay so, since a plain append would break the order its lookups
  // rely on.
  if (mesh->Faces.Sorted())
    mesh->Faces.AddSorted(h);
  else
    mesh->Faces.Add(h);
  h->FListed = true;
  for (TMavaPolyMeshPoint* p : hp) h->AddPoint(p);
  const int nh = static_cast<int>(hp.size());
  for (int i = 0; i < nh; ++i) {
    TMavaPolyMeshEdge* e = mesh->FindEdge(hp[(i + nh - 1) % nh], hp[i]);
    if (!e) continue;
    const int fi = e->Faces.IndexOf(f);
    // Taken out directly rather than through DeleteFace, which would set Crease when the count
    // drops to 1 just before the new face is added.
    if (fi >= 0) e->Faces.Delete(fi);
    const int gi = e->Faces.IndexOf(g);
    if (gi >= 0) e->Faces.Delete(gi);
    e->AddFace(h);
    if (e->Faces.Count() < 2) e->Crease = true;
  }
  Crease = false;
  StartPoint->DeleteEdge(this);
  EndPoint->DeleteEdge(this);
  mesh->KillEdge(this);
  f->Points.Clear();
  g->Points.Clear();
  // KillFace instead of Delete: Delete would also strip the surrounding edges, which now belong to
  // the merged face.
  mesh->KillFace(f);
  mesh->KillFace(g);
  if (mesh->GetBuild()) mesh->SetBuild(false);
  mesh->EndDelete();
  return true;
}

// ---------------------------------------------------------------------------
// Faces
// ---------------------------------------------------------------------------

// Sizes on 64-bit targets: with 32-bit handles, no vtables and packed flags
// a closed triangle mesh costs 104 / 2 + 32 * 3 / 2 + 64 bytes of elements
// per triangle, and 24 of the mesh's lists.
static_assert(sizeof(void*) != 8 || sizeof(TMavaPolyMeshPoint) == 104);
// Per triangle the elements come to 52 + 48 + 64 = 164 bytes; with 24 bytes of list pointers that
// is 188, within the 200 the header promises. A new member in an element can break this, and the
// checks make that a compile error on 64-bit targets.
static_assert(sizeof(void*) != 8 || sizeof(TMavaPolyMeshEdge) == 32);
static_assert(sizeof(void*) != 8 || sizeof(TMavaPolyMeshFace) == 64);

void* TMavaPolyMeshFace::operator new(std::size_t Size) {
  static_assert(sizeof(TMavaPolyMeshDataFace) <= 256);
  static TMavaElementPool& plain = ElementPoolFor(sizeof(TMavaPolyMeshFace));
  return Size == sizeof(TMavaPolyMeshFace) ? plain.Allocate() : ElementPoolFor(Size).Allocate();
}

// A destroying delete receives the object still alive and must run the destructor itself. Without
// a vtable, FHasData (read by AsDataFace) selects the right one, so the flag has to be intact at
// this point.
void TMavaPolyMeshFace::operator delete(TMavaPolyMeshFace* Face, std::destroying_delete_t) noexcept {
  if (!Face) return;
  if (TMavaPolyMeshDataFace* data = Face->AsDataFace())
    data->~TMavaPolyMeshDataFace();
  else
    Face->~TMavaPolyMeshFace();
  TMavaElementPool::FreeBlock(Face);
}

void TMavaPolyMeshFace::Clear() {
  Points.Clear();
  Flag = 0;
  ResetFaceNormal(FNormal);
  if (TMavaPolyMeshDataFace* data = AsDataFace()) data->Data = 0;
}

TMavaPolyMesh* TMavaPolyMeshFace::Owner() const {
  const TMavaPolyMeshPoint* p = Points.Items(0);
  return p ? p->Owner : nullptr;
}

void TMavaPolyMeshFace::AddPoint(TMavaPolyMeshPoint* Point) {
  Points.Add(Point);
  if (Point) Point->AddFace(this);
}

// Index 0 gives the closing edge, from the last point to the first. The edge is searched for among
// the points' edges, as a face stores no edges of its own.
TMavaPolyMeshEdge* TMavaPolyMeshFace::GetEdge(int Index) const {
  const int n = Points.Count();
  if (n == 0) return nullptr;
  const TMavaPolyMeshPoint* a = Points.Items((Index - 1 + n) % n);
  const TMavaPolyMeshPoint* b = Points.Items(Index);
  if (!a || !b || a == b) return nullptr;
  TMavaPolyMesh* mesh = a->Owner;
  return mesh ? mesh->FindEdge(a, b) : nullptr;
}

T3DCoordinate TMavaPolyMeshFace::GetCentre() const {
  const int n = Points.Count();
  if (n < 2) return {};
  T3DCoordinate c{};
  for (const TMavaPolyMeshPoint* p : Points) AddCoordinate(c, p->Coordinate);
  ScaleCoordinate(c, 1.0 / n);
  return c;
}

T3DCoordinate TMavaPolyMeshFace::CalculateNormal() const {
  const int n = Points.Count();
  T3DCoordinate c{};
  if (n > 0) {
    for (const TMavaPolyMeshPoint* p : Points) AddCoordinate(c, p->Coordinate);
    ScaleCoordinate(c, 1.0 / n);
  }
  T3DCoordinate sum{};
  for (int i = 0; i < n; ++i)
    AddCoordinate(sum, TriangleNormal(c, Points.Items((i + n - 1) % n)->Coordinate, Points.Items(i)->Coordinate));
  NormalizeVector(sum);
  return sum;
}

T3DCoordinate TMavaPolyMeshFace::Normal() {
  // The components of a unit normal are at most 1, so values above 2 can only be the (10, 10, 10)
  // mark for a normal not yet computed.
  if (FNormal.X > 2.0 && FNormal.Y > 2.0 && FNormal.Z > 2.0) FNormal = CalculateNormal();
  return FNormal;
}

// Swaps inward from both ends of positions 1 to n - 1, so the first point stays first. With five
// points, 1 trades with 4 and 2 with 3.
void TMavaPolyMeshFace::Reverse() {
  const int n = Points.Count();
  for (int i = 1, j = n - 1; i < j; ++i, --j) {
    TMavaPolyMeshPoint* a = Points.Items(i);
    Points.SetItem(i, Points.Items(j));
    Points.SetItem(j, a);
  }
  FlipFaceNormal(FNormal);
}

// Builds the replacement faces first and deletes this one last. The outer edges then have a face
// throughout; deleting first could cascade them and their points away, A and B included.
TMavaPolyMeshEdge* TMavaPolyMeshFace::Split(TMavaPolyMeshPoint* A, TMavaPolyMeshPoint* B) {
  if (!A || !B || A->Faces.IndexOf(this) < 0 || B->Faces.IndexOf(this) < 0) return nullptr;
  TMavaPolyMesh* mesh = A->Owner;
  const int ia = Points.IndexOf(A), ib = Points.IndexOf(B);
  if (!mesh || ia < 0 || ib < 0) return nullptr;
  const int n = Points.Count();
  // Collects the corners from one position to another, both included, wrapping past the end. With
  // n = 5, A at 1 and B at 3, the runs are 1, 2, 3 and 3, 4, 0, 1. The count test ends the loop if
  // the target is not met.
  auto walk = [&](int from, int to) {
    TFasterList<TMavaPolyMeshPoint> run;
    for (int i = from;; i = (i + 1) % n) {
      run.Add(Points.Items(i));
      if (i == to || run.Count() > n) break;
    }
    return run;
  };
  mesh->BeginDelete();
  TFasterList<TMavaPolyMeshPoint> first = walk(ia, ib);
  // A run of two points is a side the face already had, so no face is made from it.
  if (first.Count() > 2) {
    if (TMavaPolyMeshFace* face = mesh->AddFaceFromPoints(first)) face->Flag = Flag;
  }
  TFasterList<TMavaPolyMeshPoint> second = walk(ib, ia);
  if (second.Count() > 2) {
    if (TMavaPolyMeshFace* face = mesh->AddFaceFromPoints(second)) {
      face->Flag = Flag;
      face->FNormal = FNormal;
    }
  }
  Delete();
  TMavaPolyMeshEdge* result = mesh->FindEdge(A, B);
  mesh->EndDelete();
  return result;
}

// Walks the ring and detaches the face from each corner and side. For a lone triangle P0, P1, P2
// the sides P2-P0, P0-P1 and P1-P2 are deleted in turn; P0 goes with the second, P1 and P2 with
// the third. Dead points remain readable until EndDelete, so the walk can go on using them.
void TMavaPolyMeshFace::Delete() {
  if (FDead) return;
  TMavaPolyMesh* mesh = Owner();
  if (!mesh) {
    // A face without points belongs to no mesh we can find; it is only destroyed.
    delete this;
    return;
  }
  mesh->BeginDelete();
  mesh->KillFace(this);
  const int n = Points.Count();
  for (int i = 0; i < n; ++i) {
    TMavaPolyMeshPoint* p = Points.Items((i + n - 1) % n);
    TMavaPolyMeshPoint* q = Points.Items(i);
    q->DeleteFace(this);
    TMavaPolyMeshEdge* edge = mesh->FindEdge(p, q);
    if (!edge) continue;
    edge->DeleteFace(this);
    if (edge->Faces.Count() == 0) edge->Delete();
  }
  mesh->EndDelete();
}

// ---------------------------------------------------------------------------
// Mesh: life cycle, lists and deletion
// ---------------------------------------------------------------------------

TMavaPolyMesh::TMavaPolyMesh() = default;

TMavaPolyMesh::~TMavaPolyMesh() { DestroyElements(); }

std::unique_ptr<TMavaPolyMesh> TMavaPolyMesh::CreateCopy() const {
  std::unique_ptr<TMavaPolyMesh> copy = Create();
  copy->Assign(*this);
  return copy;
}

// Frees the elements straight from the three lists without the cascade. Their destructors are
// defaulted and follow no links to neighbours, and everything in the mesh goes at once. The grid
// holds raw element pointers and is dropped with them.
void TMavaPolyMesh::DestroyElements() {
  for (TMavaPolyMeshFace* f : Faces) delete f;
  for (TMavaPolyMeshEdge* e : Edges) delete e;
  for (TMavaPolyMeshPoint* p : Points) delete p;
  Faces.Clear();
  Edges.Clear();
  Points.Clear();
  FGrid.reset();
  FIndexValid = false;
}

void TMavaPolyMesh::Clear() {
  TMavaEntity::Clear();
  DestroyElements();
  CreaseColor = 255;
  ShowVertices = false;
  LastCreaseEdge = -1;
  HasHiddenFaces = false;
  SetBuild(false);
}

// Clearing the build state also discards the results derived from the elements, so a later query
// rebuilds instead of reading old values. ClearBuildFlag is the variant that keeps them.
void TMavaPolyMesh::SetBuild(bool Value) {
  TMavaEntity::SetBuild(Value);
  if (!Build) {
    Closed = false;
    Volume = 0.0;
    CentreOfVolume = T3DCoordinate{};
    LastCreaseEdge = -1;
    HasHiddenFaces = false;
    ReleaseGLMesh();
  }
}

void TMavaPolyMesh::ReleaseGLMesh() {
  GLMesh.reset();
  FVolumeCache.reset();
}

// Setting Owner matters beyond this point: edges and faces have no mesh pointer and find their
// mesh through a point.
void TMavaPolyMesh::ListPoint(TMavaPolyMeshPoint* Point) {
  Point->Owner = this;
  Point->FListed = true;
  Points.Add(Point);
}

void TMavaPolyMesh::ListEdge(TMavaPolyMeshEdge* Edge) {
  Edge->FListed = true;
  Edges.Add(Edge);
}

void TMavaPolyMesh::ListFace(TMavaPolyMeshFace* Face) {
  Face->FListed = true;
  Faces.Add(Face);
}

bool TMavaPolyMesh::HasEdgeListed(const TMavaPolyMeshEdge* Edge) const {
  // The flag gives the quick answer; the list search covers edges put into Edges without ListEdge.
  return !Edge->FDead && (Edge->FListed || Edges.IndexOf(Edge) >= 0);
}

bool TMavaPolyMesh::HasFaceListed(const TMavaPolyMeshFace* Face) const {
  return !Face->FDead && (Face->FListed || Faces.IndexOf(Face) >= 0);
}

// The dead mark ensures that a point reached by several branches of a cascade is queued once, and
// therefore deleted once. KillEdge and KillFace work the same way.
void TMavaPolyMesh::KillPoint(TMavaPolyMeshPoint* Point) {
  if (Point->FDead) return;
  Point->FDead = true;
  FDeadPoints.push_back(Point);
}

void TMavaPolyMesh::KillEdge(TMavaPolyMeshEdge* Edge) {
  if (Edge->FDead) return;
  Edge->FDead = true;
  FDeadEdges.push_back(Edge);
}

void TMavaPolyMesh::KillFace(TMavaPolyMeshFace* Face) {
  if (Face->FDead) return;
  Face->FDead = true;
  FDeadFaces.push_back(Face);
}

// Nested calls just lower the depth; the outermost one does the work. CompactList reads the dead
// flags, so the lists are compacted before anything is freed.
void TMavaPolyMesh::EndDelete() {
  if (--FDeleteDepth > 0) return;
  FDeleteDepth = 0;
  // What Rebuild found (closed, volume, extents, the volume tables) was
  // about the elements before: a mesh that lost any is built again, as one
  // that gains a point is.
  const bool Lost = !FDeadFaces.empty() || !FDeadEdges.empty() || !FDeadPoints.empty();
  if (!FDeadFaces.empty()) CompactList(Faces);
  if (!FDeadEdges.empty()) CompactList(Edges);
  if (!FDeadPoints.empty()) CompactList(Points);
  if (!FDeadEdges.empty() || !FDeadPoints.empty()) InvalidatePointIndex();
  for (TMavaPolyMeshFace* f : FDeadFaces) delete f;
  for (TMavaPolyMeshEdge* e : FDeadEdges) delete e;
  for (TMavaPolyMeshPoint* p : FDeadPoints) delete p;
  FDeadFaces.clear();
  FDeadEdges.clear();
  FDeadPoints.clear();
  if (Lost) SetBuild(false);
}

// ---------------------------------------------------------------------------
// Mesh: accessors and building
// ---------------------------------------------------------------------------

T3DCoordinate TMavaPolyMesh::GetMin() {
  if (!Build) Rebuild();
  return Min;
}

T3DCoordinate TMavaPolyMesh::GetMax() {
  if (!Build) Rebuild();
  return Max;
}

void TMavaPolyMesh::Extents(T3DCoordinate& BoxMin, T3DCoordinate& BoxMax) {
  if (!Build) Rebuild();
  // The transform is an arbitrary callback, and the images of the two box corners need not bound
  // the transformed points. Each point is therefore transformed and measured.
  if (OnTransformPoint) {
    for (const TMavaPolyMeshPoint* p : Points) {
      T3DCoordinate q;
      OnTransformPoint(p->Coordinate, q);
      MinMax(q, BoxMin, BoxMax);
    }
  } else {
    MinMax(Min, BoxMin, BoxMax);
    MinMax(Max, BoxMin, BoxMax);
  }
}

bool TMavaPolyMesh::IsClosed() {
  if (!Build) Rebuild();
  return Closed;
}

T3DCoordinate TMavaPolyMesh::GetCentreOfVolume() { return IsClosed() ? CentreOfVolume : T3DCoordinate{}; }

void TMavaPolyMesh::AddPoint(TMavaPolyMeshPoint* Point) {
  ListPoint(Point);
  if (Build) SetBuild(false);
}

// Unlike AddPoint this leaves the build state alone, so a caller that changes a built mesh has to
// clear it itself, as AddFaceFromCoordinates does at its end.
TMavaPolyMeshPoint* TMavaPolyMesh::AppendNewPoint(const T3DCoordinate& P) {
  auto* point = new TMavaPolyMeshPoint(this);
  point->Coordinate = P;
  ListPoint(point);
  return point;
}

TMavaPolyMeshEdge* TMavaPolyMesh::FindEdge(const TMavaPolyMeshPoint* A, const TMavaPolyMeshPoint* B) const {
  if (!A || !B) return nullptr;
  const TMavaPolyMeshPoint* from = A;
  const TMavaPolyMeshPoint* to = B;
  // Both ends list the edge, so searching the shorter list is enough. This helps at points where
  // many edges meet.
  if (B->Edges.Count() < A->Edges.Count()) std::swap(from, to);
  // Compared as handles: no end point is decoded.
  const TMavaElementHandle f = TMavaElementPool::ToHandle(from), t = TMavaElementPool::ToHandle(to);
  for (TMavaPolyMeshEdge* e : from->Edges) {
    const TMavaElementHandle s = e->StartPoint.Handle(), u = e->EndPoint.Handle();
    if ((s == f && u == t) || (u == f && s == t)) return e;
  }
  return nullptr;
}

// Requires two points that are not nil: FindEdge tolerates nil, but the registration below
// dereferences both. The build state is left to the caller.
TMavaPolyMeshEdge* TMavaPolyMesh::AddEdge(TMavaPolyMeshPoint* A, TMavaPolyMeshPoint* B) {
  if (TMavaPolyMeshEdge* e = FindEdge(A, B)) return e;
  auto* edge = new TMavaPolyMeshEdge();
  edge->StartPoint = A;
  edge->EndPoint = B;
  A->AddEdge(edge);
  B->AddEdge(edge);
  ListEdge(edge);
  return edge;
}

// Invalidation merely clears a flag, so many changes in a row cost one Reset here, and the grid is
// refilled by the next Find. A point appended here needs no invalidation because the grid picks up
// additions by itself.
TMavaPolyMeshPoint* TMavaPolyMesh::FindOrAddPoint(const T3DCoordinate& P) {
  if (!FGrid) FGrid = std::make_unique<TMavaPointGrid>();
  if (!FIndexValid) {
    FGrid->Reset();
    FIndexValid = true;
  }
  if (TMavaPolyMeshPoint* found = FGrid->Find(*this, P, MergeDistance)) return found;
  return AppendNewPoint(P);
}

TMavaPolyMeshFace* TMavaPolyMesh::AddFace(const TMavaCoordinateArray& Coordinates, int Count) {
  return AddFaceFromCoordinates(Coordinates, Count, nullptr, 0);
}

TMavaPolyMeshFace* TMavaPolyMesh::AddDataFace(const TMavaCoordinateArray& Coordinates, int Count,
                                              std::uint64_t Data) {
  return AddFaceFromCoordinates(Coordinates, Count, &Data, Data);
}

// Filters repeated coordinates, then adds corner after corner, merging each with the mesh and
// linking it to the one before. HasData serves as a yes or no for making a data face; the value
// comes from Data.
TMavaPolyMeshFace* TMavaPolyMesh::AddFaceFromCoordinates(const TMavaCoordinateArray& Coordinates, int Count,
                                                         const std::uint64_t* HasData, std::uint64_t Data) {
  // A negative Count becomes 0, and one beyond the array is cut to its size.
  const int n = std::clamp(Count, 0, static_cast<int>(Coordinates.size()));
  // Coordinates that repeat an earlier one (within 1e-4) are dropped; the
  // first of a group survives.
  // Faces of a few corners (triangles and quads of imports) need no allocation here.
  T3DCoordinate small[8];
  TMavaCoordinateArray large;
  T3DCoordinate* c = small;
  if (n > 8) {
    large.assign(Coordinates.begin(), Coordinates.begin() + n);
    c = large.data();
  } else {
    std::copy(Coordinates.begin(), Coordinates.begin() + n, small);
  }
  int kept = n;
  for (int k = 0; k < kept; ++k) {
    int w = k + 1;
    for (int j = k + 1; j < kept; ++j)
      if (!(Distance3D(c[k], c[j]) <= MergeDistance)) c[w++] = c[j];
    kept = w;
  }
  if (kept < 3) {
    SetBuild(false);
    return nullptr;
  }

  TMavaPolyMeshFace* face;
  if (HasData) {
    auto* dataFace = new TMavaPolyMeshDataFace();
    dataFace->Data = Data;
    face = dataFace;
  } else {
    face = new TMavaPolyMeshFace();
  }
  // The lists grow at the end, so these counts mark where this call's own points and edges begin,
  // should it have to be undone.
  const int pointsBefore = Points.Count();
  const int edgesBefore = Edges.Count();
  bool twice = false;
  TMavaPolyMeshPoint* first = nullptr;
  TMavaPolyMeshPoint* prev = nullptr;
  face->Points.SetCapacity(kept);
  for (int k = 0; k < kept; ++k) {
    TMavaPolyMeshPoint* p = FindOrAddPoint(c[k]);
    // For example, corners at -0.00008 and 0.00008 are 0.00016 apart and pass the filter above,
    // yet both can merge into an existing point at 0.
    if (face->Points.IndexOf(p) >= 0) {
      // Two corners farther apart than the merge distance found the same
      // point: the face would list it twice.
      twice = true;
      break;
    }
    face->AddPoint(p);
    if (prev) AddEdge(prev, p)->AddFace(face);
    if (!first) first = p;
    prev = p;
  }
  if (twice) {
    // Take the face out again and remove what it created, so the mesh is as it was.
    for (TMavaPolyMeshPoint* p : face->Points) {
      p->DeleteFace(face);
    }
    const int m = face->Points.Count();
    for (int i = 1; i < m; ++i) {
      TMavaPolyMeshEdge* e = FindEdge(face->Points.Items(i - 1), face->Points.Items(i));
      if (e) {
        const int fi = e->Faces.IndexOf(face);
        // Removed directly, since DeleteFace would change the crease flag of edges that existed
        // before this call.
        if (fi >= 0) e->Faces.Delete(fi);
      }
    }
    // Edges go before points, because unhooking an edge still reads its two end points.
    while (Edges.Count() > edgesBefore) {
      TMavaPolyMeshEdge* e = Edges.Items(Edges.Count() - 1);
      Edges.Delete(Edges.Count() - 1);
      const int si = e->StartPoint->Edges.IndexOf(e);
      if (si >= 0) e->StartPoint->Edges.Delete(si);
      const int ei = e->EndPoint->Edges.IndexOf(e);
      if (ei >= 0) e->EndPoint->Edges.Delete(ei);
      delete e;
    }
    while (Points.Count() > pointsBefore) {
      TMavaPolyMeshPoint* p = Points.Items(Points.Count() - 1);
      Points.Delete(Points.Count() - 1);
      delete p;
    }
    // Edges lost the face again; the index may have dropped them as inner edges.
    InvalidatePointIndex();
    delete face;
    SetBuild(false);
    return nullptr;
  }
  AddEdge(prev, first)->AddFace(face);
  ListFace(face);
  SetBuild(false);
  return face;
}

TMavaPolyMeshFace* TMavaPolyMesh::AddFaceFromPoints(const TFasterList<TMavaPolyMeshPoint>& FacePoints) {
  return AddFaceChecked(FacePoints.begin(), FacePoints.Count(), false);
}

// The check runs over all sides before anything is created, so a refusal leaves the mesh as it
// was. Without it a side may get a third face, which TMavaPolyMeshFace::Split depends on while the
// old face still stands.
TMavaPolyMeshFace* TMavaPolyMesh::AddFaceChecked(TMavaPolyMeshPoint* const* FacePoints, int Count, bool Check) {
  if (Count < 3 || !FacePoints) return nullptr;
  if (Check) {
    for (int i = 0; i < Count; ++i) {
      const TMavaPolyMeshEdge* e = FindEdge(FacePoints[(i + Count - 1) % Count], FacePoints[i]);
      if (e && e->Faces.Count() >= 2) return nullptr;
    }
  }
  auto* face = new TMavaPolyMeshFace();
  face->Points.SetCapacity(Count);
  for (int i = 0; i < Count; ++i) {
    // For i = 0 this is the last point, so the closing side is handled in the same loop as the
    // others.
    TMavaPolyMeshPoint* prev = FacePoints[(i + Count - 1) % Count];
    TMavaPolyMeshPoint* cur = FacePoints[i];
    cur->AddFace(face);
    face->Points.Add(cur);
    TMavaPolyMeshEdge* e = FindEdge(prev, cur);
    if (!e) {
      e = new TMavaPolyMeshEdge();
      e->StartPoint = prev;
      e->EndPoint = cur;
      prev->AddEdge(e);
      cur->AddEdge(e);
      ListEdge(e);
    }
    e->AddFace(face);
  }
  if (Build) SetBuild(false);
  ListFace(face);
  return face;
}

TMavaPolyMeshFace* TMavaPolyMesh::AddFlaggedFace(TMavaPolyMeshPoint* const* FacePoints, int Count) {
  auto* face = new TMavaPolyMeshFace();
  face->Flag = 1;
  ListFace(face);
  face->Points.SetCapacity(Count);
  for (int i = 0; i < Count; ++i) {
    TMavaPolyMeshPoint* prev = FacePoints[(i + Count - 1) % Count];
    TMavaPolyMeshPoint* cur = FacePoints[i];
    face->Points.Add(cur);
    cur->AddFace(face);
    TMavaPolyMeshEdge* e = FindEdge(prev, cur);
    if (!e) {
      e = new TMavaPolyMeshEdge();
      e->StartPoint = prev;
      e->EndPoint = cur;
      // Room for both faces of an interior edge is reserved at once, as the second one is expected
      // to follow.
      e->Faces.SetCapacity(2);
      prev->AddEdge(e);
      cur->AddEdge(e);
      ListEdge(e);
    }
    e->AddFace(face);
  }
  return face;
}
