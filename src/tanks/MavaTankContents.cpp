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
// Speed: the level search starts from the upright plane of the volume
// turned about its free surface's centre (exact in a wall-sided tank), so
// that most searches take one to three single passes over the faces. Longer
// searches and sounding tables evaluate many parallel planes of one normal,
// so they go through the meshes' soundings: a table of many rows sums the
// faces' polynomial pieces once for its normal, after which a row costs a
// binary search and one polynomial; a few rows of a new normal use the
// sorted plane table (a binary search and the faces a plane cuts). Neither
// is a pass over every face per plane. The largest free-surface moment scans the tank's height with up to
// some ninety sections; it is kept per tank until a compartment's body is
// dropped or rebuilt (the bodies' stamps are the key).
#include <algorithm>
#include <cmath>
#include <cstring>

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

// The moments of a section whose outlines are summed edge by edge, with the
// terms of TavrenUnit::PolygonAreaProperties: outlines of one orientation
// (the cut of closed outward meshes) give its values.
struct TOutlineSums {
  double S = 0.0, Sx = 0.0, Sy = 0.0, Jx = 0.0, Jy = 0.0;
  void Add(double x0, double y0, double x1, double y1) {
    const double c = y0 * x1 - y1 * x0;
    S += c;
    Sy += (y0 + y1) * c;
    Sx += (x0 + x1) * c;
    Jx += (y1 - y0) * (x0 * x0 + x1 * x1) * (x0 + x1);
    Jy += (y1 - y0) * ((3 * x0 + x1) * y0 * y0 + 2 * y0 * y1 * (x0 + x1) + (3 * x1 + x0) * y1 * y1);
  }
  void Add(const TOutlineSums& O) {
    S += O.S;
    Sx += O.Sx;
    Sy += O.Sy;
    Jx += O.Jx;
    Jy += O.Jy;
  }
  TSurfaceMoments Moments() const {
    TSurfaceMoments r;
    if (S == 0.0) return r;
    r.Area = std::fabs(S / 2.0);
    r.CY = Sy / (3.0 * S);
    r.CX = Sx / (3.0 * S);
    r.IXX = std::fabs(std::fabs(Jx / 12.0) - r.CX * r.CX * r.Area);
    r.IYY = std::fabs(std::fabs(Jy / 12.0) - r.CY * r.CY * r.Area);
    return r;
  }
};

// The outline sums of a moving segment as polynomials of the level u about
// a centre: S of degree 2, Sx and Sy of degree 3, Jx and Jy of degree 4.
struct TLevelTerms {
  double S[3] = {}, Sx[4] = {}, Sy[4] = {}, Jx[5] = {}, Jy[5] = {};
  void Add(const TLevelTerms& T, double Sign) {
    for (int i = 0; i < 3; ++i) S[i] += Sign * T.S[i];
    for (int i = 0; i < 4; ++i) {
      Sx[i] += Sign * T.Sx[i];
      Sy[i] += Sign * T.Sy[i];
    }
    for (int i = 0; i < 5; ++i) {
      Jx[i] += Sign * T.Jx[i];
      Jy[i] += Sign * T.Jy[i];
    }
  }
  void AddTo(TOutlineSums& Sums, double U) const {
    Sums.S += (S[2] * U + S[1]) * U + S[0];
    Sums.Sx += ((Sx[3] * U + Sx[2]) * U + Sx[1]) * U + Sx[0];
    Sums.Sy += ((Sy[3] * U + Sy[2]) * U + Sy[1]) * U + Sy[0];
    Sums.Jx += (((Jx[4] * U + Jx[3]) * U + Jx[2]) * U + Jx[1]) * U + Jx[0];
    Sums.Jy += (((Jy[4] * U + Jy[3]) * U + Jy[2]) * U + Jy[1]) * U + Jy[0];
  }
};

