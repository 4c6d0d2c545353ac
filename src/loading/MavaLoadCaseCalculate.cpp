// The stability calculation of a loading condition: the ship floated at
// every heel of the list with the condition's weight and centre, one
// righting-lever row per heel, the areas under the curve, the equilibrium
// heel, the particulars there, the crest/trough mean in a wave, the roll
// period and the criteria (see docs/architecture.md, "Loading conditions:
// the stability calculation").
#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>

#include "criteria/MavaCriteriaSet.h"
#include "hydrostatics/MavaHydrostaticCalc.h"
#include "loading/MavaLoadCase.h"
#include "loading/MavaLoadCaseList.h"
#include "loading/MavaScopedDensity.h"
#include "model/MavaEdit.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaWindSilhouette.h"
#include "model/TavrenUnit.h"
#include "platform/DialogService.h"
#include "surface/MavaSubdivisionLayer.h"

namespace {

constexpr double CalcDegToRad = std::numbers::pi / 180.0;

TMavaLoadCaseEngine& DefaultEngine() {
  static TMavaLoadCaseEngine Engine;
  return Engine;
}

// The height of Plane at (X, 0) above Base.
double PlaneHeightAt(const T3DPlane& P, double X, double Base) {
  return std::fabs(P.C) > 1e-12 ? -(P.A * X + P.D) / P.C - Base : 0.0;
}

// The factor from the engine's trim to the reported one: 1, but within 0.01
// degree of 90 degrees of heel the cosine of the heel the engine's frames
// take there (0.01 degree off 90, see TrimAngle).
double SideTrimFactor(double Heel) {
  if (!(std::fabs(std::fabs(Heel) - 90.0) < 0.01)) return 1.0;
  const double h = Heel >= 0.0 ? Heel - 0.01 : Heel + 0.01;
  return std::cos(h * CalcDegToRad);
}

// The cosine of the heel the engine's frames take at Heel (kept 0.01
// degree off 90 degrees, see TrimAngle): the engine's trim times it is
// -Lpp tan(trim angle) at every heel.
double FrameHeelCos(double Heel) {
  double h = Heel;
  if (std::fabs(std::fabs(h) - 90.0) < 0.01) h = h >= 0.0 ? h - 0.01 : h + 0.01;
  return std::cos(h * CalcDegToRad);
}

// The trim a row and the solution report. The engine's trim is the draft at
// FP minus the draft at AP on the centre line, Lpp tan(trim angle) /
// cos(heel); on its side (90 degrees) the centre line lies in the
// waterplane and that difference has no finite value (about -912 m for a
// trim angle of 0.1 degree). There the trim is the one the waterplane's
// slope along the ship gives, Lpp tan(trim angle), the limit of the
// engine's trim times cos(heel).
double ReportedTrim(double Trim, double Heel) { return Trim * SideTrimFactor(Heel); }
// The engine's trim of a reported one.
double EngineTrim(double Trim, double Heel) { return Trim / SideTrimFactor(Heel); }

bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
bool SameBits(const T3DCoordinate& a, const T3DCoordinate& b) {
  return SameBits(a.X, b.X) && SameBits(a.Y, b.Y) && SameBits(a.Z, b.Z);
}
bool SameBits(const T3DPlane& a, const T3DPlane& b) {
  return SameBits(a.A, b.A) && SameBits(a.B, b.B) && SameBits(a.C, b.C) && SameBits(a.D, b.D);
}
bool SameTrail(const TMavaHydrostaticCalc::TDraftTrail& a, const TMavaHydrostaticCalc::TDraftTrail& b) {
  if (a.Follow != b.Follow || a.Found.size() != b.Found.size()) return false;
  for (std::size_t i = 0; i < a.Found.size(); ++i) {
    const TMavaHydrostaticCalc::TFoundPlane &p = a.Found[i], &q = b.Found[i];
    if (!SameBits(p.Heel, q.Heel) || !SameBits(p.Trim, q.Trim) || !SameBits(p.Plane, q.Plane) ||
        !SameBits(p.Slope, q.Slope))
      return false;
  }
  return true;
}

// The last balance of a run: what it was asked, and the state of the
// hydrostatic calculation it left behind.
struct TBalanceMemo {
  bool Valid = false;
  double W = 0.0;
  T3DCoordinate G;
  bool FreeTrim = false;
  std::uint8_t Preferred = 0;
  TMavaHydrostaticsHeel SideIn = HhAuto, SideOut = HhAuto;
  double Heel = 0.0, Trim = 0.0, Draft = 0.0;
  TMavaHydrostaticCalc::TDraftTrail Trail;
  TMavaHydrostaticsData Data;
  bool Calculated = false;
  std::uint8_t Status = 0;
  TMavaBalanceData Result;
};

// The list's change notification taken off for a while.
class TQuietList {
public:
  explicit TQuietList(TMavaLoadCaseList& AList) : List(AList), Kept(std::move(AList.OnLoadCaseChange)) {
    List.OnLoadCaseChange = nullptr;
  }
  ~TQuietList() { List.OnLoadCaseChange = std::move(Kept); }
  TQuietList(const TQuietList&) = delete;
  TQuietList& operator=(const TQuietList&) = delete;

private:
  TMavaLoadCaseList& List;
  std::function<void(TMavaLoadCase*, bool)> Kept;
};

// Everything a calculation changes in the project for its length, put back
// by the destructor: also when the engine throws, the layers switched on,
// the loading-computer tanks, the water density, the progress, the busy
// cursor and the draft searches' series are as before.
struct TCalculationScope {
  TMavaLoadCase& C;
  TTavren* M = nullptr;
  std::vector<TMavaSubdivisionLayer*> LayersOn;
  bool LoadicatorOn = false;
  std::optional<TMavaScopedWaterDensity> Density;
  bool KeptFollow = false;
  bool KeptKeep = false;
  std::optional<TBusyCursor> Busy;

  explicit TCalculationScope(TMavaLoadCase& AC) : C(AC), M(AC.Model()) {}
  TCalculationScope(const TCalculationScope&) = delete;
  TCalculationScope& operator=(const TCalculationScope&) = delete;
  ~TCalculationScope() {
    try {
      for (TMavaSubdivisionLayer* L : LayersOn) L->SetUseInHydrostatics(false);
      if (LoadicatorOn) C.SetLoadicatorTanksActive(false);
      if (M) M->ResetProgress();
      C.InvalidateItemResults(false);
      Density.reset();
      C.HydrostaticCalc().FollowDraftSearches(KeptFollow);
      C.HydrostaticCalc().KeepPlanes(KeptKeep);
    } catch (...) {
      // Nothing may leave a destructor; what could be put back is.
    }
  }
};

class TStabilityRun {
public:
  TStabilityRun(TMavaLoadCase& AC, bool ASearch, std::vector<double> AHeels)
      : C(AC), E(AC.HydrostaticCalc()), Engine(AC.Engine()), M(AC.Model()), L(*AC.Owner), O(AC.Owner->Options),
        Sol(AC.Solution), Search(ASearch), Heels(std::move(AHeels)), Scope(AC) {}

  bool Run();

private:
  TMavaLoadCase& C;
  TMavaHydrostaticCalc& E;
  TMavaLoadCaseEngine& Engine;
  TTavren* M;
  TMavaLoadCaseList& L;
  const TMavaLoadCaseListOptions& O;
  TMavaLoadCaseSolution& Sol;
  bool Search;
  std::vector<double> Heels;
  TCalculationScope Scope;
  // The hull's layers, boxes and leak points gathered once for the whole
  // run (after the layers of the criteria are switched on and the objects
  // placed), not once per balance: let go before the scope puts the layers
  // back.
  std::optional<TMavaHydrostaticCalc::THeldHull> Hold;

