// Polygon mesh: adjacency, point merging, deletion cascades, splitting and
// collapsing, rebuild and orientation, cutting, chains and plane sections.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geometry/MavaPolyMesh.h"
#include "geometry/MavaPolyline.h"
#include "support/RecordingDialogs.h"

namespace {

using Mesh = std::unique_ptr<TMavaPolyMesh>;

T3DCoordinate P(double X, double Y, double Z) { return {X, Y, Z}; }

TMavaPolyMeshFace* Face(TMavaPolyMesh& M, std::initializer_list<T3DCoordinate> C) {
  TMavaCoordinateArray a(C);
  return M.AddFace(a, static_cast<int>(a.size()));
}

Mesh UnitCube() {
  Mesh m = TMavaPolyMesh::Create();
  m->CreateBox(P(0, 0, 0), P(1, 1, 1));
  return m;
}

// A closed box with every side split into N x N quads (built from coordinates).
Mesh SubdividedBox(int N, const T3DCoordinate& Lo, const T3DCoordinate& Hi) {
  Mesh m = TMavaPolyMesh::Create();
  auto at = [&](int axis, double u, double v, double w) {
    T3DCoordinate c;
    double* q[3] = {&c.X, &c.Y, &c.Z};
    const double lo[3] = {Lo.X, Lo.Y, Lo.Z}, hi[3] = {Hi.X, Hi.Y, Hi.Z};
    const double f[3] = {u, v, w};
    for (int k = 0; k < 3; ++k) *q[(axis + k) % 3] = lo[(axis + k) % 3] + (hi[(axis + k) % 3] - lo[(axis + k) % 3]) * f[k];
    return c;
  };
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side)
      for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
          const double u0 = double(i) / N, u1 = double(i + 1) / N, v0 = double(j) / N, v1 = double(j + 1) / N;
          TMavaCoordinateArray q = {at(axis, side, u0, v0), at(axis, side, u1, v0), at(axis, side, u1, v1),
                                    at(axis, side, u0, v1)};
          m->AddFace(q, 4);
        }
  return m;
}

// The point the merging rule names, found by walking the lists as written.
TMavaPolyMeshPoint* MergeCandidate(const TMavaPolyMesh& M, const T3DCoordinate& C) {
  for (const TMavaPolyMeshEdge* e : M.Edges) {
    if (e->Faces.Count() > 1) continue;
    if (Distance3D(e->StartPoint->Coordinate, C) < 1e-4) return e->StartPoint;
    if (Distance3D(e->EndPoint->Coordinate, C) < 1e-4) return e->EndPoint;
  }
  for (TMavaPolyMeshPoint* p : M.Points)
    if (p->Edges.Count() == 0 && Distance3D(p->Coordinate, C) < 1e-4) return p;
  return nullptr;
}

// Every adjacency invariant of the mesh.
void ExpectConsistent(const TMavaPolyMesh& M) {
  for (const TMavaPolyMeshFace* f : M.Faces) {
    const int n = f->Points.Count();
    ASSERT_GE(n, 3);
    for (int i = 0; i < n; ++i) {
      const TMavaPolyMeshPoint* p = f->Points.Items(i);
      EXPECT_GE(M.Points.IndexOf(p), 0);
      EXPECT_GE(p->Faces.IndexOf(f), 0);
      const TMavaPolyMeshEdge* e = M.FindEdge(f->Points.Items((i + n - 1) % n), p);
      ASSERT_NE(e, nullptr);
      EXPECT_GE(e->Faces.IndexOf(f), 0);
    }
  }
  for (const TMavaPolyMeshEdge* e : M.Edges) {
    ASSERT_GE(M.Points.IndexOf(e->StartPoint), 0);
    ASSERT_GE(M.Points.IndexOf(e->EndPoint), 0);
    EXPECT_GE(e->StartPoint->Edges.IndexOf(e), 0);
    EXPECT_GE(e->EndPoint->Edges.IndexOf(e), 0);
    EXPECT_NE(e->StartPoint, e->EndPoint);
    for (const TMavaPolyMeshFace* f : e->Faces) EXPECT_GE(M.Faces.IndexOf(f), 0);
  }
  for (const TMavaPolyMeshPoint* p : M.Points) {
    EXPECT_EQ(p->Owner, &M);
    for (const TMavaPolyMeshEdge* e : p->Edges) EXPECT_GE(M.Edges.IndexOf(e), 0);
    for (const TMavaPolyMeshFace* f : p->Faces) EXPECT_GE(M.Faces.IndexOf(f), 0);
  }
}

// Shoelace area of a closed contour projected along its plane normal.
double ContourArea(TMavaPolyLine& L, const T3DCoordinate& Normal) {
  T3DCoordinate sum{};
  const int n = L.GetNumberOfPoints();
  for (int i = 0; i + 1 < n; ++i) {
    const T3DCoordinate a = L.GetPoint(i), b = L.GetPoint(i + 1);
    sum.X += a.Y * b.Z - a.Z * b.Y;
    sum.Y += a.Z * b.X - a.X * b.Z;
    sum.Z += a.X * b.Y - a.Y * b.X;
  }
  return std::fabs(DotProduct(sum, Normal)) / (2.0 * VectorLength(Normal));
}

}  // namespace

// --- Data model -------------------------------------------------------------

