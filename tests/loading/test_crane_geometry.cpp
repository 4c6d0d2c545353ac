// Crane and A-frame geometry: rope points against closed forms, the luff
// bisection and aiming, weight centres, the solids (read back by admesh),
// placing and restoring the moving points, and what the drawing hands the
// viewport.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "crane_fixtures.h"
#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaFileBuffer.h"
#include "geometry/MavaPolyMesh.h"
#include "support/OutsideTools.h"
#include "support/RecordingViewports.h"

namespace {

constexpr double GeoRad = 0.017453292519943295;

void ExpectPointNear(const T3DCoordinate& A, const T3DCoordinate& B, double Tolerance) {
  EXPECT_NEAR(A.X, B.X, Tolerance);
  EXPECT_NEAR(A.Y, B.Y, Tolerance);
  EXPECT_NEAR(A.Z, B.Z, Tolerance);
}

// Every edge has two faces that run along it in opposite directions: the
// solid is closed and its faces all point the same way.
void ExpectConsistentlyClosed(TMavaPolyMesh& M) {
  ASSERT_GT(M.NumberOfEdges(), 0);
  int bad = 0;
  for (int i = 0; i < M.NumberOfEdges(); ++i) {
    const TMavaPolyMeshEdge* e = M.GetEdge(i);
    if (e->NumberOfFaces() != 2) {
      ++bad;
      continue;
    }
    int forward = 0;
    for (int f = 0; f < 2; ++f) {
      const TMavaPolyMeshFace* face = e->GetFace(f);
      const int n = face->NumberOfPoints();
      for (int k = 0; k < n; ++k)
        if (face->GetPoint(k) == e->StartPoint && face->GetPoint((k + 1) % n) == e->EndPoint) ++forward;
    }
    if (forward != 1) ++bad;
  }
  EXPECT_EQ(bad, 0);
}

// What admesh reports of the mesh written as binary STL.
std::string GeoAdmeshReport(const QString& Admesh, const TMavaPolyMesh& M) {
  TMavaTransformationMatrix identity;
  IdentityMatrix(identity);
  TMavaFileBuffer b;
  b.SinglePrecision = true;
  for (int i = 0; i < 21; ++i) b.AddInteger(0);
  const int facets = M.SaveSTLTriangles(b, identity);
  std::memcpy(b.GetBytes() + 80, &facets, 4);
  QTemporaryDir dir;
  const QString in = dir.filePath("gear.stl");
  QFile f(in);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(reinterpret_cast<const char*>(b.GetBytes()), b.Size());
  f.close();
  const TToolRun run = RunOutsideTool(Admesh, {in});
  return run.Ok() ? run.Out.toStdString() : std::string();
}

double GeoReportValue(const std::string& Report, const std::string& Label) {
  const std::size_t at = Report.find(Label);
  if (at == std::string::npos) return -1.0;
  return std::stod(Report.substr(Report.find_first_of(":=", at) + 1));
}

}  // namespace

// --- Rope point, outreach, reach -----------------------------------------------

TEST(CraneGeometry, RopePointAgainstClosedForms) {
  TCraneFixtureOwner owner;
  TMavaLoadCrane* c = owner.NewCrane();
  const double r45 = 15 * std::cos(45 * GeoRad) + 0.5, z45 = 4 + 15 * std::sin(45 * GeoRad);
  ExpectPointNear(c->RopePoint(), {r45, 0, z45}, 1e-9);
  EXPECT_NEAR(c->Outreach(), r45, 1e-9);
  c->SetSlewAngle(90);
  ExpectPointNear(c->RopePoint(), {0, r45, z45}, 1e-9);
  EXPECT_NEAR(c->Outreach(), r45, 1e-9);

  // Away from the origin, with the pivot ahead of the slewing axis.
  c->SetPositionPoint({10, 2, 3});
  c->PivotOffset = 1.0;
  c->SheaveHeight = 0.3;
  c->Rebuild();
  c->SetSlewAngle(0);
  c->SetLuffAngle(30);
  const double f = 30 * GeoRad;
  const double ahead = 1 + 15 * std::cos(f) - 0.3 * std::sin(f);
  ExpectPointNear(c->RopePoint(), {10 + ahead + 0.5, 2, 3 + 4 + 15 * std::sin(f) + 0.3 * std::cos(f)}, 1e-9);
  c->SetSlewAngle(180);
  EXPECT_NEAR(c->RopePoint().X, 10 - ahead - 0.5, 1e-9);
  c->SetLuffAngle(0);
  c->SheaveHeight = 0;
  EXPECT_NEAR(c->Outreach(), c->MaximumReach(), 1e-9);
}

