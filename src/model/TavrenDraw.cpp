// The model draws itself into an OpenGL viewport (TTavren::Draw), draws the
// reference frame of the orthographic views (DrawReferenceLines), reports the
// box of what is shown (Extents) and hands its display settings to the hull
// surface (SetupSurface).
//
// Drawing only reads derived data: the refined surface with its drawing
// buffers, the intersection curves and the hydrostatic overlay are made by
// PrepareDrawing, which the event loop runs after a change (and after a
// frame that met them out of date), never a paint; so a repaint recomputes
// nothing and a frame never waits for a rebuild.
#include <algorithm>
#include <cmath>

#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaClipBox.h"
#include "geometry/MavaSpline.h"
#include "model/MavaFlowline.h"
#include "model/MavaLoadicatorView.h"
#include "model/MavaReferenceImage.h"
#include "model/TavrenUnit.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionSurface.h"
#include "drawing/MavaOpenGLModelServices.h"

namespace {

void SetColour(IMavaOpenGLViewport& V, TColor C, std::uint8_t Alpha = 255) {
  // The three colour bytes are taken apart here and the opacity travels separately, opaque unless
  // the caller asks for less: the grid labels pass 150 and the ticks of the area curve 140.
  V.SetColor(GetRValue(C), GetGValue(C), GetBValue(C), Alpha);
}

// The three pairs decide along which axis a view looks: Y for the side views, X for the body plan,
// Z for the plan. VPerspective belongs to none of them, so code that tests only these helpers does
// nothing for it.
bool IsSideView(TMavaView V) { return V == VLeft || V == VRight; }
bool IsBodyPlanView(TMavaView V) { return V == VFront || V == VAft; }
bool IsPlanView(TMavaView V) { return V == VTop || V == VBottom; }

// One reference line with its label at both ends.
void DrawLabelledLine(IMavaOpenGLModelViewport& V, const T3DCoordinate& A, const T3DCoordinate& B, TColor Colour,
                      float Width, TMavaPenStyle Style, const std::string& Label, std::uint8_t AlignA,
                      std::uint8_t AlignB) {
  // Only the centre-line style is switched on here, and it is put back to solid after the line.
  // Any other style is not set, so a solid line relies on the viewport being solid already;
  // DrawReferenceLines sees to that after the dotted grid.
  if (Style == FpCenter) V.SetLineStyle(FpCenter);
  const T3DCoordinate Points[2] = {A, B};
  SetColour(V, Colour);
  V.SetLineWidth(Width);
  V.SetLighting(false);
  V.DrawPrimitive(GpLines, Points);
  if (Style == FpCenter) V.SetLineStyle(FpSolid);
  if (!Label.empty()) {
    V.DrawTextW(A, Label, AlignA);
    V.DrawTextW(B, Label, AlignB);
  }
}

// TColor keeps red in its lowest byte, the one GetRValue reads, so this value splits into 255, 0,
// 0.
constexpr TColor Red = 0x0000FF;

}  // namespace

// --- the hull surface's drawing settings --------------------------------------------------

void TTavren::SetupSurface(TMavaSubdivisionSurface& S) {
  // Both Draw and PrepareDrawing run this copy, so the surface prepares its buffers and paints
  // from the same display settings and preferences. A new setting that affects the hull has to be
  // passed on here, or the surface keeps its old value.
  const TMavaDisplay& D = *Display;
  const TMavaPreferences& P = *Preferences;
  S.SplitSectionLocation = ProjectSettings->MidshipLocation();
  S.Color = 0x808080;
  S.SetShowControlNet(D.ShowControlNet());
  S.ShowInteriorEdges = D.ShowInteriorEdges();
  S.ShowBothSides = D.ModelView() == TMavaModelView::MvBoth;
  S.ShowNormals = D.ShowNormals();
  S.ShowLeakPointsOnly = D.ShowLeakPointsOnly();
  S.PointSize = P.GetPointSize();
  S.CreaseColor = P.CreaseColor;
  S.CreaseEdgeColor = P.CreaseEdgeColor;
  S.EdgeColor = P.EdgeColor;
  S.CreasePointColor = P.CreasePointColor;
  S.RegularPointColor = P.RegularPointColor;
  S.CornerPointColor = P.CornerPointColor;
  S.DartPointColor = P.DartPointColor;
  S.SelectColor = P.SelectColor;
  S.LayerColor = P.LayerColor;
  S.NormalColor = P.NormalColor;
  S.LeakPointColor = P.LeakPointColor;
  S.CurvaturePlotColor = P.CurvaturePlotColor;
  S.ControlCurveColor = P.ControlCurveColor;
  S.ZebraStripeColor = P.ZebraStripeColor;
  S.CreaseEdgeThickness = P.CreaseEdgeThickness;
  S.ShowCurvature = D.ShowCurvature();
  S.CurvatureScale = D.CurvatureScale();
  S.ShowControlCurves = D.ShowControlCurves();
  S.ShowSurfaceEdges = P.ShowSurfaceEdges;
  // The plane and the colour are handed over only while underwater shading is on. Otherwise just
  // the flag is cleared and the surface keeps the earlier plane and colour unused by this routine.
  if (ProjectSettings->ShadeUnderwater()) {
    S.WaterlinePlane = ProjectSettings->WaterlinePlane();
    S.UnderwaterColor = ProjectSettings->UnderwaterColor();
    S.ShadeUnderwater = true;
  } else {
    S.ShadeUnderwater = false;
  }
}

void TTavren::SetupModelSurface() { SetupSurface(*Surface); }

// --- Draw ------------------------------------------------------------------------------------

