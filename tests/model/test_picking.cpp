// Picking and dragging in the hull viewports, driven through a fake viewport
// whose projection is set by hand (plan view: model x, y at window
// (100 + 40x, 100 - 40y)), so that every cursor position and every expected
// coordinate is worked out from the projection, not from our own output.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>
#include <memory>
#include <vector>

#include "foundation/MavaBaseUnitText.h"
#include "geometry/MavaSpline.h"
#include "model/MavaControlPointEditor.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaEdit.h"
#include "model/MavaFlowline.h"
#include "model/MavaHullViewport.h"
#include "model/MavaMarker.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUndo.h"
#include "model/TavrenUnit.h"
#include "platform/ScreenMetrics.h"
#include "support/FakeHullViewport.h"
#include "support/HullFixtures.h"
#include "support/RecordingDialogs.h"
#include "support/TempXdgHome.h"
#include "surface/MavaSubdivisionSurface.h"

namespace {

using TPoint = TMavaSubdivisionControlPoint;

// A 3 x 2 grid of unit quads in the plane z = 0, seen from above.
struct TPickModel {
  TTempXdgHome Home;
  TDialogRecorder Dialogs;
  std::unique_ptr<TTavren> M = TTavren::Create();
  TFakeHullViewport V;
  std::vector<TPoint*> P;  // P[j * 4 + i] at (i, j, 0)

  TPickModel() {
    V.GL.Projection.Scale = 40.0;
    P = AddQuadGrid(*M->Surface, 3, 2);
    M->AddViewport(&V);
  }
  ~TPickModel() { M->RemoveViewport(&V); }
  TPoint* At(int i, int j) const { return P[(std::size_t)(j * 4 + i)]; }
  TMavaIntPoint Pixel(double x, double y, double z = 0) const { return V.Pixel({x, y, z}); }

  bool Press(TMavaIntPoint W, TMavaShiftState Shift = 0) {
    bool Picked = false;
    M->ViewportMouseDown(V, SsLeft, Shift, W.X, W.Y, Picked);
    return Picked;
  }
  void Move(TMavaIntPoint W, TMavaShiftState Shift = SsLeft) { M->ViewportMouseMove(V, Shift, W.X, W.Y); }
  void Release(TMavaIntPoint W, TMavaShiftState Shift = 0) { M->ViewportMouseUp(V, Shift, W.X, W.Y); }
  void Click(TMavaIntPoint W, TMavaShiftState Shift = 0) {
    Press(W, Shift);
    Release(W, Shift);
  }
  // Press at From, a first move of 3 pixels, then to To, and release there.
  void Drag(TMavaIntPoint From, TMavaIntPoint To, TMavaShiftState Shift = 0) {
    Press(From, Shift);
    Move({From.X + 3, From.Y}, Shift | SsLeft);
    Move(To, Shift | SsLeft);
    Release(To, Shift);
  }
  TMavaSubdivisionControlEdge* Edge(int i0, int j0, int i1, int j1) const {
    return M->Surface->ControlEdgeExists(At(i0, j0), At(i1, j1));
  }
  TMavaSubdivisionControlFace* Face(int i, int j) const { return M->Surface->GetControlFace(j * 3 + i); }
};

void ExpectAt(const TPoint* P, T3DCoordinate Expected) {
  EXPECT_NEAR(P->GetCoordinate().X, Expected.X, 1e-12);
  EXPECT_NEAR(P->GetCoordinate().Y, Expected.Y, 1e-12);
  EXPECT_NEAR(P->GetCoordinate().Z, Expected.Z, 1e-12);
}

}  // namespace

TEST(HullPicking, DragStartsAtThreePixelsAndUndoGivesBackTheUnmodifiedModel) {
  TPickModel T;
  const TMavaIntPoint W = T.Pixel(1, 1);
  ASSERT_TRUE(T.Press(W));
  EXPECT_TRUE(T.At(1, 1)->GetSelected());
  EXPECT_EQ(T.M->GetActiveControlPoint(), T.At(1, 1));
  EXPECT_TRUE(T.V.Focused);

  // A move below 3 pixels (2.83) starts nothing; 3 pixels does.
  T.Move({W.X + 2, W.Y + 2});
  EXPECT_EQ(T.M->MouseOperation, 0);
  EXPECT_FALSE(T.M->Dragging);
  EXPECT_EQ(T.M->NumberOfUndoObjects(), 0);
  T.Move({W.X, W.Y + 3});
  EXPECT_EQ(T.M->MouseOperation, 1);
  EXPECT_TRUE(T.M->Dragging);
  EXPECT_EQ(T.M->NumberOfUndoObjects(), 1);
  EXPECT_TRUE(T.M->GetFileChanged());
  EXPECT_TRUE(T.M->TankList->Frozen);

  // In the plan view the point follows the cursor in its plane z = 0:
  // window (160, 52) is model (1.5, 1.2).
  T.Move({160, 52});
  ExpectAt(T.At(1, 1), {1.5, 1.2, 0});
  T.M->ProjectSettings->SetSnapToLine(false);
  T.Release({160, 52});
  EXPECT_EQ(T.M->MouseOperation, 0);
  EXPECT_FALSE(T.M->Dragging);
  EXPECT_FALSE(T.M->TankList->Frozen);
  EXPECT_EQ(T.M->GetPickedElement(), nullptr);
  ExpectAt(T.At(1, 1), {1.5, 1.2, 0});

  T.M->Edit->Undo();
  const TPoint* Back = T.M->Surface->GetControlPoint(5);
  ExpectAt(Back, {1, 1, 0});
  EXPECT_FALSE(T.M->GetFileChanged());
}

