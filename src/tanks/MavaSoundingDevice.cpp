// Measuring with a sounding device: the path is held as points with knuckle
// flags and turned into an interpolating spline whenever a length, a
// crossing or a parameter is needed; a path bent only at knuckles is
// measured along its straight legs.
// Automatic paths come from the tank's compartment meshes.
#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "drawing/MavaOpenGLModelServices.h"
#include "foundation/MavaBaseUnitColors.h"
#include "foundation/MavaPlaneSections.h"
#include "geometry/MavaPolyMesh.h"
#include "geometry/MavaSpline.h"
#include "hydrostatics/MavaImportedTables.h"
#include "model/MavaPreferences.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaTankParts.h"
#include "tanks/MavaTanklist.h"

namespace {

std::unique_ptr<TMavaSpline> SoundingCurve(const TMavaSoundingDevice& Device) {
  auto curve = TMavaSpline::Create();
  curve->SetCapacity(static_cast<std::int32_t>(Device.Points.size()));
  for (std::size_t i = 0; i < Device.Points.size(); ++i)
    curve->AddWithKnuckle(Device.Points[i], i < Device.Knuckles.size() ? static_cast<bool>(Device.Knuckles[i]) : true);
  curve->SetFragments(Device.CurveFragments());
  return curve;
}

void MarkDeviceModelModified(TMavaTank* Tank) {
  if (TTavren* M = Tank ? Tank->Model() : nullptr; M && !M->GetFileChanged()) M->SetFileChanged(true);
}

// Sorted, without parameters closer than 1e-6.
void SortParameters(std::vector<double>& Parameters) {
  std::sort(Parameters.begin(), Parameters.end());
  Parameters.erase(std::unique(Parameters.begin(), Parameters.end(),
                               [](double A, double B) { return std::fabs(A - B) < 1e-6; }),
                   Parameters.end());
}

// The path's length below and above the liquid plane: up to and from its
// last crossing, or all of it on the side of its middle.
void SoundingOnCurve(TMavaSpline& Curve, const T3DPlane& Liquid, double& Below, double& Above) {
  Below = 0.0;
  Above = 0.0;
  TMavaIntersectionData hits;
  if (Curve.IntersectPlane(Liquid, hits) && hits.NumberOfIntersections > 0) {
    const double t = hits.Parameters[hits.NumberOfIntersections - 1];
    Below = Curve.Length(0.0, t);
    Above = Curve.Length(t, 1.0);
  } else if (ClassifyPointToPlane(Curve.Value(0.5), Liquid, 1e-4) == 1) {
    Above = Curve.Length(0.0, 1.0);
  } else {
    Below = Curve.Length(0.0, 1.0);
  }
}

double PlaneValue(const T3DPlane& P, const T3DCoordinate& X) { return P.A * X.X + P.B * X.Y + P.C * X.Z + P.D; }

// The steps of H that cover Span, plus one; none for a span that is no
// finite number (points of a damaged file), rather than an undefined cast.
std::int64_t SoundingStepCount(double Span, double H) {
  const double n = std::trunc(std::fabs(Span) / H);
  return n >= 0.0 && n < 9e15 ? static_cast<std::int64_t>(n) + 1 : -1;
}

// A path whose every inner point is a knuckle is a chain of straight pipes:
// it is measured along its chords. The spline's length sums chords at even
// parameter steps, and the step that spans a knuckle cuts its corner (at a
// right-angled bend about half a step; centimetres on a long pipe).
bool PathIsPolyline(const TMavaSoundingDevice& Device) {
  for (std::size_t i = 1; i + 1 < Device.Points.size(); ++i)
    if (i < Device.Knuckles.size() && !Device.Knuckles[i]) return false;
  return Device.Points.size() >= 2;
}

// The lengths along the path to each of its points.
std::vector<double> PathRun(const std::vector<T3DCoordinate>& Points) {
  std::vector<double> run(Points.size(), 0.0);
  for (std::size_t j = 1; j < Points.size(); ++j) run[j] = run[j - 1] + Distance3D(Points[j - 1], Points[j]);
  return run;
}

// The point at length S along the chain (its ends beyond them).
T3DCoordinate PathPointAt(const std::vector<T3DCoordinate>& Points, const std::vector<double>& Run, double S) {
  std::size_t j = 1;
  while (j + 1 < Points.size() && Run[j] < S) ++j;
  const double l = Run[j] - Run[j - 1];
  const double f = l > 0.0 ? std::clamp((S - Run[j - 1]) / l, 0.0, 1.0) : 1.0;
  const T3DCoordinate& a = Points[j - 1];
  const T3DCoordinate& b = Points[j];
  return {a.X + f * (b.X - a.X), a.Y + f * (b.Y - a.Y), a.Z + f * (b.Z - a.Z)};
}

// The chain's length below and above the liquid plane at its last crossing;
// without one, all of it on the side of the curve's middle (as on a curve).
void SoundingOnChain(const std::vector<T3DCoordinate>& Points, const std::vector<double>& Run, TMavaSpline& Curve,
                     const T3DPlane& L, double& Below, double& Above) {
  for (std::size_t j = Points.size() - 1; j > 0; --j) {
    const double a = PlaneValue(L, Points[j - 1]), b = PlaneValue(L, Points[j]);
    if ((a > 0.0 && b > 0.0) || (a < 0.0 && b < 0.0) || (a == 0.0 && b == 0.0)) continue;
    const double f = a / (a - b);
    Below = Run[j - 1] + f * (Run[j] - Run[j - 1]);
    Above = Run.back() - Below;
    return;
  }
  const bool above = ClassifyPointToPlane(Curve.Value(0.5), L, 1e-4) == 1;
  Below = above ? 0.0 : Run.back();
  Above = above ? Run.back() : 0.0;
}

T3DCoordinate AddScaled(const T3DCoordinate& P, const T3DCoordinate& N, double F) {
  return {P.X + F * N.X, P.Y + F * N.Y, P.Z + F * N.Z};
}

constexpr TColor kSensorColour = 0xFF00FF;       // magenta
constexpr TColor kLabelledSensorColour = 0xFFFF00;  // aqua
constexpr TColor kManualLabelledColour = 0x0000FF;  // red

void SetDeviceColour(IMavaOpenGLViewport& V, TColor C) {
  V.SetColor(GetRValue(C), GetGValue(C), GetBValue(C), 255);
}

// The path is drawn unlit and two pixels wide; both come back as they were.
class TDeviceLineScope {
public:
  explicit TDeviceLineScope(IMavaOpenGLViewport& V) : FV(V), FLighting(V.GetLighting()) {
    FV.SetLighting(false);
    FV.SetLineWidth(2.0f);
  }
  ~TDeviceLineScope() {
    FV.SetLineWidth(1.0f);
    FV.SetLighting(FLighting);
  }
  TDeviceLineScope(const TDeviceLineScope&) = delete;
  TDeviceLineScope& operator=(const TDeviceLineScope&) = delete;

private:
  IMavaOpenGLViewport& FV;
  bool FLighting;
};

}  // namespace

