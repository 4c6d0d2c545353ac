// The example models against closed-form sections: the box barge is the
// box itself; the Wigley hull approximates its parabolic formula; every
// shipped file is what the builders make now.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>

#include "app/MavaExampleModels.h"
#include "app/MavaProjectSettingsEdit.h"
#include "model/MavaEdit.h"
#include "model/MavaIntersection.h"
#include "model/TavrenUnit.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingFileDialogs.h"
#include "support/TempXdgHome.h"
#include "surface/MavaSubdivisionSurface.h"
#include "support/TestFolders.h"

namespace {

double SectionArea(TTavren& M, std::uint8_t Kind, const T3DPlane& Plane, double Draft) {
  auto I = std::make_unique<TMavaIntersection>(&M);
  I->IntersectionType = Kind;
  I->SetPlane(Plane);
  TMavaIntersection* P = I.get();
  (Kind == FiStation ? M.Stations : M.Waterlines).push_back(std::move(I));
  double Area = 0, Moments[2];
  T3DCoordinate Centroid{};
  P->CalculateAreaProperties({0, 0, 1, -Draft}, Area, Centroid, Moments);
  return Area;
}

TEST(Examples, BoxBargeIsTheBoxItself) {
  auto M = TTavren::Create();
  BuildBoxBarge(*M);
  // 30 x 8 m at a 2 m draft.
  EXPECT_NEAR(SectionArea(*M, FiStation, {1, 0, 0, -15}, 2.0), 8.0 * 2.0, 1e-6);
  EXPECT_NEAR(SectionArea(*M, FiStation, {1, 0, 0, -4}, 2.0), 8.0 * 2.0, 1e-6);
  EXPECT_NEAR(SectionArea(*M, FiWaterline, {0, 0, 1, -2}, 2.0), 30.0 * 8.0, 1e-6);
  EXPECT_TRUE(M->ProjectSettings->MainParticularsSet);
  EXPECT_DOUBLE_EQ(M->ProjectSettings->LengthBetweenPerpendiculars(), 30.0);
}

// Whether the refined surface has a point at C (the surface passes through
// the corner instead of rounding it off).
bool ExampleSurfaceHasPoint(TMavaSubdivisionSurface& S, const T3DCoordinate& C) {
  for (int i = 0; i < S.NumberOfPoints(); ++i) {
    const T3DCoordinate P = S.GetPoint(i)->GetCoordinate();
    if (std::abs(P.X - C.X) < 1e-9 && std::abs(P.Y - C.Y) < 1e-9 && std::abs(P.Z - C.Z) < 1e-9) return true;
  }
  return false;
}

void ExampleSectionExtents(TTavren& M, std::uint8_t Kind, const T3DPlane& Plane, T3DCoordinate& Min,
                           T3DCoordinate& Max) {
  auto I = std::make_unique<TMavaIntersection>(&M);
  I->IntersectionType = Kind;
  I->SetPlane(Plane);
  TMavaIntersection* P = I.get();
  (Kind == FiStation ? M.Stations : M.Waterlines).push_back(std::move(I));
  P->CreateCurves();
  Min = {1e30, 1e30, 1e30}, Max = {-1e30, -1e30, -1e30};
  P->Extents(Min, Max);
}

// The example as a user meets it: built, saved and opened again.
std::unique_ptr<TTavren> ExampleAsReopened(const std::function<void(TTavren&)>& Build) {
  auto Made = TTavren::Create();
  Build(*Made);
  QTemporaryDir Dir;
  const std::string Name = Dir.filePath("example.ovm").toStdString();
  TFileDialogRecorder Files;
  Files.Accept(Name);
  EXPECT_TRUE(Made->Edit->SaveFileAs());
  Made.reset();  // lets the file go
  auto M = TTavren::Create();
  TDialogRecorder Dialogs;
  EXPECT_TRUE(M->Edit->LoadFile(Name, false, false));
  EXPECT_TRUE(Dialogs.Messages().empty());
  M->Edit->ReleaseClaim();
  return M;
}

// The box at its ends, as saved and opened again: the end faces reach the centre line at deck height,
// the stations at the first and last 1 % of the length are the full
// rectangle, and every point of the surface lies on one of the box's planes.
TEST(Examples, BoxBargeIsABoxAtItsEndsToo) {
  TTempXdgHome Home;
  auto M = ExampleAsReopened(BuildBoxBarge);
  TMavaSubdivisionSurface& S = *M->Surface;
  S.Rebuild();
  for (double X : {0.0, 30.0})
    for (double Y : {0.0, 4.0})
      for (double Z : {0.0, 3.0}) EXPECT_TRUE(ExampleSurfaceHasPoint(S, {X, Y, Z})) << X << ", " << Y << ", " << Z;
  for (int i = 0; i < S.NumberOfPoints(); ++i) {
    const T3DCoordinate P = S.GetPoint(i)->GetCoordinate();
    const auto Near = [](double A, double B) { return std::abs(A - B) < 1e-9; };
    const bool OnBox = Near(P.X, 0) || Near(P.X, 30) || Near(P.Y, 4) || Near(P.Z, 0) || Near(P.Y, 0);
    const bool Inside = P.X > -1e-9 && P.X < 30 + 1e-9 && P.Y > -1e-9 && P.Y < 4 + 1e-9 && P.Z > -1e-9 && P.Z < 3 + 1e-9;
    EXPECT_TRUE(OnBox && Inside)
        << "point " << i << " at " << P.X << ", " << P.Y << ", " << P.Z;
  }
  T3DCoordinate Min, Max;
  S.Extents(Min, Max);
  EXPECT_NEAR(Min.X, 0, 1e-9);
  EXPECT_NEAR(Min.Y, 0, 1e-9);
  EXPECT_NEAR(Min.Z, 0, 1e-9);
  EXPECT_NEAR(Max.X, 30, 1e-9);
  EXPECT_NEAR(Max.Y, 4, 1e-9);
  EXPECT_NEAR(Max.Z, 3, 1e-9);
  for (double X : {0.3, 29.7}) {
    SCOPED_TRACE(X);
    EXPECT_NEAR(SectionArea(*M, FiStation, {1, 0, 0, -X}, 2.0), 16.0, 1e-6);
    ExampleSectionExtents(*M, FiStation, {1, 0, 0, -X}, Min, Max);
    EXPECT_NEAR(Min.Z, 0, 1e-9);
    EXPECT_NEAR(Max.Z, 3, 1e-9);
    EXPECT_NEAR(Max.Y, 4, 1e-9);
  }
  // The deck outline, just below the deck edge: the full rectangle.
  EXPECT_NEAR(SectionArea(*M, FiWaterline, {0, 0, 1, -2.97}, 2.97), 30.0 * 8.0, 1e-6);
}

void ExampleWigleyEnds(TTavren& M) {
  TMavaSubdivisionSurface& S = *M.Surface;
  S.Rebuild();
  for (double X : {0.0, 40.0})
    for (double Z : {0.0, 3.5}) EXPECT_TRUE(ExampleSurfaceHasPoint(S, {X, 0, Z})) << X << ", " << Z;
  T3DCoordinate Min, Max;
  S.Extents(Min, Max);
  EXPECT_NEAR(Min.X, 0, 1e-9);
  EXPECT_NEAR(Max.X, 40, 1e-9);
  EXPECT_NEAR(Min.Z, 0, 1e-9);
  EXPECT_NEAR(Max.Z, 3.5, 1e-9);
  EXPECT_NEAR(Max.Y, 2, 0.03);
  for (double X : {0.4, 39.6}) {
    SCOPED_TRACE(X);
    ExampleSectionExtents(M, FiStation, {1, 0, 0, -X}, Min, Max);
    EXPECT_NEAR(Min.Z, 0, 1e-9);
    EXPECT_NEAR(Max.Z, 3.5, 1e-9);
    EXPECT_NEAR(Max.Y, WigleyHalfBreadth(X, 3.5), 0.01);
  }
  int DeckPoints = 0;
  for (int i = 0; i < S.NumberOfPoints(); ++i) {
    const T3DCoordinate P = S.GetPoint(i)->GetCoordinate();
    if (std::abs(P.Z - 3.5) > 1e-9) continue;
    ++DeckPoints;
    EXPECT_NEAR(P.Y, WigleyHalfBreadth(P.X, 3.5), 0.03) << "deck edge at x " << P.X;
  }
  EXPECT_GT(DeckPoints, 20);
}

TEST(Examples, WigleyHullFollowsItsFormula) {
  auto M = TTavren::Create();
  BuildWigleyHull(*M);
  // y = B/2 (1 - 4 xi^2)(1 - zeta^2), L 40, B 4, T 2.5, with xi = x/L - 1/2
  // and zeta = (T - z)/T (0 at and above the waterline). Every point of the
  // control net lies on it.
  const auto Formula = [](double X, double Z) {
    const double Xi = X / 40.0 - 0.5, Zeta = std::max(0.0, (2.5 - Z) / 2.5);
    return 2.0 * (1 - 4 * Xi * Xi) * (1 - Zeta * Zeta);
  };
  ASSERT_GT(M->Surface->NumberOfControlPoints(), 50);
  for (int i = 0; i < M->Surface->NumberOfControlPoints(); ++i) {
    const T3DCoordinate P = M->Surface->GetControlPoint(i)->GetCoordinate();
    EXPECT_NEAR(P.Y, Formula(P.X, P.Z), 1e-12) << "control point " << i << " at " << P.X << ", " << P.Z;
  }
  // The midship section below the waterline is 2/3 B T, the waterplane
  // 2/3 L B. The formula's sections are convex and the limit surface lies
  // inside its net: each area is below the formula's, by at most 3 %.
  const double Midship = SectionArea(*M, FiStation, {1, 0, 0, -20}, 2.5);
  const double Waterplane = SectionArea(*M, FiWaterline, {0, 0, 1, -2.5}, 2.5);
  const double MidshipFormula = 2.0 / 3.0 * 4.0 * 2.5, WaterplaneFormula = 2.0 / 3.0 * 40.0 * 4.0;
  EXPECT_LT(Midship, MidshipFormula);
  EXPECT_GT(Midship, 0.97 * MidshipFormula);
  EXPECT_LT(Waterplane, WaterplaneFormula);
  EXPECT_GT(Waterplane, 0.97 * WaterplaneFormula);
  EXPECT_DOUBLE_EQ(WigleyHalfBreadth(20, 2.5), 2.0);
  EXPECT_DOUBLE_EQ(WigleyHalfBreadth(0, 1.0), 0.0);
  EXPECT_DOUBLE_EQ(WigleyHalfBreadth(20, 0), 0.0);
}

// At the ends, as saved and opened again: the profile is a rectangle (keel
// and deck meet the stem and stern at right angles), the stations at the
// first and last 1 % of the length reach from the keel to the deck and are
// as wide as the formula, and the deck outline follows the formula.
TEST(Examples, WigleyHullFollowsItsFormulaAtTheEnds) {
  TTempXdgHome Home;
  ExampleWigleyEnds(*ExampleAsReopened(BuildWigleyHull));
}

// The corner points are made with the hull, not found by the surface's
// first check of its net: a model saved before it was ever shown would
// otherwise be another shape when opened again.
TEST(Examples, TheNetsCheckChangesNoPointType) {
  for (const auto& Build : {BuildBoxBarge, BuildWigleyHull, BuildHardChineWorkboat}) {
    auto M = TTavren::Create();
    Build(*M);
    TMavaSubdivisionSurface& S = *M->Surface;
    std::vector<int> Types;
    for (int i = 0; i < S.NumberOfControlPoints(); ++i) Types.push_back(S.GetControlPoint(i)->VertexType);
    S.Rebuild();
    for (int i = 0; i < S.NumberOfControlPoints(); ++i)
      EXPECT_EQ(S.GetControlPoint(i)->VertexType, Types[(std::size_t)i]) << "point " << i;
  }
}

// Every face's corners run so that its normal points out of the hull: an
// opaque hull shows its underwater colour on the outside only. Seen from
// the middle of the hull's box on the centre plane, every face turns its
// front away.
TEST(Examples, EveryFaceFacesOutwards) {
  for (const auto& Build : {BuildBoxBarge, BuildWigleyHull, BuildHardChineWorkboat}) {
    auto M = TTavren::Create();
    Build(*M);
    TMavaSubdivisionSurface& S = *M->Surface;
    S.Rebuild();
    T3DCoordinate Min, Max;
    S.Extents(Min, Max);
    const T3DCoordinate Inside{(Min.X + Max.X) / 2, 0, (Min.Z + Max.Z) / 2};
    for (int i = 0; i < S.NumberOfControlFaces(); ++i) {
      TMavaSubdivisionControlFace* F = S.GetControlFace(i);
      const int N = F->NumberOfPoints();
      T3DCoordinate Centre{}, Area{};
      for (int k = 0; k < N; ++k) {
        const T3DCoordinate P = F->GetPoint(k)->GetCoordinate(), Q = F->GetPoint((k + 1) % N)->GetCoordinate();
        Centre = {Centre.X + P.X / N, Centre.Y + P.Y / N, Centre.Z + P.Z / N};
        // Twice the vector area: the sum of the edges' cross products.
        Area = {Area.X + P.Y * Q.Z - P.Z * Q.Y, Area.Y + P.Z * Q.X - P.X * Q.Z, Area.Z + P.X * Q.Y - P.Y * Q.X};
      }
      const double Out = Area.X * (Centre.X - Inside.X) + Area.Y * (Centre.Y - Inside.Y) + Area.Z * (Centre.Z - Inside.Z);
      EXPECT_GT(Out, 0) << "face " << i << " at " << Centre.X << ", " << Centre.Y << ", " << Centre.Z;
    }
  }
}

TEST(Examples, WorkboatHasACreasedChineAndAClosedTransom) {
  auto M = TTavren::Create();
  BuildHardChineWorkboat(*M);
  int Creases = 0;
  for (int i = 0; i < M->Surface->NumberOfControlEdges(); ++i) Creases += M->Surface->GetControlEdge(i)->Crease;
  // Five chine segments, the transom's four edges, the stem's edges.
  EXPECT_GE(Creases, 9);
  // Bottom wider at midship than near the bow, so the section shrinks forward.
  EXPECT_GT(SectionArea(*M, FiStation, {1, 0, 0, -5}, 0.7), SectionArea(*M, FiStation, {1, 0, 0, -10}, 0.7));
}

// The files carry save dates, so they are compared by what they hold: the
// control net point by point, the creases and the project settings.
TEST(Examples, ShippedFilesAreWhatTheBuildersMake) {
  TTempXdgHome Home;
  const std::pair<const char*, std::function<void(TTavren&)>> Examples[] = {
      {"box_barge.ovm", BuildBoxBarge},
      {"wigley_hull.ovm", BuildWigleyHull},
      {"hard_chine_workboat.ovm", BuildHardChineWorkboat},
  };
  for (const auto& [Name, Build] : Examples) {
    SCOPED_TRACE(Name);
    auto Fresh = TTavren::Create();
    Build(*Fresh);
    QTemporaryDir Dir;
    const std::string Copy = Dir.filePath(Name).toStdString();
    // A copy: opening claims the file, and the claim goes beside it.
    ASSERT_TRUE(QFile::copy(QString(ORLAVO_TEST_SOURCE) + "/../examples/" + Name, QString::fromStdString(Copy)))
        << "run build/examples/make_examples examples";
    auto Shipped = TTavren::Create();
    TDialogRecorder Dialogs;
    ASSERT_TRUE(Shipped->Edit->LoadFile(Copy, false, false));
    EXPECT_TRUE(Dialogs.Messages().empty());
    const TMavaSubdivisionSurface &A = *Fresh->Surface, &B = *Shipped->Surface;
    ASSERT_EQ(A.NumberOfControlPoints(), B.NumberOfControlPoints()) << "examples/ is out of date: run make_examples";
    ASSERT_EQ(A.NumberOfControlEdges(), B.NumberOfControlEdges());
    EXPECT_EQ(A.NumberOfControlFaces(), B.NumberOfControlFaces());
    for (int i = 0; i < A.NumberOfControlPoints(); ++i) {
      const T3DCoordinate P = A.GetControlPoint(i)->GetCoordinate(), Q = B.GetControlPoint(i)->GetCoordinate();
      EXPECT_TRUE(P.X == Q.X && P.Y == Q.Y && P.Z == Q.Z) << "point " << i;
    }
    for (int i = 0; i < A.NumberOfControlPoints(); ++i)
      EXPECT_EQ(A.GetControlPoint(i)->VertexType, B.GetControlPoint(i)->VertexType) << "point " << i;
    for (int i = 0; i < A.NumberOfControlEdges(); ++i)
      EXPECT_EQ(A.GetControlEdge(i)->Crease, B.GetControlEdge(i)->Crease) << "edge " << i;
    EXPECT_TRUE(ReadProjectSettings(*Fresh->ProjectSettings) == ReadProjectSettings(*Shipped->ProjectSettings));
    EXPECT_EQ(Shipped->GetPrecision(), FpMedium);
  }
}

}  // namespace