TEST(CraneGeometry, FlyJibAndKnuckleRopePoints) {
  TCraneFixtureOwner owner;
  TMavaLoadCrane* c = owner.NewCrane();
  TMavaFlyJib* fj = c->AddFlyJib();
  fj->Length = 6;
  fj->Angle = 20;
  fj->FootOffset = {0.5, 0, 0.4};
  fj->HeadHeight = 0.3;
  fj->SheaveRadius = 0.4;
  c->FlyJibIndex = 0;
  c->Rebuild();
  c->SetLuffAngle(0);
  const double a = 20 * GeoRad;
  // The head turned down about the foot, then the sheave radius outward.
  ExpectPointNear(c->RopePoint(),
                  {15.5 + 6 * std::cos(a) + 0.3 * std::sin(a) + 0.4, 0, 4.4 - 6 * std::sin(a) + 0.3 * std::cos(a)},
                  1e-9);
  EXPECT_NEAR(c->MaximumReach(), 15 + 0.5 + 6 * std::cos(a) - 0.3 * std::sin(a) + 0.4, 1e-12);

  // A knuckle boom without jib: the extension runs on along the boom, a
  // quarter of its depth below the pivot line.
  TMavaLoadCrane* k = owner.NewCrane();
  k->KnuckleBoom = true;
  k->JibLength = 0;
  k->SetExtension(1);
  k->Rebuild();
  const double f = 45 * GeoRad, d = k->BoomDepth / 4;
  ExpectPointNear(k->RopePoint(), {16 * std::cos(f) + d * std::sin(f), 0, 4 + 16 * std::sin(f) - d * std::cos(f)}, 1e-9);

  // With a jib: straight out at 180 degrees, hanging down at 90, folded back
  // under the boom at 0.
  k->JibLength = 5;
  k->SetLuffAngle(0);
  const double tipX = k->JibStart + 5 + 1, tipZ = k->JibHeight + 0.06 * k->JibDepth;
  const double kx = 15 + k->KnuckleOffset, kz = 4 - d;
  struct {
    double JibAngle;
    T3DCoordinate Rope;
  } const cases[] = {{180, {kx + tipX, 0, kz + tipZ}}, {0, {kx - tipX, 0, kz - tipZ}}, {90, {kx + tipZ, 0, kz - tipX}}};
  for (const auto& t : cases) {
    k->SetJibAngle(t.JibAngle);
    k->Rebuild();
    SCOPED_TRACE(t.JibAngle);
    ExpectPointNear(k->RopePoint(), t.Rope, 1e-9);
  }
}

// --- Solvers ------------------------------------------------------------------

TEST(CraneGeometry, SetRadiusBisectsTheLuff) {
  TCraneFixtureOwner owner;
  TMavaLoadCrane* c = owner.NewCrane();
  for (const double r : {4.0, 8.0, 12.5, 15.0}) {
    c->SetRadius(r);
    EXPECT_NEAR(c->Outreach(), r, 1e-3) << r;
  }
  c->SetRadius(40);  // beyond the reach at the lowest luff
  EXPECT_NEAR(c->LuffAngle(), c->LuffAngleMin, 1e-5);
  c->SetRadius(0.1);  // inside the radius at the highest luff
  EXPECT_NEAR(c->LuffAngle(), c->LuffAngleMax, 1e-5);
  c->RadiusOffset = 1;
  c->SetRadius(11);
  EXPECT_NEAR(c->Outreach(), 10, 1e-3);
}

TEST(CraneGeometry, AimAtSetsSlewRadiusAndHookDrop) {
  TCraneFixtureOwner owner;
  TMavaLoadCrane* c = owner.NewCrane();
  c->SetPositionPoint({5, 1, 2});
  struct {
    T3DCoordinate Target;
    double Slew;
  } const cases[] = {{{15, 1, 0}, 0}, {{5, -7, 0}, -90}, {{5, 9, 1}, 90}, {{-3, 7, 0}, 180 - 36.869897645844}, {{-3, -5, 0}, 180 + 36.869897645844}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.Slew);
    c->AimAt(t.Target);
    EXPECT_NEAR(c->SlewAngle(), t.Slew, 1e-6);
    const T3DCoordinate r = c->RopePoint();
    EXPECT_NEAR(r.X, t.Target.X, 1e-3);
    EXPECT_NEAR(r.Y, t.Target.Y, 1e-3);
    EXPECT_NEAR(c->HookDrop, r.Z - t.Target.Z, 1e-12);
  }
  c->AimAt({15, 1, 60});  // above the rope point
  EXPECT_EQ(c->HookDrop, 0.0);
  // A locked slew stays; only the radius follows the target.
  c->SlewLocked = true;
  c->AimAt({5, -7, 0});
  EXPECT_NEAR(c->SlewAngle(), 0, 1e-9);
  EXPECT_NEAR(c->Outreach(), 8, 1e-3);
}

