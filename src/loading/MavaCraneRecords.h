#pragma once
// The small records lifting gear is made of: the safe-working-load curve
// (allowed hook load against radius), the fly-jib with its own curve, the
// weight arrays of a crane's state in a loading condition, the deck and
// stowage positions, and the attach point by which cargo hangs from a crane.
// Cranes and A-frames themselves are in MavaCrane.h.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"

class TMavaFileBuffer;
class TMavaLoadCraneBase;
class IMavaCraneOwner;

// --- Safe-working-load curve ------------------------------------------------

struct TMavaSWLPoint {
  double Radius = 0.0;  // model length
  double Load = 0.0;    // model weight
};

// The allowed hook load as a function of the radius, by points of
// increasing radius joined linearly. The owner (the crane or A-frame that
// holds the curve, nil for a curve on its own) supplies the radius offset
// that RadiusForLoad adds.
class TMavaSWLCurve {
public:
  std::string Name;
  // Stored and copied with the curve; nothing evaluates them.
  double ExtraValue1 = 0.0, ExtraValue2 = 0.0;
  std::vector<TMavaSWLPoint> Points;

  explicit TMavaSWLCurve(const TMavaLoadCraneBase* AOwner = nullptr) : Owner(AOwner) {}
  void Clear();
  // Name, values and points; the owner stays.
  void Assign(const TMavaSWLCurve& Source);
  const TMavaLoadCraneBase* GetOwner() const noexcept { return Owner; }
  void SetOwner(const TMavaLoadCraneBase* AOwner) noexcept { Owner = AOwner; }

  int PointCount() const noexcept { return static_cast<int>(Points.size()); }
  bool HasPoints() const noexcept { return !Points.empty(); }
  // Values holds the radii, then as many loads; one point per pair, then
  // Simplify. ExtraValue2 := |ValueA|, ExtraValue1 := |ValueB|. An odd
  // number of values throws std::invalid_argument ("Number of points must
  // be even!") and leaves the curve as it was.
  void SetPoints(std::span<const double> Values, double ValueA, double ValueB);
  // Drops the inner points of flat stretches: a point whose load agrees
  // within 1e-5 with both neighbours' loads goes.
  void Simplify();
  // The largest load, at least 0.
  double MaxLoad() const;
  // The load allowed at radius R: the first load up to the first radius,
  // linear between points, the last load up to the last radius + 0.001
  // and 0 from there on (and without points); never negative.
  double LoadAtRadius(double R) const;
  // The largest radius at which load W is allowed, plus the owner's radius
  // offset; 0 without points, when W exceeds MaxLoad, or when negative. On a
  // flat stretch at W the far end counts.
  double RadiusForLoad(double W) const;
  void ScaleRadii(double Factor);

  // False when the caller is to discard the curve: before version 206
  // nothing is stored, and from 206 to 356 a curve without points.
  bool LoadBinary(TMavaFileBuffer& Source);
  void SaveBinary(TMavaFileBuffer& Destination) const;

private:
  const TMavaLoadCraneBase* Owner;
};

// --- Fly-jib -------------------------------------------------------------------

// An extension at the boom head with its own safe-working-load curve; the
// crane keeps its fly-jibs and selects one.
class TMavaFlyJib {
public:
  std::string Name;
  double Length = 5.0;         // model length
  T3DCoordinate FootOffset{};  // the jib foot from the boom head
  double Angle = 5.0;          // degrees by which the jib is turned down at its foot
  double Weight = 0.0;
  T3DCoordinate CentreOfGravity{};  // from the boom pivot, in the boom's frame
  double SheaveRadius = 0.0;
  double HeadHeight = 0.0;  // added to the jib head's height before the jib turns
  TMavaSWLCurve SWLCurve;

  // Owner: the crane (its radius offset and its model's units).
  explicit TMavaFlyJib(const TMavaLoadCraneBase* AOwner = nullptr);
  // Defaults (metric lengths converted in an imperial project); the curve stays.
  void Clear();
  // Every field and the curve, so that a copy equals its source.
  void Assign(const TMavaFlyJib& Source);
  // The stored curve is kept as it stands, whatever the jib's size.
  void LoadBinary(TMavaFileBuffer& Source);
  void SaveBinary(TMavaFileBuffer& Destination) const;

private:
  const TMavaLoadCraneBase* Owner;
};

// --- Crane weight arrays -----------------------------------------------------

// One weight of a crane's state in a loading condition (structure parts,
// working weights, suspended loads).
struct TMavaCraneWeightItem {
  std::string Name;
  double Weight = 0.0;
  T3DCoordinate Centre{};
};
using TMavaCraneWeights = std::vector<TMavaCraneWeightItem>;

void ClearCraneWeights(TMavaCraneWeights& Weights);
int CraneWeightCount(const TMavaCraneWeights& Weights);
double TotalCraneWeight(const TMavaCraneWeights& Weights);
// The weighted mean of the centres; one entry gives its own centre; no
// entry, or weights summing to 1e-6 or less in magnitude, the zero point
// (a sum of moments is no place).
T3DCoordinate CraneWeightCentre(const TMavaCraneWeights& Weights);

// --- Positions -------------------------------------------------------------------

// A place on deck where the crane or A-frame can stand.
struct TMavaCranePosition {
  std::string Name;
  T3DCoordinate Point{};
};
using TMavaCranePositions = std::vector<TMavaCranePosition>;

// A resting attitude of a crane.
struct TMavaCraneStowagePosition {
  std::string Name = "Stowed";
  double SlewAngle = 0.0;
  double LuffAngle = 0.0;
};
using TMavaCraneStowagePositions = std::vector<TMavaCraneStowagePosition>;

// --- Attach point ------------------------------------------------------------------

// Where a general cargo object hangs from a crane or an A-frame of the
// load-case list. The crane is a reference; in the file it is its index in
// the list of its kind.
class TMavaCraneAttachPoint {
public:
  T3DCoordinate Position{};  // in the object's own coordinates
  TMavaLoadCraneBase* Crane = nullptr;

  void Clear();
  void Assign(const TMavaCraneAttachPoint& Source);
  // 0 without crane, 5 for a crane, 9 for an A-frame (the item kinds
  // "Crane" and "A-frame").
  std::uint8_t LinkKind() const;
  // Owner resolves the stored index (nil: no crane can be named). An index
  // of -1, another kind or an index that names no crane leaves it without.
  void LoadBinary(TMavaFileBuffer& Source, IMavaCraneOwner* Owner);
  void SaveBinary(TMavaFileBuffer& Destination, IMavaCraneOwner* Owner) const;
};
