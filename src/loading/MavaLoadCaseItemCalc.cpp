// The contents of a tank item at the condition's floating position: weight,
// centre, liquid plane, free-surface moments, sounding and ullage (see
// docs/architecture.md, "Loading conditions: tank items").
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "hydrostatics/MavaHydrostaticCalc.h"
#include "hydrostatics/MavaImportedTables.h"
#include "loading/MavaLoadCase.h"
#include "loading/MavaLoadCaseList.h"
#include "loading/MavaScopedDensity.h"
#include "model/MavaProjectSettings.h"
#include "model/MavaProjectUnits.h"
#include "model/TavrenUnit.h"
#include "tanks/MavaTankParts.h"
#include "tanks/MavaTanklist.h"
#include "geometry/MavaPolyMesh.h"

namespace {

// The result block's fields by name (the item's own FreeSurfaceMoment is a
// field of the item: that one index is always written out in full).
using namespace MavaItemResult;

// Bumped by DropItemCalculationCaches: every kept result of an older
// generation is stale.
std::atomic<std::uint64_t> GItemCacheGeneration{1};

// How many fixed-filling moments an item keeps (modes 3 and 4 ask for one
// each; the rest is room for the trims of an equilibrium search).
constexpr std::size_t KeptMomentsPerItem = 8;

constexpr double DegToRadian = 3.14159265358979323846 / 180.0;

// A mix of a key's parts (FNV-1a over their bits), compared before them;
// From and To pick the inputs.
std::uint64_t KeyHash(std::uint64_t Generation, std::uint64_t Contents, const std::array<double, 20>& Inputs,
                      std::size_t From = 0, std::size_t To = 20, std::size_t SkipFrom = 20, std::size_t SkipTo = 20) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  auto Mix = [&h](std::uint64_t v) {
    h ^= v;
    h *= 0x100000001b3ULL;
  };
  Mix(Generation);
  Mix(Contents);
  for (std::size_t i = From; i < To; ++i)
    if (i < SkipFrom || i >= SkipTo) Mix(std::bit_cast<std::uint64_t>(Inputs[i]));
  return h;
}

// Where the normal, the upright flag and its trim sit among a contents
// key's inputs.
constexpr std::size_t PositionInputsFrom = 6, PositionInputsTo = 11;

// The whole key's mix: the position inputs mixed onto the mix of the rest,
// so that a key's two hashes take one pass over its inputs.
std::uint64_t MixPosition(std::uint64_t Fixed, const std::array<double, 20>& Inputs) {
  std::uint64_t h = Fixed;
  for (std::size_t i = PositionInputsFrom; i < PositionInputsTo; ++i) {
    h ^= std::bit_cast<std::uint64_t>(Inputs[i]);
    h *= 0x100000001b3ULL;
  }
  return h;
}

// A stamp for every contents key an item meets, never given twice.
std::atomic<std::uint64_t> GContentsStamps{0};

// How far (1 - cos of the angle) a kept level's normal may lie from the
// normal searched for to start the search: about 0.01 rad, the trims of
// one heel's balances and the same heel of the last calculation; further,
// the upright plane turned to the normal is the better start.
constexpr double NearNormal = 5e-5;

// How many liquid normals an item keeps contents for, the oldest
// overwritten first: the heels of a sweep with the trims of their rounds
// and the equilibrium's trials (about 30 KB per item once full). A sweep
// that meets more normals than this finds none kept the next time.
constexpr std::size_t KeptContentsPerItem = 64;