void TTavren::Draw(IMavaOpenGLModelViewport& V) {
  const TMavaDisplay& D = *Display;
  const TMavaView View = V.GetView();
  const bool Wire = V.GetViewportMode() == VmWireFrame;
  // Kept for two places: it decides whether the images are drawn in step 3 and whether the depth
  // test stays on for the curves in step 9.
  const bool ShowImages = !BackgroundImages.empty() && D.ShowBackgroundImages();
  // A frame painted while a file is read or written would meet a half-made
  // model: it shows the background only.
  if (FileOperationRunning) return;

  // 1. A frame only draws: what is out of date is drawn as it was and
  // brought up to date outside the paint.
  SetupModelSurface();
  // The test comes after the settings have been handed over, so the surface answers for the
  // settings of this frame. Scheduling does not stop the frame: it goes on with what has been
  // built so far.
  if (!DrawingPrepared()) ScheduleDrawingUpdate();
  V.SetCapability(GcTextureRectangle, false);
  V.SetPointSize(2.0f * (float)Preferences->GetPointSize());

  // 2. Reference frame of the orthographic views.
  if (View != VPerspective && D.ShowGrid() && Surface->NumberOfControlPoints() >= 2) DrawReferenceLines(V);

  // 3. Reference images.
  if (ShowImages) {
    // Images must show their own colours, so lighting and, in the zebra and environment-map modes,
    // the generated texture coordinates are off while they are drawn. Lighting returns only if it
    // was on; the texture state returns by viewport mode, because the hull drawn later in those
    // two modes needs it.
    const bool Lighting = V.GetLighting();
    const bool Textured = V.GetViewportMode() == VmShadeZebra || V.GetViewportMode() == VmEnvironmentMap;
    V.SetLighting(false);
    if (Textured) {
      V.SetTextureGeneration(false);
      V.SetTexture2D(false);
    }
    V.SetPolygonFill(true);
    for (auto& Image : BackgroundImages)
      if (Image->Visible && OnDrawReferenceImage) OnDrawReferenceImage(*Image, V);
    // Repeated after the callbacks, so that rectangle texturing is off for the hull whatever an
    // image left behind.
    V.SetCapability(GcTextureRectangle, false);
    if (Lighting) V.SetLighting(true);
    if (Textured) {
      V.SetTextureGeneration(true);
      V.SetTexture2D(true);
    }
  }

  // 4. Outlines of the loading computer: its two views in the side and
  // body-plan views, turned to the shown condition's floating position with
  // its water; else the loading conditions' own outlines in the side views.
  // Drawn before the hull without depth test, so the hull covers them.
  if (D.ShowDXFBackground()) {
    // A part that is absent or is no outline drawing gives null here and counts as zero items.
    // With no items at all, the loading conditions' own outlines get their turn even though
    // LoadingComputerFlag is set.
    auto* First = OutlineView(LoadicatorData->FirstView.get());
    auto* Second = OutlineView(LoadicatorData->SecondView.get());
    const std::int32_t Items = (First ? First->OutlineCount() : 0) + (Second ? Second->OutlineCount() : 0);
    // Null unless a condition is selected and has been calculated; a condition without results has
    // no floating position to turn the outlines to, and they are then drawn with the identity
    // matrix.
    const IMavaLoadicatorCondition* Shown =
        LoadicatorCondition && LoadicatorCondition->Calculated() ? LoadicatorCondition : nullptr;
    if (LoadingComputerFlag && Items > 0) {
      if (IsSideView(View) || IsBodyPlanView(View)) LoadicatorData->Draw(V, Shown);
    } else if (IMavaOutlineDrawing* Own = LoadCaseOutlines(); IsSideView(View) && Own && Own->OutlineCount() > 0) {
      TMavaTransformationMatrix Matrix;
      IdentityMatrix(Matrix);
      if (Shown) Matrix = Shown->TrimViewMatrix();
      Own->DrawOutlines(V, Matrix, false);
    }
  }

  // 5. The frame-number ruler.
  if (D.ShowFrameNumbers()) Skeleton->DrawFrameTable(V);

  // 6. Critical points.
  if (D.ShowCriticalPoints() && CriticalPoints->Count() > 0) {
    V.SetLighting(true);
    // Both texture states are read before they are switched off and are put back only if they were
    // on, so the points are drawn untextured and the hull still finds the state of its viewport
    // mode.
    const bool Rect = V.GetCapability(GcTextureRectangle), Tex = V.GetCapability(GcTexture2D);
    V.SetCapability(GcTextureRectangle, false);
    V.SetCapability(GcTexture2D, false);
    V.SetPolygonFill(true);
    CriticalPoints->Draw(V, 0);
    if (Rect) V.SetCapability(GcTextureRectangle, true);
    if (Tex) V.SetCapability(GcTexture2D, true);
  }

  // 7. Tanks with their cross-flooding devices, skeleton planes, weight estimate.
  if (!Wire) V.SetLighting(true);
  TankList->Draw(V);
  if (TankList->ShowSkeleton()) Skeleton->Draw(V);
  if (D.ShowWeightEstimate()) WeightEstimate->Draw(V);

  // 8. The hull surface.
  HydrostaticCalc->GetWaveSettings().Assign(ProjectSettings->Wave);
  V.SetFrontFaceCounterClockwise();
  Surface->DrawGL(V, nullptr);

  // 9. Curves are pulled slightly towards the viewer so that they win over
  // the shaded surface.
  V.SetLineWidth(1.0f);
  V.SetLighting(false);
  // Depths are squeezed into 0 to 0.998, so a curve lying exactly on the hull comes out nearer
  // than the hull: at depth 0.5 it is tested as 0.5 * 0.998 = 0.499 and passes. The full range
  // must be set again afterwards, or everything drawn later would be pulled forward as well.
  V.SetDepthRange(0.0, 0.998);
  // In a plain wire frame nothing needs to hide the curves, so the test is dropped. With images
  // shown it stays on, so that depth still decides between the images and the curves.
  if (Wire && !ShowImages) V.SetCapability(GcDepthTest, false);

  // 10. Intersections, markers, flowlines, draught marks.
  auto DrawList = [&](std::vector<std::unique_ptr<TMavaIntersection>>& List) {
    // An intersection that is not built is left out of this frame rather than built here;
    // PrepareDrawing makes its curves, and a later frame shows them.
    for (auto& I : List)
      if (I->GetBuild()) I->Draw(V);
  };
  if (D.ShowStations()) DrawList(Stations);
  if (D.ShowButtocks()) DrawList(Buttocks);
  if (D.ShowWaterlines()) DrawList(Waterlines);
  if (D.ShowDiagonals()) DrawList(Diagonals);
  if (D.ShowMarkers())
    for (TTavrenBase* M : Markers) M->Draw(V);
  if (D.ShowFlowlines())
    for (TTavrenBase* F : Flowlines) F->Draw(V);
  if (OnDrawDraughtMark)
    for (int i = 0; i < ProjectSettings->NumberOfDraughtMarks(); ++i)
      OnDrawDraughtMark(*ProjectSettings->DraughtMark(i), V);

  // 11.
  if (Wire) V.SetCapability(GcDepthTest, true);
  V.SetDepthRange(0.0, 1.0);

  // 12. Hydrostatic data, in wire frame only.
  if (Wire && D.ShowHydrostaticData()) DrawHydrostaticData(V);

  // 13. What the user is dragging.
  DrawDragFeedback(V);

  // 14.
  if (!Wire) V.SetLighting(true);
}

