// The modelling commands the exchange formats call: the model check on small
// nets (a turned face of a cube, a doubled edge, a T-junction), creases by
// the angle between faces, and intersections added by position.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "geometry/MavaPolyMesh.h"
#include "model/MavaEdit.h"
#include "model/MavaIntersection.h"
#include "model/TavrenUnit.h"
#include "support/HullFixtures.h"
#include "support/ModelFixtures.h"
#include "support/RecordingDialogs.h"
#include "support/TempXdgHome.h"
#include "surface/MavaPolyMeshFromSurface.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// The volume the refined hull encloses, from the polygon mesh made of it:
// positive when the faces' normals point outward.
double EnclosedVolume(TMavaSubdivisionSurface& S) {
  S.Rebuild();
  auto Mesh = TMavaPolyMesh::Create();
  CopySurfaceMesh(*Mesh, false, S.ControlFaces, false);
  return Mesh->VolumeAndArea().Volume;
}

struct TCheckModelFixture : ::testing::Test {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  std::unique_ptr<TTavren> M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
};

using CheckModel = TCheckModelFixture;

TEST_F(CheckModel, TurnsACubesTurnedFaceBackAsOneUndoStep) {
  AddCube(S, 2.0);
  const double outward = EnclosedVolume(S);
  ASSERT_GT(outward, 0);
  S.GetControlFace(3)->FlipNormal();
  ASSERT_LT(EnclosedVolume(S), 0.9 * outward);

  EXPECT_TRUE(M->Edit->CheckModel(true, false));
  EXPECT_EQ(M->Edit->LastModelCheck.InconsistentFaces, 1);
  EXPECT_EQ(M->Edit->LastModelCheck.TurnedFaces, 1);
  EXPECT_NEAR(EnclosedVolume(S), outward, 1e-9 * outward);
  EXPECT_EQ(M->NumberOfUndoObjects(), 1);
  EXPECT_TRUE(M->GetFileChanged());
  // The change is listed, not made silently.
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_NE(Dialogs.Messages()[0].Text.find("1"), std::string::npos);

  // Undo gives the turned face back.
  M->Edit->Undo();
  EXPECT_LT(EnclosedVolume(*M->Surface), 0.9 * outward);
}

TEST_F(CheckModel, AsksBeforeCorrectingAndLeavesTheNetWhenDeclined) {
  AddCube(S, 1.0);
  S.GetControlFace(0)->FlipNormal();
  const double before = EnclosedVolume(S);
  Dialogs.Answer(mrNo);
  EXPECT_FALSE(M->Edit->CheckModel(false, true));
  EXPECT_TRUE(M->Edit->LastModelCheck.Declined);
  EXPECT_EQ(EnclosedVolume(S), before);
  EXPECT_EQ(M->NumberOfUndoObjects(), 0);

  Dialogs.Answer(mrYes);
  EXPECT_TRUE(M->Edit->CheckModel(false, true));
  EXPECT_GT(EnclosedVolume(S), 0);
}

TEST_F(CheckModel, AnUnchangedModelGetsNoUndoStepAndNoMessage) {
  AddCube(S, 1.0);
  EXPECT_TRUE(M->Edit->CheckModel(false, true));
  EXPECT_TRUE(M->Edit->LastModelCheck.Clean());
  EXPECT_EQ(M->NumberOfUndoObjects(), 0);
  EXPECT_EQ(Dialogs.Count(), 0u);
  EXPECT_FALSE(M->GetFileChanged());
}