  TMavaHydrostaticsHeel Side = HhAuto;
  TMavaHydrostaticsHeel LoadSide = HhAuto;
  bool Aborted = false;
  TMavaLoadCaseBalance S;  // the balance of the current heel
  T3DCoordinate G;         // the centre of the last solve
  double Err = 0.0;        // its longitudinal lever error
  double Lwl = 0.0;        // waterline length for the roll period
  TBalanceMemo Memo;       // the balance before this one
  // The floating positions this calculation starts from (those of the last
  // one of the condition, or none), and those its sweep finds.
  using TPosition = TMavaLoadCaseStarts::TPosition;
  TMavaLoadCaseStarts::TKey Key;
  std::vector<TPosition> Use, Swept;
  void ChooseStarts();
  void KeepStarts();
  // The position found before at Heel, or mirrored from the other side
  // (a change of filling may make the ship list the other way): the plane
  // of a hull symmetric about its centre plane carrying the same weight.
  std::optional<TPosition> StartAt(double Heel) const {
    for (const TPosition& P : Use)
      if (std::fabs(P.Heel - Heel) < 1e-9) return P;
    for (TPosition P : Use)
      if (std::fabs(P.Heel + Heel) < 1e-9) {
        P.Heel = Heel;
        P.Plane.B = -P.Plane.B;
        P.Data.WaterlinePlane.B = -P.Data.WaterlinePlane.B;
        P.Data.CenterOfBuoyancy.Y = -P.Data.CenterOfBuoyancy.Y;
        P.Data.CenterOfFlotation.Y = -P.Data.CenterOfFlotation.Y;
        P.G.Y = -P.G.Y;
        P.Upright.Y = -P.Upright.Y;
        return P;
      }
    return std::nullopt;
  }
  void StartFrom(const TPosition& P);

