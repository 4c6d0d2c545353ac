// How a compartment turns its defining geometry into the closed mesh whose
// volume and centre are the compartment's: a box from its corners, placing
// the body on its side of the centre plane (mirrored, or completed across it
// for a centre-line compartment), closing the loops a cut leaves open, and
// storing the results of a closed body.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "geometry/MavaPolyMesh.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaTanklist.h"

namespace {

constexpr double OnPlane = 1e-5;

bool SamePoint(const T3DCoordinate& P, const T3DCoordinate& Q) {
  return std::fabs(P.X - Q.X) <= 1e-9 && std::fabs(P.Y - Q.Y) <= 1e-9 && std::fabs(P.Z - Q.Z) <= 1e-9;
}

double Dot(const T3DCoordinate& P, const T3DCoordinate& Q) { return P.X * Q.X + P.Y * Q.Y + P.Z * Q.Z; }

// The distance of P from the line through A and B (the distance to A when
// they coincide).
double DistanceToLine(const T3DCoordinate& P, const T3DCoordinate& A, const T3DCoordinate& B) {
  const T3DCoordinate ab = SubtractPoints(B, A);
  const double l = VectorLength(ab);
  if (l == 0.0) return VectorLength(SubtractPoints(P, A));
  return VectorLength(CrossProduct(SubtractPoints(P, A), ab)) / l;
}

}  // namespace

void TMavaTankCompartment::BuildFromCorners(const TMavaCoordinateArray& Corners) {
  TMavaCoordinateArray c;
  if (Corners.size() == 2) {
    const T3DCoordinate& a = Corners[0];
    const T3DCoordinate& b = Corners[1];
    c = {{a.X, a.Y, a.Z}, {b.X, a.Y, a.Z}, {b.X, b.Y, a.Z}, {a.X, b.Y, a.Z},
         {a.X, a.Y, b.Z}, {b.X, a.Y, b.Z}, {b.X, b.Y, b.Z}, {a.X, b.Y, b.Z}};
  } else if (Corners.size() == 8) {
    c = Corners;
  } else {
    return;
  }
  Mesh->Clear();
  // Corners that coincide are one point, so that a degenerate hexahedron (a
  // wedge, a pyramid) still comes out as one closed body.
  TMavaPolyMeshPoint* points[8];
  for (int i = 0; i < 8; ++i) {
    points[i] = nullptr;
    for (int j = 0; j < i && !points[i]; ++j)
      if (SamePoint(c[i], c[j])) points[i] = points[j];
    if (!points[i]) points[i] = Mesh->AppendNewPoint(c[i]);
  }
  static constexpr int Faces[6][4] = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}, {0, 3, 2, 1}};
  for (int f = 0; f < 6; ++f) {
    TMavaPolyMeshPoint* face[4];
    int n = 0;
    bool onCentre = true;
    for (const int k : Faces[f]) {
      TMavaPolyMeshPoint* p = points[k];
      onCentre = onCentre && std::fabs(p->Coordinate.Y) <= OnPlane;
      if (std::find(face, face + n, p) == face + n) face[n++] = p;
    }
    if (n <= 2) continue;
    // A centre-line box is completed across y = 0 by ApplySide, which needs
    // the face lying there left out.
    if (Side == MavaTanks::SideCentre && (f == 0 || f == 2) && onCentre) continue;
    Mesh->AddFaceChecked(face, n, false);
  }
  for (TMavaPolyMeshEdge* e : Mesh->Edges) e->Crease = true;
  Mesh->SetBuild(false);
}

void TMavaTankCompartment::ApplySide(const T3DPlane& Plane) {
  if (Mesh->NumberOfPoints() == 0) return;
  const T3DCoordinate lo = Mesh->GetMin(), hi = Mesh->GetMax();
  if (Side == MavaTanks::SideStarboard && DistanceToPlane(lo, Plane) >= -OnPlane) {
    Mesh->MirrorInPlane(Plane);
  } else if (Side == MavaTanks::SidePort && DistanceToPlane(hi, Plane) <= OnPlane) {
    Mesh->MirrorInPlane(Plane);
  } else if (Side == MavaTanks::SideCentre &&
             (DistanceToPlane(lo, Plane) >= -OnPlane || DistanceToPlane(hi, Plane) <= OnPlane)) {
    CompleteByMirror(Plane);
  }
  if (!Mesh->IsClosed()) CloseOpenBoundaries();
}