TEST(PolyMesh, AddFaceDropsNearDuplicatesAndMergesShared) {
  Mesh m = TMavaPolyMesh::Create();
  TMavaPolyMeshFace* f = Face(*m, {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 0, 0.00005)});
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->NumberOfPoints(), 3);
  EXPECT_EQ(m->NumberOfPoints(), 3);

  m->Rebuild();
  ASSERT_TRUE(m->GetBuild());
  EXPECT_EQ(Face(*m, {P(5, 5, 5), P(6, 5, 5)}), nullptr);
  EXPECT_FALSE(m->GetBuild());
  EXPECT_EQ(m->NumberOfFaces(), 1);

  // A second face over the edge (1,0,0)-(1,1,0) shares it.
  TMavaPolyMeshFace* g = Face(*m, {P(1, 0, 0), P(2, 0, 0), P(1, 1, 0.00009)});
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(m->NumberOfPoints(), 4);
  TMavaPolyMeshEdge* shared = m->FindEdge(f->GetPoint(1), f->GetPoint(2));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->NumberOfFaces(), 2);
  EXPECT_FALSE(shared->Crease);

  // A third face on that edge: AddFace and AddFaceFromPoints take it, the checked form refuses it.
  TMavaPolyMeshPoint* tri[3] = {shared->StartPoint, shared->EndPoint, m->GetPoint(0)};
  EXPECT_EQ(m->AddFaceChecked(tri, 3, true), nullptr);
  EXPECT_EQ(m->NumberOfFaces(), 2);
  TFasterList<TMavaPolyMeshPoint> list;
  for (auto* p : tri) list.Add(p);
  EXPECT_NE(m->AddFaceFromPoints(list), nullptr);
  EXPECT_NE(Face(*m, {P(1, 0, 0), P(1, 1, 0), P(1, 0.5, 1)}), nullptr);
  EXPECT_EQ(shared->NumberOfFaces(), 4);
  ExpectConsistent(*m);

  EXPECT_EQ(m->FindEdge(nullptr, m->GetPoint(0)), nullptr);
  EXPECT_EQ(NumberOfFaces(static_cast<TMavaPolyMeshEdge*>(nullptr)), 0);
  EXPECT_EQ(m->GetFace(99), nullptr);
}

TEST(PolyMesh, FaceWhoseCornersMergeTwiceIsRefusedAndLeavesNoTrace) {
  Mesh m = TMavaPolyMesh::Create();
  m->AppendNewPoint(P(0, 0, 0));
  // (0.00008, 0, 0) and (-0.00008, 0, 0) are 1.6e-4 apart, both within 1e-4 of the loose point.
  EXPECT_EQ(Face(*m, {P(0.00008, 0, 0), P(1, 0, 0), P(-0.00008, 0, 0), P(0, 1, 0)}), nullptr);
  EXPECT_EQ(m->NumberOfPoints(), 1);
  EXPECT_EQ(m->NumberOfEdges(), 0);
  EXPECT_EQ(m->NumberOfFaces(), 0);
  // The loose point still merges afterwards.
  TMavaPolyMeshFace* f = Face(*m, {P(0.00005, 0, 0), P(1, 0, 0), P(0, 1, 0)});
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetPoint(0), m->GetPoint(0));
  ExpectConsistent(*m);
}

TEST(PolyMesh, PointsInsideAClosedPartAreNotReused) {
  Mesh m = UnitCube();
  const int before = m->NumberOfPoints();
  TMavaPolyMeshPoint* p = m->FindOrAddPoint(P(0, 0, 0));
  EXPECT_EQ(m->NumberOfPoints(), before + 1);
  EXPECT_EQ(p->Edges.Count(), 0);
  // The new loose point is found again.
  EXPECT_EQ(m->FindOrAddPoint(P(0, 0, 0.00001)), p);
}

// The grid index must name the same point as the rule written as list walks,
// also after edges were reordered, elements deleted and points moved.
TEST(PolyMesh, PointIndexAgreesWithTheListRule) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> cell(0, 6);
  std::uniform_real_distribution<double> jitter(-0.00009, 0.00009);
  Mesh m = TMavaPolyMesh::Create();
  auto coordinate = [&] {
    return P(cell(rng) * 0.01 + jitter(rng), cell(rng) * 0.01 + jitter(rng), (cell(rng) % 2) * 0.01 + jitter(rng));
  };
  int checks = 0;
  for (int round = 0; round < 400; ++round) {
    const int action = round % 10;
    if (action == 3) {
      m->Rebuild();  // creases first: reorders the edge list
    } else if (action == 5 && m->NumberOfFaces() > 0) {
      m->GetFace(static_cast<int>(rng() % m->NumberOfFaces()))->Delete();
    } else if (action == 7 && m->NumberOfPoints() > 0) {
      m->GetPoint(static_cast<int>(rng() % m->NumberOfPoints()))->SetCoordinate(coordinate());
    } else if (action == 8 && m->NumberOfEdges() > 0) {
      m->GetEdge(static_cast<int>(rng() % m->NumberOfEdges()))->SwapEnds();
    } else {
      for (int k = 0; k < 3; ++k) {
        const T3DCoordinate c = coordinate();
        TMavaPolyMeshPoint* expected = MergeCandidate(*m, c);
        const int before = m->NumberOfPoints();
        TMavaPolyMeshPoint* got = m->FindOrAddPoint(c);
        if (expected)
          EXPECT_EQ(got, expected);
        else
          EXPECT_EQ(m->NumberOfPoints(), before + 1);
        ++checks;
      }
      TMavaCoordinateArray tri = {coordinate(), coordinate(), coordinate()};
      m->AddFace(tri, 3);
    }
  }
  EXPECT_GT(checks, 500);
  ExpectConsistent(*m);
}

TEST(PolyMesh, ReverseKeepsTheFirstPointAndTheNormalState) {
  Mesh m = TMavaPolyMesh::Create();
  TMavaPolyMeshFace* f = Face(*m, {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)});
  std::vector<TMavaPolyMeshPoint*> before(f->Points.begin(), f->Points.end());
  f->Reverse();
  EXPECT_EQ(f->GetPoint(0), before[0]);
  EXPECT_EQ(f->GetPoint(1), before[3]);
  EXPECT_EQ(f->GetPoint(2), before[2]);
  EXPECT_EQ(f->GetPoint(3), before[1]);
  EXPECT_GT(f->CachedNormal().X, 2.0);  // still not computed
  EXPECT_NEAR(f->Normal().Z, -1.0, 1e-12);
  f->Reverse();
  EXPECT_NEAR(f->CachedNormal().Z, 1.0, 1e-12);
}

TEST(PolyMesh, DeletingTheOnlyFaceRemovesItsEdgesAndPoints) {
  Mesh m = TMavaPolyMesh::Create();
  Face(*m, {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)})->Delete();
  EXPECT_EQ(m->NumberOfFaces(), 0);
  EXPECT_EQ(m->NumberOfEdges(), 0);
  EXPECT_EQ(m->NumberOfPoints(), 0);

  // Deleting a cube's corner removes its three edges and three faces; the
  // edges those faces leave without faces go too.
  Mesh c = UnitCube();
  c->GetPoint(0)->Delete();
  EXPECT_EQ(c->NumberOfFaces(), 3);
  EXPECT_EQ(c->NumberOfPoints(), 7);
  EXPECT_EQ(c->NumberOfEdges(), 9);
  ExpectConsistent(*c);
  // Deleting one cube edge takes its two faces; all other edges still have a face.
  Mesh d = UnitCube();
  d->GetEdge(0)->Delete();
  EXPECT_EQ(d->NumberOfFaces(), 4);
  EXPECT_EQ(d->NumberOfEdges(), 11);
  EXPECT_EQ(d->NumberOfPoints(), 8);
  ExpectConsistent(*d);
}

