// Flowlines: traces over hulls whose streamlines are known in closed form
// (an inclined plane climbs straight through the waterline; a flat bottom
// runs straight aft to its edge or to a hole), the empty cases, the
// invalidation by the model, the record at its version gates, and drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/MavaClipBox.h"
#include "foundation/MavaFileBuffer.h"
#include "geometry/MavaSpline.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/MavaFlowline.h"
#include "model/MavaPreferences.h"
#include "model/TavrenUnit.h"
#include "platform/ScreenMetrics.h"
#include "support/RecordingViewports.h"
#include "support/TempXdgHome.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// A grid of Nx x Ny unit quads at height Height(x), every edge creased so
// that the refined surface keeps the net's edges; Hole skips one quad.
void AddGrid(TTavren& M, int Nx, int Ny, double (*Height)(double), int HoleI = -1, int HoleJ = -1) {
  TMavaSubdivisionSurface& S = *M.Surface;
  std::vector<TMavaSubdivisionControlPoint*> P;
  for (int j = 0; j <= Ny; ++j)
    for (int i = 0; i <= Nx; ++i) P.push_back(S.AddControlPoint({double(i), double(j), Height(i)}, false));
  auto At = [&](int i, int j) { return P[(std::size_t)(j * (Nx + 1) + i)]; };
  for (int j = 0; j < Ny; ++j)
    for (int i = 0; i < Nx; ++i)
      if (i != HoleI || j != HoleJ)
        S.AddControlFaceFromPoints({At(i, j), At(i + 1, j), At(i + 1, j + 1), At(i, j + 1)}, true, nullptr);
  for (TMavaSubdivisionControlEdge* E : S.ControlEdges) E->SetCrease(true);
  S.SetSubdivisionLevel(2);
  S.Rebuild();
}

double Slope(double x) { return 2 - 0.2 * x; }
double Flat(double) { return 0; }

TMavaFlowline* AddFlowline(TTavren& M, const T3DCoordinate& Start, const T3DCoordinate& Second) {
  TMavaFlowline* F = TTavrenBase::Create<TMavaFlowline>(&M).release();
  M.Flowlines.Add(F);
  F->StartPoint = Start;
  F->SecondPoint = Second;
  return F;
}

TEST(FlowlineTrace, ClimbingLineEndsExactlyAtTheDraught) {
  // On the plane z = 2 - 0.2 x the flow (-1, 0, 0) projected into the plane
  // runs straight aft and up at y = const; it reaches the draught at x = (2 - T) / 0.2.
  for (double Draft : {1.07, 1.0}) {  // 1.0 meets the waterline at a vertex of the net
    SCOPED_TRACE(Draft);
    auto M = TTavren::Create();
    AddGrid(*M, 10, 2, Slope);
    M->ProjectSettings->SetDraft(Draft);
    TMavaFlowline* F = AddFlowline(*M, {8.2, 1.3, 10}, {8.2, 1.3, -10});
    F->Rebuild();
    ASSERT_TRUE(F->GetBuild());
    const int n = F->Curve->GetNumberOfPoints();
    ASSERT_GE(n, 3);
    EXPECT_LT(Distance3D(F->Curve->GetPoint(0), {8.2, 1.3, Slope(8.2)}), 1e-9);
    for (int i = 0; i < n; ++i) {
      const T3DCoordinate P = F->Curve->GetPoint(i);
      EXPECT_NEAR(P.Y, 1.3, 1e-9);
      EXPECT_NEAR(P.Z, Slope(P.X), 1e-9);
      if (i > 0) { EXPECT_LT(P.X, F->Curve->GetPoint(i - 1).X); }
    }
    const T3DCoordinate End = F->Curve->GetPoint(n - 1);
    EXPECT_EQ(End.Z, Draft);
    EXPECT_NEAR(End.X, (2 - Draft) / 0.2, 1e-9);
  }
}

