// Layers of the hull surface: named, coloured groups of control faces.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "foundation/MavaPlaneSections.h"
#include "surface/MavaSubdivisionSurface.h"

// Keeps groups of control faces and works out their bounding boxes, area, weight and centre,
// copies them to a new place, and deletes them along with their geometry. A face's Layer pointer
// and its layer's Items are updated together when it is added. Boxes go from faces to layers to
// the surface, while area is summed over the refined child faces. Copying and deleting also edit
// the surface's own point, edge and face lists, so these must stay in step with Items.
std::unique_ptr<TMavaSubdivisionLayer> TMavaSubdivisionLayer::Create(TMavaSubdivisionSurface* AOwner) {
  return Make<TMavaSubdivisionLayer>(AOwner);
}

TMavaLayerOwnerList* TMavaSubdivisionLayer::GetOwnerList() const { return Owner ? &Owner->LayerList_ : nullptr; }

void TMavaSubdivisionLayer::Changed() {
  // Visibility, symmetry and use in hydrostatics colour and hide the net.
  if (Owner) Owner->NetLookChanged();
  if (Owner) Owner->FireChangeLayerData(this);
}

// The base class stores the name first, so whoever is told about the active layer reads the new
// one.
void TMavaSubdivisionLayer::SetName(const std::string& Value) {
  TMavaLayerBase::SetName(Value);
  if (Owner && Owner->ActiveLayer == this) Owner->FireChangeActiveLayer(this);
}

void TMavaSubdivisionLayer::Clear() {
  TMavaLayerWithItems<TMavaSubdivisionControlFace>::Clear();
  if (Owner) FColor = Owner->LayerColor;
}

// A face belongs to one layer, so it leaves its old layer's Items before joining this one. Passing
// CheckExisting as false skips the search through Items, and the caller must then know the face is
// not listed yet, or it is listed twice.
void TMavaSubdivisionLayer::AddControlFace(TMavaSubdivisionControlFace* Face, bool CheckExisting) {
  if (Face->Layer && Face->Layer != this) Face->Layer->DeleteControlFace(Face);
  if (!CheckExisting || Items.IndexOf(Face) < 0) Items.Add(Face);
  Face->Layer = this;
  if (Owner) Owner->NetLookChanged();
}

// Face->Layer keeps its value here; AddControlFace overwrites it once the face has moved.
void TMavaSubdivisionLayer::DeleteControlFace(TMavaSubdivisionControlFace* Face) {
  Items.Remove(Face);
  if (Owner) Owner->NetLookChanged();
}

// Widens the caller's box and never resets it, so one box can be passed through several layers. A
// hidden or empty layer leaves it as it was.
void TMavaSubdivisionLayer::Extents(T3DCoordinate& BoxMin, T3DCoordinate& BoxMax) {
  if (!FVisible || Items.Count() == 0) return;
  MinMax(Min, BoxMin, BoxMax);
  MinMax(Max, BoxMin, BoxMax);
  if (FSymmetric && Owner && Owner->ShowBothSides) {
    // Mirroring negates Y and so swaps its limits: a box from Y 1 to 4 becomes -4 to -1, which is
    // why -Max.Y goes with the minimum corner.
    MinMax(T3DCoordinate{Min.X, -Max.Y, Min.Z}, BoxMin, BoxMax);
    MinMax(T3DCoordinate{Max.X, -Min.Y, Max.Z}, BoxMin, BoxMax);
  }
}

void TMavaSubdivisionLayer::CalculateExtents() {
  for (TMavaSubdivisionControlFace* f : Items) f->CalculateExtents();
  ExtentsOfFaces();
}

