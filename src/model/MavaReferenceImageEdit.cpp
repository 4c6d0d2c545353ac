// Picking, dragging, picture edits and calibration entry of reference images.
#include <QBuffer>
#include <QFileInfo>
#include <QIODevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "foundation/MavaBaseUnitText.h"
#include "foundation/MavaFileTools.h"
#include "model/MavaFileClaims.h"
#include "model/MavaPreferences.h"
#include "model/MavaProjectUnits.h"
#include "model/MavaReferenceImage.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "platform/FileDialogService.h"
#include "platform/Translate.h"

namespace {

// Rounds to the nearest integer, with halves going to the even one in the default rounding mode:
// 2.5 gives 2 and 3.5 gives 4. NaN and the infinities give 0.
std::int32_t Nearest(double X) {
  if (!std::isfinite(X)) return 0;
  // The clamp comes before the cast because converting a double outside the int32 range is
  // undefined behaviour.
  return (std::int32_t)std::clamp(std::nearbyint(X), -2147483648.0, 2147483647.0);
}

T3DCoordinate Sub(const T3DCoordinate& A, const T3DCoordinate& B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }

// The normal is the cross product of two edges scaled to length 1, so distances to the plane come
// out in model units. Three points on one line leave a zero normal and hence a zero plane, which
// RayTriangle then refuses.
T3DPlane PlaneThrough(const T3DCoordinate& A, const T3DCoordinate& B, const T3DCoordinate& C) {
  T3DCoordinate N = CrossProduct(Sub(B, A), Sub(C, A));
  const double L = std::sqrt(DotProduct(N, N));
  if (L > 0) N = {N.X / L, N.Y / L, N.Z / L};
  return {N.X, N.Y, N.Z, -DotProduct(N, A)};
}

// Where the ray Near..Far meets triangle A, B, C: the barycentric weights
// (U of B, V of C) and the point; false when it misses.
bool RayTriangle(const T3DCoordinate& Near, const T3DCoordinate& Far, const T3DCoordinate& A, const T3DCoordinate& B,
                 const T3DCoordinate& C, double& U, double& V, T3DCoordinate& P) {
  const T3DPlane Pl = PlaneThrough(A, B, C);
  const double DN = DistanceToPlane(Near, Pl), DF = DistanceToPlane(Far, Pl);
  // The two ray ends must lie on opposite sides of the plane, each more than 1e-5 away. This
  // rejects rays that run along the picture or stop short of it, and it keeps the divisor of T
  // away from zero.
  if (!((DN < -1e-5 && DF > 1e-5) || (DN > 1e-5 && DF < -1e-5))) return false;
  // T is the fraction of the way from Near to the plane: with distances -2 and 6 it is 2 / 8 =
  // 0.25.
  const double T = -DN / (DF - DN);
  P = {Near.X + T * (Far.X - Near.X), Near.Y + T * (Far.Y - Near.Y), Near.Z + T * (Far.Z - Near.Z)};
  const T3DCoordinate E1 = Sub(B, A), E2 = Sub(C, A), Q = Sub(P, A);
  const double D11 = DotProduct(E1, E1), D12 = DotProduct(E1, E2), D22 = DotProduct(E2, E2);
  const double Q1 = DotProduct(Q, E1), Q2 = DotProduct(Q, E2);
  // Solves P - A = U (B - A) + V (C - A) by least squares over the two edges. The determinant is
  // the squared area of their parallelogram, so a sliver triangle is refused instead of divided by
  // almost nothing.
  const double Den = D11 * D22 - D12 * D12;
  if (std::fabs(Den) < 1e-30) return false;
  U = (D22 * Q1 - D12 * Q2) / Den;
  V = (D11 * Q2 - D12 * Q1) / Den;
  const double Eps = 1e-9;
  // The small tolerance lets a point on the diagonal shared by the two halves of a picture count
  // as inside, so rounding cannot open a gap between them.
  return U >= -Eps && V >= -Eps && U + V <= 1.0 + Eps;
}

// Text of nothing but blanks becomes empty, which ResizeFactorFromEntry takes as a value not
// given.
std::string Trimmed(const std::string& S) {
  const auto B = S.find_first_not_of(" \t\r\n");
  if (B == std::string::npos) return {};
  const auto E = S.find_last_not_of(" \t\r\n");
  return S.substr(B, E - B + 1);
}

// Without an owner or its units a default-constructed set is used. It is static, so the returned
// reference stays valid after the call.
const TMavaProjectUnits& UnitsOf(const TTavren* Owner) {
  static const TMavaProjectUnits Plain;
  return Owner && Owner->ProjectUnits ? *Owner->ProjectUnits : Plain;
}

}  // namespace

// Taken from three corners of the rectangle as placed for this viewport, so it follows the depth
// chosen there. An image without a rectangle gives a default plane.
T3DPlane TMavaReferenceImage::Plane(const TReferenceImageViewport& Placement) const {
  const TReferenceImageQuad Q = BuildQuad(&Placement, false);
  if (Q.size() != 4) return {};
  return PlaneThrough(Q[0].GetPosition(), Q[1].GetPosition(), Q[2].GetPosition());
}

