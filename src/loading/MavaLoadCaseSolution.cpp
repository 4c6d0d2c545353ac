/*
 * Tidies and completes the results of a loading condition: it resets a solution, averages two of
 * them, thins the table of heels, and integrates the righting levers. Averaging pairs the rows by
 * index, so both tables need the same heels in the same order. The areas rest on the rows present
 * when they are computed, so thinning the table first gives a coarser integral than thinning it
 * afterwards. The engine methods at the end hold no state and pass their work to the hydrostatic
 * calculation.
 */
#include "loading/MavaLoadCaseSolution.h"

#include <cmath>
#include <numbers>

#include "hydrostatics/MavaHydrostaticCalc.h"

void TMavaLoadCaseSolution::Clear() {
  // The criteria input is moved aside before the reset, which would otherwise replace it, and
  // returns after its own Init.
  TMavaCriteriaInput Input = std::move(CriteriaInput);
  Input.Init();
  *this = TMavaLoadCaseSolution{};
  CriteriaInput = std::move(Input);
}

void AverageResultTables(TMavaLoadCaseSolution& T, const TMavaLoadCaseSolution& O) {
  using S = TMavaLoadCaseSolution;
  // T is both operand and result. A field missing from this list keeps T's value, so a new
  // averaged field must be added here. Mean drafts of 4.0 and 5.0 give 4.5.
  for (double S::*F :
       {&S::MeanDraft, &S::DraftAft, &S::DraftForward, &S::Trim, &S::Displacement, &S::DraftAftMark,
        &S::DraftMidshipMarks, &S::DraftForwardMark, &S::TrimAtMarks, &S::List, &S::TrimAngle, &S::KM, &S::GMSolid,
        &S::FreeSurfaceCorrection, &S::GMLiquid, &S::KML, &S::GMLSolid, &S::FreeSurfaceCorrectionL, &S::GMLLiquid,
        &S::VCGCorrected, &S::LWL, &S::BWL, &S::RollPeriod, &S::LCB, &S::LCBPercent, &S::LCF, &S::MaxVCG,
        &S::UprightFreeSurfaceCorrection, &S::LeverFreeSurfaceCorrection, &S::ImmersionRate, &S::MCT})
    T.*F = (T.*F + O.*F) / 2.0;
  T.Waterplane = MidPlane(T.Waterplane, O.Waterplane);
  // Stops at the shorter table; surplus rows of T stay as they were.
  for (std::size_t i = 0; i < T.Results.size() && i < O.Results.size(); ++i)
    AverageLoadCaseData(T.Results[i], O.Results[i]);
}

// Signs are ignored, so a row at -30 matches a listed 30.
bool IsListedHeel(double Heel, const std::vector<double>& Heels) {
  for (double v : Heels)
    if (std::fabs(std::fabs(Heel) - std::fabs(v)) < 1e-5) return true;
  return false;
}

void KeepListedHeels(TMavaLoadCaseSolution& Solution, const std::vector<double>& Heels) {
  // The remaining rows keep their order; an empty list of heels removes them all.
  std::erase_if(Solution.Results, [&](const TMavaLoadCaseData& R) { return !IsListedHeel(R.Heel, Heels); });
}

// Writes into each row the area under GZ from the first row up to it, in length times radians.
// Heels count by size, so a table to port integrates like one to starboard.
void ComputeAreas(std::vector<TMavaLoadCaseData>& Rows) {
  const std::size_t n = Rows.size();
  if (n == 0) return;
  Rows[0].Area = 0.0;
  std::vector<double> x(n), y(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = std::fabs(Rows[i].Heel) * std::numbers::pi / 180.0;
    y[i] = Rows[i].GZ;
  }
  bool Increasing = true;
  // A repeated angle would make an interval zero and divide by it below, so such a table falls
  // back to straight lines throughout.
  for (std::size_t i = 1; i < n; ++i) Increasing = Increasing && x[i] > x[i - 1];
  // Second derivatives of the natural cubic spline (tridiagonal sweep).
  std::vector<double> m(n, 0.0);
  // With two rows the second derivatives stay zero and the cubic formula becomes the trapezium.
  if (Increasing && n > 2) {
    std::vector<double> c(n, 0.0), d(n, 0.0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
      const double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
      const double a = h0 / 6.0, b = (h0 + h1) / 3.0, cc = h1 / 6.0;
      const double r = (y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0;
      const double den = b - a * c[i - 1];
      c[i] = cc / den;
      d[i] = (r - a * d[i - 1]) / den;
    }
    // Runs downwards because m[i] needs m[i + 1]; both end values stay zero.
    for (std::size_t i = n - 2; i >= 1; --i) {
      m[i] = d[i] - c[i] * m[i + 1];
      if (i == 1) break;
    }
  }
  double Sum = 0.0;
  // Levers of 0 at 0 degrees and 0.2 at 10 degrees give 0.1745 * 0.2 / 2 = 0.01745.
  for (std::size_t i = 1; i < n; ++i) {
    const double h = x[i] - x[i - 1];
    // The exact integral of the cubic piece; straight where it is not one.
    Sum += Increasing ? h * (y[i - 1] + y[i]) / 2.0 - h * h * h * (m[i - 1] + m[i]) / 24.0
                      : h * (y[i - 1] + y[i]) / 2.0;
    Rows[i].Area = Sum;
  }
}

// Returns 0 for a GM or draught that is not positive, which avoids dividing by zero. B = 10, d =
// 5, L = 100 and GM = 1 give C = 0.376 and a period of 7.52.
double RollPeriodOf(double GM, double B, double d, double L) {
  if (GM < 0.0) GM = 0.0;
  if (!(GM > 0.0) || !(d > 0.0)) return 0.0;
  const double C = 0.373 + 0.023 * B / d - 0.00043 * L;
  return 2.0 * C * B / std::sqrt(GM);
}

bool TMavaLoadCaseEngine::Balance(TMavaHydrostaticCalc& Calc, double W, const T3DCoordinate& G, bool GInShipFrame,
                                  bool BalanceTrim, TMavaHydrostaticsHeel& Side, TMavaBalanceData& Result,
                                  std::uint8_t PreferredSide) {
  return Calc.Balance(W, G, GInShipFrame, BalanceTrim, Side, Result, nullptr, nullptr, nullptr, nullptr, nullptr,
                      PreferredSide);
}

// Takes no preferred side, and passes true where Balance lets its caller choose the frame of G.
bool TMavaLoadCaseEngine::BalanceAt(TMavaHydrostaticCalc& Calc, double W, const T3DCoordinate& G, bool BalanceTrim,
                                    TMavaHydrostaticsHeel& Side, TMavaBalanceData& Result) {
  return Calc.BalanceAt(W, G, true, BalanceTrim, Side, Result);
}

void TMavaLoadCaseEngine::Calculate(TMavaHydrostaticCalc& Calc) { Calc.Calculate(); }

bool TMavaLoadCaseEngine::BalanceAtLastPlane(TMavaHydrostaticCalc& Calc, double W, const T3DCoordinate& G,
                                             bool BalanceTrim, TMavaHydrostaticsHeel& Side, TMavaBalanceData& Result,
                                             std::uint8_t PreferredSide) {
  return Calc.BalancedAtLastPlane(W, G, BalanceTrim, Side, Result, PreferredSide);
}