void TMavaSubdivisionLayer::ExtentsOfFaces() {
  // An empty layer ends up with a zero box. The first flag makes the box start from a real face,
  // so the origin is not drawn into it.
  Min = Max = T3DCoordinate{};
  bool first = true;
  // (Each face's box asked for a few faces ahead: the faces lie apart in memory.)
  const std::int32_t n = Items.Count();
  std::int32_t k = 0;
  for (TMavaSubdivisionControlFace* f : Items) {
    // The bound keeps the index inside Items for the last eight faces. The prefetch is only a hint
    // and does not affect the result.
    if (k + 8 < n) __builtin_prefetch(&Items.Items(k + 8)->Min);
    ++k;
    if (first) {
      Min = f->Min;
      Max = f->Max;
      first = false;
    } else {
      MinMax(f->Min, Min, Max);
      MinMax(f->Max, Min, Max);
    }
  }
}

// Recalculates this layer's box only and then joins it with the stored boxes of the others, which
// must therefore be up to date. If all layers are empty, the surface keeps its previous box.
void TMavaSubdivisionLayer::CalculateSurfaceExtents() {
  CalculateExtents();
  if (!Owner) return;
  bool first = true;
  for (auto& layer : Owner->Layers) {
    // An empty layer's box is zero and would stretch the surface's box to the origin.
    if (layer->Items.Count() == 0) continue;
    if (first) {
      Owner->Min = Owner->Max = layer->Min;
      first = false;
    }
    MinMax(layer->Min, Owner->Min, Owner->Max);
    MinMax(layer->Max, Owner->Min, Owner->Max);
  }
}

// ---------------------------------------------------------------- area, weight and centre

namespace {

// Adds one triangle: its area (from the three projected areas, each a
// trapezoid sum over the sides) and its area-weighted centroid.
void Accumulate(const T3DCoordinate& A, const T3DCoordinate& B, const T3DCoordinate& C, TMavaLayerProperties& P) {
  // For A (0,0,0), B (2,0,0), C (0,3,0) the yz and zx sums are 0 and xy is -3, giving area 3. The
  // sign shows the winding and is lost in the squares, so either corner order gives the same area.
  const double yz = 0.5 * ((B.Y - A.Y) * (B.Z + A.Z) + (C.Y - B.Y) * (C.Z + B.Z) + (A.Y - C.Y) * (A.Z + C.Z));
  const double zx = 0.5 * ((B.Z - A.Z) * (B.X + A.X) + (C.Z - B.Z) * (C.X + B.X) + (A.Z - C.Z) * (A.X + C.X));
  const double xy = 0.5 * ((B.X - A.X) * (B.Y + A.Y) + (C.X - B.X) * (C.Y + B.Y) + (A.X - C.X) * (A.Y + C.Y));
  const double area = std::sqrt(yz * yz + zx * zx + xy * xy);
  P.Area += area;
  // P.X, P.Y and P.Z hold area times centroid until CalculateProperties divides by the total area.
  // The triangle above adds 3 * 2 / 3 = 2 to X.
  P.X += area * (A.X + B.X + C.X) / 3.0;
  P.Y += area * (A.Y + B.Y + C.Y) / 3.0;
  P.Z += area * (A.Z + B.Z + C.Z) / 3.0;
}

void AccumulateClipped(const T3DCoordinate& A, const T3DCoordinate& B, const T3DCoordinate& C, const T3DPlanes& Planes,
                       TMavaCoordinateArray& Polygon, TMavaLayerProperties& P) {
  if (Planes.empty()) {
    Accumulate(A, B, C, P);
    return;
  }
  ClipTriangleByPlanes(A, B, C, Planes, Polygon);
  // Splits the clipped polygon into a fan from its first corner: five corners give three
  // triangles, and fewer than three add nothing.
  for (std::size_t k = 2; k < Polygon.size(); ++k) Accumulate(Polygon[0], Polygon[k - 1], Polygon[k], P);
}

T3DCoordinate Mirrored(const T3DCoordinate& P) { return T3DCoordinate{P.X, -P.Y, P.Z}; }

}  // namespace

