// Polygon mesh: volumes below planes and waves, areas, the file record, binary
// STL read back by admesh, drawing and picking.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaPolyMesh.h"
#include "support/OutsideTools.h"
#include "support/RecordingViewports.h"

namespace {

using Mesh = std::unique_ptr<TMavaPolyMesh>;

T3DCoordinate P(double X, double Y, double Z) { return {X, Y, Z}; }

Mesh Box(const T3DCoordinate& Lo, const T3DCoordinate& Hi) {
  Mesh m = TMavaPolyMesh::Create();
  m->CreateBox(Lo, Hi);
  return m;
}

// A closed box with every side split into N x N quads.
Mesh SubdividedBox(int N, const T3DCoordinate& Lo, const T3DCoordinate& Hi) {
  Mesh m = TMavaPolyMesh::Create();
  const double lo[3] = {Lo.X, Lo.Y, Lo.Z}, hi[3] = {Hi.X, Hi.Y, Hi.Z};
  auto at = [&](int axis, double u, double v, double w) {
    double c[3];
    const double f[3] = {u, v, w};
    for (int k = 0; k < 3; ++k) c[(axis + k) % 3] = lo[(axis + k) % 3] + (hi[(axis + k) % 3] - lo[(axis + k) % 3]) * f[k];
    return P(c[0], c[1], c[2]);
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

// A closed torus of U x V quads around the z axis.
Mesh Torus(int U, int V, double R, double r) {
  Mesh m = TMavaPolyMesh::Create();
  auto at = [&](int i, int j) {
    const double u = 2.0 * M_PI * (i % U) / U, v = 2.0 * M_PI * (j % V) / V;
    return P((R + r * std::cos(v)) * std::cos(u), (R + r * std::cos(v)) * std::sin(u), r * std::sin(v));
  };
  for (int i = 0; i < U; ++i)
    for (int j = 0; j < V; ++j) {
      TMavaCoordinateArray q = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
      m->AddFace(q, 4);
    }
  return m;
}

void ExpectPoint(const T3DCoordinate& A, const T3DCoordinate& B, double Tol) {
  EXPECT_NEAR(A.X, B.X, Tol);
  EXPECT_NEAR(A.Y, B.Y, Tol);
  EXPECT_NEAR(A.Z, B.Z, Tol);
}

// A wave of constant elevation: every point moves by -Elevation along the
// plane's normal, which is the same as lifting the plane.
class TFlatWave : public IMavaWaveSettings {
public:
  explicit TFlatWave(double E) : FElevation(E) {}
  bool IsValid() const override { return true; }
  bool IsAttached() const override { return true; }
  void WaveBounds(const T3DCoordinate& N, T3DCoordinate& Min, T3DCoordinate& Max) const override {
    const double e = std::fabs(FElevation);
    Min = P(Min.X - e * std::fabs(N.X), Min.Y - e * std::fabs(N.Y), Min.Z - e * std::fabs(N.Z));
    Max = P(Max.X + e * std::fabs(N.X), Max.Y + e * std::fabs(N.Y), Max.Z + e * std::fabs(N.Z));
  }
  void TransformPoint(T3DCoordinate& Result, const T3DCoordinate&, const T3DCoordinate& D) const override {
    Result = ScalePoint(-FElevation, D);
  }
  void WaveTransform(const T3DCoordinate&, T3DCoordinate&, T3DCoordinate&, T3DCoordinate&, T3DCoordinate& O1,
                     T3DCoordinate& O2, T3DCoordinate& O3) const override {
    O1 = O2 = O3 = T3DCoordinate{};
  }

private:
  double FElevation;
};

// A sinusoidal wave of amplitude A and length L with its crest at C: every
// point moves by -A cos k(x - C) along the plane's normal.
class TSineWave : public IMavaWaveSettings {
public:
  TSineWave(double A, double L, double C) : FA(A), FL(L), FC(C) {}
  double Elevation(double X) const { return FA * std::cos(2.0 * M_PI / FL * (X - FC)); }
  bool IsValid() const override { return true; }
  bool IsAttached() const override { return true; }
  void WaveBounds(const T3DCoordinate& N, T3DCoordinate& Min, T3DCoordinate& Max) const override {
    Min = P(Min.X - FA * std::fabs(N.X), Min.Y - FA * std::fabs(N.Y), Min.Z - FA * std::fabs(N.Z));
    Max = P(Max.X + FA * std::fabs(N.X), Max.Y + FA * std::fabs(N.Y), Max.Z + FA * std::fabs(N.Z));
  }
  void TransformPoint(T3DCoordinate& Result, const T3DCoordinate& Q, const T3DCoordinate& D) const override {
    Result = ScalePoint(-Elevation(Q.X), D);
  }
  void WaveTransform(const T3DCoordinate&, T3DCoordinate&, T3DCoordinate&, T3DCoordinate&, T3DCoordinate& O1,
                     T3DCoordinate& O2, T3DCoordinate& O3) const override {
    O1 = O2 = O3 = T3DCoordinate{};
  }
  bool CrestAndLength(double& Crest, double& Length) const override {
    Crest = FC;
    Length = FL;
    return true;
  }

private:
  double FA, FL, FC;
};

// A closed box of twelve large triangles.
Mesh TriangleBox(const T3DCoordinate& Lo, const T3DCoordinate& Hi) {
  Mesh quads = SubdividedBox(1, Lo, Hi);
  Mesh m = TMavaPolyMesh::Create();
  for (const TMavaPolyMeshFace* f : quads->Faces) {
    TMavaCoordinateArray c;
    for (const TMavaPolyMeshPoint* q : f->Points) c.push_back(q->Coordinate);
    TMavaCoordinateArray t1 = {c[0], c[1], c[2]}, t2 = {c[0], c[2], c[3]};
    m->AddFace(t1, 3);
    m->AddFace(t2, 3);
  }
  return m;
}

}  // namespace

// --- Volumes ------------------------------------------------------------------

TEST(PolyMeshVolume, UnitCube) {
  Mesh cube = Box(P(0, 0, 0), P(1, 1, 1));
  EXPECT_TRUE(cube->IsClosed());
  EXPECT_NEAR(cube->Volume, 1.0, 1e-15);
  ExpectPoint(cube->CentreOfVolume, P(0.5, 0.5, 0.5), 1e-15);

  TMavaMeshVolumeData v = cube->VolumeBelowPlane(T3DPlane{0, 0, 1, -0.25}, nullptr);
  EXPECT_NEAR(v.Volume, 0.25, 1e-15);
  ExpectPoint(v.VolumeCentre, P(0.5, 0.5, 0.125), 1e-15);
  v = cube->VolumeBelowPlane(T3DPlane{0, 0, 1, -2}, nullptr);
  EXPECT_NEAR(v.Volume, 1.0, 1e-15);
  ExpectPoint(v.VolumeCentre, P(0.5, 0.5, 0.5), 1e-15);
  v = cube->VolumeBelowPlane(T3DPlane{0, 0, 1, 1}, nullptr);
  EXPECT_EQ(v.Volume, 0.0);

  const TMavaMeshVolumeData a = cube->VolumeAndArea();
  EXPECT_NEAR(a.Area, 6.0, 1e-15);
  ExpectPoint(a.AreaCentre, P(0.5, 0.5, 0.5), 1e-15);
  EXPECT_NEAR(a.Volume, 1.0, 1e-15);
  ExpectPoint(a.VolumeCentre, P(0.5, 0.5, 0.5), 1e-15);

  // Faces given inward: the rebuild turns them, the volume stays 1.
  Mesh inward = Box(P(0, 0, 0), P(1, 1, 1));
  for (TMavaPolyMeshFace* f : inward->Faces) f->Reverse();
  EXPECT_NEAR(inward->VolumeBelowPlane(T3DPlane{0, 0, 1, -2}, nullptr).Volume, 1.0, 1e-15);
}

// Volumes below oblique planes against closed forms, and against the volume
// of the cut body, which another road computes (cut, cap, rebuild).
TEST(PolyMeshVolume, BelowObliquePlanes) {
  Mesh box = SubdividedBox(3, P(0, 0, 0), P(1, 1, 1));
  struct {
    T3DPlane Plane;
    double Volume;
  } cases[] = {{{1, 1, 1, -1.2}, 1.728 / 6 - 3 * 0.008 / 6}, {{1, 1, 1, -1.5}, 0.5}, {{0, 0.3, 1, -0.7}, 0.55},
               {{0.6, 0, 0.8, -0.3}, 0.5 * 0.5 * 0.375}};  // a wedge under z = (0.3 - 0.6 x) / 0.8
  for (const auto& c : cases) {
    const TMavaMeshVolumeData v = box->VolumeBelowPlane(c.Plane, nullptr);
    EXPECT_NEAR(v.Volume, c.Volume, 1e-12) << c.Plane.D;
    Mesh cut = box->PartBelowPlane(c.Plane);
    ASSERT_NE(cut, nullptr);
    ASSERT_TRUE(cut->IsClosed());
    EXPECT_NEAR(cut->Volume, v.Volume, 1e-12);
    ExpectPoint(cut->CentreOfVolume, v.VolumeCentre, 1e-12);
  }
  // A curved body: both roads agree at many levels.
  Mesh torus = Torus(24, 12, 3.0, 1.0);
  ASSERT_TRUE(torus->IsClosed());
  for (double level : {-0.95, -0.5, 0.0, 0.3, 0.77}) {
    const T3DPlane plane{0.1, 0.05, 1.0, -level};
    const TMavaMeshVolumeData v = torus->VolumeBelowPlane(plane, nullptr);
    Mesh cut = torus->PartBelowPlane(plane);
    ASSERT_NE(cut, nullptr);
    ASSERT_TRUE(cut->IsClosed()) << level;
    EXPECT_NEAR(cut->Volume, v.Volume, 1e-9 * torus->Volume) << level;
    ExpectPoint(cut->CentreOfVolume, v.VolumeCentre, 1e-9);
  }
}

TEST(PolyMeshVolume, BelowAFlatWaveEqualsBelowTheLiftedPlane) {
  Mesh box = SubdividedBox(2, P(-1, 0.5, 0), P(2, 3, 2));  // off the centre plane on purpose
  const T3DPlane plane{0, 0, 1, -0.8};
  const TMavaMeshVolumeData still = box->VolumeBelowPlane(plane, nullptr);
  TFlatWave zero(0.0);
  EXPECT_NEAR(box->VolumeBelowPlane(plane, &zero).Volume, still.Volume, 1e-12);
  for (double e : {0.3, -0.45}) {
    TFlatWave wave(e);
    const TMavaMeshVolumeData v = box->VolumeBelowPlane(plane, &wave);
    const TMavaMeshVolumeData lifted = box->VolumeBelowPlane(T3DPlane{0, 0, 1, -0.8 - e}, nullptr);
    EXPECT_NEAR(v.Volume, lifted.Volume, 1e-12) << e;
    EXPECT_NEAR(v.Volume, 3.0 * 2.5 * (0.8 + e), 1e-12);
    ExpectPoint(v.VolumeCentre, lifted.VolumeCentre, 1e-12);
  }
}

// A box of long faces below a wave shorter than itself, upright and heeled:
// the water's edge must follow the wave inside each face, not run as a chord
// between the face's corners. Against the box's sections below the heeled
// plane lifted by the wave (the local level T0 + (a / cos heel) cos k(x - c)
// along the plane), summed by Simpson's rule.
TEST(PolyMeshVolume, BoxOfLargeTrianglesFollowsTheWaveSectionBySection) {
  const double length = 100.0, half = 10.0, depth = 10.0, draft = 5.0;
  Mesh box = TriangleBox(P(0, -half, 0), P(length, half, depth));
  ASSERT_TRUE(box->IsClosed());
  ASSERT_EQ(box->Faces.Count(), 12);
  const TSineWave wave(1.0, 75.0, 50.0);  // height 2, crest amidships
  for (double heel : {0.0, 5.0, 10.0}) {
    const double phi = heel * M_PI / 180.0, s = std::sin(phi), c = std::cos(phi), t = std::tan(phi);
    const T3DPlane plane{0.0, s, c, -c * draft};
    // The section at x: the rectangle below z = H - t y, H the local level
    // on the centre plane (which keeps within the box's depth here).
    double v = 0.0, mx = 0.0, my = 0.0, mz = 0.0;
    const int n = 4000;
    for (int i = 0; i <= n; ++i) {
      const double x = length * i / n;
      const double w = (i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0);
      const double h = draft + wave.Elevation(x) / c;
      const double area = 2.0 * half * h;
      const double y2 = 2.0 * half * half * half / 3.0;  // the integral of y^2 over the beam
      v += w * area;
      mx += w * x * area;
      my += w * -t * y2;
      mz += w * 0.5 * (2.0 * half * h * h + t * t * y2);
    }
    const double dx = length / n / 3.0;
    v *= dx;
    mx *= dx;
    my *= dx;
    mz *= dx;
    const TMavaMeshVolumeData r = box->VolumeBelowPlane(plane, &wave);
    EXPECT_NEAR(r.Volume, v, 1e-4 * v) << heel;
    ExpectPoint(r.VolumeCentre, P(mx / v, my / v, mz / v), 5e-4);
  }
}

TEST(PolyMeshVolume, BelowSeveralPlanes) {
  Mesh cube = Box(P(0, 0, 0), P(1, 1, 1));
  T3DPlanes planes = {{0, 0, 1, -0.5}, {1, 0, 0, -0.5}};
  TMavaMeshVolumeData v = cube->VolumeBelowPlanes(planes, nullptr);
  EXPECT_NEAR(v.Volume, 0.25, 1e-12);
  ExpectPoint(v.VolumeCentre, P(0.25, 0.5, 0.25), 1e-12);

  // A plane holding the top face is moved by 0.0005 first, on a copy.
  T3DPlanes top = {{0, 0, 1, -1}};
  EXPECT_NEAR(cube->VolumeBelowPlanes(top, nullptr).Volume, 0.9995, 1e-12);
  EXPECT_EQ(top[0].D, -1.0);

  // Three oblique planes through a finer box: the corner x + y + z <= 1.2
  // cut further by x <= 0.5 and y <= 0.5 leaves the box [0, 0.5]^2 x [0, 1]
  // below x + y + z = 1.2: 0.25 * 1.2 - (0.5 + 0.5) / 2 * 0.25 + cut-off top.
  Mesh box = SubdividedBox(3, P(0, 0, 0), P(1, 1, 1));
  T3DPlanes three = {{1, 1, 1, -1.2}, {1, 0, 0, -0.5}, {0, 1, 0, -0.5}};
  // Volume of {0 <= x, y <= 0.5, 0 <= z <= min(1, 1.2 - x - y)}: the part
  // with x + y < 0.2 reaches z = 1; elsewhere z = 1.2 - x - y.
  const double full = 0.25 * 1.2 - 0.25 * 0.5;  // integral of (1.2 - x - y) over the square
  const double capped = 0.2 * 0.2 / 2 * 0.2 / 3.0;  // the tip above z = 1 (a corner tetrahedron)
  v = box->VolumeBelowPlanes(three, nullptr);
  EXPECT_NEAR(v.Volume, full - capped, 1e-12);
  // The same by cutting plane by plane.
  Mesh cut = box->PartBelowPlane(three[0]);
  cut = cut->PartBelowPlane(three[1]);
  cut = cut->PartBelowPlane(three[2]);
  ASSERT_TRUE(cut->IsClosed());
  EXPECT_NEAR(cut->Volume, v.Volume, 1e-12);
  ExpectPoint(cut->CentreOfVolume, v.VolumeCentre, 1e-12);

  // All planes above the body: the whole volume; one plane below it: nothing.
  T3DPlanes high = {{0, 0, 1, -5}, {1, 0, 0, -5}};
  EXPECT_NEAR(cube->VolumeBelowPlanes(high, nullptr).Volume, 1.0, 1e-12);
  T3DPlanes low = {{0, 0, 1, -0.5}, {0, 0, 1, 3}};
  EXPECT_EQ(cube->VolumeBelowPlanes(low, nullptr).Volume, 0.0);
}

// A body with a void (a box of side 3 minus the middle unit cube): below
// z = 1.5 and x = 2.5 lie 2.5 x 3 x 1.5 of the box less 1 x 1 x 0.5 of the
// void. The section of the void is a hole in each cap; the cut road (cut,
// cap, rebuild) agrees.
TEST(PolyMeshVolume, BelowSeveralPlanesOfABodyWithAVoid) {
  Mesh outer = Box(P(0, 0, 0), P(3, 3, 3));
  Mesh inner = Box(P(1, 1, 1), P(2, 2, 2));
  Mesh body = outer->BooleanOperation(*inner, 1, false);
  ASSERT_NE(body, nullptr);
  const T3DPlanes planes = {{0, 0, 1, -1.5}, {1, 0, 0, -2.5}};
  const TMavaMeshVolumeData v = body->VolumeBelowPlanes(planes, nullptr);
  EXPECT_NEAR(v.Volume, 2.5 * 3 * 1.5 - 0.5, 1e-12);
  Mesh cut = body->PartBelowPlane(planes[0]);
  ASSERT_NE(cut, nullptr);
  cut = cut->PartBelowPlane(planes[1]);
  ASSERT_NE(cut, nullptr);
  ASSERT_TRUE(cut->IsClosed());
  EXPECT_NEAR(cut->Volume, v.Volume, 1e-12);
  ExpectPoint(cut->CentreOfVolume, v.VolumeCentre, 1e-12);
}

// --- File record -------------------------------------------------------------

namespace {

Mesh RoundTrip(TMavaPolyMesh& M, std::uint16_t Version, std::int64_t* Bytes = nullptr) {
  TMavaFileBuffer buffer;
  buffer.Version = Version;
  M.SaveBinary(buffer);
  buffer.AddInteger(0x5A5A5A5A);  // the stream must go on right after the record
  if (Bytes) *Bytes = buffer.Size() - 4;
  buffer.Rewind();
  Mesh copy = TMavaPolyMesh::Create();
  copy->LoadBinary(buffer);
  std::int32_t tail = 0;
  buffer.LoadInteger(tail);
  EXPECT_EQ(tail, 0x5A5A5A5A);
  EXPECT_FALSE(buffer.ReadError);
  return copy;
}

}  // namespace

TEST(PolyMeshRecord, RoundTripKeepsFlagsCreasesAndVolume) {
  Mesh m = SubdividedBox(2, P(0, 0, 0), P(1, 2, 3));
  m->GetFace(0)->Flag = 2;
  m->GetFace(5)->Flag = 1;
  m->GetFace(7)->Flag = 1;
  m->GetEdge(3)->Crease = true;
  Mesh copy = RoundTrip(*m, CurrentVersion);
  EXPECT_EQ(copy->NumberOfPoints(), m->NumberOfPoints());
  EXPECT_EQ(copy->NumberOfEdges(), m->NumberOfEdges());
  EXPECT_EQ(copy->NumberOfFaces(), m->NumberOfFaces());
  for (int i = 0; i < m->NumberOfFaces(); ++i) EXPECT_EQ(copy->GetFace(i)->Flag, m->GetFace(i)->Flag);
  EXPECT_EQ(copy->GetFace(0)->Flag, 2);
  for (int i = 0; i < m->NumberOfEdges(); ++i) EXPECT_EQ(copy->GetEdge(i)->Crease, m->GetEdge(i)->Crease);
  EXPECT_FALSE(copy->GetBuild());
  EXPECT_TRUE(copy->IsClosed());
  EXPECT_TRUE(copy->HasHiddenFaces);
  EXPECT_NEAR(copy->Volume, 6.0, 1e-12);

  // Before the hidden count existed, hidden faces read back as marked ones.
  Mesh old = RoundTrip(*m, Fv523);
  EXPECT_EQ(old->GetFace(0)->Flag, 1);
  EXPECT_FALSE(old->IsClosed() && old->HasHiddenFaces);
}

// A surface with both sides: the back of a triangle lists the same points
// the other way round. Both faces come back from the record.
TEST(PolyMeshRecord, BothSidesOfASurfaceComeBack) {
  Mesh m = TMavaPolyMesh::Create();
  TMavaCoordinateArray front = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)};
  TMavaCoordinateArray back = {P(0, 0, 0), P(0, 1, 0), P(1, 0, 0)};
  ASSERT_NE(m->AddFace(front, 3), nullptr);
  ASSERT_NE(m->AddFace(back, 3), nullptr);
  ASSERT_EQ(m->NumberOfPoints(), 3);
  Mesh copy = RoundTrip(*m, Fv524);
  ASSERT_EQ(copy->NumberOfFaces(), 2);
  EXPECT_EQ(copy->NumberOfEdges(), 3);
  EXPECT_LT(DotProduct(copy->GetFace(0)->CalculateNormal(), copy->GetFace(1)->CalculateNormal()), -0.99);
}

