#include "drawing/MavaPaintScope.h"
#include "model/MavaIntersection.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>

#include "foundation/FasterList.h"
#include "foundation/MavaClipBox.h"
#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaPolygon2D.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaJoinCurves.h"
#include "geometry/MavaSpline.h"
#include "model/MavaDisplaySettings.h"
#include "model/MavaMarker.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "platform/ScreenMetrics.h"
#include "platform/Translate.h"
#include "surface/MavaSubdivisionSurface.h"
#include "drawing/MavaViewportServices.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

[[noreturn]] void UnknownType() { throw std::runtime_error(Translate("Unknown intersection type!")); }

// Running sums of the Green line integrals of an outline in the plane's (u, v)
// projection, segment by segment.
struct TAreaSums {
  double Sum2A = 0, Girth = 0, Su = 0, Sv = 0, Ivv = 0, Iuu = 0;
  bool HasPrevious = false;
  double PU = 0, PV = 0;
  // What the caller reads besides area and centroid: the second moments
  // (waterlines) and the girth (a shell thickness is set); the rest is
  // not summed.
  bool Moments = true, WithGirth = true;

  void Add(double U, double V, bool CountGirth) {
    if (!HasPrevious) {
      HasPrevious = true;
      PU = U;
      PV = V;
      return;
    }
    const double C = PU * V - U * PV;
    Sum2A += C;
    if (CountGirth && WithGirth) Girth += std::sqrt((U - PU) * (U - PU) + (V - PV) * (V - PV));
    // The line integrals 3 u^2 dv and -3 v^2 du of the segment: over a
    // closed outline they give the same first moments as the polygon
    // formula, and they hold piece by piece, so that segments mix with the
    // integrals along a spline's cubics (AddSplinePiece).
    Su += (PU * PU + PU * U + U * U) * (V - PV);
    Sv -= (PV * PV + PV * V + V * V) * (U - PU);
    if (!Moments) {
      PU = U;
      PV = V;
      return;
    }
    Ivv += (U - PU) * (V * V + PV * PV) * (PV + V);
    Iuu += (U - PU) * ((3 * PV + V) * PU * PU + (PV + V) * 2 * PU * U + (3 * V + PV) * U * U);
    PU = U;
    PV = V;
  }
};

double SignedDistance(const T3DCoordinate& P, const T3DPlane& W) { return W.A * P.X + W.B * P.Y + W.C * P.Z + W.D; }

// A curve's cubics between neighbouring points, read once from the spline:
// per interval the projection (u, v) and the water plane's value as
// polynomials in s from 0 to 1 (the parameter from t[hi - 1] to t[hi]). An
// interval whose ends share their parameter is the jump the spline makes to
// its end point: constant, and flagged.
class TCurvePieces {
public:
  // Project2D, inlined for the many coefficients and points.
  static T2DCoordinate Project(const T3DCoordinate& P, TMavaPlaneType PT) {
    switch (PT) {
      case PtXY: return {P.X, P.Y};
      case PtXZ: return {P.X, P.Z};
      case PtYZ: return {P.Y, P.Z};
      default: return {};
    }
  }

  struct TPiece {
    double U[4], V[4], D[4];
    bool Jump;
  };

  // Reads the pieces, and with them each point's projection (the outline
  // the containment test reads) and water-plane value, in one pass: a
  // piece's constant term is its first point, so only the last point and
  // the points before a jump are asked of the curve.
  void Read(TMavaSpline& Curve, TMavaPlaneType PT, const T3DPlane& Water, TMava2DCoordinateArray& Outline) {
    switch (PT) {
      case PtXY: ReadAs<PtXY>(Curve, Water, Outline); break;
      case PtXZ: ReadAs<PtXZ>(Curve, Water, Outline); break;
      case PtYZ: ReadAs<PtYZ>(Curve, Water, Outline); break;
      default: ReadAs<PtFree>(Curve, Water, Outline); break;
    }
  }

  // The water plane's value at point I, as SignedDistance gives it.
  double PointDistance(std::int32_t I) const { return PointD[(std::size_t)I]; }

  std::int32_t Count() const { return N; }
  double Knot(std::int32_t i) const { return (*T)[(std::size_t)i]; }
  const TPiece& Piece(std::int32_t Hi) const { return Pieces[(std::size_t)Hi - 1]; }
  // The interval Value takes for parameter X: the one with t[hi - 1] < X <= t[hi].
  std::int32_t IntervalOf(double X) const {
    if (N <= 2) return 1;
    const double* t = T->data();
    return (std::int32_t)(std::lower_bound(t + 1, t + N - 1, X) - t);
  }
  double LocalS(std::int32_t Hi, double X) const {
    const double lo = Knot(Hi - 1), h = Knot(Hi) - lo;
    return (X - lo) / h;
  }
  static double Poly(const double* C, double S) { return C[0] + S * (C[1] + S * (C[2] + S * C[3])); }
  static double Slope(const double* C, double S) { return C[1] + S * (2 * C[2] + S * 3 * C[3]); }
  // The curve's value at parameter X, projected, and its water-plane value.
  T2DCoordinate At(double X, double* Distance = nullptr) const {
    const std::int32_t hi = IntervalOf(X);
    const TPiece& P = Piece(hi);
    const double S = P.Jump ? 0.0 : LocalS(hi, X);
    if (Distance) *Distance = Poly(P.D, S);
    return {Poly(P.U, S), Poly(P.V, S)};
  }
  double DistanceAt(double X) const {
    double D;
    At(X, &D);
    return D;
  }

private:
  template <TMavaPlaneType PT>
  void ReadAs(TMavaSpline& Curve, const T3DPlane& Water, TMava2DCoordinateArray& Outline) {
    N = Curve.GetNumberOfPoints();
    T = N > 1 ? &Curve.PointParameters() : nullptr;
    // The arrays only grow: they are kept from curve to curve and call to
    // call (made anew, each piece was zeroed before it was written).
    if (Pieces.size() + 1 < (std::size_t)std::max(N, 1)) Pieces.resize((std::size_t)N - 1);
    if (PointD.size() < (std::size_t)std::max(N, 0)) PointD.resize((std::size_t)N);
    Outline.resize((std::size_t)std::max(N, 0));
    auto distance = [&Water](const T3DCoordinate& P) {
      return Water.A * P.X + Water.B * P.Y + Water.C * P.Z + Water.D;
    };
    for (std::int32_t hi = 1; hi < N; ++hi) {
      TPiece& P = Pieces[(std::size_t)hi - 1];
      T3DCoordinate C[4];
      P.Jump = !Curve.PieceCoefficients(hi, C);
      if (P.Jump) {
        const T3DCoordinate Start = Curve.GetPoint(hi - 1);
        PointD[(std::size_t)hi - 1] = distance(Start);
        Outline[(std::size_t)hi - 1] = Project(Start, PT);
        C[0] = Curve.GetPoint(hi);
        C[1] = C[2] = C[3] = T3DCoordinate{};
      }
      for (int k = 0; k < 4; ++k) {
        const T2DCoordinate Q = Project(C[k], PT);
        P.U[k] = Q.X;
        P.V[k] = Q.Y;
        P.D[k] = Water.A * C[k].X + Water.B * C[k].Y + Water.C * C[k].Z + (k == 0 ? Water.D : 0.0);
      }
      if (!P.Jump) {
        PointD[(std::size_t)hi - 1] = P.D[0];
        Outline[(std::size_t)hi - 1] = {P.U[0], P.V[0]};
      }
    }
    if (N > 0) {
      const T3DCoordinate Last = Curve.GetPoint(N - 1);
      PointD[(std::size_t)N - 1] = distance(Last);
      Outline[(std::size_t)N - 1] = Project(Last, PT);
    }
  }