std::string TMavaSoundingDevice::NameWithLabels() const {
  std::string text = Name;
  if (!Owner || Owner->Labels.empty()) return text;
  if (!text.empty()) text += " ";
  for (std::size_t i = 0; i < Owner->Labels.size(); ++i) {
    if (i > 0) text += " / ";
    text += Owner->Labels[i];
  }
  return text;
}

void TMavaSoundingDevice::Draw(IMavaOpenGLViewport& Viewport, bool Editing) {
  // An automatic path comes from the bodies already built; nothing is built here.
  RefreshAutomaticPath(false);
  if (Points.empty()) return;
  TTavren* M = Owner ? Owner->Model() : nullptr;
  const TMavaPreferences* P = M ? M->Preferences.get() : nullptr;
  auto* MV = dynamic_cast<IMavaOpenGLModelViewport*>(&Viewport);
  if ((Kind == 1 || Kind == 2) && Points.size() < 2) {
    TColor colour = Kind == 1 ? kSensorColour : kLabelledSensorColour;
    if (Highlighted && P) colour = P->SelectColor;
    SetDeviceColour(Viewport, colour);
    if (!MV) return;
    MV->DrawSphere(Points.front(), 0.125, 10);
    if (const std::string text = NameWithLabels(); !text.empty()) MV->DrawText(Points.front(), text, 1);
    return;
  }
  auto curve = SoundingCurve(*this);
  TColor colour = kManualLabelledColour;
  if (!Manual)
    colour = P ? P->AutoSoundingDevices : colour;
  else if (Kind != 2)
    colour = P ? P->ManualSoundingDevices : colour;
  if (Highlighted && P) colour = P->SelectColor;
  TDeviceLineScope scope(Viewport);
  if (MV) MV->SetLineStyle(FpSolid);
  TFloatArray parameters;
  std::int32_t count = 0;
  curve->GetParameterArray(parameters, count);
  std::vector<T3DCoordinate> line;
  line.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (std::int32_t i = 0; i < count; ++i) line.push_back(curve->Value(parameters[static_cast<std::size_t>(i)]));
  SetDeviceColour(Viewport, colour);
  Viewport.DrawPrimitive(GpLineStrip, line);
  if (Editing) {
    const int size = std::clamp(P ? P->GetPointSize() : 2, 1, 255);
    const TColor text = MV && GrayValue(MV->BackgroundColor()) < 128 ? 0xFFFFFF : 0;
    for (std::size_t i = 0; i < Points.size(); ++i) {
      const bool knuckle = i < Knuckles.size() ? static_cast<bool>(Knuckles[i]) : true;
      Viewport.DrawPoint(Points[i], static_cast<std::uint8_t>(size),
                         P ? (knuckle ? P->CornerPointColor : P->RegularPointColor) : 0, false);
      if (MV) {
        SetDeviceColour(Viewport, text);
        MV->DrawText(Points[i], std::to_string(i + 1), 0);
      }
    }
    if (MV && !Name.empty()) {
      SetDeviceColour(Viewport, 0);
      MV->DrawText(curve->Value(curve->ParameterAtLengthFraction(0.4, 1e-4)), Name, 1);
    }
  }
  if (Kind == 2 && MV) {
    if (const std::string text = NameWithLabels(); !text.empty()) {
      SetDeviceColour(Viewport, colour);
      MV->DrawText(Points.front(), text, 1);
    }
  }
}

