// A hard-chine hull built from its chine curves: the net it makes, and what
// it leaves alone of the model it is added to.
#include <gtest/gtest.h>

#include "geometry/MavaSpline.h"
#include "model/MavaMarker.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "support/HullFixtures.h"
#include "support/RecordingDialogs.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

std::unique_ptr<TMavaSpline> Line(std::vector<T3DCoordinate> Points) {
  auto S = TMavaSpline::Create();
  for (const T3DCoordinate& P : Points) S->Add(P);
  return S;
}

// Two straight chines 2 m long: a bottom chine at y = 0.5 and a sheer at (1, 1).
std::vector<std::unique_ptr<TMavaSpline>> TwoChines() {
  std::vector<std::unique_ptr<TMavaSpline>> C;
  C.push_back(Line({{0, 0.5, 0}, {1, 0.5, 0}, {2, 0.5, 0}}));
  C.push_back(Line({{0, 1, 1}, {1, 1, 1}, {2, 1, 1}}));
  return C;
}

TMavaSubdivisionLayer* LayerNamed(TMavaSubdivisionSurface& S, const std::string& Name) {
  for (auto& L : S.Layers)
    if (L->GetName() == Name) return L.get();
  return nullptr;
}

}  // namespace

TEST(HullFromChines, TwoChinesMakeOneStrakeAndCloseTheHull) {
  auto M = TTavren::Create();
  auto Chines = TwoChines();
  M->BuildHullFromChines(3, Chines);
  EXPECT_TRUE(Chines.empty());
  TMavaSubdivisionSurface& S = *M->Surface;

  TMavaSubdivisionLayer* Strake = LayerNamed(S, "Strake 1");
  ASSERT_NE(Strake, nullptr);
  EXPECT_EQ(Strake->NumberOfItems(), 2);
  EXPECT_TRUE(Strake->GetDevelopable());
  TMavaSubdivisionLayer* Close = LayerNamed(S, "Close hull");
  ASSERT_NE(Close, nullptr);
  // Five boundary points (last row, the first chine, first row), four faces
  // down to their copies on the centre plane.
  EXPECT_EQ(Close->NumberOfItems(), 4);
  EXPECT_EQ(LayerNamed(S, "Strake 2"), nullptr);

  // Straight, evenly sampled chines: the control points are the samples.
  for (double x : {0.0, 1.0, 2.0}) {
    bool Bottom = false, Sheer = false, Centre = false;
    for (TMavaSubdivisionControlPoint* P : S.ControlPoints) {
      const T3DCoordinate C = P->GetCoordinate();
      if (std::abs(C.X - x) > 1e-9) continue;
      Bottom |= std::abs(C.Y - 0.5) < 1e-9 && std::abs(C.Z) < 1e-9;
      Sheer |= std::abs(C.Y - 1) < 1e-9 && std::abs(C.Z - 1) < 1e-9;
      Centre |= C.Y == 0.0;
    }
    EXPECT_TRUE(Bottom && Sheer && Centre) << x;
  }
  // Every control point is used by a face.
  for (TMavaSubdivisionControlPoint* P : S.ControlPoints) EXPECT_GT(P->NumberOfFaces(), 0);

  // The chines stay as markers, run along as control curves, and are creased.
  ASSERT_EQ(M->NumberOfMarkers(), 2);
  EXPECT_EQ(static_cast<TMavaMarker*>(M->Marker(1))->Spline->GetNumberOfPoints(), 3);
  ASSERT_EQ(S.NumberOfControlCurves(), 2);
  for (TMavaSubdivisionControlCurve* C : S.ControlCurves) {
    ASSERT_EQ(C->NumberOfControlPoints(), 3);
    for (int i = 1; i < 3; ++i) {
      TMavaSubdivisionEdge* E = S.EdgeExists(C->GetControlPoint(i - 1), C->GetControlPoint(i));
      ASSERT_NE(E, nullptr);
      EXPECT_TRUE(E->Crease);
      EXPECT_EQ(E->Curve, C);
    }
  }
  EXPECT_GE(M->GetPrecision(), FpHigh);
  EXPECT_TRUE(M->GetFileChanged());
}

// Curved chines: along each creased chine the limit of the net is the
// uniform cubic B-spline of its control points, whose points at the control
// points are (P[k-1] + 4 P[k] + P[k+1]) / 6 inside and P[k] at the ends.
// That limit must pass through the chine's samples at t = k / (N - 1).
TEST(HullFromChines, TheChinesLimitPassesThroughTheirSamples) {
  auto M = TTavren::Create();
  std::vector<std::unique_ptr<TMavaSpline>> C;
  C.push_back(Line({{0, 0.2, 0.1}, {3, 0.9, 0}, {7, 1.1, 0.05}, {10, 0.4, 0.6}}));  // bottom chine
  C.push_back(Line({{0, 1.0, 1.4}, {4, 1.8, 1.2}, {8, 1.7, 1.3}, {10, 1.0, 1.9}}));  // sheer
  const int N = 7;
  std::vector<std::vector<T3DCoordinate>> Samples;
  for (auto& Chine : C) {
    Samples.emplace_back();
    for (int k = 0; k < N; ++k) Samples.back().push_back(Chine->Value(double(k) / (N - 1)));
  }
  M->BuildHullFromChines(N, C);
  TMavaSubdivisionSurface& S = *M->Surface;
  ASSERT_EQ(S.NumberOfControlCurves(), 2);
  for (int c = 0; c < 2; ++c) {
    TMavaSubdivisionControlCurve* Curve = S.ControlCurves.Items(c);
    ASSERT_EQ(Curve->NumberOfControlPoints(), N);
    const auto P = [&](int k) { return Curve->GetControlPoint(k)->GetCoordinate(); };
    for (int k = 0; k < N; ++k) {
      T3DCoordinate L = P(k);
      if (k > 0 && k < N - 1)
        L = {(P(k - 1).X + 4 * P(k).X + P(k + 1).X) / 6, (P(k - 1).Y + 4 * P(k).Y + P(k + 1).Y) / 6,
             (P(k - 1).Z + 4 * P(k).Z + P(k + 1).Z) / 6};
      EXPECT_LT(Distance3D(L, Samples[(std::size_t)c][(std::size_t)k]), 1e-9) << c << "," << k;
    }
  }
}