  std::int32_t N = 0;
  const TFloatArray* T = nullptr;
  std::vector<TPiece> Pieces;
  std::vector<double> PointD;
};

// The parameters where the curve crosses the water plane: between two
// neighbouring points the curve is one cubic, whose values at the points and
// half way between them are compared; a sign change is bisected to the
// parameter's last bit, and a point within 1e-6 of the plane counts as a
// crossing itself. (The plane search of the curve stops within 1e-5 of the
// plane, which would cut the area short by that much times the width.)
void WaterCrossings(const TCurvePieces& C, TFloatArray& Out) {
  const std::int32_t n = C.Count();
  if (n < 2) return;
  double F0 = C.PointDistance(0);
  for (std::int32_t i = 0; i + 1 < n; ++i) {
    const double T0 = C.Knot(i), T1 = C.Knot(i + 1);
    const TCurvePieces::TPiece& P = C.Piece(i + 1);
    // Within the interval the water's value is the piece's cubic.
    auto F = [&](double X) { return P.Jump ? P.D[0] : TCurvePieces::Poly(P.D, C.LocalS(i + 1, X)); };
    auto Bisect = [&](double Lo, double Hi, double FLo) {
      for (int k = 0; k < 80; ++k) {
        const double Mid = 0.5 * (Lo + Hi);
        if (Mid <= Lo || Mid >= Hi) break;
        const double FMid = F(Mid);
        if (FMid == 0.0) return Mid;
        if ((FMid < 0) == (FLo < 0))
          Lo = Mid, FLo = FMid;
        else
          Hi = Mid;
      }
      return 0.5 * (Lo + Hi);
    };
    const double F1 = C.PointDistance(i + 1);
    if (std::fabs(F0) < 1e-6) Out.push_back(T0);
    const double TM = 0.5 * (T0 + T1);
    const double FM = F(TM);
    if (std::fabs(F0) >= 1e-6 && FM != 0.0 && (F0 < 0) != (FM < 0)) Out.push_back(Bisect(T0, TM, F0));
    if (std::fabs(F1) >= 1e-6 && FM != 0.0 && (FM < 0) != (F1 < 0)) Out.push_back(Bisect(TM, T1, FM));
    if (FM == 0.0) Out.push_back(TM);
    F0 = F1;
  }
  if (std::fabs(F0) < 1e-6) Out.push_back(C.Knot(n - 1));
}

// Adds the spline's stretch from T0 to T1 to S exactly, S's last point being
// the stretch's start. Between two of its points a spline is one cubic in
// the parameter, so the Green integrals the sums hold (u dv - v du, u^2 dv,
// v^2 du, v^3 du, u^2 v du) are polynomials of degree 11 at most on each
// cubic, which the six-point Gauss rule integrates exactly; the cubics are
// the spline's own (TCurvePieces), so nothing is sampled. A stretch between
// two points that share their parameter is the straight jump the curve makes
// there. The girth is the same rule on the length's integrand (not a
// polynomial, but smooth on each cubic). S's last point is then the
// stretch's end.
void AddSplinePiece(const TCurvePieces& C, double T0, double T1, TAreaSums& S) {
  static constexpr double GaussS[6] = {
      0.5 - 0.5 * 0.9324695142031521, 0.5 - 0.5 * 0.6612093864662645, 0.5 - 0.5 * 0.2386191860831969,
      0.5 + 0.5 * 0.2386191860831969, 0.5 + 0.5 * 0.6612093864662645, 0.5 + 0.5 * 0.9324695142031521};
  static constexpr double GaussW[6] = {0.5 * 0.1713244923791704, 0.5 * 0.3607615730481386, 0.5 * 0.4679139345726910,
                                       0.5 * 0.4679139345726910, 0.5 * 0.3607615730481386, 0.5 * 0.1713244923791704};
  // On [0, 1]: nodes (1 +- x) / 2 and weights w / 2 of the five-point rule.
  static constexpr double Gauss5S[5] = {0.5 - 0.5 * 0.9061798459386640, 0.5 - 0.5 * 0.5384693101056831, 0.5,
                                        0.5 + 0.5 * 0.5384693101056831, 0.5 + 0.5 * 0.9061798459386640};
  static constexpr double Gauss5W[5] = {0.5 * 0.2369268850561891, 0.5 * 0.4786286704993665, 0.5 * 0.5688888888888889,
                                        0.5 * 0.4786286704993665, 0.5 * 0.2369268850561891};
  const std::int32_t n = C.Count();
  if (!(T1 > T0) || n < 2) return;
  // The knots strictly inside the stretch cut it into single cubics.
  std::int32_t hi = C.IntervalOf(T0);
  double A = T0;
  while (A < T1) {
    // The interval that holds (A, B]: the first whose end lies beyond A.
    while (hi + 1 < n && C.Knot(hi) <= A) ++hi;
    const double B = hi + 1 < n && C.Knot(hi) < T1 ? C.Knot(hi) : T1;
    const TCurvePieces::TPiece& P = C.Piece(hi);
    if (P.Jump || std::fabs(C.Knot(hi) - C.Knot(hi - 1)) < 1e-6) {
      S.Add(P.Jump ? P.U[0] : TCurvePieces::Poly(P.U, C.LocalS(hi, B)),
            P.Jump ? P.V[0] : TCurvePieces::Poly(P.V, C.LocalS(hi, B)), true);
    } else {
      const double sa = C.LocalS(hi, A), sb = C.LocalS(hi, B), ds = sb - sa;
      S.Add(TCurvePieces::Poly(P.U, sa), TCurvePieces::Poly(P.V, sa), true);
      if (P.U[2] == 0.0 && P.U[3] == 0.0 && P.V[2] == 0.0 && P.V[3] == 0.0) {
        // A straight piece (between two knuckles): the segment's closed form.
        S.Add(TCurvePieces::Poly(P.U, sb), TCurvePieces::Poly(P.V, sb), true);
      } else if (!S.Moments && !S.WithGirth && sa == 0.0 && sb == 1.0) {
        // A whole cubic: area and first moments in closed form. With
        // u = sum u_i s^i and v = sum v_j s^j on [0, 1], the integral of
        // u dv - v du is sum over i < j of (j - i) / (i + j) (u_i v_j - u_j v_i),
        // and that of s^k dv is v_1 / (k + 1) + 2 v_2 / (k + 2) + 3 v_3 / (k + 3).
        const double *u = P.U, *v = P.V;
        S.Sum2A += (u[0] * v[1] - u[1] * v[0]) + (u[0] * v[2] - u[2] * v[0]) + (u[0] * v[3] - u[3] * v[0]) +
                   (u[1] * v[2] - u[2] * v[1]) * (1.0 / 3) + (u[1] * v[3] - u[3] * v[1]) * 0.5 +
                   (u[2] * v[3] - u[3] * v[2]) * 0.2;
        // 3 times the integral of a^2 db for cubics a, b.
        auto squareAgainst = [](const double* a, const double* b) {
          const double c[7] = {a[0] * a[0],
                               2 * a[0] * a[1],
                               a[1] * a[1] + 2 * a[0] * a[2],
                               2 * (a[0] * a[3] + a[1] * a[2]),
                               a[2] * a[2] + 2 * a[1] * a[3],
                               2 * a[2] * a[3],
                               a[3] * a[3]};
          // 1 / (k + 1), 2 / (k + 2) and 3 / (k + 3) for k = 0 .. 6.
          static constexpr double R1[7] = {1.0, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 5, 1.0 / 6, 1.0 / 7};
          static constexpr double R2[7] = {1.0, 2.0 / 3, 2.0 / 4, 2.0 / 5, 2.0 / 6, 2.0 / 7, 2.0 / 8};
          static constexpr double R3[7] = {1.0, 3.0 / 4, 3.0 / 5, 3.0 / 6, 3.0 / 7, 3.0 / 8, 3.0 / 9};
          double sum = 0;
          for (int k = 0; k < 7; ++k) sum += c[k] * (b[1] * R1[k] + b[2] * R2[k] + b[3] * R3[k]);
          return 3 * sum;
        };
        S.Su += squareAgainst(u, v);
        S.Sv -= squareAgainst(v, u);
      } else if (!S.Moments && !S.WithGirth) {
        // Area and first moments are of degree 8 at most: five points do.
        for (int g = 0; g < 5; ++g) {
          const double x = sa + ds * Gauss5S[g], w = ds * Gauss5W[g];
          const double u = TCurvePieces::Poly(P.U, x), v = TCurvePieces::Poly(P.V, x);
          const double du = TCurvePieces::Slope(P.U, x), dv = TCurvePieces::Slope(P.V, x);
          S.Sum2A += w * (u * dv - v * du);
          S.Su += w * 3 * u * u * dv;
          S.Sv -= w * 3 * v * v * du;
        }
      } else {
        for (int g = 0; g < 6; ++g) {
          const double x = sa + ds * GaussS[g], w = ds * GaussW[g];
          const double u = TCurvePieces::Poly(P.U, x), v = TCurvePieces::Poly(P.V, x);
          const double du = TCurvePieces::Slope(P.U, x), dv = TCurvePieces::Slope(P.V, x);
          S.Sum2A += w * (u * dv - v * du);
          S.Su += w * 3 * u * u * dv;
          S.Sv -= w * 3 * v * v * du;
          S.Ivv += w * 4 * v * v * v * du;
          S.Iuu += w * 12 * u * u * v * du;
          if (S.WithGirth) S.Girth += w * std::sqrt(du * du + dv * dv);
        }
      }
      if (!(P.U[2] == 0.0 && P.U[3] == 0.0 && P.V[2] == 0.0 && P.V[3] == 0.0)) {
        S.PU = TCurvePieces::Poly(P.U, sb);
        S.PV = TCurvePieces::Poly(P.V, sb);
      }
    }
    A = B;
  }
}

