// The stability curve records, the plane at a heel, the equilibrium on a
// curve and the curve of the hull at a draft and trim.
#include "hydrostatics/MavaStabilityCurve.h"

#include <cmath>
#include <numbers>

#include "hydrostatics/MavaCalculationProgress.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "model/MavaEdit.h"
#include "model/MavaInputRanges.h"
#include "model/MavaProjectSettings.h"
#include "model/TavrenUnit.h"

namespace {

constexpr double CurveRad = std::numbers::pi / 180.0;

T3DPlane BlendPlanes(const T3DPlane& P, const T3DPlane& Q, double t) {
  return {P.A + (Q.A - P.A) * t, P.B + (Q.B - P.B) * t, P.C + (Q.C - P.C) * t, P.D + (Q.D - P.D) * t};
}

bool BracketPlane(const TMavaCriteriaData& Data, double X, T3DPlane& Plane) {
  for (std::size_t i = 1; i < Data.size(); ++i) {
    const double h0 = Data[i - 1].Heel, h1 = Data[i].Heel;
    if (h0 <= X && X <= h1) {
      const double t = std::fabs(h1 - h0) > 1e-5 ? (X - h0) / (h1 - h0) : 0.5;
      Plane = BlendPlanes(Data[i - 1].WaterlinePlane, Data[i].WaterlinePlane, t);
      return true;
    }
  }
  return false;
}

struct TCurvePoint {
  double Heel, GZ;
  T3DPlane Plane;
};

}  // namespace

void ClearCriteriaRecord(TMavaCriteriaRecord& Record) { Record = TMavaCriteriaRecord{}; }

TMavaCriteriaRecord CriteriaRecordFromRow(const TMavaLoadCaseData& Row) {
  TMavaCriteriaRecord R;
  R.Heel = std::fabs(Row.Heel);
  R.GZ = Row.GZ;
  R.KNSinHeel = Row.KNSinHeel;
  R.WaterlinePlane = Row.WaterlinePlane;
  R.VCGSinHeel = Row.VCGSinHeel;
  R.GGSinHeel = Row.GGSinHeel;
  R.TCGCosHeel = Row.TCGCosHeel;
  R.CriteriaValue = Row.RowValue3;
  R.GGSinHeelDerived = Row.GGSinHeelDerived;
  R.SecondPlane = Row.SecondPlane;
  R.Displacement = Row.Displacement;
  return R;
}

int CriteriaDataCount(const TMavaCriteriaData& Data) { return static_cast<int>(Data.size()); }
void ClearCriteriaData(TMavaCriteriaData& Data) { Data.clear(); }
void AddCriteriaRecord(TMavaCriteriaData& Data, const TMavaCriteriaRecord& Record) { Data.push_back(Record); }
void SetCriteriaData(TMavaCriteriaData& Target, const TMavaCriteriaData& Source) { Target = Source; }

bool InterpolateCriteriaPlane(const TMavaCriteriaData& Data, double Heel, T3DPlane& Plane) {
  Plane = T3DPlane{};
  if (BracketPlane(Data, Heel, Plane)) return true;
  if (Heel < 0.0 && BracketPlane(Data, -Heel, Plane)) {
    Plane.B = -Plane.B;
    return true;
  }
  Plane = T3DPlane{};
  return false;
}

bool FloatingPositionOfPlane(const TTavren& Model, const T3DPlane& Plane, double& Heel, double& Draft, double& Trim) {
  Heel = Draft = Trim = 0.0;
  if (!(std::fabs(Plane.C) > 1e-12)) return false;
  // The plane holds the direction (0, cos heel, sin heel): B cos + C sin = 0.
  Heel = std::atan2(-Plane.B, Plane.C) / CurveRad;
  const TMavaProjectSettings& P = *Model.ProjectSettings;
  auto DraftAt = [&](double X) { return -(Plane.A * X + Plane.D) / Plane.C; };
  const double Ap = P.AftPerpendicular, Fp = P.ForwardPerpendicular;
  Draft = DraftAt((Ap + Fp) / 2.0);
  Trim = DraftAt(Fp) - DraftAt(Ap);
  return true;
}

