/*
 * Turns model points into pixels and back for a 2D view, and works out the scale, offset, zoom and
 * pan that this takes. Fit derives the view centre, camera position, scale and offset from a box;
 * the projections and the zoom limit read those fields, so a change of view type or lens needs
 * another Fit before the picture is framed for it. Zoom and pan lie on top of the fitted state and
 * survive a refit. Rotation goes through cached cosines and sines, which must be refreshed after
 * the angles change. The free functions at the end keep no state and size lines, text, printed
 * pages and pictures.
 */
#include "drawing/MavaViewport2DCamera.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "foundation/MavaBaseUnitText.h"

namespace {

constexpr double DegToRad = 0.017453292519943295;
constexpr double RadToDeg = 57.29577951308232;
constexpr double IntLimit = 2147483647.0;

// The eight corners of Min..Max.
void Corners(const T3DCoordinate& Min, const T3DCoordinate& Max, T3DCoordinate (&C)[8]) {
  // Bits 0, 1 and 2 of the index choose Max over Min for X, Y and Z: corner 5 (binary 101) is
  // Max.X, Min.Y, Max.Z.
  for (int I = 0; I < 8; ++I) {
    C[I].X = (I & 1) ? Max.X : Min.X;
    C[I].Y = (I & 2) ? Max.Y : Min.Y;
    C[I].Z = (I & 4) ? Max.Z : Min.Z;
  }
}

// Pascal's div for the sums of two pixels, which may leave 32 bits.
std::int64_t Div2(std::int64_t A) { return A / 2; }

// Pixel sums are formed in 64 bits and saturated here, because two values already at the 32-bit
// limits would overflow if added directly.
std::int32_t Clamp32(std::int64_t V) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(V, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::int32_t RoundToPixel(double Value) {
  if (std::isnan(Value)) return 0;
  if (Value >= IntLimit) return std::numeric_limits<std::int32_t>::max();
  if (Value <= -IntLimit - 1.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(std::nearbyint(Value));
}

double CameraLensMillimetres(TMavaCameraType Type) {
  switch (Type) {
    case FtWide: return 20.0;
    case FtShortTele: return 90.0;
    case FtMediumTele: return 130.0;
    case FtFarTele: return 200.0;
    // Covers FtStandard as well as a value outside the enumeration.
    default: return 50.0;
  }
}

// The angle whose tangent is 35 over the lens length: the 50 mm lens gives atan(0.7), about 35
// degrees.
double CameraFieldOfView(TMavaCameraType Type) { return std::atan(35.0 / CameraLensMillimetres(Type)) * RadToDeg; }

// The cached cosines and sines start out as those of 0 degrees while the angles start at 20, so
// they have to be computed before the first projection.
TMava2DCamera::TMava2DCamera() {
  FieldOfView = CameraFieldOfView(CameraType);
  UpdateAngles();
}

void TMava2DCamera::UpdateAngles() {
  CosAngle = std::cos(Angle * DegToRad);
  SinAngle = std::sin(Angle * DegToRad);
  CosElevation = std::cos(Elevation * DegToRad);
  SinElevation = std::sin(Elevation * DegToRad);
}

// Scale, Offset and CameraPosition keep the values of the previous view until Fit runs, which
// chooses them by ViewType.
void TMava2DCamera::SetViewType(TMavaViewType View) {
  ViewType = View;
  Zoom = 1.0;
  Pan = {0, 0};
  switch (View) {
    case FvBodyplan: Angle = 0.0, Elevation = 0.0; break;
    case FvProfile: Angle = 90.0, Elevation = 0.0; break;
    case FvPlan: Angle = 90.0, Elevation = 90.0; break;
    default: Angle = 20.0, Elevation = 20.0; break;
  }
  UpdateAngles();
}

// The field of view enters the picture through the camera distance that Fit computes, so a new
// lens shows after the next Fit.
void TMava2DCamera::SetCameraType(TMavaCameraType Type) {
  CameraType = Type;
  FieldOfView = CameraFieldOfView(Type);
}

// Turns P about the vertical axis by Angle, then tilts it by Elevation, both about ViewCenter,
// which therefore maps to itself. In the profile (90/0) an offset of (1, 0, 0) becomes one unit to
// the right; in the plan (90/90) model z becomes depth and model y points up.
T3DCoordinate TMava2DCamera::ModelToView(const T3DCoordinate& P) const {
  const double DX = P.X - ViewCenter.X, DY = P.Y - ViewCenter.Y, DZ = P.Z - ViewCenter.Z;
  const double W = DX * CosAngle - DY * SinAngle;
  return {DZ * SinElevation + W * CosElevation + ViewCenter.X, DY * CosAngle + DX * SinAngle + ViewCenter.Y,
          DZ * CosElevation - W * SinElevation + ViewCenter.Z};
}

// The exact reverse of ModelToView: the tilt is undone first, then the turn. Both use the same
// cached values, so they stay inverse to each other.
T3DCoordinate TMava2DCamera::ViewToModel(const T3DCoordinate& V) const {
  const double DX = V.X - ViewCenter.X, DY = V.Y - ViewCenter.Y, DZ = V.Z - ViewCenter.Z;
  const double W = DX * CosElevation - DZ * SinElevation;
  return {W * CosAngle + DY * SinAngle + ViewCenter.X, DY * CosAngle - W * SinAngle + ViewCenter.Y,
          DZ * CosElevation + DX * SinElevation + ViewCenter.Z};
}

TMavaIntPoint TMava2DCamera::Project(const T3DCoordinate& P) const {
  const T3DCoordinate V = ModelToView(P);
  // Distance in depth between camera and point. In perspective, sizes are multiplied by
  // CameraPosition.X / K: with the camera at 100, a point at depth 50 is drawn twice as large as
  // one at depth 0.
  const double K = CameraPosition.X - V.X;
  if (K == 0.0) return {0, 0};
  double U = V.Y, W = V.Z;
  if (ViewType == FvPerspective) {
    U = CameraPosition.X * V.Y / K;
    W = CameraPosition.X * V.Z / K;
  }
  const double F = Zoom * Scale;
  return {Clamp32(std::int64_t{RoundToPixel(F * U)} + Pan.X + Offset.X),
          Clamp32(std::int64_t{Pan.Y} + Offset.Y - RoundToPixel(F * W))};
}

T2DCoordinate TMava2DCamera::ScreenToView(const TMavaIntPoint& Pt) const {
  const double F = Zoom * Scale;
  // A vanishing scale would divide by almost nothing, so the origin is returned instead.
  if (F <= 1e-6) return {0.0, 0.0};
  return {(double(Pt.X) - Pan.X - Offset.X) / F, (double(Pt.Y) - Pan.Y - Offset.Y) / -F};
}

T2DCoordinate TMava2DCamera::ScreenToModel2D(const TMavaIntPoint& Pt) const {
  const double F = Zoom * Scale;
  if (F <= 1e-6) return {0.0, 0.0};
  const T2DCoordinate UW = ScreenToView(Pt);
  if (ViewType == FvPerspective) return UW;
  // Any depth would do here: at the fixed angles of the three parallel views it affects the one
  // model coordinate that the switch below drops.
  const T3DCoordinate Q = ViewToModel({ExtentsMax.X, UW.X, UW.Y});
  switch (ViewType) {
    case FvBodyplan: return {Q.Y, Q.Z};
    case FvProfile: return {Q.X, Q.Z};
    default: return {Q.X, Q.Y};
  }
}

TMavaPixelRect TMava2DCamera::ComputeViewExtents(const T3DCoordinate& Min, const T3DCoordinate& Max, double& Width,
                                                 double& Height) const {
  T3DCoordinate C[8];
  Corners(Min, Max, C);
  TMavaPixelRect R;
  for (int I = 0; I < 8; ++I) {
    const TMavaIntPoint P = Project(C[I]);
    if (I == 0) {
      // The first corner seeds the rectangle; starting from zeros would stretch it to pixel (0, 0)
      // for a box drawn elsewhere.
      R = {P.X, P.Y, P.X, P.Y};
    } else {
      R.Left = std::min(R.Left, P.X), R.Right = std::max(R.Right, P.X);
      R.Top = std::min(R.Top, P.Y), R.Bottom = std::max(R.Bottom, P.Y);
    }
  }
  R.Left = Clamp32(std::int64_t{R.Left} - 1), R.Top = Clamp32(std::int64_t{R.Top} - 1);
  R.Right = Clamp32(std::int64_t{R.Right} + 1), R.Bottom = Clamp32(std::int64_t{R.Bottom} + 1);
  // These sizes are in model units, unlike the rectangle, and do not depend on zoom or scale.
  switch (ViewType) {
    case FvBodyplan: Width = Max.Y - Min.Y, Height = Max.Z - Min.Z; break;
    case FvProfile: Width = Max.X - Min.X, Height = Max.Z - Min.Z; break;
    case FvPlan: Width = Max.X - Min.X, Height = Max.Y - Min.Y; break;
    default: Width = 0.0, Height = 0.0; break;
  }
  return R;
}

// Needs an earlier Fit for the box and the camera. The perspective divide is used in parallel
// views too, where Fit puts the camera 1e8 away and the factor is practically 1.
void TMava2DCamera::UnscaledExtents(double& Width, double& Height) const {
  T3DCoordinate C[8];
  Corners(ExtentsMin, ExtentsMax, C);
  double UMin = 0, UMax = 0, WMin = 0, WMax = 0;
  for (int I = 0; I < 8; ++I) {
    const T3DCoordinate V = ModelToView(C[I]);
    const double K = CameraPosition.X - V.X;
    const double U = CameraPosition.X * V.Y / K, W = CameraPosition.X * V.Z / K;
    if (I == 0) {
      UMin = UMax = U, WMin = WMax = W;
    } else {
      UMin = std::min(UMin, U), UMax = std::max(UMax, U);
      WMin = std::min(WMin, W), WMax = std::max(WMax, W);
    }
  }
  Width = UMax - UMin;
  Height = WMax - WMin;
  // A corner at the camera's depth divides by zero. The resulting infinity or NaN becomes 0, which
  // PrintFitToPage and RenderImageSize treat as a flat extent.
  if (!std::isfinite(Width)) Width = 0.0;
  if (!std::isfinite(Height)) Height = 0.0;
}

void TMava2DCamera::Fit(const T3DCoordinate& Min, const T3DCoordinate& Max, std::int32_t Width,
                        std::int32_t Height) {
  // The margin is added on both sides of each axis: 5 percent turns 0..100 into -5..105.
  const double M = Margin * 0.01;
  const T3DCoordinate G{(Max.X - Min.X) * M, (Max.Y - Min.Y) * M, (Max.Z - Min.Z) * M};
  const T3DCoordinate Lo{Min.X - G.X, Min.Y - G.Y, Min.Z - G.Z};
  const T3DCoordinate Hi{Max.X + G.X, Max.Y + G.Y, Max.Z + G.Z};
  // Set before anything is projected, since ModelToView rotates about this point.
  ViewCenter = {(Lo.X + Hi.X) / 2, (Lo.Y + Hi.Y) / 2, (Lo.Z + Hi.Z) / 2};

  if (ViewType != FvPerspective) {
    Distance = 1e8;
  } else {
    // Takes the largest of the box's y-z diagonal and the distances of its two extreme corners
    // from the line y = z = 0, so a box lying far off that line also pushes the camera back.
    double E = std::hypot(Hi.Y - Lo.Y, Hi.Z - Lo.Z);
    E = std::max(E, std::hypot(Hi.Y, Hi.Z));
    E = std::max(E, std::hypot(Lo.Y, Lo.Z));
    // A box without any y or z extent at the origin would otherwise put the camera on its front
    // face.
    if (E == 0.0) E = 0.01;
    // The arctangent of the angle in radians, not its tangent: the distance
    // the perspective view has always been drawn at.
    const double A = std::atan(FieldOfView * DegToRad);
    // With the 50 mm lens A is about 0.548, so E = 10 places the camera about 29 units in front of
    // Hi.X; the distance stops at 1e5.
    Distance = A == 0.0 ? 1e5 : std::min(1.6 * E / A, 1e5);
  }
  CameraPosition = {Hi.X + Distance, ViewCenter.Y, ViewCenter.Z};
  // The angles are public fields and may have been assigned directly, so the cache is refreshed
  // before the corners are rotated.
  UpdateAngles();

  T3DCoordinate C[8];
  Corners(Lo, Hi, C);
  double UMin = 0, UMax = 0, WMin = 0, WMax = 0;
  for (int I = 0; I < 8; ++I) {
    const T3DCoordinate V = ModelToView(C[I]);
    double U = V.Y, W = V.Z;
    if (ViewType == FvPerspective) {
      double K = CameraPosition.X - V.X;
      // Keeps the extents finite for a corner exactly at the camera's depth.
      if (K == 0.0) K = 1e-6;
      U = CameraPosition.X * V.Y / K;
      W = CameraPosition.X * V.Z / K;
    }
    if (I == 0) {
      UMin = UMax = U, WMin = WMax = W;
    } else {
      UMin = std::min(UMin, U), UMax = std::max(UMax, U);
      WMin = std::min(WMin, W), WMax = std::max(WMax, W);
    }
  }
  const double DU = UMax - UMin, DW = WMax - WMin;
  const bool FlatU = std::fabs(DU) <= 1e-7, FlatW = std::fabs(DW) <= 1e-7;
  if (!FlatU && !FlatW) {
    // The tighter direction decides: 20 x 5 units in 800 x 600 pixels give min(40, 120) = 40, and
    // 39.6 after the 99 percent below.
    Scale = std::min(Width / DU, Height / DW);
  } else if ((FlatU && std::fabs(DW) <= 1e-6) || (FlatW && std::fabs(DU) <= 1e-6)) {
    // Both extents are practically zero, a single point on screen; dividing by them would give an
    // enormous scale.
    Scale = 1.0;
  } else if (FlatU) {
    Scale = Height / DW;  // seen edge-on: the one real extent fills the area
  } else {
    Scale = Width / DU;
  }
  Scale *= 0.99;

  // Starts at the middle of the area, finds where the box would land without zoom and pan, then
  // shifts by the error. For extents 0..20 at scale 39.6 in 800 pixels the box lands on 400..1192,
  // whose middle 796 is 396 too far right; Offset.X becomes 4 and the box covers 4..796.
  Offset = {Width / 2, Height / 2};
  const std::int64_t X1 = std::int64_t{Offset.X} + RoundToPixel(Scale * UMin);
  const std::int64_t Y1 = std::int64_t{Offset.Y} - RoundToPixel(Scale * WMin);
  const std::int64_t X2 = std::int64_t{Offset.X} + RoundToPixel(Scale * UMax);
  const std::int64_t Y2 = std::int64_t{Offset.Y} - RoundToPixel(Scale * WMax);
  Offset.X = Clamp32(Offset.X - (Div2(X1 + X2) - Width / 2));
  Offset.Y = Clamp32(Offset.Y - (Div2(Y1 + Y2) - Height / 2));
  ExtentsMin = Min;
  ExtentsMax = Max;
}

double TMava2DCamera::MaxZoom() const {
  T3DCoordinate C[8];
  Corners(ExtentsMin, ExtentsMax, C);
  const double F = Zoom * Scale;
  // Stays at the largest double when no corner yields a finite, non-zero coordinate, so the zoom
  // steps then go uncapped.
  double Result = std::numeric_limits<double>::max();
  for (int I = 0; I < 8; ++I) {
    const T3DCoordinate V = ModelToView(C[I]);
    const double K = CameraPosition.X - V.X;
    const double X = F * (CameraPosition.X * V.Y / K) + Pan.X + Offset.X;
    const double Y = Pan.Y + Offset.Y - F * (CameraPosition.X * V.Z / K);
    for (const double Coordinate : {X, Y}) {
      // A corner at the camera's depth projects nowhere and sets no limit.
      if (Coordinate != 0.0 && std::isfinite(Coordinate)) Result = std::min(Result, IntLimit / std::fabs(Coordinate));
    }
  }
  return Result;
}

bool TMava2DCamera::IsZoomedOrPanned() const {
  return Zoom < 0.9999 || Zoom > 1.0001 || Pan.X != 0 || Pan.Y != 0;
}

void TMava2DCamera::ZoomIn() {
  const double L = MaxZoom();
  double S = 1.02;
  if (L < Zoom * 1.02) S = std::max(1.0, L / Zoom);  // a zoom-in never zooms out
  Zoom *= S;
  // Pan grows with the zoom so that the point drawn at Offset stays there; a pan of 100 becomes
  // 102 in a full step.
  Pan = {RoundToPixel(Pan.X * S), RoundToPixel(Pan.Y * S)};
}

void TMava2DCamera::ZoomOut() {
  Zoom /= 1.02;
  Pan = {RoundToPixel(Pan.X / 1.02), RoundToPixel(Pan.Y / 1.02)};
}

void TMava2DCamera::WheelZoom(bool In, const TMavaIntPoint& Mouse) {
  const double DX = double(Mouse.X) - Offset.X, DY = double(Mouse.Y) - Offset.Y;
  if (In) {
    const double L = MaxZoom();
    double S = 1.1;
    if (L < Zoom * 1.1) S = std::max(1.0, L / Zoom);
    Zoom *= S;
    // Holds the point under the mouse still. With no pan and the mouse 200 pixels right of Offset,
    // a step of 1.1 would move that point to 220, so the pan becomes -20.
    Pan.X = Clamp32(std::int64_t{RoundToPixel(Pan.X * S)} - RoundToPixel(DX * (S - 1.0)));
    Pan.Y = Clamp32(std::int64_t{RoundToPixel(Pan.Y * S)} - RoundToPixel(DY * (S - 1.0)));
  } else {
    Zoom /= 1.1;
    Pan.X = Clamp32(std::int64_t{RoundToPixel(DX * (1.1 - 1.0))} + RoundToPixel(Pan.X / 1.1));
    Pan.Y = Clamp32(std::int64_t{RoundToPixel(DY * (1.1 - 1.0))} + RoundToPixel(Pan.Y / 1.1));
  }
}

void TMava2DCamera::ZoomWindow(const TMavaIntPoint& BandStart, const TMavaIntPoint& BandEnd, std::int32_t Width,
                               std::int32_t Height) {
  // The band is converted while Zoom and Pan still have the values it was drawn with; this has to
  // precede the change of Zoom.
  const T2DCoordinate A = ScreenToView(BandStart), B = ScreenToView(BandEnd);
  const T2DCoordinate C{(A.X + B.X) / 2, (A.Y + B.Y) / 2};
  const double BW = std::abs(double(BandEnd.X) - BandStart.X), BH = std::abs(double(BandEnd.Y) - BandStart.Y);
  double S = std::numeric_limits<double>::max();
  // A band without width or height leaves that direction out, and a mere click keeps the zoom and
  // just centres the point. A 200 x 100 band in 800 x 600 pixels gives min(4, 6) = 4.
  if (BW > 0) S = std::min(S, Width / BW);
  if (BH > 0) S = std::min(S, Height / BH);
  if (S == std::numeric_limits<double>::max()) S = 1.0;
  const double L = MaxZoom();
  if (L < Zoom * S) S = L / Zoom;
  Zoom *= S;
  const double F = Zoom * Scale;
  // The pixel of the band's centre at the new zoom without pan. The new pan replaces the old one
  // and carries that pixel to the middle of the area.
  const std::int64_t PX = std::int64_t{RoundToPixel(F * C.X)} + Offset.X;
  const std::int64_t PY = std::int64_t{Offset.Y} - RoundToPixel(F * C.Y);
  Pan = {Clamp32(Width / 2 - PX), Clamp32(Height / 2 - PY)};
}

void TMava2DCamera::RotateByMouse(std::int32_t DX, std::int32_t DY) {
  auto Wrap = [](double A) {
    while (A > 180.0) A -= 360.0;
    while (A < -180.0) A += 360.0;
    return A;
  };
  // 170 degrees and a move of 80 pixels make 190, which wraps to -170.
  Angle = Wrap(Angle + DX * 0.25);
  Elevation = Wrap(Elevation + DY * 0.25);
  UpdateAngles();
}

void AxisRange(double Lo, double Hi, double Step, std::int32_t& First, std::int32_t& Last) {
  // Multiples that a 32-bit counter cannot reach have no grid line: the
  // search below would otherwise step past the counter's limit.
  const double Limit = IntLimit - 2.0;
  // Written as a negated "less than" so that NaN, as from 0 / 0, also ends in the empty range,
  // like the infinity from a zero Step.
  if (!(std::fabs(Lo / Step) < Limit) || !(std::fabs(Hi / Step) < Limit)) {
    First = 1;
    Last = 0;
    return;
  }
  // Truncation gives a starting guess that the loop corrects: with Step 1, Lo = 2.5 starts at 2
  // and ends at 3, while Lo = -2.5 is right at -2. Step must be positive for both loops to move
  // towards their bounds.
  First = RoundToPixel(std::trunc(Lo / Step));
  while (First * Step < Lo) ++First;
  // Starts one past the rounded index and walks back: Hi = 7.4 tries 8 and settles on 7. A range
  // of 2.2..2.8 ends with First 3 and Last 2, hence empty.
  Last = RoundToPixel(Hi / Step) + 1;
  while (Last * Step > Hi) --Last;
}

std::int32_t ScaleLineWidth(std::int32_t Width, double Zoom) {
  // A width of 1 becomes 2 at zoom 4; at zoom 0.1 it would round to 0, and the minimum keeps the
  // line visible.
  return std::max(1, RoundToPixel(Width * std::sqrt(std::fabs(Zoom))));
}

void CentreMarkerMetrics(double Zoom, std::int32_t Size, bool Printing, std::int32_t OutputDPI, std::int32_t& Radius,
                         std::int32_t& FontSize) {
  // The square root makes the marker grow more slowly than the drawing, and a negative zoom counts
  // as 0.
  const double Root = std::sqrt(std::max(0.0, Zoom));
  FontSize = std::max(2, RoundToPixel(Root * 7));
  // The font size is 7 at zoom 1 and levels off at 10: zoom 4 asks for 14 and gets 10.
  if (FontSize > 9) FontSize = 10;
  Radius = std::clamp(RoundToPixel((Size + 1) * Root), 1, 10);
  // Applied after the clamp, so a printed radius may exceed 10: at 300 dpi a radius of 10 becomes
  // 20.
  if (Printing) Radius = RoundToPixel(double(OutputDPI) * Radius / 150.0);
}

std::int32_t ModelFontHeight(double Height, double Scale, double Zoom, std::int32_t DrawHeight) {
  // The absolute value keeps the lower bound of the clamp below the upper one, as std::clamp
  // requires. A height of 0.5 at scale 40 and zoom 1 gives -20.
  const std::int32_t Limit = std::abs(DrawHeight);
  return std::clamp(-RoundToPixel(Height * Scale * Zoom), -Limit, Limit);
}

std::int32_t CursorDecimals(std::uint8_t Decimals, double Zoom) {
  std::int32_t Result = Decimals;
  // The logarithm needs a positive argument. Zoom 101 adds two decimals; just above 1 the
  // logarithm is negative and adds none.
  if (Zoom > 1.0) {
    const std::int32_t N = RoundToPixel(std::log10(Zoom - 1.0));
    if (N > 0) Result += N;
  }
  return Result;
}

// P holds the pair that ScreenToModel2D returns for the same view, so P.Y is labelled Z in the
// body plan and the profile.
std::string CursorCoordinateText(TMavaViewType View, const T2DCoordinate& P, std::int32_t Decimals) {
  const std::string A = FloatToStrFixed(P.X, 15, Decimals), B = FloatToStrFixed(P.Y, 15, Decimals);
  switch (View) {
    case FvBodyplan: return "Y=" + A + ",   Z=" + B;
    case FvProfile: return "X=" + A + ",   Z=" + B;
    case FvPlan: return "X=" + A + ",   Y=" + B;
    default: return {};
  }
}

TColor RubberBandColor(std::uint8_t MouseMode, TColor Background, std::int32_t StartX, std::int32_t CurrentX) {
  if (MouseMode == 1) {
    const int Mean = (GetRValue(Background) + GetGValue(Background) + GetBValue(Background)) / 3;
    return Mean > 127 ? MakeColor(80, 80, 80) : MakeColor(175, 175, 175);
  }
  // A band with no horizontal movement yet counts as drawn rightwards.
  if (MouseMode == 3) return CurrentX < StartX ? MakeColor(187, 0, 140) : MakeColor(50, 105, 54);
  return clRed;
}

TMavaPrintFit PrintFitToPage(double Width, double Height, std::int32_t PageWidth, std::int32_t PageHeight,
                             std::int32_t OutputDPI, std::uint8_t Units) {
  if (Units > 1) throw std::invalid_argument("Unknown unit type!");
  TMavaPrintFit Fit;
  const bool FlatW = Width <= 0.0, FlatH = Height <= 0.0;
  // A view seen edge-on is fitted by its one real extent.
  if (!FlatW && !FlatH)
    Fit.Scale = std::min(PageWidth / Width, PageHeight / Height);
  else if (!FlatW)
    Fit.Scale = PageWidth / Width;
  else if (!FlatH)
    Fit.Scale = PageHeight / Height;
  // Converts the printed length of one extent into model units and compares it with the real one.
  // A 20 m width filling 2000 dots at 200 dpi prints as 10 inches or 0.254 m, so Nfit is about
  // 78.7.
  const double Extent = FlatW ? Height : Width;
  const double Dots = RoundToPixel(Extent * Fit.Scale);
  double Printed = Dots / std::max(1, OutputDPI);  // inches
  Printed = Units == 0 ? Printed * 0.0254 : Printed / 12.0;
  Fit.Nfit = Printed > 0.0 && Extent > 0.0 ? Extent / Printed : 1.0;
  // Going to the next whole number makes the offered print slightly smaller than the page: 78.7
  // gives 79, and an exact 50 gives 51. The cap at 2e9 leaves room for the added 1 within 32 bits.
  Fit.DefaultScale = RoundToPixel(std::trunc(std::min(Fit.Nfit, 2e9))) + 1;
  return Fit;
}

double PrintLineScaleFor(double PrintedSize, std::int32_t OutputDPI) {
  // A size of 4000 at 200 dpi gives 1; 8000 at 400 dpi already reaches the cap of 4.
  return std::min(4.0, PrintedSize / 4000.0 * (OutputDPI / 200.0));
}

void RenderImageSize(std::int32_t& Width, std::int32_t& Height, double du, double dw, bool MatchOrientation,
                     double& Scale) {
  // The swap precedes the aspect correction, which then trims the turned size: 800 x 600 for a 10
  // x 20 model becomes 600 x 800, then 400 x 800, with a scale of 39.6.
  if (MatchOrientation && ((du > dw && Height > Width) || (du < dw && Width > Height))) std::swap(Width, Height);
  // A flat extent has no aspect to take; the picture keeps the size asked for.
  const bool Flat = du <= 1e-7 || dw <= 1e-7;
  if (!Flat && Height > 0) {
    const double Asked = double(Width) / Height, Model = du / dw;
    if (Asked > Model)
      Width = RoundToPixel(Height * Model);
    else if (Asked < Model)
      Height = RoundToPixel(Width * dw / du);
  }
  // Without a positive extent in both directions there is nothing to divide by, and a fixed scale
  // is used.
  if (du <= 0.0 || dw <= 0.0)
    Scale = 0.99;
  else
    Scale = 0.99 * std::min(Width / du, Height / dw);
}

// Turns the four corners about (0, 0) and takes their bounding box. An 800 x 600 picture at 90
// degrees spans x -600..0 and y 0..800, so the new size is 600 x 800 with a shift of (600, 0).
void RotatedPictureSize(std::int32_t Width, std::int32_t Height, std::int32_t Angle, std::int32_t& NewWidth,
                        std::int32_t& NewHeight, double& ShiftX, double& ShiftY) {
  const double T = Angle * DegToRad, C = std::cos(T), S = std::sin(T);
  const double XS[4] = {0.0, double(Width), double(Width), 0.0};
  const double YS[4] = {0.0, 0.0, double(Height), double(Height)};
  std::int32_t MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
  for (int I = 0; I < 4; ++I) {
    // Rounding each corner before the differences are taken removes the tiny residue of cos(90
    // degrees), which is not exactly zero in floating point.
    const std::int32_t X = RoundToPixel(XS[I] * C - YS[I] * S), Y = RoundToPixel(XS[I] * S + YS[I] * C);
    if (I == 0) {
      MinX = MaxX = X, MinY = MaxY = Y;
    } else {
      MinX = std::min(MinX, X), MaxX = std::max(MaxX, X);
      MinY = std::min(MinY, Y), MaxY = std::max(MaxY, Y);
    }
  }
  NewWidth = MaxX - MinX;
  NewHeight = MaxY - MinY;
  ShiftX = -MinX;
  ShiftY = -MinY;
}