// One curve's (or tank polygon's) contribution.
struct TAreaRecord {
  double Sign = 1, Area = 0, Girth = 0;
  T3DCoordinate Centroid{};
  T3DCoordinate Moments{};  // about the x, y and z axes
  T2DCoordinate BoxMin{}, BoxMax{};
  TMava2DCoordinateArray Outline;  // the curve's points, for containment
};

// Turns the sums into the record's area, 3D centroid and moments by kind.
void FinishRecord(const TAreaSums& S, std::uint8_t Kind, double Position, TAreaRecord& R) {
  if (S.Sum2A == 0.0) {
    R.Area = 0;
    return;
  }
  const double U = S.Su / (3 * S.Sum2A), V = S.Sv / (3 * S.Sum2A);
  R.Area = std::fabs(S.Sum2A / 2);
  const double Ivv = std::fabs(S.Ivv / 12), Iuu = std::fabs(S.Iuu / 12);
  switch (Kind) {
    case FiStation:
      R.Centroid = {Position, U, V};
      R.Moments = {0, Ivv, Iuu};
      break;
    case FiButtock:
      R.Centroid = {U, Position, V};
      R.Moments = {Ivv, 0, Iuu};
      break;
    default:
      R.Centroid = {U, V, Position};
      R.Moments = {Ivv, Iuu, 0};
      break;
  }
}

// The Green sums along a curve (read into Pieces) below the water: a
// piece below it is integrated along the spline's own cubics
// (AddSplinePiece), a piece above it is replaced by the chord along the
// water between its ends. The outline is left open: the caller closes it
// from S's last point to First (false when nothing lies below the water).
bool SumAlongCurve(TMavaSpline& C, const TCurvePieces& Pieces, bool IsWaterline, TFloatArray& Params, TAreaSums& S,
                   T2DCoordinate& First) {
  const std::int32_t NPoints = C.GetNumberOfPoints();
  Params.assign({0.0, 1.0});
  if (!IsWaterline) WaterCrossings(Pieces, Params);
  for (std::int32_t i = 1; i + 1 < NPoints; ++i)
    if (C.FGetKnuckle(i)) Params.push_back(Pieces.Knot(i));
  int Count = (int)Params.size();
  SortFloatArray(Params, Count, true, true);
  bool HaveFirst = false;
  auto AddPoint = [&](const T2DCoordinate& Q, bool Girth) {
    if (!HaveFirst) {
      First = Q;
      HaveFirst = true;
    }
    S.Add(Q.X, Q.Y, Girth);
  };
  for (int k = 0; k + 1 < Count; ++k) {
    const double T0 = Params[(std::size_t)k], T1 = Params[(std::size_t)k + 1];
    if (IsWaterline || Pieces.DistanceAt((T0 + T1) / 2) < 0) {
      AddPoint(Pieces.At(T0), true);
      AddSplinePiece(Pieces, T0, T1, S);
    } else {
      double End;
      const T2DCoordinate Q = Pieces.At(T1, &End);
      if (End <= 1e-5) AddPoint(Q, false);
    }
  }
  return HaveFirst;
}