// --- the hydrostatic overlay ---------------------------------------------------------------

void TTavren::DisplaySectionalAreaCurve(std::vector<T3DCoordinate>& Points) const {
  // Areas are scaled to lengths so that they fit beside the hull: three times the area divided by
  // the submerged breadth, measured up from the base. With an area of 40 and a breadth of 20 the
  // point lies 3 * 40 / 20 = 6 above the base. A breadth of zero would divide by zero, so the bare
  // area is used instead. Extents takes its box from the same points, so the curve stays inside
  // it.
  const TMavaHydrostaticsData& H = HydrostaticCalc->GetData();
  const double Base = ProjectSettings->Origin().Z;
  // The breadth of the submerged body.
  const double B = H.SubmergedMax.Y - H.SubmergedMin.Y;
  Points.clear();
  for (const T2DCoordinate& S : H.SectionalAreas)
    Points.push_back({S.X, 0.0, B != 0.0 ? Base + 3.0 * S.Y / B : Base + S.Y});
}

void TTavren::DrawHydrostaticData(IMavaOpenGLModelViewport& V) {
  const TMavaDisplay& D = *Display;
  IMavaHydrostaticCalc& Calc = *HydrostaticCalc;
  constexpr std::uint8_t LateralArea = 32, SectionalAreas = 16;
  // Only the two bits that belong to the display are replaced; the other options stay as they
  // were. Options of 53 (32 + 16 + 4 + 1) with only the lateral area shown become 5 and then 5 +
  // 32 = 37.
  Calc.SetOptions(static_cast<std::uint8_t>((Calc.GetOptions() & ~(LateralArea | SectionalAreas)) |
                                            (D.ShowHydrostLateralArea ? LateralArea : 0) |
                                            (D.ShowHydrostSectionalAreas ? SectionalAreas : 0)));
  // The draught is brought into line before GetCalculated is asked, so that the answer concerns
  // the project's present draught. An equal draught is not set again.
  if (Calc.GetDraft() != ProjectSettings->Draft()) Calc.SetDraft(ProjectSettings->Draft());
  if (!Calc.GetCalculated()) {
    // Calculated outside the paint; the frame that follows shows it.
    HydrostaticsWanted_ = true;
    ScheduleDrawingUpdate();
    return;
  }
  // Only status 0 lets the results be drawn; Extents applies the same test before it makes room
  // for the area curve.
  if (Calc.GetStatus() != 0) return;
  const TMavaHydrostaticsData& H = Calc.GetData();

  const TColor FontColour = Preferences->HydrostaticsFontColor;
  auto Label = [](const std::string& Name, const std::string& Value) { return Translate(Name) + "=" + Value; };
  auto Symbol = [&](const T3DCoordinate& P, const std::string& Text) {
    V.DrawCentreOfGravity(P, Text, FontColour, 3.0, 1, false, -1);
  };
  if (D.ShowHydrostDisplacement) {
    std::string Text = Label("Displ.", ProjectUnits->HydrostaticWeight()->FormatValue(H.Displacement));
    // The tank names follow the displacement in brackets, separated by commas, such as \"(A, B)\";
    // with no names the brackets are left out too.
    const std::vector<std::string> Tanks = TankList->CollectTankNames(false);
    if (!Tanks.empty()) {
      Text += " (";
      for (std::size_t i = 0; i < Tanks.size(); ++i) Text += (i ? ", " : "") + Tanks[i];
      Text += ")";
    }
    Symbol(H.CenterOfBuoyancy, Text);
  }
  if (D.ShowHydrostPrismCoeff) {
    // The coefficient has no position of its own, so its text stands halfway between the centres
    // of buoyancy and flotation, which keeps it clear of both symbols when these lie apart: X of
    // 40 and 38 gives 39.
    const T3DCoordinate P{(H.CenterOfBuoyancy.X + H.CenterOfFlotation.X) / 2, 0.0,
                          (H.CenterOfBuoyancy.Z + H.CenterOfFlotation.Z) / 2};
    SetColour(V, FontColour);
    V.DrawTextW(P, Label("Cp", FloatToDec(H.PrismaticCoefficient, 3)), 0);
  }
  if (D.ShowHydrostMetacentricHeight)
    Symbol({H.CenterOfBuoyancy.X, 0.0, H.KMt}, Label("KM", ProjectUnits->FormatZ(H.KMt)));
  if (D.ShowHydrostLCF) Symbol(H.CenterOfFlotation, Label("LCF", ProjectUnits->FormatX(H.CenterOfFlotation.X)));
  if (D.ShowHydrostLateralArea)
    Symbol(H.LateralCentroid, Label("Lateral area", ProjectUnits->Areas()->FormatValue(H.LateralArea)));

  const TMavaView View = V.GetView();
  if (!D.ShowHydrostSectionalAreas || !(View == VPerspective || IsSideView(View))) return;
  std::vector<T3DCoordinate> Points;
  DisplaySectionalAreaCurve(Points);
  auto Curve = TMavaSpline::Create();
  for (const T3DCoordinate& P : Points) Curve->Add(P);
  // With two points or fewer no curve is drawn, but the ticks and area values below still appear
  // for each point there is.
  if (Curve->GetNumberOfPoints() > 2) {
    Curve->SetFragments(750);
    Curve->Color = FontColour;
    Curve->DrawGL(V, nullptr);
  }
  if (Points.empty()) return;
  SetColour(V, FontColour, 140);
  // Half the height of a tick is one hundredth of the curve's highest Z, so the ticks grow with
  // the curve: a top at 6 gives 0.06, a tick 0.12 high. The absolute value keeps the size positive
  // when the curve lies below zero.
  const double h = std::fabs(Curve->GetMax().Z) / 100.0;
  std::vector<T3DCoordinate> Ticks;
  Ticks.reserve(2 * Points.size());
  for (std::size_t i = 0; i < Points.size(); ++i) {
    const T3DCoordinate& P = Points[i];
    Ticks.push_back({P.X, P.Y, P.Z - h});
    Ticks.push_back({P.X, P.Y, P.Z + h});
    // The text shows the real area, not the scaled height in Points. Reading it by the same index
    // works because DisplaySectionalAreaCurve makes exactly one point per area, in the same order.
    // It is placed at the upper end of the tick, the point just added.
    V.DrawTextW(Ticks.back(), ProjectUnits->Areas()->FormatValue(H.SectionalAreas[i].Y), 5);
  }
  V.SetLineWidth(0.6f);
  V.DrawPrimitive(GpLines, Ticks);
}