void TMavaTankCompartment::CompleteByMirror(const T3DPlane& Plane) {
  TMavaPolyMesh& m = *Mesh;
  const int pointCount = m.NumberOfPoints(), faceCount = m.NumberOfFaces(), edgeCount = m.NumberOfEdges();
  std::vector<TMavaPolyMeshPoint*> image(static_cast<std::size_t>(pointCount));
  std::vector<bool> marked(static_cast<std::size_t>(pointCount), false);
  for (TMavaPolyMeshPoint* p : MarkedPoints)
    if (const int i = p->GetIndex(); i >= 0) marked[static_cast<std::size_t>(i)] = true;
  for (int i = 0; i < pointCount; ++i) {
    TMavaPolyMeshPoint* p = m.GetPoint(i);
    bool boundary = false;
    for (TMavaPolyMeshEdge* e : p->Edges) boundary = boundary || e->NumberOfFaces() == 1;
    if (boundary && std::fabs(DistanceToPlane(p->Coordinate, Plane)) <= OnPlane) {
      // Its own mirror, put exactly onto the plane so that both halves meet.
      p->Coordinate = ProjectPointOnPlane(p->Coordinate, Plane);
      image[static_cast<std::size_t>(i)] = p;
    } else {
      TMavaPolyMeshPoint* q = m.AppendNewPoint(MirrorPointInPlane(p->Coordinate, Plane));
      image[static_cast<std::size_t>(i)] = q;
      if (marked[static_cast<std::size_t>(i)]) MarkedPoints.Add(q);
    }
  }
  std::unordered_map<const TMavaPolyMeshPoint*, int> index;
  for (int i = 0; i < pointCount; ++i) index.emplace(m.GetPoint(i), i);
  const auto mirrorOf = [&](const TMavaPolyMeshPoint* P) { return image[static_cast<std::size_t>(index.at(P))]; };
  std::vector<TMavaPolyMeshPoint*> corners;
  for (int f = 0; f < faceCount; ++f) {
    TMavaPolyMeshFace* face = m.GetFace(f);
    const int n = face->NumberOfPoints();
    corners.clear();
    // First point, then the others backwards: the mirror image faces outward too.
    corners.push_back(mirrorOf(face->GetPoint(0)));
    for (int k = n - 1; k >= 1; --k) corners.push_back(mirrorOf(face->GetPoint(k)));
    if (TMavaPolyMeshFace* g = m.AddFaceChecked(corners.data(), n, false)) g->Flag = face->Flag;
  }
  for (int i = 0; i < edgeCount; ++i) {
    TMavaPolyMeshEdge* e = m.GetEdge(i);
    TMavaPolyMeshPoint* a = e->StartPoint;
    TMavaPolyMeshPoint* b = e->EndPoint;
    TMavaPolyMeshPoint* ma = mirrorOf(a);
    TMavaPolyMeshPoint* mb = mirrorOf(b);
    if (ma == a && mb == b) {
      // An edge on the plane stays a crease only where the halves meet at
      // about a right angle (the rim of a deck, not the middle of a floor).
      if (e->Crease) {
        bool sharp = false;
        if (e->NumberOfFaces() == 2) {
          const T3DCoordinate n1 = e->GetFace(0)->CalculateNormal(), n2 = e->GetFace(1)->CalculateNormal();
          sharp = VectorLength(n1) > 0.1 && VectorLength(n2) > 0.1 && std::fabs(Dot(n1, n2)) < 0.1;
        }
        e->Crease = sharp;
      }
    } else if (TMavaPolyMeshEdge* mirrored = m.FindEdge(ma, mb)) {
      mirrored->Crease = e->Crease;
    }
  }
  m.InvalidatePointIndex();
  m.SetBuild(false);
}