// Polynomials of u up to degree 4, for the products of moving coordinates.
struct TLevelPolynomial {
  double C[5] = {};
  static TLevelPolynomial Linear(double A, double B) {
    TLevelPolynomial p;
    p.C[0] = A;
    p.C[1] = B;
    return p;
  }
  TLevelPolynomial operator+(const TLevelPolynomial& Q) const {
    TLevelPolynomial r;
    for (int i = 0; i < 5; ++i) r.C[i] = C[i] + Q.C[i];
    return r;
  }
  TLevelPolynomial operator-(const TLevelPolynomial& Q) const {
    TLevelPolynomial r;
    for (int i = 0; i < 5; ++i) r.C[i] = C[i] - Q.C[i];
    return r;
  }
  TLevelPolynomial operator*(double F) const {
    TLevelPolynomial r;
    for (int i = 0; i < 5; ++i) r.C[i] = C[i] * F;
    return r;
  }
  // Degrees add up to 4 at most here.
  TLevelPolynomial operator*(const TLevelPolynomial& Q) const {
    TLevelPolynomial r;
    for (int i = 0; i < 5; ++i)
      for (int j = 0; i + j < 5; ++j) r.C[i + j] += C[i] * Q.C[j];
    return r;
  }
};

// The terms TOutlineSums::Add gives the segment from (X0, Y0) to (X1, Y1),
// whose ends move by (DX, DY) per unit of level.
TLevelTerms SegmentTerms(double X0, double Y0, double DX0, double DY0, double X1, double Y1, double DX1, double DY1) {
  using P = TLevelPolynomial;
  const P x0 = P::Linear(X0, DX0), y0 = P::Linear(Y0, DY0), x1 = P::Linear(X1, DX1), y1 = P::Linear(Y1, DY1);
  const P c = y0 * x1 - y1 * x0;
  const P sy = (y0 + y1) * c, sx = (x0 + x1) * c;
  const P jx = (y1 - y0) * (x0 * x0 + x1 * x1) * (x0 + x1);
  const P jy = (y1 - y0) * ((x0 * 3.0 + x1) * y0 * y0 + y0 * y1 * (x0 + x1) * 2.0 + (x1 * 3.0 + x0) * y1 * y1);
  TLevelTerms t;
  for (int i = 0; i < 3; ++i) t.S[i] = c.C[i];
  for (int i = 0; i < 4; ++i) {
    t.Sx[i] = sx.C[i];
    t.Sy[i] = sy.C[i];
  }
  for (int i = 0; i < 5; ++i) {
    t.Jx[i] = jx.C[i];
    t.Jy[i] = jy.C[i];
  }
  return t;
}