// --- drag feedback ----------------------------------------------------------------------------

void TTavren::DrawDragFeedback(IMavaOpenGLModelViewport& V) {
  const bool Wire = V.GetViewportMode() == VmWireFrame;
  const bool Both = Display->ModelView() == TMavaModelView::MvBoth;
  // The length only serves to hold back the extrusion and copy previews until the drag has really
  // gone somewhere; the guides for a dragged control point do not depend on it.
  const double DragLength = std::sqrt(DragVector.X * DragVector.X + DragVector.Y * DragVector.Y +
                                      DragVector.Z * DragVector.Z);
  auto Moved = [&](const T3DCoordinate& P) {
    return T3DCoordinate{P.X + DragVector.X, P.Y + DragVector.Y, P.Z + DragVector.Z};
  };

  if (MouseOperation == 1) {
    TMavaSubdivisionControlPoint* Active = ActiveControlPoint;
    if (!Active || !V.DragInProgress()) return;
    // The guide lines are shown only when a single point is selected. Each entry holds up to two
    // edges, one in Items and one in Data; either may be null and is then passed over. All ends go
    // into one list, two per edge, and are drawn without depth test so that the hull cannot hide
    // them.
    if (ProjectSettings->SnapToLine() && Surface->NumberOfSelectedControlPoints() == 1) {
      TFasterList<TMavaSubdivisionControlEdge, TMavaSubdivisionControlEdge> Pairs;
      Active->CollinearEdgePairs(Pairs, 0.005);
      if (Pairs.Count() > 0) {
        std::vector<T3DCoordinate> Lines;
        for (std::int32_t i = 0; i < Pairs.Count(); ++i)
          for (TMavaSubdivisionControlEdge* E : {Pairs.Items(i), Pairs.Data(i)}) {
            if (!E) continue;
            Lines.push_back(E->StartPoint->GetCoordinate());
            Lines.push_back(E->EndPoint->GetCoordinate());
          }
        V.SetCapability(GcDepthTest, false);
        V.SetColor(0, 255, 0, 255);
        V.SetLineWidth(1.6f);
        V.DrawPrimitive(GpLines, Lines);
        V.SetCapability(GcDepthTest, true);
      }
    }
    if (DragConstraint == 0) return;
    V.SetLineWidth(3.0f);
    V.SetCapability(GcDepthTest, false);
    T3DCoordinate P = Active->GetCoordinate();
    // In the front view with one side shown, a point can appear on the other side of the centre
    // line from its coordinate. The guide follows it there: a Y of 3 becomes -3, and the Y axis
    // runs on to -4, the mirror image of 3 to 4. X and Z keep their direction.
    const bool Mirrored = V.GetView() == VFront && !Both && ActivePointMirroredInBodyPlan();
    if (Mirrored) P.Y = -P.Y;
    // One line of unit length per permitted axis, each with its own colour and its letter at the
    // far end. DragFeedbackAxes picks the letters; an unknown constraint gives none, and nothing
    // is drawn.
    for (char Axis : DragFeedbackAxes(DragConstraint, DragPlane)) {
      T3DCoordinate End = P;
      std::uint8_t R = 0, G = 0, B = 0, Align = 0;
      switch (Axis) {
        case 'X': End.X += 1; R = 0, G = 128, B = 255, Align = 7; break;
        case 'Y': End.Y += Mirrored ? -1 : 1; R = 43, G = 213, B = 85, Align = 1; break;
        default: End.Z += 1; R = 215, G = 105, B = 0, Align = 5; break;
      }
      const T3DCoordinate Line[2] = {P, End};
      V.SetColor(R, G, B, 255);
      V.DrawPrimitive(GpLines, Line);
      V.DrawText(End, std::string(1, Axis), Align);
    }
    V.SetCapability(GcDepthTest, true);
    return;
  }

  if ((MouseOperation == 4 || MouseOperation == 5) && DragLength > 1e-4) {
    // The edges that extrusion would make: each boundary edge moved, and
    // each end point joined to its moved place (each point once).
    SetColour(V, Preferences->ExtrudeColor);
    std::vector<TMavaSubdivisionControlEdge*> Edges;
    // Operation 4 extrudes selected edges, so the list is ready-made and only valid boundary edges
    // are kept. Operation 5 starts from selected faces, whose outer edges have to be found first.
    if (MouseOperation == 4) {
      for (TMavaSubdivisionControlEdge* E : Surface->SelectedControlEdges)
        if (E->IsValidBoundary()) Edges.push_back(E);
    } else {
      for (TMavaSubdivisionControlFace* F : Surface->SelectedControlFaces)
        for (std::int32_t i = 0; i < F->NumberOfPoints(); ++i) {
          auto* A = F->GetPoint(i);
          // The remainder closes the outline: with four points, i = 3 pairs the last point with
          // point 0.
          auto* B = F->GetPoint((i + 1) % F->NumberOfPoints());
          auto* E = Surface->ControlEdgeExists(static_cast<TMavaSubdivisionControlPoint*>(A),
                                               static_cast<TMavaSubdivisionControlPoint*>(B));
          // Edges inside the selection are dropped, since only its rim is extruded. The search of
          // the list keeps an edge from being entered twice when it is met from more than one
          // selected face.
          if (E && E->IsBoundaryOfSelection() && std::find(Edges.begin(), Edges.end(), E) == Edges.end())
            Edges.push_back(E);
        }
    }
    // Neighbouring edges share end points, and a connector drawn for each edge would double there.
    // A chain of three edges has four different ends, so it gives four connectors and not six.
    std::vector<TMavasubdivisionPoint*> Ends;
    for (TMavaSubdivisionControlEdge* E : Edges) {
      const T3DCoordinate Line[2] = {Moved(E->StartPoint->GetCoordinate()), Moved(E->EndPoint->GetCoordinate())};
      V.SetLineWidth(E->Crease ? 2.0f : 1.0f);
      V.DrawPrimitive(GpLines, Line);
      for (TMavasubdivisionPoint* P : {E->StartPoint, E->EndPoint})
        if (std::find(Ends.begin(), Ends.end(), P) == Ends.end()) Ends.push_back(P);
    }
    std::vector<T3DCoordinate> Connectors;
    Connectors.reserve(2 * Ends.size());
    for (TMavasubdivisionPoint* P : Ends) {
      Connectors.push_back(P->GetCoordinate());
      Connectors.push_back(Moved(P->GetCoordinate()));
    }
    V.SetLineWidth(0.6f);
    V.DrawPrimitive(GpLines, Connectors);
    return;
  }

  if (MouseOperation == 6 && DragLength > 1e-4) {
    // The copied faces at their new place: their outlines, mirrored too
    // where the layer is symmetric and both sides are shown.
    if (!Wire) V.SetLighting(true);
    SetColour(V, Preferences->ExtrudeColor);
    std::vector<T3DCoordinate> Lines;
    for (TMavaSubdivisionControlFace* F : Surface->SelectedControlFaces) {
      const std::int32_t n = F->NumberOfPoints();
      // A face without a layer is not mirrored, as there is no symmetry setting to go by.
      const bool Mirror = Both && F->GetLayer() && F->GetLayer()->GetSymmetric();
      for (int Side = 0; Side < (Mirror ? 2 : 1); ++Side)
        for (std::int32_t i = 0; i < n; ++i) {
          // The point is moved first and mirrored afterwards, so the copy on the other side moves
          // the opposite way across the ship: Y = 2 dragged by 1 gives 3, and -3 on the mirrored
          // side. Mirroring first would give -1.
          T3DCoordinate A = Moved(F->GetPoint(i)->GetCoordinate()), B = Moved(F->GetPoint((i + 1) % n)->GetCoordinate());
          if (Side == 1) A.Y = -A.Y, B.Y = -B.Y;
          Lines.push_back(A);
          Lines.push_back(B);
        }
    }
    V.SetLighting(false);
    V.DrawPrimitive(GpLines, Lines);
  }
}

