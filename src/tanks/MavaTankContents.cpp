// What a tank holds: its full volume and centre, its permeability, the
// contents below a liquid plane, the plane that holds a given volume, the
// free-surface moment of the liquid and the plane sections of the bodies.
//
// Everything is summed over the compartments' closed meshes, negative
// compartments subtracting; a tank with imported tank tables answers the
// full volume, the centre, the largest free-surface moment and the level
// search from those tables. A compartment whose last build gave no closed
// body contributes nothing.
//
// Speed: the level search and sounding tables evaluate many parallel planes
// of one normal, so they go through the meshes' soundings: a table of many
// rows sums the faces' polynomial pieces once for its normal, after which a
// row costs a binary search and one polynomial; a few rows of a new normal
// use the sorted plane table (a binary search and the faces a plane cuts).
// Neither is a pass over every face per plane. The largest free-surface moment scans the tank's height with up to
// some ninety sections; it is kept per tank until a compartment's body is
// dropped or rebuilt (the bodies' stamps are the key).
#include <algorithm>
#include <cmath>

#include "foundation/MavaInterpolation.h"
#include "geometry/MavaPolyMesh.h"
#include "geometry/MavaPolyline.h"
#include "hydrostatics/MavaImportedTables.h"
#include "model/MavaIntersection.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenRoutines.h"
#include "model/TavrenStandIns.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaTanklist.h"

namespace {

double SignOf(const TMavaTankCompartment& C) { return C.Negative ? -1.0 : 1.0; }

double PlaneValue(const T3DPlane& P, const T3DCoordinate& X) { return P.A * X.X + P.B * X.Y + P.C * X.Z + P.D; }

// A compartment is rebuilt before use unless it is built or its last build
// failed; a failed one is skipped.
bool UsableBody(TMavaTankCompartment& C) {
  if (!C.Built() && !C.NotClosed) C.Rebuild();
  return !C.NotClosed;
}

void Accumulate(TMavaTankVolumeData& Data, T3DCoordinate& Moment, double Volume, const T3DCoordinate& Centre) {
  Data.Volume += Volume;
  Moment.X += Volume * Centre.X;
  Moment.Y += Volume * Centre.Y;
  Moment.Z += Volume * Centre.Z;
}

// The centre is divided by the volume unless the volume is exactly 0; then
// the undivided sums stay (the origin when nothing was below).
void FinishCentre(TMavaTankVolumeData& Data, const T3DCoordinate& Moment) {
  if (Data.Volume != 0.0)
    Data.Centre = {Moment.X / Data.Volume, Moment.Y / Data.Volume, Moment.Z / Data.Volume};
  else
    Data.Centre = Moment;
}

T3DPlane PlaneAtLevel(const T3DCoordinate& Lowest, const T3DCoordinate& N, double Level) {
  const T3DCoordinate p{Lowest.X + Level * N.X, Lowest.Y + Level * N.Y, Lowest.Z + Level * N.Z};
  return {N.X, N.Y, N.Z, -(N.X * p.X + N.Y * p.Y + N.Z * p.Z)};
}

// Area, centroid (x, y) and second moments about the centroid (Ixx = integral
// of x^2, Iyy = integral of y^2) of a list of closed outlines in plan.
struct TSurfaceMoments {
  double Area = 0.0, CX = 0.0, CY = 0.0, IXX = 0.0, IYY = 0.0;
};

TSurfaceMoments MomentsOf(std::vector<std::unique_ptr<TMavaPolyLine>>& Outlines, const IMavaFloatingSystem* Position) {
  TMava2DCoordinateGrid grid;
  grid.reserve(Outlines.size());
  for (const auto& line : Outlines) {
    TMava2DCoordinateArray& o = grid.emplace_back();
    const int n = line->GetNumberOfPoints();
    o.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      T3DCoordinate p = line->GetPoint(i);
      if (Position) p = Position->ShipToFloating(p);
      o.push_back({p.X, p.Y});
    }
  }
  Outlines.clear();
  double centroid[2] = {0.0, 0.0}, moments[2] = {0.0, 0.0};
  TSurfaceMoments r;
  r.Area = TavrenUnit::PolygonAreaProperties(grid, centroid, moments);
  r.CY = centroid[0];
  r.CX = centroid[1];
  r.IXX = moments[0];
  r.IYY = moments[1];
  return r;
}

