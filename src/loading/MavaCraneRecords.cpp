/*
 * Looks up loads and radii on safe-working-load curves, sums crane weights, and stores curves,
 * fly-jibs and attach points in versioned files. LoadAtRadius and RadiusForLoad walk the points
 * segment by segment, so these must stand in order of increasing radius. A fly-jib holds a curve
 * and hands it the crane that supplies the radius offset. Each LoadBinary reads fields in the
 * order its SaveBinary writes them, under the same version limits, so the two must change
 * together.
 */
#include "loading/MavaCraneRecords.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "foundation/MavaFileBuffer.h"
#include "foundation/MavaVersionUnit.h"
#include "geometry/MavaSpline.h"
#include "loading/MavaAFrame.h"
#include "loading/MavaCrane.h"
#include "platform/Translate.h"

namespace {

// The curve's own record (name, values, raw points) from this version; from
// 206 to 356 a spline held it.
constexpr std::uint16_t SWLRecordVersion = Fv1543;   // 357
constexpr std::uint16_t SWLSplineVersion = Fv700;    // 206
constexpr std::uint16_t FlyJibCurveVersion = Fv1641; // 379
constexpr std::uint16_t AttachLinkVersion = Fv808;   // 238
static_assert(SWLRecordVersion == 357 && SWLSplineVersion == 206 && FlyJibCurveVersion == 379 &&
              AttachLinkVersion == 238);

constexpr int kCraneKind = 5;   // the item kinds "Crane" and "A-frame"
constexpr int kAFrameKind = 9;

}  // namespace

// --- TMavaSWLCurve -----------------------------------------------------------

void TMavaSWLCurve::Clear() {
  Name.clear();
  ExtraValue1 = 0.0;
  ExtraValue2 = 0.0;
  Points.clear();
}

void TMavaSWLCurve::Assign(const TMavaSWLCurve& Source) {
  Name = Source.Name;
  ExtraValue1 = Source.ExtraValue1;
  ExtraValue2 = Source.ExtraValue2;
  Points = Source.Points;
}

// The radii fill the first half of Values and the loads the second: {10, 20, 50, 30} gives the
// points (10, 50) and (20, 30). The parity test comes before the resize, so a refused call changes
// nothing.
void TMavaSWLCurve::SetPoints(std::span<const double> Values, double ValueA, double ValueB) {
  if (Values.size() % 2 != 0) throw std::invalid_argument(Translate("Number of points must be even!"));
  const std::size_t n = Values.size() / 2;
  Points.resize(n);
  for (std::size_t i = 0; i < n; ++i) Points[i] = {Values[i], Values[n + i]};
  Simplify();
  ExtraValue2 = std::fabs(ValueA);
  ExtraValue1 = std::fabs(ValueB);
}

void TMavaSWLCurve::Simplify() {
  std::size_t j = 2;
  while (j < Points.size()) {
    const double a = Points[j - 2].Load, b = Points[j - 1].Load, c = Points[j].Load;
    // After an erase j stays, so the next point is tested against the neighbours it now has. Loads
    // 50, 50, 50, 40 lose the second point; both ends of the flat stretch remain, and the slope to
    // 40 starts where it did.
    if (std::fabs(a - b) < 1e-5 && std::fabs(b - c) < 1e-5)
      Points.erase(Points.begin() + static_cast<std::ptrdiff_t>(j - 1));
    else
      ++j;
  }
}

double TMavaSWLCurve::MaxLoad() const {
  double m = 0.0;
  for (const TMavaSWLPoint& p : Points) m = std::max(m, p.Load);
  return m;
}

double TMavaSWLCurve::LoadAtRadius(double R) const {
  if (Points.empty() || R >= Points.back().Radius + 0.001) return 0.0;
  // Within the last 0.001 beyond the curve the last load holds; the walk
  // below would give the load of the point before the last one there.
  if (R > Points.back().Radius) return std::max(Points.back().Load, 0.0);
  // Below the first radius no segment matches, so this start value is the answer there; a curve of
  // a single point relies on it too.
  double result = R <= Points.front().Radius ? Points.front().Load : 0.0;
  for (std::size_t i = 1; i < Points.size(); ++i) {
    const TMavaSWLPoint& a = Points[i - 1];
    const TMavaSWLPoint& b = Points[i];
    // The upper end has a tolerance of 1e-4 and the first match wins, so where two points share a
    // radius the earlier load counts: (10, 50), (20, 30), (20, 10) give 30 at radius 20.
    if (R >= a.Radius && R < b.Radius + 1e-4) {
      const double span = b.Radius - a.Radius;
      result = span == 0.0 ? a.Load : a.Load + (R - a.Radius) / span * (b.Load - a.Load);
      break;
    }
    if (R > a.Radius) result = a.Load;
  }
  return result < 0.0 ? 0.0 : result;
}