bool TTavren::ActivePointMirroredInBodyPlan() const {
  TMavaSubdivisionControlPoint* P = ActiveControlPoint;
  // A point counts as mirrored only if every face at it lies on a symmetric layer; one face on
  // another layer, or none at all, settles it as not mirrored. Only then does its place relative
  // to the midship location decide, the same location that SetupSurface gives the hull as its
  // split section.
  if (!P || P->NumberOfFaces() == 0) return false;
  for (std::int32_t i = 0; i < P->NumberOfFaces(); ++i) {
    auto* F = dynamic_cast<TMavaSubdivisionControlFace*>(P->GetFace(i));
    if (!F || !F->GetLayer() || !F->GetLayer()->GetSymmetric()) return false;
  }
  return IsMirroredInBodyPlan(P->GetCoordinate(), ProjectSettings->MidshipLocation());
}

std::string DragFeedbackAxes(std::uint8_t Constraint, const T3DPlane& DragPlane) {
  // Constraints 1 to 4 move within a plane, and the normal of the drag plane tells which two axes
  // span it; a plane that is neither XY nor XZ is treated as YZ. Constraints 5 to 7 name a single
  // axis.
  switch (Constraint) {
    case 1:
    case 2:
    case 3:
    case 4:
      switch (PlaneTypeOfNormal(DragPlane)) {
        case PtXY: return "XY";
        case PtXZ: return "XZ";
        default: return "YZ";
      }
    case 5: return "X";
    case 6: return "Y";
    case 7: return "Z";
    default: return "";
  }
}

// --- the reference frame -----------------------------------------------------------------------