TEST_F(CheckModel, MergesADoubledEdgeKeepingItsCrease) {
  // Two quads made apart: the edge x = 1 lies twice, on points of its own.
  AddFaceAt(S, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  AddFaceAt(S, {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}});
  ASSERT_EQ(S.NumberOfControlPoints(), 8);
  ASSERT_EQ(S.NumberOfControlEdges(), 8);

  EXPECT_TRUE(M->Edit->CheckModel(true, true));
  EXPECT_EQ(M->Edit->LastModelCheck.DoubleEdges, 1);
  EXPECT_EQ(M->Edit->LastModelCheck.MergedPoints, 2);
  EXPECT_EQ(S.NumberOfControlPoints(), 6);
  EXPECT_EQ(S.NumberOfControlEdges(), 7);
  EXPECT_EQ(S.NumberOfControlFaces(), 2);
  int shared = 0;
  for (std::int32_t e = 0; e < S.NumberOfControlEdges(); ++e) {
    const TMavaSubdivisionControlEdge* E = S.GetControlEdge(e);
    if (E->NumberOfFaces() == 2) {
      ++shared;
      // The parts were apart, each with a crease at its border: joined, the
      // surface keeps that shape.
      EXPECT_TRUE(E->Crease);
    }
  }
  EXPECT_EQ(shared, 1);
  EXPECT_EQ(M->NumberOfUndoObjects(), 1);
  // Checked again, the net is clean.
  EXPECT_TRUE(M->Edit->CheckModel(true, false));
  EXPECT_TRUE(M->Edit->LastModelCheck.Clean());
}

TEST_F(CheckModel, ReportsATJunctionAndLeavesItSelected) {
  // Three quads on the edge (0,0,0)-(1,0,0), sharing its points.
  for (const T3DCoordinate& d : {T3DCoordinate{0, 1, 0}, T3DCoordinate{0, 0, 1}, T3DCoordinate{0, -1, -1}}) {
    std::vector<TMavaSubdivisionControlPoint*> p;
    for (const T3DCoordinate& c : {T3DCoordinate{0, 0, 0}, T3DCoordinate{1, 0, 0}, T3DCoordinate{1, d.Y, d.Z},
                                   T3DCoordinate{0, d.Y, d.Z}})
      p.push_back(S.AddControlPoint(c, true));
    S.AddControlFaceFromPoints(p, true, S.ActiveLayer);
  }
  const std::int32_t edges = S.NumberOfControlEdges();
  EXPECT_TRUE(M->Edit->CheckModel(true, true));
  EXPECT_EQ(M->Edit->LastModelCheck.NonManifoldEdges, 1);
  EXPECT_EQ(S.NumberOfControlEdges(), edges);
  ASSERT_EQ(S.NumberOfSelectedControlEdges(), 1);
  EXPECT_EQ(S.GetSelectedControlEdge(0)->NumberOfFaces(), 3);
  EXPECT_EQ(M->NumberOfUndoObjects(), 0);
  ASSERT_EQ(Dialogs.Count(), 1u);
  // Without Report (an export) such an edge alone passes quietly.
  S.ClearSelection();
  EXPECT_TRUE(M->Edit->CheckModel(false, false));
  EXPECT_EQ(Dialogs.Count(), 1u);
}

// An open tube along x whose cross section is a 2 x 2 square with one
// corner rounded by four facets: its edges along x meet at 90 degrees at
// the three square corners and at 22.5 degrees or less on the rounding.
void AddRoundedTube(TMavaSubdivisionSurface& S) {
  std::vector<T2DCoordinate> section{{0, 0}, {2, 0}, {2, 1.5}};
  for (int k = 1; k <= 3; ++k) {
    const double a = k * std::numbers::pi / 8;
    section.push_back({1.5 + 0.5 * std::cos(a), 1.5 + 0.5 * std::sin(a)});
  }
  section.push_back({1.5, 2});
  section.push_back({0, 2});
  const std::size_t n = section.size();
  for (std::size_t i = 0; i < n; ++i) {
    const T2DCoordinate a = section[i], b = section[(i + 1) % n];
    std::vector<TMavaSubdivisionControlPoint*> p;
    for (const T3DCoordinate& c : {T3DCoordinate{0, a.X, a.Y}, T3DCoordinate{0, b.X, b.Y},
                                   T3DCoordinate{1, b.X, b.Y}, T3DCoordinate{1, a.X, a.Y}})
      p.push_back(S.AddControlPoint(c, true));
    S.AddControlFaceFromPoints(p, true, S.ActiveLayer);
  }
}

