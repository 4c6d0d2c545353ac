/*
 * Holds one floating position (heel, trim, draft and a wave) and derives from it the waterplane,
 * the turns between ship and floating frame, the wave shifts of hull points and the display
 * matrices. SetHeel and SetTrim refresh a shared table of sines and cosines, which both frame
 * conversions read as it stands. SetHeel, SetTrim and SetDraft drop stale results through
 * SetCalculated(false). The trim angle depends on the heel and on the project's length between
 * perpendiculars, so a new heel changes both turns.
 */
#include "drawing/MavaPaintScope.h"
#include "hydrostatics/MavaHydrostaticCalc.h"

#include <algorithm>
#include <cmath>

#include "model/MavaProjectSettings.h"
#include "model/TavrenRoutines.h"
#include "model/TavrenUnit.h"

namespace {
constexpr double DegToRad = 0.017453292519943295;
constexpr double RadToDeg = 57.29577951308232;
}  // namespace

TMavaHydrostaticCalc::TMavaHydrostaticCalc(TTavren* AOwner, bool Register) : Owner(AOwner) {
  WaveSettings.SetHydrostatics(this);
  Section = std::make_unique<TMavaIntersection>(Owner);
  if (Register) {
    Owner->RegisterHydrostaticCalc(this);
    Registered = true;
  }
  // Needs Section to exist already, because Clear switches off its build through SetCalculated.
  Clear();
}

std::unique_ptr<IMavaHydrostaticCalc> CreateHydrostaticCalc(TTavren* Owner, bool Register) {
  return std::make_unique<TMavaHydrostaticCalc>(Owner, Register);
}

TMavaHydrostaticCalc::~TMavaHydrostaticCalc() {
  // Still reads the owner through TrimAngle, which returns 0 for a model being destroyed before it
  // touches the project settings.
  Clear();
  if (Registered) Owner->UnregisterHydrostaticCalc(this);
  WaveSettings.SetHydrostatics(nullptr);
}

void TMavaHydrostaticCalc::Clear() {
  SetCalculated(false);
  SetHeel(0.0);
  SetTrim(0.0);
  Draft = 0.0;
  ClearResults();
  Section->SetBuild(false);
  Options = CoStandard;
  WaveSettings.Clear();
}

void TMavaHydrostaticCalc::ClearResults() { Data.Init(); }

void TMavaHydrostaticCalc::SetCalculated(bool Value) {
  Calculated = Value;
  // Setting the flag to true leaves Status, the results and the section as they are.
  if (Value) return;
  Status = 0;
  ClearResults();
  Section->SetBuild(false);
}

void TMavaHydrostaticCalc::SetHeel(double Value) {
  if (Value != Heel) {
    if (WaveSettings.Active) {
      if (Value > 89.9 && Value < 90.1) Value = 89.9;
      if (Value > -90.1 && Value < -89.9) Value = -89.9;
    }
    Heel = Value;
    SetCalculated(false);
  }
  // Runs for an unchanged value too. On construction Heel is already 0, and the table would
  // otherwise stay all zeros; the trim angle can also change with the project's length.
  RefreshTrig();
}

void TMavaHydrostaticCalc::SetTrim(double Value) {
  if (Value != Trim) {
    Trim = Value;
    SetCalculated(false);
  }
  RefreshTrig();
}

void TMavaHydrostaticCalc::SetDraft(double Value) {
  if (Value == Draft) return;
  Draft = Value;
  // No trig refresh is needed, since the table depends on heel and trim only.
  SetCalculated(false);
}

void TMavaHydrostaticCalc::RefreshTrig() {
  const double H = Heel * DegToRad, T = TrimAngle() * DegToRad;
  Trig[0] = std::cos(-H);
  Trig[1] = std::sin(-H);
  Trig[2] = std::cos(-T);
  Trig[3] = std::sin(-T);
  Trig[4] = std::cos(H);
  Trig[5] = std::sin(H);
  Trig[6] = std::cos(T);
  Trig[7] = std::sin(T);
}