bool FindEquilibrium(const TMavaCriteriaData& Data, const TTavren* Model, double& Heel, double& Draft, double& Trim,
                     T3DPlane& Plane, double HeelLimit, bool AcceptAny) {
  Heel = Draft = Trim = 0.0;
  if (!Model || Data.size() < 2) return false;
  std::vector<TCurvePoint> Work;
  Work.reserve(Data.size() * 2);
  double b = 0.0, b0 = 0.0;
  for (const TMavaCriteriaRecord& R : Data) {
    Work.push_back({R.Heel, R.GZ, R.WaterlinePlane});
    if (std::fabs(R.Heel) < HeelLimit) {
      b = R.GZ;
      b0 = R.TCGCosHeel;
    }
  }
  // A curve that rights from the start heels to the other side: its mirror
  // image about the lever at the upright position (GZ' = 2b - GZ) gives the
  // negative heels, with the planes mirrored in the centre plane. A centre
  // of gravity off the centre line keeps its lever TCG cos(phi) on the same
  // side at -phi, while KN and the heights' terms change sign: the mirror
  // is -GZ - 2 TCG cos(phi), so the lever's fall from its upright value,
  // 2 (TCG - TCG cos(phi)), comes off too. Without the term (a damage
  // case's curve) the mirror is the plain one.
  // The upright record is its own mirror image; a curve that starts at a
  // heel (a first heel of 5) has its first record mirrored too, so that a
  // small list to the other side lies between -5 and 5, not -10 and 5.
  if (Work.front().GZ > 0.0) {
    const std::size_t From = std::fabs(Data.front().Heel) < HeelLimit ? 1 : 0;
    for (std::size_t i = From; i < Data.size(); ++i) {
      const double Mirrored = 2.0 * b - Data[i].GZ + 2.0 * (b0 - Data[i].TCGCosHeel);
      TCurvePoint C{-std::fabs(Data[i].Heel), Mirrored, Data[i].WaterlinePlane};
      C.Plane.B = -C.Plane.B;
      if (C.Heel < Work.front().Heel && Work.front().GZ > 0.0) {
        Work.insert(Work.begin(), C);
        if (C.GZ < 0.0) break;
      }
    }
  }
  bool Found = false;
  for (std::size_t k = 1; k < Work.size(); ++k) {
    const double g0 = Work[k - 1].GZ, g1 = Work[k].GZ;
    if (!(g0 <= 0.0 && g1 >= 0.0 && (AcceptAny || g0 < g1))) continue;
    const double u = g1 != g0 ? -g0 / (g1 - g0) : 0.5;
    const T3DPlane P = BlendPlanes(Work[k - 1].Plane, Work[k].Plane, u);
    double h = 0.0, d = 0.0, t = 0.0;
    FloatingPositionOfPlane(*Model, P, h, d, t);
    if (!Found || std::fabs(h) < std::fabs(Heel)) {
      Found = true;
      Plane = P;
      Heel = h;
      Draft = d;
      Trim = t;
    }
  }
  return Found;
}

bool FindEquilibriumHeel(const TMavaCriteriaData& Data, const TTavren* Model, double& Heel, double HeelLimit,
                         bool AcceptAny) {
  double Draft = 0.0, Trim = 0.0;
  T3DPlane Plane{};
  return FindEquilibrium(Data, Model, Heel, Draft, Trim, Plane, HeelLimit, AcceptAny);
}

void TMavaCriteriaInput::Init() {
  TTavren* Keep = Ship;
  *this = TMavaCriteriaInput{};
  Ship = Keep;
}

void TMavaCriteriaInput::ClearResults() {
  ResultValue1 = ResultValue2 = 0.0;
  GrainCount = 0;
  GrainHeelingMoments.clear();
}

void TMavaCriteriaInput::AddState(const TMavaBalanceData& State) {
  TMavaCriteriaRecord R;
  R.Heel = std::fabs(State.Heel);
  R.WaterlinePlane = State.WaterlinePlane;
  R.KNSinHeel = State.KN;
  R.Displacement = State.Displacement;
  CriteriaData.push_back(R);
}

void TMavaCriteriaInput::SetCriticalPoints(const TUsedCriticalPoints& Points) {
  CriticalPointCount = static_cast<std::int32_t>(Points.Count());
  CriticalPoints.clear();
  for (std::size_t i = 0; i < Points.Count(); ++i)
    CriticalPoints.push_back(Points.CriticalPoint(static_cast<std::int32_t>(i)));
}