// The liquid normal the contents are worked out at: each component on a
// binary grid of 2^-40 (about 9e-13: the surface turns by less than 1e-12
// rad, a 30 m slack tank's centre moves by about 1e-10 m), then made unit
// again. The same floating position reached by other arithmetic (a trim
// set again, a heel interpolated) then gives the same normal bit for bit,
// so kept and fresh contents agree whatever was kept before.
T3DCoordinate SnappedNormal(const T3DCoordinate& N) {
  constexpr double Grid = 1099511627776.0;  // 2^40
  const T3DCoordinate S{std::nearbyint(N.X * Grid) / Grid, std::nearbyint(N.Y * Grid) / Grid,
                        std::nearbyint(N.Z * Grid) / Grid};
  const double L = std::sqrt(S.X * S.X + S.Y * S.Y + S.Z * S.Z);
  if (L < 1e-12) return {0.0, 0.0, 1.0};
  return {S.X / L, S.Y / L, S.Z / L};
}

void PutPoint(TMavaItemResults& R, int At, const T3DCoordinate& P) {
  R[At] = P.X;
  R[At + 1] = P.Y;
  R[At + 2] = P.Z;
}
void PutPlane(TMavaItemResults& R, int At, const T3DPlane& P) {
  R[At] = P.A;
  R[At + 1] = P.B;
  R[At + 2] = P.C;
  R[At + 3] = P.D;
}
T3DPlane GetPlane(const TMavaItemResults& R, int At) { return {R[At], R[At + 1], R[At + 2], R[At + 3]}; }

// The plane through P with unit normal N.
T3DPlane PlaneThrough(const T3DCoordinate& P, const T3DCoordinate& N) {
  return {N.X, N.Y, N.Z, -(N.X * P.X + N.Y * P.Y + N.Z * P.Z)};
}

T3DCoordinate UnitNormal(const T3DPlane& P) {
  const double L = std::sqrt(P.A * P.A + P.B * P.B + P.C * P.C);
  if (L < 1e-12) return {0.0, 0.0, 1.0};
  T3DCoordinate N{P.A / L, P.B / L, P.C / L};
  if (N.Z < 0.0) N = {-N.X, -N.Y, -N.Z};  // out of the liquid, upwards
  return N;
}

// The unit normal of the engine's waterplane, which every tank of a
// condition asks for at each floating position: a pure function of the
// perpendiculars and the engine's heel, trim and draft, so the last one is
// kept against their bits.
T3DCoordinate WaterlineNormal(const TMavaHydrostaticCalc& Engine, const TTavren* M) {
  if (!M || !M->ProjectSettings) return UnitNormal(Engine.WaterlinePlane());
  struct TMemo {
    double Inputs[5] = {};
    T3DCoordinate Normal;
    bool Valid = false;
  };
  thread_local TMemo Memo;
  const double Inputs[5] = {M->ProjectSettings->AftPerpendicular, M->ProjectSettings->ForwardPerpendicular,
                            Engine.GetHeel(), Engine.GetTrim(), Engine.GetDraft()};
  if (!Memo.Valid || std::memcmp(Memo.Inputs, Inputs, sizeof Inputs) != 0) {
    Memo.Normal = UnitNormal(Engine.WaterlinePlane());
    std::memcpy(Memo.Inputs, Inputs, sizeof Inputs);
    Memo.Valid = true;
  }
  return Memo.Normal;
}

double DistanceToPlane(const T3DPlane& P, const T3DCoordinate& C) {
  const double L = std::sqrt(P.A * P.A + P.B * P.B + P.C * P.C);
  if (L < 1e-12) return 0.0;
  return std::fabs(P.A * C.X + P.B * C.Y + P.C * C.Z + P.D) / L;
}

// The unit normal of a waterplane heeled Heel degrees with Trim (forward
// less aft) over the length Lpp, as the hydrostatic calculation lays its
// waterplane: through the perpendiculars' drafts, tilted about x by the heel.
T3DCoordinate WaterplaneNormal(double Heel, double Trim, double Lpp) {
  const double h = Heel * DegToRadian;
  return UnitNormal(T3DPlane{-Trim * std::cos(h), -Lpp * std::sin(h), Lpp * std::cos(h), 0.0});
}