// An alpha request or a picture with transparent pixels gets a 32-bit bitmap; other pictures get
// 24 bits filled with opaque white. Negative sizes are treated as 0.
TMavaBitmap TMavaReferenceImage::CreateWorkBitmap(std::int32_t Width, std::int32_t Height, bool WithAlpha) const {
  Width = std::max(0, Width), Height = std::max(0, Height);
  if (WithAlpha || IsPng()) {
    TMavaBitmap B(Width, Height, pf32bit);
    TMavaBitmapTools::FillARGB(B, 0, 255, 255, 255);
    return B;
  }
  TMavaBitmap B(Width, Height, pf24bit);
  B.Image.fill(Qt::white);
  return B;
}

// Drawing onto the prepared background settles what happens to alpha: a picture with transparent
// pixels keeps it on the 32-bit bitmap, while others end up on opaque white. If the bitmap could
// not be made it is returned null, and TakeWorkBitmap refuses it.
TMavaBitmap TMavaReferenceImage::WorkCopy() const {
  TMavaBitmap B = CreateWorkBitmap(PictureWidth, PictureHeight, false);
  const QImage& P = PictureImage();
  if (!P.isNull() && !B.Image.isNull()) {
    QPainter Painter(&B.Image);
    Painter.drawImage(0, 0, P);
  }
  return B;
}

// Last step of the picture edits. Callers take Before ahead of changing any calibration field,
// then adjust the fields and call this, so a failure can put them all back. With KeepKind false
// the result is stored as a bitmap (kind 2) whatever the picture was.
bool TMavaReferenceImage::TakeWorkBitmap(const TMavaBitmap& Work, bool KeepKind, const TPictureCalibration& Before) {
  // A null work bitmap is an allocation that failed, not a wish to remove
  // the picture.
  if (Work.Image.isNull() || !SetPictureImage(Work.Image, KeepKind ? ImageFormat : (std::uint8_t)2)) {
    Origin = Before.Origin;
    ScaleX = Before.ScaleX;
    ScaleY = Before.ScaleY;
    TransparentColor = Before.TransparentColor;
    MessageDlg(Translate("The edited picture could not be stored; the picture is left as it was."), mtError);
    return false;
  }
  Modified();
  return true;
}

// ---------------------------------------------------------------------------------------
// Picking

bool TMavaReferenceImage::PickPixel(const IMavaOpenGLViewport& VP, const TReferenceImageViewport& Placement,
                                    std::int32_t X, std::int32_t Y, std::int32_t& PX, std::int32_t& PY) const {
  // Asks for texture coordinates in picture pixels, so interpolating them at the hit point yields
  // the pixel directly, independent of the size of the uploaded texture.
  const TReferenceImageQuad Q = BuildQuad(&Placement, true);
  if (Q.size() != 4) return false;
  T3DCoordinate Near, Far;
  VP.PickRay(X, Y, Near, Far);
  // The corners come as BL, BR, TR, TL, so these index triples split the rectangle along the
  // diagonal from BL to TR. HitTest uses the same split.
  static constexpr int Tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (const auto& T : Tri) {
    const TMavaOpenGLVertex &A = Q[(std::size_t)T[0]], &B = Q[(std::size_t)T[1]], &C = Q[(std::size_t)T[2]];
    double U, V;
    T3DCoordinate P;
    if (!RayTriangle(Near, Far, A.GetPosition(), B.GetPosition(), C.GetPosition(), U, V, P)) continue;
    // The weights of the hit point carry over to the texture coordinates. With 0 at A, 99 at B and
    // C and weights U = 0.25, V = 0, S is 24.75 and column 25 is picked.
    const double S = A.TexCoord[0] + U * (B.TexCoord[0] - A.TexCoord[0]) + V * (C.TexCoord[0] - A.TexCoord[0]);
    const double Tt = A.TexCoord[1] + U * (B.TexCoord[1] - A.TexCoord[1]) + V * (C.TexCoord[1] - A.TexCoord[1]);
    // A hit on the very edge may round to a pixel just outside, so both results are held within
    // the picture.
    PX = std::clamp(Nearest(S), 0, PictureWidth - 1);
    PY = std::clamp(Nearest(Tt), 0, PictureHeight - 1);
    return true;
  }
  return false;
}