void TMavaEdit::CalculateStabilityCurve(double Draft, double Trim, bool FixedTrim, TMavaInputRange Heels,
                                        std::uint8_t Side, TMavaCriteriaInput& Output,
                                        TMavaCalculationProgress* Progress) {
  Output.Init();
  Output.SetShip(&Owner);
  const TMavaProjectSettings& P = *Owner.ProjectSettings;
  TMavaHydrostaticCalc Calc(&Owner, true);
  Calc.WaveSettings.Assign(P.Wave);
  // The hull's layers, boxes and leak points are gathered once for the
  // whole curve, not once per heel's balance.
  TMavaHydrostaticCalc::THeldHull Hold(Calc);
  // One heel's floating plane lies close to the last one's: each balance
  // starts its draft search there.
  Calc.FollowDraftSearches(true);
  const TFloatArray Values = Heels.GetValues();
  // Sides 0 and 1 heel to the positive side; the levers are signed to the
  // side heeled to. Any other value is passed on and fails the balancing.
  TMavaHydrostaticsHeel HeelSide = Side == 2 ? HhStarboard : Side <= 1 ? HhPort : TMavaHydrostaticsHeel(Side);
  const double OriginZ = P.Origin().Z;
  double W = 0.0;
  T3DCoordinate G;
  for (std::size_t i = 0; i < Values.size(); ++i) {
    if (Progress && Progress->Aborted()) break;
    const double h = std::fabs(Values[i]);
    Calc.SetHeel(Side == 2 ? -h : h);
    if (i == 0) {
      Calc.SetTrim(Trim);
      Calc.SetDraft(Draft);
      Calc.Calculate();
      const TMavaHydrostaticsData& D = Calc.Data;
      W = D.Displacement;
      const T3DCoordinate B = D.CenterOfBuoyancy;
      const T3DPlane& N = D.WaterlinePlane;
      const double Len = std::sqrt(N.A * N.A + N.B * N.B + N.C * N.C);
      G = {B.X, B.Y, OriginZ};
      if (P.TrimBalancing() == 0 && Len > 0.0 && std::fabs(N.C / Len) > 1e-9) {
        // Exact: on B's line along the waterplane's normal, at the origin's height.
        const double s = (OriginZ - B.Z) / N.C;
        G = {B.X + s * N.A, B.Y + s * N.B, OriginZ};
      }
      // The lever of the first heel, signed to the side heeled to.
      const T3DCoordinate b = Calc.ShipToFloating(B);
      const T3DCoordinate p = Calc.ShipToFloating({B.X, 0.0, OriginZ});
      // The record carries the heel it was calculated at: a series that
      // starts at 5 degrees has its first lever, plane and heel at 5, so
      // that a plane looked up at a heel or an equilibrium near upright
      // never takes the 5 degree plane for the upright one.
      TMavaCriteriaRecord First;
      ClearCriteriaRecord(First);
      First.Heel = h;
      First.KNSinHeel = Side == 2 ? p.Y - b.Y : b.Y - p.Y;
      First.WaterlinePlane = D.WaterlinePlane;
      AddCriteriaRecord(Output.CriteriaData, First);
      Output.InputValues1[0] = Calc.GetDraft();
      Output.InputValues1[1] = Calc.GetTrim();
      Output.InputValues1[2] = D.LengthWaterline;
      Output.InputValues1[4] = D.Displacement;
      Output.InputValues2[3] = D.KMt;
      Output.InputValues2[4] = D.KMl;
      Output.InputPlane = Calc.WaterlinePlane();
      Output.CenterOfGravity = {G.X, 0.0, G.Z};
      // The displacement grows with the immersion by the waterplane's area
      // in the weight of the water the volume displaces.
      const double Slope = D.MouldedVolume > 0.0 ? D.WaterPlaneArea * D.Displacement / D.MouldedVolume : 0.0;
      Calc.NoteFloatingPlane(D.WaterlinePlane, Slope);
    } else {
      Calc.SetTrim(FixedTrim ? Trim : 0.0);
      TMavaHydrostaticsHeel S = HeelSide;
      TMavaBalanceData State;
      if (Calc.Balance(W, G, true, !FixedTrim, S, State, nullptr, nullptr, nullptr, nullptr, nullptr, 0, Progress))
        Output.AddState(State);
    }
    if (Progress)
      Progress->Step(1);
    else
      Owner.StepProgress(1);
  }
}