// What the build found about the mesh goes with the elements that go: a
// closed cube that loses its bottom is open, and the wetted area below
// half its height drops by the bottom's 1 (tables of an earlier call held 3).
TEST(PolyMesh, DeletingElementsDropsWhatTheBuildFound) {
  const T3DPlanes Half = {{0, 0, 1, -0.5}, {0, 0, 1, -0.25}};
  const auto Bottom = [](TMavaPolyMesh& M) {
    for (TMavaPolyMeshFace* f : M.Faces) {
      bool Low = true;
      for (const TMavaPolyMeshPoint* p : f->Points) Low = Low && p->Coordinate.Z == 0.0;
      if (Low) return f;
    }
    return static_cast<TMavaPolyMeshFace*>(nullptr);
  };
  Mesh m = UnitCube();
  ASSERT_TRUE(m->IsClosed());
  for (int Call = 0; Call < 2; ++Call) EXPECT_NEAR(m->VolumesBelowParallelPlanes(Half, nullptr)[0].Area, 3.0, 1e-12);
  ASSERT_NE(Bottom(*m), nullptr);
  Bottom(*m)->Delete();
  EXPECT_FALSE(m->IsClosed());
  EXPECT_NEAR(m->VolumesBelowParallelPlanes(Half, nullptr)[0].Area, 2.0, 1e-12);
  EXPECT_NEAR(m->VolumesBelowParallelPlanes(Half, nullptr)[1].Area, 1.0, 1e-12);
  // A point taken with its faces: the extents shrink to what is left.
  Mesh c = UnitCube();
  EXPECT_NEAR(c->GetMax().Z, 1.0, 1e-12);
  const auto Top = [](TMavaPolyMesh& M) {
    for (TMavaPolyMeshPoint* p : M.Points)
      if (p->Coordinate.Z == 1.0) return p;
    return static_cast<TMavaPolyMeshPoint*>(nullptr);
  };
  while (TMavaPolyMeshPoint* p = Top(*c)) p->Delete();
  EXPECT_EQ(c->NumberOfFaces(), 1);
  EXPECT_NEAR(c->GetMax().Z, 0.0, 1e-12);
}

TEST(PolyMesh, EdgeSplitInsertsThePointIntoBothFaces) {
  Mesh m = TMavaPolyMesh::Create();
  Face(*m, {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)});
  Face(*m, {P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)});
  TMavaPolyMeshEdge* e = m->FindEdge(m->GetPoint(1), m->GetPoint(2));
  ASSERT_NE(e, nullptr);
  e->Crease = true;
  TMavaPolyMeshPoint* n = e->Split(P(0.5, 0.5, 0));
  EXPECT_EQ(m->NumberOfPoints(), 5);
  EXPECT_EQ(m->NumberOfEdges(), 6);
  EXPECT_EQ(m->GetFace(0)->NumberOfPoints(), 4);
  EXPECT_EQ(m->GetFace(1)->NumberOfPoints(), 4);
  EXPECT_EQ(n->NumberOfFaces(), 2);
  EXPECT_EQ(n->NumberOfEdges(), 2);
  for (TMavaPolyMeshEdge* half : n->Edges) {
    EXPECT_TRUE(half->Crease);
    EXPECT_EQ(half->NumberOfFaces(), 2);
  }
  ExpectConsistent(*m);
}

TEST(PolyMesh, FaceSplitMakesTwoFacesAndTheEdge) {
  Mesh m = TMavaPolyMesh::Create();
  TMavaPolyMeshFace* f = Face(*m, {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)});
  f->Flag = 1;
  TMavaPolyMeshPoint* a = f->GetPoint(0);
  TMavaPolyMeshPoint* c = f->GetPoint(2);
  TMavaPolyMeshEdge* e = f->Split(a, c);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(m->NumberOfFaces(), 2);
  EXPECT_EQ(m->NumberOfEdges(), 5);
  for (TMavaPolyMeshFace* g : m->Faces) {
    EXPECT_EQ(g->NumberOfPoints(), 3);
    EXPECT_EQ(g->Flag, 1);
  }
  EXPECT_EQ(e->NumberOfFaces(), 2);
  ExpectConsistent(*m);
}

