/*
 * Makes one spline behave as a model object: geometry calls are passed on to Spline, while the
 * marker adds visibility, colour and selection. ShowsBodyPlan decides for both drawing and cursor
 * picking whether the curve is treated as a body plan, so the two agree on what is on screen.
 * Selection is not stored in the marker but in the model's SelectedMarkers list, so loading a
 * selected marker needs a model to restore it.
 */
#include "model/MavaMarker.h"

#include "foundation/MavaClipBox.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaSpline.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"
#include "drawing/MavaViewportServices.h"

namespace {
// The end views of a one-sided model show the hull as a body plan.
bool ShowsBodyPlan(TTavren* M, const IMavaOpenGLViewport& Viewport) {
  const TMavaView View = Viewport.GetView();
  // The model is tested first, so a true result also tells the callers that they may use M for the
  // midship location without testing it again.
  return M && (View == VFront || View == VAft) && M->Display->ModelView() != TMavaModelView::MvBoth;
}
}  // namespace

// The spline is created with the marker and later filled in place, by Assign and LoadBinary, so
// the other methods use it without a null test.
TMavaMarker::TMavaMarker(TTavrenOwner* AOwner) : TTavrenBase(AOwner), Spline(TMavaSpline::Create()) {}

TMavaMarker::~TMavaMarker() = default;

TColor TMavaMarker::GetColor() {
  TTavren* M = Model();
  // The selection colour comes before the marker's own colour, and that before the preferences.
  // Without a model there are no preferences, so a marker with no colour of its own falls back to
  // a fixed one.
  if (IsSelected() && M) return M->Preferences->SelectColor;
  if (Color != -1) return (TColor)Color;
  return M ? M->Preferences->MarkerColor : 0x800080;
}

TTavrenObjectList* TMavaMarker::GetSelectionList() {
  TTavren* M = Model();
  return M ? &M->SelectedMarkers : nullptr;
}

TTavrenObjectList* TMavaMarker::GetOwnerList() {
  TTavren* M = GetOwnerModel();
  return M ? &M->Markers : nullptr;
}

void TMavaMarker::Assign(const TTavrenBase& Source) {
  TTavrenBase::Assign(Source);
  // Any source passes on its base data; curve, visibility and colour follow only if the source is
  // a marker too.
  if (const auto* S = dynamic_cast<const TMavaMarker*>(&Source)) {
    Spline->Assign(*S->Spline);
    Visible = S->Visible;
    Color = S->Color;
  }
}

void TMavaMarker::Clear() {
  TTavrenBase::Clear();
  Visible = true;
  Color = -1;
}

void TMavaMarker::DistanceToCursor(std::int32_t X, std::int32_t Y, IMavaOpenGLViewport& Viewport,
                                   T3DCoordinate& Point, double& Distance) {
  double Depth = 0.0;
  Distance = DistanceToCursorDepth(X, Y, Viewport, Point, Depth);
}

double TMavaMarker::DistanceToCursorDepth(std::int32_t X, std::int32_t Y, IMavaOpenGLViewport& Viewport,
                                          T3DCoordinate& Point, double& Depth) {
  double Distance = 1000000.0;
  TTavren* M = Model();
  // Point and Depth get defined values before the spline is asked.
  Point = T3DCoordinate{};
  Depth = 1000000.0;
  if (ShowsBodyPlan(M, Viewport))
    Distance = Spline->DistanceToCursorMirrored(X, Y, Viewport, M->ProjectSettings->MidshipLocation(), Depth);
  else
    Distance = Spline->DistanceToCursorGL(X, Y, Viewport, Point, Depth);
  return Distance;
}

void TMavaMarker::Draw(IMavaOpenGLViewport& Viewport) {
  if (!Visible) return;
  TTavren* M = Model();
  // A curve of one or two points has little to show and gets 10 fragments, from three points on
  // 250. The count is set at each draw, so a value given to the spline elsewhere does not last.
  Spline->SetFragments(Spline->GetNumberOfPoints() < 3 ? 10 : 250);
  // Copied just before drawing, so a changed selection or preference shows at the next draw.
  Spline->Color = GetColor();
  Spline->ShowPoints = M && M->Display->ShowMarkerPoints();
  // Drawn on the modelled side only, also when both sides are shown.
  if (ShowsBodyPlan(M, Viewport))
    Spline->DrawGLBodyplan(Viewport, T3DPlane{1, 0, 0, -M->ProjectSettings->MidshipLocation()});
  else
    Spline->DrawGL(Viewport, nullptr);
}