double PlaneSide(const T3DPlane& P, const T3DCoordinate& C) { return P.A * C.X + P.B * C.Y + P.C * C.Z + P.D; }

// The smallest and largest x of the liquid below Plane in the compartments'
// meshes: corner points on or below the plane and the points where an edge
// crosses it. False when nothing lies below.
bool LiquidEnds(TMavaTank& Tank, const T3DPlane& Plane, double& Aft, double& Forward) {
  bool Any = false;
  auto Take = [&](double X) {
    if (!Any) {
      Aft = Forward = X;
      Any = true;
    } else {
      Aft = std::min(Aft, X);
      Forward = std::max(Forward, X);
    }
  };
  for (TMavaTankCompartment* C : Tank.Compartments()) {
    if (!C->Built() && !C->NotClosed) C->Rebuild();
    if (C->NotClosed || !C->Mesh) continue;
    const TMavaPolyMesh& M = *C->Mesh;
    for (int i = 0; i < M.NumberOfEdges(); ++i) {
      const TMavaPolyMeshEdge* E = M.GetEdge(i);
      const T3DCoordinate P = E->StartPoint->Coordinate, Q = E->EndPoint->Coordinate;
      const double dp = PlaneSide(Plane, P), dq = PlaneSide(Plane, Q);
      if (dp <= 0.0) Take(P.X);
      if (dq <= 0.0) Take(Q.X);
      // An edge that crosses the plane, whichever end lies below.
      if ((dp < 0.0 && dq > 0.0) || (dp > 0.0 && dq < 0.0)) Take(P.X + (Q.X - P.X) * dp / (dp - dq));
    }
  }
  return Any;
}

}  // namespace

void DropItemCalculationCaches() noexcept { ++GItemCacheGeneration; }

std::uint64_t ItemCalculationCacheGeneration() noexcept { return GItemCacheGeneration.load(); }

double TMavaLoadCaseItem::SlidingCargoLiquidFraction(double Value) const {
  const TMavaLoadCaseListOptions& O = Owner->Owner->Options;
  const double L = O.HopperLiquidDensity, S = O.HopperSolidDensity;
  if (Value <= L) return 1.0;
  if (Value < S && std::fabs(S - L) > 1e-4) return (S - Value) / (S - L);
  return 0.0;
}

void TMavaLoadCaseItem::CalculateAtOwnEngine(const T3DPlane& Plane) { CalculateAt(Plane, Owner->HydrostaticCalc()); }

void TMavaLoadCaseItem::CalculateAt(const T3DPlane& Plane, const TMavaHydrostaticCalc& Position) {
  Results[MavaItemResult::FreeSurfaceMoment] = Results[LeverFreeSurfaceMoment] = 0.0;
  if (HasInvalidTank() || (FKind != ikTankLiquid && FKind != ikSlidingCargo) || !FTank) return;
  TMavaScopedTankDensity Scope(*FTank, Density);
  double m = 0.0;
  const double Threshold = Owner->Owner->Options.TankFSCThreshold(FTank);
  if (Weight < 1e-4) {
    if (FreeSurfaceMode == 2) m = FTank->MaxFreeSurfaceMoment();
  } else if (FreeSurfaceMode == 1 || FreeSurfaceMode == 2) {
    m = FTank->MaxFreeSurfaceMoment();
  } else if (FreeSurfaceMode == 4) {
    if (FKind == ikTankLiquid && !FTank->HasOverflows()) m = FreeSurfaceAtFilling(95.0, 5.0);
  } else if (FreeSurfaceMode != 5) {
    if (FKind == ikTankLiquid && FreeSurfaceMode == 3 && !FTank->HasOverflows() &&
        Weight >= Threshold * FTank->GetWeightFull()) {
      m = FreeSurfaceAtFilling(98.0, 5.0);
    } else {
      double Area = 0.0;
      m = FTank->FreeSurfaceAt(Plane, &Position, Area, MavaTanks::PermeabilityOwn);
    }
  }
  if (FKind == ikSlidingCargo) m *= SlidingCargoLiquidFraction(Density);
  if (FreeSurfaceSuppressed()) return;
  Results[MavaItemResult::FreeSurfaceMoment] += m;
  if (!Owner->Owner->Options.IncludeShiftOfCOG || FreeSurfaceMode == 1 || FreeSurfaceMode == 2)
    Results[LeverFreeSurfaceMoment] += m;
}

