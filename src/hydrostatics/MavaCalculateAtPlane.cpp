// The calculation at a chosen waterplane: the hull integration below the
// plane less the spaces that do not carry the ship there (deducted tanks,
// flooded compartments and what floods from them, damage cases whose
// openings reach the water), and the flooding connections and openings that
// TUsedCriticalPoints and the damage records describe.
#include <algorithm>
#include <cmath>

#include "hydrostatics/MavaCriticalPointOpenings.h"
#include "hydrostatics/MavaFloodingSpaces.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "hydrostatics/MavaSpaceSections.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"

namespace {

// The model's own points unless a test installs others.
TMavaModelCriticalPoints ModelCriticalPoints;
IMavaCriticalPointSource* InstalledPointSource = nullptr;

// Orders spaces by key alone. Two spaces with equal keys count as equivalent here, so the lookups
// that use it must still compare the pointers.
bool SpaceBefore(const IMavaFloodingSpace* A, const IMavaFloodingSpace* B) { return A->SpaceKey() < B->SpaceKey(); }

bool PointBefore(const TMavaOpeningPoint* A, const TMavaOpeningPoint* B) { return A->Key < B->Key; }

}  // namespace

IMavaCriticalPointSource& CriticalPointSource() {
  return InstalledPointSource ? *InstalledPointSource : ModelCriticalPoints;
}

void InstallCriticalPointSource(IMavaCriticalPointSource* Source) { InstalledPointSource = Source; }

// The plane's normal points out of the water, so a negative distance is below it. The 1e-5 margin
// makes a point lying exactly on the plane count as submerged. A symmetric point is also tested at
// its mirror across the centreline: with heel, the one at Y = 5 may be dry while the one at Y = -5
// is wet.
bool TMavaOpeningPoint::Submerged(const T3DPlane& Plane) const {
  if (DistanceToPlane(Position, Plane) < 1e-5) return true;
  return Symmetric && DistanceToPlane({Position.X, -Position.Y, Position.Z}, Plane) < 1e-5;
}

// The way through the opening as seen from Space. It leads from FirstSpace to SecondSpace, and
// back only with BothWays; null means there is no passage from Space.
IMavaFloodingSpace* TMavaOpeningPoint::OtherSpace(const IMavaFloodingSpace* Space) const {
  if (FirstSpace == Space) return SecondSpace;
  if (BothWays && SecondSpace == Space) return FirstSpace;
  return nullptr;
}

// The binary search finds the first record with P's key, then the loop compares pointers across
// the equal keys, so two records that share a key stay distinct. It depends on Items being sorted
// by key.
std::int32_t TUsedCriticalPoints::IndexOf(const TMavaOpeningPoint* P) const {
  if (!P) return -1;
  auto it = std::lower_bound(Items.begin(), Items.end(), P, PointBefore);
  for (; it != Items.end() && (*it)->Key == P->Key; ++it)
    if (*it == P) return static_cast<std::int32_t>(it - Items.begin());
  return -1;
}

const TMavaOpeningPoint* TUsedCriticalPoints::Point(std::int32_t Index) const {
  return Index >= 0 && static_cast<std::size_t>(Index) < Items.size() ? Items[static_cast<std::size_t>(Index)] : nullptr;
}

const TMavaCriticalPoint* TUsedCriticalPoints::CriticalPoint(std::int32_t Index) const {
  const TMavaOpeningPoint* P = Point(Index);
  return P ? P->Point : nullptr;
}

// Keeps Items sorted by key, which IndexOf needs; a new record goes behind those with the same
// key. Null and records already held are refused.
bool TUsedCriticalPoints::Add(const TMavaOpeningPoint* P) {
  if (!P || Contains(P)) return false;
  Items.insert(std::upper_bound(Items.begin(), Items.end(), P, PointBefore), P);
  return true;
}

void TUsedCriticalPoints::Delete(std::int32_t Index) {
  if (Index >= 0 && static_cast<std::size_t>(Index) < Items.size()) Items.erase(Items.begin() + Index);
}

void TUsedCriticalPoints::Merge(const TUsedCriticalPoints& Other) {
  if (Items.empty()) {
    Assign(Other);
    return;
  }
  for (const TMavaOpeningPoint* P : Other.Items) Add(P);
}