void TMavaMarker::Extents(T3DCoordinate& Min, T3DCoordinate& Max) { Spline->Extents(Min, Max); }

bool TMavaMarker::InRectangle(IMavaOpenGLViewport& Viewport, std::int32_t Left, std::int32_t Top, std::int32_t Right,
                              std::int32_t Bottom, bool Crossing) {
  return Spline->InsideRect(Viewport, TRect{Left, Top, Right, Bottom}, Crossing);
}

bool TMavaMarker::InRectangle(IMavaOpenGLViewport& Viewport, std::int32_t Left, std::int32_t Top, std::int32_t Right,
                              std::int32_t Bottom, bool Crossing, const T3DPlane& MidshipPlane) {
  return Spline->InsideSelectionRect(Viewport, TRect{Left, Top, Right, Bottom}, Crossing, MidshipPlane);
}

void TMavaMarker::Rotate(double S1, double C1, double S2, double C2, double S3, double C3) {
  for (std::int32_t i = 0; i < Spline->GetNumberOfPoints(); ++i)
    Spline->FSetPoint(i, RotatePoint(Spline->GetPoint(i), S1, C1, S2, C2, S3, C3));
}

void TMavaMarker::Scale(const T3DCoordinate& Factors) {
  for (std::int32_t i = 0; i < Spline->GetNumberOfPoints(); ++i) {
    const T3DCoordinate P = Spline->GetPoint(i);
    Spline->FSetPoint(i, {P.X * Factors.X, P.Y * Factors.Y, P.Z * Factors.Z});
  }
}

void TMavaMarker::Move(const T3DCoordinate& Offset) {
  for (std::int32_t i = 0; i < Spline->GetNumberOfPoints(); ++i) {
    const T3DCoordinate P = Spline->GetPoint(i);
    Spline->FSetPoint(i, {P.X + Offset.X, P.Y + Offset.Y, P.Z + Offset.Z});
  }
}

TMavaPlaneType TMavaMarker::PlaneType() const {
  if (Spline->GetNumberOfPoints() < 2) return PtFree;
  T3DCoordinate Min = Spline->GetPoint(0), Max = Min;
  for (std::int32_t i = 1; i < Spline->GetNumberOfPoints(); ++i) {
    const T3DCoordinate P = Spline->GetPoint(i);
    Min = {std::min(Min.X, P.X), std::min(Min.Y, P.Y), std::min(Min.Z, P.Z)};
    Max = {std::max(Max.X, P.X), std::max(Max.Y, P.Y), std::max(Max.Z, P.Z)};
  }
  // An extent of at most 1e-5 counts as flat, and exactly one flat direction names the plane.
  // Points (5, 0, 0) and (5, 2, 3) have extents 0, 2 and 3 and give PtYZ. A line along an axis is
  // flat in two directions and gives PtFree.
  const bool X = Max.X - Min.X > 1e-5, Y = Max.Y - Min.Y > 1e-5, Z = Max.Z - Min.Z > 1e-5;
  if (!X && Y && Z) return PtYZ;
  if (!Z && X && Y) return PtXY;
  if (!Y && X && Z) return PtXZ;
  return PtFree;
}

// The record: visibility, selection (from 21), own colour (from 266) and
// the spline's own record.
void TMavaMarker::LoadBinary(TMavaFileBuffer& Source) {
  const std::uint16_t v = Source.Version;
  // The flag has to be read although its value is replaced, as the next field starts behind it.
  Source.LoadBoolean(Visible);
  // Every marker is visible after loading.
  Visible = true;
  bool Sel = false;
  if (v >= 21) Source.LoadBoolean(Sel);
  // Records below version 266 carry no colour, so the marker then follows the preferences.
  Color = -1;
  if (v >= 266) Source.LoadInteger(Color);
  Spline->LoadBinary(Source);
  // Selecting waits until the spline has been read, so a marker cut short by a read error does not
  // enter the selection list.
  if (Sel && !Source.ReadError)
    if (TTavren* M = Model()) M->SelectedMarkers.Add(this);
}

void TMavaMarker::SaveBinary(TMavaFileBuffer& Destination) {
  // The version limits must match those in LoadBinary; a field written under another limit would
  // shift everything read after it.
  const std::uint16_t v = Destination.Version;
  Destination.AddBoolean(Visible);
  if (v >= 21) Destination.AddBoolean(IsSelected());
  if (v >= 266) Destination.AddInteger(Color);
  Spline->SaveBinary(Destination);
}