// Tells whether a click passes through this pixel, by applying the transparency rules to a small
// copy around it. The copy starts 17 pixels left of and above the pixel, which therefore sits at
// (17, 17).
bool TMavaReferenceImage::IsPixelTransparent(std::int32_t PX, std::int32_t PY) const {
  const bool Png = IsPng();
  if (!HasTransparency() && !Png) return false;
  const QImage& Picture = PictureImage();
  if (Picture.isNull()) return false;
  // Only the 35 x 35 neighbourhood is copied: the test costs the same for
  // any picture size.
  TMavaBitmap Work(35, 35, pf32bit);
  TMavaBitmapTools::FillARGB(Work, 0, 255, 255, 255);
  {
    // The painter lives in its own block because it must be finished with the bitmap before the
    // pixels are changed below.
    QPainter P(&Work.Image);
    P.drawImage(QPoint(0, 0), Picture, QRect(PX - 17, PY - 17, 35, 35));
  }
  // A picture with its own alpha is keyed by colour only when an override colour is set; otherwise
  // its stored alpha decides. Other pictures get here because Transparent is on and are keyed by
  // TransparentColor within Tolerance.
  if (!Png)
    TMavaBitmapTools::MakeTransparent(Work, TransparentColor, (std::uint8_t)Tolerance, 75,
                                      OverrideColor == -1 ? (TColor)-1 : (TColor)0xFFFFFF, 255, false, 255);
  else if (OverrideColor != -1)
    TMavaBitmapTools::MakeTransparent(Work, TransparentColor, (std::uint8_t)Tolerance, 75, 0xFFFFFF, 255, false, 255);
  // Alpha 0 to 5 counts as transparent, so pixels too faint to see do not catch the mouse.
  return qAlpha(Work.Image.pixel(17, 17)) < 6;
}

// First tests the picture, then, if the image is selected, its handles. Without a rectangle both
// outputs keep their no-hit values, 1e6 and RiHandlePicture, so a caller must look at the returned
// distance before trusting Handle.
double TMavaReferenceImage::HitTest(const IMavaOpenGLViewport& VP, const TReferenceImageViewport& Placement,
                                    std::int32_t X, std::int32_t Y, double& Depth, std::uint8_t& Handle) const {
  double Best = 1e6;
  Depth = 1e6;
  Handle = RiHandlePicture;
  const TReferenceImageQuad Q = BuildQuad(&Placement, false);
  if (Q.size() != 4) return Best;
  T3DCoordinate Near, Far;
  VP.PickRay(X, Y, Near, Far);
  static constexpr int Tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (const auto& T : Tri) {
    double U, V;
    T3DCoordinate P;
    if (!RayTriangle(Near, Far, Q[(std::size_t)T[0]].GetPosition(), Q[(std::size_t)T[1]].GetPosition(),
                     Q[(std::size_t)T[2]].GetPosition(), U, V, P))
      continue;
    // The hit point is projected back to the screen, giving a distance and depth that can be
    // compared with those of the handles.
    const T3DCoordinate W = VP.Project(P);
    const double D = std::hypot(W.X - X, W.Y - Y);
    if (D > Best || W.Z > Depth) continue;
    std::int32_t PX, PY;
    // A hit on a transparent pixel is dropped, so whatever lies behind the picture can be selected
    // through it.
    if (!PickPixel(VP, Placement, X, Y, PX, PY) || IsPixelTransparent(PX, PY)) continue;
    Best = D;
    Depth = W.Z;
  }
  // Depth is still 1e6 when the picture was missed, so a handle can also be grabbed from just
  // outside the rectangle, within the select distance.
  if (Selected && !ReservedFlag) {
    const T3DCoordinate BL = Q[0].GetPosition(), BR = Q[1].GetPosition(), TR = Q[2].GetPosition(),
                        TL = Q[3].GetPosition();
    // The order decides ties. When a tiny picture puts several handles on the same screen point
    // the last one wins, which is the centre, so the picture is moved and not resized.
    const std::pair<T3DCoordinate, std::uint8_t> Handles[9] = {
        {MidPoint(TL, TR), RiHandleTop},         {TR, RiHandleTopRight},   {MidPoint(TR, BR), RiHandleRight},
        {BR, RiHandleBottomRight},               {MidPoint(BL, BR), RiHandleBottom},
        {BL, RiHandleBottomLeft},                {MidPoint(BL, TL), RiHandleLeft},
        {TL, RiHandleTopLeft},                   {MidPoint(BL, TR), RiHandleCentre}};
    const double Select = Owner ? Owner->GetSelectDistance() : 4.0;
    // Handles lie on the picture's plane: depths agree to rounding only.
    const double DepthSlack = 1e-7;
    double BestHandle = 1e300;
    for (const auto& [Point, Code] : Handles) {
      const T3DCoordinate W = VP.Project(Point);
      const double D = std::hypot(W.X - X, W.Y - Y);
      // The nearest handle wins (ties: the later one), whatever the picture
      // hit, so that a corner can be grabbed where the picture shows too.
      if (D <= Select && W.Z <= Depth + DepthSlack && D <= BestHandle) {
        BestHandle = D;
        // This replaces the picture's distance even when that was smaller, so the result describes
        // the handle reported in Handle.
        Best = D;
        // The minimum stops the slack from pushing the reported depth back, a little with each
        // handle accepted.
        Depth = std::min(Depth, W.Z);
        Handle = Code;
      }
    }
  }
  return Best;
}