double TMavaHydrostaticCalc::SetDraftFromPlane(const T3DPlane& Plane) {
  const TMavaProjectSettings& S = *Owner->ProjectSettings;
  const TavrenUnit::TPlaneDraughts D =
      TavrenUnit::PlaneDraughtsAtEnds(Plane, 0.0, S.AftPerpendicular, S.ForwardPerpendicular);
  // Written directly instead of through SetDraft, so the results and the calculated flag stay as
  // they were.
  Draft = (D.T1 + D.T3) / 2.0;
  return Draft;
}

double TMavaHydrostaticCalc::TrimAngle() const {
  if (Owner->IsDestroying()) return 0.0;
  const double Lpp = Owner->ProjectSettings->LengthBetweenPerpendiculars();
  if (Lpp == 0.0) return 0.0;
  double H = Heel;
  // The shift goes towards zero, so the cosine stays positive: 90.005 becomes 89.995, and -90
  // becomes -89.99.
  if (std::fabs(std::fabs(H) - 90.0) < 0.01) H = H >= 0.0 ? H - 0.01 : H + 0.01;
  // A deeper bow gives a negative angle: upright with Trim 1 and Lpp 100 it is atan(-0.01), about
  // -0.57 degrees.
  return std::atan(-Trim * std::cos(H * DegToRad) / Lpp) * RadToDeg;
}

T3DPlane TMavaHydrostaticCalc::WaterlinePlane() const {
  const TMavaProjectSettings& S = *Owner->ProjectSettings;
  const double AP = S.AftPerpendicular, FP = S.ForwardPerpendicular, H = Heel * DegToRad;
  const T3DCoordinate P1{AP, 0.0, Draft - Trim / 2.0};
  const T3DCoordinate P2{FP, 0.0, Draft + Trim / 2.0};
  // One unit from P2 along the heeled waterline. At heel 30 that is 0.866 in y and 0.5 in z; at 90
  // it points straight up, so the plane stays defined.
  const T3DCoordinate P3{FP, std::cos(H), Draft + Trim / 2.0 + std::sin(H)};
  return PlanePoints(P1, P2, P3);
}

T3DCoordinate TMavaHydrostaticCalc::ShipToFloating(const T3DCoordinate& P) const {
  // About x by -Heel, then about y by -TrimAngle.
  const double Y1 = P.Y * Trig[0] - P.Z * Trig[1];
  const double Z1 = P.Z * Trig[0] + P.Y * Trig[1];
  // With Trim 1 and Lpp 100, a point at X = 100 on the baseline of an upright ship comes out about
  // 1 lower.
  return {P.X * Trig[2] + Z1 * Trig[3], Y1, Z1 * Trig[2] - P.X * Trig[3]};
}

T3DCoordinate TMavaHydrostaticCalc::FloatingToShip(const T3DCoordinate& P) const {
  // About y by +TrimAngle, then about x by +Heel.
  const double X1 = P.X * Trig[6] + P.Z * Trig[7];
  const double Z1 = P.Z * Trig[6] - P.X * Trig[7];
  return {X1, P.Y * Trig[4] - Z1 * Trig[5], Z1 * Trig[4] + P.Y * Trig[5]};
}

double TMavaHydrostaticCalc::MCT(double VCG) const {
  const TMavaProjectSettings& S = *Owner->ProjectSettings;
  const double UnitTrim = S.UnitSystem == 0 ? 0.01 : S.UnitSystem == 1 ? 1.0 / 12.0 : 0.0;
  const double Lpp = S.LengthBetweenPerpendiculars();
  // A zero length or any other unit system gives angle 0, and so a moment of 0.
  const double Alpha = Lpp != 0.0 ? std::atan(UnitTrim / Lpp) : 0.0;
  if (std::fabs(VCG) >= 0.001) return std::sin(Alpha) * Data.Displacement * (Data.KMl - VCG);
  return std::sin(Alpha) * Data.Displacement * Data.BMl;
}

T3DCoordinate TMavaHydrostaticCalc::WaveOffset(const T3DCoordinate& P, const T3DCoordinate& Normal) const {
  const double E = WaveElevation(P.X);
  // Moves the hull point against the normal, so a flat plane can stand in for the wave: with
  // normal (0, 0, 1) and elevation 0.5, a point at z = 4 moves to 3.5.
  return {-E * Normal.X, -E * Normal.Y, -E * Normal.Z};
}