void TTavren::DrawReferenceLines(IMavaOpenGLModelViewport& V) {
  const TMavaView View = V.GetView();
  const T3DCoordinate Min = V.ModelBoxMin(), Max = V.ModelBoxMax();
  // The frame reaches 3 percent of the model's size past it at each end, so the labels stand clear
  // of the hull: 0 to 100 becomes -3 to 103. An axis in which the model has no size gets no
  // margin.
  const T3DCoordinate Lo{Min.X - 0.03 * (Max.X - Min.X), Min.Y - 0.03 * (Max.Y - Min.Y), Min.Z - 0.03 * (Max.Z - Min.Z)};
  const T3DCoordinate Hi{Max.X + 0.03 * (Max.X - Min.X), Max.Y + 0.03 * (Max.Y - Min.Y), Max.Z + 0.03 * (Max.Z - Min.Z)};
  const T3DCoordinate Mid{(Lo.X + Hi.X) / 2, (Lo.Y + Hi.Y) / 2, (Lo.Z + Hi.Z) / 2};

  // The frame leaves no trace in the depth buffer and ignores what is there, so that whatever is
  // drawn after it can cover it. Depth writing is switched on again at the end in any case; the
  // other three states return only if they were on.
  V.SetDepthMask(false);
  const bool Depth = V.GetCapability(GcDepthTest), Lighting = V.GetLighting(), Tex = V.GetCapability(GcTexture2D);
  V.SetCapability(GcDepthTest, false);
  V.SetLighting(false);
  V.SetCapability(GcTexture2D, false);

  // The grid: labels in the grid font colour, then all lines as one list.
  V.SetLineStyle(FpDotSmall);
  std::vector<T3DCoordinate> Grid;
  std::vector<TReferenceLabel> Labels;
  // The last argument forbids building curves, because this runs inside a paint. Intersections
  // still waiting for PrepareDrawing therefore miss their grid line until a later frame.
  ReferenceGridLines(View, Lo, Hi, Grid, &Labels, false);
  SetColour(V, Preferences->GridFontColor, 150);
  for (const TReferenceLabel& L : Labels) V.DrawTextW(L.Point, L.Text, L.Alignment);
  if (!Grid.empty()) {
    SetColour(V, Preferences->GridColor);
    V.SetLineWidth(0.6f);
    V.SetLighting(false);
    V.DrawPrimitive(GpLines, Grid);
  }
  // The dotted style must end here: the base and waterline lines below ask for solid, which
  // DrawLabelledLine does not set itself.
  V.SetLineStyle(FpSolid);

  const double Base = ProjectSettings->Origin().Z, Draft = ProjectSettings->Draft();
  const std::string BaseText = Translate("Base") + " " + ProjectUnits->Dimensions()->FormatValue(Base);
  const std::string DWLText = Translate("DWL") + " " + ProjectUnits->FormatZ(Draft);
  // Both heights are drawn in the side and body-plan views, where a horizontal plane is seen
  // edge-on; a plan view looks straight down on them, so there they have no line.
  for (const auto& [Z, Text] : {std::pair{Base, BaseText}, std::pair{Draft, DWLText}}) {
    if (IsSideView(View))
      DrawLabelledLine(V, {Lo.X, Mid.Y, Z}, {Hi.X, Mid.Y, Z}, Red, 1.4f, FpSolid, Text, 3, 3);
    else if (IsBodyPlanView(View))
      DrawLabelledLine(V, {Mid.X, Lo.Y, Z}, {Mid.X, Hi.Y, Z}, Red, 1.4f, FpSolid, Text, 3, 3);
  }
  const std::string Centre = Translate("Center line");
  if (IsBodyPlanView(View))
    DrawLabelledLine(V, {Mid.X, 0, Lo.Z}, {Mid.X, 0, Hi.Z}, Red, 1.15f, FpCenter, Centre, 3, 5);
  else if (IsPlanView(View))
    DrawLabelledLine(V, {Lo.X, 0, Mid.Z}, {Hi.X, 0, Mid.Z}, Red, 1.15f, FpCenter, Centre, 4, 4);
  if (IsSideView(View)) {
    const double AP = ProjectSettings->AftPerpendicular, FP = ProjectSettings->ForwardPerpendicular;
    DrawLabelledLine(V, {AP, 0, Lo.Z}, {AP, 0, Hi.Z}, Red, 1.15f, FpCenter, Translate("AP"), 3, 5);
    DrawLabelledLine(V, {FP, 0, Lo.Z}, {FP, 0, Hi.Z}, Red, 1.15f, FpCenter, Translate("FP"), 3, 5);
  }

  V.SetDepthMask(true);
  if (Depth) V.SetCapability(GcDepthTest, true);
  if (Lighting) V.SetLighting(true);
  if (Tex) V.SetCapability(GcTexture2D, true);
}