bool ContainsSpace(const std::vector<IMavaFloodingSpace*>& Sorted, const IMavaFloodingSpace* Space) {
  auto it = std::lower_bound(Sorted.begin(), Sorted.end(), Space, SpaceBefore);
  for (; it != Sorted.end() && (*it)->SpaceKey() == Space->SpaceKey(); ++it)
    if (*it == Space) return true;
  return false;
}

bool InsertSpaceSorted(std::vector<IMavaFloodingSpace*>& Sorted, IMavaFloodingSpace* Space) {
  if (!Space || ContainsSpace(Sorted, Space)) return false;
  Sorted.insert(std::upper_bound(Sorted.begin(), Sorted.end(), Space, SpaceBefore), Space);
  return true;
}

// Spaces is both the queue and the result: the loop runs on over what it appends. With A flooded
// and submerged connections A to B and B to C, the pass over A appends B, the pass over B appends
// C, and the pass over C finds nothing new.
void TMavaHydrostaticCalc::SpreadFlooding(std::vector<IMavaFloodingSpace*>& Spaces, const T3DPlane& Plane,
                                          TUsedCriticalPoints* UsedPoints) {
  const std::vector<const TMavaOpeningPoint*> connections =
      CriticalPointSource().CollectTypes(*Owner, CtTankConnectionUnprotected);
  if (connections.empty()) return;
  // Must be read before the walk appends to Spaces. A list that came in sorted goes back sorted,
  // without duplicates; any other keeps its order with the spaces found at its end.
  const bool wasSorted = std::is_sorted(Spaces.begin(), Spaces.end(), SpaceBefore);
  std::vector<IMavaFloodingSpace*> sorted;
  for (IMavaFloodingSpace* s : Spaces) InsertSpaceSorted(sorted, s);
  // Each space enters the walk once, so a cycle of connections ends.
  for (std::size_t i = 0; i < Spaces.size(); ++i) {
    IMavaFloodingSpace* space = Spaces[i];
    if (!space) continue;
    for (const TMavaOpeningPoint* p : space->FloodingConnections(&connections)) {
      if (!p || !p->Submerged(Plane)) continue;
      IMavaFloodingSpace* other = p->OtherSpace(space);
      if (!other || ContainsSpace(sorted, other)) continue;
      if (UsedPoints) UsedPoints->Add(p);
      Spaces.push_back(other);
      InsertSpaceSorted(sorted, other);
    }
  }
  if (wasSorted) Spaces = std::move(sorted);
}