// A station of a hull symmetric about the centre plane whose cut is one
// open half curve from a point on the centre plane (the keel): mirrored and
// joined there, as PrepareAreaCurves does, the section is symmetric, so it
// is measured from the half alone and doubled. The joined spline is the
// mirror image of itself: through a knuckle at the shared point its halves
// are independent natural splines; through a smooth point y is odd and z
// even about it, so the half is the natural spline with dz/dt = 0 there.
// The half's outline is closed along the centre plane, where the sums
// vanish, so twice its area and vertical moment are the section's and the
// transverse moment is zero. Anything the join would treat otherwise (a
// closed or short curve, an end near the centre plane but not on it, a
// heeled water plane, intervals so short that the spline's own tolerances
// would read them differently at the joined curve's parameter scale) is
// left to the general route (false).
bool MeasureHalfStation(TMavaSpline& Half, const T3DPlane& Water, double Position, bool WithGirth,
                        TCurvePieces& Pieces, TFloatArray& Params, TAreaRecord& R) {
  const std::int32_t n = Half.GetNumberOfPoints();
  if (n < 16 || Water.B != 0.0) return false;
  for (const TMavaSplineEndCondition& E : Half.EndConditions)
    if (E.Prescribed) return false;
  const T3DCoordinate Start = Half.GetPoint(0), End = Half.GetPoint(n - 1);
  if (Distance3D(Start, End) < 1e-4) return false;
  const bool SharedAtStart = Start.Y == 0.0;
  if (!SharedAtStart && End.Y != 0.0) return false;
  const T3DCoordinate& Free = SharedAtStart ? End : Start;
  // The joined curve is closed across the free end by a chord that counts
  // in the girth when below the water; the half's closure never does.
  if (Free.Y != 0.0 && SignedDistance(Free, Water) <= 1e-5) return false;
  TMavaSpline* C = &Half;
  if (!Half.FGetKnuckle(SharedAtStart ? 0 : n - 1)) {
    static thread_local std::unique_ptr<TMavaSpline> Clamped = TMavaSpline::Create();
    Clamped->Assign(Half);
    Clamped->EndConditions[SharedAtStart ? 2 : 5] = {true, 0.0};
    Clamped->Rebuild();
    C = Clamped.get();
  }
  // The joined curve's parameters are the half's at half the scale: the
  // spline's tests of short intervals (1e-5, 1e-6) must read them alike.
  const TFloatArray& T = C->PointParameters();
  if (!(C->TotalLength() >= 1e-4)) return false;
  for (std::int32_t i = 1; i < n; ++i)
    if (T[(std::size_t)i] - T[(std::size_t)i - 1] < 4e-5) return false;

  Pieces.Read(*C, PtYZ, Water, R.Outline);
  // The polygon test of PrepareAreaCurves (a curve of no area is dropped):
  // the joined polygon's sum is twice the half's closed along the centre
  // plane. The outline holds the points' (y, z), as read with the pieces.
  double Sum = Free.Y * Free.Z * (SharedAtStart ? 1.0 : -1.0);
  for (std::int32_t i = 1; i < n; ++i) {
    const T2DCoordinate &P = R.Outline[(std::size_t)i - 1], &Q = R.Outline[(std::size_t)i];
    Sum += P.X * Q.Y - Q.X * P.Y;
  }
  if (std::fabs(2 * Sum) < 1e-3) return false;
  TAreaSums S;
  S.Moments = false;
  S.WithGirth = WithGirth;
  T2DCoordinate First{};
  if (SumAlongCurve(*C, Pieces, false, Params, S, First)) {
    S.Add(0.0, S.PV, false);
    S.Add(0.0, First.Y, false);
    S.Add(First.X, First.Y, false);
  }
  S.Sum2A *= 2;
  S.Sv *= 2;
  S.Su = 0;
  S.Girth *= 2;
  FinishRecord(S, FiStation, Position, R);
  R.Girth = S.Girth;
  return true;
}

// Closes a curve whose ends are apart by repeating its first point behind a knuckle.
void CloseCurve(TMavaSpline& Curve) {
  const std::int32_t n = Curve.GetNumberOfPoints();
  if (n < 2) return;
  const T3DCoordinate First = Curve.GetPoint(0), Last = Curve.GetPoint(n - 1);
  if (Distance3D(First, Last) >= 1e-4) {
    Curve.Add(First);
    Curve.FSetKnuckle(n - 1, true);
    Curve.Rebuild();
  }
}

}  // namespace

TMavaIntersection::TMavaIntersection(TTavren* AOwner) : Owner(AOwner) { Clear(); }

TMavaIntersection::~TMavaIntersection() = default;

void TMavaIntersection::Clear() {
  Items.clear();
  DropDrawing();
  HalvesJoined = false;
  Build = false;
  ShowCurvature = false;
  UseHydrostaticLayers = false;
  BothSides = false;
  Selected = false;
}

void TMavaIntersection::SetBuild(bool Value) {
  if (!Value) {
    Items.clear();
    DropDrawing();
    HalvesJoined = false;
  }
  Build = Value;
}

TMavaSpline* TMavaIntersection::Item(std::int32_t Index) const noexcept {
  if (Index < 0 || Index >= NumberOfItems()) return nullptr;
  return Items[(std::size_t)Index].get();
}

void TMavaIntersection::SetPlane(const T3DPlane& Value) {
  FPlane = Value;
  SetBuild(false);
}

// --- position and naming ------------------------------------------------------------------

TColor TMavaIntersection::GetColor() const {
  const auto& P = *Owner->Preferences;
  switch (IntersectionType) {
    case FiStation: return P.StationColor;
    case FiButtock: return P.ButtockColor;
    case FiWaterline: return P.WaterlineColor;
    case FiDiagonal: return P.DiagonalColor;
    default: return 0xFFFFFF;
  }
}

double TMavaIntersection::Distance() const {
  switch (IntersectionType) {
    case FiStation: return Owner->ConvertX(-FPlane.D);
    case FiButtock: return Owner->ConvertY(-FPlane.D);
    case FiWaterline: return Owner->ConvertZ(-FPlane.D);
    case FiDiagonal: {
      const T3DCoordinate P = IntersectPlaneBetweenPoints({0, 0, -1e8}, {0, 0, 1e8}, FPlane);
      return Owner->ConvertZ(P.Z);
    }
    default: return 0.0;
  }
}

namespace {
void StorePlane(TTavren& Model, T3DPlane& Current, const T3DPlane& New, TMavaIntersection& I) {
  if (PlanesEqual(New, Current)) return;
  I.SetPlane(New);
  if (!Model.GetFileChanged()) Model.SetFileChanged(true);
}
}  // namespace

void TMavaIntersection::SetDistance(double Value) {
  T3DCoordinate P{};
  switch (IntersectionType) {
    case FiStation: P = {Owner->ConvertXBack(Value), 0, 0}; break;
    case FiButtock: P = {0, Owner->ConvertYBack(Value), 0}; break;
    case FiWaterline:
    case FiDiagonal: P = {0, 0, Owner->ConvertZBack(Value)}; break;
    default: return;  // a free plane has no position of its own
  }
  StorePlane(*Owner, FPlane, PlaneFromPointAndNormal(P, {FPlane.A, FPlane.B, FPlane.C}), *this);
}

double TMavaIntersection::GetAngle() const {
  if (IntersectionType != FiDiagonal) return 0.0;
  return 90.0 - std::atan2(FPlane.B, FPlane.C) * 180.0 / Pi;
}

void TMavaIntersection::SetAngle(double Value) {
  if (IntersectionType != FiDiagonal) return;
  const double Alpha = std::clamp(std::fabs(Value), 1.0, 179.0) * Pi / 180.0;
  const T3DCoordinate Normal{0, std::cos(Alpha), std::sin(Alpha)};
  const T3DCoordinate P{0, 0, Owner->ConvertZBack(Distance())};
  StorePlane(*Owner, FPlane, PlaneFromPointAndNormal(P, Normal), *this);
}

std::string TMavaIntersection::Description() const {
  const char* Name = nullptr;
  switch (IntersectionType) {
    case FiStation: Name = "Station"; break;
    case FiButtock: Name = "Buttock"; break;
    case FiWaterline: Name = "Waterline"; break;
    case FiDiagonal: Name = "Diagonal"; break;
    default: return Translate("Free");
  }
  return Translate(Name) + " " + Owner->ProjectUnits->Dimensions()->FormatValue(Distance());
}

// --- curves ------------------------------------------------------------------------------

void TMavaIntersection::AdoptCurves(std::vector<std::unique_ptr<TMavaSpline>> Curves) {
  SetBuild(false);
  Items = std::move(Curves);
  if (Owner->ProjectSettings->SimplifyIntersections)
    for (auto& C : Items) C->Simplify(2.0);
  Build = true;
}

void TMavaIntersection::CreateCurves(const IMavaWaveSettings* Wave) {
  MavaPaintScope::NoteWork(TMavaBuildWork::Intersection);
  SetBuild(false);
  TFasterList<TMavaSpline> Result;
  Owner->Surface->IntersectWithPlane(FPlane, UseHydrostaticLayers, BothSides, Result, Wave);
  std::vector<std::unique_ptr<TMavaSpline>> Curves;
  Curves.reserve((std::size_t)Result.Count());
  for (TMavaSpline* C : Result) Curves.emplace_back(C);
  AdoptCurves(std::move(Curves));
}