TEST(HullPicking, MovesWaitForThePaintAndKeepTheRefinedTopology) {
  TPickModel T;
  T.M->Surface->SetSubdivisionLevel(2);
  T.M->Surface->Rebuild();
  const TMavaIntPoint W = T.Pixel(1, 1);
  T.Press(W);
  T.Move({W.X, W.Y + 3});
  const int Invalidated = T.V.Invalidates;
  // Five moves refine nothing: each point move only marks the hull stale
  // and asks for a paint.
  for (int k = 1; k <= 5; ++k) T.Move({W.X + 2 * k, W.Y + 3});
  EXPECT_FALSE(T.M->Surface->GetBuild());
  EXPECT_EQ(T.V.Invalidates, Invalidated + 5);
  // The paint refines once; the drag's moves keep the topology, so from
  // the second refinement on only positions are replayed.
  const std::uint64_t Before = T.M->Surface->PositionsOnlyUpdates();
  T.M->Surface->Rebuild();
  T.Move({W.X + 20, W.Y + 3});
  T.M->Surface->Rebuild();
  EXPECT_GE(T.M->Surface->PositionsOnlyUpdates(), Before + 1);
  T.Release({W.X + 20, W.Y + 3});
}

TEST(HullPicking, PressSelectsPointsWithAndWithoutCtrl) {
  TPickModel T;
  T.Press(T.Pixel(0, 0));
  T.Press(T.Pixel(1, 0), SsCtrl);
  T.Press(T.Pixel(2, 0), SsCtrl);
  EXPECT_EQ(T.M->Surface->NumberOfSelectedControlPoints(), 3);
  EXPECT_EQ(T.M->GetActiveControlPoint(), T.At(2, 0));

  // Ctrl on the active point changes nothing.
  T.Press(T.Pixel(2, 0), SsCtrl);
  EXPECT_TRUE(T.At(2, 0)->GetSelected());
  // Pressing a selected point keeps the whole selection, for dragging them together.
  T.Press(T.Pixel(0, 0));
  EXPECT_EQ(T.M->Surface->NumberOfSelectedControlPoints(), 3);
  EXPECT_EQ(T.M->GetActiveControlPoint(), T.At(0, 0));
  // Ctrl deselects another point; the active point stays one that is selected.
  T.Press(T.Pixel(2, 0), SsCtrl);
  EXPECT_FALSE(T.At(2, 0)->GetSelected());
  EXPECT_EQ(T.M->GetActiveControlPoint(), T.At(0, 0));
  T.Press(T.Pixel(0, 0), SsCtrl);  // the active one: unchanged
  T.Press(T.Pixel(1, 0), SsCtrl);
  EXPECT_FALSE(T.At(1, 0)->GetSelected());
  EXPECT_EQ(T.M->GetActiveControlPoint(), T.At(0, 0));
  // Without Ctrl an unselected point becomes the only selected one.
  T.Press(T.Pixel(3, 2));
  EXPECT_EQ(T.M->Surface->NumberOfSelectedControlPoints(), 1);
  EXPECT_TRUE(T.At(3, 2)->GetSelected());
  // Nothing under the cursor: nothing picked, selection unchanged.
  EXPECT_FALSE(T.Press({T.Pixel(0.5, 0.5).X + 3, T.Pixel(0.5, 0.5).Y}));
  EXPECT_EQ(T.M->Surface->NumberOfSelectedControlPoints(), 1);
}

// A point picks wherever it is drawn: control points are drawn at the
// point size scaled to the screen's resolution (a dot 2 x Size wide), so the
// pick radius is that drawn radius plus the same margin at every resolution.
TEST(HullPicking, PickRadiusFollowsTheDrawnPointSize) {
  for (std::int32_t Dpi : {96, 144, 192}) {
    SCOPED_TRACE(Dpi);
    const TScreenMetrics Kept = SetScreenMetrics({1920, 1080, Dpi});
    TPickModel T;
    T.M->Preferences->PointSize = 2;
    T.M->PrepareDrawing();  // a frame draws the net's kept buffers
    T.M->Draw(T.V.GL);
    const auto Dots = T.V.GL.CallsOf("DrawPoint");
    ASSERT_FALSE(Dots.empty());
    const int Radius = (int)Dots[0].Values[0];
    EXPECT_EQ(Radius, 2 * Dpi / 96);
    const TMavaIntPoint P = T.Pixel(1, 1);
    // On the rim of the drawn dot, and within the margin beyond it.
    EXPECT_TRUE(T.Press({P.X + Radius, P.Y}));
    EXPECT_TRUE(T.Press({P.X, P.Y - Radius - 2}));
    // Clear of dot and margin: nothing.
    EXPECT_FALSE(T.Press({P.X + Radius + 3, P.Y}));
    SetScreenMetrics(Kept);
  }
}

