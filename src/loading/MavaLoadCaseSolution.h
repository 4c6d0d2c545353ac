#pragma once
// What the stability calculation of a loading condition produces and what
// it drives: the solution record (state, particulars of the floating
// position, one righting-lever row per heel, the criteria input), the
// balance result of one heel with the condition's own free-surface terms,
// and the engine through which the calculation balances and integrates the
// hull (a test can put in one that throws, to see the clean-up run).
//
// See docs/architecture.md, "Loading conditions: the stability calculation".
#include <cstdint>
#include <vector>

#include "foundation/MavaBaseUnit.h"
#include "hydrostatics/MavaFloodingSpaces.h"
#include "hydrostatics/MavaStabilityCurve.h"
#include "model/MavaHydrostaticsData.h"

class TMavaHydrostaticCalc;

// Warning bits of a solution.
namespace MavaLoadCaseWarning {
enum : std::uint8_t {
  // 1, 2, 4 and 8 are the engine's status bits of a failed upright solve;
  // 8 also stands for a longitudinal lever error left at 0.001 or more.
  LeverError = 8,
  NoEquilibriumHeel = 16,
  CrestTroughFailed = 64,
};
}

// The balance of one heel: the engine's result and the two free-surface
// terms the condition adds (the free-surface moments over the displacement:
// the upright correction of GM and the one taken off the levers).
struct TMavaLoadCaseBalance {
  TMavaBalanceData Data;
  double UprightGGTerm = 0.0;
  double LeverGGTerm = 0.0;
};

struct TMavaLoadCaseSolution {
  bool Calculated = false;
  bool NoEquilibrium = false;
  std::uint8_t Warnings = 0;
  bool EquilibriumFound = false;
  double MeanDraft = 0.0;
  double DraftAft = 0.0;
  double DraftForward = 0.0;
  double Trim = 0.0;
  double Displacement = 0.0;
  double DraftAftMark = 0.0;
  double DraftMidshipMarks = 0.0;
  double DraftForwardMark = 0.0;
  double TrimAtMarks = 0.0;
  double List = 0.0;  // degrees, positive to port
  double TrimAngle = 0.0;
  double KM = 0.0;
  double GMSolid = 0.0;
  double FreeSurfaceCorrection = 0.0;
  double GMLiquid = 0.0;
  double KML = 0.0;
  double GMLSolid = 0.0;
  double FreeSurfaceCorrectionL = 0.0;
  double GMLLiquid = 0.0;
  double VCGCorrected = 0.0;
  double LWL = 0.0;
  double BWL = 0.0;
  double RollPeriod = 0.0;  // seconds
  double LCB = 0.0;
  double LCBPercent = 0.0;
  double LCF = 0.0;
  double MaxVCG = 0.0;
  double UprightFreeSurfaceCorrection = 0.0;
  double LeverFreeSurfaceCorrection = 0.0;
  double ImmersionRate = 0.0;
  double MCT = 0.0;
  T3DPlane Waterplane{};
  // One row per heel in the order calculated, the equilibrium row inserted.
  // In the rows: RowValue1 the displaced volume, RowPoint1 the centre of
  // buoyancy, RowPoint2 the centre of gravity handed to the balance (heeled
  // frame), RowValue3 and SecondPlane KN sin and the waterplane after the
  // suspended loads are lost, RowValue2, RowValue4 and RowValue5 always 0.
  std::vector<TMavaLoadCaseData> Results;
  TMavaCriteriaInput CriteriaInput;

  std::int32_t ResultCount() const { return static_cast<std::int32_t>(Results.size()); }
  // Rows emptied, the criteria input released (its model kept), every
  // other field zero.
  void Clear();
};

// Target := the mean of both solutions: the particulars (not the flags),
// the waterplane halfway, and row i with row i of Other for every row of
// Target. The caller sees to equal row counts.
void AverageResultTables(TMavaLoadCaseSolution& Target, const TMavaLoadCaseSolution& Other);
// Some listed value v has ||Heel| - |v|| < 1e-5 (a starboard row matches
// the positive listed angle).
bool IsListedHeel(double Heel, const std::vector<double>& Heels);
// Removes every row whose heel is not listed.
void KeepListedHeels(TMavaLoadCaseSolution& Solution, const std::vector<double>& Heels);
// Area under the righting levers from the first row to each row (length x
// radians): a natural cubic spline through (|Heel|, GZ), integrated
// exactly piece by piece; straight pieces where the heels do not increase.
void ComputeAreas(std::vector<TMavaLoadCaseData>& Rows);
// The roll period in seconds for G'M, the beam, the draft and the
// waterline length in metres: 2 C B / sqrt(GM) with C = 0.373 + 0.023 B/d
// - 0.00043 L; 0 unless GM > 0 and d > 0 (a negative GM counts as 0).
double RollPeriodOf(double GM, double B, double d, double L);

// What the calculation asks of the hull. The default forwards to the
// condition's hydrostatic calculation.
class TMavaLoadCaseEngine {
public:
  virtual ~TMavaLoadCaseEngine() = default;
  virtual bool Balance(TMavaHydrostaticCalc& Calc, double W, const T3DCoordinate& G, bool GInShipFrame,
                       bool BalanceTrim, TMavaHydrostaticsHeel& Side, TMavaBalanceData& Result,
                       std::uint8_t PreferredSide);
  virtual bool BalanceAt(TMavaHydrostaticCalc& Calc, double W, const T3DCoordinate& G, bool BalanceTrim,
                         TMavaHydrostaticsHeel& Side, TMavaBalanceData& Result);
  virtual void Calculate(TMavaHydrostaticCalc& Calc);
  // A balance answered without the hull at the floating position the last
  // balance ended on, when that already balances W and G (see
  // TMavaHydrostaticCalc::BalancedAtLastPlane).
  virtual bool BalanceAtLastPlane(TMavaHydrostaticCalc& Calc, double W, const T3DCoordinate& G, bool BalanceTrim,
                                  TMavaHydrostaticsHeel& Side, TMavaBalanceData& Result, std::uint8_t PreferredSide);
};