void TMavaLoadCaseItem::CalculateTankAt(const T3DPlane& Plane, const TMavaHydrostaticCalc& Position) {
  if (!FTank || HasInvalidTank()) return;
  const TTavren* M = Owner->Model();
  const double Water = M && M->ProjectSettings ? M->ProjectSettings->WaterDensity() : 1.025;
  TMavaScopedTankDensity Scope(*FTank, Water);
  double Area = 0.0;
  Results[MavaItemResult::FreeSurfaceMoment] = FTank->FreeSurfaceAt(Plane, &Position, Area, MavaTanks::PermeabilityOwn);
}

double TMavaLoadCaseItem::FreeSurfaceAtFilling(double Percentage, double Heel) {
  if (!FTank) return 0.0;
  TMavaTank& T = *FTank;
  TMavaScopedTankDensity Scope(T, Density);
  const double Trim = Owner->HydrostaticCalc().GetTrim();
  TCalcKey Key;
  Key.Generation = GItemCacheGeneration.load();
  Key.Contents = ContentsStamp();
  Key.Inputs = {Percentage, Heel, Trim, Density, T.GetPermeability()};
  for (const TKeptMoment& K : FKeptMoments)
    if (K.Key == Key) return K.Moment;

  TTavren* M = Owner->Model();
  double Best = 0.0;
  {
    // A calculation of our own, never registered with the model.
    TMavaHydrostaticCalc Engine(M, false);
    Engine.SetTrim(Trim);
    const double V = T.GetVolume() * 0.01 * Percentage;
    for (const double a : {Heel, -Heel}) {
      Engine.SetHeel(a);
      T3DPlane Plane{0.0, 0.0, 1.0, 0.0};
      TMavaTankVolumeData Data;
      double m = 0.0;
      if (T.FindLevelForVolume(V, MavaTanks::PermeabilityOwn, UnitNormal(Engine.WaterlinePlane()), Plane, Data)) {
        double Area = 0.0;
        m = T.FreeSurfaceAt(Plane, &Engine, Area, MavaTanks::PermeabilityOwn);
      }
      Best = a == Heel ? m : std::max(Best, m);
    }
  }
  if (FKeptMoments.size() >= KeptMomentsPerItem) FKeptMoments.erase(FKeptMoments.begin());
  FKeptMoments.push_back({std::move(Key), Best});
  return Best;
}

void TMavaLoadCaseItem::TKeptIndex::clear() noexcept {
  Hash.clear();
  Fixed.clear();
  X.clear();
  Y.clear();
  Z.clear();
  StartsSearch.clear();
}

// Writes slot At, or adds it when At is the size.
void TMavaLoadCaseItem::TKeptIndex::Put(std::size_t At, std::uint64_t AHash, std::uint64_t AFixed,
                                        const T3DCoordinate& N, bool Starts) {
  if (At == Hash.size()) {
    Hash.push_back(AHash);
    Fixed.push_back(AFixed);
    X.push_back(N.X);
    Y.push_back(N.Y);
    Z.push_back(N.Z);
    StartsSearch.push_back(Starts ? 1 : 0);
    return;
  }
  Hash[At] = AHash;
  Fixed[At] = AFixed;
  X[At] = N.X;
  Y[At] = N.Y;
  Z[At] = N.Z;
  StartsSearch[At] = Starts ? 1 : 0;
}