TEST(PolyMesh, CollapseMergesTwoTrianglesOrRefusesUnchanged) {
  // A fan of four triangles around the centre of a square; collapsing the
  // diagonal from the centre to a corner merges two of them into a quad.
  Mesh m = TMavaPolyMesh::Create();
  const T3DCoordinate c = P(0.5, 0.5, 0);
  const T3DCoordinate s[4] = {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)};
  for (int i = 0; i < 4; ++i) Face(*m, {c, s[i], s[(i + 1) % 4]});
  TMavaPolyMeshPoint* centre = m->GetPoint(0);
  TMavaPolyMeshPoint* corner = m->GetPoint(2);
  TMavaPolyMeshEdge* diagonal = m->FindEdge(centre, corner);
  ASSERT_NE(diagonal, nullptr);
  diagonal->Crease = true;
  m->Rebuild();
  ASSERT_TRUE(diagonal->Collapse());
  EXPECT_FALSE(m->GetBuild());
  EXPECT_EQ(m->NumberOfFaces(), 3);
  EXPECT_EQ(m->NumberOfEdges(), 7);
  EXPECT_EQ(m->FindEdge(centre, corner), nullptr);
  TMavaPolyMeshFace* quad = nullptr;
  for (TMavaPolyMeshFace* f : m->Faces)
    if (f->NumberOfPoints() == 4) quad = f;
  ASSERT_NE(quad, nullptr);
  EXPECT_NEAR(quad->CalculateNormal().Z, 1.0, 1e-12);
  EXPECT_EQ(corner->NumberOfFaces(), 1);
  ExpectConsistent(*m);

  // An end point with only two edges: the two faces of a double-sided triangle.
  Mesh d = TMavaPolyMesh::Create();
  TMavaPolyMeshFace* f = Face(*d, {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)});
  TMavaPolyMeshPoint* back[3] = {f->GetPoint(1), f->GetPoint(0), f->GetPoint(2)};
  d->AddFaceChecked(back, 3, false);
  EXPECT_FALSE(d->GetEdge(0)->Collapse());
  EXPECT_EQ(d->NumberOfFaces(), 2);
  EXPECT_EQ(d->NumberOfEdges(), 3);

  // Two faces that share two edges cannot merge into count(F) + count(G) - 2
  // points: refused before anything changes.
  Mesh t = TMavaPolyMesh::Create();
  const T3DCoordinate a = P(0, 0, 0), b = P(1, 0, 0), cc = P(1, 1, 0), dd = P(0, 1, 0), x = P(0.5, -1, 0);
  Face(*t, {a, b, cc, dd});
  Face(*t, {b, a, x, cc});
  // b sits inside the closed part now, so this face is given by points.
  TMavaPolyMeshPoint* third[3] = {t->GetPoint(1), t->AppendNewPoint(P(2, 0, 0)), t->GetPoint(2)};
  t->AddFaceChecked(third, 3, false);
  TMavaPolyMeshEdge* ab = t->FindEdge(t->GetPoint(0), t->GetPoint(1));
  ASSERT_NE(ab, nullptr);
  ASSERT_EQ(ab->NumberOfFaces(), 2);
  ASSERT_GE(ab->StartPoint->NumberOfEdges(), 3);
  ASSERT_GE(ab->EndPoint->NumberOfEdges(), 3);
  const int faces = t->NumberOfFaces(), edges = t->NumberOfEdges();
  std::vector<std::vector<TMavaPolyMeshPoint*>> rings;
  for (TMavaPolyMeshFace* g : t->Faces) rings.emplace_back(g->Points.begin(), g->Points.end());
  EXPECT_FALSE(ab->Collapse());
  EXPECT_EQ(t->NumberOfFaces(), faces);
  EXPECT_EQ(t->NumberOfEdges(), edges);
  for (int i = 0; i < faces; ++i)
    EXPECT_EQ(std::vector<TMavaPolyMeshPoint*>(t->GetFace(i)->Points.begin(), t->GetFace(i)->Points.end()), rings[i]);
  ExpectConsistent(*t);
}

TEST(PolyMesh, ClearResetsTheDisplayFields) {
  Mesh m = UnitCube();
  m->CreaseColor = 0x00FF00;
  m->Rebuild();
  EXPECT_GE(m->LastCreaseEdge, 0);
  m->Clear();
  EXPECT_EQ(m->LastCreaseEdge, -1);
  EXPECT_EQ(m->CreaseColor, 255);
  EXPECT_EQ(m->NumberOfPoints(), 0);
}

// --- Construction and checks -------------------------------------------------

TEST(PolyMesh, BoxIsClosedOutwardAndCreased) {
  Mesh m = TMavaPolyMesh::Create();
  m->CreateBox(P(1, 2, 3), P(3, 5, 7));
  EXPECT_EQ(m->NumberOfPoints(), 8);
  EXPECT_EQ(m->NumberOfEdges(), 12);
  EXPECT_EQ(m->NumberOfFaces(), 6);
  for (TMavaPolyMeshEdge* e : m->Edges) EXPECT_TRUE(e->Crease);
  // Every face normal points away from the centre before any rebuild.
  for (TMavaPolyMeshFace* f : m->Faces) {
    EXPECT_EQ(f->Flag, 1);
    EXPECT_GT(DotProduct(f->Normal(), SubtractPoints(f->GetCentre(), P(2, 3.5, 5))), 0.0);
  }
  EXPECT_TRUE(m->IsClosed());
  EXPECT_NEAR(m->Volume, 2.0 * 3.0 * 4.0, 1e-12);
  const T3DCoordinate c = m->GetCentreOfVolume();
  EXPECT_NEAR(c.X, 2.0, 1e-12);
  EXPECT_NEAR(c.Y, 3.5, 1e-12);
  EXPECT_NEAR(c.Z, 5.0, 1e-12);
  EXPECT_EQ(m->LastCreaseEdge, 11);
  ExpectConsistent(*m);
}

TEST(PolyMesh, RebuildTurnsInwardShellsOutward) {
  // A tetrahedron with every face given inward.
  Mesh m = TMavaPolyMesh::Create();
  const T3DCoordinate a = P(0, 0, 0), b = P(1, 0, 0), c = P(0, 1, 0), d = P(0, 0, 1);
  Face(*m, {a, b, c});  // +z, into the body
  Face(*m, {a, d, b});
  Face(*m, {a, c, d});
  Face(*m, {b, d, c});
  std::vector<T3DCoordinate> before;
  for (TMavaPolyMeshFace* f : m->Faces) before.push_back(f->CalculateNormal());
  m->Rebuild();
  ASSERT_TRUE(m->Closed);
  EXPECT_NEAR(m->Volume, 1.0 / 6.0, 1e-12);
  for (int i = 0; i < 4; ++i) EXPECT_LT(DotProduct(m->GetFace(i)->CalculateNormal(), before[i]), -0.99);
  EXPECT_NEAR(m->CentreOfVolume.X, 0.25, 1e-12);

  // A cube given inside out still has volume 1 after the rebuild; so does a
  // cube with a random mix of flipped faces.
  Mesh cube = UnitCube();
  for (TMavaPolyMeshFace* f : cube->Faces) f->Reverse();
  cube->Rebuild();
  EXPECT_NEAR(cube->Volume, 1.0, 1e-12);
  Mesh mixed = SubdividedBox(3, P(0, 0, 0), P(2, 1, 1));
  int k = 0;
  for (TMavaPolyMeshFace* f : mixed->Faces)
    if (++k % 3 == 0) f->Reverse();
  EXPECT_TRUE(mixed->IsClosed());
  EXPECT_NEAR(mixed->Volume, 2.0, 1e-12);
  EXPECT_NEAR(mixed->CentreOfVolume.X, 1.0, 1e-12);
}