// The sums start from a fresh Properties, and polygon is one scratch buffer reused for every
// clipped triangle. Visibility is not considered, and a control face without children adds
// nothing.
void TMavaSubdivisionLayer::CalculateProperties(TMavaLayerProperties& Properties, const T3DPlanes& Planes) {
  Properties = TMavaLayerProperties{};
  TMavaCoordinateArray polygon;
  for (TMavaSubdivisionControlFace* face : Items)
    for (TMavaSubdivisionFace* child : face->Children) {
      const TRefSpan<TMavasubdivisionPoint> pts = child->Points();
      const std::int32_t n = pts.Count();
      for (std::int32_t k = 2; k < n; ++k) {
        const T3DCoordinate& a = pts[0]->Coordinate;
        const T3DCoordinate& b = pts[k - 1]->Coordinate;
        const T3DCoordinate& c = pts[k]->Coordinate;
        AccumulateClipped(a, b, c, Planes, polygon, Properties);
        // The mirror image is clipped separately, so a plane that is not symmetric about Y = 0
        // cuts the two sides differently. Swapping b and c restores the winding that mirroring
        // reverses.
        if (FSymmetric) AccumulateClipped(Mirrored(a), Mirrored(c), Mirrored(b), Planes, polygon, Properties);
      }
    }
  // With no area left, for instance when the planes cut everything away, the division is skipped
  // and centre and weight keep their initial values.
  if (Properties.Area != 0.0) {
    Properties.X /= Properties.Area;
    Properties.Y /= Properties.Area;
    Properties.Z /= Properties.Area;
    Properties.Weight = Properties.Area * Thickness * Density;
  }
}

// ---------------------------------------------------------------- placed copies