// Only moving uses OldPoint, shifting the calibration point by the difference. Resizing works out
// a scale from where NewPoint lies in the rectangle as it stands. HA and VA are the model axes
// across and up the view; a perspective image has none and is left alone.
void TMavaReferenceImage::DragHandle(const T3DCoordinate& NewPoint, const T3DCoordinate& OldPoint,
                                     std::uint8_t Handle) {
  int HA = 0, VA = 0;
  switch (View) {
    case FvBodyplan: HA = 1, VA = 2; break;
    case FvProfile: HA = 0, VA = 2; break;
    case FvPlan: HA = 0, VA = 1; break;
    default: return;
  }
  auto Get = [](const T3DCoordinate& P, int I) { return I == 0 ? P.X : (I == 1 ? P.Y : P.Z); };
  if (Handle == RiHandlePicture || Handle == RiHandleCentre) {
    Origin.X += Get(NewPoint, HA) - Get(OldPoint, HA);
    Origin.Y += Get(NewPoint, VA) - Get(OldPoint, VA);
    Modified();
    return;
  }
  if (!HasPicture()) return;
  // The rectangle spans the pixel centres, (W - 1) x scale wide: dividing by
  // the pixel count would leave a dragged edge short of the mouse.
  const double W = PictureWidth - 1.0, H = PictureHeight - 1.0;
  const T2DCoordinate BL = BottomLeft();
  const double BRh = BL.X + W * ScaleX, TLv = BL.Y + H * ScaleY;
  const double Mh = Get(NewPoint, HA), Mv = Get(NewPoint, VA);
  double NX = ScaleX, NY = ScaleY;
  bool SetX = false, SetY = false;
  // Sets the scale of the dragged direction and, with EqualScale, gives the other direction the
  // same value. For the right edge of a 100 pixel wide picture whose left edge is at 0, a mouse at
  // 49.5 gives 49.5 / 99 = 0.5.
  auto Edge = [&](double Value, bool Horizontal) {
    if (Horizontal) {
      NX = Value, SetX = true;
      if (EqualScale) NY = Value, SetY = true;
    } else {
      NY = Value, SetY = true;
      if (EqualScale) NX = Value, SetX = true;
    }
  };
  switch (Handle) {
    case RiHandleTop: Edge((Mv - BL.Y) / H, false); break;
    case RiHandleRight: Edge((Mh - BL.X) / W, true); break;
    case RiHandleBottom: Edge((TLv - Mv) / H, false); break;
    case RiHandleLeft: Edge((BRh - Mh) / W, true); break;
    case RiHandleTopRight:
    case RiHandleBottomRight:
    case RiHandleBottomLeft:
    case RiHandleTopLeft: {
      const bool Right = Handle == RiHandleTopRight || Handle == RiHandleBottomRight;
      const bool Top = Handle == RiHandleTopRight || Handle == RiHandleTopLeft;
      // A and B are the wanted size over the present size in each direction. Their mean multiplies
      // both scales, so a corner drag keeps the ratio of the scales even with EqualScale off: 1.2
      // and 1.0 give 1.1 for both.
      const double A = Right ? (Mh - BL.X) / (W * ScaleX) : (BRh - Mh) / (W * ScaleX);
      const double B = Top ? (Mv - BL.Y) / (H * ScaleY) : (TLv - Mv) / (H * ScaleY);
      const double S = 0.5 * (A + B);
      NX = S * ScaleX, NY = S * ScaleY;
      SetX = SetY = true;
      break;
    }
    default: return;
  }
  bool Changed = false;
  // Scales must stay positive and finite. This drops a drag past the opposite edge, which gives a
  // negative value, and the division by zero of a picture one pixel wide or high. The two
  // directions are judged separately.
  if (SetX && NX > 1e-6 && std::isfinite(NX)) ScaleX = NX, Changed = true;
  if (SetY && NY > 1e-6 && std::isfinite(NY)) ScaleY = NY, Changed = true;
  if (Changed) Modified();
}

// ---------------------------------------------------------------------------------------
// Picture edits

bool TMavaReferenceImage::Crop(TRect R) {
  if (!HasPicture()) return false;
  const TPictureCalibration Before = Calibration();
  // Right and bottom are exclusive: a rectangle over the whole picture keeps it all.
  R.Left = std::max(0, R.Left);
  R.Top = std::max(0, R.Top);
  R.Right = std::min(PictureWidth, R.Right);
  R.Bottom = std::min(PictureHeight, R.Bottom);
  if (R.Right - R.Left < 1 || R.Bottom - R.Top < 1) return false;
  TMavaBitmap Work = CreateWorkBitmap(R.Right - R.Left, R.Bottom - R.Top, false);
  {
    QPainter P(&Work.Image);
    P.drawImage(-R.Left, -R.Top, PictureImage());
  }
  // The calibration pixel moves with the content: column 50 becomes 30 when 20 columns are cut on
  // the left. It may end up negative when its own pixel is cut away, and the mapping still holds.
  Origin.PixelX -= R.Left;
  Origin.PixelY -= R.Top;
  return TakeWorkBitmap(Work, true, Before);
}