// Shells inside shells: a shell inside an odd number of others bounds a void
// and takes its volume away, whichever way its faces were given. Nested
// boxes of sides 6, 4 and 2 (and a separate unit cube beside them) hold
// 216 - 64 + 8 + 1.
TEST(PolyMesh, RebuildTurnsCavitiesInward) {
  for (int flips = 0; flips < 16; ++flips) {
    SCOPED_TRACE(flips);
    Mesh m = TMavaPolyMesh::Create();
    const double half[3] = {3, 2, 1};
    for (int s = 0; s < 3; ++s) {
      Mesh box = SubdividedBox(s + 1, P(-half[s], -half[s], -half[s]), P(half[s], half[s], half[s]));
      for (TMavaPolyMeshFace* f : box->Faces) {
        std::vector<T3DCoordinate> ring;
        for (const TMavaPolyMeshPoint* p : f->Points) ring.push_back(p->Coordinate);
        if (flips & (1 << s)) std::reverse(ring.begin() + 1, ring.end());
        TMavaCoordinateArray a(ring.begin(), ring.end());
        ASSERT_NE(m->AddFace(a, static_cast<int>(a.size())), nullptr);
      }
    }
    Mesh beside = UnitCube();
    for (TMavaPolyMeshFace* f : beside->Faces) {
      TMavaCoordinateArray a;
      for (const TMavaPolyMeshPoint* p : f->Points) a.push_back(P(p->Coordinate.X + 10, p->Coordinate.Y, p->Coordinate.Z));
      if (flips & 8) std::reverse(a.begin() + 1, a.end());
      ASSERT_NE(m->AddFace(a, 4), nullptr);
    }
    ASSERT_TRUE(m->IsClosed());
    EXPECT_NEAR(m->Volume, 216.0 - 64.0 + 8.0 + 1.0, 1e-9);
    EXPECT_NEAR(m->VolumeAndArea().Volume, 161.0, 1e-9);
    // Below z = 0 half of each box is left.
    EXPECT_NEAR(m->VolumeBelowPlane(T3DPlane{0, 0, 1, 0}, nullptr).Volume, 80.0, 1e-9);
    EXPECT_NEAR(m->VolumeBelowPlane(T3DPlane{0, 0, 1, -0.5}, nullptr).Volume, 126.0 - 40.0 + 6.0 + 0.5, 1e-9);
  }
}

TEST(PolyMesh, RebuildLeavesNonManifoldMeshesAlone) {
  Mesh m = UnitCube();
  TMavaPolyMeshEdge* e = m->GetEdge(0);
  TMavaPolyMeshPoint* tri[3] = {e->StartPoint, e->EndPoint, m->AppendNewPoint(P(5, 5, 5))};
  m->AddFaceChecked(tri, 3, false);
  m->GetFace(0)->Reverse();
  std::vector<TMavaPolyMeshPoint*> ring(m->GetFace(0)->Points.begin(), m->GetFace(0)->Points.end());
  m->Rebuild();
  EXPECT_FALSE(m->Closed);
  EXPECT_EQ(m->Volume, 0.0);
  EXPECT_EQ(std::vector<TMavaPolyMeshPoint*>(m->GetFace(0)->Points.begin(), m->GetFace(0)->Points.end()), ring);
}

TEST(PolyMesh, CreaseEdgesByAngle) {
  // Three strips hinged along x: normals 40 degrees apart at one hinge, 20 at the other.
  Mesh m = TMavaPolyMesh::Create();
  auto dir = [](double deg) { return P(0, std::cos(deg * M_PI / 180), std::sin(deg * M_PI / 180)); };
  const T3DCoordinate h1 = P(0, 0, 0), h2 = P(1, 0, 0);
  const T3DCoordinate a = dir(180), b = dir(-40), c = dir(-60);
  Face(*m, {h1, h2, AddPoints(h2, a), AddPoints(h1, a)});
  Face(*m, {h2, h1, AddPoints(h1, b), AddPoints(h2, b)});
  const T3DCoordinate b1 = AddPoints(h1, b), b2 = AddPoints(h2, b);
  Face(*m, {b2, b1, AddPoints(b1, c), AddPoints(b2, c)});
  m->CreaseEdgesByAngle(30.0);
  TMavaPolyMeshEdge* hinge40 = m->FindEdge(m->GetPoint(0), m->GetPoint(1));
  TMavaPolyMeshEdge* hinge20 = nullptr;
  for (TMavaPolyMeshEdge* e : m->Edges)
    if (e->NumberOfFaces() == 2 && e != hinge40) hinge20 = e;
  ASSERT_NE(hinge40, nullptr);
  ASSERT_NE(hinge20, nullptr);
  EXPECT_TRUE(hinge40->Crease);
  EXPECT_FALSE(hinge20->Crease);
  for (TMavaPolyMeshEdge* e : m->Edges) {
    if (e->NumberOfFaces() < 2) {
      EXPECT_TRUE(e->Crease);
    }
  }
}

TEST(PolyMesh, AssignCopiesStructureAndState) {
  Mesh m = SubdividedBox(2, P(0, 0, 0), P(1, 2, 3));
  m->GetFace(3)->Flag = 2;
  m->CreaseEdgesByAngle(10);
  m->Rebuild();
  Mesh c = m->CreateCopy();
  EXPECT_EQ(c->NumberOfPoints(), m->NumberOfPoints());
  EXPECT_EQ(c->NumberOfEdges(), m->NumberOfEdges());
  EXPECT_EQ(c->NumberOfFaces(), m->NumberOfFaces());
  EXPECT_TRUE(c->GetBuild());
  EXPECT_TRUE(c->Closed);
  EXPECT_TRUE(c->HasHiddenFaces);
  EXPECT_EQ(c->LastCreaseEdge, m->LastCreaseEdge);
  EXPECT_NEAR(c->Volume, 6.0, 1e-12);
  for (int i = 0; i < m->NumberOfEdges(); ++i) EXPECT_EQ(c->GetEdge(i)->Crease, m->GetEdge(i)->Crease);
  for (int i = 0; i < m->NumberOfFaces(); ++i) {
    EXPECT_EQ(c->GetFace(i)->Flag, m->GetFace(i)->Flag);
    for (int j = 0; j < m->GetFace(i)->NumberOfPoints(); ++j) {
      const T3DCoordinate a = c->GetFace(i)->GetPoint(j)->Coordinate, b = m->GetFace(i)->GetPoint(j)->Coordinate;
      EXPECT_EQ(Distance3D(a, b), 0.0);
    }
  }
  ExpectConsistent(*c);
  c->SetBuild(false);
  EXPECT_TRUE(c->IsClosed());
  EXPECT_NEAR(c->Volume, 6.0, 1e-12);

  // An edge that refers to a point outside the point list cannot be copied.
  Mesh bad = TMavaPolyMesh::Create();
  auto* loose = new TMavaPolyMeshPoint(bad.get());
  TMavaPolyMeshPoint* listed = bad->AppendNewPoint(P(1, 0, 0));
  bad->AddEdge(listed, loose);
  Mesh target = TMavaPolyMesh::Create();
  EXPECT_THROW(target->Assign(*bad), std::runtime_error);
  bad->GetEdge(0)->Delete();  // takes the loose point with it
  EXPECT_EQ(bad->NumberOfPoints(), 0);
}

