/*
 * Turns lists of coordinates into mesh points and joins those points into faces for the solids of
 * cranes and A-frames. CreateMeshPoints comes first, and the functions that add faces then work on
 * the points it returned, whose order decides which way a face looks. Points and faces go into the
 * mesh of the gear passed in, and points that have to move later are also listed on it by
 * AddMovingPoints.
 */
#include "loading/MavaCraneMesh.h"

#include "geometry/MavaPolyMesh.h"
#include "loading/MavaCrane.h"

namespace {

void AddFace(TMavaPolyMesh& Mesh, std::initializer_list<TMavaPolyMeshPoint*> Corners) {
  const TMavaCraneMeshPoints p(Corners);
  Mesh.AddFaceChecked(p.data(), static_cast<int>(p.size()), false);
}

}  // namespace

void AppendCoordinate(double X, double Y, double Z, TMavaCoordinateArray& Coordinates) {
  Coordinates.push_back({X, Y, Z});
}

void AddMovingPoints(TMavaLoadCraneBase& Crane, const TMavaCraneMeshPoints& Points) {
  Crane.MovingPoints.SetCapacity(Crane.MovingPoints.Count() + static_cast<int>(Points.size()));
  for (TMavaPolyMeshPoint* p : Points) Crane.MovingPoints.Add(p);
}

void CreateMeshPoints(TMavaLoadCraneBase& Crane, const TMavaCoordinateArray& Coordinates, TMavaCraneMeshPoints& Points) {
  Points.clear();
  Points.reserve(Coordinates.size());
  for (const T3DCoordinate& c : Coordinates) {
    auto* p = new TMavaPolyMeshPoint(Crane.Mesh.get());
    p->Coordinate = c;
    Crane.Mesh->AddPoint(p);
    Points.push_back(p);
  }
}

// Point i of one ring is joined to point i of the other, so both must start on the same side;
// unequal rings add nothing, without notice. Faces point outwards when the rings run
// counter-clockwise seen from RingB's end.
void AddQuadStrip(TMavaLoadCraneBase& Crane, const TMavaCraneMeshPoints& RingA, const TMavaCraneMeshPoints& RingB) {
  const std::size_t n = RingA.size();
  if (n != RingB.size() || n < 2) return;
  TMavaPolyMesh& m = *Crane.Mesh;
  for (std::size_t i = 1; i < n; ++i) AddFace(m, {RingA[i - 1], RingA[i], RingB[i], RingB[i - 1]});
  AddFace(m, {RingA[n - 1], RingA[0], RingB[0], RingB[n - 1]});
}

void AddSquareToRing(TMavaLoadCraneBase& Crane, const TMavaCraneMeshPoints& Square, const TMavaCraneMeshPoints& Ring) {
  if (Square.size() != 4 || Ring.size() < 36) return;
  TMavaPolyMesh& m = *Crane.Mesh;
  const auto& S = Square;
  const auto& R = Ring;
  // The four triangles on the square's sides keep a sharp outline.
  // Wound as the fans below (and as a loft from the square up to the ring),
  // so that the joint's faces all point the same way.
  const TMavaPolyMeshPoint* corners[4][3] = {{S[1], R[18], S[0]}, {S[2], R[27], S[1]}, {S[3], R[0], S[2]},
                                             {S[0], R[9], S[3]}};
  for (const auto& t : corners) {
    // Edges that were there before the triangle keep their crease setting; only those it brings in
    // are made sharp.
    bool existed[3];
    for (int e = 0; e < 3; ++e) existed[e] = m.FindEdge(t[e], t[(e + 1) % 3]) != nullptr;
    AddFace(m, {const_cast<TMavaPolyMeshPoint*>(t[0]), const_cast<TMavaPolyMeshPoint*>(t[1]),
                const_cast<TMavaPolyMeshPoint*>(t[2])});
    for (int e = 0; e < 3; ++e)
      if (!existed[e])
        if (TMavaPolyMeshEdge* edge = m.FindEdge(t[e], t[(e + 1) % 3])) edge->SetCrease(true);
  }
  auto ring = [&](int i) { return R[static_cast<std::size_t>(i % 36)]; };
  for (int j = 0; j <= 8; ++j) {
    // Each corner fans over a quarter of the ring: S[3] takes points 0 to 9. Four fans of nine and
    // the four side triangles make 40 faces.
    AddFace(m, {ring(j), S[3], ring(j + 1)});
    AddFace(m, {ring(j + 9), S[0], ring(j + 10)});
    AddFace(m, {ring(j + 18), S[1], ring(j + 19)});
    AddFace(m, {ring(j + 27), S[2], ring(j + 28)});
  }
}

void AddPolygon(TMavaLoadCraneBase& Crane, const TMavaCraneMeshPoints& Points) {
  if (Points.size() < 3) return;
  Crane.Mesh->AddFaceChecked(Points.data(), static_cast<int>(Points.size()), false);
}