TEST_F(CheckModel, CreasesByAngleOnlyTheSquareCornersAndRemovesThem) {
  AddRoundedTube(S);
  auto CreasedAlongX = [this] {
    int n = 0;
    for (std::int32_t e = 0; e < S.NumberOfControlEdges(); ++e) {
      const TMavaSubdivisionControlEdge* E = S.GetControlEdge(e);
      if (E->NumberOfFaces() == 2 && E->Crease) ++n;
    }
    return n;
  };
  ASSERT_EQ(CreasedAlongX(), 0);
  Dialogs->InputAnswers.push_back({"30"});
  M->Edit->CreaseEdgesByAngle(false);
  EXPECT_EQ(CreasedAlongX(), 3);
  EXPECT_EQ(M->NumberOfUndoObjects(), 1);
  // The creased edges are the corners: both ends at a square corner's y, z.
  for (std::int32_t e = 0; e < S.NumberOfControlEdges(); ++e) {
    const TMavaSubdivisionControlEdge* E = S.GetControlEdge(e);
    if (E->NumberOfFaces() != 2 || !E->Crease) continue;
    const T3DCoordinate c = E->StartPoint->GetCoordinate();
    EXPECT_TRUE((c.Y == 0 || c.Y == 2) && (c.Z == 0 || c.Z == 2)) << c.Y << " " << c.Z;
  }
  EXPECT_EQ(M->Edit->CreaseEdgesByAngle(true, 30.0), 3);
  EXPECT_EQ(CreasedAlongX(), 0);
  EXPECT_EQ(M->NumberOfUndoObjects(), 2);
  // Nothing to change leaves no undo step; a cancelled question does nothing.
  EXPECT_EQ(M->Edit->CreaseEdgesByAngle(true, 30.0), 0);
  M->Edit->CreaseEdgesByAngle(false);
  EXPECT_EQ(M->NumberOfUndoObjects(), 2);
  EXPECT_EQ(CreasedAlongX(), 0);
}

TEST(AddIntersection, StationsOfTheBoxBargeAreAddedOnceAndKeptSorted) {
  TTempXdgHome Home;
  auto M = TTavren::Create();
  AddHalfBox(*M, 2, true);
  TMavaIntersection* Mid = M->Edit->AddIntersection(FiStation, M->ConvertX(4.0), 0);
  ASSERT_NE(Mid, nullptr);
  EXPECT_EQ(Mid->NumberOfItems(), 1);
  double Area = 0, Moments[2];
  T3DCoordinate Centroid{};
  Mid->CalculateAreaProperties({0, 0, 1, -10}, Area, Centroid, Moments);
  EXPECT_NEAR(Area, 2 * 1.5 * 2.0, 1e-9);  // the whole section, both sides

  EXPECT_EQ(M->Edit->AddIntersection(FiStation, M->ConvertX(4.0), 0), nullptr);
  EXPECT_EQ(M->Edit->AddIntersection(FiStation, M->ConvertX(20.0), 0), nullptr);  // beyond the hull
  ASSERT_NE(M->Edit->AddIntersection(FiStation, M->ConvertX(2.0), 0), nullptr);
  ASSERT_NE(M->Edit->AddIntersection(FiStation, M->ConvertX(6.0), 0), nullptr);
  ASSERT_EQ(M->NumberOfStations(), 3);
  for (std::int32_t i = 1; i < M->NumberOfStations(); ++i)
    EXPECT_LT(M->Station(i - 1)->Distance(), M->Station(i)->Distance());

  TMavaIntersection* Diagonal = M->Edit->AddIntersection(FiDiagonal, M->ConvertZ(1.0), 0.0);
  ASSERT_NE(Diagonal, nullptr);
  EXPECT_NEAR(Diagonal->GetAngle(), 1.0, 1e-9);  // clamped to 1..179
  EXPECT_EQ(M->Edit->AddIntersection(7, 1.0, 0), nullptr);
}

}  // namespace