// What FreeSurfaceAt multiplies the transverse moment by: the permeability
// (when the tank list applies it to free surfaces), the density, and in an
// imperial project the tonne-per-cubic-metre to long-ton-per-cubic-foot factor.
double SurfaceFactor(TMavaTank& Tank, std::uint8_t Mode) {
  double f = 1.0;
  TTavren* M = Tank.Model();
  if (M && M->TankList && M->TankList->PermeabilityInFSM) {
    if (Mode == MavaTanks::PermeabilityOwn)
      f = Tank.GetPermeability();
    else if (Mode == MavaTanks::PermeabilityUniform)
      f = Tank.UniformPermeability;
  }
  f *= Tank.GetDensity();
  if (M && M->ProjectSettings && M->ProjectSettings->UnitSystem == 1) {
    constexpr double FeetPerMetre = 3.280829131138021;
    f *= TMavaProjectUnits::ConvertWeight(1.0, 0, 1) / (FeetPerMetre * FeetPerMetre * FeetPerMetre);
  }
  return f;
}

}  // namespace

bool TMavaTank::HasTankTables() const { return TankTables && TankTables->TableCount() > 0; }

double TMavaTank::CompartmentFactor(TMavaTankCompartment& Compartment, std::uint8_t Mode) const {
  if (Mode == MavaTanks::PermeabilityOwn) return Compartment.GetPermeability();
  if (Mode == MavaTanks::PermeabilityUniform) return UniformPermeability;
  return 1.0;
}

double TMavaTank::GetVolume() {
  if (HasTankTables()) return TankTables->FullVolume();
  double v = 0.0;
  for (std::int32_t i = 0; i < CompartmentCount(); ++i) {
    TMavaTankCompartment& c = *GetCompartment(i);
    v += SignOf(c) * c.GetVolume();
  }
  return v;
}

T3DCoordinate TMavaTank::GetCenterOfGravity() {
  if (HasTankTables()) {
    T3DCoordinate c;
    TankTables->Centroid(c);
    return c;
  }
  TMavaTankVolumeData d;
  T3DCoordinate m;
  for (std::int32_t i = 0; i < CompartmentCount(); ++i) {
    TMavaTankCompartment& c = *GetCompartment(i);
    Accumulate(d, m, SignOf(c) * c.GetVolume(), c.GetCenterOfGravity());
  }
  FinishCentre(d, m);
  return d.Centre;
}

double TMavaTank::GetPermeability() {
  const std::int32_t n = CompartmentCount();
  if (n == 0) return 1.0;
  const double first = GetCompartment(0)->GetPermeability();
  bool same = true;
  for (std::int32_t i = 1; i < n && same; ++i) same = std::fabs(GetCompartment(i)->GetPermeability() - first) <= 1e-6;
  if (same) return first;
  double pv = 0.0, v = 0.0;
  for (std::int32_t i = 0; i < n; ++i) {
    TMavaTankCompartment& c = *GetCompartment(i);
    const double p = c.GetPermeability();
    if (std::fabs(p) <= 1e-6) continue;
    c.GetVolume();  // builds the body, so that its gross volume is known
    pv += p * c.Volume;
    v += c.Volume;
  }
  const double mean = v != 0.0 ? std::fabs(pv / v) : std::fabs(pv / n);
  return std::clamp(mean, 0.0, 1.0);
}

void TMavaTank::VolumeAndCentreAtPlane(const T3DPlane& Plane, double& Volume, T3DCoordinate& Centre) {
  TMavaTankVolumeData d;
  VolumeAndCentreAtPlane(d, Plane, MavaTanks::PermeabilityOwn);
  Volume = d.Volume;
  Centre = d.Centre;
}

void TMavaTank::VolumeAndCentreAtPlane(TMavaTankVolumeData& Data, const T3DPlane& Plane, std::uint8_t Mode) {
  Data = {};
  T3DCoordinate m;
  for (std::int32_t i = 0; i < CompartmentCount(); ++i) {
    TMavaTankCompartment& c = *GetCompartment(i);
    if (!UsableBody(c)) continue;
    const TMavaMeshVolumeData d = c.Mesh->VolumeBelowPlane(Plane, nullptr);
    Accumulate(Data, m, SignOf(c) * CompartmentFactor(c, Mode) * d.Volume, d.VolumeCentre);
  }
  FinishCentre(Data, m);
}

void TMavaTank::HydrostaticsAtPlane(TMavaTankVolumeData& Data, const T3DPlanes& Planes, std::uint8_t Mode,
                                    const IMavaWaveSettings* Wave) {
  Data = {};
  T3DCoordinate m;
  for (std::int32_t i = 0; i < CompartmentCount(); ++i) {
    TMavaTankCompartment& c = *GetCompartment(i);
    if (!UsableBody(c)) continue;
    const TMavaMeshVolumeData d = c.Mesh->VolumeBelowPlanes(Planes, Wave);
    Accumulate(Data, m, SignOf(c) * CompartmentFactor(c, Mode) * d.Volume, d.VolumeCentre);
  }
  FinishCentre(Data, m);
}