void TMavaSubdivisionLayer::CopyTransformed(TMavaSubdivisionLayer& Target, const T3DCoordinate& Centre,
                                            const T3DCoordinate& Translation, const T3DCoordinate& Angles) {
  TMavaSubdivisionSurface* surface = Owner;
  constexpr double kDegree = 0.017453292519943295;
  const double s1 = std::sin(Angles.X * kDegree), c1 = std::cos(Angles.X * kDegree);
  const double s2 = std::sin(Angles.Y * kDegree), c2 = std::cos(Angles.Y * kDegree);
  const double s3 = std::sin(Angles.Z * kDegree), c3 = std::cos(Angles.Z * kDegree);
  auto place = [&](const T3DCoordinate& P) {
    return AddPoints(RotatePointAboutCentre(P, Centre, s1, c1, s2, c2, s3, c3), Translation);
  };
  // Source element -> its copy, each copied once. Looked up only, never iterated.
  std::unordered_map<const void*, TMavasubdivisionPoint*> points;
  // Because both maps last for the whole call, neighbouring faces share their copied points and
  // edges and the copy stays connected. Separate calls share nothing.
  std::unordered_map<const void*, TMavaSubdivisionEdge*> edges;

  Target.Items.SetCapacity(Target.Items.Count() + Items.Count());
  for (TMavaSubdivisionControlFace* face : Items) {
    auto* copy = new TMavaSubdivisionControlFace(surface);
    copy->PointList.Reserve(face->Points().Count(), nullptr);
    copy->Children.reserve(face->Children.size());
    copy->Layer = &Target;
    copy->Placed = true;
    Target.Items.Add(copy);
    surface->PlacedFaces.Add(copy);

    const std::int32_t n = face->Points().Count();
    for (std::int32_t i = 0; i < n; ++i) {
      // A source point seen for the first time gets a null entry, which marks it as not yet
      // copied. The reference writes the new point straight into the map.
      TMavasubdivisionPoint*& p = points[face->Points()[i]];
      if (!p) {
        auto* cp = new TMavaSubdivisionControlPoint(surface);
        cp->Coordinate = place(face->Points()[i]->Coordinate);
        cp->VertexType = face->Points()[i]->VertexType;
        surface->ControlPoints.Add(cp);
        p = cp;
      }
      copy->AddPoint(p);
    }
    for (std::int32_t i = 0; i < n; ++i) {
      // Each corner is paired with the one before it, the first with the last: four corners give
      // 3-0, 0-1, 1-2 and 2-3.
      TMavasubdivisionPoint* a = face->Points()[i == 0 ? n - 1 : i - 1];
      TMavasubdivisionPoint* b = face->Points()[i];
      TMavaSubdivisionEdge* source = surface->EdgeExists(a, b);
      if (!source) continue;
      TMavaSubdivisionEdge*& e = edges[source];
      if (!e) {
        auto* ce = new TMavaSubdivisionControlEdge(surface);
        // Both ends are already in the map, since the loop above copied all corners of this face.
        // Doing edges first would store null ends.
        ce->StartPoint = points[source->StartPoint];
        ce->EndPoint = points[source->EndPoint];
        ce->Crease = source->Crease;
        ce->ControlEdge = true;
        WithOwnLists(ce->StartPoint)->AddEdge(ce);
        WithOwnLists(ce->EndPoint)->AddEdge(ce);
        surface->ControlEdges.Add(ce);
        e = ce;
      }
      // Runs for an edge that was already copied too, so an edge between two faces lists both.
      WithOwnLists(e)->AddFace(copy);
    }

    for (TMavaSubdivisionFace* child : face->Children) {
      TMavaSubdivisionListedFace* nc = surface->NewRefinedFace();
      copy->Children.push_back(nc);
      const std::int32_t m = child->Points().Count();
      for (std::int32_t i = 0; i < m; ++i) {
        TMavasubdivisionPoint* sp = child->Points()[i];
        TMavasubdivisionPoint*& p = points[sp];
        if (!p) {
          p = surface->NewRefinedPoint();
          p->Coordinate = place(sp->Coordinate);
          p->VertexType = sp->VertexType;
          surface->Points.Add(p);
          // The search needs the source's ChildPoints sorted by Serial. A point not found there is
          // still copied, just not listed in the new face's ChildPoints.
          if (std::binary_search(face->ChildPoints.begin(), face->ChildPoints.end(), sp,
                                 [](const TMavasubdivisionPoint* x, const TMavasubdivisionPoint* y) {
                                   return x->Serial < y->Serial;
                                 }))
            copy->ChildPoints.push_back(p);
        }
        nc->AddPoint(p);
      }
      for (std::int32_t i = 0; i < m; ++i) {
        TMavaSubdivisionEdge* source = surface->EdgeExists(child->Points()[i == 0 ? m - 1 : i - 1], child->Points()[i]);
        if (!source) continue;
        TMavaSubdivisionEdge*& e = edges[source];
        if (!e) {
          e = surface->NewRefinedEdge();
          e->StartPoint = points[source->StartPoint];
          e->EndPoint = points[source->EndPoint];
          e->Crease = source->Crease;
          e->ControlEdge = source->ControlEdge;
          WithOwnLists(e->StartPoint)->AddEdge(e);
          WithOwnLists(e->EndPoint)->AddEdge(e);
          surface->Edges.Add(e);
          if (e->ControlEdge) copy->BoundaryEdges.push_back(e);
        }
        WithOwnLists(e)->AddFace(nc);
      }
    }
  }
}