// Goes through each segment instead of stopping at the first hit, since a curve may cross W more
// than once. For (10, 50) and (20, 30) a load of 40 gives 10 + (-10 / -20) * 10 = 15; a load of
// 20, below the whole curve, gives the last radius, 20.
double TMavaSWLCurve::RadiusForLoad(double W) const {
  if (Points.empty() || W > MaxLoad()) return 0.0;
  double r = W > Points.front().Load ? Points.front().Radius : 0.0;
  if (W < Points.back().Load) r = Points.back().Radius;
  for (std::size_t i = 1; i < Points.size(); ++i) {
    const TMavaSWLPoint& a = Points[i - 1];
    const TMavaSWLPoint& b = Points[i];
    if (W >= std::min(a.Load, b.Load) && W <= std::max(a.Load, b.Load)) {
      // A flat stretch at W allows the load up to its far end.
      const double span = b.Load - a.Load;
      const double t = span == 0.0 ? std::max(a.Radius, b.Radius)
                                   : a.Radius + (W - a.Load) / span * (b.Radius - a.Radius);
      r = std::max(r, t);
    } else if (W < b.Load) {
      r = std::max(r, b.Radius);
    }
  }
  // The offset is added once, after the search in the curve's own radii; the early return of 0
  // above goes without it. LoadAtRadius does not take it off again.
  const double result = r + (Owner ? Owner->RadiusOffset : 0.0);
  return result < 0.0 ? 0.0 : result;
}

void TMavaSWLCurve::ScaleRadii(double Factor) {
  for (TMavaSWLPoint& p : Points) p.Radius *= Factor;
}

bool TMavaSWLCurve::LoadBinary(TMavaFileBuffer& Source) {
  Clear();
  if (Source.Version >= SWLRecordVersion) {
    Source.LoadString(Name);
    Source.LoadFloat(ExtraValue1);
    Source.LoadFloat(ExtraValue2);
    std::int32_t n = 0;
    // One point takes 16 bytes, two doubles. A count that fails the check leaves the curve empty,
    // and the call still returns true.
    Source.LoadInteger(n);
    // The points are raw doubles whatever the file's precision.
    if (Source.CheckCount(n, 16) && n > 0) {
      Points.resize(static_cast<std::size_t>(n));
      for (TMavaSWLPoint& p : Points) {
        Source.LoadDouble(p.Radius);
        Source.LoadDouble(p.Load);
      }
    }
    return true;
  }
  if (Source.Version >= SWLSplineVersion) {
    auto spline = TMavaSpline::Create();
    spline->LoadBinary(Source);
    const std::int32_t n = spline->GetNumberOfPoints();
    Points.resize(static_cast<std::size_t>(std::max(n, 0)));
    for (std::int32_t i = 0; i < n; ++i) {
      const T3DCoordinate p = spline->GetPoint(i);
      Points[static_cast<std::size_t>(i)] = {p.X, p.Y};
    }
    return n > 0;
  }
  return false;
}

void TMavaSWLCurve::SaveBinary(TMavaFileBuffer& Destination) const {
  if (Destination.Version >= SWLRecordVersion) {
    Destination.AddString(Name);
    Destination.AddFloat(ExtraValue1);
    Destination.AddFloat(ExtraValue2);
    Destination.AddInteger(static_cast<std::int32_t>(Points.size()));
    for (const TMavaSWLPoint& p : Points) {
      Destination.AddDouble(p.Radius);
      Destination.AddDouble(p.Load);
    }
  } else if (Destination.Version >= SWLSplineVersion) {
    auto spline = TMavaSpline::Create();
    // Each point goes in as a knuckle, in line with a curve joined by straight lines. Name and the
    // extra values are not written in this form.
    for (const TMavaSWLPoint& p : Points) spline->AddWithKnuckle({p.Radius, p.Load, 0.0}, true);
    spline->SaveBinary(Destination);
  }
}

// --- TMavaFlyJib -----------------------------------------------------------------

TMavaFlyJib::TMavaFlyJib(const TMavaLoadCraneBase* AOwner) : SWLCurve(AOwner), Owner(AOwner) { Clear(); }

void TMavaFlyJib::Clear() {
  Name.clear();
  Length = Owner ? Owner->MetricLength(5.0) : 5.0;
  FootOffset = {};
  Angle = 5.0;
  Weight = 0.0;
  CentreOfGravity = {};
  SheaveRadius = 0.0;
  HeadHeight = 0.0;
}

void TMavaFlyJib::Assign(const TMavaFlyJib& Source) {
  Name = Source.Name;
  Length = Source.Length;
  FootOffset = Source.FootOffset;
  Angle = Source.Angle;
  Weight = Source.Weight;
  CentreOfGravity = Source.CentreOfGravity;
  SheaveRadius = Source.SheaveRadius;
  HeadHeight = Source.HeadHeight;
  // The curve's Assign leaves its owner alone, so RadiusForLoad on the copy uses the offset of the
  // crane this jib belongs to.
  SWLCurve.Assign(Source.SWLCurve);
}

