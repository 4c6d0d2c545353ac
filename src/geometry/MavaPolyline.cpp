/*
 * Evaluates, measures, cuts, joins, thins and stores a curve of straight segments whose point i
 * sits at parameter i / (n - 1). Value turns a parameter into a point; Length and ExtractPart use
 * it for their two ends and take the points between straight from the array. The array may hold
 * spare slots beyond NumberOfPoints, so loops stop at the count and not at the array's size.
 * InsertPolyline, Simplify and LoadBinary drop the build state, and ClipByPlane rebuilds when
 * needed before it reads the box.
 */
#include "geometry/MavaPolyline.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaPlaneSections.h"

std::unique_ptr<TMavaPolyLine> TMavaPolyLine::Create() { return Make<TMavaPolyLine>(); }

std::int32_t TMavaPolyLine::GetFragments() const { return std::clamp(NumberOfPoints, 2, MaxFragments); }

// The whole part of (n - 1) * T picks the segment and the remainder becomes the fraction along it.
// With 5 points, T = 0.3 gives position 1.2, so the segment from 1 to 2 and f = (0.3 - 0.25) /
// 0.25 = 0.2.
T3DCoordinate TMavaPolyLine::Value(double T) {
  const std::int32_t n = NumberOfPoints;
  if (n == 0) return T3DCoordinate{};
  if (n == 1) return Points[0];
  // Parameters outside 0..1 are a caller's error; they are held to the end segments.
  const double position = std::clamp((n - 1) * T, 0.0, double(n - 1));
  const std::int32_t lo = static_cast<std::int32_t>(std::trunc(position));
  const std::int32_t hi = std::min(lo + 1, n - 1);
  // Happens at the last point, where there is no next point and thi - tlo would be zero.
  if (lo == hi) return Points[lo];
  const double tlo = double(lo) / (n - 1), thi = double(hi) / (n - 1);
  const double f = (T - tlo) / (thi - tlo);
  const T3DCoordinate& a = Points[lo];
  const T3DCoordinate& b = Points[hi];
  return {a.X + (b.X - a.X) * f, a.Y + (b.Y - a.Y) * f, a.Z + (b.Z - a.Z) * f};
}

// Walks from Value(T1) over the points strictly between the parameters to Value(T2). T1 is
// expected not to exceed T2, since no interior point passes the test otherwise.
double TMavaPolyLine::Length(double T1, double T2) {
  const std::int32_t n = NumberOfPoints;
  if (n < 2) return 0.0;
  T3DCoordinate previous = Value(T1);
  double length = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    const double t = double(i) / (n - 1);
    if (t > T1 && t < T2) {
      length += Distance3D(previous, Points[i]);
      previous = Points[i];
    }
  }
  return length + Distance3D(previous, Value(T2));
}

void TMavaPolyLine::ExtractPart(double T1, double T2, TMavaPolyLine& Dest) {
  auto append = [&Dest](const T3DCoordinate& P) {
    if (Dest.NumberOfPoints > 0 && Distance3D(Dest.Points[Dest.NumberOfPoints - 1], P) <= 1e-5) return;
    Dest.Add(P);
  };
  const std::int32_t n = NumberOfPoints;
  const T3DCoordinate start = Value(T1), end = Value(T2);
  append(start);
  if (n > 0) {
    // With 5 points, 0.3 to 0.8 gives lo = 1.2 and hi = 3.2, so points 2 and 3 go between the two
    // end values. A point lying exactly on an end passes as well, and append drops the repeat.
    const double lo = (n - 1) * std::min(T1, T2), hi = (n - 1) * std::max(T1, T2);
    if (T1 <= T2) {
      for (std::int32_t i = 0; i < n; ++i)
        if (i >= lo && i <= hi) append(Points[i]);
    } else {
      for (std::int32_t i = n - 1; i >= 0; --i)
        if (i >= lo && i <= hi) append(Points[i]);
    }
  }
  append(end);
}

bool TMavaPolyLine::FaceNormal(T3DCoordinate& Normal) const {
  for (std::int32_t b = 2; b < NumberOfPoints; ++b) {
    const T3DCoordinate& p0 = Points[b - 2];
    const T3DCoordinate& p1 = Points[b - 1];
    const T3DCoordinate& p2 = Points[b];
    const T3DCoordinate e = SubtractPoints(p1, p0), f = SubtractPoints(p2, p1);
    const double lengths = VectorLength(e) * VectorLength(f);
    // The limit 0.99999 rejects corners that turn by less than about a quarter of a degree or fold
    // back as closely. The length test comes first, so the division never meets a zero product.
    if (lengths >= 1e-6 && std::fabs(DotProduct(e, f)) / lengths <= 0.99999) {
      Normal = TriangleNormal(p0, p1, p2);
      return true;
    }
  }
  Normal = T3DCoordinate{};
  return false;
}

