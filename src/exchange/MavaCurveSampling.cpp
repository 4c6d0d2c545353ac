/*
 * Samples a parametric curve, given as a callable, into points appended to a spline. SampleByChord
 * cuts the range at its breaks and cuts each piece into equal steps; TSampler::Step then halves a
 * step recursively until its middle lies close to its chord. A step appends only its far end,
 * because its near end came from the step before, so the points arrive in order of the parameter.
 */
#include "exchange/MavaCurveSampling.h"

#include <algorithm>
#include <cmath>

#include "geometry/MavaSpline.h"

namespace {

bool Finite(const T3DCoordinate& P) { return std::isfinite(P.X) && std::isfinite(P.Y) && std::isfinite(P.Z); }

// Distance of P from the segment A..B.
double DistanceToChord(const T3DCoordinate& P, const T3DCoordinate& A, const T3DCoordinate& B) {
  const double dx = B.X - A.X, dy = B.Y - A.Y, dz = B.Z - A.Z;
  const double px = P.X - A.X, py = P.Y - A.Y, pz = P.Z - A.Z;
  const double ll = dx * dx + dy * dy + dz * dz;
  // A chord of no length, as on a step that closes on itself, gives t = 0 and so the plain
  // distance to A. The bulge is still measured, without a division by zero.
  double t = ll > 0.0 ? (px * dx + py * dy + pz * dz) / ll : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = px - t * dx, ey = py - t * dy, ez = pz - t * dz;
  return std::sqrt(ex * ex + ey * ey + ez * ez);
}

struct TSampler {
  const std::function<T3DCoordinate(double)>& At;
  double Tolerance;
  std::int32_t MaxPoints;
  TMavaSpline& Curve;
  std::int32_t Count = 0;

  void Add(const T3DCoordinate& P, bool Knuckle) {
    if (!Finite(P)) return;
    Curve.AddWithKnuckle(P, Knuckle);
    ++Count;
  }
  // The samples after U up to and including V (PV, its point).
  void Step(double U, const T3DCoordinate& PU, double V, const T3DCoordinate& PV, int Depth) {
    // Twelve levels of halving split one first step into at most 4096 parts.
    if (Depth < 12 && Count < MaxPoints) {
      const double mid = 0.5 * (U + V);
      const T3DCoordinate PM = At(mid);
      if (Finite(PM) && Finite(PU) && Finite(PV) && DistanceToChord(PM, PU, PV) > Tolerance) {
        Step(U, PU, mid, PM, Depth + 1);
        Step(mid, PM, V, PV, Depth + 1);
        return;
      }
    }
    Add(PV, false);
  }
};

}  // namespace

double ChordTolerance(const T3DCoordinate& Min, const T3DCoordinate& Max) {
  const double d = std::sqrt((Max.X - Min.X) * (Max.X - Min.X) + (Max.Y - Min.Y) * (Max.Y - Min.Y) +
                             (Max.Z - Min.Z) * (Max.Z - Min.Z));
  const double t = 1e-4 * d;
  // A NaN or infinite box takes the same floor as an empty one, so the result is positive and
  // finite.
  return std::isfinite(t) && t > 0.0 ? t : 1e-12;
}

void SampleByChord(const std::function<T3DCoordinate(double)>& At, double T0, double T1,
                   const std::vector<double>& Breaks, const std::vector<bool>& Corner, std::int32_t StepsPerPiece,
                   double Tolerance, std::int32_t MaxPoints, TMavaSpline& Curve) {
  // Written as a negation so that a NaN limit is rejected along with a reversed range.
  if (!(T1 >= T0)) return;
  TSampler s{At, Tolerance > 0.0 ? Tolerance : 1e-12, std::max(MaxPoints, 2), Curve};
  std::vector<double> ends;
  std::vector<bool> knuckle;
  ends.push_back(T0);
  knuckle.push_back(false);
  for (std::size_t i = 0; i < Breaks.size(); ++i) {
    // Comparing with the last accepted end drops repeated knots: over 0..1, the breaks 0, 0.5,
    // 0.5, 1 leave the ends 0, 0.5, 1. The first of equal breaks supplies the corner flag.
    if (Breaks[i] <= ends.back() || Breaks[i] >= T1) continue;
    ends.push_back(Breaks[i]);
    knuckle.push_back(i < Corner.size() && Corner[i]);
  }
  ends.push_back(T1);
  knuckle.push_back(false);
  const std::int32_t steps = std::max(StepsPerPiece, 1);
  T3DCoordinate previous = At(T0);
  s.Add(previous, false);
  for (std::size_t piece = 0; piece + 1 < ends.size(); ++piece) {
    const double a = ends[piece], b = ends[piece + 1];
    double u = a;
    for (std::int32_t k = 1; k <= steps; ++k) {
      // The last step takes b itself, so rounding cannot miss the break.
      const double v = k == steps ? b : a + (b - a) * k / steps;
      const T3DCoordinate pv = At(v);
      // The first cut is kept whatever the budget, so that every piece
      // keeps its shape roughly; halving stops at MaxPoints.
      s.Step(u, previous, v, pv, 0);
      u = v;
      previous = pv;
    }
    // Only after the piece's last step is the newest point the one at the break.
    if (knuckle[piece + 1] && Curve.GetNumberOfPoints() > 0)
      Curve.FSetKnuckle(Curve.GetNumberOfPoints() - 1, true);
  }
}