  void Prepare();
  bool Poll();
  bool SolveEquilibrium(bool UpdateFreeSurface);
  bool BalanceOnce(double W, const T3DCoordinate& Centre, bool FreeTrim, std::uint8_t Preferred);
  void EstimateUprightStart();
  double LeverError(const T3DCoordinate& Centre) const;
  void StoreResult(const TMavaLoadCaseBalance& B, TMavaLoadCaseData& Row);
  void FindEquilibriumAngle(TMavaLoadCaseBalance& Found);
  void StartTrialBetween(const T3DPlane& A, const T3DPlane& B, double f);
  void InsertEquilibriumRow(const TMavaLoadCaseBalance& Found);
  void LeverTerms();
  void AverageCrestTrough();
  void FillCriteriaInput();
  void EvaluateCriteria();
  void DraftMarks();
  double Vcg() const { return C.CentreOfGravity().Z; }
  // The rows of the last (at most) three heels, latest last, when their
  // heels differ from one another and from Heel.
  std::size_t LastRows(double Heel) const {
    const auto& R = Sol.Results;
    std::size_t n = 0;
    for (std::size_t i = R.size(); i-- > 0 && n < 3;) {
      bool Distinct = std::fabs(R[i].Heel - Heel) > 1e-6;
      for (std::size_t j = i + 1; j < R.size(); ++j) Distinct = Distinct && std::fabs(R[i].Heel - R[j].Heel) > 1e-6;
      if (!Distinct) break;
      ++n;
    }
    return n;
  }
  // The Lagrange weight at Heel of row k among the last n rows.
  double RowWeight(std::size_t n, std::size_t k, double Heel) const {
    const auto& R = Sol.Results;
    const std::size_t b = R.size() - n;
    double w = 1.0;
    for (std::size_t j = 0; j < n; ++j)
      if (j != k) w *= (Heel - R[b + j].Heel) / (R[b + k].Heel - R[b + j].Heel);
    return w;
  }
  // The start trim at Heel: the waterplane's slope along the ship (the
  // engine's trim times the cosine of the heel its frames take) carried on
  // over the heel from the last rows. The engine's trim itself grows as
  // 1/cos(heel) towards 90 degrees and changes sign past it, so carried on
  // over those heels it gave starts thousands of metres off.
  double StartTrim(double Heel) const {
    const auto& R = Sol.Results;
    if (R.empty()) return 0.0;
    const std::size_t n = LastRows(Heel);
    auto Slope = [](const TMavaLoadCaseData& Row) { return EngineTrim(Row.Trim, Row.Heel) * FrameHeelCos(Row.Heel); };
    const double Last = Slope(R.back()) / FrameHeelCos(Heel);
    if (n < 2) return std::isfinite(Last) ? Last : EngineTrim(R.back().Trim, R.back().Heel);
    double t = 0.0;
    for (std::size_t k = 0; k < n; ++k) t += RowWeight(n, k, Heel) * Slope(R[R.size() - n + k]);
    t /= FrameHeelCos(Heel);
    return std::isfinite(t) ? t : Last;
  }
  void StartDraftSearch(double Heel);
  // Items whose results the floating position changes: tank contents, and
  // the loads hanging from cranes and A-frames.
  bool MovingItems() const {
    for (std::int32_t i = 0; i < C.ItemCount(); ++i) {
      const std::uint8_t K = C.Item(i)->Kind();
      if (HasTankResults(K) || K == ikCrane || K == ikAFrame) return true;
    }
    return false;
  }
  bool AlternativeFrame() const { return M && M->ProjectSettings->TrimBalancing() == 1; }
};

bool TStabilityRun::Poll() {
  if (M && M->Edit && M->Edit->OnCalculationStep) {
    M->Edit->OnCalculationStep(&C, Aborted);
    if (M->OnProcessMessages) M->OnProcessMessages();
  }
  return Aborted;
}

void TStabilityRun::Prepare() {
  // 1-3: the condition goes not calculated without telling the list (it is
  // told once the calculation ends).
  {
    TQuietList Quiet(L);
    for (IMavaCriterionSection* Section : C.CriterionSectionsToCheck())
      if (IMavaCriteriaSet* Set = CriteriaSetOf(Section))
        for (TMavaSubdivisionLayer* Layer : Set->HullLayers())
          if (Layer && !Layer->GetUseInHydrostatics() &&
              std::find(Scope.LayersOn.begin(), Scope.LayersOn.end(), Layer) == Scope.LayersOn.end()) {
            Layer->SetUseInHydrostatics(true);
            Scope.LayersOn.push_back(Layer);
          }
    C.SetCalculated(false);
  }
  const bool Loadicator = C.UsesLoadicatorTanks();
  // 4-6
  Scope.Busy.emplace();
  if (C.Settings.UseDensity && M) Scope.Density.emplace(*M->ProjectSettings, C.Settings.Density);
  if (C.Settings.Wave.IsValid())
    E.WaveSettings = C.Settings.Wave;
  else
    E.WaveSettings.Active = false;
  if (Loadicator) {
    Scope.LoadicatorOn = true;
    C.SetLoadicatorTanksActive(true);
  }
  // 7-9
  E.SetTrim(0.0);
  E.SetHeel(0.0);
  Sol.Clear();
  Side = static_cast<TMavaHydrostaticsHeel>(O.HydrostaticsHeel);
  Sol.NoEquilibrium = false;
  C.PlaceMoveableObjects();
  // The heels follow one another: each draft search starts where the last
  // heel floated.
  Scope.KeptFollow = E.FollowsDraftSearches();
  E.FollowDraftSearches(false);
  E.FollowDraftSearches(true);
  Hold.emplace(E);
  ChooseStarts();
  // The hull's planes kept by the calculations before this one go with the
  // floating positions they found; this one keeps its own for the next.
  if (Use.empty()) E.DropKeptPlanes();
  Scope.KeptKeep = E.KeepsPlanes();
  E.KeepPlanes(true);
  if (M) M->InitProgress(static_cast<std::int32_t>(Heels.size()), 0, C.Name());
}

// The balances of a calculation start where the last calculation of the
// condition found the ship floating, when the user changed a little since
// (a tank's filling): each converges to its tolerance from there. The same
// condition calculated again starts from what that calculation started
// from, so it gives the same rows bit for bit; after every kept result was
// dropped (DropItemCalculationCaches) or with other heels or options, a
// calculation starts from the condition alone.
void TStabilityRun::ChooseStarts() {
  C.InvalidateItemResults(true);
  Key.Generation = ItemCalculationCacheGeneration();
  Key.Weight = C.EquilibriumWeight();
  Key.Centre = C.EquilibriumCentreOfGravity();
  Key.Heels = Heels;
  Key.Options = static_cast<std::uint8_t>((O.FreeTrim ? 1 : 0) | (O.IncludeShiftOfCOG ? 2 : 0) |
                                          (O.HydrostaticsHeel & 3) << 2 | (O.DefaultHeelingSide & 3) << 4);
  const TMavaLoadCaseStarts& K = C.CalculationStarts();
  if (!K.Valid || !E.FollowsDraftSearches()) return;
  if (K.Key == Key)
    Use = K.From;
  else if (K.Key.Generation == Key.Generation && K.Key.Heels == Key.Heels && K.Key.Options == Key.Options)
    Use = K.Found;
}

void TStabilityRun::KeepStarts() {
  TMavaLoadCaseStarts& K = C.CalculationStarts();
  K = TMavaLoadCaseStarts{};
  if (Aborted || Sol.NoEquilibrium || Swept.empty()) return;
  K.Valid = true;
  K.Key = Key;
  K.Found = Swept;
  K.From = Use;
}

// The start of a heel from the floating position found there before, moved
// as the positions of the heels before it moved since (the change of the
// condition shifts the positions of neighbouring heels alike): by the last
// heel's shift, carried on over the heel through the last two.
void TStabilityRun::StartFrom(const TPosition& P) {
  // The hull's integration kept there gives the first step of the balance
  // without integrating again: the centre of gravity there moves by the
  // change of the condition's weights (their moments at upright), the
  // liquids' shift at the heel taken as it was.
  if (P.Known && (O.FreeTrim || std::fabs(E.GetHeel()) < 1e-4) && Key.Weight > 0.0) {
    const double W = Key.Weight;
    const T3DCoordinate G{(P.G.X * P.Weight + Key.Centre.X * W - P.Upright.X * P.Weight) / W,
                          (P.G.Y * P.Weight + Key.Centre.Y * W - P.Upright.Y * P.Weight) / W,
                          (P.G.Z * P.Weight + Key.Centre.Z * W - P.Upright.Z * P.Weight) / W};
    if (E.StartFromKnownPlane(P.Data, P.Trim, W, G, true)) return;
  }
  double Trim = P.Trim, Draft = P.Draft, Offset = 0.0;
  auto OffsetOf = [](const T3DPlane& A) {
    const double l = std::sqrt(A.A * A.A + A.B * A.B + A.C * A.C);
    return l > 0.0 ? A.D / l : 0.0;
  };
  // The shifts of the last (at most) two heels swept. The trim and the
  // draft on the centre line grow as 1/cos(heel) towards 90 degrees and
  // change sign past it: their shifts are carried over the heel times the
  // cosine of the heel (the waterplane's slope along the ship, and the
  // height of the plane), else a shift found at 89 degrees put the start
  // of 100 degrees thousands of metres off.
  double h[2] = {0.0, 0.0}, dt[2] = {0.0, 0.0}, dd[2] = {0.0, 0.0}, dp[2] = {0.0, 0.0};
  int n = 0;
  for (std::size_t i = Swept.size(); i-- > 0 && n < 2;) {
    const std::optional<TPosition> Q = StartAt(Swept[i].Heel);
    if (!Q) break;
    const double c = FrameHeelCos(Swept[i].Heel);
    h[n] = Swept[i].Heel;
    dt[n] = (Swept[i].Trim - Q->Trim) * c;
    dd[n] = (Swept[i].Draft - Q->Draft) * c;
    dp[n] = OffsetOf(Swept[i].Plane) - OffsetOf(Q->Plane);
    ++n;
  }
  const double c = FrameHeelCos(E.GetHeel());
  if (n == 2 && std::fabs(h[0] - h[1]) > 1e-6) {
    const double f = (E.GetHeel() - h[0]) / (h[0] - h[1]);
    Trim += (dt[0] + f * (dt[0] - dt[1])) / c;
    Draft += (dd[0] + f * (dd[0] - dd[1])) / c;
    Offset = dp[0] + f * (dp[0] - dp[1]);
  } else if (n >= 1) {
    Trim += dt[0] / c;
    Draft += dd[0] / c;
    Offset = dp[0];
  }
  if (!std::isfinite(Trim)) Trim = P.Trim;
  E.SetTrim(Trim);
  T3DPlane Start = P.Plane;
  if (std::fabs(std::cos(E.GetHeel() * CalcDegToRad)) > 0.5 && std::isfinite(Draft)) {
    Start = E.WaterlinePlaneAt(Draft);
  } else {
    const double l = std::sqrt(Start.A * Start.A + Start.B * Start.B + Start.C * Start.C);
    if (std::isfinite(Offset)) Start.D += Offset * l;
  }
  if (!std::isfinite(Start.D)) Start = P.Plane;
  const auto& Found = E.DraftSearchTrail().Found;
  E.NoteFloatingPlane(Start, Found.empty() ? 0.0 : Found.back().Slope);
}

double TStabilityRun::LeverError(const T3DCoordinate& Centre) const {
  if (AlternativeFrame()) return E.FloatingToShip(Centre).X - S.Data.CenterOfBuoyancy.X;
  return Centre.X - E.ShipToFloating(S.Data.CenterOfBuoyancy).X;
}

// A balance asked exactly what the one before was asked, from the state
// that one left (heel, trim, draft and the planes the draft search starts
// from), would start its search on the plane that one found and end there
// after one more integration: its result is taken without integrating. The
// planes noted for the next search are noted as that balance would.
bool TStabilityRun::BalanceOnce(double W, const T3DCoordinate& Centre, bool FreeTrim, std::uint8_t Preferred) {
  if (Memo.Valid && SameBits(W, Memo.W) && SameBits(Centre, Memo.G) && FreeTrim == Memo.FreeTrim &&
      Preferred == Memo.Preferred && (Side == Memo.SideIn || Side == Memo.SideOut) &&
      SameBits(E.GetHeel(), Memo.Heel) && SameBits(E.GetTrim(), Memo.Trim) && SameBits(E.GetDraft(), Memo.Draft) &&
      SameTrail(E.DraftSearchTrail(), Memo.Trail)) {
    E.SetCalculated(Memo.Calculated);
    E.Data = Memo.Data;
    E.SetStatus(Memo.Status);
    Side = Memo.SideOut;
    S.Data = Memo.Result;
    if (E.FollowsDraftSearches() && !Memo.Trail.Found.empty()) {
      const TMavaHydrostaticCalc::TFoundPlane Last = Memo.Trail.Found.back();
      E.NoteFloatingPlane(Last.Plane, Last.Slope);
      Memo.Trail = E.DraftSearchTrail();
    }
    return true;
  }
  // The same weight from the position that balance left, with another
  // centre (the liquids shifted a little at the floating position found,
  // or a load hanging from a crane): that position may already balance it,
  // and a balance starting there would end on it after one plane.
  const TMavaHydrostaticsHeel SideIn = Side;
  if (Memo.Valid && SameBits(W, Memo.W) && FreeTrim == Memo.FreeTrim && Preferred == Memo.Preferred &&
      Side == Memo.SideOut && !AlternativeFrame() && SameBits(E.GetHeel(), Memo.Heel) &&
      SameBits(E.GetTrim(), Memo.Trim) && SameBits(E.GetDraft(), Memo.Draft) &&
      SameTrail(E.DraftSearchTrail(), Memo.Trail)) {
    E.SetCalculated(Memo.Calculated);
    E.Data = Memo.Data;
    E.SetStatus(Memo.Status);
    if (Memo.Status == 0 && Engine.BalanceAtLastPlane(E, W, Centre, FreeTrim, Side, S.Data, Preferred)) {
      Memo.G = Centre;
      Memo.SideIn = SideIn;
      Memo.SideOut = Side;
      Memo.Trail = E.DraftSearchTrail();
      Memo.Result = S.Data;
      return true;
    }
  }
  Memo.Valid = false;
  if (!Engine.Balance(E, W, Centre, true, FreeTrim, Side, S.Data, Preferred)) return false;
  Memo.Valid = true;
  Memo.W = W;
  Memo.G = Centre;
  Memo.FreeTrim = FreeTrim;
  Memo.Preferred = Preferred;
  Memo.SideIn = SideIn;
  Memo.SideOut = Side;
  Memo.Heel = E.GetHeel();
  Memo.Trim = E.GetTrim();
  Memo.Draft = E.GetDraft();
  Memo.Trail = E.DraftSearchTrail();
  Memo.Data = E.Data;
  Memo.Calculated = E.GetCalculated();
  Memo.Status = E.GetStatus();
  Memo.Result = S.Data;
  return true;
}

// The first balance of the upright heel starts near its floating position,
// estimated from the condition alone: the upright hull from the design
// draft on (at most three integrations, the draft corrected each time)
// gives the displacement, LCB, LCF and the longitudinal metacentre; the
// trim is the one whose righting moment W GML tan(theta) meets W (LCG -
// LCB), the waterplane turns about the LCF. The draft search starts on that
// plane. Nothing of an earlier calculation goes in.
void TStabilityRun::EstimateUprightStart() {
  E.SetTrim(0.0);
  if (!M || !E.FollowsDraftSearches()) return;
  const TMavaProjectSettings& P = *M->ProjectSettings;
  const double W = C.EquilibriumWeight();
  const double UnitDraft = P.UnitSystem == 0 ? 0.01 : P.UnitSystem == 1 ? 1.0 / 12.0 : 0.0;
  const double Lpp = P.LengthBetweenPerpendiculars();
  if (!(W > 0.0) || !(UnitDraft > 0.0) || !(Lpp > 0.0)) return;
  // The immersion is counted from the lowest point of the hull, where the
  // displacement grows about as a power of it: T (W / displacement)^(1/k)
  // with k = T * rate / displacement.
  std::vector<T3DCoordinate> Points, Leaks;
  E.HullControlPoints(Points, Leaks);
  if (Points.empty()) return;
  double Keel = Points.front().Z;
  for (const T3DCoordinate& p : Points) Keel = std::min(Keel, p.Z);
  double d = P.Draft(), Slope = 0.0;
  for (int k = 0; k < 3; ++k) {
    E.SetDraft(d);
    Engine.Calculate(E);
    const TMavaHydrostaticsData& D = E.GetData();
    Slope = D.TPC / UnitDraft;
    if (!(D.Displacement > 0.0) || !(Slope > 0.0)) return;
    if (std::fabs(W - D.Displacement) <= 0.01 * W) break;
    const double T = E.GetDraft() - Keel, Power = T * Slope / D.Displacement;
    double Next = T > 0.0 && Power > 0.0 ? Keel + T * std::pow(W / D.Displacement, 1.0 / Power) : 0.0;
    if (!std::isfinite(Next) || Next <= Keel) Next = d + (W - D.Displacement) / Slope;
    d = Next;
  }
  const TMavaHydrostaticsData D = E.GetData();
  const T3DCoordinate Gs = E.FloatingToShip(C.EquilibriumCentreOfGravity());
  const double Gml = std::fabs(Gs.Z) >= 0.001 ? D.KMl - Gs.Z : D.BMl;
  const double Lcf = D.CenterOfFlotation.X;
  const double Lcb = (D.Displacement * D.CenterOfBuoyancy.X + (W - D.Displacement) * Lcf) / W;
  // The upright plane carrying W, and its height at the LCF.
  const T3DPlane Level = E.WaterlinePlane();
  if (!(std::fabs(Level.C) > 1e-12) || !(Gml > 0.0)) return;
  const double Zw = -(Level.A * Lcf + Level.D) / Level.C + (W - D.Displacement) / Slope;
  // The slope of the waterline along the ship that a trim of Lpp / 100
  // gives, to scale the wanted one with.
  const double Probe = Lpp / 100.0;
  E.SetTrim(Probe);
  const T3DPlane Tilted = E.WaterlinePlane();
  if (!(std::fabs(Tilted.C) > 1e-12)) return E.SetTrim(0.0);
  const double PerProbe = -Tilted.A / Tilted.C;
  const double Wanted = (Gs.X - Lcb) / Gml;
  if (!(std::fabs(PerProbe) > 1e-12) || !std::isfinite(Wanted)) return E.SetTrim(0.0);
  const double Trim = Probe * Wanted / PerProbe;
  E.SetTrim(Trim);
  T3DPlane Start = E.WaterlinePlane();
  if (!(std::fabs(Start.C) > 1e-12)) return E.SetTrim(0.0);
  Start.D = -(Start.C * Zw + Start.A * Lcf);
  if (!std::isfinite(Trim) || !std::isfinite(Start.D)) return E.SetTrim(0.0);
  E.SetDraftFromPlane(Start);
  E.NoteFloatingPlane(Start, Slope);
}

bool TStabilityRun::SolveEquilibrium(bool UpdateFreeSurface) {
  int r = 0;
  double E0 = 1000000.0, t0 = 0.0;
  bool Balanced = false;
  bool FreeTrim = false;
  const std::uint8_t Preferred = O.DefaultHeelingSide == phStarboard ? 1 : 0;
  do {
    C.InvalidateItemResults(false);
    G = E.FloatingToShip(C.EquilibriumCentreOfGravity());
    const double W = C.EquilibriumWeight();
    FreeTrim = O.FreeTrim || std::fabs(E.GetHeel()) < 1e-4;
    if (!FreeTrim && !Sol.Results.empty())
      E.SetTrim(EngineTrim(Sol.Results.front().Trim, Sol.Results.front().Heel));
    const double Before = E.GetTrim();
    S = TMavaLoadCaseBalance{};
    Balanced = BalanceOnce(W, G, FreeTrim, Preferred);
    if (Balanced) {
      if (std::fabs(S.Data.Trim - Before) > 1e-4) C.InvalidateItemResults(false);
      E.SetTrim(S.Data.Trim);
    } else if (E.GetStatus() & (2 | 4 | 8)) {
      r = 1000;
    }
    G = C.EquilibriumCentreOfGravity();
    Err = LeverError(G);
    if (((r + 1) % 3 == 0 && std::fabs(Err) > 0.001) || FreeTrim) {
      if (std::fabs(E0 - Err) < 1e-4) {
        E.SetTrim(S.Data.Trim);
        G = C.EquilibriumCentreOfGravity();
        Err = LeverError(G);
      } else if (std::fabs(Err) > 0.001) {
        // The secant through the last two (error, trim) pairs.
        const double t1 = E.GetTrim();
        E.SetTrim(Err != E0 ? t1 - Err * (t1 - t0) / (Err - E0) : t1);
      }
    } else {
      Err = 0.0;
    }
    if (std::fabs(Err - E0) < 1e-5 && std::fabs(Err) <= 0.01) Err /= 10.0;
    E0 = Err;
    t0 = E.GetTrim();
    ++r;
  } while (!(std::fabs(Err) < 0.001 || r > 20));

  // The free-surface terms: point loads' own moments, and at upright (or
  // when asked) the tanks' upright moments.
  for (std::int32_t i = 0; i < C.ItemCount(); ++i) {
    const TMavaLoadCaseItem& I = *C.Item(i);
    if (I.Kind() == ikPointLoad || I.Kind() == ikWeightlist) {
      S.UprightGGTerm += I.GetFreeSurfaceMoment();
      S.LeverGGTerm += I.GetFreeSurfaceMoment();
    }
  }
  if (std::fabs(E.GetHeel()) < 1e-4 || UpdateFreeSurface) {
    for (std::int32_t i = 0; i < C.ItemCount(); ++i) {
      TMavaLoadCaseItem& I = *C.Item(i);
      if (I.Kind() != ikTankLiquid && I.Kind() != ikSlidingCargo) continue;
      if (!I.ResultsValid()) I.CalculateTank();
      if (UpdateFreeSurface || !I.FreeSurfaceSuppressed()) {
        S.UprightGGTerm += I.UprightResults[MavaItemResult::FreeSurfaceMoment];
        S.LeverGGTerm += I.UprightResults[MavaItemResult::FreeSurfaceMoment + 1];
      }
    }
  }
  const double Wd = !Sol.Results.empty() ? Sol.Results.front().Displacement : C.EquilibriumWeight();
  if (Wd != 0.0) {
    S.UprightGGTerm /= Wd;
    S.LeverGGTerm /= Wd;
  }
  S.Data.GZ -= std::sin(std::fabs(S.Data.Heel) * CalcDegToRad) * Sol.LeverFreeSurfaceCorrection;
  // A balance that failed is no floating position, whatever its lever.
  return Balanced && std::fabs(Err) <= 0.001;
}

void TStabilityRun::StoreResult(const TMavaLoadCaseBalance& B, TMavaLoadCaseData& Row) {
  Row = TMavaLoadCaseData{};
  Row.Heel = B.Data.Heel;
  Row.Trim = ReportedTrim(B.Data.Trim, B.Data.Heel);
  Row.Draft = B.Data.Draft;
  Row.WaterlinePlane = B.Data.WaterlinePlane;
  Row.RowValue1 = B.Data.TotalVolume;
  Row.Displacement = B.Data.Displacement;
  Row.RowPoint1 = B.Data.CenterOfBuoyancy;
  Row.KNSinHeel = B.Data.KN;
  Row.GZ = B.Data.GZ;
  Row.RowPoint2 = B.Data.CenterOfGravity;
  if (!C.HasSuspendedLoads()) return;
  if (E.GetHeel() != B.Data.Heel) E.SetHeel(B.Data.Heel);
  if (E.GetTrim() != B.Data.Trim) E.SetTrim(B.Data.Trim);
  const T3DCoordinate Gs = E.FloatingToShip(B.Data.CenterOfGravity);
  double Wr = 0.0;
  T3DCoordinate Gr;
  RemoveWeight(C.EquilibriumWeight(), C.SuspendedWeight(), 0.0, Gs, C.SuspensionPoint(), Wr, Gr);
  if (LoadSide == HhAuto) LoadSide = Side;
  if (!Sol.Results.empty()) {
    const double d = Gr.Y - Sol.Results.front().RowPoint1.Y;
    if (d < -0.0005)
      LoadSide = HhStarboard;
    else if (d > 0.0005)
      LoadSide = HhPort;
  }
  if (LoadSide != Side) E.SetHeel(-E.GetHeel());
  TMavaBalanceData Lost;
  TMavaHydrostaticsHeel LostSide = LoadSide;
  Engine.BalanceAt(E, Wr, Gr, O.FreeTrim || std::fabs(B.Data.Heel) < 1e-4, LostSide, Lost);
  Row.RowValue3 = Lost.KN;
  Row.SecondPlane = Lost.WaterlinePlane;
  if (E.GetHeel() != B.Data.Heel) E.SetHeel(B.Data.Heel);
  if (E.GetTrim() != B.Data.Trim) E.SetTrim(B.Data.Trim);
  if (E.GetDraft() != B.Data.Draft) E.SetDraft(B.Data.Draft);
}

// The draft search of a heel starts on the waterplane carried on over the
// heel from the last rows (through at most three), at this heel and start
// trim; the draft search by itself would only start at the immersion of
// the last plane, since each heel floats at a trim of its own.
void TStabilityRun::StartDraftSearch(double Heel) {
  if (!E.FollowsDraftSearches()) return;
  const std::size_t n = LastRows(Heel);
  const auto& R = Sol.Results;
  // Within 60 degrees of upright or of upside down, from rows all on that
  // side of it: the centre line's draft grows as 1/cos(heel) towards 90
  // degrees, and carried on from rows near 90 it put the plane of 150
  // degrees far off the hull.
  const double Cos = std::cos(Heel * CalcDegToRad);
  bool Near = n >= 1 && std::fabs(Cos) > 0.5;
  for (std::size_t k = 0; Near && k < n; ++k) {
    const double c = std::cos(R[R.size() - n + k].Heel * CalcDegToRad);
    Near = std::fabs(c) > 0.5 && (c > 0.0) == (Cos > 0.0);
  }
  if (Near) {
    // The draft on the centre line carried on over the heel, the plane
    // turned about that line, which keeps the volume of a hull symmetric
    // about it to first order (and the draft of a wall-sided one).
    double d = 0.0;
    for (std::size_t k = 0; k < n; ++k) d += RowWeight(n, k, Heel) * R[R.size() - n + k].Draft;
    const T3DPlane P = E.WaterlinePlaneAt(d);
    const auto& Found = E.DraftSearchTrail().Found;
    if (std::isfinite(P.D)) E.NoteFloatingPlane(P, Found.empty() ? 0.0 : Found.back().Slope);
    return;
  }
  if (n < 2) return;
  T3DPlane P{0.0, 0.0, 0.0, 0.0};
  for (std::size_t k = 0; k < n; ++k) {
    const T3DPlane& Q = R[R.size() - n + k].WaterlinePlane;
    const double l = std::sqrt(Q.A * Q.A + Q.B * Q.B + Q.C * Q.C);
    if (!(l > 0.0)) return;
    const double w = RowWeight(n, k, Heel) / l;
    P.A += w * Q.A, P.B += w * Q.B, P.C += w * Q.C, P.D += w * Q.D;
  }
  if (!std::isfinite(P.A) || !std::isfinite(P.B) || !std::isfinite(P.C) || !std::isfinite(P.D)) return;
  const auto& Found = E.DraftSearchTrail().Found;
  E.NoteFloatingPlane(P, Found.empty() ? 0.0 : Found.back().Slope);
}

// A trial of the equilibrium search lies between two floating positions
// found: its draft search starts on the waterplane between theirs, not on
// the plane of the last heel of the curve (90 degrees away, often).
void TStabilityRun::StartTrialBetween(const T3DPlane& A, const T3DPlane& B, double f) {
  if (!E.FollowsDraftSearches()) return;
  const double la = std::sqrt(A.A * A.A + A.B * A.B + A.C * A.C), lb = std::sqrt(B.A * B.A + B.B * B.B + B.C * B.C);
  if (!(la > 0.0) || !(lb > 0.0)) return;
  const T3DPlane P{(1.0 - f) * A.A / la + f * B.A / lb, (1.0 - f) * A.B / la + f * B.B / lb,
                   (1.0 - f) * A.C / la + f * B.C / lb, (1.0 - f) * A.D / la + f * B.D / lb};
  if (!std::isfinite(P.A) || !std::isfinite(P.B) || !std::isfinite(P.C) || !std::isfinite(P.D)) return;
  const auto& Found = E.DraftSearchTrail().Found;
  E.NoteFloatingPlane(P, Found.empty() ? 0.0 : Found.back().Slope);
}

void TStabilityRun::FindEquilibriumAngle(TMavaLoadCaseBalance& Found) {
  Found = TMavaLoadCaseBalance{};
  struct TEntry {
    double Draft, Trim, Heel, KN, GZ;
    T3DPlane Plane;
  };
  std::vector<TEntry> T;
  double v = 0.0;
  bool HaveUpright = false;
  for (const TMavaLoadCaseData& R : Sol.Results) {
    T.push_back({R.Draft, EngineTrim(R.Trim, R.Heel), R.Heel, R.KNSinHeel, R.GZ, R.WaterlinePlane});
    if (!HaveUpright && std::fabs(R.Heel) < 1e-4) {
      v = R.GZ;
      HaveUpright = true;
    }
  }
  // A curve that rights from the start goes on to the other side, mirrored
  // about the upright lever, while it would still be positive there.
  // Each row mirrored once, the nearest first: the rows as calculated, not
  // the table growing in front of them.
  const std::vector<TEntry> Rows = T;
  for (std::size_t i = 1; i < Rows.size() && T.front().GZ > 0.0; ++i) {
    TEntry Mirrored = Rows[i];
    Mirrored.Heel = -Mirrored.Heel;
    Mirrored.GZ = 2.0 * v - Mirrored.GZ;
    Mirrored.Plane.B = -Mirrored.Plane.B;
    T.insert(T.begin(), Mirrored);
  }
  const TMavaHydrostaticsHeel EntrySide = Side;
  // The first pair of neighbours whose levers cross zero. Upright with no
  // lever at all and falling beyond, the ship is in its unstable position
  // (G above the metacentre): it comes to rest where the lever rises back
  // through zero, the angle of loll, when the curve has such a crossing.
  auto Crossing = [&](std::size_t k) {
    return (T[k].GZ <= 0.0 && T[k + 1].GZ >= 0.0) || (T[k].GZ >= 0.0 && T[k + 1].GZ <= 0.0);
  };
  std::size_t k = 0;
  while (k + 1 < T.size() && !Crossing(k)) ++k;
  if (k + 1 < T.size() && std::fabs(T[k].Heel) < 1e-4 && T[k].GZ == 0.0 && T[k + 1].GZ < 0.0) {
    std::size_t j = k + 1;
    while (j + 1 < T.size() && !Crossing(j)) ++j;
    if (j + 1 < T.size()) k = j;
  }
  TEntry A, B;
  if (k + 1 < T.size()) {
    A = T[k];
    B = T[k + 1];
  } else if (T.size() == 1 && std::fabs(T.front().GZ) <= 0.001) {
    // A single heel that already balances is the equilibrium itself.
    A = B = T.front();
  } else {
    return;
  }
  const TEntry A0 = A, B0 = B;
  // Only a converged trial counts: the error starts above any tolerance.
  double Error = std::numeric_limits<double>::infinity();
  for (int Trial = 1; Trial <= 31 && Error > 0.001; ++Trial) {
    if (Poll()) break;
    const double f = B.GZ != A.GZ ? (0.0 - A.GZ) / (B.GZ - A.GZ) : 0.0;
    const double Heel = A.Heel + f * (B.Heel - A.Heel);
    const double Trim = A.Trim + f * (B.Trim - A.Trim);
    Side = EntrySide;
    if (Side == HhPort && Heel < -1e-7) Side = HhStarboard;
    if (Side == HhStarboard && Heel >= 1e-7) Side = HhPort;
    E.SetHeel(Heel);
    E.SetTrim(Trim);
    StartTrialBetween(A.Plane, B.Plane, f);
    C.InvalidateItemResults(false);
    // A trial that finds no floating position would find none again.
    if (!SolveEquilibrium(false)) break;
    // The table's levers are signed for the side at entry.
    const double g = Side == EntrySide ? S.Data.GZ : -S.Data.GZ;
    Error = std::fabs(g);
    if (Error > 0.001) {
      const bool Ordered = A.GZ <= 0.0 && B.GZ >= 0.0;
      const TEntry Now{S.Data.Draft, S.Data.Trim, Heel, S.Data.KN, g, S.Data.WaterlinePlane};
      if ((Ordered && g <= 0.0) || (!Ordered && g > 0.0))
        A = Now;
      else
        B = Now;
    }
  }
  Side = EntrySide;
  if (!(Error <= 0.001)) return;
  Sol.List = E.GetHeel();
  double Trim = E.GetTrim();
  Sol.MeanDraft = E.GetDraft();
  Sol.TrimAngle = E.TrimAngle();
  Found = S;
  if (Trim < std::min(A0.Trim, B0.Trim) - 1.0 || Trim > std::max(A0.Trim, B0.Trim) + 1.0) {
    const double f = B0.GZ != A0.GZ ? (0.0 - A0.GZ) / (B0.GZ - A0.GZ) : 0.0;
    E.SetHeel(Sol.List);
    E.SetTrim(A0.Trim + f * (B0.Trim - A0.Trim));
    C.InvalidateItemResults(false);
    if (SolveEquilibrium(false)) {
      Sol.List = E.GetHeel();
      Trim = E.GetTrim();
      Sol.MeanDraft = E.GetDraft();
      Sol.TrimAngle = E.TrimAngle();
      Found = S;
    }
    Side = EntrySide;
  }
  Sol.Trim = ReportedTrim(Trim, Sol.List);
  E.SetHeel(Sol.List);
  E.SetTrim(Trim);
  E.SetDraft(Sol.MeanDraft);
  Engine.Calculate(E);
  Sol.EquilibriumFound = true;
  Sol.Waterplane = Found.Data.WaterlinePlane;
  const TMavaHydrostaticsData& D = E.GetData();
  Sol.ImmersionRate = D.TPC;
  Sol.LCB = D.CenterOfBuoyancy.X;
  Sol.LCF = D.CenterOfFlotation.X;
  Sol.LWL = Lwl = D.LengthWaterline;
  Sol.BWL = D.BeamWaterline;
  Sol.LCBPercent = D.LCBPercentage;
  SolveEquilibrium(true);
  Sol.FreeSurfaceCorrection = Sol.FreeSurfaceCorrectionL = S.UprightGGTerm;
  const double Kg = Vcg();
  Sol.VCGCorrected = Kg + Sol.FreeSurfaceCorrection;
  Sol.GMSolid = Sol.KM - Kg;
  Sol.GMLSolid = Sol.KML - Kg;
  Sol.GMLiquid = Sol.GMSolid - Sol.FreeSurfaceCorrection;
  Sol.GMLLiquid = Sol.GMLSolid - Sol.FreeSurfaceCorrectionL;
  Sol.Displacement = S.Data.Displacement;
  if (M) {
    const TMavaProjectSettings& P = *M->ProjectSettings;
    Sol.DraftAft = PlaneHeightAt(Sol.Waterplane, P.AftPerpendicular, 0.0);
    Sol.DraftForward = PlaneHeightAt(Sol.Waterplane, P.ForwardPerpendicular, 0.0);
  }
  DraftMarks();
}

void TStabilityRun::DraftMarks() {
  if (!M) return;
  const TMavaProjectSettings& P = *M->ProjectSettings;
  const TMavaProjectSettings::TSelectedMarks Marks = P.SelectDraughtMarks();
  if (!Marks.Aft || !Marks.Forward) return;
  Sol.DraftAftMark = Marks.Aft->ReadingAtPlane(Sol.Waterplane);
  Sol.DraftForwardMark = Marks.Forward->ReadingAtPlane(Sol.Waterplane);
  const double x = P.LengthBetweenPerpendiculars() / 2.0, xa = Marks.Aft->X, xf = Marks.Forward->X;
  Sol.DraftMidshipMarks = std::fabs(xf - xa) > 1e-9
                              ? Sol.DraftAftMark + (x - xa) * (Sol.DraftForwardMark - Sol.DraftAftMark) / (xf - xa)
                              : Sol.DraftAftMark;
  Sol.TrimAtMarks = Sol.DraftForwardMark - Sol.DraftAftMark;
}

void TStabilityRun::InsertEquilibriumRow(const TMavaLoadCaseBalance& Found) {
  auto& R = Sol.Results;
  const double Lst = Sol.List;
  for (std::size_t i = 1; i < R.size(); ++i) {
    const double a = R[i - 1].Heel, b = R[i].Heel;
    if ((a < Lst - 0.1 && b > Lst + 0.1) || (a > Lst + 0.1 && b < Lst - 0.1)) {
      TMavaLoadCaseData Row;
      StoreResult(Found, Row);
      R.insert(R.begin() + static_cast<std::ptrdiff_t>(i), Row);
      // The new row lies under the curve like the others.
      ComputeAreas(R);
      return;
    }
  }
}

void TStabilityRun::LeverTerms() {
  const T3DCoordinate Cg = C.CentreOfGravity();
  for (TMavaLoadCaseData& R : Sol.Results) {
    const double phi = std::fabs(R.Heel) * CalcDegToRad;
    R.VCGSinHeel = Cg.Z * std::sin(phi);
    R.TCGCosHeel = (Side == HhPort ? 1.0 : -1.0) * Cg.Y * std::cos(phi);
    R.GGSinHeelDerived = R.KNSinHeel - R.VCGSinHeel - R.TCGCosHeel - R.GZ;
    R.GGSinHeel = Sol.FreeSurfaceCorrection * std::sin(phi);
  }
}

void TStabilityRun::AverageCrestTrough() {
  if (!C.Settings.Wave.IsValid() || Aborted || !C.Settings.AverageCrestTrough) return;
  // The copy is no condition of the list: the list hears nothing of it.
  TQuietList Quiet(L);
  TMavaLoadCase Trough(&L);
  Trough.Assign(C);
  Trough.Settings.AverageCrestTrough = false;
  Trough.Settings.Wave.WaveHeight = -Trough.Settings.Wave.WaveHeight;
  Trough.CalculateStability(true, O.HeelAngles);
  bool Averaged = false;
  if (Trough.Calculated() && Trough.Solution.EquilibriumFound) {
    KeepListedHeels(Sol, Heels);
    KeepListedHeels(Trough.Solution, Heels);
    if (Sol.ResultCount() == Trough.Solution.ResultCount()) {
      AverageResultTables(Sol, Trough.Solution);
      ComputeAreas(Sol.Results);
      Averaged = true;
    }
  }
  if (!Averaged) {
    Sol.Warnings |= MavaLoadCaseWarning::CrestTroughFailed;
    Sol.EquilibriumFound = false;
  }
}

void TStabilityRun::FillCriteriaInput() {
  TMavaCriteriaInput& In = Sol.CriteriaInput;
  In.InputFlag1 = Side;
  In.InputValues1[0] = Sol.MeanDraft;
  In.InputValues1[1] = Sol.Trim;
  In.InputValues1[2] = Lwl;
  In.InputValues1[3] = std::fabs(Sol.List);
  In.InputValues1[4] = C.EquilibriumWeight();
  In.InputPlane = Sol.Waterplane;
  In.InputValues2[0] = Sol.FreeSurfaceCorrection;
  In.InputValues2[1] = Sol.GMLiquid;
  In.InputValues2[2] = Sol.GMLLiquid;
  In.InputValues2[3] = Sol.KM;
  In.InputValues2[4] = Sol.KML;
  In.CenterOfGravity = C.CentreOfGravity();
  // The roll period, from the project's units in metres.
  double B = 0.0;
  if (M) {
    const TMavaProjectSettings& P = *M->ProjectSettings;
    const double f = P.UnitSystem == 1 ? 0.304801 : 1.0;
    B = P.Beam() * f;
    // The formula's draft is the moulded one, over the base plane (the
    // mean draft is the waterline's height).
    Sol.RollPeriod = RollPeriodOf(Sol.GMLiquid * f, B, (Sol.MeanDraft - P.BasePlaneHeight) * f, Lwl * f);
  }
  ClearCriteriaData(In.CriteriaData);
  for (const TMavaLoadCaseData& R : Sol.Results) AddCriteriaRecord(In.CriteriaData, CriteriaRecordFromRow(R));
  In.SetWindSilhouette(dynamic_cast<const TMavaWindSilhouette*>(C.WindSilhouette()));
  In.InputFlag3 = O.ShowStabilityLimits ? 1 : 0;
  In.InputValue1 = C.SuspendedWeight();
  In.SecondPoint = C.SuspensionPoint();
  In.ClearResults();
}

void TStabilityRun::EvaluateCriteria() {
  bool First = true;
  for (IMavaCriterionSection* Section : C.CriterionSectionsToCheck()) {
    IMavaCriteriaSet* Set = CriteriaSetOf(Section);
    if (!Set) continue;
    Set->SetModel(M);
    const double v = Set->Calculate(Sol.CriteriaInput);
    if (First || v < Sol.MaxVCG) Sol.MaxVCG = v;
    First = false;
    Set->QuickEvaluate(Sol.CriteriaInput, nullptr, false);
  }
}

bool TStabilityRun::Run() {
  Prepare();
  // A list that does not start upright is swept from upright all the same,
  // its row dropped after: the upright balance decides the side the ship
  // heels to (a balance heeled already reads it off a centre of buoyancy
  // moved with the heel), and gives the metacentric heights, the MCT, the
  // trim the heels are held at and the free-surface loss of the levers.
  const bool ExtraUpright = !Heels.empty() && !(std::fabs(Heels.front()) < 1e-4);
  std::vector<double> Sweep = Heels;
  if (ExtraUpright) Sweep.insert(Sweep.begin(), 0.0);
  for (std::size_t i = 0; i < Sweep.size() && !Aborted; ++i) {
    if (Poll()) break;
    if (M) M->SetProgress(static_cast<std::int32_t>(ExtraUpright ? i : i + 1), std::string());
    C.InvalidateItemResults(true);
    const double h = std::fabs(Sweep[i]);
    const std::uint8_t Wanted = O.HydrostaticsHeel;
    E.SetHeel(Wanted == HhPort ? h : Wanted == HhStarboard ? -h : Side == HhStarboard ? -h : h);
    // Each heel starts where the last calculation of the condition floated
    // there, or else where the heels before floated: the trim and the
    // plane carried on over the heel from the last rows.
    const bool Upright = std::fabs(E.GetHeel()) < 1e-4;
    if (const std::optional<TPosition> From = StartAt(E.GetHeel()))
      StartFrom(*From);
    else if (Upright && Sol.Results.empty())
      EstimateUprightStart();
    else {
      E.SetTrim(StartTrim(E.GetHeel()));
      StartDraftSearch(E.GetHeel());
    }
    bool Solved = SolveEquilibrium(false);
    if (Solved) {
      // Solved again while the shift of liquids (or a crane's state) may
      // still move the centre of gravity; without such items the solve
      // would only repeat itself.
      if (O.IncludeShiftOfCOG && MovingItems())
        for (int k = 0; k < 3; ++k) {
          C.InvalidateItemResults(false);
          if (SolveEquilibrium(false)) break;
        }
      if (std::fabs(S.Data.GZ) < 1e-5) S.Data.GZ = 0.0;
      if (Upright) {
        if (std::fabs(Err) < 0.001) {
          Sol.Trim = S.Data.Trim;
          Sol.List = S.Data.Heel;
          Sol.NoEquilibrium = false;
          Sol.UprightFreeSurfaceCorrection = S.UprightGGTerm;
          Sol.LeverFreeSurfaceCorrection = S.LeverGGTerm;
        } else {
          Sol.NoEquilibrium = true;
          Sol.Warnings |= MavaLoadCaseWarning::LeverError;
          E.SetHeel(0.0);
          E.SetTrim(0.0);
          E.SetStatus(0);
        }
      }
      E.SetDraftFromPlane(S.Data.WaterlinePlane);
      TPosition Floating;
      Floating.Heel = S.Data.Heel;
      Floating.Trim = S.Data.Trim;
      Floating.Draft = S.Data.Draft;
      Floating.Plane = S.Data.WaterlinePlane;
      Swept.push_back(Floating);
      // The last balance's integration is the floating plane's.
      if (Memo.Valid && Memo.Status == 0 && SameBits(Memo.Result.WaterlinePlane, S.Data.WaterlinePlane) &&
          SameBits(Memo.Data.WaterlinePlane, S.Data.WaterlinePlane)) {
        TPosition& P = Swept.back();
        P.Known = true;
        P.Data = Memo.Data;
        P.G = Memo.G;
        P.Weight = Key.Weight;
        P.Upright = Key.Centre;
      }
      Sol.Results.emplace_back();
      TMavaLoadCaseData Row;
      StoreResult(S, Row);
      Sol.Results.back() = Row;
      if (Upright) {
        Engine.Calculate(E);
        const TMavaHydrostaticsData& D = E.GetData();
        Sol.KM = D.KMt;
        Sol.KML = D.KMl;
        Sol.Displacement = S.Data.Displacement;
        Sol.MCT = E.MCT(E.FloatingToShip(C.EquilibriumCentreOfGravity()).Z);
        Sol.FreeSurfaceCorrection = Sol.FreeSurfaceCorrectionL = S.UprightGGTerm;
        if (M) {
          const TMavaProjectSettings& P = *M->ProjectSettings;
          const double Base = P.Origin().Z;
          Sol.DraftAft = PlaneHeightAt(S.Data.WaterlinePlane, P.AftPerpendicular, Base);
          Sol.DraftForward = PlaneHeightAt(S.Data.WaterlinePlane, P.ForwardPerpendicular, Base);
        }
        // The upright metacentric heights already, so that a calculation
        // without the search has them too.
        Sol.GMSolid = Sol.KM - Vcg();
        Sol.GMLSolid = Sol.KML - Vcg();
        Sol.GMLiquid = Sol.GMSolid - Sol.FreeSurfaceCorrection;
        Sol.GMLLiquid = Sol.GMLSolid - Sol.FreeSurfaceCorrectionL;
      }
      L.NotifyChange(&C, false);
    } else if (Upright) {
      Sol.NoEquilibrium = true;
      Sol.FreeSurfaceCorrection = S.UprightGGTerm;
      Sol.Warnings |= E.GetStatus() & 15;
      if (std::fabs(Err) >= 0.001) Sol.Warnings |= MavaLoadCaseWarning::LeverError;
      break;
    }
  }
  if (ExtraUpright && !Sol.Results.empty() && std::fabs(Sol.Results.front().Heel) < 1e-4)
    Sol.Results.erase(Sol.Results.begin());
  Sol.Calculated = !Aborted;
  KeepStarts();
  if (Sol.NoEquilibrium) {
    // No floating position: nothing is shown as if there were one.
    Sol.Results.clear();
    if (!(Sol.Warnings & 15)) Sol.Warnings |= MavaLoadCaseWarning::LeverError;
  }
  if (!Sol.CriteriaInput.GetShip()) Sol.CriteriaInput.SetShip(M);

  if (Search && !Sol.NoEquilibrium && !Aborted) {
    ComputeAreas(Sol.Results);
    Lwl = 0.0;
    TMavaLoadCaseBalance Found;
    FindEquilibriumAngle(Found);
    if (Sol.EquilibriumFound && Sol.Results.size() >= 2) InsertEquilibriumRow(Found);
    LeverTerms();
    C.InvalidateItemResults(false);
    if (!Sol.EquilibriumFound) {
      E.SetHeel(0.0);
      E.SetTrim(0.0);
      Sol.Warnings |= MavaLoadCaseWarning::NoEquilibriumHeel;
    }
    TMavaCriteriaInput& In = Sol.CriteriaInput;
    ClearCriteriaData(In.CriteriaData);
    In.Init();
    In.SetShip(M);
    if (Sol.EquilibriumFound) {
      AverageCrestTrough();
      LeverTerms();
      FillCriteriaInput();
      if (TMavaLoadcaseQuickSolution* Q = C.ExistingQuickSolution()) Q->DisplacementAtDraft(Sol.Trim, Q->GetMaxDraft());
      EvaluateCriteria();
    }
  }
  if (!Sol.EquilibriumFound) {
    E.SetTrim(0.0);
    E.SetHeel(0.0);
    C.InvalidateItemResults(false);
  }
  L.NotifyChange(&C, !Aborted);
  return Sol.Calculated && !Sol.NoEquilibrium;
}

}  // namespace