TEST(AFrameGeometry, HookPointTiltAndPlacement) {
  TCraneFixtureOwner owner;
  TMavaLoadAFrame* a = owner.NewAFrame();
  a->SetPositionPoint({3, -2, 1});
  a->Tilt = 0;
  a->GeometryValid = false;
  ExpectPointNear(a->RopePoint(), {3 + 1.782, -2, 1 + 0.66 + 4.29 + 2.984}, 1e-9);
  a->SetTiltOffset(30 - a->TiltMin);  // tilt 30: the top leans forward
  const double l = 4.29 + 2.984;
  ExpectPointNear(a->RopePoint(), {3 + 1.782 + l * std::sin(30 * GeoRad), -2, 1 + 0.66 + l * std::cos(30 * GeoRad)}, 1e-9);
  a->Telescopic = false;
  a->GeometryValid = false;
  EXPECT_NEAR(a->RopePoint().Z, 1 + 0.66 + 4.29 * std::cos(30 * GeoRad), 1e-9);
  EXPECT_EQ(a->Extension, 2.984);  // kept for the file
  // The placement carries the hook and the extra weights' centres alike.
  SetMatrixTranslation(a->Placement, {100, 0, 0});
  a->GeometryValid = false;
  EXPECT_NEAR(a->RopePoint().X, 103 + 1.782 + 4.29 * std::sin(30 * GeoRad), 1e-9);
  ExpectPointNear(a->TransformLocal({1, 1, 1}), {104, -1, 2}, 1e-12);
}

TEST(AFrameGeometry, AimAtSweepsOrTakesTheNearerEnd) {
  TCraneFixtureOwner owner;
  TMavaLoadAFrame* a = owner.NewAFrame();
  const double l = 4.29 + 2.984, hx = 1.782, hz = 0.66;
  // Inside the sweep the hook comes over the target (linear between
  // steps of 1.36 degrees: well within a centimetre).
  for (const double t : {0.0, 20.0, 40.0}) {
    SCOPED_TRACE(t);
    const double x = hx + l * std::sin(t * GeoRad);
    a->AimAt({x, 0, -5});
    EXPECT_NEAR(a->RopePoint().X, x, 5e-3);
    EXPECT_NEAR(a->Tilt, t, 0.1);
    EXPECT_NEAR(a->HookDrop, a->RopePoint().Z + 5, 1e-12);
  }
  a->AimAt({40, 0, 0});
  EXPECT_EQ(a->Tilt, a->TiltMax);
  a->AimAt({-40, 0, 50});
  EXPECT_EQ(a->Tilt, a->TiltMin);
  EXPECT_LT(a->HookDrop, 0.0);
  EXPECT_NEAR(a->HookDrop, a->CurrentPosition().Z + hz + l * std::cos(a->TiltMin * GeoRad) - 50, 1e-9);
}

// --- Weights ------------------------------------------------------------------

TEST(CraneGeometry, WeightCentresFollowBoomOrSlewOnly) {
  TCraneFixtureOwner owner;
  TMavaLoadCrane* c = owner.NewCrane();
  c->SetPositionPoint({2, 3, 1});
  c->Rebuild();
  c->Weights.push_back({"Winch", {4, 0, 0}, 1.5, true});
  c->Weights.push_back({"Cabin", {4, 0, 0}, 2.0, false});
  c->BoomCentreOfGravity = {6, 0, 0};
  c->SetSlewAngle(90);
  for (const double luff : {10.0, 60.0}) {
    c->SetLuffAngle(luff);
    const double f = luff * GeoRad;
    ExpectPointNear(c->WeightInShip(0).CenterOfGravity, {2, 3 + 4 * std::cos(f), 5 + 4 * std::sin(f)}, 1e-9);
    ExpectPointNear(c->WeightInShip(1).CenterOfGravity, {2, 7, 5}, 1e-9);
    ExpectPointNear(c->BoomCentre(), {2, 3 + 6 * std::cos(f), 5 + 6 * std::sin(f)}, 1e-9);
  }
  EXPECT_EQ(c->WeightInShip(0).Weight, 1.5);
  EXPECT_EQ(c->WeightInShip(2).Weight, 0.0);
  EXPECT_EQ(c->FlyJibCentre().Z, 0.0);  // no fly-jib
}