std::int32_t TMavaSoundingDevice::CurveFragments() const {
  return std::clamp(20 * static_cast<std::int32_t>(Points.size()), 2, 1000);
}

double TMavaSoundingDevice::PipeLength() const {
  if (Points.size() < 2) return 0.0;
  if (PathIsPolyline(*this)) return PathRun(Points).back();
  return SoundingCurve(*this)->Length(0.0, 1.0);
}

template <class TTake>
bool TMavaSoundingDevice::EachAutomaticPathKeyPart(TTake&& Take) const {
  if (!Owner) return true;
  for (std::int32_t i = 0; i < Owner->CompartmentCount(); ++i) {
    const TMavaTankCompartment* c = Owner->GetCompartment(i);
    if (!Take(c->BodyStamp()) || !Take(c->Negative ? 1 : 0)) return false;
  }
  double spacing = 0.0;
  if (TTavren* M = Owner->Model(); M && M->Preferences) spacing = M->Preferences->AutoSoundingDeviceBottomSpacing;
  return Take(std::bit_cast<std::uint64_t>(spacing)) && Take(Kind);
}

std::vector<std::uint64_t> TMavaSoundingDevice::AutomaticPathKey() const {
  std::vector<std::uint64_t> key;
  if (!Owner) return key;
  key.reserve(2 * static_cast<std::size_t>(Owner->CompartmentCount()) + 2);
  EachAutomaticPathKeyPart([&key](std::uint64_t Part) {
    key.push_back(Part);
    return true;
  });
  return key;
}

// Whether the path was made from what the device would make it from now,
// read part by part without building the key (soundings ask on every
// floating position).
bool TMavaSoundingDevice::AutomaticPathKeyIsKept() const {
  std::size_t i = 0;
  const bool same = EachAutomaticPathKeyPart(
      [this, &i](std::uint64_t Part) { return i < FPathKey.size() && FPathKey[i++] == Part; });
  return same && i == FPathKey.size();
}

void TMavaSoundingDevice::RefreshAutomaticPath(bool MayBuild) {
  if (Manual || !Owner) return;
  bool unbuilt = false;
  for (std::int32_t i = 0; i < Owner->CompartmentCount(); ++i)
    if (TMavaTankCompartment* c = Owner->GetCompartment(i); !c->Built() && !c->NotClosed) {
      if (MayBuild)
        c->Rebuild();
      else
        unbuilt = true;
    }
  if (!Points.empty() && (unbuilt || AutomaticPathKeyIsKept())) return;
  // Bodies that give no path (none built, or none left) leave the path the
  // device has, as read from its file.
  std::vector<T3DCoordinate> points = Points;
  std::vector<bool> knuckles = Knuckles;
  GeneratePath();
  if (Points.empty()) {
    Points = std::move(points);
    Knuckles = std::move(knuckles);
  }
}