bool TMavaLoadCaseStarts::TKey::operator==(const TKey& Other) const {
  if (Generation != Other.Generation || !SameBits(Weight, Other.Weight) || !SameBits(Centre, Other.Centre) ||
      Options != Other.Options || Heels.size() != Other.Heels.size())
    return false;
  for (std::size_t i = 0; i < Heels.size(); ++i)
    if (!SameBits(Heels[i], Other.Heels[i])) return false;
  return true;
}

TMavaLoadCaseEngine& TMavaLoadCase::Engine() const { return FEngine ? *FEngine : DefaultEngine(); }

void TMavaLoadCase::SetEngine(std::unique_ptr<TMavaLoadCaseEngine> Value) { FEngine = std::move(Value); }

TMavaLoadcaseQuickSolution& TMavaLoadCase::QuickSolution() {
  if (!FQuickSolution) FQuickSolution = std::make_unique<TMavaLoadcaseQuickSolution>(this);
  return *FQuickSolution;
}

bool TMavaLoadCase::Calculate() { return CalculateHeels(true, Owner->Options.HeelAngles); }

bool TMavaLoadCase::CalculateHeels(bool Search, TMavaInputRange Heels) { return CalculateStability(Search, Heels); }

bool TMavaLoadCase::CalculateStability(bool Search, const TMavaInputRange& Heels) {
  TStabilityRun Run(*this, Search, Heels.GetValues());
  return Run.Run();
}