// --- Solids -------------------------------------------------------------------

TEST(CraneGeometry, SolidsAreClosedAndOutward) {
  ORLAVO_REQUIRE_TOOL(admesh, "admesh", "admesh");
  TCraneFixtureOwner owner;
  TMavaLoadCrane* plain = owner.NewCrane();
  TMavaLoadCrane* flyJib = owner.NewCrane();
  TMavaFlyJib* f = flyJib->AddFlyJib();
  f->SheaveRadius = 0.3;
  flyJib->FlyJibIndex = 0;
  flyJib->Rebuild();
  TMavaLoadCrane* knuckle = owner.NewCrane();
  knuckle->KnuckleBoom = true;
  knuckle->SetExtension(1);
  knuckle->SetJibAngle(60);
  knuckle->Rebuild();
  TMavaLoadAFrame* aframe = owner.NewAFrame();
  aframe->Rebuild();
  struct {
    const char* Name;
    TMavaLoadCraneBase* Gear;
    int Parts;
  } const cases[] = {
      // Foot and column, two girders, the cross box, two cheeks, the sheave.
      {"crane", plain, 7},
      {"fly-jib", flyJib, 9},
      // Foot and column, the boom, the joint, the jib, its extension.
      {"knuckle", knuckle, 5},
      // Two rails, two brackets, two legs, two extensions, the beam, and per
      // side a foot bracket, an attachment bracket and two tubes.
      {"A-frame", aframe, 17},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.Name);
    TMavaPolyMesh& m = *t.Gear->Mesh;
    ExpectConsistentlyClosed(m);
    EXPECT_GT(m.VolumeAndArea().Volume, 0.0);
    const std::string report = GeoAdmeshReport(admesh, m);
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(GeoReportValue(report, "Number of parts"), t.Parts) << report;
    EXPECT_EQ(GeoReportValue(report, "Backwards edges"), 0.0) << report;
    EXPECT_EQ(GeoReportValue(report, "Facets reversed"), 0.0) << report;
    EXPECT_GE(GeoReportValue(report, "Volume"), 0.0) << report;
  }
}

TEST(CraneGeometry, CreasesOnlyWhereFacesMeetSharply) {
  TCraneFixtureOwner owner;
  TMavaLoadCrane* c = owner.NewCrane();
  TMavaPolyMesh& m = *c->Mesh;
  // Column: the 36-gon's sides meet at 10 degrees, the pedestal's at 90.
  const double zc = c->PedestalHeight + c->TransitionHeight;
  int columnSides = 0, footCorners = 0;
  for (int i = 0; i < m.NumberOfEdges(); ++i) {
    const TMavaPolyMeshEdge* e = m.GetEdge(i);
    const T3DCoordinate a = e->StartPoint->Coordinate, b = e->EndPoint->Coordinate;
    const double za = std::min(a.Z, b.Z), zb = std::max(a.Z, b.Z);
    if (std::fabs(za - zc) < 1e-9 && std::fabs(zb - zc - c->ColumnHeight) < 1e-9) {
      ++columnSides;
      EXPECT_FALSE(e->Crease);
    }
    if (std::fabs(a.X - b.X) < 1e-12 && std::fabs(a.Y - b.Y) < 1e-12 && za == 0.0 && zb == c->PedestalHeight) {
      ++footCorners;
      EXPECT_TRUE(e->Crease);
    }
  }
  EXPECT_EQ(columnSides, 36);
  EXPECT_EQ(footCorners, 4);
}

// --- Placing, extents, drawing -------------------------------------------------