void TTavren::ReferenceGridLines(TMavaView View, const T3DCoordinate& Lo, const T3DCoordinate& Hi,
                                 std::vector<T3DCoordinate>& Lines, std::vector<TReferenceLabel>* Labels,
                                 bool BuildCurves) {
  const T3DCoordinate Mid{(Lo.X + Hi.X) / 2, (Lo.Y + Hi.Y) / 2, (Lo.Z + Hi.Z) / 2};
  // The coordinate along the line of sight is set to the middle of the box. It does not change
  // where the line appears on the screen, but it puts all lines of a view in one plane.
  auto Flatten = [&](T3DCoordinate P) {
    if (IsSideView(View)) P.Y = Mid.Y;
    else if (IsBodyPlanView(View)) P.X = Mid.X;
    else if (IsPlanView(View)) P.Z = Mid.Z;
    return P;
  };
  auto Family = [&](std::vector<std::unique_ptr<TMavaIntersection>>& List, std::uint8_t AlignA,
                    std::uint8_t AlignB) {
    for (auto& I : List) {
      // BuildCurves chooses between leaving an unbuilt intersection out and building it on the
      // spot. One that is built but does not meet the hull has no items and gets no line either.
      if (!I->GetBuild()) {
        if (!BuildCurves) continue;
        I->CreateCurves();
      }
      if (I->NumberOfItems() == 0) continue;
      // The plane is stored with the negated distance, so a station at 12 has D = -12 and the sign
      // is turned back here.
      const double Position = -I->Plane().D;
      auto Add = [&](double At) {
        // The line starts as the diagonal of the box and loses two directions: the plane fixes one
        // and Flatten the other. In a side view with Lo (0, -5, 0) and Hi (50, 5, 10), a station
        // at 12 gives (12, -5, 0) and (12, 5, 10), then (12, 0, 0) and (12, 0, 10). The text is
        // made from Position and not from At, so the mirrored line of a buttock carries the same
        // value as the original.
        T3DCoordinate A = Lo, B = Hi;
        std::string Text;
        switch (I->IntersectionType) {
          case FiStation: A.X = B.X = At, Text = ProjectUnits->FormatX(Position); break;
          case FiButtock: A.Y = B.Y = At, Text = ProjectUnits->FormatY(Position); break;
          default: A.Z = B.Z = At, Text = ProjectUnits->FormatZ(Position); break;
        }
        A = Flatten(A);
        B = Flatten(B);
        Lines.push_back(A);
        Lines.push_back(B);
        if (Labels) {
          Labels->push_back({A, Text, AlignA});
          Labels->push_back({B, Text, AlignB});
        }
      };
      // The line at the true position is added without a test against the box; only the mirrored
      // one must lie above the lower Y limit. A buttock at 4 is repeated at -4 when Lo.Y is -5,
      // but not when only one half of the hull is shown and Lo.Y is -0.3.
      Add(Position);
      // The mirrored half of a buttock shows in the views that see both sides.
      if (I->IntersectionType == FiButtock && (IsBodyPlanView(View) || IsPlanView(View)) && -Position > Lo.Y)
        Add(-Position);
    }
  };
  // Each family is drawn only where its planes are seen edge-on and so appear as straight lines.
  // Diagonals take no part in the grid.
  if (IsSideView(View) || IsPlanView(View)) Family(Stations, 3, 5);
  if (IsBodyPlanView(View) || IsPlanView(View)) Family(Buttocks, 3, 5);
  if (IsSideView(View) || IsBodyPlanView(View)) Family(Waterlines, 5, 5);
}

// --- bringing the drawing up to date ---------------------------------------------------------

namespace {

// The intersection families a frame draws or takes its grid from.
template <typename F>
void ForShownIntersections(TTavren& M, F&& Each) {
  // PrepareDrawing and DrawingPrepared both choose their intersections here and so always mean the
  // same set. If they differed, DrawingPrepared could stay false over an intersection nobody
  // prepares, and each frame would schedule another update. The grid needs stations, buttocks and
  // waterlines even when their own curves are hidden.
  const TMavaDisplay& D = *M.Display;
  const bool Grid = D.ShowGrid();
  auto Family = [&](bool Shown, std::vector<std::unique_ptr<TMavaIntersection>>& List) {
    if (Shown)
      for (auto& I : List) Each(*I);
  };
  Family(D.ShowStations() || Grid, M.Stations);
  Family(D.ShowButtocks() || Grid, M.Buttocks);
  Family(D.ShowWaterlines() || Grid, M.Waterlines);
  Family(D.ShowDiagonals(), M.Diagonals);
}

}  // namespace

void TTavren::PrepareDrawing() {
  // A half-read model must not be built from. The update is not lost: FileProgress schedules a new
  // one when the operation ends.
  if (FileOperationRunning) return;
  SetupModelSurface();
  Surface->PrepareDrawing();
  ForShownIntersections(*this, [](TMavaIntersection& I) {
    // Curves are made only where they are missing, but the lines are prepared for each
    // intersection, since DrawingPrepared asks for both.
    if (!I.GetBuild()) I.CreateCurves();
    I.PrepareLines();
  });
  // Hydrostatics are calculated only after a frame has asked for them. The draught is compared
  // again because it may have changed between that frame and this update.
  if (HydrostaticsWanted_ && !HydrostaticCalc->GetCalculated()) {
    IMavaHydrostaticCalc& Calc = *HydrostaticCalc;
    if (Calc.GetDraft() != ProjectSettings->Draft()) Calc.SetDraft(ProjectSettings->Draft());
    Calc.Calculate();
  }
  HydrostaticsWanted_ = false;
}

bool TTavren::DrawingPrepared() const {
  if (!Surface->DrawingPrepared()) return false;
  if (HydrostaticsWanted_ && !HydrostaticCalc->GetCalculated()) return false;
  bool Built = true;
  // The cast is needed because the shared walk takes a model it may change; the function passed in
  // only asks questions. Once one intersection is found out of date, the others are no longer
  // asked.
  ForShownIntersections(const_cast<TTavren&>(*this),
                        [&](TMavaIntersection& I) { Built = Built && I.GetBuild() && I.LinesPrepared(); });
  return Built;
}

// --- extents ------------------------------------------------------------------------------------

void TTavren::DrawDraughtMarks(IMavaViewport& V) {
  if (FileOperationRunning || !OnDrawDraughtMark2D) return;
  for (int i = 0; i < ProjectSettings->NumberOfDraughtMarks(); ++i)
    OnDrawDraughtMark2D(*ProjectSettings->DraughtMark(i), V);
}