void TMavaIntersection::EnsureBuilt() {
  if (!Build) CreateCurves(nullptr);
}

T3DCoordinate TMavaIntersection::GetMin() {
  EnsureBuilt();
  if (Items.empty()) return {};
  T3DCoordinate Min{1e30, 1e30, 1e30}, Max{-1e30, -1e30, -1e30};
  for (auto& C : Items) C->Extents(Min, Max);
  return Min;
}

T3DCoordinate TMavaIntersection::GetMax() {
  EnsureBuilt();
  if (Items.empty()) return {};
  T3DCoordinate Min{1e30, 1e30, 1e30}, Max{-1e30, -1e30, -1e30};
  for (auto& C : Items) C->Extents(Min, Max);
  return Max;
}

void TMavaIntersection::Extents(T3DCoordinate& Min, T3DCoordinate& Max) {
  EnsureBuilt();
  for (auto& C : Items) C->Extents(Min, Max);
}

void TMavaIntersection::ConvertToMarkers() {
  EnsureBuilt();
  for (auto& C : Items) {
    auto Marker = TTavrenBase::Create<TMavaMarker>(Owner);
    Marker->Spline->Assign(*C);
    if (Marker->Spline->GetNumberOfPoints() < 2) continue;
    Owner->Markers.Add(Marker.release());
    Owner->SetFileChanged(true);
  }
}

void TMavaIntersection::OrientCurves() {
  EnsureBuilt();
  const TMavaPlaneType PT = PlaneTypeOfNormal(FPlane);
  for (auto& C : Items) {
    const std::int32_t n = C->GetNumberOfPoints();
    if (n == 0) continue;
    T2DCoordinate Prev = Project2D(C->GetPoint(n - 1), PT);
    double Sum = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      const T2DCoordinate Cur = Project2D(C->GetPoint(i), PT);
      Sum += Prev.X * Cur.Y - Cur.X * Prev.Y;
      Prev = Cur;
    }
    if (Sum < 0) C->InvertDirection();
  }
  DropDrawing();
}

std::vector<std::unique_ptr<TMavaIntersection>>* TMavaIntersection::OwnerList() const {
  switch (IntersectionType) {
    case FiStation: return &Owner->Stations;
    case FiButtock: return &Owner->Buttocks;
    case FiWaterline: return &Owner->Waterlines;
    case FiDiagonal: return &Owner->Diagonals;
    default: return nullptr;
  }
}

bool TMavaIntersection::Delete(bool Redraw) {
  auto* List = OwnerList();
  if (!List) return false;
  auto It = std::find_if(List->begin(), List->end(), [this](const auto& P) { return P.get() == this; });
  if (It == List->end()) return false;
  TTavren* Model = Owner;
  std::unique_ptr<TMavaIntersection> Self = std::move(*It);
  List->erase(It);
  Model->SetFileChanged(true);
  if (Redraw) Model->Redraw();
  return true;  // Self goes here: nothing of this object is used after it
}

void TMavaIntersection::DropDrawing() {
  MirroredItems.clear();
  Lines.Clear();
  BodyPlanLines.Clear();
  LinesReady = false;
  PlotSamples.clear();
  MirroredPlotSamples.clear();
  PlotReady = false;
}

namespace {

void AppendPolyline(TMavaGLBufferedMesh& Mesh, std::span<const T3DCoordinate> Points) {
  if (Points.size() < 2) return;
  const auto First = (std::uint32_t)Mesh.Vertices.size();
  for (const T3DCoordinate& P : Points) {
    TMavaOpenGLVertex V;
    V.SetPosition(P.X, P.Y, P.Z);
    Mesh.Vertices.push_back(V);
  }
  for (std::uint32_t k = 1; k < (std::uint32_t)Points.size(); ++k) {
    Mesh.Indices.push_back(First + k - 1);
    Mesh.Indices.push_back(First + k);
  }
}

void DrawLineMesh(IMavaOpenGLViewport& Viewport, TMavaGLBufferedMesh& Mesh, TColor Colour, float PenWidth,
                  bool Mirror) {
  if (Mesh.Indices.empty()) return;
  Viewport.SetColor(GetRValue(Colour), GetGValue(Colour), GetBValue(Colour), 255);
  const bool Lighting = Viewport.GetLighting();
  if (Lighting) Viewport.SetLighting(false);
  // Widths as the curves' own drawing gives them (a pen width in points).
  Viewport.SetLineWidth(float(ScreenMetrics().PixelsPerInch) * PenWidth / 96.0f);
  const TMavaGLIndexRange All{0, (std::uint32_t)Mesh.Indices.size()};
  Viewport.DrawBufferedLines(Mesh, {&All, 1}, false);
  if (Mirror) Viewport.DrawBufferedLines(Mesh, {&All, 1}, true);
  if (Lighting) Viewport.SetLighting(true);
}

}  // namespace

bool TMavaIntersection::PlotWanted() const { return Owner->Display->ShowCurvature() && ShowCurvature; }

bool TMavaIntersection::MirrorShown() const {
  return Owner->Display->ModelView() == TMavaModelView::MvBoth && !BothSides;
}

bool TMavaIntersection::PlotPrepared() const {
  return PlotReady && PlotSamples.size() == Items.size() &&
         (!MirrorShown() || (MirroredPlotSamples.size() == Items.size() && MirroredItems.size() == Items.size()));
}

bool TMavaIntersection::LinesPrepared() const {
  return !Build || (LinesReady && BodyPlanSplit == Owner->ProjectSettings->MidshipLocation() &&
                    (!PlotWanted() || PlotPrepared()));
}

void TMavaIntersection::MakeMirroredItems() {
  if (MirroredItems.size() == Items.size()) return;
  MirroredItems.clear();
  for (auto& C : Items) {
    auto M = TMavaSpline::Create();
    M->Assign(*C);
    for (std::int32_t i = 0; i < M->GetNumberOfPoints(); ++i) {
      T3DCoordinate P = M->GetPoint(i);
      P.Y = -P.Y;
      M->FSetPoint(i, P);
    }
    MirroredItems.push_back(std::move(M));
  }
}

void TMavaIntersection::PreparePlots() {
  MavaPaintScope::NoteWork(TMavaBuildWork::Intersection);
  // The samples a frame with the plot takes (700 fragments a curve).
  auto sample = [](std::vector<std::unique_ptr<TMavaSpline>>& Curves,
                   std::vector<TMavaCurve::TCurvatureSamples>& Samples) {
    Samples.assign(Curves.size(), {});
    TFloatArray Parameters;
    for (std::size_t i = 0; i < Curves.size(); ++i) {
      Curves[i]->SetFragments(700);
      std::int32_t Count = 0;
      Curves[i]->GetParameterArray(Parameters, Count);
      Curves[i]->SampleCurvature(Parameters, Count, Samples[i]);
    }
  };
  sample(Items, PlotSamples);
  MirroredPlotSamples.clear();
  if (MirrorShown()) {
    MakeMirroredItems();
    sample(MirroredItems, MirroredPlotSamples);
  }
  PlotReady = true;
}

