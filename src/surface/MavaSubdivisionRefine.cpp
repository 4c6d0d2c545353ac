// Refinement of the hull surface: from the control net to the refined mesh,
// one level per step, each step a linear split of every face followed by an
// averaging pass; after the last step the points may be moved to their
// limit positions.
//
// Within a step an old element finds its successor by its step index, its
// place in the step's list of new points of its kind (vertex, edge and face
// points), set when the successor is made; an old edge's two halves are kept
// at twice its index. The new level is built in a fresh level arena; the old
// level's arena is released when the step is done.
#include <cmath>
#include <stdexcept>

#include "platform/DialogService.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// A refinement that cannot go on; the surface drops the half-made mesh.
class ERefinementError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

constexpr const char* kSplitError = "Error in TMavaSubdivisionFace.Subdivide";
constexpr const char* kAveragingError = "Invalid number of points in TMavaSubdivisionPoint.Averaging";

// The edge between P and Q for a new sub-face (the new edge rule): the
// existing one or a new one, flagged, listed and given the face. Every new
// edge of a step joins an old edge's point to an old point (a half of that
// old edge), to a face point or to another edge point of the same old face;
// the split keeps each of these where it finds it again (Known, nil while
// the edge does not exist yet), so no search is needed.
TMavaSubdivisionEdge* NewEdge(TMavaSubdivisionSurface* Surface, TMavasubdivisionPoint* P, TMavasubdivisionPoint* Q,
                              bool Crease, bool ControlEdge, TMavaSubdivisionControlCurve* Curve,
                              TMavaSubdivisionFace* Face, const TSubdivisionSplitLists& Lists,
                              TMavaSubdivisionEdge* Known) {
  if (!P || !Q) throw ERefinementError(kSplitError);
  TMavaSubdivisionEdge* e = Known;
  TLevelArena* lists = Surface->LevelArena();
  if (!e) {
    e = Surface->NewRefinedEdge();
    e->StartPoint = P;
    e->EndPoint = Q;
    // A new edge cannot be listed at its ends yet.
    P->Edges.Append(e, lists);
    Q->Edges.Append(e, lists);
    e->ControlEdge = ControlEdge;
    e->Crease = Crease;
    (ControlEdge ? Lists.BoundaryEdges : Lists.InteriorEdges)->push_back(e);
  } else if (e->ControlEdge) {
    Lists.BoundaryEdges->push_back(e);
  }
  if (e->ControlEdge) e->Curve = Curve;
  // The face is new, so it cannot be listed at the edge yet.
  e->Faces.Append(Face, lists);
  return e;
}

}  // namespace

// A new sub-face takes its points, and each point the face (the points of a
// sub-face are distinct, and the face is new to each of them). The first half
// of the step's averaging is done here too, while the points are at hand: the
// face adds its weighted mean to each of its points' accumulators (Normal,
// zero in a new point), in the order the averaging pass would visit the faces
// (the order they are made in). A triangle's mean 0.25 C + 0.375 (Q + R) is
// 0.375 (C + Q + R) - 0.125 C, whose last part the pass takes off per point.
void TMavaSubdivisionFace::RegisterSubFace(TMavaSubdivisionFace* Face, TMavasubdivisionPoint* const* Slots,
                                           int Count) {
  constexpr double kTriangleWeight = 1.0471975511965976;  // pi / 3
  constexpr double kQuadWeight = 1.5707963267948966;      // pi / 2
  TLevelArena* lists = Face->Owner->LevelArena();
  double x = 0, y = 0, z = 0;
  for (int k = 0; k < Count; ++k)
    if (TMavasubdivisionPoint* p = Slots[k]) {
      Face->Points.Append(p, lists);
      p->Faces.Append(Face, lists);
      x += p->Coordinate.X;
      y += p->Coordinate.Y;
      z += p->Coordinate.Z;
    }
  const std::int32_t n = Face->Points.Count();
  if (n != 3 && n != 4) throw ERefinementError(kAveragingError);
  const double k = n == 4 ? kQuadWeight * 0.25 : kTriangleWeight * 0.375;
  x *= k;
  y *= k;
  z *= k;
  for (TMavasubdivisionPoint* p : Face->Points) {
    p->Normal.X += x;
    p->Normal.Y += y;
    p->Normal.Z += z;
    if (n == 3) ++p->StepTriangles_;
  }
}

// ---------------------------------------------------------------- new points

TMavasubdivisionPoint* TMavaSubdivisionEdge::CreateEdgePoint() {
  TMavasubdivisionPoint* p = Owner->NewRefinedPoint();
  p->Coordinate = MidPoint(StartPoint->Coordinate, EndPoint->Coordinate);
  p->VertexType = Crease ? SvCrease : SvRegular;
  if (Curve) Curve->InsertRefinedPoint(StartPoint, EndPoint, p);
  return p;
}

TMavasubdivisionPoint* TMavaSubdivisionFace::CreateFacePoint() {
  const std::int32_t n = Points.Count();
  if (n <= 3 && !Owner->QuadSubdivision) return nullptr;
  TMavasubdivisionPoint* p = Owner->NewRefinedPoint();
  T3DCoordinate c{};
  for (TMavasubdivisionPoint* q : Points) AddCoordinate(c, q->Coordinate);
  if (n > 0) c = ScalePoint(1.0 / n, c);
  p->Coordinate = c;
  return p;
}

// ---------------------------------------------------------------- refinement rules