TEST(PolyMesh, MirrorYKeepsTheVolumePositive) {
  Mesh m = TMavaPolyMesh::Create();
  m->CreateBox(P(0, 1, 0), P(1, 3, 1));
  m->Rebuild();
  m->MirrorY();
  EXPECT_TRUE(m->GetBuild());
  EXPECT_NEAR(m->GetMin().Y, -3.0, 1e-12);
  EXPECT_NEAR(m->GetMax().Y, -1.0, 1e-12);
  EXPECT_NEAR(m->CentreOfVolume.Y, -2.0, 1e-12);
  for (TMavaPolyMeshFace* f : m->Faces)
    EXPECT_GT(DotProduct(f->CalculateNormal(), SubtractPoints(f->GetCentre(), P(0.5, -2, 0.5))), 0.0);

  m->MirrorInPlane(T3DPlane{1, 0, 0, -2});  // x = 2
  EXPECT_FALSE(m->GetBuild());
  EXPECT_NEAR(m->GetMin().X, 3.0, 1e-12);
  m->Rebuild();
  EXPECT_NEAR(m->Volume, 2.0, 1e-12);
  EXPECT_NEAR(m->CentreOfVolume.X, 3.5, 1e-12);
}

TEST(PolyMesh, EdgesToChainsOfAScrambledSquare) {
  Mesh m = TMavaPolyMesh::Create();
  TMavaPolyMeshPoint* p[4];
  for (int i = 0; i < 4; ++i) p[i] = m->AppendNewPoint(P(i == 1 || i == 2, i >= 2, 0));
  TMavaPolyMeshEdge* e[4] = {m->AddEdge(p[2], p[3]), m->AddEdge(p[1], p[0]), m->AddEdge(p[3], p[0]),
                             m->AddEdge(p[2], p[1])};
  TFasterList<TMavaPolyMeshEdge> edges;
  for (int i : {2, 0, 3, 1}) edges.Add(e[i]);
  std::vector<TFasterList<TMavaPolyMeshPoint>> chains;
  m->EdgesToChains(edges, chains);
  EXPECT_EQ(edges.Count(), 0);
  ASSERT_EQ(chains.size(), 1u);
  const TFasterList<TMavaPolyMeshPoint>& c = chains[0];
  ASSERT_EQ(c.Count(), 5);
  EXPECT_EQ(c.Items(0), c.Items(4));
  for (int i = 1; i < 5; ++i) EXPECT_NE(m->FindEdge(c.Items(i - 1), c.Items(i)), nullptr);

  // Two separate pieces and a single edge give three lists.
  TMavaPolyMeshPoint* q[5];
  for (int i = 0; i < 5; ++i) q[i] = m->AppendNewPoint(P(10 + i, 0, 0));
  edges.Add(m->AddEdge(q[1], q[0]));
  edges.Add(m->AddEdge(q[3], q[4]));
  edges.Add(m->AddEdge(q[1], q[2]));
  chains.clear();
  m->EdgesToChains(edges, chains);
  ASSERT_EQ(chains.size(), 2u);
  EXPECT_EQ(chains[0].Count(), 3);
  EXPECT_EQ(chains[1].Count(), 2);
}

TEST(PolyMesh, PartBelowPlaneWithoutCrossing) {
  Mesh m = UnitCube();
  m->Rebuild();
  EXPECT_EQ(m->PartBelowPlane(T3DPlane{0, 0, 1, 1}), nullptr);  // z = -1: all above
  Mesh whole = m->PartBelowPlane(T3DPlane{0, 0, 1, -2});
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->NumberOfFaces(), 6);
  EXPECT_NEAR(whole->Volume, 1.0, 1e-12);
  // Touching the plane within 1e-5 counts as below.
  Mesh touching = m->PartBelowPlane(T3DPlane{0, 0, 1, -1.000004});
  ASSERT_NE(touching, nullptr);
  EXPECT_EQ(touching->NumberOfFaces(), 6);
  m->SetBuild(false);
  Mesh copy = m->PartBelowPlane(T3DPlane{0, 0, 1, -0.999995});
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->NumberOfFaces(), 6);
}