TEST(FlowlineTrace, FlatBottomRunsAftToItsEdgeOrAHole) {
  // The refined vertices lie every 0.25: a start at (5.5, 1.5) is one, a
  // start at x = 5.5 lies on an edge across the flow.
  const struct {
    const char* Name;
    int HoleI, HoleJ;
    double StartX, StartY, EndX;
  } Cases[] = {{"plain", -1, -1, 5.6, 1.3, 0.0},
               {"hole", 2, 1, 5.6, 1.3, 3.0},
               {"start on a vertex", -1, -1, 5.5, 1.5, 0.0},
               {"start on an edge", -1, -1, 5.5, 1.3, 0.0}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto M = TTavren::Create();
    AddGrid(*M, 6, 3, Flat, C.HoleI, C.HoleJ);
    M->ProjectSettings->SetDraft(1.0);
    TMavaFlowline* F = AddFlowline(*M, {C.StartX, C.StartY, 1}, {C.StartX, C.StartY, -1});
    F->Rebuild();
    const int n = F->Curve->GetNumberOfPoints();
    ASSERT_GE(n, 2);
    EXPECT_LE(n, TMavaFlowline::MaxSteps + 1);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(F->Curve->GetPoint(i).Y, C.StartY, 1e-9);
      EXPECT_NEAR(F->Curve->GetPoint(i).Z, 0.0, 1e-12);
    }
    EXPECT_NEAR(F->Curve->GetPoint(n - 1).X, C.EndX, 1e-9);
  }
}

// A surface of revolution about the axis through the origin along Axis
// (0: x, 2: z): Rings rings of N points at axial positions Along[k] and radii
// Radius[k], joined by quads, with a triangle fan to a pole wherever a
// radius is 0. Faces face outwards.
void AddRevolution(TTavren& M, int Axis, int N, const std::vector<double>& Along, const std::vector<double>& Radius) {
  TMavaSubdivisionSurface& S = *M.Surface;
  const double Pi = std::acos(-1.0);
  std::vector<std::vector<TMavaSubdivisionControlPoint*>> Ring;
  for (std::size_t k = 0; k < Along.size(); ++k) {
    std::vector<TMavaSubdivisionControlPoint*> R;
    for (int i = 0; i < (Radius[k] == 0 ? 1 : N); ++i) {
      const double t = 2 * Pi * i / N, a = Radius[k] * std::cos(t), b = Radius[k] * std::sin(t);
      R.push_back(S.AddControlPoint(Axis == 2 ? T3DCoordinate{a, b, Along[k]} : T3DCoordinate{Along[k], a, b}, false));
    }
    Ring.push_back(R);
  }
  auto P = [&](std::size_t k, int i) { return Ring[k].size() == 1 ? Ring[k][0] : Ring[k][(std::size_t)(i % N)]; };
  for (std::size_t k = 0; k + 1 < Ring.size(); ++k)
    for (int i = 0; i < N; ++i) {
      std::vector<TMavaSubdivisionControlPoint*> F{P(k, i), P(k, i + 1), P(k + 1, i + 1), P(k + 1, i)};
      if (Ring[k].size() == 1) F = {P(k, i), P(k + 1, i + 1), P(k + 1, i)};
      if (Ring[k + 1].size() == 1) F = {P(k, i), P(k, i + 1), P(k + 1, i)};
      // Along x the rings run towards -x: reversed, those faces face
      // away from the axis too.
      if (Axis == 0) std::reverse(F.begin(), F.end());
      S.AddControlFaceFromPoints(F, true, nullptr);
    }
  S.SetSubdivisionLevel(2);
  S.Rebuild();
}