T3DCoordinate TMavasubdivisionPoint::Averaging() const {
  const T3DCoordinate& c = Coordinate;
  // Without faces there is nothing to average over (a loose edge's end).
  if (VertexType == SvCorner || Edges.Empty() || Faces.Empty()) return c;
  if (VertexType == SvCrease) {
    T3DCoordinate sum{};
    for (TMavaSubdivisionEdge* e : Edges)
      if (e->Faces.Count() == 1 || e->Crease)
        AddCoordinate(sum, (e->StartPoint == this ? e->EndPoint : e->StartPoint)->Coordinate);
    return T3DCoordinate{0.5 * c.X + 0.25 * sum.X, 0.5 * c.Y + 0.25 * sum.Y, 0.5 * c.Z + 0.25 * sum.Z};
  }
  constexpr double kTriangleWeight = 1.0471975511965976;  // pi / 3
  constexpr double kQuadWeight = 1.5707963267948966;      // pi / 2
  double sx = 0, sy = 0, sz = 0, w = 0;
  int triangles = 0;
  for (TMavaSubdivisionFace* f : Faces) {
    const std::int32_t n = f->Points.Count();
    if (n == 3) {
      ++triangles;
      double ox = 0, oy = 0, oz = 0;
      for (TMavasubdivisionPoint* p : f->Points)
        if (p != this) {
          ox += p->Coordinate.X;
          oy += p->Coordinate.Y;
          oz += p->Coordinate.Z;
        }
      sx += kTriangleWeight * (0.25 * c.X + 0.375 * ox);
      sy += kTriangleWeight * (0.25 * c.Y + 0.375 * oy);
      sz += kTriangleWeight * (0.25 * c.Z + 0.375 * oz);
      w += kTriangleWeight;
    } else if (n == 4) {
      const T3DCoordinate& a = f->Points[0]->Coordinate;
      const T3DCoordinate& b = f->Points[1]->Coordinate;
      const T3DCoordinate& d = f->Points[2]->Coordinate;
      const T3DCoordinate& e = f->Points[3]->Coordinate;
      sx += kQuadWeight * (0.25 * (a.X + b.X + d.X + e.X));
      sy += kQuadWeight * (0.25 * (a.Y + b.Y + d.Y + e.Y));
      sz += kQuadWeight * (0.25 * (a.Z + b.Z + d.Z + e.Z));
      w += kQuadWeight;
    } else {
      throw ERefinementError(kAveragingError);
    }
  }
  T3DCoordinate avg{sx, sy, sz};
  if (w != 0.0) avg = T3DCoordinate{sx / w, sy / w, sz / w};
  const int n = Faces.Count();
  const int quads = n - triangles;
  double a;
  if (triangles == n) {
    const double k = 0.375 + 0.25 * std::cos(2.0 * M_PI / n);
    a = 5.0 / 3.0 - (8.0 / 3.0) * k * k;
  } else if (quads == n) {
    a = 4.0 / n;
  } else {
    a = 12.0 / (3.0 * quads + 2.0 * triangles);
  }
  if (a == 1.0) return avg;
  return T3DCoordinate{c.X + a * (avg.X - c.X), c.Y + a * (avg.Y - c.Y), c.Z + a * (avg.Z - c.Z)};
}

T3DCoordinate TMavasubdivisionPoint::LimitPoint() const {
  const T3DCoordinate& c = Coordinate;
  switch (VertexType) {
    case SvCorner: return c;
    case SvCrease: {
      TMavasubdivisionPoint *a = nullptr, *b = nullptr;
      TMavaSubdivisionEdge* first = nullptr;
      for (TMavaSubdivisionEdge* e : Edges) {
        if (!e->Crease) continue;
        TMavasubdivisionPoint* far = e->StartPoint == this ? e->EndPoint : e->StartPoint;
        if (!first) {
          first = e;
          a = far;
        } else {
          b = far;
        }
      }
      if (!a || !b) return c;
      return T3DCoordinate{(4.0 * c.X + a->Coordinate.X + b->Coordinate.X) / 6.0,
                           (4.0 * c.Y + a->Coordinate.Y + b->Coordinate.Y) / 6.0,
                           (4.0 * c.Z + a->Coordinate.Z + b->Coordinate.Z) / 6.0};
    }
    default: {
      const int n = Faces.Count();
      if (n == 0) return c;
      double sx = 0, sy = 0, sz = 0;
      for (TMavaSubdivisionFace* f : Faces) {
        const std::int32_t m = f->Points.Count();
        const std::int32_t i = f->Points.IndexOf(this);
        const T3DCoordinate& n1 = f->Points[(i + 1) % m]->Coordinate;
        const T3DCoordinate& n2 = f->Points[(i + 2) % m]->Coordinate;
        sx += n * c.X + 4.0 * n1.X + n2.X;
        sy += n * c.Y + 4.0 * n1.Y + n2.Y;
        sz += n * c.Z + 4.0 * n1.Z + n2.Z;
      }
      const double d = double(n) * (n + 5);
      return T3DCoordinate{sx / d, sy / d, sz / d};
    }
  }
}

// ---------------------------------------------------------------- splitting faces