TEST(HullPicking, ClicksToggleEdgesFacesCurvesMarkersAndFlowlines) {
  TPickModel T;
  TMavaSubdivisionControlEdge* E = T.Edge(0, 0, 1, 0);
  int Events = 0;
  void* LastSender = nullptr;
  T.M->Surface->OnSelectItem = [&](void* S) {
    ++Events;
    LastSender = S;
  };

  T.Click(T.Pixel(0.5, 0));
  EXPECT_TRUE(E->GetSelected());
  EXPECT_EQ(Events, 1);
  EXPECT_EQ(LastSender, E);
  T.Click(T.Pixel(0.5, 0));
  EXPECT_FALSE(E->GetSelected());

  // Faces are picked in shaded modes only (or with interior edges shown).
  T.V.GL.Mode = VmWireFrame;
  T.Click(T.Pixel(1.5, 1.4));
  EXPECT_FALSE(T.Face(1, 1)->GetSelected());
  T.V.GL.Mode = VmSmooth;
  T.Click(T.Pixel(1.5, 1.4));
  EXPECT_TRUE(T.Face(1, 1)->GetSelected());

  // A marker (drawn from x = 5) and a flowline curve are toggled through
  // their selection lists.
  TMavaMarker* Mk = TTavrenBase::Create<TMavaMarker>(T.M.get()).release();
  T.M->Markers.Add(Mk);
  Mk->Spline->Add({5, 0, 0});
  Mk->Spline->Add({5, 2, 0});
  TMavaFlowline* F = TTavrenBase::Create<TMavaFlowline>(T.M.get()).release();
  T.M->Flowlines.Add(F);
  F->Curve->Add({6, 0, 0});
  F->Curve->Add({6, 2, 0});
  T.Click(T.Pixel(5, 1));
  EXPECT_TRUE(Mk->IsSelected());
  T.Click(T.Pixel(6, 1));
  EXPECT_TRUE(F->IsSelected());
  T.M->Display->SetShowMarkers(false);  // which also deselects them
  T.Click(T.Pixel(5, 1));
  EXPECT_FALSE(Mk->IsSelected());  // hidden markers are not picked

  // A click on empty space changes nothing; a press at one pixel and a
  // release at another is no click.
  const int Before = Events;
  T.Click(T.Pixel(8, 8));
  EXPECT_EQ(Events, Before);
  T.Press(T.Pixel(0.5, 0));
  T.Release({T.Pixel(0.5, 0).X + 1, T.Pixel(0.5, 0).Y});
  EXPECT_FALSE(E->GetSelected());
}

TEST(HullPicking, LockedActivePointRefusesTheDrag) {
  TPickModel T;
  T.At(1, 1)->Locked = true;
  T.Drag(T.Pixel(1, 1), T.Pixel(1.5, 1.5));
  // Each move with the button held asks again.
  ASSERT_EQ(T.Dialogs.Count(), 2u);
  for (const TRecordedMessage& Message : T.Dialogs.Messages())
    EXPECT_EQ(Message.Text, "Locked points can not be moved!");
  EXPECT_EQ(T.M->NumberOfUndoObjects(), 0);
  EXPECT_FALSE(T.M->GetFileChanged());
  ExpectAt(T.At(1, 1), {1, 1, 0});

  // In a selection being moved, locked points keep their places.
  T.At(1, 1)->Locked = false;
  T.At(2, 1)->Locked = true;
  T.Press(T.Pixel(1, 1));
  T.Press(T.Pixel(2, 1), SsCtrl);
  T.Press(T.Pixel(1, 1));
  T.Move({T.Pixel(1, 1).X + 3, T.Pixel(1, 1).Y});
  T.Move(T.Pixel(1, 0.5));
  ExpectAt(T.At(1, 1), {1, 0.5, 0});
  ExpectAt(T.At(2, 1), {2, 1, 0});
}

TEST(HullPicking, EdgesAndFacesAreGrabbedOnlyWhenSelected) {
  TPickModel T;
  T.M->ProjectSettings->SetSnapToLine(false);
  // Shift+drag on an unselected edge starts nothing: the press cannot grab it.
  T.Drag(T.Pixel(0.5, 0), T.Pixel(0.5, -1), SsShift);
  EXPECT_EQ(T.M->Surface->NumberOfControlFaces(), 6);
  EXPECT_EQ(T.M->NumberOfUndoObjects(), 0);

  // A selected edge moves with both its points.
  T.Click(T.Pixel(0.5, 0));
  T.Drag(T.Pixel(0.5, 0), T.Pixel(0.5, -0.5));
  ExpectAt(T.At(0, 0), {0, -0.5, 0});
  ExpectAt(T.At(1, 0), {1, -0.5, 0});
  EXPECT_EQ(T.M->NumberOfUndoObjects(), 1);

  // A selected face moves with all its points.
  T.Click(T.Pixel(2.5, 1.5));
  ASSERT_TRUE(T.Face(2, 1)->GetSelected());
  T.Drag(T.Pixel(2.5, 1.5), T.Pixel(3, 1.5));
  ExpectAt(T.At(2, 1), {2.5, 1, 0});
  ExpectAt(T.At(3, 2), {3.5, 2, 0});
}