TEST(PolyMeshRecord, IndexWidthFollowsThePointCount) {
  // Expected sizes: 4 + 24 N, edges 4 + E (2w + 1), faces 12 + F (1 + 3w) for one triangle.
  for (const auto& [n, width] : {std::pair{254, 1}, {255, 2}, {300, 2}, {65534, 2}, {70000, 4}}) {
    Mesh m = TMavaPolyMesh::Create();
    TMavaCoordinateArray tri = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)};
    m->AddFace(tri, 3);
    for (int i = 3; i < n; ++i) m->AppendNewPoint(P(i, 0, 1));
    std::int64_t bytes = 0;
    Mesh copy = RoundTrip(*m, CurrentVersion, &bytes);
    EXPECT_EQ(bytes, 4 + 24 * n + 4 + 3 * (2 * width + 1) + 12 + (1 + 3 * width)) << n;
    EXPECT_EQ(copy->NumberOfPoints(), n);
    ASSERT_EQ(copy->NumberOfFaces(), 1);
    EXPECT_NEAR(copy->GetFace(0)->GetPoint(2)->Coordinate.Y, 1.0, 0.0);
  }
}

TEST(PolyMeshRecord, FacesBeyondTheCountByteAreWrittenAsTriangles) {
  // A prism whose two caps have 300 corners each.
  Mesh m = TMavaPolyMesh::Create();
  const int n = 300;
  TMavaCoordinateArray bottom, top;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * M_PI * i / n;
    top.push_back(P(std::cos(a), std::sin(a), 1));
    bottom.push_back(P(std::cos(-a), std::sin(-a), 0));
  }
  m->AddFace(bottom, n);
  m->AddFace(top, n);
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    TMavaCoordinateArray side = {top[i], top[j], P(top[j].X, top[j].Y, 0), P(top[i].X, top[i].Y, 0)};
    m->AddFace(side, 4);
  }
  ASSERT_TRUE(m->IsClosed());
  const double volume = m->Volume;
  Mesh copy = RoundTrip(*m, CurrentVersion);
  EXPECT_EQ(copy->NumberOfPoints(), 2 * n);
  EXPECT_EQ(copy->NumberOfFaces(), n + 2 * (n - 2));
  EXPECT_TRUE(copy->IsClosed());
  EXPECT_NEAR(copy->Volume, volume, 1e-12);
  EXPECT_NEAR(copy->VolumeAndArea().Area, m->VolumeAndArea().Area, 1e-12);
  // The mesh itself keeps its faces.
  EXPECT_EQ(m->NumberOfFaces(), n + 2);
}