void TMavaSubdivisionFace::Subdivide(TMavaSubdivisionSurface* Surface, bool ControlEdge,
                                     const TSubdivisionSplitLists& Lists) {
  const std::int32_t n = Points.Count();
  if (n < 3) throw ERefinementError(kSplitError);
  // Old edge i joins point i-1 and point i.
  TMavaSubdivisionEdge* inlineEdges[8];
  std::vector<TMavaSubdivisionEdge*> manyEdges;
  TMavaSubdivisionEdge** edges = inlineEdges;
  if (n > 8) {
    manyEdges.resize(n);
    edges = manyEdges.data();
  }
  if (Lists.KnownEdges) {
    for (std::int32_t i = 0; i < n; ++i) edges[i] = (*Lists.KnownEdges)[*Lists.Cursor + i];
    *Lists.Cursor += n;
  } else {
    for (std::int32_t i = 0; i < n; ++i) {
      edges[i] = Surface->EdgeExists(Points[i == 0 ? n - 1 : i - 1], Points[i]);
      if (!edges[i]) throw ERefinementError(kSplitError);
    }
  }
  std::vector<TMavaSubdivisionEdge*>* record = Lists.NewFaceEdges;
  // The successors of the old elements, by their step index; an element the
  // step did not number has none.
  auto vertexPoint = [&Lists](const TMavasubdivisionPoint* p) -> TMavasubdivisionPoint* {
    const std::uint32_t i = (std::uint32_t)p->StepIndex_;
    return i < Lists.VertexCount ? Lists.VertexPoints[i] : nullptr;
  };
  auto edgePoint = [&Lists](const TMavaSubdivisionEdge* e) -> TMavasubdivisionPoint* {
    const std::uint32_t i = (std::uint32_t)e->StepIndex_;
    return i < Lists.EdgeCount ? Lists.EdgePoints[i] : nullptr;
  };
  auto half = [&Lists](const TMavaSubdivisionEdge* e, const TMavasubdivisionPoint* End) -> TMavaSubdivisionEdge*& {
    const std::uint32_t i = (std::uint32_t)e->StepIndex_;
    if (i >= Lists.EdgeCount) throw ERefinementError(kSplitError);
    return Lists.Halves[2 * std::size_t(i) + (e->StartPoint == End ? 0 : 1)];
  };
  TMavasubdivisionPoint* facePoint =
      (std::uint32_t)StepIndex_ < Lists.FaceCount ? Lists.FacePoints[StepIndex_] : nullptr;

  if (n != 3 || Surface->QuadSubdivision) {
    // The edge from old edge k's point to the face point serves the two
    // sub-faces on either side of it; the second one finds it here.
    TMavaSubdivisionEdge* inlineInner[8] = {};
    std::vector<TMavaSubdivisionEdge*> manyInner;
    TMavaSubdivisionEdge** inner = inlineInner;
    if (n > 8) {
      manyInner.assign(n, nullptr);
      inner = manyInner.data();
    }
    for (std::int32_t i = 0; i < n; ++i) {
      const std::int32_t next = i + 1 == n ? 0 : i + 1;
      TMavaSubdivisionEdge* em = edges[i];
      TMavaSubdivisionEdge* ep = edges[next];
      TMavasubdivisionPoint* v = vertexPoint(Points[i]);
      TMavasubdivisionPoint* eplus = edgePoint(ep);
      TMavasubdivisionPoint* eminus = edgePoint(em);
      TMavasubdivisionPoint* slots[4];
      slots[i & 3] = v;
      slots[(i + 1) & 3] = eplus;
      slots[(i + 2) & 3] = facePoint;
      slots[(i + 3) & 3] = eminus;
      TMavaSubdivisionFace* face = Surface->NewRefinedFace();
      Lists.NewFaces->push_back(face);
      TMavaSubdivisionEdge* sides[4];
      TMavaSubdivisionEdge*& hm = half(em, Points[i]);
      TMavaSubdivisionEdge*& hp = half(ep, Points[i]);
      sides[i & 3] = hm =
          NewEdge(Surface, eminus, v, em->Crease, ControlEdge || em->ControlEdge, em->Curve, face, Lists, hm);
      sides[(i + 1) & 3] = hp =
          NewEdge(Surface, v, eplus, ep->Crease, ControlEdge || ep->ControlEdge, ep->Curve, face, Lists, hp);
      sides[(i + 2) & 3] = inner[next] =
          NewEdge(Surface, eplus, facePoint, false, false, nullptr, face, Lists, inner[next]);
      sides[(i + 3) & 3] = inner[i] = NewEdge(Surface, eminus, facePoint, false, false, nullptr, face, Lists, inner[i]);
      RegisterSubFace(face, slots, 4);
      if (record) record->insert(record->end(), sides, sides + 4);
    }
    return;
  }

  // Corner i's third edge joins the points of old edges i + 1 and i; the
  // middle triangle uses all three.
  TMavaSubdivisionEdge* third[3];
  for (std::int32_t i = 0; i < 3; ++i) {
    TMavaSubdivisionEdge* em = edges[i];
    TMavaSubdivisionEdge* ep = edges[(i + 1) % 3];
    TMavasubdivisionPoint* slots[3] = {edgePoint(em), vertexPoint(Points[i]), edgePoint(ep)};
    TMavaSubdivisionFace* face = Surface->NewRefinedFace();
    Lists.NewFaces->push_back(face);
    TMavaSubdivisionEdge*& hm = half(em, Points[i]);
    TMavaSubdivisionEdge*& hp = half(ep, Points[i]);
    TMavaSubdivisionEdge* a = hm =
        NewEdge(Surface, slots[0], slots[1], em->Crease, ControlEdge || em->ControlEdge, em->Curve, face, Lists, hm);
    TMavaSubdivisionEdge* b = hp =
        NewEdge(Surface, slots[1], slots[2], ep->Crease, ControlEdge || ep->ControlEdge, ep->Curve, face, Lists, hp);
    third[i] = NewEdge(Surface, slots[2], slots[0], false, false, nullptr, face, Lists, nullptr);
    RegisterSubFace(face, slots, 3);
    if (record) record->insert(record->end(), {third[i], a, b});
  }
  TMavasubdivisionPoint* middle[3] = {edgePoint(edges[0]), edgePoint(edges[1]), edgePoint(edges[2])};
  TMavaSubdivisionFace* face = Surface->NewRefinedFace();
  Lists.NewFaces->push_back(face);
  NewEdge(Surface, middle[0], middle[1], false, false, nullptr, face, Lists, third[0]);
  NewEdge(Surface, middle[1], middle[2], false, false, nullptr, face, Lists, third[1]);
  NewEdge(Surface, middle[2], middle[0], false, false, nullptr, face, Lists, third[2]);
  RegisterSubFace(face, middle, 3);
  if (record) record->insert(record->end(), {third[2], third[0], third[1]});
}