void TMavaIntersection::PrepareLines() {
  if (!Build || LinesPrepared()) return;
  if (LinesReady && BodyPlanSplit == Owner->ProjectSettings->MidshipLocation()) {
    PreparePlots();  // only the plots were missing
    return;
  }
  MavaPaintScope::NoteWork(TMavaBuildWork::Intersection);
  Lines.Clear();
  BodyPlanLines.Clear();
  BodyPlanSplit = Owner->ProjectSettings->MidshipLocation();
  const T3DPlane Split{1, 0, 0, -BodyPlanSplit};
  TFloatArray Parameters;
  std::vector<TMavaCoordinateArray> Pieces;
  for (auto& C : Items) {
    // The samples of a frame without the curvature plot.
    C->SetFragments(500);
    std::int32_t Count = 0;
    C->GetParameterArray(Parameters, Count);
    TMavaCoordinateArray Line;
    for (std::int32_t k = 0; k < Count && k < (std::int32_t)Parameters.size(); ++k)
      Line.push_back(C->Value(Parameters[(std::size_t)k]));
    AppendPolyline(Lines, Line);
    C->BodyplanPolylines(Split, Pieces);
    for (const auto& P : Pieces) AppendPolyline(BodyPlanLines, P);
  }
  Lines.Changed();
  BodyPlanLines.Changed();
  LinesReady = true;
  if (PlotWanted() && !PlotPrepared()) PreparePlots();
}

void TMavaIntersection::Draw(IMavaOpenGLViewport& Viewport) {
  if (!Build) {
    // Cutting the hull is the update's work, never a frame's.
    Owner->ScheduleDrawingUpdate();
    return;
  }
  const auto& Prefs = *Owner->Preferences;
  const auto& Display = *Owner->Display;
  const bool Curvature = Display.ShowCurvature() && ShowCurvature;
  const TMavaView View = Viewport.GetView();
  const bool BodyPlan = (View == VFront || View == VAft) && Display.ModelView() != TMavaModelView::MvBoth;
  const bool Mirror = !BodyPlan && Display.ModelView() == TMavaModelView::MvBoth && !BothSides;
  if (!Curvature && !SampleCurvesInFrames) {
    if (LinesPrepared()) {
      DrawLineMesh(Viewport, BodyPlan ? BodyPlanLines : Lines, Selected ? Prefs.SelectColor : GetColor(),
                   Selected ? 2.0f : 1.0f, Mirror);
      return;
    }
    // Drawn by sampling below this once; the update builds the lines.
    Owner->ScheduleDrawingUpdate();
  }
  // The mirrored half is kept with the curves, so that a repaint rebuilds nothing.
  if (Mirror) MakeMirroredItems();
  auto Style = [&](TMavaSpline& C) {
    C.Color = Selected ? Prefs.SelectColor : GetColor();
    C.PenWidth = Selected ? 2.0f : 1.0f;
    C.CurvatureColor = Prefs.CurvaturePlotColor;
    C.CurvatureScale = Display.CurvatureScale();
    C.ShowCurvature = Curvature;
    C.SetFragments(Curvature ? 700 : 500);
  };
  if (Curvature && !BodyPlan && !SampleCurvesInFrames) {
    if (PlotPrepared()) {
      for (std::size_t i = 0; i < Items.size(); ++i) {
        Style(*Items[i]);
        Items[i]->DrawCurvaturePlotGL(PlotSamples[i], Viewport);
        if (Mirror) {
          Style(*MirroredItems[i]);
          MirroredItems[i]->DrawCurvaturePlotGL(MirroredPlotSamples[i], Viewport);
        }
      }
      return;
    }
    // Sampled below this once; the update keeps the samples.
    Owner->ScheduleDrawingUpdate();
  }
  for (std::size_t i = 0; i < Items.size(); ++i) {
    TMavaSpline& C = *Items[i];
    Style(C);
    if (BodyPlan) {
      C.DrawGLBodyplan(Viewport, T3DPlane{1, 0, 0, -Owner->ProjectSettings->MidshipLocation()});
      continue;
    }
    C.DrawGL(Viewport, nullptr);
    if (Mirror) {
      Style(*MirroredItems[i]);
      MirroredItems[i]->DrawGL(Viewport, nullptr);
    }
  }
}

void TMavaIntersection::DrawInAllViewports() {
  // The model's viewports paint themselves from the model: invalidating them
  // makes each one call Draw inside its own paint event.
  Owner->Redraw();
}

// --- area properties ---------------------------------------------------------------------

void TMavaIntersection::PrepareAreaCurves() {
  DropDrawing();
  if (IntersectionType != FiButtock && !BothSides && !HalvesJoined) {
    const std::size_t n = Items.size();
    for (std::size_t i = 0; i < n; ++i) {
      auto M = TMavaSpline::Create();
      M->Assign(*Items[i]);
      for (std::int32_t k = 0; k < M->GetNumberOfPoints(); ++k) {
        T3DCoordinate P = M->GetPoint(k);
        P.Y = -P.Y;
        M->FSetPoint(k, P);
      }
      Items.push_back(std::move(M));
    }
    JoinCurves(0.002, false, Items);
    HalvesJoined = true;
  }
  for (std::size_t ri = Items.size(); ri-- > 0;) {
    TMavaSpline& C = *Items[ri];
    const std::int32_t n = C.GetNumberOfPoints();
    // Twice the signed area of the curve as a polygon, for its orientation
    // and to tell a curve with no area: a curve of many points (a cut's)
    // lies close to the polygon of its points; one of few points may bulge
    // far from it and is sampled.
    double Sum = 0;
    if (n > 0) {
      const bool Sampled = n < 16;
      const std::int32_t Steps = Sampled ? 501 : n;
      T3DCoordinate Prev = C.GetPoint(n - 1);
      for (std::int32_t i = 0; i < Steps; ++i) {
        const T3DCoordinate Cur = Sampled ? C.Value(i / 500.0) : C.GetPoint(i);
        switch (IntersectionType) {
          case FiStation: Sum += Prev.Y * Cur.Z - Cur.Y * Prev.Z; break;
          case FiButtock: Sum += Prev.X * Cur.Z - Cur.X * Prev.Z; break;
          case FiWaterline: Sum += Prev.X * Cur.Y - Cur.X * Prev.Y; break;
          default: UnknownType();
        }
        Prev = Cur;
      }
    }
    if (std::fabs(Sum) < 1e-4)
      Items.erase(Items.begin() + (std::ptrdiff_t)ri);
    else if (Sum < 0)
      C.InvertDirection();
  }
}

