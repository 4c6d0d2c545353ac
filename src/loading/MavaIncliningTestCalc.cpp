// What the inclining test derives from its data: the floating position at
// the observed drafts, the liquids' contents, the inclining moments and
// tangents of the observations, GM per observation and per pendulum, and
// the lightship weight and centre.
#include <cmath>

#include "foundation/MavaInterpolation.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "loading/MavaIncliningTest.h"
#include "loading/MavaScopedDensity.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaTanklist.h"

namespace {
constexpr double DegreesPerRadian = 57.29577951308232;
constexpr double RadiansPerDegree = 0.017453292519943295;

T3DCoordinate Scaled(const T3DCoordinate& P, double F) { return {P.X * F, P.Y * F, P.Z * F}; }
void AddTo(T3DCoordinate& S, const T3DCoordinate& P, double F) {
  S.X += P.X * F;
  S.Y += P.Y * F;
  S.Z += P.Z * F;
}
}  // namespace

// --- draft readings --------------------------------------------------------------------

bool TMavaIncliningTest::DraftsValid() const {
  // Written so that a NaN anywhere fails.
  auto Read = [](const TMavaIncliningTestDraftReading& d) { return d.DraftPS > 0.001 && d.DraftSB > 0.001; };
  if (UseMidshipMarks)
    return DraftAft.Position + 0.001 < DraftMid.Position && DraftMid.Position + 0.001 < DraftForward.Position &&
           Read(DraftAft) && Read(DraftMid) && Read(DraftForward);
  return DraftForward.Position > DraftAft.Position + 0.001 && Read(DraftAft) && Read(DraftForward);
}

// Puts a straight line through the moulded drafts at the aft and forward marks, reads it at both
// perpendiculars, and sets the hydrostatics to the resulting draft, trim and heel. The outcome is
// kept in FObserved, which the report reads instead of evaluating again.
bool TMavaIncliningTest::DraftsAtPerpendiculars(TMavaObservedDrafts& Out) {
  Out = {};
  if (!DraftsValid()) {
    // Invalid readings count as evaluated too; FObservedValid is what tells them from a usable
    // position.
    FObserved = {};
    FObservedValid = false;
    FEvaluated = true;
    FEvaluatedDensity = WaterDensity;
    return false;
  }
  const TMavaProjectSettings& S = *Owner->ProjectSettings;
  const double xA = DraftAft.Position, TA = DraftAft.MouldedDraft();
  const double xF = DraftForward.Position, TF = DraftForward.MouldedDraft();
  auto Line = [&](double x) { return Interpolate(x, xA, TA, xF, TF, false); };
  const double TAP = Line(S.AftPerpendicular), TFP = Line(S.ForwardPerpendicular);
  Out.Trim = TFP - TAP;
  if (UseMidshipMarks) {
    const double TL = Line(DraftMid.Position);
    if (DeflectionCorrectionActive()) {
      // Positive when the midship draft is deeper than the straight line at that mark. With 4.0
      // aft, 5.0 forward and 4.56 at a mark halfway, the line gives 4.5 and the deflection is
      // 0.06.
      Out.Deflection = DraftMid.MouldedDraft() - TL;
      Out.MeanDraft = (TAP + TFP) * 0.5;
      Out.HydrostaticDraft = Out.MeanDraft;
      // Two thirds of the deflection is the mean ordinate of a parabola that high in the middle:
      // 0.06 on a mean draft of 4.5 gives 4.54. MeanDraft stays uncorrected.
      if (std::fabs(Out.Deflection) > 0.001) Out.HydrostaticDraft += Out.Deflection * 0.6666666666666666;
    } else {
      Out.MeanDraft = Out.HydrostaticDraft = (2 * TL + TAP + TFP) * 0.25;
    }
    Out.Heel = DraftMid.HeelAngle();
  } else {
    Out.MeanDraft = Out.HydrostaticDraft = (TAP + TFP) * 0.5;
    Out.Heel = (DraftAft.HeelAngle() + DraftForward.HeelAngle()) * 0.5;
  }
  TMavaHydrostaticCalc& H = *FHydrostatics;
  {
    // The test's water, set raw: no condition loses its result and the
    // model is not modified; put back also when the integration throws.
    TMavaScopedWaterDensity Water(*Owner->ProjectSettings, WaterDensity);
    H.SetDraft(Out.HydrostaticDraft);
    H.SetTrim(Out.Trim);
    H.SetHeel(Out.Heel);
    // A position that changed clears the results; the same position in the
    // same water and hull keeps them, so the hull is integrated once.
    if (!H.GetCalculated() || !FEvaluated || FEvaluatedDensity != WaterDensity) H.Calculate();
    Out.Waterplane = H.WaterlinePlane();
  }
  FObserved = Out;
  FObservedValid = true;
  FEvaluated = true;
  FEvaluatedDensity = WaterDensity;
  return true;
}