TEST(FlowlineTrace, FollowsTheStreamlinesOfAVerticalCylinder) {
  // Around a vertical cylinder the flow (-1, 0, 0) projected onto the wall,
  // sin(t) times the tangent (-sin t, cos t, 0), runs round the cylinder at
  // constant height from the front (t = 0) towards the back (t = pi).
  auto M = TTavren::Create();
  AddRevolution(*M, 2, 16, {-2, -1, 0, 1}, {1, 1, 1, 1});
  M->ProjectSettings->SetDraft(0.5);
  TMavaFlowline* F = AddFlowline(*M, {5, 0.3, -0.7}, {-5, 0.3, -0.7});
  F->Rebuild();
  const int n = F->Curve->GetNumberOfPoints();
  ASSERT_GE(n, 10);
  double PreviousT = -1;
  for (int i = 0; i < n; ++i) {
    const T3DCoordinate P = F->Curve->GetPoint(i);
    EXPECT_NEAR(P.Z, -0.7, 1e-9);
    // Between the net's circle and the limit surface of a 16-gon.
    const double r = std::hypot(P.X, P.Y);
    EXPECT_GT(r, 0.96);
    EXPECT_LT(r, 1.0);
    const double t = std::atan2(P.Y, P.X);
    EXPECT_GE(t, PreviousT - 1e-9);
    PreviousT = t;
  }
  EXPECT_GT(std::atan2(F->Curve->GetPoint(n - 1).Y, F->Curve->GetPoint(n - 1).X), 2.5);  // well round the back
  // Picked on the other side, the line runs round that side, as the mirror
  // image of the first does (the triangles' diagonals are not mirrored, so
  // the points where it crosses them differ).
  TMavaFlowline* Port = AddFlowline(*M, {5, -0.3, -0.7}, {-5, -0.3, -0.7});
  Port->Rebuild();
  const int m = Port->Curve->GetNumberOfPoints();
  ASSERT_GE(m, 10);
  // The angle round from the front on that side; the back (y = 0) is pi.
  const auto Round = [](const T3DCoordinate& P) {
    return std::fabs(P.Y) < 1e-9 && P.X < 0 ? std::acos(-1.0) : std::atan2(-P.Y, P.X);
  };
  PreviousT = -1;
  for (int i = 0; i < m; ++i) {
    const T3DCoordinate P = Port->Curve->GetPoint(i);
    EXPECT_NEAR(P.Z, -0.7, 1e-9);
    const double r = std::hypot(P.X, P.Y);
    EXPECT_GT(r, 0.96);
    EXPECT_LT(r, 1.0);
    EXPECT_GE(Round(P), PreviousT - 1e-9);
    PreviousT = Round(P);
  }
  EXPECT_GT(Round(Port->Curve->GetPoint(m - 1)), 2.5);
}

TEST(FlowlineTrace, FollowsTheMeridiansOfASphere) {
  // On a sphere about the x axis the flow projected onto the surface runs
  // along the meridians towards the pole at x = -1: the angle of (y, z)
  // stays what it was at the start.
  const double Pi = std::acos(-1.0);
  std::vector<double> Along, Radius;
  for (int k = 0; k <= 12; ++k) {
    Along.push_back(std::cos(Pi * k / 12));
    Radius.push_back(k == 0 || k == 12 ? 0.0 : std::sin(Pi * k / 12));
  }
  auto M = TTavren::Create();
  AddRevolution(*M, 0, 24, Along, Radius);
  M->ProjectSettings->SetDraft(0.2);
  TMavaFlowline* F = AddFlowline(*M, {0.5, 0.4, -5}, {0.5, 0.4, 5});
  F->Rebuild();
  const int n = F->Curve->GetNumberOfPoints();
  ASSERT_GE(n, 10);
  const T3DCoordinate S = F->Curve->GetPoint(0);
  EXPECT_NEAR(S.X, 0.5, 1e-9);
  EXPECT_LT(S.Z, -0.7);
  const double Angle = std::atan2(S.Z, S.Y);
  for (int i = 1; i < n; ++i) {
    const T3DCoordinate P = F->Curve->GetPoint(i);
    EXPECT_LT(P.X, F->Curve->GetPoint(i - 1).X + 1e-9);
    if (std::hypot(P.Y, P.Z) > 0.2) { EXPECT_NEAR(std::atan2(P.Z, P.Y), Angle, 0.02); }
  }
  EXPECT_LT(F->Curve->GetPoint(n - 1).X, -0.9);
}