TEST(PolyMeshRecord, DamagedRecordsReadWithoutHarm) {
  Mesh m = SubdividedBox(2, P(0, 0, 0), P(1, 1, 1));
  TMavaFileBuffer good;
  good.Version = CurrentVersion;
  m->SaveBinary(good);
  const std::int64_t size = good.Size();
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    TMavaFileBuffer bad;
    bad.Version = CurrentVersion;
    bad.ShowReadError = false;
    bad.SetSize(size);
    std::memcpy(bad.GetBytes(), good.GetBytes(), static_cast<std::size_t>(size));
    if (round % 3 == 0) {
      bad.SetSize(rng() % size);  // cut short
    } else {
      for (int k = 0; k < 1 + round % 5; ++k) bad.GetBytes()[rng() % size] = static_cast<std::uint8_t>(rng());
    }
    bad.Rewind();
    Mesh copy = TMavaPolyMesh::Create();
    copy->LoadBinary(bad);
    // Whatever was read is a consistent mesh.
    for (TMavaPolyMeshFace* f : copy->Faces) {
      ASSERT_GE(f->NumberOfPoints(), 3);
      for (int i = 0; i < f->NumberOfPoints(); ++i) ASSERT_NE(f->GetEdge(i), nullptr);
    }
    copy->Rebuild();
  }
  // A count far beyond the data fails the read instead of allocating.
  TMavaFileBuffer huge;
  huge.ShowReadError = false;
  huge.AddInteger(0x7FFFFFFF);
  huge.Rewind();
  Mesh none = TMavaPolyMesh::Create();
  none->LoadBinary(huge);
  EXPECT_TRUE(huge.ReadError);
  EXPECT_EQ(none->NumberOfPoints(), 0);
}

