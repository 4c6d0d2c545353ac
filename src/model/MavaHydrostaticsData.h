#pragma once
// The records in which results travel between the hydrostatic calculation,
// the loading conditions, the criteria and the reports: the result of one
// hydrostatic calculation, one row of a loading condition's stability
// table, and the small records several modules store (crane weights,
// damaged trim tables, named values, the pair of doubles a loading
// calculation clears). The project's option record lives with the input
// records (MavaInputRanges.h).
//
// Quantities are in the project's unit system (metres and tonnes, or feet
// and long tons), angles in degrees. Readers start from Init, so a field an
// older file lacks keeps its default; counts read from a file are checked
// against the bytes left (a count that cannot fit is a read error).
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/MavaBaseUnit.h"

class TMavaFileBuffer;

// The results of one hydrostatic calculation; all zero (and no sectional
// areas) while the calculation is not calculated.
struct TMavaHydrostaticsData {
  T3DCoordinate HullMin{}, HullMax{};            // the layers used in hydrostatics
  T3DCoordinate WaterlineMin{}, WaterlineMax{};  // the waterline
  T3DCoordinate SubmergedMin{}, SubmergedMax{};  // the submerged body
  T3DPlane WaterlinePlane{};                     // ship coordinates
  double MouldedVolume = 0.0;
  double TotalVolume = 0.0;  // with shell plating and appendages
  double Displacement = 0.0;
  T3DCoordinate CenterOfBuoyancy{};
  double LCBPercentage = 0.0;  // (LCB - midship) / LengthWaterline * 100
  double LCFPercentage = 0.0;
  double LengthWaterline = 0.0;
  double BeamWaterline = 0.0;
  double BlockCoefficient = 0.0;
  double WettedSurface = 0.0;
  double HydroValue1 = 0.0, HydroValue2 = 0.0, HydroValue3 = 0.0;
  double MidshipArea = 0.0;
  T3DCoordinate MidshipCentroid{};
  double MidshipCoefficient = 0.0;
  double WaterPlaneArea = 0.0;
  T3DCoordinate CenterOfFlotation{};
  double EntranceAngle = 0.0;  // degrees
  double WaterplaneCoefficient = 0.0;
  double TransverseInertia = 0.0;
  double LongitudinalInertia = 0.0;
  double TPC = 0.0;  // per 1 cm, or per inch in an imperial project
  double BMt = 0.0, KMt = 0.0;
  double BMl = 0.0, KMl = 0.0;
  double KN = 0.0;
  double MCT = 0.0;
  double LateralArea = 0.0;
  T3DCoordinate LateralCentroid{};
  double PrismaticCoefficient = 0.0;
  double VerticalPrismaticCoefficient = 0.0;
  // X the station's position, Y the submerged area there; only the stretch
  // from the first to the last station with an area.
  std::vector<T2DCoordinate> SectionalAreas;
  double HydroValue4 = 0.0;  // volume lost to spaces flooding through openings

  void Init() { *this = TMavaHydrostaticsData{}; }
  void Assign(const TMavaHydrostaticsData& Source) { *this = Source; }
};

// One row of a loading condition's stability table at one heel.
struct TMavaLoadCaseData {
  double Heel = 0.0;
  double Trim = 0.0;
  double Draft = 0.0;
  T3DPlane WaterlinePlane{};
  double RowValue1 = 0.0;
  double Displacement = 0.0;
  T3DCoordinate RowPoint1{}, RowPoint2{};
  double KNSinHeel = 0.0;
  double VCGSinHeel = 0.0;
  double GGSinHeel = 0.0;
  double GGSinHeelDerived = 0.0;
  double TCGCosHeel = 0.0;
  double GZ = 0.0;
  double RowValue2 = 0.0, RowValue3 = 0.0;
  T3DPlane SecondPlane{};
  double RowValue4 = 0.0, RowValue5 = 0.0;
  double Area = 0.0;

  void Init() { *this = TMavaLoadCaseData{}; }
  void Assign(const TMavaLoadCaseData& Source) { *this = Source; }
};

// Row := the mean of Row and Other: doubles averaged, planes halfway
// (MidPlane), points at their midpoints. Averages a crest and a trough row.
void AverageLoadCaseData(TMavaLoadCaseData& Row, const TMavaLoadCaseData& Other);

// One weight of a crane or A-frame.
struct TMavaCraneWeight {
  std::string Name;
  T3DCoordinate CenterOfGravity{};
  double Weight = 0.0;
  bool CraneWeightFlag = false;

  void Init() { *this = TMavaCraneWeight{}; }
  void Assign(const TMavaCraneWeight& Source) { *this = Source; }
  // From version 364 the name; then weight, centre and flag.
  void LoadBinary(TMavaFileBuffer& Buffer, int Version);
  void SaveBinary(TMavaFileBuffer& Buffer, int Version) const;
};

// One entry of a damaged trim table: at Draft, the table's trim and the
// limiting value (required GM or maximum VCG).
struct TMavaDamagedData {
  double Draft = 0.0;
  double Trim = 0.0;
  double Limit = 0.0;
};

// A table of entries over the draft for one trim (its key).
struct TMavaDamagedTrimArray {
  double Trim = 0.0;        // the key
  std::int32_t Count = 0;   // valid entries
  std::vector<TMavaDamagedData> Items;

  void Init() { *this = TMavaDamagedTrimArray{}; }
  // Trim, Count and the first Count entries.
  void Assign(const TMavaDamagedTrimArray& Source);
  // Stores the new key; every entry whose trim lay within 1e-4 of the old
  // key follows it.
  void SetKey(double Value);
  // The entries' trim at draft X along the polyline of (Draft, Trim): the
  // end values outside, linear inside; at a vertical step (drafts within
  // 1e-6) the value nearer zero when both have one sign, else their mean.
  // 0 without entries.
  double Interpolate(double X) const;
  // The key, the count and per entry its draft, its own trim (from version
  // 224; older files give it the key) and its limit.
  void LoadBinary(TMavaFileBuffer& Buffer, int Version);
  void SaveBinary(TMavaFileBuffer& Buffer, int Version) const;
};

// A named value.
struct TMavaParameter {
  std::string Name;
  double Value = 0.0;

  void LoadBinary(TMavaFileBuffer& Buffer);
  void SaveBinary(TMavaFileBuffer& Buffer) const;
};
using TMavaParameterArray = std::vector<TMavaParameter>;

// Two doubles a loading calculation passes out.
struct TMavaDoublePair {
  double First = 0.0;
  double Second = 0.0;
};
inline void ClearPair(TMavaDoublePair& Pair) { Pair = {}; }