std::vector<TMavaTankVolumeData> TMavaTank::VolumesAtParallelPlanes(const T3DPlanes& Planes, std::uint8_t Mode) {
  std::vector<TMavaTankVolumeData> result(Planes.size());
  std::vector<T3DCoordinate> moments(Planes.size());
  for (std::int32_t i = 0; i < CompartmentCount(); ++i) {
    TMavaTankCompartment& c = *GetCompartment(i);
    if (!UsableBody(c)) continue;
    const double f = SignOf(c) * CompartmentFactor(c, Mode);
    const std::vector<TMavaMeshVolumeData> rows = c.Mesh->SoundingsBelowParallelPlanes(Planes);
    for (std::size_t k = 0; k < rows.size(); ++k) Accumulate(result[k], moments[k], f * rows[k].Volume, rows[k].VolumeCentre);
  }
  for (std::size_t k = 0; k < result.size(); ++k) FinishCentre(result[k], moments[k]);
  return result;
}

void TMavaTank::ExtremesAtPlane(const T3DPlane& Plane, TMavaTankExtremes& Extremes) {
  Extremes = {};
  bool first = true;
  double low = 0.0, high = 0.0;
  for (std::int32_t i = 0; i < CompartmentCount(); ++i) {
    TMavaTankCompartment& c = *GetCompartment(i);
    if (!UsableBody(c)) continue;
    for (const TMavaPolyMeshPoint* p : c.Mesh->Points) {
      const double h = PlaneValue(Plane, p->Coordinate);
      if (first) {
        first = false;
        low = high = h;
        Extremes.Lowest = Extremes.Highest = p->Coordinate;
      } else if (h < low) {
        low = h;
        Extremes.Lowest = p->Coordinate;
      } else if (h > high) {
        high = h;
        Extremes.Highest = p->Coordinate;
      }
    }
  }
  Extremes.Depth = high - low;
  const T3DCoordinate& l = Extremes.Lowest;
  Extremes.Plane = {Plane.A, Plane.B, Plane.C, -(Plane.A * l.X + Plane.B * l.Y + Plane.C * l.Z)};
}

