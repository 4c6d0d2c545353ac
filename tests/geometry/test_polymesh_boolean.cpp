// BSP tree and Boolean operations of polygon meshes, checked by the volumes
// of the results against elementary geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/MavaBSPTree.h"
#include "geometry/MavaPolyMesh.h"

namespace {

using Mesh = std::unique_ptr<TMavaPolyMesh>;

T3DCoordinate P(double X, double Y, double Z) { return {X, Y, Z}; }

Mesh Box(const T3DCoordinate& Lo, const T3DCoordinate& Hi) {
  Mesh m = TMavaPolyMesh::Create();
  m->CreateBox(Lo, Hi);
  return m;
}

// A box of half sizes (A, B, C) about Centre, turned by Angle degrees about z.
Mesh TurnedBox(const T3DCoordinate& Centre, double A, double B, double C, double Angle) {
  const double s = std::sin(Angle * M_PI / 180), c = std::cos(Angle * M_PI / 180);
  auto at = [&](double x, double y, double z) {
    return P(Centre.X + x * c - y * s, Centre.Y + x * s + y * c, Centre.Z + z);
  };
  Mesh m = TMavaPolyMesh::Create();
  const T3DCoordinate k[8] = {at(-A, -B, -C), at(A, -B, -C), at(A, B, -C), at(-A, B, -C),
                              at(-A, -B, C),  at(A, -B, C),  at(A, B, C),  at(-A, B, C)};
  const int sides[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  for (const auto& q : sides) {
    TMavaCoordinateArray face = {k[q[0]], k[q[1]], k[q[2]], k[q[3]]};
    m->AddFace(face, 4);
  }
  return m;
}

struct TSnapshot {
  int Points, Edges, Faces;
  std::vector<T3DCoordinate> Coordinates;
};

TSnapshot Snapshot(const TMavaPolyMesh& M) {
  TSnapshot s{M.NumberOfPoints(), M.NumberOfEdges(), M.NumberOfFaces(), {}};
  for (const TMavaPolyMeshPoint* p : M.Points) s.Coordinates.push_back(p->Coordinate);
  return s;
}

void ExpectUnchanged(const TMavaPolyMesh& M, const TSnapshot& S) {
  EXPECT_EQ(M.NumberOfPoints(), S.Points);
  EXPECT_EQ(M.NumberOfEdges(), S.Edges);
  EXPECT_EQ(M.NumberOfFaces(), S.Faces);
  for (int i = 0; i < S.Points; ++i) EXPECT_EQ(Distance3D(M.GetPoint(i)->Coordinate, S.Coordinates[i]), 0.0);
}

// The result owns its elements: nothing refers to another mesh.
void ExpectOwnElements(const TMavaPolyMesh& R, const TMavaPolyMesh& A, const TMavaPolyMesh& B) {
  for (const TMavaPolyMeshPoint* p : R.Points) {
    EXPECT_EQ(p->Owner, &R);
    EXPECT_LT(A.Points.IndexOf(p), 0);
    EXPECT_LT(B.Points.IndexOf(p), 0);
  }
  for (const TMavaPolyMeshFace* f : R.Faces)
    for (const TMavaPolyMeshPoint* p : f->Points) EXPECT_GE(R.Points.IndexOf(p), 0);
}

}  // namespace

// --- BSP tree -------------------------------------------------------------------

TEST(BSPTree, InsertionFollowsTheSides) {
  auto tree = [] { return std::make_unique<TMavaBSPRootNode>(T3DPlane{0, 0, 1, 0}); };
  const T3DCoordinate up{0, 0, 1}, down{0, 0, -1};
  auto root = tree();
  root->AddPolygon({P(0, 0, 1), P(1, 0, 1), P(0, 1, 1)}, 3, up);
  ASSERT_NE(root->Front, nullptr);
  EXPECT_EQ(root->Back, nullptr);
  EXPECT_EQ(root->Front->Plane.D, -1.0);
  EXPECT_EQ(root->Front->Plane.C, 1.0);

  root = tree();
  root->AddPolygon({P(0, 0, -1), P(1, 0, -1), P(0, 1, -1)}, 3, up);
  EXPECT_EQ(root->Front, nullptr);
  ASSERT_NE(root->Back, nullptr);
  EXPECT_EQ(root->Back->Plane.D, 1.0);

  // In the root's plane: the same facing adds nothing, the opposite facing a
  // back node with the root's own plane.
  root = tree();
  root->AddPolygon({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)}, 3, up);
  EXPECT_EQ(root->Front, nullptr);
  EXPECT_EQ(root->Back, nullptr);
  root->AddPolygon({P(0, 0, 0), P(0, 1, 0), P(1, 0, 0)}, 3, down);
  ASSERT_NE(root->Back, nullptr);
  EXPECT_EQ(root->Back->Plane.C, 1.0);
  EXPECT_EQ(root->Back->Plane.D, 0.0);