TEST(FlowlineTrace, NothingToTraceLeavesAnEmptyLine) {
  auto M = TTavren::Create();
  AddGrid(*M, 6, 3, Flat);
  M->ProjectSettings->SetDraft(1.0);
  // A line of sight beside the hull.
  TMavaFlowline* Beside = AddFlowline(*M, {3, 7, 1}, {3, 7, -1});
  Beside->Rebuild();
  EXPECT_EQ(Beside->Curve->GetNumberOfPoints(), 0);
  EXPECT_TRUE(Beside->GetBuild());
  // A hull above the draught.
  M->ProjectSettings->SetDraft(-1.0);
  TMavaFlowline* Dry = AddFlowline(*M, {3, 1, 1}, {3, 1, -1});
  Dry->Rebuild();
  EXPECT_EQ(Dry->Curve->GetNumberOfPoints(), 0);
  // A line of sight that meets the hull first above the waterline, in a
  // face that reaches below it: the command adds nothing (it added an
  // invisible line of one point, with an undo step).
  {
    TTempXdgHome Home;
    auto S = TTavren::Create();
    AddGrid(*S, 10, 2, Slope);
    S->ProjectSettings->SetDraft(1.0);
    EXPECT_FALSE(S->Edit->AddFlowline({4.9, 1.3, 10}, {4.9, 1.3, -10}));
    EXPECT_EQ(S->Flowlines.Count(), 0);
    EXPECT_EQ(S->NumberOfUndoObjects(), 0);
  }
  // No layer used in hydrostatics.
  M->ProjectSettings->SetDraft(1.0);
  M->Surface->ActiveLayer->SetUseInHydrostatics(false);
  Dry->Rebuild();
  EXPECT_EQ(Dry->Curve->GetNumberOfPoints(), 0);
}

TEST(FlowlineTrace, ModelRebuildAndDraughtDropTheTrace) {
  auto M = TTavren::Create();
  AddGrid(*M, 6, 3, Flat);
  M->ProjectSettings->SetDraft(1.0);
  TMavaFlowline* F = AddFlowline(*M, {5.5, 1.5, 1}, {5.5, 1.5, -1});
  F->Rebuild();
  ASSERT_GT(F->Curve->GetNumberOfPoints(), 0);
  M->Rebuild();
  EXPECT_FALSE(F->GetBuild());
  EXPECT_EQ(F->Curve->GetNumberOfPoints(), 0);
  F->Rebuild();
  M->ProjectSettings->SetDraft(1.5);
  EXPECT_FALSE(F->GetBuild());
  // The next drawing traces it again.
  TRecordingOpenGLViewport V;
  F->Draw(V);
  EXPECT_TRUE(F->GetBuild());
  EXPECT_GT(F->Curve->GetNumberOfPoints(), 0);
}