std::uint64_t TMavaLoadCaseItem::ContentsStamp() {
  const std::uint64_t Generation = GItemCacheGeneration.load();
  if (FContentsStamp == 0 || FContentsTank != FTank || FContentsGeneration != Generation ||
      !FTank->ContentsKeyIs(FContentsSeen)) {
    FContentsSeen = FTank->ContentsKey();
    FContentsTank = FTank;
    FContentsGeneration = Generation;
    FContentsStamp = ++GContentsStamps;
  }
  return FContentsStamp;
}

TMavaLoadCaseItem::TCalcKey TMavaLoadCaseItem::ContentsKeyFor(const T3DCoordinate& Normal, bool Upright,
                                                               double Trim) {
  const TMavaLoadCaseListOptions& O = Owner->Owner->Options;
  TCalcKey Key;
  Key.Generation = GItemCacheGeneration.load();
  Key.Contents = ContentsStamp();
  // Everything the steps below read besides the tank's bodies: the item's
  // values, the liquid normal, the trim the upright moment is measured in,
  // the options and the tank's permeability.
  Key.Inputs = {double(FKind),
                Weight,
                Density,
                double(FillingMode),
                FillingValue,
                double(FreeSurfaceMode),
                Normal.X,
                Normal.Y,
                Normal.Z,
                Upright ? 1.0 : 0.0,
                Upright ? Trim : 0.0,
                O.IncludeShiftOfCOG ? 1.0 : 0.0,
                O.TankFSCThreshold(FTank),
                O.HopperLiquidDensity,
                O.HopperSolidDensity,
                FTank->GetPermeability(),
                FTank->HasOverflows() ? 1.0 : 0.0,
                0.0,
                0.0,
                0.0};
  Key.Fixed = KeyHash(Key.Generation, Key.Contents, Key.Inputs, 0, 20, PositionInputsFrom, PositionInputsTo);
  Key.Hash = MixPosition(Key.Fixed, Key.Inputs);
  return Key;
}