// --- STL ------------------------------------------------------------------------

TEST(PolyMeshSTL, BoxReadBackByAdmesh) {
  ORLAVO_REQUIRE_TOOL(admesh, "admesh", "admesh");
  Mesh box = Box(P(0, 0, 0), P(2, 3, 4));
  box->Color = 0x0000FF;  // red
  TMavaTransformationMatrix shift;
  IdentityMatrix(shift);
  SetMatrixTranslation(shift, P(10, 20, 30));
  TMavaFileBuffer b;
  b.SinglePrecision = true;
  for (int i = 0; i < 20; ++i) b.AddInteger(0);  // 80-byte header
  b.AddInteger(0);                               // facet count, filled in below
  const int facets = box->SaveSTLTriangles(b, shift);
  EXPECT_EQ(facets, 12);
  EXPECT_EQ(b.Size(), 84 + 50 * facets);
  std::memcpy(b.GetBytes() + 80, &facets, 4);
  // The attribute word of the first facet: 0x8000 + (255 div 8) * 1024.
  std::uint16_t attribute;
  std::memcpy(&attribute, b.GetBytes() + 84 + 48, 2);
  EXPECT_EQ(attribute, 0x8000 + 31 * 1024);

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString in = dir.filePath("box.stl"), out = dir.filePath("box.txt.stl");
  QFile f(in);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(reinterpret_cast<const char*>(b.GetBytes()), b.Size());
  f.close();
  const TToolRun run = RunOutsideTool(admesh, {QStringLiteral("--write-ascii-stl=") + out, in});
  ASSERT_TRUE(run.Ok()) << run.Report();
  const std::string report = run.Out.toStdString();
  auto value = [&](const std::string& Label) {
    const std::size_t at = report.find(Label);
    if (at == std::string::npos) return -1.0;
    const std::size_t colon = report.find_first_of(":=", at);
    return std::stod(report.substr(colon + 1));
  };
  EXPECT_NEAR(value("Volume"), 24.0, 1e-4) << report;
  EXPECT_EQ(value("Number of facets"), 12.0);
  EXPECT_EQ(value("Normals fixed"), 0.0) << "our facet normals disagree with the corners";
  EXPECT_EQ(value("Facets reversed"), 0.0);
  EXPECT_EQ(value("Backwards edges"), 0.0);
  EXPECT_NEAR(value("Min X ="), 10.0, 1e-6);
  EXPECT_NEAR(value("Max Z ="), 34.0, 1e-6);

  // The area of the facets as admesh wrote them back.
  QFile text(out);
  ASSERT_TRUE(text.open(QIODevice::ReadOnly));
  std::istringstream s(text.readAll().toStdString());
  std::string word;
  std::vector<T3DCoordinate> corners;
  double area = 0.0;
  while (s >> word) {
    if (word != "vertex") continue;
    T3DCoordinate c;
    s >> c.X >> c.Y >> c.Z;
    corners.push_back(c);
    if (corners.size() == 3) {
      area += TriangleArea(corners[0], corners[1], corners[2]);
      corners.clear();
    }
  }
  EXPECT_NEAR(area, 2 * (2 * 3 + 3 * 4 + 2 * 4), 1e-4);
}