// The section P less the section Q (negative compartments), about the
// combined centroid; nothing when Q leaves no area.
TSurfaceMoments SectionLess(TSurfaceMoments P, const TSurfaceMoments& Q) {
  if (!(Q.Area > 0.0)) return P;
  const double a = P.Area - Q.Area;
  if (!(a > 1e-6)) return {};
  // Both lists' moments about the origin, subtracted, then about the
  // combined centroid.
  const double ixx = (P.IXX + P.Area * P.CX * P.CX) - (Q.IXX + Q.Area * Q.CX * Q.CX);
  const double iyy = (P.IYY + P.Area * P.CY * P.CY) - (Q.IYY + Q.Area * Q.CY * Q.CY);
  const double cx = (P.Area * P.CX - Q.Area * Q.CX) / a;
  const double cy = (P.Area * P.CY - Q.Area * Q.CY) / a;
  P.IXX = ixx - a * cx * cx;
  P.IYY = iyy - a * cy * cy;
  P.Area = a;
  P.CX = cx;
  P.CY = cy;
  return P;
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

// The level search's first volumes go through single passes; after these
// many quick steps it falls back to the full search.
constexpr int kQuickEvaluations = 4;
// Rows of the upright contents table over the tank's height.
constexpr int kUprightRows = 64;

// The level along N above Lowest of the plane through the centre of the
// upright free surface that holds Volume, and the slope of the volume over
// that level (the upright free-surface area over the normal's vertical
// part, as in a wall-sided tank). Between two rows the volume is the cubic
// through both rows with the areas of the neighbouring slabs as slopes
// (linear where the area is constant, so a box's level is exact), and the
// surface's centre is the centre of the slab between them; false outside
// the rows or in a slab without volume.
bool UprightGuess(const std::vector<double>& Z, const std::vector<double>& V, const std::vector<double>& MX,
                  const std::vector<double>& MY, double Volume, const T3DCoordinate& N, const T3DCoordinate& Lowest,
                  double& Level, double& Slope) {
  std::size_t j = 1;
  while (j < V.size() && !(V[j] > Volume)) ++j;
  if (j >= V.size()) return false;
  const std::size_t i = j - 1;
  const double dv = V[j] - V[i], dz = Z[j] - Z[i];
  if (!(dv > 0.0) || !(dz > 0.0) || Volume < V[i]) return false;
  // The rows' areas times the slab height, from the slabs on either side.
  const double ai = i > 0 ? 0.5 * (V[j] - V[i - 1]) : dv;
  const double aj = j + 1 < V.size() ? 0.5 * (V[j + 1] - V[i]) : dv;
  const auto cubic = [&](double t, double& Rate) {
    const double t2 = t * t, t3 = t2 * t;
    Rate = (6.0 * t2 - 6.0 * t) * V[i] + (3.0 * t2 - 4.0 * t + 1.0) * ai + (6.0 * t - 6.0 * t2) * V[j] +
           (3.0 * t2 - 2.0 * t) * aj;
    return (2.0 * t3 - 3.0 * t2 + 1.0) * V[i] + (t3 - 2.0 * t2 + t) * ai + (3.0 * t2 - 2.0 * t3) * V[j] +
           (t3 - t2) * aj;
  };
  double t = (Volume - V[i]) / dv, rate = dv;
  for (int k = 0; k < 4; ++k) {
    const double v = cubic(t, rate);
    if (!(rate > 0.0)) {
      t = (Volume - V[i]) / dv;
      rate = dv;
      break;
    }
    t = std::clamp(t + (Volume - v) / rate, 0.0, 1.0);
  }
  cubic(t, rate);
  if (!(rate > 0.0)) rate = dv;
  const double z = Z[i] + t * dz;
  const double cx = (MX[j] - MX[i]) / dv, cy = (MY[j] - MY[i]) / dv;
  Level = N.X * (cx - Lowest.X) + N.Y * (cy - Lowest.Y) + N.Z * (z - Lowest.Z);
  Slope = rate / dz / std::fabs(N.Z);
  return std::isfinite(Level) && std::isfinite(Slope) && Slope > 0.0;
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
  return FindLevelForVolume(Volume, Mode, Normal, Plane, Data, TMavaLevelStart{});
}

bool TMavaTank::FindLevelForVolume(double Volume, std::uint8_t Mode, const T3DCoordinate& Normal, T3DPlane& Plane,
                                   TMavaTankVolumeData& Data, const TMavaLevelStart& Start, double* Area) {
  if (Area) *Area = 0.0;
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
  if (Start.Extremes)
    ex = *Start.Extremes;
  else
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
  int evaluations = 0, evaluated = 0;
  bool usedTable = false;
  const bool sorted = FHasTableNormal && FTableNormal.X == n.X && FTableNormal.Y == n.Y && FTableNormal.Z == n.Z;
  const auto evaluate = [&](double Level) {
    Plane = PlaneAtLevel(lowest, n, Level);
    ++evaluated;
    if (!sorted && ++evaluations <= 4) {
      VolumeAndCentreAtPlane(Data, Plane, Mode);
    } else {
      Data = VolumesAtParallelPlanes({Plane}, Mode).front();
      usedTable = true;
      FHasTableNormal = true;
      FTableNormal = n;
    }
    return Data.Volume;
  };
  const auto error = [&](double v, bool Scaled) {
    const double e = Volume < 0.1 ? std::fabs(Volume - v) : std::fabs((Volume - v) / Volume);
    return Scaled ? 10.0 * e : e;
  };
  ++LevelSearches;
  const auto count = [&] {
    LevelEvaluations += static_cast<std::uint64_t>(evaluated);
    if (usedTable) ++LevelSortedSearches;
  };
  const auto finish = [&] {
    count();
    Data.Volume = Volume;
    return true;
  };

  // The common case: the upright plane holding the volume, turned to the
  // normal about the centre of its free surface, holds the same volume to
  // first order in the turn (exactly, in a wall-sided tank whose liquid
  // touches neither top nor bottom); the free-surface area is the slope of
  // the volume over the level, so a Newton step and then secant steps,
  // kept inside the bracket, converge in one to three evaluations. The
  // guess depends only on the bodies, the volume and the normal, so a
  // condition gives the same planes whatever was calculated before.
  // Newton's step from Guess with the free-surface area as the slope, then
  // secant steps, all kept inside the bracket of the volumes seen; true
  // when one of them converged (the plane and data are then the answer).
  const auto quick = [&](double Guess, double Slope, int Steps) {
    double xl = 0.0, vl = 0.0, xu = depth, vu = full;
    double x = std::clamp(Guess, 0.0, depth), xp = 0.0, vp = 0.0;
    for (int k = 1; k <= Steps; ++k) {
      const double v = evaluate(x);
      if (error(v, true) <= 1e-4) {
        if (Area) *Area = k == 1 || v == vp || x == xp ? Slope : (v - vp) / (x - xp);
        return true;
      }
      if (v < Volume) {
        xl = x;
        vl = v;
      } else {
        xu = x;
        vu = v;
      }
      double next = k == 1 || v == vp ? x + (Volume - v) / Slope : x + (Volume - v) * (x - xp) / (v - vp);
      if (!(next > xl && next < xu)) next = BracketedInterpolate(Volume, vl, xl, vu, xu, 0.0);
      xp = x;
      vp = v;
      x = next;
    }
    return false;
  };
  // A kept start lies nearer than the upright guess when its normal is near
  // this one; should it not converge in two volumes, the search goes on as
  // without it.
  if (Start.HasLevel && Start.Area > 0.0 && Volume > 0.0) {
    const T3DCoordinate& p = Start.Point;
    const double x0 = n.X * (p.X - lowest.X) + n.Y * (p.Y - lowest.Y) + n.Z * (p.Z - lowest.Z);
    if (std::isfinite(x0) && quick(x0, Start.Area, 2)) return finish();
  }
  double guess = 0.0, area = 0.0;
  const TUprightLevels* upright = Volume > 0.0 && std::fabs(n.Z) > 0.1 ? UprightLevels(Mode) : nullptr;
  if (upright && UprightGuess(upright->Z, upright->V, upright->MX, upright->MY, Volume, n, lowest, guess, area)) {
    if (quick(guess, area, kQuickEvaluations)) return finish();
    ++LevelFallbacks;
  }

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
  if (e <= 1e-4) return finish();
  count();
  Data = {};
  return false;
}

const TMavaTank::TUprightLevels* TMavaTank::UprightLevels(std::uint8_t Mode) {
  const std::int32_t count = CompartmentCount();
  if (count == 0) return nullptr;
  TUprightLevels& t = FUpright[std::min<std::uint8_t>(Mode, 2)];
  // The key is the contents key and the compartments' factors; compared in
  // place, made only when it changed.
  bool same = t.Key.size() == 3 * static_cast<std::size_t>(count);
  for (std::int32_t i = 0; i < count && same; ++i) {
    TMavaTankCompartment& c = *GetCompartment(i);
    if (!c.Built() && !c.NotClosed) c.Rebuild();
    const double f = CompartmentFactor(c, Mode);
    std::uint64_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    const std::size_t k = 2 * static_cast<std::size_t>(i);
    same = t.Key[k] == c.BodyStamp() && t.Key[k + 1] == (c.Negative ? 1u : 0u) &&
           t.Key[2 * static_cast<std::size_t>(count) + static_cast<std::size_t>(i)] == bits;
  }
  if (!same) {
    std::vector<std::uint64_t> key = ContentsKey();
    for (std::int32_t i = 0; i < CompartmentCount(); ++i) {
      const double f = CompartmentFactor(*GetCompartment(i), Mode);
      std::uint64_t bits = 0;
      std::memcpy(&bits, &f, sizeof bits);
      key.push_back(bits);
    }
    t = {};
    t.Key = std::move(key);
    TMavaTankExtremes ex;
    ExtremesAtPlane({0.0, 0.0, 1.0, 0.0}, ex);
    if (ex.Depth > 0.0) {
      T3DPlanes planes;
      for (int i = 0; i <= kUprightRows; ++i)
        planes.push_back({0.0, 0.0, 1.0, -(ex.Lowest.Z + ex.Depth * i / kUprightRows)});
      const std::vector<TMavaTankVolumeData> rows = VolumesAtParallelPlanes(planes, Mode);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const TMavaTankVolumeData& r = rows[i];
        t.Z.push_back(-planes[i].D);
        t.V.push_back(r.Volume);
        t.MX.push_back(r.Volume != 0.0 ? r.Volume * r.Centre.X : 0.0);
        t.MY.push_back(r.Volume != 0.0 ? r.Volume * r.Centre.Y : 0.0);
      }
    }
  }
  return t.Z.empty() ? nullptr : &t;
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
  if (!negative.empty()) p = SectionLess(p, MomentsOf(negative, Position));
  Area = p.Area;
  return std::max(p.IYY, 0.0);
}