TEST(HullPicking, ExtrusionAndCopyByDragging) {
  TPickModel T;
  // Extrude the selected boundary edge (0,0)-(1,0) by (0, -1, 0).
  T.Click(T.Pixel(0.5, 0));
  T.Drag(T.Pixel(0.5, 0), T.Pixel(0.5, -1), SsShift);
  EXPECT_EQ(T.M->MouseOperation, 0);
  EXPECT_EQ(T.M->DragVector.X, 0);
  EXPECT_EQ(T.M->DragVector.Y, 0);
  EXPECT_EQ(T.M->DragVector.Z, 0);
  ASSERT_EQ(T.M->Surface->NumberOfControlFaces(), 7);
  ASSERT_EQ(T.M->Surface->NumberOfSelectedControlEdges(), 1);
  const TMavaSubdivisionControlEdge* Outer = T.M->Surface->GetSelectedControlEdge(0);
  for (const TMavasubdivisionPoint* Q : {Outer->StartPoint, Outer->EndPoint}) {
    EXPECT_NEAR(Q->GetCoordinate().Y, -1, 1e-12);
    EXPECT_EQ(Q->GetCoordinate().Z, 0);
  }
  EXPECT_EQ(T.M->NumberOfUndoObjects(), 1);  // the command's own snapshot only

  // Extrude the selected face (1,1) sideways by (0.5, 0, 0): it is replaced
  // by its moved copy and four side faces.
  T.M->Edit->DeselectAll();
  T.Click(T.Pixel(1.5, 1.5));
  T.Drag(T.Pixel(1.5, 1.5), T.Pixel(2, 1.5), SsShift);
  EXPECT_EQ(T.M->Surface->NumberOfControlFaces(), 7 - 1 + 5);
  ASSERT_EQ(T.M->Surface->NumberOfSelectedControlFaces(), 1);
  const TMavaSubdivisionControlFace* Moved = T.M->Surface->GetSelectedControlFace(0);
  T3DCoordinate Min{9, 9, 9}, Max{-9, -9, -9};
  for (int i = 0; i < 4; ++i) MinMax(Moved->GetPoint(i)->GetCoordinate(), Min, Max);
  EXPECT_NEAR(Min.X, 1.5, 1e-12);
  EXPECT_NEAR(Max.X, 2.5, 1e-12);
  EXPECT_NEAR(Min.Y, 1, 1e-12);
  EXPECT_NEAR(Max.Y, 2, 1e-12);

  // Shift+Ctrl drag of the selected face copies it by the drag.
  const int Faces = T.M->Surface->NumberOfControlFaces();
  T.Drag(T.Pixel(2, 1.5), T.Pixel(2, 3.5), SsShift | SsCtrl);
  EXPECT_EQ(T.M->Surface->NumberOfControlFaces(), Faces + 1);
  ASSERT_EQ(T.M->Surface->NumberOfSelectedControlFaces(), 1);
  const TMavaSubdivisionControlFace* Copy = T.M->Surface->GetSelectedControlFace(0);
  EXPECT_NE(Copy, Moved);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(Copy->GetPoint(i)->GetCoordinate().X, Moved->GetPoint(i)->GetCoordinate().X, 1e-12);
    EXPECT_NEAR(Copy->GetPoint(i)->GetCoordinate().Y, Moved->GetPoint(i)->GetCoordinate().Y + 2, 1e-12);
  }
  EXPECT_EQ(T.M->DragVector.Y, 0);

  // Every command undoes to the model before it.
  T.M->Edit->Undo();
  EXPECT_EQ(T.M->Surface->NumberOfControlFaces(), Faces);
}

TEST(HullPicking, DroppedPointSnapsOntoItsStraightLines) {
  TPickModel T;
  T.V.GL.Projection.Scale = 1000.0;  // one pixel is 0.001
  struct TCase {
    int I, J;
    int DX, DY;  // pixels from the point's own pixel
    T3DCoordinate Expected;
  } Cases[] = {
      // A boundary point between two straight edges: the foot on the line.
      {1, 0, 3, 4, {1.003, 0, 0}},
      // An interior point on two straight lines: where they cross.
      {1, 1, 4, 3, {1, 1, 0}},
      // Dropped beyond the far end of its line: it stays where dropped.
      {1, 0, 1500, 0, {2.5, 0, 0}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.I * 10 + C.J);
    TPickModel U;
    U.V.GL.Projection.Scale = 1000.0;
    const TMavaIntPoint W = U.Pixel(C.I, C.J);
    U.Press(W);
    U.Move({W.X, W.Y + 3});
    U.Move({W.X + C.DX, W.Y + C.DY});
    U.Release({W.X + C.DX, W.Y + C.DY});
    ExpectAt(U.At(C.I, C.J), C.Expected);
  }
  // Snapping only when asked for.
  T.M->ProjectSettings->SetSnapToLine(false);
  const TMavaIntPoint W = T.Pixel(1, 0);
  T.Drag(W, {W.X + 3, W.Y + 4});
  ExpectAt(T.At(1, 0), {1.003, -0.004, 0});
}

TEST(HullPicking, DragConstraintsPerView) {
  TPickModel T;
  // Side view (x right, z up, seen from y = +100, so that the row y = 2 is
  // nearest and wins the pick): along y (6) is impossible there and moves nothing.
  T.V.GL.View = VRight;
  T.V.GL.Projection.U = {1, 0, 0};
  T.V.GL.Projection.V = {0, 0, -1};
  T.V.GL.Projection.W = {0, -1, 0};
  T.V.GL.Eye = {0, 100, 0};
  T.M->DragConstraint = 6;
  EXPECT_EQ(EffectiveDragConstraint(6, VRight), 8);
  T.M->ProjectSettings->SetSnapToLine(false);
  T.Drag(T.Pixel(1, 2), T.Pixel(2, 2, 1));
  ExpectAt(T.At(1, 2), {1, 2, 0});
  // Along z (7) in the side view: only z follows the cursor.
  T.M->DragConstraint = 7;
  T.Drag(T.Pixel(1, 2), T.Pixel(2, 2, 1));
  ExpectAt(T.At(1, 2), {1, 2, 1});

  // Perspective with code 3 keeps the point in its plane y = const whatever
  // the camera shows; the cursor ray (through the plan) meets it at x = 1.5.
  T.V.GL.View = VPerspective;
  T.V.GL.Projection = TFakeProjection{};
  T.V.GL.Projection.Scale = 40.0;
  T.V.GL.Projection.V = {0, -0.6, -0.8};
  T.V.GL.Projection.W = {0, -0.8, 0.6};
  T.M->DragConstraint = 3;
  const TMavaIntPoint From = T.Pixel(2, 2);
  T.Drag(From, {From.X + 20, From.Y});
  EXPECT_NEAR(T.At(2, 2)->GetCoordinate().Y, 2, 1e-12);
  EXPECT_NEAR(T.At(2, 2)->GetCoordinate().X, 2.5, 1e-12);
}