bool TMavaReferenceImage::AutoCrop() {
  if (!HasPicture()) return false;
  const TPictureCalibration Before = Calibration();
  TMavaBitmap Work = WorkCopy();
  TRect Kept;
  const bool Tr = HasTransparency();
  // ContentBounds trims Work itself and reports in Kept where the remaining part lay. The border
  // colour is the transparent colour with its tolerance, or white with a tolerance of 1 when the
  // image has no transparency.
  TMavaBitmapTools::ContentBounds(Kept, Work, 0, Tr ? TransparentColor : (TColor)0xFFFFFF,
                                  Tr ? (std::uint8_t)Tolerance : (std::uint8_t)1);
  // An unchanged size means there was no border. The stored bytes are left alone, so a JPEG is not
  // encoded again for nothing, and the call still counts as a success.
  if (Work.Width() == PictureWidth && Work.Height() == PictureHeight) return true;
  Origin.PixelX -= Kept.Left;
  Origin.PixelY -= Kept.Top;
  return TakeWorkBitmap(Work, true, Before);
}

// Computes where pixels will land before turning the picture, since PictureWidth and PictureHeight
// must still be the old size. MapX and MapY must agree with the rotation tools, or the calibration
// drifts off the drawing.
void TMavaReferenceImage::Rotate(double Angle, TMavaIntPoint& P1, TMavaIntPoint& P2, bool Smooth) {
  if (!HasPicture()) return;
  const TPictureCalibration Before = Calibration();
  const TMavaIntPoint Kept1 = P1, Kept2 = P2;
  const double A = Angle * M_PI / 180.0, C = std::cos(A), S = std::sin(A);
  const double W = PictureWidth, H = PictureHeight;
  // Where a picture pixel lands is what the rotation tool does with it: the
  // plain rotation places the turned corners' minimum (raised by one when
  // negative) at 0, the smooth one turns about the centre of a square and
  // cuts the result out of its middle.
  double OX = 0, OY = 0, CX = 0, CY = 0;
  if (Smooth) {
    // At 90 degrees a 101 x 51 picture has centre (50, 25), result 51 x 101 and square 101, so OX
    // is -25 and OY is -50. Pixel (0, 0) then lands on (50, 0), the top right corner.
    const int HW = (PictureWidth - 1) / 2, HH = (PictureHeight - 1) / 2;
    const int W2 = std::max(1, Nearest(std::fabs(S) * H + std::fabs(C) * W));
    const int H2 = std::max(1, Nearest(std::fabs(C) * H + std::fabs(S) * W));
    int D = std::max(W2, H2);
    if (D % 2 == 0) ++D;
    const int Ctr = D / 2;
    CX = HW, CY = HH;
    OX = -(Ctr - (D - W2) / 2);
    OY = -(Ctr - (D - H2) / 2);
  } else {
    // At 90 degrees a 100 x 50 picture has its turned corners at x -50, -50 and 0, so OX becomes
    // -49. Pixel (0, 0) lands on column 49 and pixel (0, 49) on column 0, which fills the new
    // width of 50 exactly.
    const double Xs[3] = {(double)Nearest(-H * S), (double)Nearest(W * C - H * S), (double)Nearest(W * C)};
    const double Ys[3] = {(double)Nearest(H * C), (double)Nearest(H * C + W * S), (double)Nearest(W * S)};
    OX = std::min({0.0, Xs[0], Xs[1], Xs[2]});
    OY = std::min({0.0, Ys[0], Ys[1], Ys[2]});
    if (OX < 0) OX += 1;
    if (OY < 0) OY += 1;
  }
  auto MapX = [&](double X, double Y) { return (X - CX) * C - (Y - CY) * S - OX; };
  auto MapY = [&](double X, double Y) { return (X - CX) * S + (Y - CY) * C - OY; };
  for (TMavaIntPoint* P : {&P1, &P2}) {
    // Both old coordinates are copied first because each new one depends on both.
    const double X = P->X, Y = P->Y;
    P->X = Nearest(MapX(X, Y));
    P->Y = Nearest(MapY(X, Y));
  }
  // Unlike P1 and P2 the calibration pixel is not rounded, so repeated turns do not add up
  // rounding errors of half a pixel.
  const double X = Origin.PixelX, Y = Origin.PixelY;
  Origin.PixelX = MapX(X, Y);
  Origin.PixelY = MapY(X, Y);
  TMavaBitmap Work = WorkCopy();
  const TColor Background = HasTransparency() ? TransparentColor : (TColor)0xFFFFFF;
  if (Smooth)
    TMavaBitmapTools::RotateSmooth(Work, (float)Angle, true, Background);
  else
    TMavaBitmapTools::RotateByAngle(Work, (float)Angle, true, Background);
  // The caller's points are not part of the saved calibration, so they are put back here when the
  // picture stays as it was.
  if (!TakeWorkBitmap(Work, false, Before)) P1 = Kept1, P2 = Kept2;
}