T3DPlane TMavaIncliningTest::ObservedWaterplane() {
  // The position follows the readings as they stand; the hull is integrated
  // again only when the position, the water or the hull changed.
  TMavaObservedDrafts Drafts;
  // For invalid drafts the answer is a level plane with a normal of length one, so callers can
  // still use it as a direction.
  return DraftsAtPerpendiculars(Drafts) ? Drafts.Waterplane : T3DPlane{0.0, 0.0, 1.0, 0.0};
}

// Reads the last hydrostatic result without starting a calculation. A negative value becomes 0,
// while NaN passes through, which is why callers test with !(D > limit).
double TMavaIncliningTest::Displacement() const {
  const double D = FHydrostatics->GetData().Displacement;
  return D < 0.0 ? 0.0 : D;
}

// Clearing the hydrostatics forces a new integration even when the drafts are unchanged. Heel and
// Trim are zeroed first and stay so when the drafts turn out invalid.
bool TMavaIncliningTest::Calculate(bool SkipModelCheck) {
  FHydrostatics->SetCalculated(false);
  Heel = Trim = 0.0;
  FEvaluated = false;
  if (!SkipModelCheck && !Owner->ProjectSettings->DisableSurfaceCheck() && Owner->Edit)
    Owner->Edit->CheckModel(false, true);
  TMavaObservedDrafts Drafts;
  if (!DraftsAtPerpendiculars(Drafts)) return false;
  Heel = Drafts.Heel;
  Trim = Drafts.Trim;
  return true;
}

// --- liquids and weights ---------------------------------------------------------------

bool TMavaWeight::CalculateTankContents(double (&AFilling)[8], double& AWeight, double& AFreeSurfaceMoment) {
  // The result is kept until Calculated is cleared. Filling[4] is the volume, 5 to 7 are the
  // centre, and 0 to 3 are taken over from the tank calculation. A volume near zero, one at or
  // above the tank's capacity, and a partial filling are handled apart.
  if (!Calculated && FTank) {
    Invalidate();
    TTavren* M = Owner->Test()->Model();
    const double V = M->ProjectUnits->VolumeFromWeight(Weight, Density, 1.0);
    const T3DCoordinate G = FTank->GetCenterOfGravity();
    const double Full = FTank->GetVolume();
    // The negated comparison sends NaN here as well. An empty tank still gets the tank's own
    // centre, not the origin.
    if (!(V >= 0.001)) {
      Filling[5] = G.X, Filling[6] = G.Y, Filling[7] = G.Z;
      LiquidPlane = {0.0, 0.0, 1.0, 0.0};
      Calculated = true;
    } else if (V >= Full) {
      // Contents are capped at the tank volume, so less than the entered weight may count: in
      // metric units, 110 t at density 1.025 needs about 107.3, and a tank of 100 takes 102.5 t.
      Filling[4] = Full;
      Filling[5] = G.X, Filling[6] = G.Y, Filling[7] = G.Z;
      ActualWeight = M->ProjectUnits->WeightFromVolume(Full, Density, 1.0);
      LiquidPlane = {0.0, 0.0, 1.0, -1000.0};
      Calculated = true;
    } else {
      // The liquid surface in a part-filled tank lies parallel to the sea, so the observed
      // waterplane supplies its normal.
      const T3DPlane W = Owner->Test()->ObservedWaterplane();
      T3DCoordinate n{W.A, W.B, W.C};
      const double L = std::sqrt(n.X * n.X + n.Y * n.Y + n.Z * n.Z);
      n = L > 0.0 ? Scaled(n, 1.0 / L) : T3DCoordinate{0.0, 0.0, 1.0};
      TMavaScopedTankDensity Liquid(*FTank, Density);
      T3DPlane Plane{0.0, 0.0, 1.0, 0.0};
      TMavaTankVolumeData Data;
      // A failed search leaves Calculated false: the getters then give zero and the next call
      // searches again.
      if (FTank->FindLevelForVolume(V, MavaTanks::PermeabilityOwn, n, Plane, Data)) {
        LiquidPlane = Plane;
        for (int i = 0; i < 4; ++i) Filling[i] = Data.Reserved[i];
        Filling[4] = Data.Volume;
        Filling[5] = Data.Centre.X, Filling[6] = Data.Centre.Y, Filling[7] = Data.Centre.Z;
        ActualWeight = M->ProjectUnits->WeightFromVolume(Data.Volume, Density, 1.0);
        CalculatedFreeSurfaceMoment =
            UsesTankFreeSurface() ? FTank->LiquidSurfaceAtPlane(Plane, MavaTanks::PermeabilityOwn) : 0.0;
        Calculated = true;
      }
    }
  }
  for (int i = 0; i < 8; ++i) AFilling[i] = Filling[i];
  AWeight = ActualWeight;
  AFreeSurfaceMoment = CalculatedFreeSurfaceMoment;
  return Calculated;
}