bool TMavaTank::FindLevelForVolume(double Volume, std::uint8_t Mode, const T3DCoordinate& Normal, T3DPlane& Plane,
                                   TMavaTankVolumeData& Data) {
  const T3DCoordinate& n = Normal;
  Plane = {n.X, n.Y, n.Z, 0.0};
  if (HasTankTables()) {
    // The tables' row for the volume gives the centre and the level; the
    // plane returned is the liquid plane at that level (the tables are
    // upright, so the level is a height).
    Data = {};
    TMavaTableRow row;
    const int levelColumn = TankTables->IndexOfColumnType(PtLevel);
    if (!TankTables->InterpolateByType(PtVolume, 0.0, Volume, row)) return false;
    double fsm = 0.0;
    if (!TankTables->LookupRow(Volume, Data.Centre, fsm)) {
      Data = {};
      return false;
    }
    Data.Volume = Volume;
    if (levelColumn >= 0 && static_cast<std::size_t>(levelColumn) < row.size())
      Plane = {n.X, n.Y, n.Z, -n.Z * row[static_cast<std::size_t>(levelColumn)]};
    return true;
  }

  TMavaTankExtremes ex;
  ExtremesAtPlane(Plane, ex);
  const T3DCoordinate lowest = ex.Lowest;
  const double depth = ex.Depth;

  // The full volume brackets the search from above: the net volume in mode
  // 0, the gross volume times the uniform permeability in mode 1, and the
  // gross volume when no permeability applies (taking the uniform one there
  // too would report 95 to 100 % fillings as overfull).
  double full = 0.0;
  if (Mode == MavaTanks::PermeabilityOwn) {
    full = GetVolume();
  } else {
    for (std::int32_t i = 0; i < CompartmentCount(); ++i) {
      TMavaTankCompartment& c = *GetCompartment(i);
      c.GetVolume();
      full += SignOf(c) * c.Volume * CompartmentFactor(c, Mode);
    }
  }
  if (Volume > full) {
    const T3DCoordinate& h = ex.Highest;
    Plane = {n.X, n.Y, n.Z, -(n.X * h.X + n.Y * h.Y + n.Z * h.Z)};
    Data = {};
    Data.Volume = full;
    Data.Centre = GetCenterOfGravity();
    return true;
  }

  // The first few volumes by single passes over the faces; a search that
  // needs more sorts the faces along the normal once and takes the rest from
  // that table (a new normal costs some eight passes to sort, a table plane
  // a small part of one).
  // A normal whose table this tank made last goes to the table at once.
  int evaluations = 0;
  const bool sorted = FHasTableNormal && FTableNormal.X == n.X && FTableNormal.Y == n.Y && FTableNormal.Z == n.Z;
  const auto evaluate = [&](double Level) {
    Plane = PlaneAtLevel(lowest, n, Level);
    if (!sorted && ++evaluations <= 4) {
      VolumeAndCentreAtPlane(Data, Plane, Mode);
    } else {
      Data = VolumesAtParallelPlanes({Plane}, Mode).front();
      FHasTableNormal = true;
      FTableNormal = n;
    }
    return Data.Volume;
  };
  const auto error = [&](double v, bool Scaled) {
    const double e = Volume < 0.1 ? std::fabs(Volume - v) : std::fabs((Volume - v) / Volume);
    return Scaled ? 10.0 * e : e;
  };

  double xl = 0.0, vl = 0.0, xu = depth, vu = full;
  double e = 1.0, slope = 0.0;
  for (int k = 1;; ++k) {
    const double divisor = (k > 2 && k % 10 == 0) ? slope : 0.0;
    const double x = BracketedInterpolate(Volume, vl, xl, vu, xu, divisor);
    const double v = evaluate(x);
    e = error(v, true);
    if (v != vl)
      slope = (x - xl) / (v - vl);
    else
      slope = x > xl ? 1e6 : (x < xl ? -1e6 : 0.0);
    if (e > 1e-4) {
      if (v < Volume) {
        xl = x;
        vl = v;
      } else {
        xu = x;
        vu = v;
      }
    }
    if (!(e > 1e-4 && k <= 50)) break;
  }
  if (e > 1e-4 && e < 0.001) e = 0.0;  // close enough: accepted
  if (e > 1e-4) {
    xl = 0.0;
    xu = depth;
    do {
      const double x = 0.5 * (xl + xu);
      const double v = evaluate(x);
      e = error(v, false);
      if (e > 1e-4) {
        if (v < Volume)
          xl = x;
        else
          xu = x;
      }
    } while (e > 1e-4 && std::fabs(xu - xl) >= 1e-5);
  }
  if (e <= 1e-4) {
    Data.Volume = Volume;
    return true;
  }
  Data = {};
  return false;
}

double TMavaTank::RawFreeSurface(const T3DPlane& Plane, const IMavaFloatingSystem* Position, double& Area) {
  std::vector<std::unique_ptr<TMavaPolyLine>> positive, negative;
  for (std::int32_t i = 0; i < CompartmentCount(); ++i) {
    TMavaTankCompartment& c = *GetCompartment(i);
    // A body is built on first use here too: a free surface asked of a tank
    // whose bodies were dropped would otherwise read as none.
    if (!UsableBody(c)) continue;
    // A liquid plane through the top of the compartment leaves no surface in it.
    if (std::fabs(PlaneValue(Plane, c.Max)) < 1e-6) continue;
    c.Mesh->Intersect(Plane, c.Negative ? negative : positive);
  }
  TSurfaceMoments p = MomentsOf(positive, Position);
  if (!negative.empty()) {
    const TSurfaceMoments q = MomentsOf(negative, Position);
    if (q.Area > 0.0) {
      const double a = p.Area - q.Area;
      if (a > 1e-6) {
        // Both lists' moments about the origin, subtracted, then about the
        // combined centroid.
        const double ixx = (p.IXX + p.Area * p.CX * p.CX) - (q.IXX + q.Area * q.CX * q.CX);
        const double iyy = (p.IYY + p.Area * p.CY * p.CY) - (q.IYY + q.Area * q.CY * q.CY);
        const double cx = (p.Area * p.CX - q.Area * q.CX) / a;
        const double cy = (p.Area * p.CY - q.Area * q.CY) / a;
        p.IXX = ixx - a * cx * cx;
        p.IYY = iyy - a * cy * cy;
        p.Area = a;
        p.CX = cx;
        p.CY = cy;
      } else {
        p = {};
      }
    }
  }
  Area = p.Area;
  return std::max(p.IYY, 0.0);
}