void TMavaSubdivisionControlFace::Subdivide(TMavaSubdivisionSurface* Surface, bool ControlEdge,
                                            const TSubdivisionSplitLists& Lists) {
  BoundaryEdges.clear();
  // Each step doubles every side of the control face.
  BoundaryEdges.reserve(std::size_t(Points.Count()) << Surface->CurrentSubdivisionLevel);
  if (Children.empty()) {
    Children.reserve(Points.Count());
    ChildEdges.reserve(4);
    TSubdivisionSplitLists own = Lists;
    own.InteriorEdges = &ChildEdges;
    own.BoundaryEdges = &BoundaryEdges;
    own.NewFaces = &Children;
    TMavaSubdivisionFace::Subdivide(Surface, ControlEdge, own);
  } else {
    const std::size_t f = std::size_t(1) << Surface->CurrentSubdivisionLevel;
    // The new lists are made in the surface's spare vectors, which then take
    // the old lists' storage for the next face: after the first refinement
    // no step allocates here.
    std::vector<TMavaSubdivisionFace*>& children = Surface->SpareChildren_;
    std::vector<TMavaSubdivisionEdge*>& childEdges = Surface->SpareChildEdges_;
    children.clear();
    childEdges.clear();
    children.reserve(4 * Children.size());
    childEdges.reserve(2 * f * (f - 1));
    TSubdivisionSplitLists own = Lists;
    own.InteriorEdges = &childEdges;
    own.BoundaryEdges = &BoundaryEdges;
    own.NewFaces = &children;
    for (TMavaSubdivisionFace* child : Children) child->TMavaSubdivisionFace::Subdivide(Surface, false, own);
    // The old children and child edges belong to the level being left.
    Children.swap(children);
    ChildEdges.swap(childEdges);
    ChildPoints.clear();
    DropMeshes();
  }
  for (TMavaSubdivisionEdge* e : BoundaryEdges)
    if (!e->StepListed_) {
      e->StepListed_ = true;
      Lists.SurfaceEdges->Add(e);
    }
}

// ---------------------------------------------------------------- one step