// A drag moves the point by the mouse's movement, wherever within the pick
// distance the press was and however the point lies between pixels: a
// horizontal drag in the body plan leaves the height exactly as it was, and
// in the plan the point does not jump to the cursor.
TEST(HullPicking, ADragMovesThePointByTheMousesMovement) {
  struct TCase {
    const char* Name;
    TMavaView View;
    T3DCoordinate U, V, W, Eye;
    T3DCoordinate Start;           // between pixels
    TMavaIntPoint PressOffset;     // from the point's pixel
    TMavaIntPoint Move;            // pixels
    T3DCoordinate Expected;        // where the point ends
  };
  const TCase Cases[] = {
      // Body plan from ahead: y to the right, z up; 20 pixels are 0.5 m.
      {"body plan, sideways", VFront, {0, 1, 0}, {0, 0, -1}, {-1, 0, 0}, {100, 0, 0}, {3, 1.0123, 1.5625}, {1, 2},
       {20, 0}, {3, 1.5123, 1.5625}},
      {"body plan, upwards", VFront, {0, 1, 0}, {0, 0, -1}, {-1, 0, 0}, {100, 0, 0}, {3, 1.0123, 1.5625}, {-2, 1},
       {0, -8}, {3, 1.0123, 1.7625}},
      {"plan, pressed beside the point", VTop, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 100}, {2.5071, 1.5029, 0},
       {2, -2}, {10, 0}, {2.7571, 1.5029, 0}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TPickModel T;
    T.M->ProjectSettings->SetSnapToLine(false);
    T.V.GL.View = C.View;
    T.V.GL.Projection.U = C.U;
    T.V.GL.Projection.V = C.V;
    T.V.GL.Projection.W = C.W;
    T.V.GL.Eye = C.Eye;
    // (An asymmetric layer: the body plan shows every point where it is.)
    T.M->Surface->ActiveLayer->SetSymmetric(false);
    TPoint* P = T.At(3, 1);
    P->SetCoordinate(C.Start);
    const TMavaIntPoint At = T.V.Pixel(C.Start);
    const TMavaIntPoint From{At.X + C.PressOffset.X, At.Y + C.PressOffset.Y};
    ASSERT_TRUE(T.Press(From));
    ASSERT_TRUE(P->GetSelected());
    // The press alone and the first moves below the threshold leave it.
    T.Move({From.X + 1, From.Y});
    EXPECT_TRUE(P->GetCoordinate().X == C.Start.X && P->GetCoordinate().Y == C.Start.Y &&
                P->GetCoordinate().Z == C.Start.Z);
    T.Move({From.X + C.Move.X / 2, From.Y + C.Move.Y / 2});
    T.Move({From.X + C.Move.X, From.Y + C.Move.Y});
    T.Release({From.X + C.Move.X, From.Y + C.Move.Y});
    const T3DCoordinate Q = P->GetCoordinate();
    EXPECT_NEAR(Q.X, C.Expected.X, 1e-12);
    EXPECT_NEAR(Q.Y, C.Expected.Y, 1e-12);
    EXPECT_NEAR(Q.Z, C.Expected.Z, 1e-12);
    // What the mouse did not move along stays exactly as it was: the depth,
    // and the screen axis the mouse kept still.
    const bool Body = C.View == VFront;
    EXPECT_EQ(Body ? Q.X : Q.Z, Body ? C.Start.X : C.Start.Z);
    if (C.Move.Y == 0) EXPECT_EQ(Body ? Q.Z : Q.Y, Body ? C.Start.Z : C.Start.Y);
    if (C.Move.X == 0) EXPECT_EQ(Body ? Q.Y : Q.X, Body ? C.Start.Y : C.Start.X);
  }
}

TEST(HullPicking, ArrowKeysMoveTheActivePointPerView) {
  const double D = 0.25;
  struct TCase {
    TMavaView View;
    std::uint16_t Key;
    double XFromMidship;  // where the point lies
    T3DCoordinate Move;
  } Cases[] = {
      {VRight, VkLeft, 1, {-D, 0, 0}},   {VRight, VkUp, 1, {0, 0, D}},     {VRight, VkRight, 1, {D, 0, 0}},
      {VRight, VkDown, 1, {0, 0, -D}},   {VTop, VkUp, 1, {0, D, 0}},       {VTop, VkRight, 1, {D, 0, 0}},
      {VFront, VkLeft, -1, {0, D, 0}},   {VFront, VkLeft, 1, {0, -D, 0}},  {VFront, VkRight, -1, {0, -D, 0}},
      {VFront, VkRight, 1, {0, D, 0}},   {VFront, VkUp, 1, {0, 0, D}},     {VLeft, VkLeft, 1, {0, 0, 0}},
      {VAft, VkUp, 1, {0, 0, 0}},        {VBottom, VkDown, 1, {0, 0, 0}},  {VPerspective, VkUp, 1, {0, 0, 0}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << int(C.View) << " key " << C.Key << " at " << C.XFromMidship);
    TPickModel T;
    T.M->Display->SetCursorIncrement(D);
    const double Mid = T.M->ProjectSettings->MidshipLocation();
    TPoint* P = T.At(1, 1);
    const T3DCoordinate Start{Mid + C.XFromMidship, 0.5, 0.5};
    P->SetCoordinate(Start);
    T.M->SetActiveControlPoint(P);
    T.M->SetFileChanged(false);
    T.V.GL.View = C.View;
    std::uint16_t Key = C.Key;
    T.M->ViewportKeyDown(T.V, Key, 0);
    ExpectAt(P, AddPoints(Start, C.Move));
    const bool Moves = C.Move.X != 0 || C.Move.Y != 0 || C.Move.Z != 0;
    EXPECT_EQ(T.M->NumberOfUndoObjects(), Moves ? 1 : 0);
    EXPECT_EQ(T.M->GetFileChanged(), Moves);
  }
}