// --- Drawing and picking ------------------------------------------------------

TEST(PolyMeshDraw, BoundaryEdgesIn2D) {
  Mesh m = TMavaPolyMesh::Create();
  TMavaCoordinateArray tri = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)};
  m->AddFace(tri, 3)->Flag = 1;
  m->Color = 0x00FF00;
  TRecordingViewport v;
  m->Draw(v);
  const auto lines = v.CallsOf("DrawLine2D");
  ASSERT_EQ(lines.size(), 3u);
  // Boundary edges: magenta unless creased (then the crease colour).
  int magenta = 0;
  for (const auto& c : lines) magenta += c.Values[1] == 255 && c.Values[2] == 0 && c.Values[3] == 255;
  EXPECT_EQ(magenta, 3);
  EXPECT_TRUE(v.CallsOf("Rectangle").empty());

  m->GetEdge(0)->Crease = true;
  m->ShowVertices = true;
  TRecordingViewport w;
  m->Draw(w);
  int red = 0;
  for (const auto& c : w.CallsOf("DrawLine2D")) red += c.Values[1] == 255 && c.Values[2] == 0 && c.Values[3] == 0;
  EXPECT_EQ(red, 1);
  EXPECT_EQ(w.CallsOf("Rectangle").size(), 6u);  // two markers per boundary edge

  // Picking in 2D: the creased edge along y = 0 is 3 pixels away.
  m->Rebuild();
  TRecordingViewport pick;
  EXPECT_EQ(m->DistanceToCursor(105, 103, pick), 3);
}