void TMavaSubdivisionSurface::Subdivide() {
  DestroyOctree();
  if (!HasRefinedFaces()) return;
  const bool first = CurrentSubdivisionLevel == 0;
  ++CurrentSubdivisionLevel;
  StepCreasesValid_ = false;

  // Size of the new level, to give its arena one block.
  std::size_t oldPoints = first ? ControlPoints.Count() : Points.Count();
  std::size_t oldEdges = first ? ControlEdges.Count() : Edges.Count(), newFaces = 0, newEdges = 0;
  auto countFace = [&](const TMavaSubdivisionFace* f) {
    const std::size_t n = f->Points.Count();
    const bool triangles = n == 3 && !QuadSubdivision;
    newFaces += triangles ? 4 : n;
    newEdges += n;
  };
  std::size_t oldFaces = 0;
  for (TMavaSubdivisionControlFace* cf : RefinedFaces()) {
    if (first) {
      countFace(cf);
      ++oldFaces;
    } else {
      for (TMavaSubdivisionFace* c : cf->Children) countFace(c);
      oldFaces += cf->Children.size();
      oldEdges += cf->ChildEdges.size();
    }
  }
  newEdges += 2 * oldEdges;
  std::unique_ptr<TLevelStore> oldLevel = std::move(Level_);
  const std::size_t newPoints = oldPoints + oldEdges + oldFaces;
  const std::size_t pointBytes = newPoints * sizeof(TMavasubdivisionPoint) + 64,
                    edgeBytes = newEdges * sizeof(TMavaSubdivisionEdge) + 64,
                    faceBytes = newFaces * sizeof(TMavaSubdivisionFace) + 64;
  Level_ = TakeLevelStore(pointBytes + edgeBytes + faceBytes);
  Level_->Points.Reserve(pointBytes);
  Level_->Edges.Reserve(edgeBytes);
  Level_->Faces.Reserve(faceBytes);
  // Every element of the new level takes its serial from one range.
  TSerialObject::TRange serials(newPoints + newEdges + newFaces);
  TReplayStep* rec = RecordReplay_ ? &Replay_->Steps.emplace_back() : nullptr;
  if (rec) {
    rec->VertexCount = (std::int32_t)oldPoints;
    rec->EdgeEnds.reserve(2 * oldEdges);
    rec->FaceStarts.reserve(oldFaces + 1);
    if (first) {
      ReplayIndex_.clear();
      ReplayIndex_.reserve(ControlPoints.Count());
      for (std::int32_t i = 0; i < ControlPoints.Count(); ++i) ReplayIndex_[ControlPoints.Items(i)] = i;
    }
  }
  // The record keeps the old points each face and edge point is made from.
  auto recordFace = [&](const TMavaSubdivisionFace* f) {
    for (TMavasubdivisionPoint* q : f->Points) rec->FaceCorners.push_back(ReplayIndex_.at(q));
    rec->FaceStarts.push_back((std::int32_t)rec->FaceCorners.size());
  };
  auto recordEdge = [&](const TMavaSubdivisionEdge* e) {
    rec->EdgeEnds.push_back(ReplayIndex_.at(e->StartPoint));
    rec->EdgeEnds.push_back(ReplayIndex_.at(e->EndPoint));
  };

  TFasterList<TMavaSubdivisionEdge>& nextEdges = SpareEdges_;
  nextEdges.ClearKeepStorage();
  const int surfaceEdges = int((std::size_t(1) << CurrentSubdivisionLevel) * ControlEdges.Count());
  if (nextEdges.Capacity() < surfaceEdges) nextEdges.SetCapacity(surfaceEdges);
  std::vector<TMavasubdivisionPoint*>& vertexPoints = StepVertexPoints_;
  std::vector<TMavasubdivisionPoint*>& edgePoints = StepEdgePoints_;
  std::vector<TMavasubdivisionPoint*>& facePoints = StepFacePoints_;
  vertexPoints.clear();
  edgePoints.clear();
  facePoints.clear();
  std::vector<TMavasubdivisionPoint*>& creasePoints = StepCreasePoints_;
  creasePoints.clear();
  vertexPoints.reserve(oldPoints);
  edgePoints.reserve(oldEdges);
  facePoints.reserve(oldFaces);

  // Each old element that gets a successor is numbered by its place in the
  // list of its kind of new points; the split finds the successor by that
  // number.
  auto facePoint = [&](TMavaSubdivisionFace* f) {
    TMavasubdivisionPoint* p = f->CreateFacePoint();
    f->StepIndex_ = p ? (std::int32_t)facePoints.size() : -1;
    if (p) {
      facePoints.push_back(p);
      if (rec) recordFace(f);
    }
  };
  auto edgePoint = [&](TMavaSubdivisionEdge* e) {
    e->StepIndex_ = (std::int32_t)edgePoints.size();
    TMavasubdivisionPoint* p = e->CreateEdgePoint();
    edgePoints.push_back(p);
    if (rec) recordEdge(e);
    if (e->Crease) creasePoints.push_back(p);
  };
  // A copy looks along its point's edges for control curves to follow it.
  // Only points that a curve lists can be followed (a curve replaces only
  // what it lists), so after the first step the others are copied plainly,
  // as CreateCopy would copy them, sparing a visit to every edge of every
  // point. The curves' points are marked with the collecting flag, which
  // is clear between box walks.
  // (Cleared on every way out: a control point left marked would be
  // skipped by the file's point collection.)
  struct TCurveMarks {
    std::vector<TMavasubdivisionPoint*> Points;
    void Clear() {
      for (TMavasubdivisionPoint* p : Points) p->Collected_ = false;
      Points.clear();
    }
    ~TCurveMarks() { Clear(); }
  } marks;
  std::vector<TMavasubdivisionPoint*>& curvePoints = marks.Points;
  const bool plainCopies = !first;
  if (plainCopies)
    for (TMavaSubdivisionControlCurve* c : ControlCurves) {
      auto mark = [&curvePoints](TMavasubdivisionPoint* p) {
        if (p && !p->Collected_) {
          p->Collected_ = true;
          curvePoints.push_back(p);
        }
      };
      for (TMavasubdivisionPoint* p : c->RefinedPoints) mark(p);
      for (int i = 0; i < c->ControlPoints.Count(); ++i) mark(c->ControlPoints.Data(i));
    }
  auto vertexPoint = [&](TMavasubdivisionPoint* p) {
    p->StepIndex_ = (std::int32_t)vertexPoints.size();
    TMavasubdivisionPoint* copy;
    if (plainCopies && !p->Collected_) {
      copy = NewRefinedPoint();
      copy->VertexType = p->VertexType;
      copy->Coordinate = p->Coordinate;
    } else {
      copy = p->CreateCopy();
    }
    vertexPoints.push_back(copy);
    if (p->VertexType == SvCrease) creasePoints.push_back(copy);
  };
  for (TMavaSubdivisionControlCurve* c : ControlCurves) c->BeginRefinementStep();
  // Face points, and the edge points of the edges inside control faces.
  if (!first) {
    for (TMavaSubdivisionControlFace* cf : RefinedFaces()) {
      for (TMavaSubdivisionFace* c : cf->Children) facePoint(c);
      for (TMavaSubdivisionEdge* e : cf->ChildEdges) edgePoint(e);
    }
  } else {
    for (TMavaSubdivisionControlFace* cf : RefinedFaces()) facePoint(cf);
  }
  // Edge points of the edges on control edges.
  if (first) {
    for (TMavaSubdivisionControlEdge* e : ControlEdges) edgePoint(e);
  } else {
    for (TMavaSubdivisionEdge* e : Edges) edgePoint(e);
  }
  // Vertex points: copies of the points of the current level.
  if (first) {
    for (TMavaSubdivisionControlPoint* p : ControlPoints) vertexPoint(p);
  } else {
    for (TMavasubdivisionPoint* p : Points) vertexPoint(p);
  }
  marks.Clear();
  for (TMavaSubdivisionControlCurve* c : ControlCurves) c->EndRefinementStep();
  StepHalves_.assign(2 * edgePoints.size(), nullptr);

  // Within a Rebuild the previous step recorded the edges of the faces split
  // now, and this step records them for the next one.
  std::size_t cursor = 0;
  std::vector<TMavaSubdivisionEdge*> nextStepEdges;
  nextStepEdges.swap(SpareStepEdges_);
  nextStepEdges.clear();
  TSubdivisionSplitLists lists;
  lists.SurfaceEdges = &nextEdges;
  lists.VertexPoints = vertexPoints.data();
  lists.VertexCount = (std::uint32_t)vertexPoints.size();
  lists.EdgePoints = edgePoints.data();
  lists.EdgeCount = (std::uint32_t)edgePoints.size();
  lists.FacePoints = facePoints.data();
  lists.FaceCount = (std::uint32_t)facePoints.size();
  lists.Halves = StepHalves_.data();
  if (!first && StepEdgesValid_) {
    lists.KnownEdges = &StepEdges_;
    lists.Cursor = &cursor;
  }
  if (RecordStepEdges_) {
    nextStepEdges.reserve(4 * newFaces);
    lists.NewFaceEdges = &nextStepEdges;
  }
  for (TMavaSubdivisionControlFace* cf : RefinedFaces()) cf->Subdivide(this, true, lists);
  StepEdges_.swap(nextStepEdges);
  SpareStepEdges_.swap(nextStepEdges);
  StepEdgesValid_ = RecordStepEdges_;
  for (TMavaSubdivisionEdge* e : nextEdges) e->StepListed_ = false;

  // Control elements keep no reference into a level.
  if (first) {
    for (TMavaSubdivisionControlPoint* p : ControlPoints) p->StepIndex_ = -1;
    for (TMavaSubdivisionControlEdge* e : ControlEdges) e->StepIndex_ = -1;
    for (TMavaSubdivisionControlFace* f : RefinedFaces()) f->StepIndex_ = -1;
  }
  std::swap(Edges, nextEdges);
  Points.ClearKeepStorage();
  const int newCount = int(vertexPoints.size() + edgePoints.size() + facePoints.size());
  if (Points.Capacity() < newCount) Points.SetCapacity(newCount);
  // The groups are not in creation order among themselves, so the list is
  // not sorted; appending by position spares reading every point's serial.
  for (const auto* group : {&vertexPoints, &edgePoints, &facePoints})
    for (TMavasubdivisionPoint* p : *group) Points.Insert(Points.Count(), p);
  if (oldLevel) ReturnLevelStore(std::move(oldLevel));

  if (rec) RecordStep(*rec);
  AveragingPass();
  StepCreasesValid_ = true;
}