void TMavaSoundingDevice::GeneratePath() {
  if (Manual) return;
  Points.clear();
  Knuckles.clear();
  // A path of a tank whose bodies change is made again (a box made taller
  // would otherwise keep its pipe at the old top).
  FPathKey = AutomaticPathKey();
  if (!Owner) return;
  double top = -1e10;
  bool found = false;
  T3DCoordinate lowest;
  for (TMavaTankCompartment* c : Owner->Compartments()) {
    if (!c->Built() || !c->Mesh || c->Mesh->NumberOfPoints() == 0) continue;
    for (int i = 0; i < c->Mesh->NumberOfPoints(); ++i) {
      const T3DCoordinate& p = c->Mesh->GetPoint(i)->Coordinate;
      top = std::max(top, p.Z);
      if (c->Negative) continue;
      if (!found || p.Z < lowest.Z - 1e-4 ||
          (std::fabs(p.Z - lowest.Z) <= 1e-4 && (std::fabs(p.Y) < std::fabs(lowest.Y) || p.X < lowest.X))) {
        lowest = p;
        found = true;
      }
    }
  }
  if (!found) return;
  double spacing = 0.0;
  if (TTavren* M = Owner->Model(); M && M->Preferences) spacing = M->Preferences->AutoSoundingDeviceBottomSpacing;
  Points.push_back({lowest.X, lowest.Y, std::min(lowest.Z + spacing, top)});
  Knuckles.push_back(true);
  if (Kind == 0) {
    Points.push_back({lowest.X, lowest.Y, top});
    Knuckles.push_back(true);
  }
}

void TMavaSoundingDevice::SetActive(bool Value) {
  if (Active == Value) return;
  Active = Value;
  if (Owner) {
    if (Value) {
      for (std::int32_t i = 0; i < Owner->SoundingDeviceCount(); ++i)
        if (TMavaSoundingDevice* d = Owner->GetSoundingDevice(i); d != this && d->Kind == Kind) d->Active = false;
    } else if (Owner->SoundingDeviceCount() == 1) {
      Owner->GetSoundingDevice(0)->Active = true;
    } else {
      for (std::int32_t i = 0; i < Owner->SoundingDeviceCount(); ++i)
        if (TMavaSoundingDevice* d = Owner->GetSoundingDevice(i); d != this && d->Kind == Kind) d->Active = true;
    }
  }
  MarkDeviceModelModified(Owner);
}

void TMavaSoundingDevice::SetManual(bool Value) {
  if (Manual == Value) return;
  Manual = Value;
  if (!Manual) GeneratePath();
  MarkDeviceModelModified(Owner);
}

void TMavaSoundingDevice::Delete() {
  TMavaTank* tank = Owner;
  const bool wasActive = Active;
  std::unique_ptr<TMavaSoundingDevice> self = tank ? tank->ExtractSoundingDevice(this) : nullptr;
  if (tank) {
    if (wasActive && tank->SoundingDeviceCount() > 0) tank->GetSoundingDevice(0)->Active = true;
    MarkDeviceModelModified(tank);
  }
  // self (when the tank held it) destroys the device here.
}

void TMavaSoundingDevice::ExtremePlanes(const T3DCoordinate& N, T3DPlane& Low, T3DPlane& High,
                                        T3DCoordinate& Lowest) const {
  const T3DPlane through{N.X, N.Y, N.Z, 0.0};
  double low = 0.0, high = 0.0;
  bool any = false;
  Lowest = {};
  if (Owner)
    for (TMavaTankCompartment* c : Owner->Compartments()) {
      if (!c->Mesh) continue;
      if (!c->Built() && c->Mesh->NumberOfPoints() > 0) c->Rebuild();
      for (int i = 0; i < c->Mesh->NumberOfPoints(); ++i) {
        const T3DCoordinate& p = c->Mesh->GetPoint(i)->Coordinate;
        const double d = DistanceToPlane(p, through);
        if (!any || d < low) {
          low = d;
          Lowest = p;
        }
        if (!any || d > high) high = d;
        any = true;
      }
    }
  Low = {N.X, N.Y, N.Z, -low};
  High = {N.X, N.Y, N.Z, -high};
}