double TMavaTank::FreeSurfaceAt(const T3DPlane& Plane, const IMavaFloatingSystem* Position, double& Area,
                                std::uint8_t Mode) {
  // Negative moments and results count as no free surface.
  return std::max(RawFreeSurface(Plane, Position, Area) * SurfaceFactor(*this, Mode), 0.0);
}

double TMavaTank::LiquidSurfaceAtPlane(const T3DPlane& Plane, std::uint8_t Mode) {
  double area = 0.0;
  return FreeSurfaceAt(Plane, nullptr, area, Mode);
}

std::vector<std::uint64_t> TMavaTank::ContentsKey() {
  std::vector<std::uint64_t> key;
  key.reserve(2 * static_cast<std::size_t>(CompartmentCount()));
  for (std::int32_t i = 0; i < CompartmentCount(); ++i) {
    TMavaTankCompartment& c = *GetCompartment(i);
    if (!c.Built() && !c.NotClosed) c.Rebuild();
    key.push_back(c.BodyStamp());
    key.push_back(c.Negative ? 1 : 0);
  }
  return key;
}

double TMavaTank::MaxFreeSurfaceMoment() {
  if (HasTankTables()) return TankTables->MaxFreeSurfaceMoment();
  // The scan depends only on the bodies; the factors of FreeSurfaceAt (all
  // non-negative) are applied to the cached largest moment afterwards.
  std::vector<std::uint64_t> key = ContentsKey();
  if (key.empty()) return 0.0;
  if (key != FMaxMomentKey) {
    TFloatArray levels;
    for (std::int32_t i = 0; i < CompartmentCount(); ++i) GetCompartment(i)->AddCharacteristicLevels(levels);
    std::sort(levels.begin(), levels.end());
    TFloatArray characteristic;
    for (const double z : levels)
      if (characteristic.empty() || z - characteristic.back() > 1e-5) characteristic.push_back(z);
    TFloatArray heights;
    for (const double z : characteristic) {
      heights.push_back(z - 0.005);
      heights.push_back(z + 0.005);
    }
    const double z0 = GetMin().Z + 0.005, z1 = GetMax().Z - 0.005;
    for (int i = 0; i <= 75; ++i) {
      const double z = z0 + (z1 - z0) * i / 75.0;
      const bool near = std::any_of(characteristic.begin(), characteristic.end(),
                                    [z](double c) { return std::fabs(z - c) < 0.00125; });
      if (!near) heights.push_back(z);
    }
    std::sort(heights.begin(), heights.end());
    double best = 0.0, area = 0.0;
    for (const double z : heights) best = std::max(best, RawFreeSurface({0.0, 0.0, 1.0, -z}, nullptr, area));
    FMaxMoment = best;
    FMaxMomentKey = std::move(key);
  }
  return std::max(FMaxMoment * SurfaceFactor(*this, MavaTanks::PermeabilityOwn), 0.0);
}

double TMavaTank::SectionPermeability() const { return const_cast<TMavaTank*>(this)->GetPermeability(); }

bool TMavaTank::IntersectPlane(const T3DPlane& Plane, std::vector<TMavaSectionPolygon>& Ordinary,
                               std::vector<TMavaSectionPolygon>& Subtracted) {
  std::vector<std::unique_ptr<TMavaPolyLine>> positive, negative;
  if (!IntersectPlane(Plane, positive, &negative)) return false;
  auto take = [](const std::vector<std::unique_ptr<TMavaPolyLine>>& From, std::vector<TMavaSectionPolygon>& To) {
    for (const auto& line : From) {
      TMavaSectionPolygon poly;
      const std::int32_t n = line->GetNumberOfPoints();
      poly.reserve(static_cast<std::size_t>(std::max(n, 0)));
      for (std::int32_t i = 0; i < n; ++i) poly.push_back(line->GetPoint(i));
      To.push_back(std::move(poly));
    }
  };
  take(positive, Ordinary);
  take(negative, Subtracted);
  return true;
}

bool TMavaTank::IntersectPlane(const T3DPlane& Plane, std::vector<std::unique_ptr<TMavaPolyLine>>& Positive,
                               std::vector<std::unique_ptr<TMavaPolyLine>>* Negative) {
  for (std::int32_t i = 0; i < CompartmentCount(); ++i) {
    TMavaTankCompartment& c = *GetCompartment(i);
    if (!c.Built()) c.Rebuild();
    if (c.NotClosed) continue;
    if (c.Negative) {
      if (Negative) c.Mesh->Intersect(Plane, *Negative);
    } else {
      c.Mesh->Intersect(Plane, Positive);
    }
  }
  return !Positive.empty() || (Negative && !Negative->empty());
}