// The passes below keep two-pass semantics: every new position is computed
// from the old ones (accumulated in the points' Normal field, which is
// invalid after a move anyway) before any coordinate changes.

void TMavaSubdivisionSurface::AveragingPass() {
  constexpr double kTriangleWeight = 1.0471975511965976;  // pi / 3
  constexpr double kQuadWeight = 1.5707963267948966;      // pi / 2
  // The split has already added every new face's weighted mean to its
  // points' accumulators (RegisterSubFace); what is left is per point.
  // A crease point's rule reads its neighbours, so the crease points (which
  // the step listed) go first, into their accumulator, which their rule does
  // not use; every other point's rule reads only the point itself, so one
  // pass then moves them all.
  for (TMavasubdivisionPoint* p : StepCreasePoints_) p->Normal = p->Averaging();
  TMavasubdivisionPoint* const* points = Points.begin();
  for (std::int32_t i = 0, count = Points.Count(); i < count; ++i) {
    TMavasubdivisionPoint* p = points[i];
    T3DCoordinate& c = p->Coordinate;
    const int n = p->Faces.Count();
    p->NormalValid = false;
    // The triangle count is read once here; from now on the slot holds the
    // point's place in Points (GetIndex, and the next step's numbering).
    const int t = (int)p->StepTriangles_;
    p->StepIndex_ = i;
    if (p->VertexType == SvCrease) {
      c = p->Normal;
      p->Normal = T3DCoordinate{};  // ready for the limit pass
      continue;
    }
    if (p->VertexType == SvCorner || p->Edges.Empty() || n == 0) {
      p->Normal = T3DCoordinate{};
      continue;
    }
    const int q = n - t;
    const double w = t * kTriangleWeight + q * kQuadWeight;
    const double cut = t * kTriangleWeight * 0.125;
    const T3DCoordinate avg{(p->Normal.X - cut * c.X) / w, (p->Normal.Y - cut * c.Y) / w, (p->Normal.Z - cut * c.Z) / w};
    double a;
    if (t == n) {
      const double k = 0.375 + 0.25 * std::cos(2.0 * M_PI / n);
      a = 5.0 / 3.0 - (8.0 / 3.0) * k * k;
    } else if (q == n) {
      a = 4.0 / n;
    } else {
      a = 12.0 / (3.0 * q + 2.0 * t);
    }
    c = a == 1.0 ? avg : T3DCoordinate{c.X + a * (avg.X - c.X), c.Y + a * (avg.Y - c.Y), c.Z + a * (avg.Z - c.Z)};
    p->Normal = T3DCoordinate{};  // ready for the limit pass
  }
}