void TMavaSoundingDevice::SoundingAtLevel(const T3DPlane& Liquid, double& Below, double& Above) {
  Below = 0.0;
  Above = 0.0;
  RefreshAutomaticPath(true);
  if (Points.size() < 2) {
    if (!Owner) return;
    const T3DCoordinate lo = Owner->GetMin(), hi = Owner->GetMax();
    std::uint8_t code = 0;
    // The corners lowest and highest along the plane's normal.
    const T3DCoordinate low{Liquid.A >= 0 ? lo.X : hi.X, Liquid.B >= 0 ? lo.Y : hi.Y, Liquid.C >= 0 ? lo.Z : hi.Z};
    const T3DCoordinate high{Liquid.A >= 0 ? hi.X : lo.X, Liquid.B >= 0 ? hi.Y : lo.Y, Liquid.C >= 0 ? hi.Z : lo.Z};
    const double extent = DistanceToPlane(high, Liquid) - DistanceToPlane(low, Liquid);
    if (ClassifyBoxToPlane(lo, hi, Liquid, code)) {
      Above = DistanceToPlane(high, Liquid);
      Below = -DistanceToPlane(low, Liquid);
    } else if (code == 1) {
      Above = extent;
    } else if (code == 2) {
      Below = extent;
    }
    return;
  }
  auto curve = SoundingCurve(*this);
  if (PathIsPolyline(*this))
    SoundingOnChain(Points, PathRun(Points), *curve, Liquid, Below, Above);
  else
    SoundingOnCurve(*curve, Liquid, Below, Above);
}

void TMavaSoundingDevice::SoundingsAtLevels(const T3DPlanes& Liquids, std::vector<double>& Below,
                                            std::vector<double>& Above) {
  Below.assign(Liquids.size(), 0.0);
  Above.assign(Liquids.size(), 0.0);
  RefreshAutomaticPath(true);
  if (Points.size() < 2) {
    for (std::size_t i = 0; i < Liquids.size(); ++i) SoundingAtLevel(Liquids[i], Below[i], Above[i]);
    return;
  }
  // One curve for every level. A chain of straight pipes (a straight pipe,
  // or bends at knuckles only) is measured along its chords: where a level
  // crosses one, the lengths are the chords' parts. (Smooth paths keep the
  // curve's length.)
  auto curve = SoundingCurve(*this);
  const bool polyline = PathIsPolyline(*this);
  const std::vector<double> run = PathRun(Points);
  for (std::size_t i = 0; i < Liquids.size(); ++i) {
    const T3DPlane& L = Liquids[i];
    if (polyline)
      SoundingOnChain(Points, run, *curve, L, Below[i], Above[i]);
    else
      SoundingOnCurve(*curve, L, Below[i], Above[i]);
  }
}