TEST(PolyMeshDraw, ShadedDrawingAndPicking) {
  Mesh cube = Box(P(0, 0, 0), P(1, 1, 1));
  cube->Rebuild();
  cube->Color = 0x3060C0;
  TRecordingOpenGLViewport v;
  cube->DrawGL(v, nullptr);
  const auto meshes = v.CallsOf("DrawTriangleMesh");
  ASSERT_EQ(meshes.size(), 1u);
  EXPECT_EQ(meshes[0].Points.size(), 36u);  // 12 triangles
  const auto lines = v.CallsOf("Lines");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Points.size(), 24u);  // the 12 crease edges
  ASSERT_NE(cube->GLMesh, nullptr);
  cube->SetBuild(false);
  EXPECT_EQ(cube->GLMesh, nullptr);

  // The pick ray through the middle of the plan view hits the top first.
  cube->Rebuild();
  T3DCoordinate point;
  double depth;
  const double d = cube->DistanceToCursorGL(105, 95, v, point, depth);
  EXPECT_LT(d, 1e-9);
  ExpectPoint(point, P(0.5, 0.5, 1.0), 1e-9);

  // Split by the plane z = 0.5: the triangles below and above add up to the
  // areas below and above.
  TRecordingOpenGLViewport s;
  cube->DrawGLWithPlane(s, 100, T3DPlane{0, 0, 1, -0.5});
  const auto fills = s.CallsOf("Triangles");
  ASSERT_GE(fills.size(), 2u);
  auto area = [](const TViewportCall& c) {
    double a = 0.0;
    for (std::size_t k = 0; k + 2 < c.Points.size(); k += 3) a += TriangleArea(c.Points[k], c.Points[k + 1], c.Points[k + 2]);
    return a;
  };
  EXPECT_NEAR(area(fills.front()), 3.0, 1e-6);
  EXPECT_NEAR(area(fills.back()), 3.0, 1e-6);
}