TEST(CraneGeometry, PlaceMovesOnlyTheBoomAndRestoreIsExact) {
  TCraneFixtureOwner owner;
  TMavaLoadCrane* c = owner.NewCrane();
  TMavaPolyMesh& m = *c->Mesh;
  std::vector<T3DCoordinate> built;
  for (int i = 0; i < m.NumberOfPoints(); ++i) built.push_back(m.GetPoint(i)->Coordinate);
  const int faces = m.NumberOfFaces();
  c->SetSlewAngle(90);
  c->SetLuffAngle(0);  // the sheave ring's outermost point is then a mesh point
  c->PlaceMesh();
  c->PlaceMesh();  // twice: still measured from the solid as built
  int moved = 0;
  for (int i = 0; i < m.NumberOfPoints(); ++i) moved += Distance3D(built[static_cast<std::size_t>(i)], m.GetPoint(i)->Coordinate) > 1e-9;
  EXPECT_EQ(moved, c->MovingPoints.Count());
  // The sheave's top lies at the rope point less the sheave radius inward.
  T3DCoordinate lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
  for (int i = 0; i < c->MovingPoints.Count(); ++i) {
    const T3DCoordinate p = c->MovingPoints.Items(i)->Coordinate;
    hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y), std::max(hi.Z, p.Z)};
  }
  EXPECT_NEAR(hi.Y, c->RopePoint().Y, 1e-9);
  c->RestoreMesh();
  for (int i = 0; i < m.NumberOfPoints(); ++i) EXPECT_EQ(Distance3D(built[static_cast<std::size_t>(i)], m.GetPoint(i)->Coordinate), 0.0);
  EXPECT_EQ(m.NumberOfFaces(), faces);

  // Extents see the boom where it stands, and leave the solid as built.
  c->Extents(lo, hi);
  EXPECT_NEAR(hi.Y, c->RopePoint().Y, 1e-9);
  EXPECT_LT(hi.X, 2.0);
  EXPECT_FALSE(c->MeshPlaced());
  EXPECT_EQ(Distance3D(built.back(), m.GetPoint(m.NumberOfPoints() - 1)->Coordinate), 0.0);
}

namespace {
class TThrowingCraneViewport : public TRecordingOpenGLViewport {
public:
  void SetLineWidth(float) override { throw std::runtime_error("lost context"); }
};
}  // namespace

TEST(CraneGeometry, DrawingRestoresTheSolidEvenWhenItFails) {
  TCraneFixtureOwner owner;
  TMavaLoadCrane* c = owner.NewCrane();
  c->SetSlewAngle(70);
  const T3DCoordinate tip = c->MovingPoints.Items(c->MovingPoints.Count() - 1)->Coordinate;
  TThrowingCraneViewport failing;
  EXPECT_THROW(c->DrawGL(failing, true, {0, 0, 1}, true, false), std::runtime_error);
  EXPECT_FALSE(c->MeshPlaced());
  EXPECT_EQ(Distance3D(tip, c->MovingPoints.Items(c->MovingPoints.Count() - 1)->Coordinate), 0.0);
}

TEST(CraneGeometry, DrawingHandsRopeAndSymbolsToTheViewport) {
  TCraneFixtureOwner owner;
  TMavaLoadCrane* c = owner.NewCrane();
  c->Color = MakeColor(200, 101, 10);
  c->BoomWeight = 12;
  c->Weights.push_back({"Winch", {4, 0, 0}, 1.5, true});
  c->HookDrop = 3;
  TRecordingOpenGLViewport v;
  c->DrawGL(v, true, {0, 0, 1}, true, false);
  EXPECT_EQ(c->Mesh->CreaseColor, MakeColor(100, 50, 5));
  const T3DCoordinate r = c->RopePoint();
  std::vector<TViewportCall> lines;  // the rope's, not the solid's edges
  for (const TViewportCall& l : v.CallsOf("Lines"))
    if (l.Points.size() == 2 && Distance3D(l.Points[0], r) < 1e-12) lines.push_back(l);
  ASSERT_EQ(lines.size(), 1u);  // no rope lead point
  ExpectPointNear(lines[0].Points[0], r, 1e-12);
  ExpectPointNear(lines[0].Points[1], {r.X, r.Y, r.Z - 3}, 1e-12);
  const auto symbols = v.CallsOf("DrawCentreOfGravity");
  ASSERT_EQ(symbols.size(), 2u);
  EXPECT_EQ(symbols[0].Values[4], double(0xFF00FF));
  EXPECT_EQ(symbols[0].Text.rfind("Winch - ", 0), 0u);
  ExpectPointNear(symbols[1].Points[0], c->BoomCentre(), 1e-12);
  EXPECT_EQ(symbols[1].Text, c->Name);
  // On top: depth testing off around the symbols and back on.
  const auto ops = v.Ops();
  const auto off = std::find(ops.begin(), ops.end(), "SetCapability");
  ASSERT_NE(off, ops.end());
  EXPECT_TRUE(v.Capabilities[GcDepthTest]);
  EXPECT_TRUE(v.Lighting);
  EXPECT_FALSE(c->MeshPlaced());

  // Coordinates instead of names, and a symbol at the rope point.
  TRecordingOpenGLViewport w;
  c->DrawGL(w, false, {0, 0, 1}, false, true);
  const auto labelled = w.CallsOf("DrawCentreOfGravity");
  ASSERT_EQ(labelled.size(), 2u);
  EXPECT_EQ(labelled[1].Text, CoordinateToText(r, 3));
  EXPECT_TRUE(w.CallsOf("SetCapability").empty());
}