double TMavaWeight::GetWeight() {
  if (!FTank) return Weight;
  double F[8], W, M;
  return CalculateTankContents(F, W, M) ? W : 0.0;
}

T3DCoordinate TMavaWeight::GetPosition() {
  if (!FTank) return Position;
  double F[8], W, M;
  return CalculateTankContents(F, W, M) ? T3DCoordinate{F[5], F[6], F[7]} : T3DCoordinate{};
}

// IncludeFreeSurface is consulted only for tanks; a free surface moment entered by hand counts
// regardless.
double TMavaWeight::GetFreeSurfaceMoment() {
  if (!FTank) return FreeSurfaceMoment;
  if (!IncludeFreeSurface) return 0.0;
  double F[8], W, M;
  return CalculateTankContents(F, W, M) ? M : 0.0;
}

// Weights and moments are summed and divided at the end: 10 at height 2 and 30 at height 6 give
// 200 / 40 = 5.
TMavaWeightSums TMavaIncliningTest::SumWeights(TMavaWeights& List, bool IncludeTestWeights) {
  TMavaWeightSums S;
  T3DCoordinate Old, M;
  // Test weights enter only the new centre; the callers that read OldCentre pass false.
  if (IncludeTestWeights)
    for (const auto& t : TestWeights) {
      S.Weight += t->Weight;
      AddTo(M, t->Position, t->Weight);
    }
  for (const auto& w : List.Items) {
    const double W = w->GetWeight();
    S.Weight += W;
    S.FreeSurfaceMoment += w->GetFreeSurfaceMoment();
    AddTo(Old, w->OldPosition, W);
    AddTo(M, w->GetPosition(), W);
  }
  if (std::fabs(S.Weight) > 1e-6) {
    S.OldCentre = Scaled(Old, 1.0 / S.Weight);
    S.Centre = Scaled(M, 1.0 / S.Weight);
  } else {
    S.OldCentre = Old;
    S.Centre = M;
  }
  return S;
}

// --- observations ----------------------------------------------------------------------

T3DCoordinate TMavaIncliningTestMove::WeightPosition(const TMavaIncliningWeight* Weight) const {
  if (!Weight) return {};
  // Shifts change only Y. From y = 0, shifts of +5, none and -8 in three observations put the
  // weight at 5, 5 and -3.
  T3DCoordinate P = Weight->Position;
  // One pass over the observations up to this one: each starts where the
  // previous left the weight, and the last shift of the weight in it counts.
  for (const auto& m : Owner->Moves) {
    const T3DCoordinate Before = P;
    for (const auto& s : m->Shifts)
      if (s->TestWeight == Weight) {
        P = Before;
        P.Y += s->Distance;
      }
    if (m.get() == this) break;
  }
  return P;
}

T3DCoordinate TMavaIncliningTestWeightShift::PositionBefore() const {
  if (!TestWeight) return {};
  const std::int32_t i = Owner->Index();
  if (i <= 0) return TestWeight->Position;
  return Owner->Test()->Move(i - 1)->WeightPosition(TestWeight);
}

T3DCoordinate TMavaIncliningTestWeightShift::PositionAfter() const {
  if (!TestWeight) return {};
  T3DCoordinate P = PositionBefore();
  P.Y += Distance;
  return P;
}