std::unique_ptr<TMavaPolyLine> TMavaPolyLine::ClipByPlane(const T3DPlane& Plane) {
  const std::int32_t n = NumberOfPoints;
  if (n <= 1) return nullptr;
  if (!Build) Rebuild();
  std::uint8_t code;
  ClassifyBoxToPlane(GetMin(), GetMax(), Plane, code);
  if (code == 1) return nullptr;
  if (code == 2) return std::unique_ptr<TMavaPolyLine>(static_cast<TMavaPolyLine*>(CreateCopy().release()));

  std::unique_ptr<TMavaPolyLine> result(static_cast<TMavaPolyLine*>(NewInstance().release()));
  result->SetCapacity(n);
  auto value = [&](const T3DCoordinate& P) { return Plane.A * P.X + Plane.B * P.Y + Plane.C * P.Z + Plane.D; };
  const bool ring = IsClosedRing();
  // A ring starts from its last point, which makes the closing segment the first one tested. An
  // open polyline starts from point 0, which the loop does not visit, so that point is added
  // beforehand when it is kept.
  std::int32_t previous = ring ? n - 1 : 0;
  double sp = value(Points[previous]);
  if (!ring && sp <= 0.0) result->Add(Points[0]);
  for (std::int32_t i = ring ? 0 : 1; i < n; ++i) {
    const double s = value(Points[i]);
    // Only a strict change of sign makes a crossing. A point exactly on the plane is kept by the s
    // <= 0 test below instead, so it is not added twice. With sp = -1 and s = 3 the crossing lies
    // at f = 1 / 4.
    if ((sp < 0.0 && s > 0.0) || (s < 0.0 && sp > 0.0)) {
      const double f = (s == sp) ? 0.5 : -sp / (s - sp);
      const T3DCoordinate& a = Points[previous];
      const T3DCoordinate& b = Points[i];
      result->Add({a.X + (b.X - a.X) * f, a.Y + (b.Y - a.Y) * f, a.Z + (b.Z - a.Z) * f});
    }
    if (s <= 0.0) result->Add(Points[i]);
    previous = i;
    sp = s;
  }
  result->SetCapacity(result->NumberOfPoints);
  return result;
}

void TMavaPolyLine::InsertPolyline(std::int32_t Index, bool Reverse, const TMavaPolyLine& Source) {
  SetBuild(false);
  const std::int32_t n = NumberOfPoints, m = Source.NumberOfPoints;
  auto sourcePoint = [&](std::int32_t k) { return Source.Points[Reverse ? m - 1 - k : k]; };
  if (n == 0) {
    SetCapacity(std::max(Capacity, m));
    for (std::int32_t k = 0; k < m; ++k) Points[k] = sourcePoint(k);
    NumberOfPoints = m;
    return;
  }
  if (m == 0) return;
  SetCapacity(n + m - 1);
  if (Index < n) {
    // With n = 3 and m = 4 the old points move to 3..5 and three source points fill 0..2; the
    // fourth is the shared one. The ranges overlap, so the copy must run from the back.
    std::copy_backward(Points.begin(), Points.begin() + n, Points.begin() + n + m - 1);
    for (std::int32_t k = 0; k < m - 1; ++k) Points[k] = sourcePoint(k);
  } else {
    for (std::int32_t k = 1; k < m; ++k) Points[n + k - 1] = sourcePoint(k);
  }
  NumberOfPoints = n + m - 1;
}

// The cost of dropping point I: its squared offset from the line through its neighbours times
// their distance, scaled by the squared length L2. Neighbours that coincide cost nothing.
double TMavaPolyLine::SimplifyWeight(std::int32_t I, double L2) const {
  if (I == 0 || I == NumberOfPoints - 1) return 1e10 / L2;
  const T3DCoordinate& p0 = Points[I - 1];
  const T3DCoordinate& p2 = Points[I + 1];
  const double d = Distance3D(p2, p0);
  if (d < 1e-5) return 0.0;
  const double c = DistancePointToLine(Points[I], p0, p2);
  return 1e8 * std::min(c * c * d, 1e10) / L2;
}

bool TMavaPolyLine::Simplify(double Criterion) {
  if (NumberOfPoints < 3) return true;
  const double length = Length(0.0, 1.0);
  const double l2 = length * length;
  if (l2 == 0.0) return false;
  std::vector<double> weights(static_cast<size_t>(NumberOfPoints));
  double smallest = 1e300;
  for (std::int32_t i = 0; i < NumberOfPoints; ++i) {
    weights[i] = SimplifyWeight(i, l2);
    smallest = std::min(smallest, weights[i]);
  }
  if (smallest > Criterion) return false;
  for (;;) {
    std::int32_t k = -1;
    for (std::int32_t i = 1; i <= NumberOfPoints - 2; ++i) {
      if (k < 0 || weights[i] < weights[k]) k = i;
      if (weights[k] <= 0.0) break;
    }
    if (k < 0 || !(weights[k] < Criterion) || NumberOfPoints <= 2) break;
    std::copy(Points.begin() + k + 1, Points.begin() + NumberOfPoints, Points.begin() + k);
    weights.erase(weights.begin() + k);
    --NumberOfPoints;
    // The points on both sides of the gap have a new neighbour, so their weights must be formed
    // again before the next choice.
    for (std::int32_t i = k - 1; i <= k + 1; ++i)
      if (i >= 0 && i < NumberOfPoints) weights[i] = SimplifyWeight(i, l2);
  }
  SetCapacity(NumberOfPoints);
  SetBuild(false);
  return true;
}

void TMavaPolyLine::LoadBinary(TMavaFileBuffer& Source) {
  std::int32_t n = 0;
  Source.LoadInteger(n);
  NumberOfPoints = 0;
  SetBuild(false);
  // The count is checked against 12 or 24 bytes a point before storage is reserved; a count that
  // fails leaves the polyline empty.
  if (n <= 0 || !Source.CheckCount(n, Source.SinglePrecision ? 12 : 24)) return;
  SetCapacity(n);
  for (std::int32_t i = 0; i < n; ++i) {
    T3DCoordinate p;
    Source.LoadCoordinate(p);
    Add(p);
  }
}

void TMavaPolyLine::SaveBinary(TMavaFileBuffer& Destination) {
  Destination.AddInteger(NumberOfPoints);
  for (std::int32_t i = 0; i < NumberOfPoints; ++i) Destination.AddCoordinate(Points[i]);
}