// Adding a flowline is one undo step: undoing it gives back the model's
// bytes from before (the flowline and the display switch it turned on gone),
// redoing it the bytes after. A pick that misses the hull adds no step.
TEST(FlowlineTrace, AddingIsOneUndoStep) {
  TTempXdgHome Home;
  auto M = TTavren::Create();
  AddGrid(*M, 6, 3, Flat);
  M->ProjectSettings->SetDraft(1.0);
  M->Display->SetShowFlowlines(false);
  const auto Bytes = [&] {
    TMavaFileBuffer B;
    M->SaveBinary(B);
    return std::vector<std::uint8_t>(B.GetBytes(), B.GetBytes() + B.Size());
  };
  const auto Before = Bytes();
  EXPECT_FALSE(M->Edit->AddFlowline({3, 7, 1}, {3, 7, -1}));
  EXPECT_EQ(M->NumberOfUndoObjects(), 0);
  EXPECT_EQ(M->Flowlines.Count(), 0);
  ASSERT_TRUE(M->Edit->AddFlowline({5.5, 1.5, 1}, {5.5, 1.5, -1}));
  EXPECT_EQ(M->NumberOfUndoObjects(), 1);
  EXPECT_TRUE(M->Display->ShowFlowlines());
  const auto After = Bytes();
  ASSERT_NE(After, Before);
  M->Edit->Undo();
  EXPECT_EQ(M->Flowlines.Count(), 0);
  EXPECT_EQ(Bytes(), Before);
  M->Edit->Redo();
  ASSERT_EQ(M->Flowlines.Count(), 1);
  EXPECT_EQ(Bytes(), After);
  // The trace came back as stored, without tracing again.
  auto* F = static_cast<TMavaFlowline*>(M->Flowlines.Items(0));
  EXPECT_TRUE(F->GetBuild());
  EXPECT_NEAR(F->Curve->GetPoint(F->Curve->GetNumberOfPoints() - 1).X, 0.0, 1e-9);
}

// --- the record ------------------------------------------------------------------------

TMavaFlowline* ReadBack(TTavren& M, TMavaFlowline& F, std::uint16_t Version, bool Single) {
  TMavaFileBuffer B;
  B.Version = Version;
  B.SinglePrecision = Single;
  F.SaveBinary(B);
  B.Seek(0);
  TMavaFlowline* Back = TTavrenBase::Create<TMavaFlowline>(&M).release();
  M.Flowlines.Add(Back);
  Back->LoadBinary(B);
  EXPECT_FALSE(B.ReadError);
  EXPECT_EQ(B.Position(), B.Size());
  return Back;
}

TEST(FlowlineRecord, RoundTripsAtTheGates) {
  auto M = TTavren::Create();
  AddGrid(*M, 6, 3, Flat);
  M->ProjectSettings->SetDraft(1.0);
  TMavaFlowline* F = AddFlowline(*M, {5.5, 1.5, 1}, {5.5, 1.5, -1});
  F->Rebuild();
  F->SetSelected(true);
  const struct {
    std::uint16_t Version;
    bool Single;
  } Cases[] = {{20, true}, {146, true}, {147, false}, {205, false}, {206, false}, {384, false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Version);
    TMavaFlowline* Back = ReadBack(*M, *F, C.Version, C.Single);
    EXPECT_TRUE(Back->GetBuild());
    EXPECT_TRUE(Back->IsSelected());
    ASSERT_EQ(Back->Curve->GetNumberOfPoints(), F->Curve->GetNumberOfPoints());
    const double Tol = C.Single ? 1e-6 : 0.0;
    EXPECT_LE(Distance3D(Back->Curve->GetPoint(0), F->Curve->GetPoint(0)), Tol);
    if (C.Version >= 206) {
      EXPECT_EQ(Distance3D(Back->StartPoint, F->StartPoint), 0.0);
    } else {
      // The pick comes back as a vertical line of sight through the start of the trace.
      EXPECT_NEAR(Back->StartPoint.X, 5.5, 1e-6);
      EXPECT_NEAR(Back->StartPoint.Y, 1.5, 1e-6);
      EXPECT_EQ(Back->StartPoint.Z, 1000.0);
      EXPECT_EQ(Back->SecondPoint.Z, -1000.0);
    }
  }
}