void TMavaIntersection::CalculateAreaProperties(const T3DPlane& WaterPlane, double& Area, T3DCoordinate& Centroid,
                                                double Moments[2]) {
  Area = 0;
  Centroid = {};
  Moments[0] = Moments[1] = 0;
  EnsureBuilt();
  static thread_local TCurvePieces Pieces;
  TFloatArray Params;
  // The girth only thickens the area by the shell: without a thickness it is not summed.
  const double ShellThickness = Items.empty() ? 0.0 : Owner->ProjectSettings->MeanShellThickness();
  const bool WithGirth = ShellThickness != 0.0;
  // A station of a symmetric hull cut as one half from the keel is measured
  // as that half (the curves are left as cut, not mirrored and joined).
  TAreaRecord HalfRecord;
  const bool StationOfOneHalf = Items.size() == 1 && IntersectionType == FiStation && !BothSides && !HalvesJoined &&
                                !MeasureJoinedHalves && FPlane.A != 0.0 && FPlane.B == 0.0 && FPlane.C == 0.0;
  const bool MeasuredAsHalf =
      StationOfOneHalf &&
      MeasureHalfStation(*Items.front(), WaterPlane, -FPlane.D, WithGirth, Pieces, Params, HalfRecord);
  if (MeasuredAsHalf) {
    Area = HalfRecord.Area;
    Centroid = HalfRecord.Centroid;
    if (Area != 0 && WithGirth) Area += HalfRecord.Girth * ShellThickness;
  } else if (!Items.empty()) {
    if (IntersectionType < FiStation || IntersectionType > FiWaterline) UnknownType();
    PrepareAreaCurves();
    const TMavaPlaneType PT = PlaneTypeOfNormal(FPlane);
    const bool IsWaterline = IntersectionType == FiWaterline;
    std::vector<TAreaRecord> Records(Items.size());
    for (std::size_t ci = 0; ci < Items.size(); ++ci) {
      TMavaSpline& C = *Items[ci];
      TAreaRecord& R = Records[ci];
      CloseCurve(C);
      // The box of the points: a curve holds another only when all its
      // points lie inside the other's polygon of points, which lies inside
      // that box, so the box only spares the polygon test.
      const std::int32_t NPoints = C.GetNumberOfPoints();
      Pieces.Read(C, PT, WaterPlane, R.Outline);
      if (!R.Outline.empty()) {
        R.BoxMin = R.BoxMax = R.Outline.front();
        for (const T2DCoordinate& Q : R.Outline) {
          R.BoxMin = {std::min(R.BoxMin.X, Q.X), std::min(R.BoxMin.Y, Q.Y)};
          R.BoxMax = {std::max(R.BoxMax.X, Q.X), std::max(R.BoxMax.Y, Q.Y)};
        }
      }
      if (NPoints < 2) continue;

      TAreaSums S;
      S.Moments = IsWaterline;
      S.WithGirth = WithGirth;
      T2DCoordinate First{};
      const bool HaveFirst = SumAlongCurve(C, Pieces, IsWaterline, Params, S, First);
      if (HaveFirst) S.Add(First.X, First.Y, false);
      FinishRecord(S, IntersectionType, -FPlane.D, R);
      R.Girth = S.Girth;
    }

    // Largest first, so that any containing curve comes before the curves it contains.
    std::vector<std::size_t> Order(Records.size());
    for (std::size_t i = 0; i < Order.size(); ++i) Order[i] = i;
    for (std::size_t i = 0; i < Order.size(); ++i)
      for (std::size_t j = i + 1; j < Order.size(); ++j)
        if (Records[Order[j]].Area > Records[Order[i]].Area) std::swap(Order[i], Order[j]);

    auto Contains = [&](const TAreaRecord& Outer, const TAreaRecord& Inner) {
      const double Eps = 1e-5;
      if (!(Inner.BoxMin.X > Outer.BoxMin.X - Eps && Inner.BoxMin.X < Outer.BoxMax.X + Eps &&
            Inner.BoxMin.Y > Outer.BoxMin.Y - Eps && Inner.BoxMin.Y < Outer.BoxMax.Y + Eps))
        return false;
      for (const T2DCoordinate& P : Inner.Outline)
        if (!PointInPolygon2D(P, Outer.Outline, (int)Outer.Outline.size())) return false;
      return true;
    };
    for (std::size_t j = 1; j < Order.size(); ++j)
      for (std::size_t i = j; i-- > 0;)
        if (Contains(Records[Order[i]], Records[Order[j]])) {
          Records[Order[j]].Sign = -Records[Order[i]].Sign;
          break;
        }

    double Girth = 0;
    for (std::size_t k = 0; k < Order.size(); ++k) {
      const TAreaRecord& R = Records[Order[k]];
      const double SA = R.Sign * R.Area;
      Area += SA;
      Centroid.X += SA * R.Centroid.X;
      Centroid.Y += SA * R.Centroid.Y;
      Centroid.Z += SA * R.Centroid.Z;
      if (IsWaterline) {
        Moments[0] += R.Sign * R.Moments.X;
        Moments[1] += R.Sign * R.Moments.Y;
      }
      Girth += R.Girth;
    }
    if (Area != 0) {
      Centroid = {Centroid.X / Area, Centroid.Y / Area, Centroid.Z / Area};
      if (IsWaterline) {
        Moments[0] -= Centroid.Y * Centroid.Y * Area;
        Moments[1] -= Centroid.X * Centroid.X * Area;
      }
      if (WithGirth) Area += Girth * ShellThickness;
    }
  }
  if (Items.empty() || Area == 0) {
    Centroid = {};
    switch (IntersectionType) {
      case FiStation: Centroid.X = -FPlane.D; break;
      case FiButtock: Centroid.Y = -FPlane.D; break;
      case FiWaterline: Centroid.Z = -FPlane.D; break;
      default: break;
    }
  }
}

namespace {

// The part of a tank section polygon below the water plane.
TAreaRecord SubmergedSection(const TMavaSectionPolygon& Input, std::uint8_t Kind, const T3DPlane& Plane,
                             const T3DPlane& WaterPlane) {
  TAreaRecord R;
  R.Area = 0;
  const TMavaPlaneType PT = PlaneTypeOfNormal(Plane);
  const bool IsWaterline = Kind == FiWaterline;
  if (Input.empty()) return R;
  if (!IsWaterline) {
    bool AnyBelow = false;
    for (const T3DCoordinate& P : Input)
      if (SignedDistance(P, WaterPlane) < -1e-5) AnyBelow = true;
    if (!AnyBelow) return R;  // above the water plane or lying in it
  }
  TMavaSectionPolygon Poly = Input;
  if (Poly.size() >= 2 && Distance3D(Poly.front(), Poly.back()) >= 1e-4) Poly.push_back(Poly.front());
  if (Poly.size() < 3) return R;

  TAreaSums S;
  T2DCoordinate First{};
  bool HaveFirst = false;
  auto AddPoint = [&](const T3DCoordinate& P) {
    const T2DCoordinate Q = Project2D(P, PT);
    if (!HaveFirst) {
      First = Q;
      HaveFirst = true;
    }
    S.Add(Q.X, Q.Y, false);
  };
  T3DCoordinate Prev = Poly.back();
  double DPrev = SignedDistance(Prev, WaterPlane);
  for (const T3DCoordinate& P : Poly) {
    const double D = SignedDistance(P, WaterPlane);
    if (!IsWaterline) {
      if ((DPrev < -1e-5 && D > 1e-5) || (DPrev > 1e-5 && D < -1e-5)) {
        const double T = DPrev == D ? 0.5 : -DPrev / (D - DPrev);
        AddPoint({Prev.X + (P.X - Prev.X) * T, Prev.Y + (P.Y - Prev.Y) * T, Prev.Z + (P.Z - Prev.Z) * T});
      }
    }
    if (IsWaterline || D <= 1e-5) AddPoint(P);
    Prev = P;
    DPrev = D;
  }
  if (HaveFirst) S.Add(First.X, First.Y, false);
  if (S.Sum2A == 0.0) return R;
  R.Area = std::fabs(S.Sum2A / 2);
  const T2DCoordinate C2{S.Su / (3 * S.Sum2A), S.Sv / (3 * S.Sum2A)};
  R.Centroid = Unproject2D(C2, PT, Plane);
  const double Ivv = std::fabs(S.Ivv / 12), Iuu = std::fabs(S.Iuu / 12);
  switch (Kind) {
    case FiStation: R.Moments = {0, Ivv, Iuu}; break;
    case FiButtock: R.Moments = {Ivv, 0, Iuu}; break;
    default: R.Moments = {Ivv, Iuu, 0}; break;
  }
  return R;
}

}  // namespace