// For callers without points to carry along; the two passed on are dummies whose results are
// dropped.
void TMavaReferenceImage::RotateBy(double Angle, bool Smooth) {
  TMavaIntPoint P1{0, 0}, P2{0, 0};
  Rotate(Angle, P1, P2, Smooth);
}

void TMavaReferenceImage::MirrorHorizontal() {
  if (!HasPicture()) return;
  const TPictureCalibration Before = Calibration();
  TMavaBitmap Work = WorkCopy();
  TMavaBitmapTools::FlipLeftRight(Work);
  // Pixel columns are indexes: column p lands on W - 1 - p.
  Origin.PixelX = PictureWidth - 1.0 - Origin.PixelX;
  // The result can be ignored: on failure this call has already restored the calibration and told
  // the user.
  TakeWorkBitmap(Work, true, Before);
}

void TMavaReferenceImage::MirrorVertical() {
  if (!HasPicture()) return;
  const TPictureCalibration Before = Calibration();
  TMavaBitmap Work = WorkCopy();
  TMavaBitmapTools::FlipTopBottom(Work);
  TakeWorkBitmap(Work, true, Before);
}

void TMavaReferenceImage::GrayScale() {
  if (!HasPicture()) return;
  const TPictureCalibration Before = Calibration();
  TMavaBitmap Work = WorkCopy();
  TMavaBitmapTools::GrayScale(Work, false);
  // The transparent colour goes through the same conversion as the pixels, otherwise the
  // background would no longer match it and would turn opaque.
  TransparentColor = TMavaBitmapTools::GrayColor(TransparentColor);
  TakeWorkBitmap(Work, false, Before);
}

void TMavaReferenceImage::Negative() {
  if (!HasPicture()) return;
  const TPictureCalibration Before = Calibration();
  TMavaBitmap Work = WorkCopy();
  TMavaBitmapTools::Negative(Work);
  // Inverted along with the pixels, for the same reason as in GrayScale.
  TransparentColor = TMavaBitmapTools::NegativeColor(TransparentColor);
  TakeWorkBitmap(Work, false, Before);
}

bool TMavaReferenceImage::Resize(double Factor) {
  if (!HasPicture() || !std::isfinite(Factor) || Factor <= 0.0) return false;
  const TPictureCalibration Before = Calibration();
  const double NW = std::nearbyint(PictureWidth * Factor), NH = std::nearbyint(PictureHeight * Factor);
  // Each new side must be from 2 to 65535 pixels. The test is made on the doubles, before the cast
  // to int, and its negated form also refuses NaN.
  if (!(NW > 1 && NH > 1) || NW > 65535 || NH > 65535) return false;
  TMavaBitmap Work = WorkCopy();
  TMavaBitmapTools::ResizeDefaultFilter(Work, (int)NW, (int)NH, false, false, 0xFFFFFF);
  // The resampler maps the first and last pixel centres onto each other,
  // so pixel p moves to p (W' - 1) / (W - 1); the calibration follows that
  // mapping, not the factor asked for, or the far edge drifts by a pixel.
  const double FX = PictureWidth > 1 ? (NW - 1.0) / (PictureWidth - 1.0) : Factor;
  const double FY = PictureHeight > 1 ? (NH - 1.0) / (PictureHeight - 1.0) : Factor;
  ScaleX /= FX;
  ScaleY /= FY;
  Origin.PixelX *= FX;
  Origin.PixelY *= FY;
  if (!TakeWorkBitmap(Work, true, Before)) return false;
  ClearTexture();
  return true;
}

// With both texts given the smaller factor wins, so the picture fits inside the size asked for and
// keeps its proportions: 500 and 400 for a 1000 x 500 picture give min(0.5, 0.8) = 0.5. A minus
// sign is ignored, and an entry of 0 gives factor 0, which Resize refuses.
bool TMavaReferenceImage::ResizeFactorFromEntry(const std::string& WidthText, const std::string& HeightText,
                                                double& Factor) const {
  const std::string WT = Trimmed(WidthText), HT = Trimmed(HeightText);
  std::int32_t WV = 0, HV = 0;
  if (!WT.empty() && !TextToInteger(WT, true, WV)) return false;
  if (!HT.empty() && !TextToInteger(HT, true, HV)) return false;
  if (PictureWidth <= 0 || PictureHeight <= 0) return false;
  const double FW = std::fabs((double)WV / PictureWidth), FH = std::fabs((double)HV / PictureHeight);
  if (!WT.empty() && !HT.empty())
    Factor = std::min(FW, FH);
  else if (!WT.empty())
    Factor = FW;
  else if (!HT.empty())
    Factor = FH;
  else
    return false;
  // The picture is never enlarged: it would only grow, not sharpen.
  Factor = std::min(Factor, 1.0);
  return true;
}

bool TMavaReferenceImage::ResizeDialog() {
  // Both fields start at the present size. Reducing just one is enough, because the untouched one
  // stands for factor 1 and the smaller factor is used.
  std::vector<std::string> Values{std::to_string(PictureWidth), std::to_string(PictureHeight)};
  if (!InputQuery(Translate("Resize"), {Translate("Width"), Translate("Height")}, Values) || Values.size() < 2)
    return false;
  double Factor = 1.0;
  if (!ResizeFactorFromEntry(Values[0], Values[1], Factor)) return false;
  return Resize(Factor);
}