TEST(FlowlineRecord, OldPicksAndHostileRecords) {
  auto M = TTavren::Create();
  auto Read = [&](std::int32_t View, std::int32_t Points) {
    TMavaFileBuffer B;
    B.ShowReadError = false;
    B.Version = 150;
    B.Add2DPoint({0.5, 0.25});
    B.AddInteger(View);
    B.AddBoolean(false);
    B.AddBoolean(false);
    B.AddInteger(Points);
    B.Seek(0);
    TMavaFlowline* F = TTavrenBase::Create<TMavaFlowline>(M.get()).release();
    M->Flowlines.Add(F);
    F->LoadBinary(B);
    return std::make_pair(F, B.ReadError);
  };
  // A pick in the body plan (view 0) is a line parallel to x through the stored (y, z).
  auto [F, Failed] = Read(0, 0);
  EXPECT_FALSE(Failed);
  EXPECT_LT(Distance3D(F->StartPoint, {-1000, 0.5, 0.25}), 1e-12);
  EXPECT_LT(Distance3D(F->SecondPoint, {1000, 0.5, 0.25}), 1e-12);
  EXPECT_TRUE(Read(3, 0).second);           // no such view
  EXPECT_TRUE(Read(-1, 0).second);
  EXPECT_TRUE(Read(0, 0x7FFFFFFF).second);  // more points than bytes
  EXPECT_TRUE(Read(0, -2).second);
}

TEST(FlowlineDraw, StartDotIsMirroredInTheBodyPlanAftOfMidship) {
  auto M = TTavren::Create();
  AddGrid(*M, 6, 3, Flat);
  M->ProjectSettings->SetDraft(1.0);
  M->ProjectSettings->SetDefaultMidship(false);
  M->ProjectSettings->SetMidshipLocation(5.8);
  M->Display->SetModelView(TMavaModelView::MvPort);
  TMavaFlowline* F = AddFlowline(*M, {5.5, 1.5, 1}, {5.5, 1.5, -1});
  TRecordingOpenGLViewport V;
  V.View = VFront;
  F->Draw(V);
  const auto Dots = V.CallsOf("DrawPoint");
  ASSERT_EQ(Dots.size(), 1u);
  // x = 5.5 lies aft of midship on the modelled (positive) side: drawn on the other side.
  EXPECT_NEAR(Dots[0].Points[0].Y, -1.5, 1e-9);
  EXPECT_EQ(Dots[0].Values[1], 0xFFFFFF);

  V.Calls.clear();
  V.View = VPerspective;
  F->SetSelected(true);
  F->Draw(V);
  ASSERT_EQ(V.CallsOf("DrawPoint").size(), 1u);
  EXPECT_NEAR(V.CallsOf("DrawPoint")[0].Points[0].Y, 1.5, 1e-9);
  EXPECT_EQ(V.CallsOf("DrawPoint")[0].Values[1], M->Preferences->SelectColor);
}

// The start dot grows with the square root of the zoom from the drawn point
// size (which follows the screen's resolution), rounded halves to even, and
// never vanishes.
TEST(FlowlineDraw, StartDotScalesWithTheZoom) {
  auto M = TTavren::Create();
  AddGrid(*M, 6, 3, Flat);
  M->ProjectSettings->SetDraft(1.0);
  M->Preferences->PointSize = 2;
  TMavaFlowline* F = AddFlowline(*M, {5.5, 1.5, 1}, {5.5, 1.5, -1});
  struct TCase {
    double Zoom;
    std::int32_t Dpi;
    int Size;
  };
  for (const TCase& C : {TCase{1.0, 96, 3}, TCase{4.0, 96, 6}, TCase{0.25, 96, 2}, TCase{2.25, 96, 4},
                         TCase{0.01, 96, 1}, TCase{1.0, 192, 5}, TCase{4.0, 192, 10}}) {
    const TScreenMetrics Kept = SetScreenMetrics({1920, 1080, C.Dpi});
    TRecordingOpenGLViewport V;
    V.ZoomFactor = C.Zoom;
    F->Draw(V);
    SetScreenMetrics(Kept);
    const auto Dots = V.CallsOf("DrawPoint");
    ASSERT_EQ(Dots.size(), 1u);
    EXPECT_EQ(Dots[0].Values[0], C.Size) << "zoom " << C.Zoom << " at " << C.Dpi << " dpi";
  }
}

}  // namespace
