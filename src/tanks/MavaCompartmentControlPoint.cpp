/*
 * Answers questions about one drag handle by looking its kind up in a constant table and reading
 * the box's current corners and boundary records. Nothing is cached, so position, label and
 * matching skeleton plane follow the box, and asking for them can make the box build its geometry
 * first. Drawing takes the position for the point and the axis lines, then the label, which for a
 * face handle fits a plane through the four corners and searches the skeleton for it. The table's
 * order ties everything together: kinds up to 5 must be the rows with four corners.
 */
#include "tanks/MavaCompartmentControlPoint.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "drawing/MavaOpenGLModelServices.h"
#include "foundation/MavaBaseUnitColors.h"
#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaInterpolation.h"
#include "model/MavaSkeleton.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaTankHelpers.h"
#include "tanks/MavaTanklist.h"

namespace {

// Which coordinate a label shows, decided by the direction of the boundary's cut plane. The "If"
// rules belong to face handles and the "Unless" rules to edge handles, so a level deck shows its Z
// once on the face, while a sloped one shows it on its edges, where the heights can differ.
enum TLabelRule : std::uint8_t { LrNone, LrX, LrYIfYPlane, LrZIfZPlane, LrYUnlessYPlane, LrZUnlessZPlane };

struct THandle {
  std::int8_t Corners[4];  // -1: unused
  std::uint8_t AxisSet;
  std::uint32_t PlaneKinds;
  std::int8_t Boundary;  // -1: no label
  TLabelRule Rule;
};

using namespace MavaSkeletonKinds;
// A sloped plane can bound a side as well as a floor or deck, so it is in both sets.
constexpr std::uint32_t Sides = Bit(LongitudinalBulkhead) | Bit(SlopedPlane);
constexpr std::uint32_t Levels = Bit(Deck) | Bit(SlopedPlane);

// Indexed by Kind. The corners of a face row run around the face, because FitFacePlane forms its
// triangles from consecutive ones. Boundary is not always the kind: kind 2 reads boundary 3 and
// kind 3 reads boundary 2.
constexpr THandle Handles[MavaControlPoints::Count] = {
    {{0, 3, 7, 4}, 5, Bit(TransverseBulkhead), 0, LrX},
    {{1, 2, 6, 5}, 5, Bit(TransverseBulkhead), 1, LrX},
    {{2, 3, 7, 6}, 6, Sides, 3, LrYIfYPlane},
    {{1, 0, 4, 5}, 6, Sides, 2, LrYIfYPlane},
    {{3, 2, 1, 0}, 7, Levels, 4, LrZIfZPlane},
    {{4, 5, 6, 7}, 7, Levels, 5, LrZIfZPlane},
    {{4, 7, -1, -1}, 7, 0, 5, LrZUnlessZPlane},
    {{0, 3, -1, -1}, 7, 0, 4, LrZUnlessZPlane},
    {{3, 7, -1, -1}, 6, 0, 3, LrYUnlessYPlane},
    {{0, 4, -1, -1}, 6, 0, 2, LrYUnlessYPlane},
    {{5, 6, -1, -1}, 7, 0, 5, LrZUnlessZPlane},
    {{1, 2, -1, -1}, 7, 0, 4, LrZUnlessZPlane},
    {{2, 6, -1, -1}, 6, 0, 3, LrYUnlessYPlane},
    {{1, 5, -1, -1}, 6, 0, 2, LrYUnlessYPlane},
    {{4, 5, -1, -1}, 2, 0, -1, LrNone},
    {{0, 1, -1, -1}, 2, 0, -1, LrNone},
    {{7, 6, -1, -1}, 2, 0, -1, LrNone},
    {{3, 2, -1, -1}, 2, 0, -1, LrNone},
};

// With a unit normal, 0.99999 allows a tilt of about a quarter of a degree.
bool IsYPlane(const T3DPlane& P) { return std::fabs(P.B) > 0.99999; }
bool IsZPlane(const T3DPlane& P) { return std::fabs(P.C) > 0.99999; }

double LargestDistance(const T3DPlane& Plane, const T3DCoordinate* P) {
  double d = 0.0;
  for (int i = 0; i < 4; ++i) d = std::max(d, std::fabs(DistanceToPlane(P[i], Plane)));
  return d;
}

}  // namespace