void TMavaSubdivisionSurface::LimitPass() {
  // The averaging pass left every accumulator at zero.
  // Each face adds 4 N1 + N2 to each of its points, N1 and N2 the two
  // points that follow it in the face.
  for (TMavaSubdivisionControlFace* cf : RefinedFaces())
    for (TMavaSubdivisionFace* f : cf->Children) {
      const std::int32_t m = f->Points.Count();
      TMavasubdivisionPoint* const* pts = f->Points.begin();
      for (std::int32_t i = 0, i1 = m > 1 ? 1 : 0, i2 = m > 2 ? 2 : 0; i < m; ++i) {
        const T3DCoordinate& n1 = pts[i1]->Coordinate;
        const T3DCoordinate& n2 = pts[i2]->Coordinate;
        if (++i1 == m) i1 = 0;
        if (++i2 == m) i2 = 0;
        T3DCoordinate& acc = pts[i]->Normal;
        acc.X += 4.0 * n1.X + n2.X;
        acc.Y += 4.0 * n1.Y + n2.Y;
        acc.Z += 4.0 * n1.Z + n2.Z;
      }
    }
  // As in the averaging pass: the crease points, whose rule reads their
  // neighbours, first (the last step listed them); then one pass moves every
  // point. The accumulator is left holding the new position.
  if (!StepCreasesValid_) {
    StepCreasePoints_.clear();
    for (TMavasubdivisionPoint* p : Points)
      if (p->VertexType == SvCrease) StepCreasePoints_.push_back(p);
  }
  if (RecordReplay_) RecordLimit();
  for (TMavasubdivisionPoint* p : StepCreasePoints_) p->Normal = p->LimitPoint();
  for (TMavasubdivisionPoint* p : Points) {
    T3DCoordinate& c = p->Coordinate;
    p->NormalValid = false;
    if (p->VertexType == SvCrease) {
      c = p->Normal;
      continue;
    }
    const int n = p->Faces.Count();
    if (p->VertexType == SvCorner || n == 0) {
      p->Normal = c;
      continue;
    }
    const double nn = double(n) * n, d = double(n) * (n + 5);
    c = T3DCoordinate{(nn * c.X + p->Normal.X) / d, (nn * c.Y + p->Normal.Y) / d, (nn * c.Z + p->Normal.Z) / d};
    p->Normal = c;
  }
}

// ---------------------------------------------------------------- rebuild

void TMavaSubdivisionSurface::Rebuild() {
  if (!NetChecked) SetBoundaryCreases(1, 1);
  bool record = false;
  if (PositionsStale_ && !Build) {
    if (Replay_ && ReplayNet_ == NetSignature() && UpdatePositions()) return;
    // No record yet (the first rebuild after a move), or the net changed
    // since: refine in full, and record it for the moves to come.
    SetBuild(false);
    record = true;
  }
  if (Build) SetBuild(false);
  if (!HasRefinedFaces() || RefinementFailed_) {
    ControlBox();
    return;
  }
  for (TMavaSubdivisionControlCurve* c : ControlCurves) c->ResetRefinement();
  // Marked built while refining; a failure drops the half-made mesh again.
  Build = true;
  if (record) Replay_ = std::make_unique<TSubdivisionReplay>();
  RecordReplay_ = record;
  try {
    StepEdgesValid_ = false;
    while (CurrentSubdivisionLevel < SubdivisionLevel && HasRefinedFaces()) {
      RecordStepEdges_ = CurrentSubdivisionLevel + 1 < SubdivisionLevel;
      Subdivide();
    }
    RecordStepEdges_ = StepEdgesValid_ = false;
    StepEdges_.clear();
    if (UseLimitPoints && CurrentSubdivisionLevel > 0) LimitPass();
    if (RecordReplay_) {
      RecordReplay_ = false;
      RecordBoxes();
      ReplayIndex_ = {};
      ReplayNet_ = NetSignature();
    }
  } catch (const ERefinementError& e) {
    RecordStepEdges_ = StepEdgesValid_ = false;
    StepEdges_.clear();
    SetBuild(false);
    RefinementFailed_ = true;
    ControlBox();
    MessageDlg(Translate(e.what()), mtError, mbOK);
    return;
  } catch (...) {
    // Whatever else stopped the refinement, no caller may see half a mesh.
    RecordStepEdges_ = StepEdgesValid_ = false;
    StepEdges_.clear();
    SetBuild(false);
    RefinementFailed_ = true;
    ControlBox();
    throw;
  }
  FinishBuild();
}

void TMavaSubdivisionSurface::FinishBuild(bool PositionsOnly) {
  bool first = true;
  for (auto& layer : Layers) {
    if (layer->Items.Count() == 0) continue;
    if (PositionsOnly)
      LayerBoxFromKeptTopology(*layer);
    else
      layer->CalculateExtents();
    if (first) {
      Min = layer->Min;
      Max = layer->Max;
      first = false;
    } else {
      MinMax(layer->Min, Min, Max);
      MinMax(layer->Max, Min, Max);
    }
  }
  for (TMavaSubdivisionControlCurve* c : ControlCurves) c->Rebuild();
}

// ---------------------------------------------------------------- subdividing the control net