// ---------------------------------------------------------------------------------------
// Calibration entry

std::string TMavaReferenceImage::HorizontalCaption() const {
  return Translate(View == FvBodyplan ? "Y coordinate" : "X coordinate");
}

std::string TMavaReferenceImage::VerticalCaption() const {
  return Translate(View == FvPlan ? "Y coordinate" : "Z coordinate");
}

namespace {

std::string FormatAxis(const TMavaProjectUnits& U, int Axis, double V) {
  return Axis == 0 ? U.FormatX(V) : (Axis == 1 ? U.FormatY(V) : U.FormatZ(V));
}
double FromDisplay(const TMavaProjectUnits& U, int Axis, double V) {
  return Axis == 0 ? U.DisplayToX(V) : (Axis == 1 ? U.DisplayToY(V) : U.DisplayToZ(V));
}

}  // namespace

bool TMavaReferenceImage::OriginDialog() {
  if (View == FvPerspective) return false;
  // Axis numbers are 0 for x, 1 for y and 2 for z: the body plan shows y across, and the plan view
  // shows y upwards. The setters below choose their axis the same way.
  const int HA = View == FvBodyplan ? 1 : 0, VA = View == FvPlan ? 1 : 2;
  const TMavaProjectUnits& U = UnitsOf(Owner);
  std::vector<std::string> Values{FormatAxis(U, HA, Origin.X), FormatAxis(U, VA, Origin.Y)};
  if (!InputQuery(Translate("Scale"), {HorizontalCaption(), VerticalCaption()}, Values) || Values.size() < 2)
    return false;
  double H = 0, V = 0;
  if (!TextToFloat(Trimmed(Values[0]), true, H) || !TextToFloat(Trimmed(Values[1]), true, V)) return false;
  // The typed numbers are in display units and are converted before being compared and stored,
  // since Origin holds internal model coordinates.
  H = FromDisplay(U, HA, H);
  V = FromDisplay(U, VA, V);
  if (H == Origin.X && V == Origin.Y) return false;
  Origin.X = H;
  Origin.Y = V;
  Modified();
  return true;
}

namespace {

// The constant false lets the callers refuse and return in one statement.
bool RefuseScale() {
  MessageDlg(Translate("Pick a pixel farther from the model origin, on the side of the value entered."), mtWarning);
  return false;
}

}  // namespace

void TMavaReferenceImage::SetScalesKeepingOrigin(double NewScaleX, double NewScaleY) {
  // The model origin keeps its pixel, so a picked pixel reads the value typed.
  const T2DCoordinate D = ModelToPixel(0.0, 0.0);
  ScaleX = NewScaleX;
  ScaleY = NewScaleY;
  Origin.X = (Origin.PixelX - D.X) * ScaleX;
  Origin.Y = (D.Y - Origin.PixelY) * ScaleY;
  Modified();
}

bool TMavaReferenceImage::ApplyHorizontalScale(std::int32_t PX, double Value) {
  const double B = PX + 0.5;
  const double D = ModelToPixel(0.0, 0.0).X;
  // The scale is the typed value over the pixel distance from the model origin: with the origin at
  // pixel -50, column 149 and value 39.9 it is 39.9 / 199.5 = 0.2.
  const double Scale = Value / (B - D);
  // Refuses a pixel within half a pixel of the origin, and a value of zero or on the wrong side of
  // it. The negated comparisons catch NaN too, and nothing has been changed at this point.
  if (!(std::fabs(B - D) >= 0.5) || !(Scale > 1e-6) || !std::isfinite(Scale)) return RefuseScale();
  SetScalesKeepingOrigin(Scale, EqualScale ? Scale : ScaleY);
  return true;
}

bool TMavaReferenceImage::ApplyVerticalScale(std::int32_t PY, double Value) {
  const double B = PY + 0.5;
  const double D = ModelToPixel(0.0, 0.0).Y;
  // The difference is taken the other way round from the horizontal case, because a row above the
  // model origin has a smaller number but a larger coordinate.
  const double Scale = Value / (D - B);
  if (!(std::fabs(B - D) >= 0.5) || !(Scale > 1e-6) || !std::isfinite(Scale)) return RefuseScale();
  SetScalesKeepingOrigin(EqualScale ? Scale : ScaleX, Scale);
  return true;
}

bool TMavaReferenceImage::SetHorizontalScale(std::int32_t PX) {
  if (View == FvPerspective || !HasPicture()) return false;
  const int HA = View == FvBodyplan ? 1 : 0;
  const TMavaProjectUnits& U = UnitsOf(Owner);
  // The proposed value is read at PX + 0.5, the same position ApplyHorizontalScale measures from,
  // so the proposal matches the present scale.
  std::vector<std::string> Values{FormatAxis(U, HA, PixelToModel(PX + 0.5, 0.0).X)};
  if (!InputQuery(Translate("Scale"), {HorizontalCaption()}, Values) || Values.empty()) return false;
  double V = 0;
  if (!TextToFloat(Trimmed(Values[0]), true, V)) return false;
  return ApplyHorizontalScale(PX, FromDisplay(U, HA, V));
}