std::vector<T3DCoordinate> TMavaSoundingDevice::SoundingPoints(const T3DCoordinate& N, double H, bool UseTankTables,
                                                               bool IncludeEnd) {
  RefreshAutomaticPath(true);
  T3DPlane lowPlane, highPlane;
  T3DCoordinate lowest;
  ExtremePlanes(N, lowPlane, highPlane, lowest);
  // At least 1 mm; a step that is no number (a damaged file) is taken as
  // 1 mm too, and an endless one as a finite one: either would otherwise
  // never leave the walk along the pipe.
  H = std::isnan(H) ? 0.001 : std::clamp(H, 0.001, 1e12);
  std::vector<T3DCoordinate> result;
  result.reserve(25);
  if (Kind == 0 && Points.size() == 2 && !UseTankTables) {
    // A straight pipe: its parameter is the fraction of its length.
    const T3DCoordinate& a = Points[0];
    const T3DCoordinate& b = Points[1];
    const double L = Distance3D(a, b);
    std::vector<double> params;
    if (L > 0.0)
      for (std::int64_t i = 0;; ++i) {
        const double t = static_cast<double>(i) * H / L;
        if (t >= 1.0) break;
        params.push_back(t);
      }
    if (IncludeEnd) params.push_back(1.0);
    SortParameters(params);
    for (double t : params) result.push_back({a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y), a.Z + t * (b.Z - a.Z)});
    return result;
  }
  if (Kind == 0 && PathIsPolyline(*this) && !UseTankTables) {
    // Bent at knuckles: every step along the chords.
    const std::vector<double> run = PathRun(Points);
    const double L = run.back();
    std::vector<double> lengths;
    if (L > 0.0)
      for (std::int64_t i = 0;; ++i) {
        const double s = static_cast<double>(i) * H;
        if (s / L >= 1.0) break;
        lengths.push_back(s / L);
      }
    if (IncludeEnd) lengths.push_back(1.0);
    SortParameters(lengths);
    for (double f : lengths) result.push_back(f >= 1.0 ? Points.back() : PathPointAt(Points, run, f * L));
    return result;
  }
  if (Kind == 0 && Points.size() >= 2 && !UseTankTables) {
    auto curve = SoundingCurve(*this);
    const double L = curve->Length(0.0, 1.0);
    std::vector<double> params;
    if (L > 0.0)
      for (std::int64_t i = 0;; ++i) {
        const double s = static_cast<double>(i) * H;
        if (s >= L) break;
        const double t = curve->ParameterAtLengthFraction(s / L, 1e-4);
        if (t >= 1.0) break;
        params.push_back(t);
      }
    if (IncludeEnd) params.push_back(1.0);
    SortParameters(params);
    for (double t : params) result.push_back(curve->Value(t));
    return result;
  }
  if (UseTankTables && Owner && Owner->HasTankTables() && Owner->TankTables) {
    const double d = Owner->TankTables->MaxLevel();
    const auto steps = SoundingStepCount(d, H);
    for (std::int64_t i = 0; i <= steps; ++i)
      if (d - static_cast<double>(i) * H > 0.00049) result.push_back(AddScaled({}, N, static_cast<double>(i) * H));
    if (IncludeEnd) {
      const T3DCoordinate end = AddScaled({}, N, d);
      if (result.empty() || end.Z > result.back().Z + 0.00049) result.push_back(end);
    }
    return result;
  }
  // A pipe needs two points: with one it has no length to sound along, and
  // a table of levels stepped from that point would print heights along the
  // liquid's normal as soundings.
  if (Points.empty() || (Kind == 0 && Points.size() < 2)) return result;
  if (Kind == 2 && Points.size() == 1) {
    const T3DCoordinate S = Points.front();
    const double above = DistanceToPlane(S, lowPlane);
    const auto steps = SoundingStepCount(above, H);
    for (std::int64_t i = 0; i <= steps; ++i) {
      const T3DCoordinate p = i == 0 ? AddScaled(S, N, 0.00049) : AddScaled(S, N, -static_cast<double>(i) * H);
      if (DistanceToPlane(p, lowPlane) >= 0.0) result.push_back(p);
    }
    if (IncludeEnd) {
      const T3DCoordinate end = AddScaled(S, N, -above);
      if (result.empty() || end.Z < result.back().Z - 0.00049) result.push_back(end);
    }
    return result;
  }
  if (Kind == 2) {
    auto curve = SoundingCurve(*this);
    const double L = curve->Length(0.0, 1.0);
    std::vector<double> params;
    if (L > 0.0)
      for (std::int64_t k = 0;; ++k) {
        const double f = (L - static_cast<double>(k) * H) / L;
        if (f <= 0.0) break;
        params.push_back(curve->ParameterAtLengthFraction(f, 1e-4));
      }
    SortParameters(params);
    std::reverse(params.begin(), params.end());
    for (double t : params) result.push_back(curve->Value(t));
    if (IncludeEnd && !result.empty()) {
      const T3DCoordinate S = result.front();
      const T3DCoordinate end = AddScaled(S, N, -DistanceToPlane(S, lowPlane));
      if (end.Z < result.back().Z - 0.00049) result.push_back(end);
    }
    return result;
  }
  const T3DCoordinate S = Points.front();
  const double below = DistanceToPlane(S, highPlane);  // negative under the top
  const auto steps = SoundingStepCount(below, H);
  for (std::int64_t i = 0; i <= steps; ++i) {
    const T3DCoordinate p = i == 0 ? AddScaled(S, N, -0.00049) : AddScaled(S, N, static_cast<double>(i) * H);
    if (DistanceToPlane(p, highPlane) <= 0.0) result.push_back(p);
  }
  if (IncludeEnd) {
    const T3DCoordinate end = AddScaled(S, N, -below);
    if (result.empty() || end.Z > result.back().Z + 0.00049) result.push_back(end);
  }
  return result;
}