void TTavren::Extents(T3DCoordinate& Min, T3DCoordinate& Max, TMavaView View) {
  const TMavaDisplay& D = *Display;
  // 1. The hull, or its loose points.
  if (Surface->NumberOfControlFaces() > 0) {
    // The surface is told which sides are shown before it gives its box, as no frame may have
    // passed the setting on since it changed.
    Surface->ShowBothSides = D.ModelView() == TMavaModelView::MvBoth;
    // The box starts inside out, so the first point met sets both limits: an X of 2 turns 1e6 and
    // -1e6 into 2 and 2. If nothing is added, it stays inverted and is replaced at the end.
    Min = {1e6, 1e6, 1e6};
    Max = {-1e6, -1e6, -1e6};
    Surface->Extents(Min, Max);
    if (D.ShowControlNet()) {
      Surface->SetShowControlNet(true);
      for (TMavaSubdivisionControlPoint* P : Surface->ControlPoints)
        if (P->IsVisible()) MinMax(P->GetCoordinate(), Min, Max);
    }
  } else if (Surface->NumberOfControlPoints() < 2) {
    // A single point or none gives no usable size, so a box of 2 by 2 by 2 round the origin stands
    // in; the items below can only enlarge it.
    Min = {-1, -1, -1};
    Max = {1, 1, 1};
  } else {
    Min = Max = Surface->GetControlPoint(0)->GetCoordinate();
    for (TMavaSubdivisionControlPoint* P : Surface->ControlPoints) MinMax(P->GetCoordinate(), Min, Max);
  }

  // 2. What else is shown.
  if (D.ShowCriticalPoints()) CriticalPoints->Extents(Min, Max, 0);
  if (D.ShowMarkers())
    for (TTavrenBase* M : Markers) M->Extents(Min, Max);
  auto Family = [&](bool Show, std::vector<std::unique_ptr<TMavaIntersection>>& List) {
    if (Show)
      for (auto& I : List) I->Extents(Min, Max);
  };
  Family(D.ShowStations(), Stations);
  Family(D.ShowButtocks(), Buttocks);
  Family(D.ShowWaterlines(), Waterlines);
  Family(D.ShowDiagonals(), Diagonals);
  if (OnDraughtMarkExtents)
    for (int i = 0; i < ProjectSettings->NumberOfDraughtMarks(); ++i)
      OnDraughtMarkExtents(*ProjectSettings->DraughtMark(i), Min, Max);
  if (TankList->ShowTanks()) TankList->TanksExtents(Min, Max);
  if (TankList->ShowSkeleton()) Skeleton->Extents(Min, Max);
  if (D.ShowWeightEstimate()) WeightEstimate->Extents(Min, Max);

  // 3. Reference images of a view that fits.
  if (D.ShowBackgroundImages())
    for (auto& Image : BackgroundImages) {
      if (!Image->Visible) continue;
      // An image counts only in views that look at its plane, and in perspective, where all three
      // kinds can be seen. Any other view setting of an image leaves the box alone.
      bool Fits = false;
      switch (Image->View) {
        case FvBodyplan: Fits = View == VPerspective || IsBodyPlanView(View); break;
        case FvProfile: Fits = View == VPerspective || IsSideView(View); break;
        case FvPlan: Fits = View == VPerspective || IsPlanView(View); break;
        default: break;
      }
      if (Fits && OnReferenceImageExtents) OnReferenceImageExtents(*Image, Min, Max);
    }

  // 4. The sectional area curve.
  if (D.ShowHydrostaticData() && D.ShowHydrostSectionalAreas && (View == VPerspective || IsSideView(View))) {
    // Missing results are calculated at once here, not scheduled as in a paint, because the box
    // needs the points of the curve before it can be returned.
    if (!HydrostaticCalc->GetCalculated()) HydrostaticCalc->Calculate();
    if (HydrostaticCalc->GetStatus() == 0) {
      std::vector<T3DCoordinate> Points;
      DisplaySectionalAreaCurve(Points);
      for (const T3DCoordinate& P : Points) MinMax(P, Min, Max);
    }
  }

  // 5. Outlines of the loading computer.
  auto AddBox = [&](IMavaOutlineDrawing* O) {
    T3DCoordinate A{}, B{};
    // A missing drawing, one without outlines, or one that cannot give its box leaves the limits
    // as they are.
    if (O && O->OutlineCount() > 0 && O->OutlineBox(A, B)) {
      MinMax(A, Min, Max);
      MinMax(B, Min, Max);
    }
  };
  if (D.ShowDXFBackground()) {
    if (LoadingComputerFlag) {
      if (IsSideView(View)) AddBox(OutlineView(LoadicatorData->FirstView.get()));
      if (IsBodyPlanView(View)) AddBox(OutlineView(LoadicatorData->SecondView.get()));
    } else if (IsSideView(View)) {
      AddBox(LoadCaseOutlines());
    }
  }

  // 6. Nothing, or an inverted box.
  if (Max.X < Min.X || Max.Y < Min.Y || Max.Z < Min.Z) {
    Min = {-1, -1, -1};
    Max = {1, 1, 1};
  }
}

IMavaOutlineDrawing* TTavren::OutlineView(IMavaLoadicatorRecordPart* Part) const {
  // The cast gives null both for a missing part and for one that draws no outlines, so callers
  // need only one test.
  return dynamic_cast<IMavaOutlineDrawing*>(Part);
}

IMavaOutlineDrawing* TTavren::LoadCaseOutlines() const {
  return Loadcases ? Loadcases->LoadicatorOutlineView() : nullptr;
}

// --- progress of file reading and writing ---------------------------------------------------

void TTavren::FileProgress(std::int64_t Position, std::int64_t Size) {
  // The flag that holds back painting and drawing updates is set before the progress bar is looked
  // at, so it also works without one. The operation counts as finished when Position reaches Size;
  // a reader or writer must report that last step, or the model would stay blank.
  FileOperationRunning = Position < Size;
  // A drawing update that came due while the file was read or written was
  // passed over (the model was half there): the end of the operation brings
  // it up to date, so that the first frame of an opened model is whole.
  if (!FileOperationRunning) ScheduleDrawingUpdate();
  if (!ProgressBar) return;
  if (Position == 0) {
    // The bar counts in 32 bits, so larger values are capped: a file of 3,000,000,000 bytes gets a
    // range of 2,147,483,647, and the position stops there too.
    InitProgress((std::int32_t)std::min<std::int64_t>(Size, INT32_MAX), 0, std::string());
  } else if (Position < Size) {
    SetProgress((std::int32_t)std::min<std::int64_t>(Position, INT32_MAX), std::string());
  } else {
    ResetProgress();
  }
  // Keeps the window painting; user input waits (OnProcessMessages excludes
  // it), so that no command starts on a half-read or half-written model.
  if (OnProcessMessages) OnProcessMessages();
}