// An L-shaped prism of height 1 over (0,0), (2,0), (2,1), (1,1), (1,2), (0,2): area 3, volume 3.
Mesh LPrism() {
  Mesh m = TMavaPolyMesh::Create();
  const double xy[6][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  TMavaCoordinateArray bottom, top;
  for (int i = 0; i < 6; ++i) {
    bottom.push_back(P(xy[5 - i][0], xy[5 - i][1], 0));
    top.push_back(P(xy[i][0], xy[i][1], 1));
  }
  m->AddFace(bottom, 6);
  m->AddFace(top, 6);
  for (int i = 0; i < 6; ++i) {
    const int j = (i + 1) % 6;
    Face(*m, {P(xy[i][0], xy[i][1], 0), P(xy[j][0], xy[j][1], 0), P(xy[j][0], xy[j][1], 1), P(xy[i][0], xy[i][1], 1)});
  }
  return m;
}

TEST(PolyMeshCut, CubeCutIsClosedWithACreasedCap) {
  Mesh cube = UnitCube();
  cube->Rebuild();
  Mesh below = cube->PartBelowPlane(T3DPlane{0, 0, 1, -0.5});
  ASSERT_NE(below, nullptr);
  ExpectConsistent(*below);
  int capFaces = 0, sideFaces = 0;
  for (TMavaPolyMeshFace* f : below->Faces) {
    bool allOnCut = true;
    for (TMavaPolyMeshPoint* p : f->Points) allOnCut = allOnCut && std::fabs(p->Coordinate.Z - 0.5) < 1e-12;
    (allOnCut ? capFaces : sideFaces)++;
  }
  EXPECT_EQ(sideFaces, 5);
  EXPECT_GE(capFaces, 1);
  // The edges around the cap are creases; a diagonal inside the cap is not.
  for (TMavaPolyMeshEdge* e : below->Edges) {
    if (std::fabs(e->StartPoint->Coordinate.Z - 0.5) > 1e-12 || std::fabs(e->EndPoint->Coordinate.Z - 0.5) > 1e-12)
      continue;
    bool side = false;
    for (TMavaPolyMeshFace* f : e->Faces)
      for (TMavaPolyMeshPoint* p : f->Points) side = side || p->Coordinate.Z < 0.4;
    EXPECT_EQ(e->Crease, side);
  }
  EXPECT_FALSE(below->GetBuild());
  EXPECT_TRUE(below->IsClosed());
  EXPECT_NEAR(below->Volume, 0.5, 1e-12);
  EXPECT_NEAR(below->CentreOfVolume.Z, 0.25, 1e-12);
  // The source is unchanged.
  EXPECT_EQ(cube->NumberOfFaces(), 6);
  EXPECT_NEAR(cube->Volume, 1.0, 1e-12);
}

// Volumes of cuts against closed forms: a corner of the cube below
// x + y + z = s (s^3/6 - 3 (s - 1)^3 / 6 for 1 <= s <= 2), the half below the
// hexagon x + y + z = 1.5, and a non-convex L-shaped cap.
TEST(PolyMeshCut, VolumesOfObliqueAndNonConvexCuts) {
  Mesh box = SubdividedBox(4, P(0, 0, 0), P(1, 1, 1));
  struct {
    T3DPlane Plane;
    double Volume;
  } cases[] = {
      {{1, 1, 1, -1.2}, 1.728 / 6 - 3 * 0.008 / 6},
      {{1, 1, 1, -1.5}, 0.5},
      {{1, 1, 1, -0.6}, 0.216 / 6},
      {{-1, 0, -1, 0.5}, 1.0 - 0.125},
      {{0, 0.3, 1, -0.7}, 0.55},
  };
  for (const auto& c : cases) {
    Mesh part = box->PartBelowPlane(c.Plane);
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(part->IsClosed()) << c.Plane.D;
    EXPECT_NEAR(part->Volume, c.Volume, 1e-12) << c.Plane.D;
    ExpectConsistent(*part);
  }
  // Plane by plane, as compartments are cut: the results stay closed.
  Mesh part = box->PartBelowPlane(T3DPlane{0, 0, 1, -0.8});
  part = part->PartBelowPlane(T3DPlane{1, 0, 0, -0.6});
  part = part->PartBelowPlane(T3DPlane{0, -1, 0, 0.25});
  ASSERT_NE(part, nullptr);
  EXPECT_TRUE(part->IsClosed());
  EXPECT_NEAR(part->Volume, 0.8 * 0.6 * 0.75, 1e-12);

  Mesh l = LPrism();
  EXPECT_TRUE(l->IsClosed());
  EXPECT_NEAR(l->Volume, 3.0, 1e-12);
  // Horizontal: an L-shaped cap. x + y = 2.5: the L faces are crossed twice
  // (two corners cut off, two caps). x + y = 2: through the inner corner,
  // which the plane only touches.
  struct {
    T3DPlane Plane;
    double Volume;
  } lcases[] = {{{0, 0, 1, -0.25}, 0.75}, {{1, 1, 0, -2.5}, 2.75}, {{1, 1, 0, -2}, 2.0}, {{-1, -1, 0, 2}, 1.0}};
  for (const auto& c : lcases) {
    Mesh lower = l->PartBelowPlane(c.Plane);
    ASSERT_NE(lower, nullptr);
    EXPECT_TRUE(lower->IsClosed()) << c.Plane.D;
    EXPECT_NEAR(lower->Volume, c.Volume, 1e-12) << c.Plane.D;
    ExpectConsistent(*lower);
  }
}

// A twisted quadrilateral (an imported face need not be flat) whose corners
// lie alternately above and below the plane: it is triangulated before the
// cut, and the edges that the triangulation leaves without a face are gone
// with their lone points. The cut must not split those edges, which would
// tie new edges to removed points.
TEST(PolyMeshCut, TwistedFaceLeavesNoEdgeToARemovedPoint) {
  Mesh m = TMavaPolyMesh::Create();
  ASSERT_NE(Face(*m, {P(1.5, 0, 0.5), P(0, 0.5, 0), P(0, 0.5, 0.5), P(1, 0.5, 0)}), nullptr);
  for (bool cap : {true, false}) {
    Mesh part = m->CutByPlane(T3DPlane{0, 0, 1, -0.25}, cap);
    ASSERT_NE(part, nullptr);
    ExpectConsistent(*part);
    for (const TMavaPolyMeshPoint* p : part->Points) EXPECT_LE(p->Coordinate.Z, 0.25 + 1e-9);
  }
}

// Two twisted faces that share two points but no edge: their cut leaves a
// point with three boundary edges in the plane, and the loop of the cap
// passes it twice. No cap triangle may list a point twice (an edge from the
// point to itself).
TEST(PolyMeshCut, CapOfALoopThroughAPointTwice) {
  Mesh m = TMavaPolyMesh::Create();
  ASSERT_NE(Face(*m, {P(0, 1, 0.5), P(0.5, 1, 0), P(1.5, 0, 0.5)}), nullptr);
  ASSERT_NE(Face(*m, {P(0, 1, 0.5), P(0.5, 1.5, 0), P(1, 1.5, 0.5), P(0.5, 1, 0), P(1, 1, 0.5)}), nullptr);
  Mesh part = m->CutByPlane(T3DPlane{0, 0, 1, -0.25}, true);
  ASSERT_NE(part, nullptr);
  ExpectConsistent(*part);
  for (const TMavaPolyMeshFace* f : part->Faces)
    for (int i = 0; i < f->NumberOfPoints(); ++i)
      for (int j = i + 1; j < f->NumberOfPoints(); ++j) EXPECT_NE(f->GetPoint(i), f->GetPoint(j));
}

TEST(PolyMeshCut, OpenMeshesAreCappedOnlyOnRequest) {
  Mesh cube = UnitCube();
  // Remove the top: an open box.
  for (TMavaPolyMeshFace* f : cube->Faces)
    if (f->GetCentre().Z > 0.99) {
      f->Delete();
      break;
    }
  cube->Rebuild();
  ASSERT_FALSE(cube->Closed);
  Mesh open = cube->PartBelowPlane(T3DPlane{0, 0, 1, -0.5});
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->NumberOfFaces(), 5);
  EXPECT_FALSE(open->IsClosed());
  Mesh capped = cube->CutByPlane(T3DPlane{0, 0, 1, -0.5}, true);
  ASSERT_NE(capped, nullptr);
  EXPECT_GT(capped->NumberOfFaces(), 5);
  EXPECT_TRUE(capped->IsClosed());
  EXPECT_NEAR(capped->Volume, 0.5, 1e-12);
}