// Integrates the whole hull first, then takes off tanks, flooded spaces and damage cases one by
// one, and derives centres, waterplane values and displacement from what remains. The deductions
// must all come before the divisions by volume.
void TMavaHydrostaticCalc::CalculateAtPlaneEx(const T3DPlane& Plane, const std::vector<IMavaDeductedSpace*>* Tanks,
                                              const std::vector<IMavaFloodingSpace*>* Flooded,
                                              const TUsedCriticalPoints* Openings, TUsedCriticalPoints* UsedPoints,
                                              std::vector<TMavaDamageStabilityData>* Damage, bool WithWaterplane) {
  SetCalculated(false);
  Data.WaterlinePlane = Plane;
  ++PlaneCalculations;
  THullPlaneIntegral hull;
  IntegrateAtPlane(Plane, hull);
  Status = 0;
  if (!hull.Polygon && !hull.Waterline) Status |= StNothingSubmerged;
  const TMavaProjectSettings& S = *Owner->ProjectSettings;
  Data.MouldedVolume = hull.Moulded;
  Data.WettedSurface = hull.Wetted;
  Data.TotalVolume = hull.Shell;
  std::vector<IMavaFloodingSpace*> working;
  std::vector<IMavaDeductedSpace*> collected;
  // Without a finite moulded volume there is nothing to divide by, so the deductions and derived
  // values are skipped.
  if (Data.MouldedVolume != 0.0 && std::isfinite(Data.MouldedVolume)) {
    Data.TotalVolume += Data.MouldedVolume;
    // hull.Moment is taken about hull.R, so the quotient is an offset from R. With a moment of 200
    // in X, a total of 100 and R.X = 50, the centre is at 52 and m.X becomes 5200 about the
    // origin.
    T3DCoordinate c = Data.TotalVolume != 0.0 ? AddPoints(ScalePoint(1.0 / Data.TotalVolume, hull.Moment), hull.R)
                                              : T3DCoordinate{};
    // c is the centre of the moulded volume and the layers' plating
    // together: what is taken off comes off that whole volume's moment.
    T3DCoordinate m = ScalePoint(Data.TotalVolume, c);
    // Volume and moment must shrink together, as the centre is their quotient at the end. Taking
    // 100 at X = 20 from 1000 at X = 50 leaves 900 with a moment of 48000, so the centre moves to
    // 53.33.
    auto Take = [&](double v, const T3DCoordinate& at) {
      Data.MouldedVolume -= v;
      Data.TotalVolume -= v;
      m = {m.X - v * at.X, m.Y - v * at.Y, m.Z - v * at.Z};
    };
    // Only a null Tanks asks the collector; an empty list means that no tank is deducted.
    if (!Tanks) DeductedSpaceCollector().CollectDeductedSpaces(*Owner, collected);
    for (IMavaDeductedSpace* tank : Tanks ? *Tanks : collected) {
      if (!tank) continue;
      double v = 0.0;
      T3DCoordinate at;
      tank->VolumeAndCentreAtPlane(Plane, v, at);
      Take(v, at);
    }
    // With a null Flooded, Openings is ignored and UsedPoints is left untouched. An empty list
    // still lets the submerged openings flood their spaces.
    if (Flooded) {
      if (UsedPoints) UsedPoints->Clear();
      // The sorted insert drops nulls and repeats, so a space named twice, or also reached through
      // an opening, loses its volume once.
      for (IMavaFloodingSpace* s : *Flooded) InsertSpaceSorted(working, s);
      if (Openings)
        for (const TMavaOpeningPoint* p : Openings->Points())
          if (p && (p->Kind == CtDownFlooding || p->Kind == CtWeatherTight) && p->FirstSpace && p->Submerged(Plane))
            InsertSpaceSorted(working, p->FirstSpace);
      SpreadFlooding(working, Plane, UsedPoints);
      for (IMavaFloodingSpace* s : working) {
        double v = 0.0;
        T3DCoordinate at;
        s->VolumeAndCentreBelow(Plane, 1, v, at);
        Take(v, at);
      }
    }
    if (Damage) {
      Data.HydroValue4 = 0.0;
      const bool wave = WaveSettings.IsValid();
      const T3DCoordinate normal{Plane.A, Plane.B, Plane.C};
      for (TMavaDamageStabilityData& d : *Damage) {
        // A record without points or without a space takes no part, even when it is marked
        // AlwaysFlooded.
        if (d.Points.empty() || !d.Space) continue;
        double depth = 0.0;
        if (!d.AlwaysFlooded) {
          std::size_t lowest = 0;
          for (std::size_t i = 0; i < d.Points.size(); ++i) {
            T3DCoordinate q = d.Points[i];
            if (wave) q = AddPoints(q, WaveOffset(q, normal));
            const double h = DistanceToPlane(q, Plane);
            // The first point sets the depth unconditionally; otherwise the starting 0 would hide
            // that all points lie above the water. Distances 0.4, -0.2 and 0.1 give a depth of
            // -0.2 and the second point as lowest.
            if (i == 0 || h < depth) {
              depth = h;
              lowest = i;
            }
          }
          // The stored point is the record's own position, without the wave offset used to choose
          // it.
          d.LowestPoint = d.Points[lowest];
        }
        if (depth < 0.0 || d.AlwaysFlooded) {
          double v = 0.0;
          T3DCoordinate at;
          if (d.AboveLevelOnly) {
            // Negating the level plane turns its inner side upwards. A level at Z = 3 is (0, 0, 1,
            // -3) and becomes (0, 0, -1, 3), so a point at Z = 4 has distance -1 and counts as
            // inside, between the level and the waterplane.
            const T3DPlane level{-d.LevelPlane.A, -d.LevelPlane.B, -d.LevelPlane.C, -d.LevelPlane.D};
            d.Space->VolumeAndCentreBetween({level, Plane}, 0, &WaveSettings, v, at);
          } else {
            d.Space->VolumeAndCentreBelow(Plane, 0, v, at);
          }
          Take(v, at);
          Data.HydroValue4 += v;
        }
      }
    }
    Data.CenterOfBuoyancy =
        std::fabs(Data.TotalVolume) > 1e-6 ? ScalePoint(1.0 / Data.TotalVolume, m) : T3DCoordinate{};
    if (std::fabs(Data.MouldedVolume) > 1e-6 && WithWaterplane) {
      // The hull's own waterplane; the lid's boundary runs against the
      // hull's waterline edges.
      double wp[5];
      // Area, moments and second moments change sign together, here and in the flip below, so the
      // quotients that give the centroid stay the same.
      for (int i = 0; i < 5; ++i) wp[i] = -hull.Wp[i];
      if (wp[0] < 0.0)
        for (double& v : wp) v = -v;
      // The flooded spaces and the deducted tanks are open to the sea or
      // no part of the ship: their waterplanes come off the hull's.
      std::vector<IMavaDeductedSpace*> excluded(working.begin(), working.end());
      // A tank that is already among the flooded spaces is not added again, or its waterplane
      // would come off twice.
      for (IMavaDeductedSpace* tank : Tanks ? *Tanks : collected)
        if (tank && std::find(excluded.begin(), excluded.end(), tank) == excluded.end()) excluded.push_back(tank);
      if (!excluded.empty()) {
        // The sums are taken about hull.WpRef, the reference of wp itself, so they can be
        // subtracted term by term.
        const TMavaSpaceSectionSums sp = SpaceSectionsBelow(excluded, Plane, nullptr, this, hull.WpRef);
        wp[0] -= sp.Area;
        wp[1] -= sp.Moment.X;
        wp[2] -= sp.Moment.Y;
        wp[3] -= sp.XX;
        wp[4] -= sp.YY;
      }
      Data.WaterPlaneArea = wp[0];
      if (wp[0] > 0.0) {
        const double xc = wp[1] / wp[0], yc = wp[2] / wp[0];
        // Moves the second moments from the reference to the centroid by the parallel axis rule.
        // An area of 200 with a moment of 1000 gives xc = 5, and wp[3] = 30000 becomes 30000 - 200
        // * 25 = 25000.
        Data.LongitudinalInertia = wp[3] - wp[0] * xc * xc;
        Data.TransverseInertia = wp[4] - wp[0] * yc * yc;
        const T3DCoordinate f = ShipToFloating(hull.R);
        Data.CenterOfFlotation = FloatingToShip({xc + hull.WpRef.X, yc + hull.WpRef.Y, f.Z});
      }
      if (hull.Waterline) Data.LengthWaterline = hull.WlMax.X - hull.WlMin.X;
      // Uses the moulded volume after the deductions. An inertia of 25000 over 5000 gives BMt = 5,
      // and with the centre of buoyancy at Z = 3 KMt is 8.
      Data.BMt = Data.TransverseInertia / Data.MouldedVolume;
      Data.KMt = Data.CenterOfBuoyancy.Z + Data.BMt;
      Data.BMl = Data.LongitudinalInertia / Data.MouldedVolume;
      Data.KMl = Data.BMl + Data.CenterOfBuoyancy.Z;
    }
    // Signed distance from midship in percent of the waterline length: a centre at 52 with midship
    // at 50 and a length of 100 gives 2.
    if (Data.LengthWaterline != 0.0)
      Data.LCBPercentage = (Data.CenterOfBuoyancy.X - S.MidshipLocation()) / Data.LengthWaterline * 100.0;
    // Comes after the centre of buoyancy, which therefore keeps the integrated plating. A wetted
    // surface of 1000 with a mean thickness of 0.01 adds 10 to the moulded volume; the appendage
    // coefficient then scales the sum before the weight is taken.
    if (S.ShellThicknessMode == 0) Data.TotalVolume = Data.WettedSurface * S.MeanShellThickness() + Data.MouldedVolume;
    Data.TotalVolume *= S.AppendageCoefficient();
    Data.Displacement = Owner->ProjectUnits->WeightFromVolume(Data.TotalVolume, S.WaterDensity(), 1.0);
  }
  SetCalculated(true);
}