void TMavaHydrostaticCalc::WaveTransform(const T3DCoordinate& Normal, T3DCoordinate& P1, T3DCoordinate& P2,
                                         T3DCoordinate& P3, T3DCoordinate& O1, T3DCoordinate& O2,
                                         T3DCoordinate& O3) const {
  T3DCoordinate* Points[3] = {&P1, &P2, &P3};
  T3DCoordinate* Offsets[3] = {&O1, &O2, &O3};
  for (int i = 0; i < 3; ++i) {
    T3DCoordinate& P = *Points[i];
    T3DCoordinate& O = *Offsets[i];
    // Taken before the point moves, because the elevation depends on its original X.
    O = WaveOffset(P, Normal);
    P.X += O.X;
    P.Y += O.Y;
    P.Z += O.Z;
  }
}

void TMavaHydrostaticCalc::WaveRange(double X1, double X2, double& Low, double& High) const {
  Low = High = 0.0;
  const double L = WaveSettings.WaveLength;
  if (!WaveSettings.Active || L == 0.0) return;
  const double E1 = WaveElevation(X1), E2 = WaveElevation(X2);
  Low = std::min(E1, E2);
  High = std::max(E1, E2);
  // The quarter points (crest, nodes, troughs) between the ends, at most
  // five of them: one wave length holds every extreme. The first quarter at
  // or after X1 and the last at or before X2, in quarter wave lengths.
  const double C = WaveSettings.CrestPosition;
  const double I = std::ceil(4.0 * (X1 - C) / L);
  const double J = std::floor(4.0 * (X2 - C) / L);
  // Without finite bounds only the two ends count.
  if (std::isfinite(I) && std::isfinite(J)) {
    // Counted, not stepped in K: far from the crest K + 1 == K.
    for (int n = 0; n <= 4 && I + n <= J; ++n) {
      const double E = WaveElevation(C + (I + n) * L / 4.0);
      if (E > High)
        High = E;
      else if (E < Low)
        Low = E;
    }
  }
  // A range of 0.2 to 0.5 becomes 0 to 0.5, so the still water level is included.
  if (Low > 0.0 && High > 0.0) Low = 0.0;
  if (Low < 0.0 && High < 0.0) High = 0.0;
}

void TMavaHydrostaticCalc::WaveBounds(const T3DCoordinate& Normal, T3DCoordinate& Min, T3DCoordinate& Max) const {
  double Low = 0.0, High = 0.0;
  // Must come before the box grows, as it reads the original X limits.
  WaveRange(Min.X, Max.X, Low, High);
  // The larger size is used on both sides, so the box covers shifts either way: -0.5 to 0.3 widens
  // it by 0.5 each way along a vertical normal.
  const double R = std::max(std::fabs(Low), std::fabs(High));
  Min.X -= R * std::fabs(Normal.X);
  Min.Y -= R * std::fabs(Normal.Y);
  Min.Z -= R * std::fabs(Normal.Z);
  Max.X += R * std::fabs(Normal.X);
  Max.Y += R * std::fabs(Normal.Y);
  Max.Z += R * std::fabs(Normal.Z);
}

void TMavaHydrostaticCalc::TrimMatrix(TMavaTransformationMatrix& M) const {
  // The floating frame turns about y by -TrimAngle (counter-clockwise seen
  // from +y for a positive angle), then the rise.
  TranslationMatrix(M, {0.0, 0.0, Trim / 2.0}, false);
  RotateMatrixY(M, -TrimAngle(), true);
}

void TMavaHydrostaticCalc::HeelMatrix(TMavaTransformationMatrix& M, const T3DCoordinate& Point) const {
  // A heel turns the ship about a longitudinal line: to that line, about x
  // by -Heel (the +y side goes down for a positive heel), and back.
  TranslationMatrix(M, {0.0, Point.Y, Point.Z}, false);
  RotateMatrixX(M, -Heel, true);
  TranslateMatrix(M, {0.0, -Point.Y, -Point.Z}, false);
}

void TMavaHydrostaticCalc::Calculate() {
  MavaPaintScope::NoteWork(TMavaBuildWork::Hydrostatics);
  SetCalculated(false);
  Status = StNothingSubmerged;
  Calculated = true;
}
