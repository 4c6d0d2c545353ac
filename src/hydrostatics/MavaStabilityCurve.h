#pragma once
// The stability curve and the record stability criteria are judged on.
//
// A curve (TMavaCriteriaData) is a list of TMavaCriteriaRecord, one per heel,
// ordered by increasing heel as its producer fills it: a loading condition
// from its result rows, a damage case, or CalculateStabilityCurve below for
// the hull at a draft and trim. TMavaCriteriaInput carries the curve with the
// values of the floating position, the critical points that take part, the
// grain heeling moments, the wind silhouette and the model; it owns none of
// the objects it refers to and lives in memory for one evaluation only.
//
// The record is 17 doubles in a fixed order, because criteria, damage
// stability and the loading conditions read it field by field:
//   0 Heel (absolute, degrees), 1 GZ, 2 KNSinHeel, 3..6 WaterlinePlane,
//   7 VCGSinHeel, 8 GGSinHeel, 9 TCGCosHeel, 10 CriteriaValue,
//   11 GGSinHeelDerived (KN sin - VCG sin - TCG cos - GZ: what closes the
//   lever balance), 12..15 SecondPlane, 16 Displacement.
// Fields 10 and 12..15 hold what the loading condition puts there (after
// the release of a crane load); a damage case fills 0..6 and 16 only.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "hydrostatics/MavaFloodingSpaces.h"
#include "model/MavaHydrostaticsData.h"

class TTavren;
class TMavaCriticalPoint;
class TMavaWindSilhouette;

struct TMavaCriteriaRecord {
  double Heel = 0.0;
  double GZ = 0.0;
  double KNSinHeel = 0.0;
  T3DPlane WaterlinePlane{};
  double VCGSinHeel = 0.0;
  double GGSinHeel = 0.0;
  double TCGCosHeel = 0.0;
  double CriteriaValue = 0.0;
  double GGSinHeelDerived = 0.0;
  T3DPlane SecondPlane{};
  double Displacement = 0.0;
};
static_assert(sizeof(TMavaCriteriaRecord) == 17 * sizeof(double), "the curve record is 17 doubles");

using TMavaCriteriaData = std::vector<TMavaCriteriaRecord>;

struct TMavaGrainHeelingRecord {
  std::string Name;
  double HeelingMoment = 0.0;
  double Weight = 0.0;
};
using TMavaGrainHeelingMoments = std::vector<TMavaGrainHeelingRecord>;

void ClearCriteriaRecord(TMavaCriteriaRecord& Record);
// Heel := |Row.Heel|; RowValue3 becomes CriteriaValue; the rest field by field.
TMavaCriteriaRecord CriteriaRecordFromRow(const TMavaLoadCaseData& Row);
int CriteriaDataCount(const TMavaCriteriaData& Data);
void ClearCriteriaData(TMavaCriteriaData& Data);
void AddCriteriaRecord(TMavaCriteriaData& Data, const TMavaCriteriaRecord& Record);
void SetCriteriaData(TMavaCriteriaData& Target, const TMavaCriteriaData& Source);

// The plane at Heel, linear between the two records that enclose it (t = 0.5
// between two records whose heels lie within 1e-5). A negative heel outside
// the records is looked up by its absolute value and the plane mirrored in
// the centre plane (B negated). False (and the zero plane) outside the curve
// on both sides.
bool InterpolateCriteriaPlane(const TMavaCriteriaData& Data, double Heel, T3DPlane& Plane);

// The heel, mean draft and trim of a floating plane (the draft at the middle
// of AP and FP in the centre plane, above z = 0; the trim the draft at FP less
// the draft at AP); false for a plane without a vertical part.
bool FloatingPositionOfPlane(const TTavren& Model, const T3DPlane& Plane, double& Heel, double& Draft, double& Trim);

// The static equilibrium on the curve: the crossing of GZ from not positive
// to not negative whose plane has the smallest absolute heel. A curve whose
// GZ is positive from the start is first mirrored to negative heels about
// the GZ b of the last record below HeelLimit (GZ' = 2b - GZ, less twice
// the fall of TCGCosHeel from that record's: the transverse lever of G
// stays on its side, so a listed ship's mirror is -GZ - 2 TCG cos; a first
// record that is not upright is mirrored as well). A crossing
// between two equal values counts only with AcceptAny. False without a model
// or with fewer than two records, and when the curve has no crossing.
bool FindEquilibrium(const TMavaCriteriaData& Data, const TTavren* Model, double& Heel, double& Draft, double& Trim,
                     T3DPlane& Plane, double HeelLimit, bool AcceptAny);
bool FindEquilibriumHeel(const TMavaCriteriaData& Data, const TTavren* Model, double& Heel, double HeelLimit,
                         bool AcceptAny);

// The record criteria judge. The slots keep the order the loading
// conditions, the criteria and damage stability agree on; the comments name
// what each holds.
struct TMavaCriteriaInput {
  std::uint8_t InputFlag1 = 0;  // heeling side (TMavaHydrostaticsHeel; above 1 the TCG changes sign)
  std::uint8_t InputFlag2 = 0;  // damaged: nonzero for a damage case
  // 0 mean draft (amidships), 1 trim (FP less AP), 2 waterline length,
  // 3 equilibrium heel (degrees; a loading condition gives its size, the
  // side being InputFlag1's), 4 displacement.
  double InputValues1[5] = {};
  T3DPlane InputPlane{};  // the floating plane, ship frame
  // 0 free-surface correction, 1 corrected transverse GM, 2 longitudinal GM,
  // 3 KMt, 4 KMl.
  double InputValues2[5] = {};
  T3DCoordinate CenterOfGravity{};  // LCG, TCG, VCG (= KG)
  std::uint8_t InputFlag3 = 0;      // show the stability limits / free-surface variants
  double ResultValue1 = 0.0;        // vanishing angle
  double ResultValue2 = 0.0;        // downflooding angle
  TMavaCriteriaData CriteriaData;
  const TMavaCriticalPoint* InputReference = nullptr;  // the downflooding opening
  std::int32_t CriticalPointCount = 0;
  std::vector<const TMavaCriticalPoint*> CriticalPoints;
  std::int32_t GrainCount = 0;
  TMavaGrainHeelingMoments GrainHeelingMoments;
  double InputValue1 = 0.0;  // the weight suspended from the cranes
  T3DCoordinate SecondPoint{};  // its point of suspension
  double InputValue2 = 0.0;     // deck immersion angle
  double InputValue3 = 0.0;     // deck value
  std::int64_t InputNumber = 0;
  std::uint8_t InputFlag4 = 0;  // deck immersion angle known
  // 0 weathertight angle, 1 range of positive stability, 2 largest righting
  // lever, 3 and 4 free.
  double InputValues3[5] = {};

  // Everything cleared except the model reference.
  void Init();
  // The two result values and the grain moments.
  void ClearResults();
  // Appends a curve point of a balanced state: Heel = |heel|, GZ 0, the
  // state's plane, KN and displacement.
  void AddState(const TMavaBalanceData& State);
  void SetCriticalPoints(const TUsedCriticalPoints& Points);

  TTavren* GetShip() const { return Ship; }
  void SetShip(TTavren* Value) { Ship = Value; }
  const TMavaWindSilhouette* GetWindSilhouette() const { return WindSilhouette; }
  void SetWindSilhouette(const TMavaWindSilhouette* Value) { WindSilhouette = Value; }

private:
  TTavren* Ship = nullptr;
  const TMavaWindSilhouette* WindSilhouette = nullptr;
};