void TMavaSubdivisionSurface::SubdivideControlNet() {
  if (MessageDlg(Translate("Do you want to subdivide the control net?"), mtWarning, mbYesNo) != mrYes) return;
  const bool quadSubdivision = QuadSubdivision;
  QuadSubdivision = true;
  if (SubdivisionLevel != 1) SetSubdivisionLevel(1);
  SetBuild(false);
  Rebuild();
  if (!Build || CurrentSubdivisionLevel != 1) {
    QuadSubdivision = quadSubdivision;
    SetBuild(false);
    return;
  }

  // The new net, built beside the old one; a refined point finds its new
  // control point by its place in Points, kept in its step index.
  std::vector<TMavaSubdivisionControlPoint*> points;
  std::vector<TMavaSubdivisionControlEdge*> edges;
  std::vector<TMavaSubdivisionControlFace*> faces;
  std::vector<TMavaSubdivisionControlCurve*> curves;
  points.reserve(Points.Count());
  for (TMavasubdivisionPoint* p : Points) {
    auto* cp = new TMavaSubdivisionControlPoint(this);
    cp->Coordinate = p->Coordinate;
    cp->VertexType = p->VertexType;
    p->StepIndex_ = (std::int32_t)points.size();
    points.push_back(cp);
  }
  auto controlPoint = [&](const TMavasubdivisionPoint* p) -> TMavaSubdivisionControlPoint* {
    if (!p) return nullptr;
    const std::uint32_t i = (std::uint32_t)p->StepIndex_;
    return i < points.size() && Points.Items((std::int32_t)i) == p ? points[i] : nullptr;
  };
  auto addEdge = [&](TMavaSubdivisionEdge* e) {
    auto* ce = new TMavaSubdivisionControlEdge(this);
    ce->StartPoint = controlPoint(e->StartPoint);
    ce->EndPoint = controlPoint(e->EndPoint);
    ce->Crease = e->Crease;
    ce->ControlEdge = true;
    ce->StartPoint->AddEdge(ce);
    ce->EndPoint->AddEdge(ce);
    edges.push_back(ce);
  };
  for (TMavaSubdivisionEdge* e : Edges) addEdge(e);
  for (TMavaSubdivisionControlFace* cf : RefinedFaces())
    for (TMavaSubdivisionEdge* e : cf->ChildEdges) addEdge(e);
  // Faces of placed copies are subdivided with the net and stay placed copies.
  std::vector<TMavaSubdivisionControlFace*> placed;
  for (TMavaSubdivisionControlFace* cf : RefinedFaces()) {
    const bool isPlaced = cf->Placed;
    for (TMavaSubdivisionFace* child : cf->Children) {
      auto* f = new TMavaSubdivisionControlFace(this);
      f->Layer = cf->Layer;
      f->Placed = isPlaced;
      for (TMavasubdivisionPoint* p : child->Points) f->AddPoint(controlPoint(p));
      const std::int32_t n = f->Points.Count();
      for (std::int32_t i = 0; i < n; ++i)
        if (TMavaSubdivisionEdge* e = EdgeExists(f->Points[i == 0 ? n - 1 : i - 1], f->Points[i])) e->AddFace(f);
      (isPlaced ? placed : faces).push_back(f);
    }
  }
  for (TMavaSubdivisionControlCurve* c : ControlCurves) {
    auto* nc = new TMavaSubdivisionControlCurve(this);
    for (TMavasubdivisionPoint* p : c->RefinedPoints)
      if (TMavaSubdivisionControlPoint* cp = controlPoint(p)) nc->AddControlPoint(cp);
    for (int i = 1; i < nc->ControlPoints.Count(); ++i)
      if (TMavaSubdivisionEdge* e = EdgeExists(nc->ControlPoints.Items(i - 1), nc->ControlPoints.Items(i)))
        e->Curve = nc;
    curves.push_back(nc);
  }

  // Out with the old net (the layers stay), in with the new one.
  DropSelection();
  SetBuild(false);
  for (TMavaSubdivisionControlFace* f : RefinedFaces()) delete f;
  for (TMavaSubdivisionControlCurve* c : ControlCurves) delete c;
  for (TMavaSubdivisionControlEdge* e : ControlEdges) delete e;
  for (TMavaSubdivisionControlPoint* p : ControlPoints) delete p;
  ControlFaces.Clear();
  PlacedFaces.Clear();
  ControlCurves.Clear();
  ControlEdges.Clear();
  ControlPoints.Clear();
  for (auto& layer : Layers) layer->Items.Clear();

  ControlPoints.SetCapacity((int)points.size());
  for (TMavaSubdivisionControlPoint* p : points) ControlPoints.Add(p);
  ControlEdges.SetCapacity((int)edges.size());
  for (TMavaSubdivisionControlEdge* e : edges) ControlEdges.Add(e);
  ControlFaces.SetCapacity((int)faces.size());
  for (TMavaSubdivisionControlFace* f : faces) {
    ControlFaces.Add(f);
    if (f->Layer) f->Layer->Items.Add(f);
  }
  for (TMavaSubdivisionControlFace* f : placed) {
    PlacedFaces.Add(f);
    if (f->Layer) f->Layer->Items.Add(f);
  }
  for (TMavaSubdivisionControlCurve* c : curves) {
    c->ResetRefinement();
    ControlCurves.Add(c);
  }

  QuadSubdivision = quadSubdivision;
  SetBuild(false);
  FireChangeLayerData(this);
}