// Steps 7 to 12 of a tank without tables: extremes, then empty, partial or
// full contents. Kept per item for the key of ContentsKeyFor, so that the
// rounds of an equilibrium search and the heels of a sweep repeat the level
// search only when the liquid normal (or anything else) changed.
void TMavaLoadCaseItem::CalculateTankContents(TMavaHydrostaticCalc& Engine, const T3DCoordinate& Normal,
                                              bool Upright) {
  TMavaTank* T = FTank;
  const T3DCoordinate n = SnappedNormal(Normal);
  TCalcKey Key = ContentsKeyFor(n, Upright, Engine.GetTrim());
  // The block met last first: the solves of one floating position ask for
  // it again and again.
  const std::size_t Count = FKeptIndex.size();
  const std::uint64_t* Hashes = FKeptIndex.Hash.data();
  auto Take = [&](std::size_t i) {
    const TKeptContents& K = FKeptContents[i];
    if (!K.Valid || K.Key != Key) return false;
    Results = K.Results;
    TankInvalid = K.TankInvalid;
    Weight = K.Weight;
    FResultsValid = true;
    FKeptLast = i;
    return true;
  };
  if (FKeptLast < Count && Hashes[FKeptLast] == Key.Hash && Take(FKeptLast)) return;
  for (std::size_t i = 0; i < Count; ++i)
    if (Hashes[i] == Key.Hash && i != FKeptLast && Take(i)) return;
  // A newer generation makes everything kept stale.
  if (FKeptGeneration != Key.Generation) {
    FKeptContents.clear();
    FKeptIndex.clear();
    FKeptNext = 0;
    FKeptLast = 0;
    FKeptGeneration = Key.Generation;
  }
  const double F = T->GetWeightFull();
  double SurfaceArea = 0.0;
  TMavaTankExtremes X;
  T->ExtremesAtPlane(PlaneThrough({}, n), X);
  PutPoint(Results, LowestPoint, X.Lowest);
  PutPoint(Results, HighestPoint, X.Highest);
  PutPlane(Results, BottomPlane, PlaneThrough(X.Lowest, n));
  Results[TankHeight] = X.Depth;
  if (Weight <= 0.0) {
    TankInvalid = false;
    FResultsValid = true;
    CalculateAt(T3DPlane{0.0, 0.0, 1.0, 1000.0}, Engine);
    PutPlane(Results, LiquidPlane, PlaneThrough(X.Lowest, n));
    PutPoint(Results, Centre, T->GetCenterOfGravity());
    if (TMavaSoundingDevice* D = T->FindSoundingDevice(0)) {
      double Below = 0.0, Above = 0.0;
      D->SoundingAtLevel(GetPlane(Results, LiquidPlane), Below, Above);
      Results[Sounding] = Below;
      Results[Ullage] = Above;
    }
    PutPlane(Results, LiquidPlane, T3DPlane{0.0, 0.0, 1.0, 0.0});
  } else {
    if (Weight > F || std::fabs(Weight - F) < 0.001) Weight = F;
    const double W = Weight;
    Results[Filling] = F != 0.0 ? 100.0 * W / F : 0.0;
    const TMavaProjectUnits* Units = Owner->Model() ? Owner->Model()->ProjectUnits.get() : nullptr;
    if (W < F) {
      T3DPlane Plane{0.0, 0.0, 1.0, 0.0};
      TMavaTankVolumeData Data;
      const double V = Units ? Units->VolumeFromWeight(W, Density, 1.0) : (Density > 0.0 ? W / Density : 0.0);
      // The search starts from the level kept at the nearest normal of the
      // same contents, when that lies near.
      TMavaLevelStart Start;
      Start.Extremes = &X;
      double Nearest = NearNormal;
      // How far each kept normal lies, in one pass over the normals alone;
      // the few near enough are then looked at in full.
      const TKeptIndex& Near = FKeptIndex;
      const std::size_t KeptCount = std::min(Near.size(), KeptContentsPerItem);
      double Offs[KeptContentsPerItem];
      for (std::size_t i = 0; i < KeptCount; ++i)
        Offs[i] = 1.0 - (n.X * Near.X[i] + n.Y * Near.Y[i] + n.Z * Near.Z[i]);
      for (std::size_t i = 0; i < KeptCount; ++i) {
        const double Off = Offs[i];
        if (!(Off < Nearest) || !Near.StartsSearch[i] || Near.Fixed[i] != Key.Fixed) continue;
        const TKeptContents& K = FKeptContents[i];
        if (K.Key.Generation != Key.Generation || K.Key.Contents != Key.Contents) continue;
        const T3DPlane P = GetPlane(K.Results, LiquidPlane);
        const T3DCoordinate C{K.Results[Centre], K.Results[Centre + 1], K.Results[Centre + 2]};
        const double L2 = P.A * P.A + P.B * P.B + P.C * P.C;
        if (!(L2 > 0.0)) continue;
        const double d = PlaneSide(P, C) / L2;
        Nearest = Off;
        Start.HasLevel = true;
        Start.Point = {C.X - d * P.A, C.Y - d * P.B, C.Z - d * P.C};
        Start.Area = K.SurfaceArea;
      }
      if (V > 0.0 && T->FindLevelForVolume(V, MavaTanks::PermeabilityOwn, n, Plane, Data, Start, &SurfaceArea)) {
        Results[LiquidWeight] = Units ? Units->WeightFromVolume(Data.Volume, Density, 1.0) : Density * Data.Volume;
        PutPoint(Results, Centre, Data.Centre);
        PutPlane(Results, LiquidPlane, Plane);
        TankInvalid = false;
        if (Upright) {
          if (FreeSurfaceMode != 5) CalculateAt(Plane, Engine);
          double Aft = 0.0, Forward = 0.0;
          if (LiquidEnds(*T, Plane, Aft, Forward)) {
            Results[AftEnd] = Aft;
            Results[ForwardEnd] = Forward;
          }
        }
      } else {
        TankInvalid = true;
      }
    } else {
      Results[LiquidWeight] = F;
      PutPoint(Results, Centre, T->GetCenterOfGravity());
      Results[AftEnd] = T->GetMin().X;
      Results[ForwardEnd] = T->GetMax().X;
      const T3DCoordinate Top{X.Lowest.X + n.X * X.Depth, X.Lowest.Y + n.Y * X.Depth, X.Lowest.Z + n.Z * X.Depth};
      PutPlane(Results, LiquidPlane, PlaneThrough(Top, n));
      if (FreeSurfaceMode == 1 || FreeSurfaceMode == 2 || FreeSurfaceMode == 3)
        CalculateAt(GetPlane(Results, LiquidPlane), Engine);
      TankInvalid = false;
    }
    FResultsValid = true;
    if (TankInvalid) Results.fill(0.0);
  }
  Results[Valid] = FResultsValid ? 1.0 : 0.0;
  TKeptContents Kept{true, std::move(Key), Results, TankInvalid, Weight, TankInvalid ? 0.0 : SurfaceArea};
  const std::uint64_t KeptHash = Kept.Key.Hash, KeptFixed = Kept.Key.Fixed;
  const bool Starts = !Kept.TankInvalid && Kept.SurfaceArea > 0.0;
  if (FKeptContents.size() < KeptContentsPerItem) {
    FKeptLast = FKeptContents.size();
    FKeptContents.push_back(std::move(Kept));
    FKeptIndex.Put(FKeptLast, KeptHash, KeptFixed, n, Starts);
  } else {
    FKeptLast = FKeptNext;
    FKeptContents[FKeptNext] = std::move(Kept);
    FKeptIndex.Put(FKeptNext, KeptHash, KeptFixed, n, Starts);
    FKeptNext = (FKeptNext + 1) % KeptContentsPerItem;
  }
}