bool TMavaReferenceImage::SetVerticalScale(std::int32_t PY) {
  if (View == FvPerspective || !HasPicture()) return false;
  const int VA = View == FvPlan ? 1 : 2;
  const TMavaProjectUnits& U = UnitsOf(Owner);
  std::vector<std::string> Values{FormatAxis(U, VA, PixelToModel(0.0, PY + 0.5).Y)};
  if (!InputQuery(Translate("Scale"), {VerticalCaption()}, Values) || Values.empty()) return false;
  double V = 0;
  if (!TextToFloat(Trimmed(Values[0]), true, V)) return false;
  return ApplyVerticalScale(PY, FromDisplay(U, VA, V));
}

// ---------------------------------------------------------------------------------------
// Saving and printing

std::string TMavaReferenceImage::PictureExtension() const {
  // Kind 2 and any unknown kind fall to the default and are named as bitmaps.
  switch (ImageFormat) {
    case 0: return ".jpg";
    case 1: return ".emf";
    case 3: return ".png";
    default: return ".bmp";
  }
}

// Writes the stored bytes without encoding them. A short write makes the callback return false and
// so counts as a failure. The error text is dropped here; SaveToFile shows its own message.
bool TMavaReferenceImage::SavePictureFile(const std::string& FileName) const {
  if (!HasPicture()) return false;
  std::string Error;
  return SaveFileAtomically(
      FileName,
      [this](QIODevice& File) {
        return File.write(reinterpret_cast<const char*>(PictureBytes.data()), (qint64)PictureBytes.size()) ==
               (qint64)PictureBytes.size();
      },
      Error);
}

bool TMavaReferenceImage::SaveToFile() {
  if (!HasPicture()) return false;
  // An unnamed image keeps this name afterwards, as it is written to the field itself.
  if (Name.empty()) Name = Translate("Image");
  const std::string Ext = PictureExtension();
  std::string Proposed;
  // Drops characters that are unsuitable in file names, including slashes and dots: "Deck 1/2" is
  // proposed as "Deck 12".
  for (char C : Name)
    if (std::string("\"#&*./:;<>?\\|").find(C) == std::string::npos) Proposed += C;
  TFileDialogRequest Request;
  Request.FileName = Proposed + Ext;
  Request.Filter = Translate("Raster image") + " (*" + Ext + ")|*" + Ext;
  Request.DefaultSuffix = Ext.substr(1);
  Request.OverwritePrompt = true;
  if (Owner && Owner->Preferences) Request.InitialFolder = Owner->Preferences->ExportDirectory();
  const TFileDialogResult R = FileDialogService().SaveFile(Request);
  if (!R.Accepted) return false;
  std::string FileName = R.FileName;
  // A dot before the last slash belongs to a folder, so "/a.b/hull" gets the extension appended,
  // while "/a/hull.jpg" has its own replaced. The name thus matches the format of the bytes
  // written.
  const auto Dot = FileName.find_last_of('.'), Slash = FileName.find_last_of('/');
  if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash)) FileName += Ext;
  else FileName = FileName.substr(0, Dot) + Ext;
  // The dialog asked about the name chosen there, not about the one the
  // forced extension made of it.
  if (FileName != R.FileName && QFileInfo::exists(QString::fromStdString(FileName)) &&
      MessageDlg(FillIn(Translate("%s already exists.%sDo you want to replace it?"), {QuotedFileName(FileName), "\n"}),
                 mtConfirmation, mbYesNo) != mrYes)
    return false;
  if (!SavePictureFile(FileName)) {
    MessageDlg(Translate("The picture could not be saved."), mtError);
    return false;
  }
  // The folder is remembered only after a successful save, and only when the name contains one.
  if (Owner && Owner->Preferences && Slash != std::string::npos)
    Owner->Preferences->SetExportDirectory(FileName.substr(0, FileName.find_last_of('/') + 1));
  return true;
}

// Transparent parts print as white because the picture is drawn over a white 24-bit page. Without
// a picture the report stays empty, with no lines either.
TReferenceImageReport TMavaReferenceImage::PrintReport() const {
  TReferenceImageReport R;
  const QImage& P = PictureImage();
  if (P.isNull()) return R;
  QImage Flat(P.size(), QImage::Format_RGB888);
  Flat.fill(Qt::white);
  {
    // The block ends the painter before Flat is copied into the report.
    QPainter Painter(&Flat);
    Painter.drawImage(0, 0, P);
  }
  R.Pictures.push_back(Flat);
  R.Lines = {"<center>", "<img src=\"0\" width=\"-100\" height=\"0\">", "</center>"};
  return R;
}