TEST(HullPicking, PlusAndMinusKeysScaleTheCursorIncrement) {
  TPickModel T;
  for (std::uint16_t K : {VkOemPlus, VkAdd}) {
    T.M->Display->SetCursorIncrement(0.1);
    std::uint16_t Key = K;
    T.M->ViewportKeyDown(T.V, Key, 0);
    EXPECT_DOUBLE_EQ(T.M->Display->CursorIncrement(), 0.11);
  }
  for (std::uint16_t K : {VkOemMinus, VkSubtract}) {
    T.M->Display->SetCursorIncrement(0.1);
    std::uint16_t Key = K;
    T.M->ViewportKeyDown(T.V, Key, 0);
    EXPECT_DOUBLE_EQ(T.M->Display->CursorIncrement(), 0.1 / 1.1);
  }
}

TEST(HullPicking, AGrabbedElementThatWentAwayIsLetGo) {
  TPickModel T;
  T.M->Edit->CreateUndoObject(true, "before");
  T.Press(T.Pixel(1, 1));
  // The undo replaces every element of the net while the button is down.
  T.M->Edit->Undo();
  EXPECT_EQ(T.M->GetPickedElement(), nullptr);
  T.Move({T.Pixel(1, 1).X + 10, T.Pixel(1, 1).Y});
  T.Move({T.Pixel(1, 1).X + 20, T.Pixel(1, 1).Y});
  EXPECT_EQ(T.M->MouseOperation, 0);
  T.Release({T.Pixel(1, 1).X + 20, T.Pixel(1, 1).Y});
  ExpectAt(T.M->Surface->GetControlPoint(5), {1, 1, 0});
}

// --- the commands the viewports call ---------------------------------------------------

TEST(SelectionCommands, DeselectAllAndSelectInWindow) {
  TPickModel T;
  // Window from model (0.5, -0.5) to (2.5, 1.5): points (1,0), (2,0), (1,1),
  // (2,1), the edges between them and nothing else.
  T.M->Edit->SelectInWindow(T.V.GL, T.Pixel(0.5, -0.5), T.Pixel(2.5, 1.5));
  EXPECT_EQ(T.M->Surface->NumberOfSelectedControlPoints(), 4);
  for (auto [i, j] : {std::pair{1, 0}, {2, 0}, {1, 1}, {2, 1}}) EXPECT_TRUE(T.At(i, j)->GetSelected());
  EXPECT_EQ(T.M->Surface->NumberOfSelectedControlEdges(), 4);
  EXPECT_EQ(T.M->Surface->NumberOfSelectedControlFaces(), 1);
  EXPECT_TRUE(T.Face(1, 0)->GetSelected());

  TMavaMarker* Mk = TTavrenBase::Create<TMavaMarker>(T.M.get()).release();
  T.M->Markers.Add(Mk);
  Mk->Spline->Add({1, 0.5, 0});
  Mk->Spline->Add({2, 0.5, 0});
  T.M->Edit->SelectInWindow(T.V.GL, T.Pixel(2.5, 1.5), T.Pixel(0.5, -0.5));
  EXPECT_TRUE(Mk->IsSelected());

  T.M->SetActiveControlPoint(T.At(1, 0));
  T.M->Edit->DeselectAll();
  EXPECT_EQ(T.M->NumberOfSelectedItems(), 0);
  EXPECT_EQ(T.M->GetActiveControlPoint(), nullptr);
}

TEST(SelectionCommands, ExtrusionRefusalsAndEmptyLayers) {
  TPickModel T;
  // An interior edge is no boundary: nothing to extrude, no snapshot.
  T.Edge(1, 0, 1, 1)->SetSelected(true);
  T.M->Edit->EdgeExtrude({0, 0, 1});
  ASSERT_EQ(T.Dialogs.Count(), 1u);
  EXPECT_EQ(T.Dialogs.Messages()[0].Text, "No valid boundary edges selected!");
  EXPECT_EQ(T.M->Surface->NumberOfControlFaces(), 6);
  EXPECT_EQ(T.M->NumberOfUndoObjects(), 0);

  // Empty layers go, the one with faces stays; a surface of empty layers
  // keeps its active one.
  TMavaSubdivisionSurface& S = *T.M->Surface;
  S.AddNewLayer();
  S.AddNewLayer();
  ASSERT_EQ(S.NumberOfLayers(), 3);
  T.M->Edit->DeleteEmptyLayers(false);
  EXPECT_EQ(S.NumberOfLayers(), 1);
  EXPECT_EQ(T.M->NumberOfUndoObjects(), 1);
  T.M->Edit->DeleteEmptyLayers(false);
  EXPECT_EQ(T.M->NumberOfUndoObjects(), 1);  // nothing to delete, nothing taken

  TPickModel E;
  for (int i = E.M->Surface->NumberOfControlFaces() - 1; i >= 0; --i) E.M->Surface->GetControlFace(i)->Delete();
  E.M->Surface->AddNewLayer();
  E.M->Edit->DeleteEmptyLayers(true);
  EXPECT_EQ(E.M->Surface->NumberOfLayers(), 1);
  EXPECT_NE(E.M->Surface->ActiveLayer, nullptr);
  EXPECT_EQ(E.M->NumberOfUndoObjects(), 0);
}