// Counts the shifts of this observation alone, to be paired with RelativeTangent, the change since
// the previous one.
double TMavaIncliningTestMove::ShiftingMoment() const {
  double M = 0.0;
  for (const auto& s : Shifts) M += s->Moment();
  return M;
}

// The moment relative to the entered positions. A weight of 10 that started at y = 0 and now
// stands at -3 adds -30, whatever moves brought it there.
double TMavaIncliningTestMove::TotalInclMoment() const {
  double M = 0.0;
  for (const auto& w : Owner->TestWeights) {
    const double dy = WeightPosition(w.get()).Y - w->Position.Y;
    if (std::fabs(dy) > 1e-5) M += w->Weight * dy;
  }
  return M;
}

double TMavaIncliningTestMove::Tangent(std::int32_t I) const {
  const TMavaIncliningPendulum* P = Owner->Pendulum(I);
  if (!P || !(P->Length > 0.001) || static_cast<std::size_t>(I) >= Readings.size()) return 0.0;
  return Readings[static_cast<std::size_t>(I)] / P->Length;
}

double TMavaIncliningTestMove::Angle(std::int32_t I) const { return std::atan(Tangent(I)) * DegreesPerRadian; }

double TMavaIncliningTestMove::RelativeTangent(std::int32_t I) const {
  const TMavaIncliningPendulum* P = Owner->Pendulum(I);
  if (!P || !(P->Length > 0.001)) return 0.0;
  const std::int32_t k = Index();
  if (k <= 0) return Tangent(I);
  // The previous observation is the base even when discarded, because the shifts of this one start
  // from there too.
  return Tangent(I) - Owner->Move(k - 1)->Tangent(I);
}

// GM is moment over tangent times displacement: 50 / (0.01 * 5000) = 1.0. Without a noticeable
// tilt the result is 0.
double TMavaIncliningTestMove::GM(std::int32_t I) const {
  const double R = RelativeTangent(I), D = Owner->Displacement();
  if (!(std::fabs(R) > 1e-6) || !(D > 1e-6)) return 0.0;
  return ShiftingMoment() / (R * D);
}

// --- pendulums -------------------------------------------------------------------------

double TMavaIncliningPendulum::Reading(std::int32_t K) const {
  const TMavaIncliningTestMove* M = Owner->Move(K);
  const std::int32_t i = Index();
  return M && i >= 0 && static_cast<std::size_t>(i) < M->Readings.size() ? M->Readings[static_cast<std::size_t>(i)]
                                                                          : 0.0;
}

double TMavaIncliningPendulum::Tangent(std::int32_t K) const {
  const TMavaIncliningTestMove* M = Owner->Move(K);
  return M && Index() >= 0 ? M->Tangent(Index()) : 0.0;
}

double TMavaIncliningPendulum::RelativeTangent(std::int32_t K) const {
  const TMavaIncliningTestMove* M = Owner->Move(K);
  return M && Index() >= 0 ? M->RelativeTangent(Index()) : 0.0;
}

double TMavaIncliningPendulum::Angle(std::int32_t K) const {
  const TMavaIncliningTestMove* M = Owner->Move(K);
  return M && Index() >= 0 ? M->Angle(Index()) : 0.0;
}

double TMavaIncliningPendulum::GM(std::int32_t K) const {
  const TMavaIncliningTestMove* M = Owner->Move(K);
  return M && Index() >= 0 ? M->GM(Index()) : 0.0;
}

// Fits the tangent against the total moment over the observations not discarded. A constant offset
// in the readings goes into Intercept and leaves Slope alone.
bool TMavaIncliningPendulum::TangentLine(double& Slope, double& Intercept) const {
  Slope = Intercept = 0.0;
  const std::int32_t i = Index();
  if (i < 0) return false;
  TMava2DCoordinateArray Points;
  for (const auto& m : Owner->Moves)
    if (!m->Discard) Points.push_back({m->TotalInclMoment(), m->Tangent(i)});
  return LinearRegression(Points, static_cast<int>(Points.size()), Slope, Intercept);
}

double TMavaIncliningPendulum::AverageGM() const {
  double Slope = 0.0, Intercept = 0.0;
  const double D = Owner->Displacement();
  // Without a displacement there is no GM to give.
  if (!TangentLine(Slope, Intercept) || Slope == 0.0 || !(D > 1e-6)) return 0.0;
  // Tangent equals moment / (displacement * GM), so the slope is 1 / (displacement * GM): 0.0002
  // at 5000 gives 1.0.
  return 1.0 / Slope / D;
}