  // A square in x = 0 spanning the root plane: split into two parts.
  root = tree();
  const T3DCoordinate east{1, 0, 0};
  root->AddPolygon({P(0, 0, -1), P(0, 1, -1), P(0, 1, 1), P(0, 0, 1)}, 4, east);
  ASSERT_NE(root->Front, nullptr);
  ASSERT_NE(root->Back, nullptr);
  EXPECT_EQ(root->Front->Plane.A, 1.0);
  EXPECT_EQ(root->Back->Plane.A, 1.0);
  TMavaCoordinateArray back, front;
  const TMavaCoordinateArray square = {P(0, 0, -1), P(0, 1, -1), P(0, 1, 1), P(0, 0, 1)};
  SplitPolygonByPlane(square.data(), 4, T3DPlane{0, 0, 1, 0}, back, front);
  EXPECT_EQ(back.size(), 4u);
  EXPECT_EQ(front.size(), 4u);

  // Within 1e-5 on both sides counts as on the plane.
  const TMavaCoordinateArray thin = {P(0, 0, 0.000009), P(1, 0, -0.000009), P(0, 1, 0)};
  EXPECT_EQ(ClassifyPolygonToPlane(thin.data(), 3, T3DPlane{0, 0, 1, 0}), ScOnPlane);
}

TEST(BSPTree, DeepTreesAreReleasedWithoutRecursion) {
  auto root = std::make_unique<TMavaBSPRootNode>(T3DPlane{0, 0, 1, 0});
  TMavaBSPNode* node = root.get();
  for (int i = 0; i < 200000; ++i) {
    node->Front = std::make_unique<TMavaBSPNode>(T3DPlane{0, 0, 1, -double(i)});
    node = node->Front.get();
  }
  root.reset();  // would overflow the stack if released recursively
  SUCCEED();
}

// --- Boolean operations ------------------------------------------------------------

TEST(PolyMeshBoolean, DisjointAndEmptyBodies) {
  Mesh a = Box(P(0, 0, 0), P(1, 1, 1));
  Mesh b = Box(P(3, 0, 0), P(4, 1, 1));
  Mesh u = a->BooleanOperation(*b, 0, false);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->NumberOfFaces(), 12);
  EXPECT_TRUE(u->IsClosed());
  EXPECT_NEAR(u->Volume, 2.0, 1e-12);
  Mesh d = a->BooleanOperation(*b, 1, false);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->NumberOfFaces(), 6);
  EXPECT_NEAR(d->VolumeAndArea().Volume, 1.0, 1e-12);
  EXPECT_EQ(a->BooleanOperation(*b, 2, false), nullptr);

  Mesh empty = TMavaPolyMesh::Create();
  Mesh copy = empty->BooleanOperation(*a, 0, false);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->NumberOfFaces(), 6);
  for (std::uint8_t op : {1, 2}) {
    Mesh none = empty->BooleanOperation(*a, op, false);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->NumberOfFaces(), 0);
  }
  // With nothing on the other side the union and the difference are this body.
  for (std::uint8_t op : {0, 1}) {
    Mesh same = a->BooleanOperation(*empty, op, false);
    ASSERT_NE(same, nullptr);
    EXPECT_NEAR(same->VolumeAndArea().Volume, 1.0, 1e-12);
  }
  EXPECT_EQ(a->BooleanOperation(*empty, 2, false), nullptr);
}

// Overlapping cubes [0,1]^3 and [0.5,1.5]^3: union 2 - 1/8, difference 7/8,
// intersection 1/8; every result closed, its normals outward, its points its own.
TEST(PolyMeshBoolean, OverlappingCubes) {
  Mesh a = Box(P(0, 0, 0), P(1, 1, 1));
  Mesh b = Box(P(0.5, 0.5, 0.5), P(1.5, 1.5, 1.5));
  a->Rebuild();
  b->Rebuild();
  const TSnapshot sa = Snapshot(*a), sb = Snapshot(*b);
  const double expected[3] = {1.875, 0.875, 0.125};
  for (std::uint8_t op = 0; op < 3; ++op) {
    for (bool merge : {false, true}) {
      Mesh r = a->BooleanOperation(*b, op, merge);
      ASSERT_NE(r, nullptr);
      // The faces as they come out already bound the body outward.
      EXPECT_NEAR(r->VolumeAndArea().Volume, expected[op], 1e-12) << int(op) << merge;
      EXPECT_TRUE(r->IsClosed()) << int(op) << merge;
      EXPECT_NEAR(r->Volume, expected[op], 1e-12);
      ExpectOwnElements(*r, *a, *b);
      if (merge && op == 2) {
        EXPECT_EQ(r->NumberOfFaces(), 6);  // the small cube, one face per side
      }
    }
  }
  ExpectUnchanged(*a, sa);
  ExpectUnchanged(*b, sb);
}