T3DPlane MavaControlPoints::FitFacePlane(const T3DCoordinate& P0, const T3DCoordinate& P1, const T3DCoordinate& P2,
                                         const T3DCoordinate& P3) {
  const T3DCoordinate P[4] = {P0, P1, P2, P3};
  T3DCoordinate Normal, Centre;
  int Counted = 0;
  for (int i = 0; i < 4; ++i) {
    const T3DCoordinate& A = P[i];
    const T3DCoordinate& B = P[(i + 1) % 4];
    const T3DCoordinate& C = P[(i + 2) % 4];
    T3DCoordinate N = CrossProduct(SubtractPoints(B, A), SubtractPoints(C, A));
    NormalizeVector(N);
    // A usable triangle has a normal of length 1 here; one with coinciding or collinear corners is
    // left out. If P0 equals P1, triangles 0-1-2 and 3-0-1 drop out and the other two still give
    // the plane of the wedge's face.
    if (VectorLength(N) <= 0.9) continue;
    Normal = AddPoints(Normal, N);
    Centre = AddPoints(Centre, {(A.X + B.X + C.X) / 3.0, (A.Y + B.Y + C.Y) / 3.0, (A.Z + B.Z + C.Z) / 3.0});
    ++Counted;
  }
  if (Counted == 0) return {0.0, 0.0, 0.0, 0.0};
  NormalizeVector(Normal);
  Centre = {Centre.X / Counted, Centre.Y / Counted, Centre.Z / Counted};
  T3DPlane Result = PlaneFromPointAndNormal(Centre, Normal);
  const double Off = LargestDistance(Result, P);
  if (Off > 0.001) {
    TMavaCoordinateArray Points(P, P + 4);
    T3DPlane Fit;
    if (FitPlaneThroughPoints(Points, 4, Fit)) {
      // A fitted plane may come out facing either way, so it is turned to agree with the averaged
      // normal and the face keeps its orientation.
      if (Fit.A * Result.A + Fit.B * Result.B + Fit.C * Result.C < 0.0) Fit = {-Fit.A, -Fit.B, -Fit.C, -Fit.D};
      if (LargestDistance(Fit, P) < Off) Result = Fit;
    }
  }
  return Result;
}

// Null for a null owner as well as for a compartment that is no box, so a non-null result also
// tells the callers that Owner can be used.
IMavaBoxCompartment* TMavaCompartmentControlPoint::Box() const { return dynamic_cast<IMavaBoxCompartment*>(Owner); }

T3DCoordinate TMavaCompartmentControlPoint::GetPosition() const {
  IMavaBoxCompartment* B = Box();
  if (!B) return {};
  const T3DCoordinate* Corners = B->BoxCorners();
  if (!Corners) return {};
  // A kind out of range falls back to row 0, and each row has at least two corners, so the
  // division below never meets n = 0.
  const THandle& H = Handles[Kind < MavaControlPoints::Count ? Kind : 0];
  T3DCoordinate Sum;
  int n = 0;
  for (std::int8_t c : H.Corners)
    if (c >= 0) {
      Sum = AddPoints(Sum, Corners[c]);
      ++n;
    }
  return {Sum.X / n, Sum.Y / n, Sum.Z / n};
}

std::uint8_t TMavaCompartmentControlPoint::AxisSet() const {
  return Kind < MavaControlPoints::Count ? Handles[Kind].AxisSet : 0;
}

bool TMavaCompartmentControlPoint::IsAvailable() const {
  if (!Box()) return false;
  if (Kind <= 5) return true;
  return Owner->Kind == MavaTanks::KindAdvancedBox;
}

TColor TMavaCompartmentControlPoint::GetColor() const {
  if (Selected)
    if (TTavren* M = Owner ? Owner->Model() : nullptr; M && M->Preferences) return M->Preferences->SelectColor;
  return Kind > 5 ? TColor(255) : TColor(0xFFFF00);
}

TMavaSkeletonPlane* TMavaCompartmentControlPoint::FindSkeletonPlane() const {
  IMavaBoxCompartment* B = Box();
  TTavren* M = Owner ? Owner->Model() : nullptr;
  if (!B || !M || !M->Skeleton || Kind > 5) return nullptr;
  const T3DCoordinate* Corners = B->BoxCorners();
  if (!Corners) return nullptr;
  const THandle& H = Handles[Kind];
  const T3DPlane Face = MavaControlPoints::FitFacePlane(Corners[H.Corners[0]], Corners[H.Corners[1]],
                                                        Corners[H.Corners[2]], Corners[H.Corners[3]]);
  TMavaSkeletonPlane* Best = nullptr;
  double BestDifference = 1e10;
  for (std::int32_t i = 0; i < M->Skeleton->PlaneCount(); ++i) {
    TMavaSkeletonPlane* P = M->Skeleton->GetPlane(i);
    // Edge rows have no plane kinds, and a face only considers planes of its own kinds, so a deck
    // is never reported for a transverse end.
    if (!(H.PlaneKinds & Bit(P->PlaneType))) continue;
    double Difference = 0.0;
    // Of several planes within tolerance the closest wins; on a tie the earlier one in the
    // skeleton stays.
    if (PlanesEqualTol(P->GetPlane(), Face, 1e-5, Difference) && Difference < BestDifference) {
      Best = P;
      BestDifference = Difference;
    }
  }
  return Best;
}