// --- the control-point window's content ------------------------------------------------

TEST(ControlPointEditor, ShowsAndMovesTheActivePointUndoably) {
  TPickModel T;
  TMavaControlPointEditor E(*T.M);
  EXPECT_EQ(E.Text(0), "");
  EXPECT_FALSE(E.Apply(0, "1"));
  TPoint* P = T.At(2, 1);
  E.SetControlPoint(P);
  // Shown in the project's reference system.
  const T3DCoordinate Shown = T.M->ConvertPoint(P->GetCoordinate());
  EXPECT_EQ(E.Text(0), FloatToDec(Shown.X, TMavaControlPointEditor::Decimals));
  EXPECT_EQ(E.Text(2), FloatToDec(Shown.Z, TMavaControlPointEditor::Decimals));

  ASSERT_TRUE(E.Apply(2, "0,75"));  // a comma is a decimal point too
  EXPECT_NEAR(T.M->ConvertZ(P->GetCoordinate().Z), 0.75, 1e-12);
  EXPECT_EQ(T.M->NumberOfUndoObjects(), 1);
  EXPECT_TRUE(T.M->GetFileChanged());
  for (const char* Bad : {"", "abc", "1.2.3"}) EXPECT_FALSE(E.Apply(1, Bad)) << Bad;
  EXPECT_EQ(T.M->NumberOfUndoObjects(), 1);
  P->Locked = true;
  EXPECT_FALSE(E.Editable());
  EXPECT_FALSE(E.Apply(0, "3"));
  P->Locked = false;

  // The window's "Snap to line" box is the project's setting.
  E.SetSnapToLine(false);
  EXPECT_FALSE(T.M->ProjectSettings->SnapToLine());

  // A point the undo took away is not touched again.
  T.M->Edit->Undo();
  EXPECT_EQ(E.ControlPoint(), nullptr);
  EXPECT_FALSE(E.Apply(0, "3"));
}

TEST(SelectionCommands, AddFlowlineKeepsOnlyATracedLine) {
  TPickModel T;
  T.M->ProjectSettings->SetDraft(1.0);
  T.M->Surface->SetSubdivisionLevel(1);
  T.M->Display->SetShowFlowlines(false);
  T.M->SetFileChanged(false);
  // A line of sight that misses the hull adds nothing and leaves no undo step.
  EXPECT_FALSE(T.M->Edit->AddFlowline({10, 10, 5}, {10, 10, -5}));
  EXPECT_EQ(T.M->NumberOfFlowlines(), 0);
  EXPECT_EQ(T.M->NumberOfUndoObjects(), 0);
  EXPECT_FALSE(T.M->GetFileChanged());
  // On the flat bottom the line runs aft from the pick.
  ASSERT_TRUE(T.M->Edit->AddFlowline({2.3, 1.3, 5}, {2.3, 1.3, -5}));
  ASSERT_EQ(T.M->NumberOfFlowlines(), 1);
  const TMavaFlowline* F = static_cast<TMavaFlowline*>(T.M->Flowline(0));
  ASSERT_GE(F->Curve->GetNumberOfPoints(), 2);
  EXPECT_NEAR(F->Curve->GetPoint(0).X, 2.3, 1e-9);
  EXPECT_LT(F->Curve->GetPoint(F->Curve->GetNumberOfPoints() - 1).X, 0.5);
  EXPECT_EQ(T.M->NumberOfUndoObjects(), 1);
  EXPECT_TRUE(T.M->GetFileChanged());
  EXPECT_TRUE(T.M->Display->ShowFlowlines());
  T.M->Edit->Undo();
  EXPECT_EQ(T.M->NumberOfFlowlines(), 0);
}

TEST(SelectionCommands, AltPressAddsAFlowlineOnlyBelowTheWaterline) {
  TPickModel T;
  T.M->Surface->SetSubdivisionLevel(1);
  T.M->ProjectSettings->SetDraft(-1.0);  // the flat hull at z = 0 is dry
  EXPECT_FALSE(T.M->Edit->AddFlowlineAt(T.V, T.Pixel(2.3, 1.3).X, T.Pixel(2.3, 1.3).Y));
  ASSERT_EQ(T.Dialogs.Count(), 1u);
  EXPECT_EQ(T.Dialogs.Messages()[0].Text, "Please select a point below the waterline");
  T.M->ProjectSettings->SetDraft(1.0);
  EXPECT_FALSE(T.M->Edit->AddFlowlineAt(T.V, T.Pixel(8, 8).X, T.Pixel(8, 8).Y));  // no hull there
  ASSERT_TRUE(T.M->Edit->AddFlowlineAt(T.V, T.Pixel(2.3, 1.3).X, T.Pixel(2.3, 1.3).Y));
  const TMavaFlowline* F = static_cast<TMavaFlowline*>(T.M->Flowline(0));
  EXPECT_NEAR(F->Curve->GetPoint(0).X, 2.3, 1e-9);
  EXPECT_NEAR(F->Curve->GetPoint(0).Y, 1.3, 1e-9);
  EXPECT_EQ(T.Dialogs.Count(), 1u);
}