std::vector<double> TMavaTank::FreeSurfacesAtParallelPlanes(const T3DPlanes& Planes,
                                                            const IMavaFloatingSystem* Position,
                                                            std::vector<double>& Areas, std::uint8_t Mode) {
  const std::size_t m = Planes.size();
  std::vector<double> result(m, 0.0);
  Areas.assign(m, 0.0);
  if (m == 0) return result;
  const T3DCoordinate n{Planes[0].A, Planes[0].B, Planes[0].C};
  // The levels along the normal, in rising order.
  std::vector<std::size_t> order(m);
  for (std::size_t k = 0; k < m; ++k) order[k] = k;
  std::vector<double> level(m);
  for (std::size_t k = 0; k < m; ++k) level[k] = -Planes[k].D;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return level[a] < level[b]; });
  std::vector<double> sorted(m);
  for (std::size_t k = 0; k < m; ++k) sorted[k] = level[order[k]];
  // Outline sums per plane, for positive and for negative compartments;
  // each compartment is summed apart first, since it leaves out the levels
  // through its top.
  std::vector<TOutlineSums> positive(m), negative(m), own(m);
  std::vector<char> skip(m);
  // Blocks of levels with a centre each: a face piece spanning many levels
  // adds its terms as polynomials of the level about the block's centre at
  // its first level and takes them off after its last.
  constexpr std::size_t kBlock = 64;
  constexpr std::size_t kFewLevels = 8;
  std::vector<TLevelTerms> starts(m), ends(m);
  std::vector<double> height;
  std::vector<T3DCoordinate> corner, measured;
  std::vector<double> corners;
  for (std::int32_t i = 0; i < CompartmentCount(); ++i) {
    TMavaTankCompartment& c = *GetCompartment(i);
    if (!UsableBody(c)) continue;
    // A liquid plane through the top of the compartment leaves no surface in it.
    for (std::size_t k = 0; k < m; ++k) skip[k] = std::fabs(PlaneValue(Planes[k], c.Max)) < 1e-6;
    std::fill(own.begin(), own.end(), TOutlineSums{});
    std::fill(starts.begin(), starts.end(), TLevelTerms{});
    std::fill(ends.begin(), ends.end(), TLevelTerms{});
    bool anyPiece = false;
    for (const TMavaPolyMeshFace* face : c.Mesh->Faces) {
      const int count = face->Points.Count();
      if (count < 3) continue;
      const std::size_t nc = static_cast<std::size_t>(count);
      height.resize(nc);
      corner.resize(nc);
      measured.resize(nc);
      double low = 0.0, high = 0.0;
      for (std::size_t j = 0; j < nc; ++j) {
        const T3DCoordinate& q = face->Points.Items(static_cast<int>(j))->Coordinate;
        corner[j] = q;
        const double h = n.X * q.X + n.Y * q.Y + n.Z * q.Z;
        height[j] = h;
        low = j == 0 ? h : std::min(low, h);
        high = j == 0 ? h : std::max(high, h);
      }
      // The levels t with low <= t < high: a corner at a level counts as
      // below it, as the section of a single plane takes a face lying in it.
      const std::size_t first =
          static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), low) - sorted.begin());
      if (first >= m || !(sorted[first] < high)) continue;
      // The section runs along n x (the face's normal) on an outward face.
      T3DCoordinate normal{0.0, 0.0, 0.0};
      for (std::size_t j = 0; j < nc; ++j) {
        const T3DCoordinate& a = corner[j];
        const T3DCoordinate& b = corner[(j + 1) % nc];
        normal.X += (a.Y - b.Y) * (a.Z + b.Z);
        normal.Y += (a.Z - b.Z) * (a.X + b.X);
        normal.Z += (a.X - b.X) * (a.Y + b.Y);
      }
      const T3DCoordinate along{n.Y * normal.Z - n.Z * normal.Y, n.Z * normal.X - n.X * normal.Z,
                                n.X * normal.Y - n.Y * normal.X};
      // The frame is a rotation, so the corners are turned once and the
      // crossings interpolated between turned corners.
      for (std::size_t j = 0; j < nc; ++j) measured[j] = Position ? Position->ShipToFloating(corner[j]) : corner[j];
      // The two crossing edges at level t (a face that is not convex may
      // cross a level more than twice; its first two crossings stand for
      // it), in the order the section runs; false without two.
      const auto crossings = [&](double t, std::size_t Edge[2]) {
        int found = 0;
        T3DCoordinate cut[2];
        for (std::size_t j = 0; j < nc && found < 2; ++j) {
          const std::size_t a = j, b = (j + 1) % nc;
          if ((height[a] <= t) == (height[b] <= t)) continue;
          const double f = (t - height[a]) / (height[b] - height[a]);
          const T3DCoordinate& p = corner[a];
          const T3DCoordinate& q = corner[b];
          cut[found] = {p.X + f * (q.X - p.X), p.Y + f * (q.Y - p.Y), p.Z + f * (q.Z - p.Z)};
          Edge[found++] = a;
        }
        if (found < 2) return false;
        const T3DCoordinate d{cut[1].X - cut[0].X, cut[1].Y - cut[0].Y, cut[1].Z - cut[0].Z};
        if (d.X * along.X + d.Y * along.Y + d.Z * along.Z < 0.0) std::swap(Edge[0], Edge[1]);
        return true;
      };
      // The turned crossing of edge a at level t, and how fast it moves.
      const auto moving = [&](std::size_t a, double t, double& X, double& Y, double& DX, double& DY) {
        const std::size_t b = (a + 1) % nc;
        const double rise = height[b] - height[a];
        const T3DCoordinate& u = measured[a];
        const T3DCoordinate& v = measured[b];
        DX = (v.X - u.X) / rise;
        DY = (v.Y - u.Y) / rise;
        const double f = (t - height[a]) / rise;
        X = u.X + f * (v.X - u.X);
        Y = u.Y + f * (v.Y - u.Y);
      };
      const auto direct = [&](std::size_t From, std::size_t To) {
        for (std::size_t k = From; k < To; ++k) {
          const double t = sorted[k];
          std::size_t edge[2];
          if (!crossings(t, edge)) continue;
          double x0, y0, x1, y1, dx, dy;
          moving(edge[0], t, x0, y0, dx, dy);
          moving(edge[1], t, x1, y1, dx, dy);
          own[k].Add(x0, y0, x1, y1);
        }
      };
      // Between two corner heights the crossing edges stay the same.
      corners.assign(height.begin(), height.end());
      std::sort(corners.begin(), corners.end());
      corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
      std::size_t k0 = first;
      for (std::size_t j = 0; j + 1 < corners.size() && k0 < m; ++j) {
        const std::size_t k1 =
            static_cast<std::size_t>(std::lower_bound(sorted.begin() + static_cast<std::ptrdiff_t>(k0), sorted.end(),
                                                      corners[j + 1]) -
                                     sorted.begin());
        if (k1 - k0 < kFewLevels) {
          direct(k0, k1);
          k0 = k1;
          continue;
        }
        std::size_t edge[2];
        if (!crossings(0.5 * (sorted[k0] + sorted[k1 - 1]), edge)) {
          direct(k0, k1);
          k0 = k1;
          continue;
        }
        anyPiece = true;
        for (std::size_t b = k0 / kBlock; b * kBlock < k1; ++b) {
          const std::size_t from = std::max(k0, b * kBlock), to = std::min(k1, (b + 1) * kBlock);
          const double centre = sorted[std::min(b * kBlock + kBlock / 2, m - 1)];
          double x0, y0, dx0, dy0, x1, y1, dx1, dy1;
          moving(edge[0], centre, x0, y0, dx0, dy0);
          moving(edge[1], centre, x1, y1, dx1, dy1);
          const TLevelTerms terms = SegmentTerms(x0, y0, dx0, dy0, x1, y1, dx1, dy1);
          starts[from].Add(terms, 1.0);
          if (to < std::min(m, (b + 1) * kBlock)) ends[to].Add(terms, 1.0);
        }
        k0 = k1;
      }
    }
    if (anyPiece)
      for (std::size_t b = 0; b * kBlock < m; ++b) {
        const std::size_t to = std::min(m, (b + 1) * kBlock);
        const double centre = sorted[std::min(b * kBlock + kBlock / 2, m - 1)];
        TLevelTerms running;
        for (std::size_t k = b * kBlock; k < to; ++k) {
          running.Add(starts[k], 1.0);
          running.Add(ends[k], -1.0);
          running.AddTo(own[k], sorted[k] - centre);
        }
      }
    std::vector<TOutlineSums>& sums = c.Negative ? negative : positive;
    for (std::size_t k = 0; k < m; ++k)
      if (!skip[order[k]]) sums[order[k]].Add(own[k]);
  }
  const double factor = SurfaceFactor(*this, Mode);
  for (std::size_t k = 0; k < m; ++k) {
    TSurfaceMoments p = positive[k].Moments();
    const TSurfaceMoments q = negative[k].Moments();
    p = SectionLess(p, q);
    Areas[k] = p.Area;
    result[k] = std::max(std::max(p.IYY, 0.0) * factor, 0.0);
  }
  return result;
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

bool TMavaTank::ContentsKeyIs(const std::vector<std::uint64_t>& Key) {
  const std::int32_t n = CompartmentCount();
  if (Key.size() != 2 * static_cast<std::size_t>(n)) return false;
  for (std::int32_t i = 0; i < n; ++i) {
    TMavaTankCompartment& c = *GetCompartment(i);
    if (!c.Built() && !c.NotClosed) c.Rebuild();
    const std::size_t k = 2 * static_cast<std::size_t>(i);
    if (Key[k] != c.BodyStamp() || Key[k + 1] != (c.Negative ? 1u : 0u)) return false;
  }
  return true;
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
  if (CompartmentCount() == 0) return 0.0;
  if (!ContentsKeyIs(FMaxMomentKey)) {
    std::vector<std::uint64_t> key = ContentsKey();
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