void TMavaFlyJib::LoadBinary(TMavaFileBuffer& Source) {
  Source.LoadString(Name);
  Source.LoadFloat(Length);
  Source.LoadCoordinate(FootOffset);
  Source.LoadFloat(Angle);
  Source.LoadFloat(Weight);
  Source.LoadCoordinate(CentreOfGravity);
  Source.LoadFloat(SheaveRadius);
  Source.LoadFloat(HeadHeight);
  // Before version 379 no jib curve is stored, and the jib keeps the one it has. The result is
  // dropped because the jib holds its curve by value, even an empty one.
  if (Source.Version >= FlyJibCurveVersion) (void)SWLCurve.LoadBinary(Source);
}

void TMavaFlyJib::SaveBinary(TMavaFileBuffer& Destination) const {
  Destination.AddString(Name);
  Destination.AddFloat(Length);
  Destination.AddCoordinate(FootOffset);
  Destination.AddFloat(Angle);
  Destination.AddFloat(Weight);
  Destination.AddCoordinate(CentreOfGravity);
  Destination.AddFloat(SheaveRadius);
  Destination.AddFloat(HeadHeight);
  if (Destination.Version >= FlyJibCurveVersion) SWLCurve.SaveBinary(Destination);
}

// --- Crane weight arrays -------------------------------------------------------

void ClearCraneWeights(TMavaCraneWeights& Weights) { Weights.clear(); }

int CraneWeightCount(const TMavaCraneWeights& Weights) { return static_cast<int>(Weights.size()); }

double TotalCraneWeight(const TMavaCraneWeights& Weights) {
  double w = 0.0;
  for (const TMavaCraneWeightItem& item : Weights) w += item.Weight;
  return w;
}

// Divides the sum of moments by the sum of weights: 10 at X = 0 and 30 at X = 4 give 120 / 40 = 3.
// A single entry skips the division, so a hook load of zero weight still tells where it hangs.
T3DCoordinate CraneWeightCentre(const TMavaCraneWeights& Weights) {
  if (Weights.empty()) return {};
  if (Weights.size() == 1) return Weights.front().Centre;
  double w = 0.0;
  T3DCoordinate m{};
  for (const TMavaCraneWeightItem& item : Weights) {
    w += item.Weight;
    m.X += item.Weight * item.Centre.X;
    m.Y += item.Weight * item.Centre.Y;
    m.Z += item.Weight * item.Centre.Z;
  }
  if (std::fabs(w) <= 1e-6) return {};
  return {m.X / w, m.Y / w, m.Z / w};
}

// --- TMavaCraneAttachPoint ----------------------------------------------------

void TMavaCraneAttachPoint::Clear() {
  Position = {};
  Crane = nullptr;
}

void TMavaCraneAttachPoint::Assign(const TMavaCraneAttachPoint& Source) {
  Position = Source.Position;
  Crane = Source.Crane;
}

std::uint8_t TMavaCraneAttachPoint::LinkKind() const {
  if (dynamic_cast<const TMavaLoadCrane*>(Crane)) return kCraneKind;
  if (dynamic_cast<const TMavaLoadAFrame*>(Crane)) return kAFrameKind;
  return 0;
}

// Both link fields are read before Owner is looked at, so the source stands at the next record
// even when no crane can be named. The index is resolved at once, so the owner's lists must be
// filled before this call.
void TMavaCraneAttachPoint::LoadBinary(TMavaFileBuffer& Source, IMavaCraneOwner* Owner) {
  Clear();
  Source.LoadCoordinate(Position);
  if (Source.Version < AttachLinkVersion) return;
  std::uint8_t kind = 0;
  std::int32_t index = -1;
  Source.LoadByte(kind);
  Source.LoadInteger(index);
  if (!Owner || index < 0) return;
  if (kind == kCraneKind)
    Crane = Owner->CraneList().Items(index);
  else if (kind == kAFrameKind)
    Crane = Owner->AFrameList().Items(index);
}

void TMavaCraneAttachPoint::SaveBinary(TMavaFileBuffer& Destination, IMavaCraneOwner* Owner) const {
  Destination.AddCoordinate(Position);
  if (Destination.Version < AttachLinkVersion) return;
  std::uint8_t kind = LinkKind();
  std::int32_t index = -1;
  if (Owner && kind == kCraneKind) index = Owner->CraneList().IndexOf(Crane);
  if (Owner && kind == kAFrameKind) index = Owner->AFrameList().IndexOf(Crane);
  // A crane that is in no list cannot be named in the file.
  if (index < 0) kind = 0;
  // Kind and index go out even without a crane, as 0 and -1, because LoadBinary reads both from
  // version 238 on.
  Destination.AddByte(kind);
  Destination.AddInteger(index);
}