void TMavaLoadCaseItem::CalculateTank() {
  Results.fill(0.0);
  TMavaHydrostaticCalc& Engine = Owner->HydrostaticCalc();
  const TMavaLoadCaseListOptions& O = Owner->Owner->Options;
  const bool Upright = std::fabs(Engine.GetHeel()) < 1e-4;
  auto KeepUpright = [&] {
    if (Upright && (!O.CalculateFSMEvenKeel || std::fabs(Engine.GetTrim()) < 1e-4)) UprightResults = Results;
  };
  if (!HasTankResults(FKind)) {
    TankInvalid = false;
    UprightResults = Results;
    return;
  }
  TMavaTank* T = FTank;
  if (!T) return;
  TTavren* M = Owner->Model();
  if (!T->Used && !(M && M->LoadingComputerFlag)) {
    // An inactive tank holds nothing; at upright the copy says so too, so
    // that no earlier free-surface moment stays in the sums.
    TankInvalid = true;
    KeepUpright();
    return;
  }
  const TMavaProjectUnits* Units = M ? M->ProjectUnits.get() : nullptr;
  {
    TMavaScopedTankDensity Scope(*T, Density);
    Results[AftEnd] = Results[ForwardEnd] = 0.0;
    if (FillingMode == 1) Weight = T->GetWeightFull() * FillingValue * 0.01;

    if (T->HasTankTables()) {
      const double F = T->GetWeightFull();
      // Imported tables: the row for the volume gives the centre and the
      // moment; the surface is level at the table's share of the height.
      // The contents lie between empty and full as on the body's path: a
      // file of an earlier version may hold a weight beyond either.
      if (Weight > F || std::fabs(Weight - F) < 0.001) Weight = F;
      double W = std::max(Weight, 0.0);
      TankInvalid = false;
      double m = 0.0;
      const bool Mode1Or2 = FreeSurfaceMode == 1 || FreeSurfaceMode == 2;
      if (W >= F || W < 0.001) {
        PutPoint(Results, Centre, T->GetCenterOfGravity());
        if (FreeSurfaceMode == 2 || (FreeSurfaceMode == 1 && W > 0.001)) m = T->MaxFreeSurfaceMoment();
      } else {
        const double V = Units ? Units->VolumeFromWeight(W, Density, 1.0) : (Density > 0.0 ? W / Density : 0.0);
        T3DCoordinate C;
        if (!T->TankTables->LookupRow(V, C, m)) {
          W = 0.0;
          m = 0.0;
          TankInvalid = true;
        } else {
          PutPoint(Results, Centre, C);
          if (Mode1Or2) m = T->MaxFreeSurfaceMoment();
        }
      }
      m = FreeSurfaceSuppressed() ? 0.0 : m * T->Density;
      Results[MavaItemResult::FreeSurfaceMoment] = Results[LeverFreeSurfaceMoment] = m;
      Results[LiquidWeight] = W;
      Results[Filling] = F != 0.0 ? 100.0 * W / F : 0.0;
      FResultsValid = true;
      if (W < 0.001) {
        PutPlane(Results, LiquidPlane, T3DPlane{0.0, 0.0, 1.0, 0.0});
      } else {
        const double z0 = T->GetMin().Z, z1 = T->GetMax().Z;
        PutPlane(Results, LiquidPlane, T3DPlane{0.0, 0.0, 1.0, -(z0 + (z1 - z0) * std::min(W / F, 1.0))});
      }
      if (TankInvalid) Results.fill(0.0);
      Results[Valid] = 1.0;
    } else {
      TankInvalid = TankInvalid || T->HasInvalidCompartment();
      T3DCoordinate n{0.0, 0.0, 1.0};
      const bool Liquid = FKind == ikTankLiquid || FKind == ikSolidSpoil || FKind == ikSlidingCargo;
      if (Liquid && (O.IncludeShiftOfCOG || FKind == ikSlidingCargo)) n = WaterlineNormal(Engine, M);
      // Solid spoil keeps a horizontal surface at any heel.
      if (FKind == ikSolidSpoil) n = {0.0, 0.0, 1.0};
      if (FKind == ikSlidingCargo) {
        // Sliding cargo follows the ship's inclination only as far as it
        // behaves as a liquid.
        const double f = SlidingCargoLiquidFraction(Density);
        const double Lpp = M && M->ProjectSettings ? M->ProjectSettings->LengthBetweenPerpendiculars() : 0.0;
        if (f <= 0.0 || Lpp <= 0.0) {
          n = {0.0, 0.0, 1.0};
        } else if (f < 1.0) {
          const double TrimSlope = std::atan(Engine.GetTrim() / Lpp);
          n = WaterplaneNormal(Engine.GetHeel() * f, Lpp * std::tan(TrimSlope * f), Lpp);
        }
      }
      if (Liquid && (FreeSurfaceMode == 1 || FreeSurfaceMode == 2 || FreeSurfaceMode == 5)) n = {0.0, 0.0, 1.0};
      CalculateTankContents(Engine, n, Upright);
    }
    // Sounding and ullage of the surface, measured fresh (the device may
    // have changed since the contents were kept).
    if (!TankInvalid && Weight > 0.0) {
      const T3DPlane Surface = GetPlane(Results, LiquidPlane);
      if (TMavaSoundingDevice* D = T->FindSoundingDevice(0)) {
        double Below = 0.0, Above = 0.0;
        D->SoundingAtLevel(Surface, Below, Above);
        Results[Sounding] = Below;
        Results[Ullage] = Above;
      } else if (FKind == ikTankSolid || FKind == ikGrainTrimmed) {
        Results[Ullage] = DistanceToPlane(Surface, T->GetMax());
        Results[Sounding] = DistanceToPlane(Surface, T->GetMin());
      }
    }
  }
  KeepUpright();
}
