#pragma once
// What the calculation at a chosen waterplane and the balancing take off the
// buoyancy, seen through interfaces so that the hydrostatics never knows the
// tank, compartment or critical-point classes:
//   - IMavaFloodingSpace: a space that can flood (a compartment or tank): its
//     volume and centre below a plane, between planes, and the connections
//     that join it to other spaces;
//   - TMavaOpeningPoint: an opening or a connection (a critical point of the
//     model): position, kind, linked spaces;
//   - TUsedCriticalPoints: a set of openings ordered by their stable key;
//   - TMavaDamageStabilityData: a damage case's space and openings;
//   - IMavaCriticalPointSource: the model's connections; by default the
//     model's critical points (MavaCriticalPointOpenings.h), tests install
//     their own.
// The tank and critical-point modules implement these; the spaces and points
// stay owned by the model and outlive every calculation that uses them.
#include <cstdint>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "hydrostatics/MavaDeductedSpaces.h"
#include "model/MavaCriticalPointTypes.h"

class TTavren;
class TMavaCriticalPoint;
class TMavaWaveSettings;
struct TMavaOpeningPoint;

class IMavaFloodingSpace : public IMavaDeductedSpace {
public:
  // A key that orders spaces the same way in every run (never an address).
  virtual std::int64_t SpaceKey() const = 0;
  // Volume and centre (ship frame) of the part below Plane. Permeability
  // mode 0: as a deducted tank counts; 1: times the space's uniform
  // permeability (a flooded compartment).
  virtual void VolumeAndCentreBelow(const T3DPlane& Plane, int PermeabilityMode, double& Volume,
                                    T3DCoordinate& Centre) = 0;
  // The part on the negative side of every plane of Planes, with the wave.
  virtual void VolumeAndCentreBetween(const std::vector<T3DPlane>& Planes, int PermeabilityMode,
                                      const TMavaWaveSettings* Wave, double& Volume, T3DCoordinate& Centre) = 0;
  // The connection points that join this space to another one: taken from
  // From when given, else from all connection kinds of the model.
  virtual std::vector<const TMavaOpeningPoint*> FloodingConnections(
      const std::vector<const TMavaOpeningPoint*>* From) = 0;
};

struct TMavaOpeningPoint {
  std::int64_t Key = 0;  // stable order of the model's points
  TMavaCriticalPointType Kind = CtMarker;
  T3DCoordinate Position;
  bool Symmetric = false;  // stands for its mirror image (y negated) too
  bool BothWays = false;   // a connection that floods from its second space to its first as well
  IMavaFloodingSpace* FirstSpace = nullptr;
  IMavaFloodingSpace* SecondSpace = nullptr;
  // The model's point this record stands for (nil for records of a test).
  const TMavaCriticalPoint* Point = nullptr;

  // The point, or its mirror image when symmetric, lies less than 1e-5
  // above Plane.
  bool Submerged(const T3DPlane& Plane) const;
  // The space a connection floods from Space: the second one from the
  // first, the first from the second when it works both ways; else null.
  IMavaFloodingSpace* OtherSpace(const IMavaFloodingSpace* Space) const;
};

// A set of openings ordered by Key (a model point's creation serial), each
// once: the points a calculation used, or the openings it is given. The
// order is the same on every run, never an address order.
class TUsedCriticalPoints {
public:
  void Clear() { Items.clear(); }
  bool Empty() const { return Items.empty(); }
  std::size_t Count() const { return Items.size(); }
  const TMavaOpeningPoint* operator[](std::size_t i) const { return Items[i]; }
  // Nil out of range.
  const TMavaOpeningPoint* Point(std::int32_t Index) const;
  // The model's point of the entry (nil out of range or for a bare record).
  const TMavaCriticalPoint* CriticalPoint(std::int32_t Index) const;
  bool Contains(const TMavaOpeningPoint* P) const { return IndexOf(P) >= 0; }
  // Binary search on the key; -1 when absent.
  std::int32_t IndexOf(const TMavaOpeningPoint* P) const;
  // Adds P when not yet there; false when it was.
  bool Add(const TMavaOpeningPoint* P);
  // Removes the entry; nothing out of range.
  void Delete(std::int32_t Index);
  void Assign(const TUsedCriticalPoints& Other) { Items = Other.Items; }
  // Adds every point of Other not yet here.
  void Merge(const TUsedCriticalPoints& Other);
  const std::vector<const TMavaOpeningPoint*>& Points() const { return Items; }

private:
  std::vector<const TMavaOpeningPoint*> Items;
};

// A damage case as the calculation at a plane reads it.
struct TMavaDamageStabilityData {
  IMavaFloodingSpace* Space = nullptr;
  T3DPlane LevelPlane{};
  bool AboveLevelOnly = false;  // flood only the part above LevelPlane
  bool AlwaysFlooded = false;   // flood whatever the openings
  std::vector<T3DCoordinate> Points;  // the openings of the space
  T3DCoordinate LowestPoint;          // written: the opening lowest relative to the water
};

class IMavaCriticalPointSource {
public:
  virtual ~IMavaCriticalPointSource() = default;
  // The model's critical points of kind Kind, in Key order.
  virtual std::vector<const TMavaOpeningPoint*> CollectTypes(TTavren& Model, TMavaCriticalPointType Kind) {
    (void)Model;
    (void)Kind;
    return {};
  }
};

// The installed source, or the default: the model's own critical points
// (hydrostatics/MavaCriticalPointOpenings.h).
IMavaCriticalPointSource& CriticalPointSource();
// Installs Source (not owned; null restores the default).
void InstallCriticalPointSource(IMavaCriticalPointSource* Source);

// Spaces ordered by key, each once.
bool InsertSpaceSorted(std::vector<IMavaFloodingSpace*>& Sorted, IMavaFloodingSpace* Space);
bool ContainsSpace(const std::vector<IMavaFloodingSpace*>& Sorted, const IMavaFloodingSpace* Space);

// The side to which levers are signed.
enum TMavaHydrostaticsHeel : std::uint8_t { HhAuto = 0, HhPort = 1, HhStarboard = 2 };

// The outcome of a balancing: 17 values.
struct TMavaBalanceData {
  double Heel = 0.0;
  double Trim = 0.0;
  double Draft = 0.0;
  T3DPlane WaterlinePlane{};
  double TotalVolume = 0.0;
  double Displacement = 0.0;
  T3DCoordinate CenterOfBuoyancy;  // ship frame
  double KN = 0.0;
  double GZ = 0.0;
  T3DCoordinate CenterOfGravity;  // floating frame
};