// A body minus one wholly inside it is a body with a void: 27 - 1. Its two
// shells are closed, and the inner one must face into the void after the
// rebuild, or the void would count as material (27 + 1).
TEST(PolyMeshBoolean, DifferenceWithAVoid) {
  Mesh a = Box(P(0, 0, 0), P(3, 3, 3));
  Mesh b = Box(P(1, 1, 1), P(2, 2, 2));
  Mesh d = a->BooleanOperation(*b, 1, false);
  ASSERT_NE(d, nullptr);
  EXPECT_NEAR(d->VolumeAndArea().Volume, 26.0, 1e-12);
  ASSERT_TRUE(d->IsClosed());
  EXPECT_NEAR(d->Volume, 26.0, 1e-12);
  EXPECT_NEAR(d->VolumeBelowPlane(T3DPlane{0, 0, 1, -1.5}, nullptr).Volume, 13.0, 1e-12);
  EXPECT_NEAR(d->VolumeBelowPlane(T3DPlane{0, 0, 1, -2.5}, nullptr).Volume, 21.5, 1e-12);
  // Taking away a second body from around the void fills nothing in.
  Mesh c = Box(P(-1, 1.25, 1.25), P(4, 1.75, 1.75));
  Mesh e = d->BooleanOperation(*c, 1, false);
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(e->IsClosed());
  EXPECT_NEAR(e->Volume, 26.0 - 2 * 0.25, 1e-12);
}

// Unit cubes that only touch, along a whole face, part of a face, an edge or
// a corner: the union is both (volume 2), the difference the first cube
// (volume 1), and the intersection nothing (no volume-0 "closed" shell of
// the shared faces). The union loses the shared area twice. Each result
// bounds its volume outward.
TEST(PolyMeshBoolean, TouchingBodies) {
  const struct {
    const char* contact;
    T3DCoordinate lo;
    double touching;  // area the two share
  } cases[] = {
      {"face", P(1, 0, 0), 1.0},        {"face, other side", P(-1, 0, 0), 1.0},
      {"part of a face", P(1, 0.5, 0.25), 0.375}, {"face on top", P(0, 0, 1), 1.0},
      {"edge", P(1, 1, 0), 0.0},        {"part of an edge", P(1, 1, 0.5), 0.0},
      {"corner", P(1, 1, 1), 0.0},      {"corner below", P(-1, -1, -1), 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contact);
    Mesh a = Box(P(0, 0, 0), P(1, 1, 1));
    Mesh b = Box(c.lo, P(c.lo.X + 1, c.lo.Y + 1, c.lo.Z + 1));
    for (bool merge : {false, true}) {
      SCOPED_TRACE(merge ? "merged" : "not merged");
      Mesh u = a->BooleanOperation(*b, 0, merge);
      ASSERT_NE(u, nullptr);
      EXPECT_NEAR(u->VolumeAndArea().Volume, 2.0, 1e-12);
      EXPECT_NEAR(u->VolumeAndArea().Area, 12.0 - 2.0 * c.touching, 1e-12);
      // (Along an edge or at a corner the two shells only meet in a line or a point.)
      if (c.touching > 0.0) {
        EXPECT_TRUE(u->IsClosed());
      }
      Mesh d = a->BooleanOperation(*b, 1, merge);
      ASSERT_NE(d, nullptr);
      EXPECT_NEAR(d->VolumeAndArea().Volume, 1.0, 1e-12);
      EXPECT_NEAR(d->VolumeAndArea().Area, 6.0, 1e-12);
      EXPECT_TRUE(d->IsClosed());
      Mesh rd = b->BooleanOperation(*a, 1, merge);
      ASSERT_NE(rd, nullptr);
      EXPECT_NEAR(rd->VolumeAndArea().Volume, 1.0, 1e-12);
      EXPECT_TRUE(rd->IsClosed());
      Mesh i = a->BooleanOperation(*b, 2, merge);
      EXPECT_EQ(i.get(), nullptr) << (i ? i->NumberOfFaces() : 0) << " faces";
      Mesh ri = b->BooleanOperation(*a, 2, merge);
      EXPECT_EQ(ri.get(), nullptr) << (ri ? ri->NumberOfFaces() : 0) << " faces";
    }
  }
}

