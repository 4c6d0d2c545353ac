// The contents of a tank item at the condition's floating position: weight,
// centre, liquid plane and free-surface moments (see docs/architecture.md,
// "Loading conditions: tank items").
#include <cmath>

#include "hydrostatics/MavaHydrostaticCalc.h"
#include "loading/MavaLoadCase.h"
#include "loading/MavaLoadCaseList.h"
#include "loading/MavaScopedDensity.h"
#include "tanks/MavaTanklist.h"

namespace {

enum : int {
  LowestPoint = 5,
  HighestPoint = 8,
  BottomPlane = 11,
  LiquidPlane = 15,
  TankHeight = 19,
  ValidFlag = 20,
  LeverFreeSurfaceMoment = 24,
};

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
}  // namespace

void TMavaLoadCaseItem::CalculateAt(const T3DPlane& Plane, const TMavaHydrostaticCalc& Position) {
  Results[MavaItemResult::FreeSurfaceMoment] = Results[LeverFreeSurfaceMoment] = 0.0;
  if (HasInvalidTank() || (FKind != ikTankLiquid && FKind != ikSlidingCargo) || !FTank) return;
  TMavaScopedTankDensity Scope(*FTank, Density);
  double m = 0.0;
  if (Weight < 1e-4) {
    if (FreeSurfaceMode == 2) m = FTank->MaxFreeSurfaceMoment();
  } else if (FreeSurfaceMode == 1 || FreeSurfaceMode == 2) {
    m = FTank->MaxFreeSurfaceMoment();
  } else if (FreeSurfaceMode != 5) {
    // Modes 0, 3 and 4: the moment at the plane (the fixed fillings of 3
    // and 4 are not worked out yet).
    double Area = 0.0;
    m = FTank->FreeSurfaceAt(Plane, &Position, Area, MavaTanks::PermeabilityOwn);
  }
  if (FKind == ikSlidingCargo) {
    const TMavaLoadCaseListOptions& O = Owner->Owner->Options;
    const double L = O.HopperLiquidDensity, S = O.HopperSolidDensity;
    const double f = Density <= L ? 1.0 : (Density < S && std::fabs(S - L) > 1e-4 ? (S - Density) / (S - L) : 0.0);
    m *= f;
  }
  if (FreeSurfaceSuppressed()) return;
  Results[MavaItemResult::FreeSurfaceMoment] += m;
  if (!Owner->Owner->Options.IncludeShiftOfCOG || FreeSurfaceMode == 1 || FreeSurfaceMode == 2)
    Results[LeverFreeSurfaceMoment] += m;
}

void TMavaLoadCaseItem::CalculateTank() {
  Results.fill(0.0);
  TMavaHydrostaticCalc& Engine = Owner->HydrostaticCalc();
  const bool Upright = std::fabs(Engine.GetHeel()) < 1e-4;
  auto KeepUpright = [&] {
    if (Upright && (!Owner->Owner->Options.CalculateFSMEvenKeel || std::fabs(Engine.GetTrim()) < 1e-4))
      UprightResults = Results;
  };
  if (!HasTankResults(FKind)) {
    TankInvalid = false;
    UprightResults = Results;
    return;
  }
  TMavaTank* T = FTank;
  if (!T) return;
  {
    TMavaScopedTankDensity Scope(*T, Density);
    double W = Weight;
    if (FillingMode == 1) {
      W = T->GetWeightFull() * FillingValue * 0.01;
      Weight = W;
    }
    const double F = T->GetWeightFull();
    TankInvalid = TankInvalid || T->HasInvalidCompartment();

    T3DCoordinate n{0.0, 0.0, 1.0};
    const bool Liquid = FKind == ikTankLiquid || FKind == ikSolidSpoil || FKind == ikSlidingCargo;
    if (Liquid && (Owner->Owner->Options.IncludeShiftOfCOG || FKind == ikSlidingCargo))
      n = UnitNormal(Engine.WaterlinePlane());
    // Solid spoil keeps a horizontal surface at any heel; so do the modes
    // that take no actual free surface.
    if (FKind == ikSolidSpoil) n = {0.0, 0.0, 1.0};
    if (Liquid && (FreeSurfaceMode == 1 || FreeSurfaceMode == 2 || FreeSurfaceMode == 5)) n = {0.0, 0.0, 1.0};

    TMavaTankExtremes X;
    T->ExtremesAtPlane(PlaneThrough({}, n), X);
    PutPoint(Results, LowestPoint, X.Lowest);
    PutPoint(Results, HighestPoint, X.Highest);
    PutPlane(Results, BottomPlane, PlaneThrough(X.Lowest, n));
    Results[TankHeight] = X.Depth;

    if (W <= 0.0) {
      TankInvalid = false;
      FResultsValid = true;
      CalculateAt(T3DPlane{0.0, 0.0, 1.0, 1000.0}, Engine);
      if (!TankInvalid) PutPoint(Results, MavaItemResult::Centre, T->GetCenterOfGravity());
      PutPlane(Results, LiquidPlane, T3DPlane{0.0, 0.0, 1.0, 0.0});
    } else {
      if (Weight > F || std::fabs(Weight - F) < 0.001) Weight = F;
      W = Weight;
      Results[MavaItemResult::Filling] = F != 0.0 ? 100.0 * W / F : 0.0;
      if (W < F) {
        T3DPlane Plane{0.0, 0.0, 1.0, 0.0};
        TMavaTankVolumeData Data;
        if (Density > 0.0 && T->FindLevelForVolume(W / Density, MavaTanks::PermeabilityOwn, n, Plane, Data)) {
          Results[MavaItemResult::LiquidWeight] = Density * Data.Volume;
          PutPoint(Results, MavaItemResult::Centre, Data.Centre);
          PutPlane(Results, LiquidPlane, Plane);
          if (Upright && FreeSurfaceMode != 5) CalculateAt(Plane, Engine);
          TankInvalid = false;
        } else {
          TankInvalid = true;
        }
      } else {
        Results[MavaItemResult::LiquidWeight] = F;
        PutPoint(Results, MavaItemResult::Centre, T->GetCenterOfGravity());
        const T3DCoordinate Top{X.Lowest.X + n.X * X.Depth, X.Lowest.Y + n.Y * X.Depth, X.Lowest.Z + n.Z * X.Depth};
        PutPlane(Results, LiquidPlane, PlaneThrough(Top, n));
        if (FreeSurfaceMode == 1 || FreeSurfaceMode == 2 || FreeSurfaceMode == 3)
          CalculateAt(GetPlane(Results, LiquidPlane), Engine);
        TankInvalid = false;
      }
      FResultsValid = true;
      if (TankInvalid) Results.fill(0.0);
    }
    Results[ValidFlag] = FResultsValid ? 1.0 : 0.0;
  }
  KeepUpright();
}