TEST(HullFromChines, TheUsersModelIsLeftAsItWas) {
  auto M = TTavren::Create();
  TMavaSubdivisionSurface& S = *M->Surface;
  S.GetLayer(0)->SetName("Deck");
  S.GetLayer(0)->SetDevelopable(false);
  TMavaSubdivisionLayer* Empty = S.AddNewLayer();
  Empty->SetName("Later");
  TMavaSubdivisionControlPoint* Loose = S.AddControlPoint({5, 5, 5}, false);
  AddFaceAt(S, {{10, 0, 0}, {11, 0, 0}, {11, 1, 0}}, S.GetLayer(0));
  M->SetPrecision(FpVeryHigh);
  auto Chines = TwoChines();
  M->BuildHullFromChines(3, Chines);

  EXPECT_EQ(S.GetLayer(0)->GetName(), "Deck");
  EXPECT_FALSE(S.GetLayer(0)->GetDevelopable());
  EXPECT_EQ(S.GetLayer(1), Empty);
  EXPECT_EQ(Empty->GetName(), "Later");
  EXPECT_TRUE(S.ContainsControlPoint(Loose));
  EXPECT_EQ(S.GetLayer(0)->NumberOfItems(), 1);
  EXPECT_EQ(M->GetPrecision(), FpVeryHigh);
}

TEST(HullFromChines, SamplesBelowTheCentrePlaneComeOutOnIt) {
  auto M = TTavren::Create();
  std::vector<std::unique_ptr<TMavaSpline>> C;
  C.push_back(Line({{0, -0.2, 0}, {2, -0.2, 0}}));  // a keel drawn slightly to port
  C.push_back(Line({{0, 1, 1}, {2, 1, 1}}));
  M->BuildHullFromChines(3, C);
  for (TMavaSubdivisionControlPoint* P : M->Surface->ControlPoints) EXPECT_GE(P->GetCoordinate().Y, 0.0);
  // The keel lies on the centre plane, so it is its own copy: the closing
  // faces along it would have two points and are not made.
  TMavaSubdivisionLayer* Close = LayerNamed(*M->Surface, "Close hull");
  ASSERT_NE(Close, nullptr);
  EXPECT_EQ(Close->NumberOfItems(), 2);  // only the two ends
}

TEST(HullFromChines, TooFewPointsOrChinesBuildNothing) {
  TDialogRecorder Quiet;
  for (int N : {1, 0, -3}) {
    auto M = TTavren::Create();
    auto Chines = TwoChines();
    M->BuildHullFromChines(N, Chines);
    EXPECT_TRUE(Chines.empty()) << N;
    EXPECT_EQ(M->Surface->NumberOfControlPoints(), 0) << N;
    EXPECT_EQ(M->NumberOfMarkers(), 0) << N;
    EXPECT_FALSE(M->GetFileChanged()) << N;
  }
  auto M = TTavren::Create();
  std::vector<std::unique_ptr<TMavaSpline>> One;
  One.push_back(Line({{0, 1, 1}, {2, 1, 1}}));
  M->BuildHullFromChines(3, One);
  EXPECT_EQ(M->Surface->NumberOfControlPoints(), 0);
}

// The last step of the build asks for the main particulars while they are
// missing and opens the project settings (one undoable edit) when the user
// agrees; the finished hull is there by then. Once given, nobody is asked.
TEST(HullFromChines, AsksForTheMainParticularsWhenTheyAreMissing) {
  TDialogRecorder Dialogs;
  auto M = TTavren::Create();
  int Opened = 0;
  M->OnDialogExecute = [&](TTavren* Model, TMavaDialogType Kind, std::int32_t Page) {
    ++Opened;
    EXPECT_EQ(Kind, dtProjectSettings);
    EXPECT_EQ(Page, 0);
    EXPECT_GT(Model->Surface->NumberOfControlFaces(), 0);
    Model->ProjectSettings->SetLength(2.0);
    return true;
  };
  Dialogs->Answers = {mrNo, mrYes};
  auto Chines = TwoChines();
  M->BuildHullFromChines(3, Chines);
  ASSERT_EQ(Dialogs.Count(), 1u);
  EXPECT_NE(Dialogs.Messages()[0].Text.find("The main particulars have not been specified"), std::string::npos);
  EXPECT_EQ(Opened, 0);  // declined
  EXPECT_FALSE(M->ProjectSettings->MainParticularsSet);

  Chines = TwoChines();
  M->BuildHullFromChines(3, Chines);
  EXPECT_EQ(Dialogs.Count(), 2u);
  EXPECT_EQ(Opened, 1);
  EXPECT_TRUE(M->ProjectSettings->MainParticularsSet);
  EXPECT_DOUBLE_EQ(M->ProjectSettings->LengthBetweenPerpendiculars(), 2.0);

  Chines = TwoChines();
  M->BuildHullFromChines(3, Chines);
  EXPECT_EQ(Dialogs.Count(), 2u);
  EXPECT_EQ(Opened, 1);
}