void TMavaTankCompartment::CloseOpenBoundaries() {
  TMavaPolyMesh& m = *Mesh;
  TFasterList<TMavaPolyMeshEdge> open;
  for (TMavaPolyMeshEdge* e : m.Edges)
    if (e->NumberOfFaces() == 1) open.Add(e);
  if (open.Count() == 0) return;
  std::vector<TFasterList<TMavaPolyMeshPoint>> chains;
  m.EdgesToChains(open, chains);
  const T3DPlane centre = CentrePlane();
  for (TFasterList<TMavaPolyMeshPoint>& chain : chains) {
    if (chain.Count() <= 2) continue;
    if (chain.Items(chain.Count() - 1) == chain.Items(0)) chain.Delete(chain.Count() - 1);
    const int n = chain.Count();
    if (n <= 2) continue;
    if (Side == MavaTanks::SideCentre) {
      bool all = true;
      for (int i = 0; i < n && all; ++i)
        all = std::fabs(DistanceToPlane(chain.Items(i)->Coordinate, centre)) <= OnPlane;
      if (all) continue;  // ApplySide completes the body across it
    }
    // The smallest distance of a loop point from the line of an edge that
    // does not touch it.
    double smallest = 1e300;
    for (int e = 0; e < n; ++e) {
      const T3DCoordinate& a = chain.Items(e)->Coordinate;
      const T3DCoordinate& b = chain.Items((e + 1) % n)->Coordinate;
      for (int i = 0; i < n; ++i)
        if (i != e && i != (e + 1) % n) smallest = std::min(smallest, DistanceToLine(chain.Items(i)->Coordinate, a, b));
    }
    if (n == 3 && smallest < 0.001) {
      TMavaPolyMeshPoint* corners[3] = {chain.Items(0), chain.Items(1), chain.Items(2)};
      m.AddFaceChecked(corners, 3, false);
      continue;
    }
    // Planar loops only: the plane of the first three consecutive points that
    // give one, and every point of the loop on it.
    T3DPlane plane{};
    for (int i = 0; i + 2 < n && !PlaneIsValid(plane); ++i)
      plane = PlanePoints(chain.Items(i)->Coordinate, chain.Items(i + 1)->Coordinate, chain.Items(i + 2)->Coordinate);
    if (!PlaneIsValid(plane)) continue;
    bool planar = true;
    for (int i = 0; i < n && planar; ++i) planar = std::fabs(DistanceToPlane(chain.Items(i)->Coordinate, plane)) <= 1e-4;
    if (!planar) continue;
    m.FillPointLoop(chain, true, true, PlaneTypeOfNormal(plane));
  }
  m.SetBuild(false);
}

T3DPlane TMavaTankCompartment::CentrePlane() {
  TTavren* M = Model();
  return M && M->ProjectSettings ? M->ProjectSettings->CenterPlane() : T3DPlane{0.0, 1.0, 0.0, 0.0};
}

void TMavaTankCompartment::FinishGeometry() {
  if (!Mesh->IsClosed()) {
    CloseOpenBoundaries();
    Mesh->Rebuild();
  }
  const bool closed = Mesh->NumberOfFaces() > 2 && Mesh->IsClosed();
  NotClosed = !closed;
  Volume = 0.0;
  CenterOfGravity = {};
  if (closed) {
    HasHullFaces = std::any_of(Mesh->Faces.begin(), Mesh->Faces.end(),
                               [](const TMavaPolyMeshFace* f) { return f->HasFlag(); });
    Volume = Mesh->Volume;
    CenterOfGravity = Mesh->CentreOfVolume;
  }
  // An open body keeps its box too: its open edges are drawn.
  if (Mesh->NumberOfPoints() > 0) {
    Min = Mesh->GetMin();
    Max = Mesh->GetMax();
  }
  MarkBuilt();
}