// A cube against a large box turned by 45 degrees about z whose side is the
// plane x + y = sqrt(2): the part of the cube beyond it is the prism over the
// triangle of legs 2 - sqrt(2).
TEST(PolyMeshBoolean, ObliqueCut) {
  Mesh a = Box(P(0, 0, 0), P(1, 1, 1));
  Mesh b = TurnedBox(P(0, 0, 0.5), 1.0, 1.0, 1.5, 45.0);
  const double corner = (2.0 - std::sqrt(2.0)) * (2.0 - std::sqrt(2.0)) / 2.0;
  const double inside = 1.0 - corner;
  const double expected[3] = {2 * 2 * 3 + 1.0 - inside, corner, inside};
  for (std::uint8_t op = 0; op < 3; ++op) {
    Mesh r = a->BooleanOperation(*b, op, true);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->IsClosed()) << int(op);
    EXPECT_NEAR(r->Volume, expected[op], 1e-9) << int(op);
    EXPECT_NEAR(r->VolumeAndArea().Volume, expected[op], 1e-9) << int(op);
  }
  // The other way round: the big box minus the cube.
  Mesh r = b->BooleanOperation(*a, 1, false);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->IsClosed());
  EXPECT_NEAR(r->Volume, 12.0 - inside, 1e-9);
}

// Two boxes turned against each other and not aligned with any axis.
TEST(PolyMeshBoolean, TurnedBoxesKeepTheVolumeBalance) {
  Mesh a = TurnedBox(P(0, 0, 0), 1.0, 0.7, 0.5, 17.0);
  Mesh b = TurnedBox(P(0.6, 0.3, 0.2), 0.8, 0.9, 0.6, -31.0);
  a->Rebuild();
  b->Rebuild();
  Mesh u = a->BooleanOperation(*b, 0, false);
  Mesh d1 = a->BooleanOperation(*b, 1, false);
  Mesh d2 = b->BooleanOperation(*a, 1, false);
  Mesh i = a->BooleanOperation(*b, 2, false);
  for (TMavaPolyMesh* r : {u.get(), d1.get(), d2.get(), i.get()}) {
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->IsClosed());
  }
  // Inclusion and exclusion: A = (A - B) + (A n B), B likewise, A u B = A + B - A n B.
  EXPECT_NEAR(d1->Volume + i->Volume, a->Volume, 1e-9);
  EXPECT_NEAR(d2->Volume + i->Volume, b->Volume, 1e-9);
  EXPECT_NEAR(u->Volume, a->Volume + b->Volume - i->Volume, 1e-9);
  EXPECT_GT(i->Volume, 0.1);
  // The intersection's volume below a plane agrees with cutting both first.
  const T3DPlane plane{0.2, -0.1, 1.0, -0.1};
  Mesh ca = a->PartBelowPlane(plane);
  Mesh ci = ca->BooleanOperation(*b, 2, false);
  ASSERT_NE(ci, nullptr);
  EXPECT_TRUE(ci->IsClosed());
  EXPECT_NEAR(ci->Volume, i->VolumeBelowPlane(plane, nullptr).Volume, 1e-9);
}

TEST(PolyMeshBoolean, MergeCoplanarFaces) {
  // Two triangles making a convex quad merge; two making a dart stay apart
  // and their common edge loses its crease.
  auto pair = [](const T3DCoordinate& D) {
    Mesh m = TMavaPolyMesh::Create();
    TMavaCoordinateArray t1 = {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0)};
    TMavaCoordinateArray t2 = {P(0, 0, 0), P(1, 1, 0), D};
    m->AddFace(t1, 3);
    m->AddFace(t2, 3);
    // Give both ends of the common edge a third edge.
    TMavaPolyMeshPoint* o = m->GetPoint(0);
    TMavaPolyMeshPoint* c = m->GetPoint(2);
    TMavaPolyMeshPoint* far = m->AppendNewPoint(P(-1, -1, 0));
    TMavaPolyMeshPoint* far2 = m->AppendNewPoint(P(2, 2, 0));
    m->AddEdge(o, far);
    m->AddEdge(c, far2);
    for (TMavaPolyMeshEdge* e : m->Edges) e->Crease = true;
    return m;
  };
  Mesh convex = pair(P(0, 1, 0));
  TMavaPolyMesh::MergeCoplanarFaces(*convex);
  ASSERT_EQ(convex->NumberOfFaces(), 1);
  EXPECT_EQ(convex->GetFace(0)->NumberOfPoints(), 4);
  EXPECT_NEAR(convex->VolumeAndArea().Area, 1.0, 1e-12);

  Mesh reflex = pair(P(1.2, 1.5, 0));  // the merged corner at (1,1) would turn inward
  TMavaPolyMeshEdge* keep = reflex->FindEdge(reflex->GetPoint(0), reflex->GetPoint(2));
  ASSERT_NE(keep, nullptr);
  TMavaPolyMesh::MergeCoplanarFaces(*reflex);
  EXPECT_EQ(reflex->NumberOfFaces(), 2);
  EXPECT_FALSE(keep->Crease);
}