// --- Plane intersection -------------------------------------------------------

TEST(PolyMeshIntersect, CubeSections) {
  Mesh m = UnitCube();
  std::vector<std::unique_ptr<TMavaPolyLine>> lines;
  ASSERT_TRUE(m->Intersect(T3DPlane{0, 0, 1, -0.5}, lines));
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0]->GetNumberOfPoints(), 5);
  EXPECT_EQ(Distance3D(lines[0]->GetPoint(0), lines[0]->GetPoint(4)), 0.0);
  EXPECT_EQ(lines[0]->Color, 0u);
  EXPECT_NEAR(ContourArea(*lines[0], P(0, 0, 1)), 1.0, 1e-12);

  // The top face lies in the plane: its four edges make the contour.
  lines.clear();
  ASSERT_TRUE(m->Intersect(T3DPlane{0, 0, 1, -1}, lines));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->GetNumberOfPoints(), 5);
  EXPECT_LT(Distance3D(lines[0]->GetPoint(0), lines[0]->GetPoint(4)), 1e-12);

  // Oblique planes through a finer box: a rectangle of sqrt(2) x 1 and a
  // regular hexagon of side sqrt(2)/2.
  Mesh fine = SubdividedBox(4, P(0, 0, 0), P(1, 1, 1));
  lines.clear();
  ASSERT_TRUE(fine->Intersect(T3DPlane{1, 0, 1, -1}, lines));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_LT(Distance3D(lines[0]->GetPoint(0), lines[0]->GetPoint(lines[0]->GetNumberOfPoints() - 1)), 1e-9);
  EXPECT_NEAR(ContourArea(*lines[0], P(1, 0, 1)), std::sqrt(2.0), 1e-12);
  lines.clear();
  ASSERT_TRUE(fine->Intersect(T3DPlane{1, 1, 1, -1.5}, lines));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(ContourArea(*lines[0], P(1, 1, 1)), 3.0 * std::sqrt(3.0) / 4.0, 1e-12);

  lines.clear();
  EXPECT_FALSE(m->Intersect(T3DPlane{0, 0, 1, -3}, lines));
  EXPECT_TRUE(lines.empty());
}

TEST(PolyMeshIntersect, OpenMeshesAndVertices) {
  // A triangle cut through a vertex: one segment from the vertex to the opposite side.
  Mesh t = TMavaPolyMesh::Create();
  Face(*t, {P(0, 0, 0), P(1, -1, 0), P(1, 1, 0)});
  std::vector<std::unique_ptr<TMavaPolyLine>> lines;
  ASSERT_TRUE(t->Intersect(T3DPlane{0, 1, 0, 0}, lines));
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0]->GetNumberOfPoints(), 2);
  EXPECT_NEAR(Distance3D(lines[0]->GetPoint(0), lines[0]->GetPoint(1)), 1.0, 1e-12);

  // An open square cut across: one open polyline, colour unchanged.
  Mesh s = TMavaPolyMesh::Create();
  Face(*s, {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)});
  Face(*s, {P(1, 0, 0), P(2, 0, 0), P(2, 1, 0), P(1, 1, 0)});
  lines.clear();
  ASSERT_TRUE(s->Intersect(T3DPlane{0, 1, 0, -0.5}, lines));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->GetNumberOfPoints(), 3);
  EXPECT_EQ(lines[0]->Color, 0u);
  EXPECT_NEAR(lines[0]->Length(0, 1), 2.0, 1e-12);

  // Polylines the caller had in the list are neither joined nor recoloured.
  auto old = TMavaPolyLine::Create();
  old->Add(P(2, 0.5, 0));
  old->Add(P(3, 0.5, 0));
  lines.clear();
  lines.push_back(std::move(old));
  ASSERT_TRUE(s->Intersect(T3DPlane{0, 1, 0, -0.5}, lines));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->GetNumberOfPoints(), 2);
}

TEST(PolyMeshIntersect, JoinPolylinesComparesTheSquaredGap) {
  Mesh m = TMavaPolyMesh::Create();
  auto make = [](double Gap) {
    std::vector<std::unique_ptr<TMavaPolyLine>> list;
    auto a = TMavaPolyLine::Create();
    a->Add(P(0, 0, 0));
    a->Add(P(1, 0, 0));
    auto b = TMavaPolyLine::Create();
    b->Add(P(2 + Gap, 0, 0));
    b->Add(P(1 + Gap, 0, 0));
    list.push_back(std::move(a));
    list.push_back(std::move(b));
    return list;
  };
  auto joined = make(0.03);
  m->JoinPolylines(0.001, false, joined);
  ASSERT_EQ(joined.size(), 1u);
  ASSERT_EQ(joined[0]->GetNumberOfPoints(), 3);
  EXPECT_NEAR(joined[0]->GetPoint(2).X, 2.03, 1e-12);
  auto apart = make(0.04);
  m->JoinPolylines(0.001, false, apart);
  EXPECT_EQ(apart.size(), 2u);
  m->JoinPolylines(0.001, true, apart);
  EXPECT_EQ(apart.size(), 1u);
}