// Needs an Owner, and a layer whose points and edges are not used by faces elsewhere, since they
// are removed without checking for other users.
void TMavaSubdivisionLayer::DeleteGeometry() {
  TMavaSubdivisionSurface* surface = Owner;
  std::unordered_set<const void*> controlPoints, controlEdges, refinedPoints, refinedEdges;
  std::vector<TMavaSubdivisionControlPoint*> deadPoints;
  std::vector<TMavaSubdivisionControlEdge*> deadEdges;
  auto collect = [&](const TMavaSubdivisionFace* f, bool control) {
    const std::int32_t n = f->Points().Count();
    for (std::int32_t i = 0; i < n; ++i) {
      TMavasubdivisionPoint* p = f->Points()[i];
      if (control) {
        // insert reports true only the first time, so a point shared by several faces is queued,
        // and later deleted, once.
        if (controlPoints.insert(p).second) deadPoints.push_back(static_cast<TMavaSubdivisionControlPoint*>(p));
      } else {
        refinedPoints.insert(p);
      }
      if (TMavaSubdivisionEdge* e = surface->EdgeExists(f->Points()[i == 0 ? n - 1 : i - 1], p)) {
        if (control) {
          if (controlEdges.insert(e).second) deadEdges.push_back(static_cast<TMavaSubdivisionControlEdge*>(e));
        } else {
          refinedEdges.insert(e);
        }
      }
    }
  };
  // Everything is collected before anything is deleted, because finding edges needs the faces and
  // their points intact.
  for (TMavaSubdivisionControlFace* face : Items) {
    collect(face, true);
    for (TMavaSubdivisionFace* child : face->Children) collect(child, false);
  }
  std::vector<TMavaSubdivisionControlFace*> faces(Items.begin(), Items.end());
  Items.Clear();
  for (TMavaSubdivisionControlFace* face : faces) {
    // The selection must let go of the face before it is freed, or it would hold a dangling
    // pointer.
    if (face->GetSelected()) surface->SelectedControlFaces.Remove(face);
    (face->Placed ? surface->PlacedFaces : surface->ControlFaces).Remove(face);
    face->Layer = nullptr;
    delete face;
  }

  // What is left of each list, in reference order.
  auto keep = [](auto& list, const std::unordered_set<const void*>& dead) {
    list.Sort();
    int kept = 0;
    // Survivors are moved forward in place; kept never passes i, so no unread entry is
    // overwritten. With b dead, a b c d becomes a c d and kept is 3.
    for (int i = 0; i < list.Count(); ++i)
      if (!dead.count(list.Items(i))) list.SetItem(kept++, list.Items(i));
    list.SetCapacity(kept);
  };
  keep(surface->Points, refinedPoints);
  keep(surface->Edges, refinedEdges);
  keep(surface->ControlPoints, controlPoints);
  keep(surface->ControlEdges, controlEdges);
  for (TMavaSubdivisionControlEdge* e : deadEdges) {
    if (e->GetSelected()) surface->SelectedControlEdges.Remove(e);
    delete e;
  }
  for (TMavaSubdivisionControlPoint* p : deadPoints) {
    if (p->GetSelected()) surface->SelectedControlPoints.Remove(p);
    delete p;
  }
  // Refined points and edges live in the level's storage, which goes with the level.
}

// ---------------------------------------------------------------- names

namespace {

// Changes only the letters a to z, whatever the locale; other bytes, accented letters included,
// stay as they are.
std::string UpperAscii(std::string S) {
  for (char& c : S)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return S;
}

}  // namespace

// Compares names as text without regard to case, so "Layer 10" comes before "Layer 2". Names equal
// but for case may change places. Layer indices shift, and listeners are told once, after the last
// swap.
bool TMavaSubdivisionSurface::SortLayersByName() {
  bool moved = false;
  const int n = NumberOfLayers();
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      if (UpperAscii(Layers[j]->GetName()) < UpperAscii(Layers[i]->GetName())) {
        std::swap(Layers[i], Layers[j]);
        moved = true;
      }
  if (moved) FireChangeLayerData(this);
  return moved;
}

// Blanks and control characters around Name are ignored, as is case, so " Deck " clashes with
// "deck". Stored names are compared untrimmed. Layer itself is left out, so it can keep its own
// name; null checks against all layers.
bool TMavaSubdivisionSurface::IsLayerNameUnique(const std::string& Name, const TMavaSubdivisionLayer* Layer) const {
  std::size_t b = 0, e = Name.size();
  while (b < e && static_cast<unsigned char>(Name[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(Name[e - 1]) <= ' ') --e;
  const std::string wanted = UpperAscii(Name.substr(b, e - b));
  for (const auto& layer : Layers)
    if (layer.get() != Layer && UpperAscii(layer->GetName()) == wanted) return false;
  return true;
}
