// The model drawing itself into a (recording) OpenGL viewport: the reference
// frame of the orthographic views, extents, the hydrostatic overlay, the drag
// feedback, and that a repaint rebuilds nothing; the viewport helpers of the
// model (drag constraint per view and the dragged displacement, boxes, the
// station outlines of the exports, the preview picture without a display).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "geometry/MavaSpline.h"
#include <QColor>
#include <QImage>

#include "model/MavaEdit.h"
#include "model/MavaIntersection.h"
#include "model/MavaMarker.h"
#include "model/TavrenUnit.h"
#include "support/ModelFixtures.h"
#include "support/RecordingViewports.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

// The half box of AddHalfBox.
constexpr double L = 8, HalfB = 1.5, D = 2;

void ExpectPoint(const T3DCoordinate& P, const T3DCoordinate& Q, double Tol = 1e-9) {
  EXPECT_NEAR(P.X, Q.X, Tol);
  EXPECT_NEAR(P.Y, Q.Y, Tol);
  EXPECT_NEAR(P.Z, Q.Z, Tol);
}

// --- the drag constraint ------------------------------------------------------------------

TEST(ModelDrag, EffectiveConstraintPerView) {
  // Rows of the table and the cases that matter: in a side view "along y"
  // becomes "none"; the perspective view keeps every code, a plane too;
  // codes from 8 on fall back to the view's own plane.
  const struct {
    std::uint8_t Code;
    TMavaView View;
    std::uint8_t Effective;
  } Cases[] = {
      {0, VPerspective, 0}, {3, VPerspective, 3}, {9, VPerspective, 9}, {0, VLeft, 3}, {2, VRight, 7},
      {4, VLeft, 5},        {6, VLeft, 8},        {7, VLeft, 7},        {8, VLeft, 3}, {200, VRight, 3},
      {0, VFront, 2},       {3, VAft, 7},         {4, VFront, 6},       {5, VFront, 8}, {8, VAft, 2},
      {0, VTop, 4},         {2, VBottom, 6},      {3, VTop, 5},         {7, VTop, 8},  {9, VBottom, 4},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(EffectiveDragConstraint(C.Code, C.View), C.Effective) << int(C.Code) << " in view " << int(C.View);
}

TEST(ModelDrag, DisplacementFollowsTheConstraint) {
  // The recorder looks down on the plan: x right, y up, 10 pixels a unit.
  TRecordingOpenGLViewport V;
  const T3DCoordinate Start{2, 1, 0.5};
  const std::int32_t X = 130, Y = 60;  // the model point (3, 4) on screen
  const T3DPlane Deck{0, 0, 1, -0.5};
  V.View = VPerspective;
  // Unrestricted: under the cursor at the start point's depth.
  ExpectPoint(DragVector(0, Deck, V, Start, false, X, Y), {1, 3, 0});
  // Within a plane: where the pick ray meets it, also for a tilted plane.
  ExpectPoint(DragVector(1, Deck, V, Start, false, X, Y), {1, 3, 0});
  const T3DPlane Tilted = PlaneFromPointAndNormal({0, 0, 0}, {0, 0.6, 0.8});
  const T3DCoordinate T = DragVector(2, Tilted, V, Start, false, X, Y);
  const T3DCoordinate End{Start.X + T.X, Start.Y + T.Y, Start.Z + T.Z};
  EXPECT_NEAR(0.6 * End.Y + 0.8 * End.Z, 0.0, 1e-9);
  EXPECT_NEAR(End.X, 3, 1e-9);
  EXPECT_NEAR(End.Y, 4, 1e-9);
  // Along one axis only; code 8 moves nothing.
  ExpectPoint(DragVector(5, Deck, V, Start, false, X, Y), {1, 0, 0});
  ExpectPoint(DragVector(6, Deck, V, Start, false, X, Y), {0, 3, 0});
  ExpectPoint(DragVector(8, Deck, V, Start, false, X, Y), {0, 0, 0});
  // In a plan view "along y" is possible, "along z" is not.
  V.View = VTop;
  ExpectPoint(DragVector(6, Deck, V, Start, false, X, Y), {0, 3, 0});
  ExpectPoint(DragVector(7, Deck, V, Start, false, X, Y), {0, 0, 0});
  // The body plan mirrors the dragged point when asked.
  V.View = VFront;
  V.Projection.U = {0, 1, 0};  // y right, z up
  V.Projection.V = {0, 0, -1};
  V.Projection.W = {-1, 0, 0};
  // Code 0 works within the drag plane there (here the station x = 2).
  const T3DCoordinate B = DragVector(0, {1, 0, 0, -2}, V, Start, true, 100 + 10 * 1, 100 - 10 * 2);
  ExpectPoint({Start.X + B.X, Start.Y + B.Y, Start.Z + B.Z}, {2, -1, 2});
}

// --- extents --------------------------------------------------------------------------------

TEST(ModelExtents, EmptyModelAndLoosePointsAndTheHull) {
  auto M = TTavren::Create();
  T3DCoordinate Min{}, Max{};
  M->Extents(Min, Max, VPerspective);
  ExpectPoint(Min, {-1, -1, -1});
  ExpectPoint(Max, {1, 1, 1});
  // One loose point is not a box yet; two are.
  M->Surface->AddControlPoint({5, 6, 7}, false);
  M->Extents(Min, Max, VPerspective);
  ExpectPoint(Min, {-1, -1, -1});
  M->Surface->AddControlPoint({3, 8, 9}, false);
  M->Extents(Min, Max, VPerspective);
  ExpectPoint(Min, {3, 6, 7});
  ExpectPoint(Max, {5, 8, 9});

  auto H = TTavren::Create();
  AddHalfBox(*H, 1);
  H->Extents(Min, Max, VPerspective);
  ExpectPoint(Min, {0, 0, 0}, 1e-9);
  ExpectPoint(Max, {L, HalfB, D}, 1e-9);
  H->Display->SetModelView(TMavaModelView::MvBoth);
  H->Extents(Min, Max, VPerspective);
  EXPECT_NEAR(Min.Y, -HalfB, 1e-9);
  // Shown stations lie inside the hull's box; a marker widens it.
  AddPlane(*H, FiStation, {1, 0, 0, -3});
  auto Marker = TTavrenBase::Create<TMavaMarker>(H.get());
  Marker->Spline->Add({-2, 0, 0});
  Marker->Spline->Add({-2, 0, 5});
  H->Markers.Add(Marker.release());
  H->Extents(Min, Max, VPerspective);
  ExpectPoint(Min, {-2, -HalfB, 0}, 1e-9);
  ExpectPoint(Max, {L, HalfB, 5}, 1e-9);
}

// The extents handlers of the report pictures' viewports: the model as a
// perspective view frames it, or only the hull (both sides, whatever the
// view shows), widening the box they are given; tanks add nothing while
// there are none.
TEST(ModelExtents, ReportPictureHandlers) {
  auto H = TTavren::Create();
  AddHalfBox(*H, 1);
  auto Marker = TTavrenBase::Create<TMavaMarker>(H.get());
  Marker->Spline->Add({-2, 0, 0});
  Marker->Spline->Add({-2, 0, 5});
  H->Markers.Add(Marker.release());
  H->Display->SetModelView(TMavaModelView::MvPort);

  T3DCoordinate Min{}, Max{}, WantMin{}, WantMax{};
  H->Edit->RequestModelExtents(Min, Max);
  H->Extents(WantMin, WantMax, VPerspective);
  ExpectPoint(Min, WantMin);
  ExpectPoint(Max, WantMax);
  ExpectPoint(Min, {-2, 0, 0});  // the marker counts, one side shown

  Min = {1e10, 1e10, 1e10}, Max = {-1e10, -1e10, -1e10};
  H->Edit->RequestHullExtents(Min, Max);
  ExpectPoint(Min, {0, -HalfB, 0});
  ExpectPoint(Max, {L, HalfB, D});
  // A box already given is widened, not replaced.
  Min = {3, 0, -4}, Max = {20, 0, 1};
  H->Edit->RequestHullAndTankExtents(Min, Max);
  ExpectPoint(Min, {0, -HalfB, -4});
  ExpectPoint(Max, {20, HalfB, D});
  // The surface keeps the display settings it had.
  EXPECT_FALSE(H->Surface->ShowBothSides);
  H->Extents(Min, Max, VPerspective);
  ExpectPoint(Min, WantMin);
}

TEST(ModelExtents, SurfaceBoxesForExportsAndHydrostatics) {
  auto M = TTavren::Create();
  // A plate from y = 0.2 to y = 5.
  TMavaSubdivisionSurface& S = *M->Surface;
  std::vector<TMavaSubdivisionControlPoint*> P;
  for (const T3DCoordinate& X : std::vector<T3DCoordinate>{{0, 0.2, 0}, {4, 0.2, 0}, {4, 5, 1}, {0, 5, 1}})
    P.push_back(S.AddControlPoint(X, false));
  S.AddControlFaceFromPoints(P, true, S.ActiveLayer);
  for (TMavaSubdivisionControlEdge* E : S.ControlEdges) E->SetCrease(true);
  S.Rebuild();
  T3DCoordinate Min{}, Max{};
  M->SurfaceExtents(true, Min, Max);
  EXPECT_NEAR(Min.Y, -5, 1e-6);
  EXPECT_NEAR(Max.Y, 5, 1e-6);
  M->SurfaceExtents(false, Min, Max);
  EXPECT_NEAR(Min.Y, 0.2, 1e-6);
  // With no layer in the hydrostatics, the surface's box.
  S.ActiveLayer->SetUseInHydrostatics(false);
  T3DCoordinate HMin{}, HMax{};
  M->HydrostaticLayersExtents(HMin, HMax);
  ExpectPoint(HMin, Min);
  ExpectPoint(HMax, Max);
  // A second layer in the hydrostatics gives its own box.
  TMavaSubdivisionLayer* Second = S.AddNewLayer();
  std::vector<TMavaSubdivisionControlPoint*> Q;
  for (const T3DCoordinate& X : std::vector<T3DCoordinate>{{10, 1, 0}, {12, 1, 0}, {12, 2, 3}, {10, 2, 3}})
    Q.push_back(S.AddControlPoint(X, false));
  S.AddControlFaceFromPoints(Q, true, Second);
  for (TMavaSubdivisionControlEdge* E : S.ControlEdges) E->SetCrease(true);
  Second->SetUseInHydrostatics(true);
  S.Rebuild();
  M->HydrostaticLayersExtents(HMin, HMax);
  // The second layer's own box: the surface's box with the first hidden.
  S.GetLayer(0)->SetVisible(false);
  M->SurfaceExtents(false, Min, Max);
  ExpectPoint(HMin, Min);
  ExpectPoint(HMax, Max);
  EXPECT_GE(HMin.X, 10.0);
  EXPECT_LE(HMax.X, 12.0);
}

// --- the reference frame ------------------------------------------------------------------

TEST(ModelReferenceLines, ButtockInAFrontViewGivesBothSides) {
  auto M = TTavren::Create();
  AddHalfBox(*M, 1);
  AddPlane(*M, FiButtock, {0, 1, 0, -1.0});
  TRecordingOpenGLViewport V;
  V.View = VFront;
  V.BoxMin = {0, -5, 0};
  V.BoxMax = {L, 5, D};
  M->PrepareDrawing();  // a frame draws only curves already cut
  M->DrawReferenceLines(V);
  // The grid: one line list; the buttock at y = 1 and its mirror at y = -1,
  // flattened onto the middle of the box in x, both labelled with y = 1.
  std::vector<double> GridY;
  for (const auto& C : V.CallsOf("Lines"))
    if (C.Points.size() == 4 && C.Points[0].Y == C.Points[1].Y && C.Points[0].Z != C.Points[1].Z)
      for (std::size_t k = 0; k < 4; k += 2) GridY.push_back(C.Points[k].Y);
  std::sort(GridY.begin(), GridY.end());
  ASSERT_EQ(GridY.size(), 2u);
  EXPECT_EQ(GridY[0], -1.0);
  EXPECT_EQ(GridY[1], 1.0);
  const std::string Label = M->ProjectUnits->FormatY(1.0);
  int Labelled = 0;
  for (const auto& C : V.CallsOf("DrawTextW")) Labelled += C.Text == Label;
  EXPECT_EQ(Labelled, 4);
  // Base line, DWL and centre line, red; no perpendiculars in a body plan.
  std::vector<std::string> Texts;
  for (const auto& C : V.CallsOf("DrawTextW")) Texts.push_back(C.Text);
  auto Has = [&](const std::string& Prefix) {
    return std::any_of(Texts.begin(), Texts.end(), [&](const std::string& T) { return T.rfind(Prefix, 0) == 0; });
  };
  EXPECT_TRUE(Has("Base "));
  EXPECT_TRUE(Has("DWL "));
  EXPECT_TRUE(Has("Center line"));
  EXPECT_FALSE(Has("AP"));
  // The state it switched off comes back.
  EXPECT_TRUE(V.Capabilities[GcDepthTest]);
  EXPECT_EQ(V.CallsOf("SetDepthMask").back().Values[0], 1.0);
}

TEST(ModelReferenceLines, SideViewHasPerpendicularsAndPerspectiveNoFrame) {
  auto M = TTavren::Create();
  AddHalfBox(*M, 1);
  M->ProjectSettings->AftPerpendicular = 0.5;
  M->ProjectSettings->ForwardPerpendicular = 7.5;
  AddPlane(*M, FiStation, {1, 0, 0, -4});
  AddPlane(*M, FiStation, {1, 0, 0, -20});  // cuts nothing: no grid line
  TRecordingOpenGLViewport V;
  V.View = VLeft;
  V.BoxMin = {0, 0, 0};
  V.BoxMax = {L, HalfB, D};
  M->PrepareDrawing();
  M->Draw(V);
  int AP = 0, FP = 0;
  for (const auto& C : V.CallsOf("DrawTextW")) {
    if (C.Text == "AP") {
      ++AP;
      EXPECT_EQ(C.Points[0].X, 0.5);
    }
    if (C.Text == "FP") {
      ++FP;
      EXPECT_EQ(C.Points[0].X, 7.5);
    }
  }
  EXPECT_EQ(AP, 2);
  EXPECT_EQ(FP, 2);
  int StationLabels = 0;
  for (const auto& C : V.CallsOf("DrawTextW")) StationLabels += C.Text == M->ProjectUnits->FormatX(4);
  EXPECT_EQ(StationLabels, 2);
  for (const auto& C : V.CallsOf("DrawTextW")) EXPECT_NE(C.Text, M->ProjectUnits->FormatX(20));

  // Perspective: no frame at all; a single control point: none either.
  V.Calls.clear();
  V.View = VPerspective;
  M->Draw(V);
  EXPECT_TRUE(V.CallsOf("DrawTextW").empty());
  auto One = TTavren::Create();
  One->Surface->AddControlPoint({1, 1, 1}, false);
  V.Calls.clear();
  V.View = VLeft;
  One->Draw(V);
  EXPECT_TRUE(V.CallsOf("DrawTextW").empty());
  EXPECT_TRUE(V.CallsOf("SetLineStyle").empty());
}

// --- Draw ------------------------------------------------------------------------------------------

TEST(ModelDraw, RepaintRebuildsNothingThatDidNotChange) {
  auto M = TTavren::Create();
  AddHalfBox(*M, 1);
  TMavaIntersection* S = AddPlane(*M, FiStation, {1, 0, 0, -4});
  TMavaIntersection* W = AddPlane(*M, FiWaterline, {0, 0, 1, -1});
  TRecordingOpenGLViewport V;
  M->PrepareDrawing();
  M->Draw(V);
  ASSERT_GT(S->NumberOfItems(), 0);
  const TMavaSpline* Station = S->Item(0);
  const TMavaSpline* Waterline = W->Item(0);
  ASSERT_TRUE(M->SurfaceIsBuilt());
  const std::uint64_t Updates = M->Surface->PositionsOnlyUpdates();
  const TMavasubdivisionPoint* Refined = M->Surface->GetPoint(M->Surface->NumberOfPoints() - 1);
  M->Draw(V);
  M->Draw(V);
  EXPECT_EQ(M->Surface->GetPoint(M->Surface->NumberOfPoints() - 1), Refined);
  EXPECT_EQ(S->Item(0), Station);
  EXPECT_EQ(W->Item(0), Waterline);
  EXPECT_EQ(M->Surface->PositionsOnlyUpdates(), Updates);
  // After a change of geometry a frame builds nothing (it draws what it
  // has); the update outside the paint builds them once more.
  M->Rebuild();
  EXPECT_FALSE(S->GetBuild());
  M->Draw(V);
  EXPECT_FALSE(S->GetBuild());
  EXPECT_FALSE(M->SurfaceIsBuilt());
  EXPECT_FALSE(M->DrawingPrepared());
  M->PrepareDrawing();
  EXPECT_TRUE(S->GetBuild());
  EXPECT_TRUE(M->SurfaceIsBuilt());
  EXPECT_TRUE(M->DrawingPrepared());
}

// The index of the last call of Op in V before End (V.Calls.size() when none).
std::size_t LastIndexOf(const TRecordingOpenGLViewport& V, const std::string& Op, std::size_t End) {
  for (std::size_t i = std::min(End, V.Calls.size()); i-- > 0;)
    if (V.Calls[i].Op == Op) return i;
  return V.Calls.size();
}

// Whether a call drew the station at x = 4.
bool IsStation4(const TViewportCall& C) {
  return (C.Op == "LineStrip" || C.Op == "Lines") && !C.Points.empty() &&
         std::all_of(C.Points.begin(), C.Points.end(), [](const T3DCoordinate& P) { return std::fabs(P.X - 4) < 1e-9; });
}

TEST(ModelDraw, LayersInOrderAndStateRestored) {
  auto M = TTavren::Create();
  AddHalfBox(*M, 1);
  AddPlane(*M, FiStation, {1, 0, 0, -4});
  TRecordingOpenGLViewport V;
  V.Mode = VmWireFrame;
  M->PrepareDrawing();
  M->Draw(V);
  // The curves are drawn after the surface, pulled towards the viewer and,
  // in wire frame, with the depth test off; the state comes back afterwards.
  // (The hull sets depth ranges of its own; the model's two come last.)
  const std::size_t Surface = LastIndexOf(V, "SetFrontFaceCounterClockwise", V.Calls.size());
  const std::size_t Back = LastIndexOf(V, "SetDepthRange", V.Calls.size());
  const std::size_t Pulled = LastIndexOf(V, "SetDepthRange", Back);
  ASSERT_LT(Back, V.Calls.size());
  ASSERT_LT(Pulled, Back);
  EXPECT_LT(Surface, Pulled);
  EXPECT_EQ(V.Calls[Pulled].Values[1], 0.998);
  EXPECT_EQ(V.Calls[Back].Values[1], 1.0);
  std::size_t Stations = 0;
  for (std::size_t i = 0; i < V.Calls.size(); ++i)
    if (IsStation4(V.Calls[i])) {
      ++Stations;
      EXPECT_GT(i, Pulled);
      EXPECT_LT(i, Back);
    }
  EXPECT_GT(Stations, 0u);
  EXPECT_TRUE(V.Capabilities[GcDepthTest]);
  EXPECT_FALSE(V.Lighting);  // wire frame ends unlit
  V.Calls.clear();
  V.Mode = VmSmooth;
  M->Draw(V);
  EXPECT_TRUE(V.Lighting);
  // A switched-off list draws nothing.
  M->Display->SetShowStations(false);
  V.Calls.clear();
  M->Draw(V);
  EXPECT_TRUE(std::none_of(V.Calls.begin(), V.Calls.end(), IsStation4));
}

// The display hydrostatics as an engine would leave them.
void FillHydrostatics(TTavren& M, int Sections) {
  auto& Calc = *M.HydrostaticCalc;
  Calc.SetDraft(M.ProjectSettings->Draft());
  Calc.SetCalculated(true);
  Calc.SetStatus(0);
  auto& H = Calc.GetData();
  H.Displacement = 12.5;
  H.CenterOfBuoyancy = {4, 0, 0.5};
  H.CenterOfFlotation = {4.2, 0, 1};
  H.KMt = 2.5;
  H.PrismaticCoefficient = 0.6543;
  H.SubmergedMin = {0, -1.5, 0};
  H.SubmergedMax = {10, 1.5, 1};
  H.SectionalAreas.clear();
  for (int i = 0; i < Sections; ++i) H.SectionalAreas.push_back({1.0 + i, 3.0});
}

TEST(ModelDraw, HydrostaticDataOnlyInWireFrame) {
  auto M = TTavren::Create();
  AddHalfBox(*M, 1);
  M->Display->ShowHydrostSectionalAreas = true;
  FillHydrostatics(*M, 5);
  TRecordingOpenGLViewport V;
  V.Mode = VmSmooth;
  M->Draw(V);
  EXPECT_TRUE(V.CallsOf("DrawCentreOfGravity").empty());

  V.Mode = VmWireFrame;
  V.Calls.clear();
  M->Draw(V);
  const auto Symbols = V.CallsOf("DrawCentreOfGravity");
  ASSERT_EQ(Symbols.size(), 4u);  // displacement, KM, LCF, lateral area
  EXPECT_EQ(Symbols[0].Text, "Displ.=" + M->ProjectUnits->HydrostaticWeight()->FormatValue(12.5));
  ExpectPoint(Symbols[1].Points[0], {4, 0, 2.5});
  bool Cp = false;
  for (const auto& C : V.CallsOf("DrawTextW")) Cp |= C.Text == "Cp=0.654";
  EXPECT_TRUE(Cp);
  // The sectional area curve at 3 A / B above the base with a tick per area.
  int AreaLabels = 0;
  for (const auto& C : V.CallsOf("DrawTextW"))
    if (C.Text == M->ProjectUnits->Areas()->FormatValue(3.0) && C.Values[0] == 5) {
      ++AreaLabels;
      EXPECT_NEAR(C.Points[0].Z, 3.0 + 3.0 / 100, 1e-12);
    }
  EXPECT_EQ(AreaLabels, 5);

  // Two areas give ticks but no curve; a front view gives neither.
  FillHydrostatics(*M, 2);
  V.Calls.clear();
  M->Draw(V);
  std::size_t Curves = 0;
  for (const auto& C : V.CallsOf("LineStrip")) Curves += C.Points.size() > 100 && C.Points.front().Y == 0;
  EXPECT_EQ(Curves, 0u);
  V.View = VFront;
  V.Calls.clear();
  M->Draw(V);
  for (const auto& C : V.CallsOf("DrawTextW")) EXPECT_NE(C.Text, M->ProjectUnits->Areas()->FormatValue(3.0));

  // A changed design draught makes the overlay recalculate (outside the
  // paint, by the model's update that the frame asked for): the half box (8 long, 3 in full
  // breadth) displaces 8 x 3 x 1.5 x 1.025 at 1.5.
  M->ProjectSettings->SetDraft(1.5);
  M->Draw(V);  // the frame asks for the overlay
  M->PrepareDrawing();
  V.Calls.clear();
  M->Draw(V);
  const auto Again = V.CallsOf("DrawCentreOfGravity");
  ASSERT_FALSE(Again.empty());
  EXPECT_EQ(Again[0].Text, "Displ.=" + M->ProjectUnits->HydrostaticWeight()->FormatValue(8 * 3 * 1.5 * 1.025));
}

TEST(ModelDraw, DragFeedbackShowsTheConstrainedAxes) {
  auto M = TTavren::Create();
  AddHalfBox(*M, 1);
  TMavaSubdivisionControlPoint* P = M->Surface->GetControlPoint(0);
  M->SetActiveControlPoint(P);
  M->MouseOperation = 1;
  TRecordingOpenGLViewport V;
  V.Dragging = true;
  auto Letters = [&](std::uint8_t Code, const T3DPlane& Plane) {
    M->DragConstraint = Code;
    M->DragPlane = Plane;
    V.Calls.clear();
    M->Draw(V);
    std::string Result;
    for (const auto& C : V.CallsOf("DrawText")) Result += C.Text;
    return Result;
  };
  EXPECT_EQ(Letters(7, {}), "Z");
  EXPECT_EQ(Letters(1, {0, 0, 1, 0}), "XY");
  EXPECT_EQ(Letters(3, {0, 1, 0, 0}), "XZ");
  EXPECT_EQ(Letters(8, {}), "");
  EXPECT_EQ(Letters(0, {}), "");
  // The Z axis is orange and one unit long from the point.
  Letters(7, {});
  bool Orange = false;
  for (const auto& C : V.CallsOf("SetColor")) Orange |= C.Values[0] == 215 && C.Values[1] == 105 && C.Values[2] == 0;
  EXPECT_TRUE(Orange);
  const auto Text = V.CallsOf("DrawText");
  const T3DCoordinate At = P->GetCoordinate();
  ExpectPoint(Text[0].Points[0], {At.X, At.Y, At.Z + 1});
  // No drag going on: nothing.
  V.Dragging = false;
  EXPECT_EQ(Letters(7, {}), "");
}

TEST(ModelDraw, ExtrusionFeedbackNeedsARealDrag) {
  auto M = TTavren::Create();
  AddHalfBox(*M, 1);
  // The aft end's bottom edge, a boundary of the net.
  TMavaSubdivisionControlEdge* Edge = nullptr;
  for (TMavaSubdivisionControlEdge* E : M->Surface->ControlEdges)
    if (E->IsValidBoundary()) {
      Edge = E;
      break;
    }
  ASSERT_NE(Edge, nullptr);
  Edge->SetSelected(true);
  M->MouseOperation = 4;
  TRecordingOpenGLViewport V;
  // The feedback comes after the curves (the last depth range call).
  auto Lines = [&](T3DCoordinate Drag) {
    M->DragVector = Drag;
    V.Calls.clear();
    M->Draw(V);
    std::size_t n = 0;
    const std::size_t Back = LastIndexOf(V, "SetDepthRange", V.Calls.size());
    for (std::size_t i = Back; i < V.Calls.size(); ++i)
      if (V.Calls[i].Op == "Lines") n += V.Calls[i].Points.size();
    return n;
  };
  EXPECT_EQ(Lines({0, 0, 1e-4}), 0u);
  // The moved edge and one connector per end point.
  EXPECT_EQ(Lines({0, 0, 0.5}), 2u + 4u);
}

TEST(ModelDraw, FileProgressKeepsTheWindowPaintingOnly) {
  struct TBar : IMavaProgressBar {
    std::vector<std::string> Log;
    std::int32_t Position = 0;
    void SetMax(std::int32_t V) override { Log.push_back("max " + std::to_string(V)); }
    std::int32_t GetPosition() const override { return Position; }
    void SetPosition(std::int32_t V) override {
      Position = V;
      Log.push_back("pos " + std::to_string(V));
    }
    void SetMessage(const std::string& Text) override {
      if (Text.empty()) Log.push_back("clear");
    }
    void SetStatusText(const std::string&) override {}
  } Bar;
  auto M = TTavren::Create();
  int Pumped = 0;
  M->OnProcessMessages = [&] { ++Pumped; };
  M->FileProgress(0, 0);  // no bar: nothing at all
  EXPECT_EQ(Pumped, 0);
  M->ProgressBar = &Bar;
  // Size 0: started at position 0, cleared at any later one.
  M->FileProgress(0, 0);
  M->FileProgress(5, 0);
  EXPECT_EQ(Bar.Log, (std::vector<std::string>{"max 0", "pos 0", "pos 0", "clear"}));
  EXPECT_EQ(Pumped, 2);
  Bar.Log.clear();
  M->FileProgress(0, 100);
  M->FileProgress(40, 100);
  // A frame painted while the file is read (the window keeps painting)
  // leaves the half-made model alone.
  M->Surface->AddControlPoint({0, 0, 0}, false);
  M->Surface->AddControlPoint({1, 1, 1}, false);
  TRecordingOpenGLViewport V;
  M->Draw(V);
  EXPECT_TRUE(V.Calls.empty());
  M->FileProgress(100, 100);
  EXPECT_EQ(Bar.Log, (std::vector<std::string>{"max 100", "pos 0", "pos 40", "pos 0", "clear"}));
  M->Draw(V);
  EXPECT_FALSE(V.Calls.empty());
  M->ProgressBar = nullptr;
}

TEST(ModelDraw, SurfaceGetsTheDisplaySettings) {
  auto M = TTavren::Create();
  M->Display->SetModelView(TMavaModelView::MvBoth);
  M->Display->SetShowControlNet(false);
  M->Preferences->EdgeColor = 0x123456;
  M->ProjectSettings->SetShadeUnderwater(true);
  M->ProjectSettings->SetDraft(1.25);
  auto S = TMavaSubdivisionSurface::Create();
  M->SetupSurface(*S);
  EXPECT_TRUE(S->ShowBothSides);
  EXPECT_FALSE(S->ShowControlNet);
  EXPECT_EQ(S->EdgeColor, 0x123456u);
  EXPECT_EQ(S->Color, 0x808080u);
  EXPECT_TRUE(S->ShadeUnderwater);
  EXPECT_EQ(S->WaterlinePlane.D, -1.25);
  M->ProjectSettings->SetShadeUnderwater(false);
  M->SetupSurface(*S);
  EXPECT_FALSE(S->ShadeUnderwater);
}

// --- station outlines for the exports --------------------------------------------------------

TEST(ModelStationCurves, EveryOutlineRunsUpwardAndClosesAtTheCentreLine) {
  auto M = TTavren::Create();
  TMavaIntersection* S = AddPlane(*M, FiStation, {1, 0, 0, -2});
  std::vector<std::unique_ptr<TMavaSpline>> C;
  // From the sheer down to the keel, crossing below the centre line on the way.
  auto Down = TMavaSpline::Create();
  for (const T3DCoordinate& P : std::vector<T3DCoordinate>{{2, 1, 2}, {2, 1.2, 1}, {2, -0.3, 0.3}, {2, 0.5, 0}})
    Down->Add(P);
  C.push_back(std::move(Down));
  S->AdoptCurves(std::move(C));
  std::vector<std::unique_ptr<TMavaSpline>> Out;
  M->GetStationCurves(Out, true);
  ASSERT_EQ(Out.size(), 1u);
  TMavaSpline& O = *Out[0];
  ASSERT_EQ(O.GetNumberOfPoints(), 5);
  EXPECT_LT(O.GetPoint(0).Z, O.GetPoint(3).Z);  // reversed: runs upward
  ExpectPoint(O.GetPoint(0), {2, 0.5, 0});
  ExpectPoint(O.GetPoint(1), {2, 0, 0.3});  // the negative y clamped, a knuckle
  EXPECT_TRUE(O.FGetKnuckle(1));
  ExpectPoint(O.GetPoint(4), {2, 0, 2});  // closed at the centre line
  EXPECT_TRUE(O.FGetKnuckle(3));
  // The station keeps its own curve.
  EXPECT_EQ(S->Item(0)->GetNumberOfPoints(), 4);
  Out.clear();
  M->GetStationCurves(Out, false);
  EXPECT_EQ(Out[0]->GetNumberOfPoints(), 4);
}

// --- pictures without a display ----------------------------------------------------------------

class TFakePictures : public IMavaPictureService {
public:
  struct TViewport : IMavaPictureViewport {
    TFakePictures& Owner;
    explicit TViewport(TFakePictures& O) : Owner(O) {}
    TRedraw Redraw;
    TExtents Extents;
    void Setup(TMavaView, TMavaViewportMode, TColor, double A, double E) override {
      Owner.Angle = A;
      Owner.Elevation = E;
    }
    void SetHandlers(TRedraw R, TExtents X) override {
      Redraw = std::move(R);
      Extents = std::move(X);
    }
    void ZoomExtents(bool) override {
      T3DCoordinate Min{}, Max{};
      if (Extents) Extents(Min, Max);
      Owner.FramedMax = Max;
    }
    void SetZoom(double) override {}
    QImage Render(std::int32_t W, std::int32_t H, TColor) override {
      TRecordingOpenGLViewport V;
      if (Redraw) Redraw(V);
      Owner.ModelViewWhileDrawing = Owner.Model->Display->ModelView();
      if (Owner.FailRender) return {};
      QImage I(W, H, QImage::Format_ARGB32_Premultiplied);  // as a framebuffer gives it
      I.fill(QColor(20, 40, 200));
      return I;
    }
  };
  TTavren* Model = nullptr;
  bool FailRender = false;
  double Angle = 0, Elevation = 0;
  T3DCoordinate FramedMax{};
  TMavaModelView ModelViewWhileDrawing = TMavaModelView::MvPort;
  std::unique_ptr<IMavaPictureViewport> CreatePictureViewport() override { return std::make_unique<TViewport>(*this); }
  QImage GrabMainWindow() override { return {}; }
};

TEST(ModelPictures, PreviewIs640By360AndLeavesTheModelAlone) {
  auto M = TTavren::Create();
  AddHalfBox(*M, 1);
  M->Surface->GetControlPoint(0)->SetSelected(true);
  M->SetFileChanged(false);
  // Without a picture service there is no picture.
  IMavaPictureService* Before = SetPictureService(nullptr);
  EXPECT_TRUE(M->CreatePreviewImage().isNull());

  TFakePictures Fake;
  Fake.Model = M.get();
  SetPictureService(&Fake);
  const QImage P = M->CreatePreviewImage();
  ASSERT_EQ(P.width(), 640);
  ASSERT_EQ(P.height(), 360);
  // The 2:1 render fills the width; white bands above and below.
  EXPECT_EQ(P.pixel(320, 2) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(P.pixel(320, 180) & 0xFFFFFF, qRgb(20, 40, 200) & 0xFFFFFF);
  EXPECT_EQ(Fake.ModelViewWhileDrawing, TMavaModelView::MvBoth);
  EXPECT_EQ(Fake.Angle, -70.0);
  EXPECT_EQ(Fake.Elevation, 30.0);
  EXPECT_NEAR(Fake.FramedMax.Y, HalfB, 1e-9);
  // The user's settings, selection and modified state are untouched.
  EXPECT_EQ(M->Display->ModelView(), TMavaModelView::MvPort);
  EXPECT_TRUE(M->Display->ShowControlNet());
  EXPECT_EQ(M->Surface->NumberOfSelectedControlPoints(), 1);
  EXPECT_FALSE(M->GetFileChanged());
  // A failed render gives no picture (and no main window to copy here).
  Fake.FailRender = true;
  EXPECT_TRUE(M->CreatePreviewImage().isNull());
  SetPictureService(Before);
}

}  // namespace