std::string TMavaCompartmentControlPoint::Label() const {
  IMavaBoxCompartment* B = Box();
  if (!B || Kind >= MavaControlPoints::Count) return {};
  const THandle& H = Handles[Kind];
  std::string Text;
  if (H.Boundary >= 0)
    if (const TMavaPlaneReference* R = B->BoxBoundary(H.Boundary)) {
      const T3DCoordinate P = GetPosition();
      TTavren* M = Owner->Model();
      const TMavaProjectUnits* U = M ? M->ProjectUnits.get() : nullptr;
      auto coordinate = [&](char Axis) {
        const double v = Axis == 'X' ? P.X : Axis == 'Y' ? P.Y : P.Z;
        std::string Value = !U ? FloatToDec(v, 3)
                               : (Axis == 'X' ? U->FormatX(v) : Axis == 'Y' ? U->FormatY(v) : U->FormatZ(v));
        return std::string(1, Axis) + " = " + Value;
      };
      // A hull boundary has no single coordinate to show, so this comes before the rule and
      // applies to edge handles too.
      if (R->IsHull)
        Text = "SHELL";
      else
        switch (H.Rule) {
          case LrX:
            Text = coordinate('X');
            break;
          case LrYIfYPlane:
            if (IsYPlane(R->CutPlane)) Text = coordinate('Y');
            break;
          case LrZIfZPlane:
            if (IsZPlane(R->CutPlane)) Text = coordinate('Z');
            break;
          case LrYUnlessYPlane:
            if (!IsYPlane(R->CutPlane)) Text = coordinate('Y');
            break;
          case LrZUnlessZPlane:
            if (!IsZPlane(R->CutPlane)) Text = coordinate('Z');
            break;
          case LrNone:
            break;
        }
    }
  if (Kind <= 5) {
    // A plane named "D1" with the text "Z = 1.000" gives " D1 (Z = 1.000)"; without a text the
    // name stands alone.
    if (TMavaSkeletonPlane* S = FindSkeletonPlane()) Text = Text.empty() ? S->Name : S->Name + " (" + Text + ")";
    if (!Text.empty()) Text = " " + Text;
  }
  return Text;
}

void TMavaCompartmentControlPoint::Draw(IMavaOpenGLViewport& Viewport, bool Mirror) const {
  auto* Model = dynamic_cast<IMavaOpenGLModelViewport*>(&Viewport);
  const TColor Background = Model ? Model->BackgroundColor() : TColor(0);
  TColor Colour = GetColor();
  // On a white background this replaces the selection colour too.
  if (Background == TColor(0xFFFFFF)) Colour = 0;
  T3DCoordinate P = GetPosition();
  // Only the drawn place is mirrored; the label still reads the coordinate of the real handle.
  if (Mirror) P.Y = -P.Y;
  TTavren* M = Owner ? Owner->Model() : nullptr;
  const std::int32_t PointSize = M && M->Preferences ? M->Preferences->GetPointSize() : 4;
  // Clamped before narrowing, since a size of 256 would otherwise wrap to 0.
  Viewport.DrawPoint(P, static_cast<std::uint8_t>(std::clamp(PointSize, 1, 255)), Colour, Selected);
  if (Selected) {
    // The axis lines are drawn over the model by switching the depth test off, and it is restored
    // only if it was on before. Depth being true implies that Model is not null.
    const bool Depth = Model && Model->GetCapability(GcDepthTest);
    if (Depth) Model->SetCapability(GcDepthTest, false);
    Viewport.SetLineWidth(3.0f);
    const std::uint8_t Set = AxisSet();
    struct TAxis {
      bool On;
      T3DCoordinate Direction;
      const char* Name;
      std::uint8_t R, G, B;
    };
    const TAxis Axes[3] = {{MovesAlongX(Set), {1, 0, 0}, "X", 0, 128, 255},
                           {MovesAlongY(Set), {0, 1, 0}, "Y", 43, 213, 85},
                           {MovesAlongZ(Set), {0, 0, 1}, "Z", 215, 105, 0}};
    for (const TAxis& A : Axes) {
      if (!A.On) continue;
      const T3DCoordinate Line[2] = {P, AddPoints(P, A.Direction)};
      Viewport.SetColor(A.R, A.G, A.B, 255);
      Viewport.DrawPrimitive(GpLines, Line);
      if (Model) Model->DrawText(Line[1], A.Name, 0);
    }
    Viewport.SetLineWidth(1.0f);
    if (Depth) Model->SetCapability(GcDepthTest, true);
  }
  const std::string Text = Label();
  if (Text.empty() || !Model) return;
  if (GrayValue(Background) >= 128)
    Viewport.SetColor(0, 0, 0, 255);
  else
    Viewport.SetColor(255, 255, 255, 255);
  Model->DrawText(P, Text, 0);
}