namespace {
// The control-point window as the model sees it, showing through the real
// editor what the window would show.
struct TPointWindowProbe final : IMavaControlPointWindow {
  explicit TPointWindowProbe(TTavren& M) : Editor(M) {}
  void SetControlPoint(TMavaSubdivisionControlPoint* Point) override { Editor.SetControlPoint(Point); }
  void RefreshContent() override {}
  bool IsVisible() const override { return Visible; }
  void ShowInactive() override { Visible = true; }
  void Hide() override { Visible = false; }
  TMavaControlPointEditor Editor;
  bool Visible = false;
};
}  // namespace

TEST(ControlPointEditor, TheWindowShowsTheActivePointAfterUndoRedoAndReopen) {
  TPickModel T;
  TPointWindowProbe W(*T.M);
  T.M->ControlPointForm = &W;
  T.M->ProjectSettings->SetSnapToLine(false);
  T.Drag(T.Pixel(1, 1), T.Pixel(1.5, 1.25));
  ASSERT_TRUE(W.Visible);
  ASSERT_EQ(W.Editor.ControlPoint(), T.M->GetActiveControlPoint());
  EXPECT_EQ(W.Editor.Text(0), FloatToDec(T.M->ConvertPoint({1.5, 1.25, 0}).X, TMavaControlPointEditor::Decimals));

  // Each of undo, redo and a reopen builds the net anew; the window shows
  // the new active point, never blank fields.
  const auto Shows = [&](double X) {
    TPoint* Active = T.M->GetActiveControlPoint();
    ASSERT_NE(Active, nullptr);
    EXPECT_TRUE(W.Visible);
    EXPECT_EQ(W.Editor.ControlPoint(), Active);
    EXPECT_EQ(W.Editor.Text(0), FloatToDec(T.M->ConvertPoint({X, 0, 0}).X, TMavaControlPointEditor::Decimals));
  };
  T.M->Edit->Undo();
  Shows(1);
  T.M->Edit->Redo();
  Shows(1.5);
  const std::filesystem::path Folder =
      std::filesystem::temp_directory_path() / ("orlavo-picked-" + std::to_string(::getpid()));
  std::filesystem::create_directories(Folder);
  const std::string File = (Folder / "picked.ovm").string();
  T.M->SetFilename(File);
  T.M->FileNameValid = true;
  ASSERT_TRUE(T.M->Edit->SaveFile());
  ASSERT_TRUE(T.M->Edit->LoadFile(File, false, false));
  Shows(1.5);
  T.M->ControlPointForm = nullptr;
  std::filesystem::remove_all(Folder);
}

TEST(HullPicking, AClickOnEmptySpaceClearsTheSelection) {
  TPickModel T;
  TPointWindowProbe W(*T.M);
  T.M->ControlPointForm = &W;
  T.Click(T.Pixel(1, 1));
  T.Click(T.Pixel(0.5, 0));  // an edge too
  ASSERT_TRUE(T.At(1, 1)->GetSelected());
  ASSERT_EQ(T.M->GetActiveControlPoint(), T.At(1, 1));
  // With Shift or Ctrl a click adds to the selection: a miss keeps it.
  for (TMavaShiftState Keep : {TMavaShiftState(SsShift), TMavaShiftState(SsCtrl)}) {
    T.Click(T.Pixel(6, 6), Keep);
    EXPECT_EQ(T.M->NumberOfSelectedItems(), 2);
  }
  // A plain click far from every element clears it, and the window goes.
  T.Click(T.Pixel(6, 6));
  EXPECT_EQ(T.M->NumberOfSelectedItems(), 0);
  EXPECT_EQ(T.M->GetActiveControlPoint(), nullptr);
  EXPECT_FALSE(W.Visible);
  // A drag that ends elsewhere is no click.
  T.Click(T.Pixel(1, 1));
  T.Press(T.Pixel(6, 6));
  T.Release(T.Pixel(6.5, 6));
  EXPECT_TRUE(T.At(1, 1)->GetSelected());
  T.M->ControlPointForm = nullptr;
}

TEST(SelectionCommands, ExtrudedFacesKeepTheCreasesOfTheirBorder) {
  // The middle face of the bottom row, its left side a chine crease and its
  // right and upper sides smooth, extruded upwards: the border edges end
  // between their outside neighbours and the side faces and keep what they
  // were (while a side face is added the edge holds three faces for a
  // moment, which would make it a crease, and before that made it smooth).
  TPickModel T;
  T.Edge(1, 0, 1, 1)->SetCrease(true);
  ASSERT_FALSE(T.Edge(2, 0, 2, 1)->Crease);
  ASSERT_FALSE(T.Edge(1, 1, 2, 1)->Crease);
  T.Face(1, 0)->SetSelected(true);
  T.M->Edit->FaceExtrude({0.0, 0.0, 1.0});
  ASSERT_EQ(T.M->Surface->NumberOfControlFaces(), 6 - 1 + 5);
  ASSERT_NE(T.Edge(1, 0, 1, 1), nullptr);
  EXPECT_TRUE(T.Edge(1, 0, 1, 1)->Crease);
  EXPECT_FALSE(T.Edge(2, 0, 2, 1)->Crease);
  EXPECT_FALSE(T.Edge(1, 1, 2, 1)->Crease);
  for (const auto* E : {T.Edge(1, 0, 1, 1), T.Edge(2, 0, 2, 1), T.Edge(1, 1, 2, 1)})
    EXPECT_EQ(E->Faces().Count(), 2);
}