// --- the ship as inclined and the lightship --------------------------------------------

double TMavaIncliningTest::FreeSurfaceCorrection() {
  const double D = Displacement();
  if (!(D > 1e-6)) return 0.0;
  return SumWeights(LiquidsToRemove, false).FreeSurfaceMoment / D;
}

double TMavaIncliningTest::AverageGM() {
  if (TestKind == TkLightweightSurvey && LightshipVCG > 1e-5) {
    const double D = Displacement();
    if (!(D > 1e-6)) return 0.0;
    const TMavaWeightSums Remove = SumWeights(WeightsToRemove, false), Liquids = SumWeights(LiquidsToRemove, false),
                          Relocate = SumWeights(WeightsToRelocate, false), Add = SumWeights(WeightsToAdd, false);
    // This reverses the vertical part of LightshipCentreOfGravity: what is taken off there is put
    // back here, and the other way round. V / D is then the height of the ship's centre during the
    // test, and the lightship height comes out as LightshipVCG again.
    const double V = LightshipWeight() * LightshipVCG + Remove.Weight * Remove.Centre.Z +
                     Liquids.Weight * Liquids.Centre.Z + Relocate.Weight * Relocate.OldCentre.Z -
                     Relocate.Weight * Relocate.Centre.Z - Add.Weight * Add.Centre.Z;
    return FHydrostatics->GetData().KMt - V / D - FreeSurfaceCorrection();
  }
  if (Pendulums.empty()) return 0.0;
  double Sum = 0.0;
  for (const auto& p : Pendulums) Sum += p->AverageGM();
  return Sum / static_cast<double>(Pendulums.size());
}

T3DCoordinate TMavaIncliningTest::CentreOfGravityAsInclined() {
  const TMavaHydrostaticsData& D = FHydrostatics->GetData();
  // GM' already contains the loss from free surfaces, so the correction comes off as well to reach
  // the centre of gravity: 8.0 - 1.0 - 0.05 = 6.95.
  const double KG = D.KMt - AverageGM() - FreeSurfaceCorrection();
  const double Lpp = Owner->ProjectSettings->LengthBetweenPerpendiculars();
  const T3DCoordinate& B = D.CenterOfBuoyancy;
  T3DCoordinate G;
  // At rest, gravity and buoyancy act on one vertical, which is tilted in ship axes. A trim of 1.0
  // over 100 with a height difference of 4.5 puts G.X 0.045 below B.X.
  G.X = Lpp > 0.0 ? B.X - (Trim / Lpp) * (KG - B.Z) : B.X;
  G.Y = B.Y - std::tan(Heel * RadiansPerDegree) * (KG - B.Z);
  G.Z = KG;
  return G;
}

// Relocated weights stay aboard and so are absent from this sum. For example, 5000 - 60 - 400 + 20
// = 4560.
double TMavaIncliningTest::LightshipWeight() {
  return Displacement() - SumWeights(WeightsToRemove, TestKind == TkInclining).Weight -
         SumWeights(LiquidsToRemove, false).Weight + SumWeights(WeightsToAdd, false).Weight;
}

void TMavaIncliningTest::LightshipCentreOfGravity(T3DCoordinate& G) {
  const double W = LightshipWeight();
  // G keeps the caller's value when next to no weight is left, so it must be filled beforehand.
  if (W < 1e-5) return;
  T3DCoordinate M = Scaled(CentreOfGravityAsInclined(), Displacement());
  const TMavaWeightSums Remove = SumWeights(WeightsToRemove, TestKind == TkInclining);
  const TMavaWeightSums Liquids = SumWeights(LiquidsToRemove, false);
  const TMavaWeightSums Relocate = SumWeights(WeightsToRelocate, false);
  const TMavaWeightSums Add = SumWeights(WeightsToAdd, false);
  AddTo(M, Remove.Centre, -Remove.Weight);
  AddTo(M, Liquids.Centre, -Liquids.Weight);
  // A relocated weight goes out at its old centre and comes back at the new one.
  AddTo(M, Relocate.OldCentre, -Relocate.Weight);
  AddTo(M, Relocate.Centre, Relocate.Weight);
  AddTo(M, Add.Centre, Add.Weight);
  G = Scaled(M, 1.0 / W);
}