void TMavaIntersection::CalculateArea(const T3DPlane& WaterPlane, double& Area, T3DCoordinate& Centroid,
                                      double Moments[2], const std::vector<IMavaSectionSource*>* Tanks,
                                      const IMavaFloatingSystem* Calculation) {
  const bool Transform = Calculation && IntersectionType != FiStation;
  if (Transform) {
    EnsureBuilt();
    DropDrawing();
    for (auto& C : Items)
      for (std::int32_t i = 0; i < C->GetNumberOfPoints(); ++i)
        C->FSetPoint(i, Calculation->ShipToFloating(C->GetPoint(i)));
  }
  CalculateAreaProperties(WaterPlane, Area, Centroid, Moments);
  if (!Tanks) return;
  const bool IsWaterline = IntersectionType == FiWaterline;
  if (IsWaterline) {
    Moments[0] += Centroid.Y * Centroid.Y * Area;
    Moments[1] += Centroid.X * Centroid.X * Area;
  }
  Centroid = {Centroid.X * Area, Centroid.Y * Area, Centroid.Z * Area};
  for (IMavaSectionSource* Tank : *Tanks) {
    if (!Tank) continue;
    const double p = Tank->SectionPermeability();
    std::vector<TMavaSectionPolygon> Ordinary, Subtracted;
    if (!Tank->IntersectPlane(FPlane, Ordinary, Subtracted)) continue;
    auto Apply = [&](std::vector<TMavaSectionPolygon>& List, double Sign) {
      for (TMavaSectionPolygon& Poly : List) {
        if (Transform)
          for (T3DCoordinate& P : Poly) P = Calculation->ShipToFloating(P);
        const TAreaRecord R = SubmergedSection(Poly, IntersectionType, FPlane, WaterPlane);
        const double a = Sign * p * R.Area;
        Area += a;
        Centroid.X += a * R.Centroid.X;
        Centroid.Y += a * R.Centroid.Y;
        Centroid.Z += a * R.Centroid.Z;
        if (IsWaterline) {
          Moments[0] += Sign * p * R.Moments.X;
          Moments[1] += Sign * p * R.Moments.Y;
        }
      }
    };
    Apply(Ordinary, -1.0);
    Apply(Subtracted, 1.0);
  }
  if (Area != 0) {
    Centroid = {Centroid.X / Area, Centroid.Y / Area, Centroid.Z / Area};
    if (IsWaterline) {
      Moments[0] -= Centroid.Y * Centroid.Y * Area;
      Moments[1] -= Centroid.X * Centroid.X * Area;
    }
  } else {
    Centroid = {};
  }
}

// --- the record in the model file --------------------------------------------------------

void TMavaIntersection::LoadBinary(TMavaFileBuffer& Buffer) {
  const std::uint16_t v = Buffer.Version;
  std::int32_t Kind = 0;
  Buffer.LoadInteger(Kind);
  // Only the four kinds with a list in the model are stored.
  if (Kind < FiStation || Kind > FiDiagonal) {
    Buffer.FailRead();
    return;
  }
  IntersectionType = (std::uint8_t)Kind;
  ShowCurvature = false;
  if (v >= Fv191) Buffer.LoadBoolean(ShowCurvature);
  Buffer.LoadPlane(FPlane);
  bool Built = false;
  Buffer.LoadBoolean(Built);
  Items.clear();
  DropDrawing();
  HalvesJoined = false;
  std::int32_t NCurves = 0;
  Buffer.LoadInteger(NCurves);
  if (!Buffer.CheckCount(NCurves, 4)) return;
  const std::int64_t FloatSize = Buffer.SinglePrecision ? 4 : 8;
  const bool FullPoints = v < Fv160 || IntersectionType == FiDiagonal;
  const std::int64_t PointSize = (FullPoints ? 3 : 2) * FloatSize + 1;
  for (std::int32_t c = 0; c < NCurves && !Buffer.ReadError; ++c) {
    std::int32_t n = 0;
    Buffer.LoadInteger(n);
    if (!Buffer.CheckCount(n, PointSize)) break;
    auto Curve = TMavaSpline::Create();
    Curve->SetCapacity(n);
    for (std::int32_t i = 0; i < n && !Buffer.ReadError; ++i) {
      T3DCoordinate P{};
      if (FullPoints) {
        Buffer.LoadCoordinate(P);
      } else {
        double a = 0, b = 0;
        Buffer.LoadFloat(a);
        Buffer.LoadFloat(b);
        switch (IntersectionType) {
          case FiStation: P = {-FPlane.D, a, b}; break;
          case FiButtock: P = {a, -FPlane.D, b}; break;
          default: P = {a, b, -FPlane.D}; break;
        }
      }
      bool Knuckle = false;
      Buffer.LoadBoolean(Knuckle);
      Curve->Add(P);
      Curve->FSetKnuckle(Curve->GetNumberOfPoints() - 1, Knuckle);
    }
    Items.push_back(std::move(Curve));
  }
  Build = Built && !Buffer.ReadError;
}

void TMavaIntersection::SaveBinary(TMavaFileBuffer& Buffer) {
  const std::uint16_t v = Buffer.Version;
  Buffer.AddInteger(IntersectionType);
  if (v >= Fv191) Buffer.AddBoolean(ShowCurvature);
  Buffer.AddPlane(FPlane);
  Buffer.AddBoolean(Build);
  Buffer.AddInteger((std::int32_t)Items.size());
  const bool FullPoints = v < Fv160 || IntersectionType == FiDiagonal;
  for (auto& C : Items) {
    const std::int32_t n = C->GetNumberOfPoints();
    Buffer.AddInteger(n);
    for (std::int32_t i = 0; i < n; ++i) {
      const T3DCoordinate P = C->GetPoint(i);
      if (FullPoints) {
        Buffer.AddCoordinate(P);
      } else {
        switch (IntersectionType) {
          case FiStation: Buffer.AddFloat(P.Y), Buffer.AddFloat(P.Z); break;
          case FiButtock: Buffer.AddFloat(P.X), Buffer.AddFloat(P.Z); break;
          default: Buffer.AddFloat(P.X), Buffer.AddFloat(P.Y); break;
        }
      }
      Buffer.AddBoolean(C->FGetKnuckle(i));
    }
  }
}

// --- a whole family ----------------------------------------------------------------------

void CreateIntersectionCurves(TTavren& Model, const std::vector<std::unique_ptr<TMavaIntersection>>& List) {
  // Cut in groups of equal layer choice and side flag, so that each group is one call.
  for (int Hydro = 0; Hydro < 2; ++Hydro)
    for (int Both = 0; Both < 2; ++Both) {
      std::vector<TMavaIntersection*> Todo;
      std::vector<T3DPlane> Planes;
      for (auto& I : List)
        if (!I->GetBuild() && I->UseHydrostaticLayers == (Hydro == 1) && I->BothSides == (Both == 1)) {
          Todo.push_back(I.get());
          Planes.push_back(I->Plane());
        }
      if (Todo.empty()) continue;
      std::vector<TFasterList<TMavaSpline>> Result;
      Model.Surface->IntersectWithPlanes(Planes, Hydro == 1, Both == 1, Result, nullptr);
      for (std::size_t k = 0; k < Todo.size(); ++k) {
        std::vector<std::unique_ptr<TMavaSpline>> Curves;
        if (k < Result.size())
          for (TMavaSpline* C : Result[k]) Curves.emplace_back(C);
        Todo[k]->AdoptCurves(std::move(Curves));
      }
    }
}
